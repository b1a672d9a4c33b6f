/*
 * Keeps the installed wire pointer; while it is null, a default wire drops what is sent.
 */
#include "world/world_wire.h"

namespace {
WorldWire g_none;
WorldWire* g_installed = nullptr;
}  // namespace

void SetWorldWire(WorldWire* wire) { g_installed = wire; }
WorldWire& GetWorldWire() { return g_installed != nullptr ? *g_installed : g_none; }
bool WorldWireInstalled() { return g_installed != nullptr; }

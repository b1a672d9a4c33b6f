/*
 * Keeps the installed windows pointer; while it is null, callers get a default object, never a
 * null reference.
 */
#include "world/world_windows.h"

namespace {
WorldWindows g_none;
WorldWindows* g_installed = nullptr;
}  // namespace

void SetWorldWindows(WorldWindows* windows) { g_installed = windows; }
WorldWindows& GetWorldWindows() { return g_installed != nullptr ? *g_installed : g_none; }
bool WorldWindowsInstalled() { return g_installed != nullptr; }

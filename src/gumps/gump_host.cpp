/*
 * Hands out the installed host, or the default-answering g_standAlone while g_host is null.
 */
#include "gumps/gump_host.h"

namespace {
GumpHost g_standAlone;
GumpHost* g_host = nullptr;
}  // namespace

void SetGumpHost(GumpHost* host) { g_host = host; }

GumpHost& GetGumpHost() { return g_host != nullptr ? *g_host : g_standAlone; }
bool GumpHostInstalled() { return g_host != nullptr; }

/*
 * Holds the pointer to the installed openers and answers with a stand-alone default object while
 * it is null.
 */
#include "gumps/window_openers.h"

namespace {
WindowOpeners g_standAlone;
WindowOpeners* g_openers = nullptr;
}  // namespace

void SetWindowOpeners(WindowOpeners* openers) { g_openers = openers; }

WindowOpeners& GetWindowOpeners() { return g_openers != nullptr ? *g_openers : g_standAlone; }
bool WindowOpenersInstalled() { return g_openers != nullptr; }

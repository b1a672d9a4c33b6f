/*
 * Keeps one installed pointer, not owned here; while it is null, callers share a default object.
 */
#include "graphics/screen_windows.h"

namespace {
ScreenWindows g_none;
ScreenWindows* g_installed = nullptr;
}  // namespace

void SetScreenWindows(ScreenWindows* windows) { g_installed = windows; }
ScreenWindows& GetScreenWindows() { return g_installed != nullptr ? *g_installed : g_none; }
bool ScreenWindowsInstalled() { return g_installed != nullptr; }

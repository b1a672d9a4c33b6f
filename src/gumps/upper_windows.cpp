#include "gumps/upper_windows.h"

namespace {
UpperWindows g_standAlone;
UpperWindows* g_windows = nullptr;
}  // namespace

void SetUpperWindows(UpperWindows* windows) { g_windows = windows; }

UpperWindows& GetUpperWindows() { return g_windows != nullptr ? *g_windows : g_standAlone; }
bool UpperWindowsInstalled() { return g_windows != nullptr; }

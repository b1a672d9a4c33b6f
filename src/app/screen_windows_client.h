// The client's answer to what the renderer asks of the windows (graphics/screen_windows.h).
#pragma once

class ScreenWindows;

ScreenWindows& ClientScreenWindows();
// Installs ClientScreenWindows as the renderer's windows (start-up; tests that want the real
// windows).
void InstallClientScreenWindows();

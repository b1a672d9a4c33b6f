// The window layer's answer to what the world asks of it (world/world_windows.h).
#pragma once

class WorldWindows;

WorldWindows& ClientWorldWindows();
// Installs ClientWorldWindows as the world's windows (start-up; tests that want the real
// windows).
void InstallClientWorldWindows();

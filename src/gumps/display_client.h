// The mouse manager's answers to what presentation asks of it (graphics/display.h): its lock is
// the display lock, and it draws the software cursor into the back buffer around each frame.
#pragma once

// Installs both at the mouse manager's start-up; uninstalling puts back the display module's
// own lock and no cursor.
void InstallClientDisplayLockAndCursor();
void UninstallClientDisplayLockAndCursor();

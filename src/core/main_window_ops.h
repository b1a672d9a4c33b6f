// The few operations on the main window that the renderer, the sound and the windows call:
// the pointer shape, the window's place and size, the resizing switch and the screen-mode
// toggle. The window procedure belongs to the application, above all of them, so what needs
// the pointer, the screen or the procedure goes through a MainWindowHost the application
// installs at start-up (InstallClientMainWindowHost, app/main_window.h). Until one is
// installed the pointer and screen-mode requests do nothing and the layout is 640 by 480.
#pragma once
#include <cstdint>

#include "core/port_slot.h"
#include "platform/window.h"

// Messages the window procedure handles beyond the platform's own codes: a hot key carrying
// a macro index, and the music player's end-of-song notice.
inline constexpr uint32_t WM_HOTKEY = 0x0312;
inline constexpr uint32_t MM_MCINOTIFY = 0x03B9;

class MainWindowHost : public PortSlot<MainWindowHost> {
public:
    virtual ~MainWindowHost() = default;
    // Shows the pointer shape `cursor`.
    virtual void SetCursor(int32_t /*cursor*/) {}
    // Switches between the window and the full screen, as the command does.
    virtual void ToggleScreenMode() {}
    // The layout screen size (640 by 480 or 800 by 600).
    virtual qxp::WindowSize LayoutScreenSize() { return {640, 480}; }
};

// The installed host (the one that does nothing while none is installed).
inline MainWindowHost& CurrentMainWindowHost() { return MainWindowHost::Current(); }

// Sends the screen-mode toggle command to the main window.
void RequestScreenModeToggle();
// Moves the window and sizes it so that its client area is width by height.
void SetMainWindowRect(int x, int y, int width, int height);
void GetMainWindowPos(int& x, int& y);
// The cursor that ResetGameCursor requests for a cursor type: 0 (the game-area cursor) for
// types 1..8 and 31..38, else 17 (the plain pointer).
int32_t GameCursorForType(int32_t type);
void ResetGameCursor(int32_t type);
// The AllowWindowResize setting as the window sees it.
bool WindowResizeAllowed();
void SetWindowResizeAllowed(bool allowed);

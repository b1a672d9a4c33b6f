// What the renderer asks of the windows and screens drawn over it: the texts it puts on the
// screen, the input line, the login screens' redraw and the windows set up when the player
// enters the world. Graphics lies below the window layer, so it only declares what it needs
// here; the window layer installs its answer at start-up (InstallClientScreenWindows,
// gumps/screen_windows_client.h). While none is installed the renderer stands alone: no texts,
// no windows, and every login-screen frame is drawn.
#pragma once
#include <cstdint>

#include "core/port_slot.h"

class ScreenWindows : public PortSlot<ScreenWindows> {
public:
    virtual ~ScreenWindows() = default;

    // A line in the system message list.
    virtual void SystemMessage(uint16_t /*hue*/, uint16_t /*font*/, const char* /*text*/) {}
    // "You are dead." in the middle of the screen, halfway through the death fade.
    virtual void ShowDeathText() {}
    // The input line is drawn again.
    virtual void RedrawInputLine() {}
    // The serial of the customer a counsellor's call marked, 0 for none (drawn in its hue).
    virtual uint32_t MarkedCustomerSerial() { return 0; }

    // Whether this frame must draw the login screens, and that it drew them.
    virtual bool LoginScreensDue() { return true; }
    virtual void LoginScreensDrawn() {}

    // ---- entering the world ----
    // The game area becomes visible.
    virtual void ShowGameArea() {}
    // The window goes to (or leaves) full screen as the settings say.
    virtual void SetFullScreen(bool /*on*/) {}
    // Every window closes; then the character's desktop is loaded.
    virtual void CloseAllWindows() {}
    virtual void LoadDesktop() {}
    // What the loaded desktop says: it is still being loaded; it is the default one.
    virtual bool DesktopLoading() { return false; }
    virtual bool DefaultDesktop() { return false; }
    // The windows kept at the game area's edges are placed again.
    virtual void RefreshGameAreaEdges() {}
    // The default desktop's radar and status bar go to the game area's edge.
    virtual void PlaceDesktopAtEdges() {}
    // The item properties display opens.
    virtual void OpenPropertiesDisplay() {}
};

// The installed windows (a stand-alone answer while none is installed).
inline ScreenWindows& GetScreenWindows() { return ScreenWindows::Current(); }

// Display surfaces and presentation: the finished back buffer is unrolled from its ring into
// the window (windowed) or into a full-screen surface of the chosen mode, with the software
// cursor drawn into the back buffer just before and erased just after, all under the display
// lock. Also the two screen-mode switches and the preparation of the world display.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/port_slot.h"
#include "graphics/screen_rect.h"

namespace qxp {
class CriticalSection;
}

struct DisplaySurfaces {
    bool object = false;       // the full-screen service is held
    int32_t surfaceWidth = 0;  // the mode's size
    int32_t surfaceHeight = 0;
    bool flip = false;  // a double-buffered chain was made
    bool surfaceIs565 = false;
    bool active = false;     // from a completed full-screen set-up until release
    int32_t savedWidth = 0;  // back-buffer size when switching to full screen
    int32_t savedHeight = 0;
    std::vector<uint16_t> surface;  // the drawing surface's pixels (pitch = surfaceWidth)
};

DisplaySurfaces& TheDisplaySurfaces();

// The display lock: presentation and the two mode switches take it. The mouse manager installs
// its own lock at its start-up (it draws the cursor on the screen between frames under it);
// until then a lock of this module serves.
class DisplayLock : public PortSlot<DisplayLock> {
public:
    virtual ~DisplayLock() = default;

    virtual qxp::CriticalSection& Section();
};

// The software cursor: drawn into the back buffer just before each presentation and erased
// again just after, both under the display lock. The mouse manager installs its cursor at its
// start-up; until then there is none.
class SoftwareCursor : public PortSlot<SoftwareCursor> {
public:
    virtual ~SoftwareCursor() = default;

    virtual void DrawCursor() {}
    virtual void EraseCursor() {}
};

// Where the game picture's top-left pixel lies in the window's client area.
void SetGameAreaOffset(int32_t x, int32_t y);
int32_t GameAreaOffsetX();
int32_t GameAreaOffsetY();

// Set by SwitchScreenMode, cleared by the login main menu.
bool InWorld();
void SetInWorld(bool inWorld);

// (Re)makes the back buffer at the requested size raised to the layout screen size; black,
// whole screen invalid. The size requested is the window's client size.
void SetBackBufferSize(int32_t width, int32_t height);
bool CreateBackBuffer();
void DeleteBackBuffer();

// Enter and leave the full-screen mode (FullScreenRes while in the world, else 640 x 480).
bool CreateDisplaySurfaces();
void ReleaseDisplaySurfaces();

// Puts the finished frame on the screen.
void PresentBackBuffer();
// The end of a window pass: the finished back buffer goes to the window, or to the hook when
// one is set (tests watch the presented frames there).
void PresentBackBuffer(const ScreenRect& rect);
std::function<void(const ScreenRect&)>& BackBufferPresentHook();

// The window's client size: the back buffer's size, the layout size while there is none.
int32_t WindowWidth();
int32_t WindowHeight();

void SwitchToFullScreenMode();
void SwitchToWindowedMode();
// Prepares the world display when the server confirms the login.
void SwitchScreenMode();

// What preparing the world display asks of the world. The world installs its answer at
// start-up (InstallClientPorts, app/client_ports.h; the world's answer is
// InstallClientDisplayWorld, world/world_ports.h); until then nothing happens.
class DisplayWorld : public PortSlot<DisplayWorld> {
public:
    virtual ~DisplayWorld() = default;

    // The player's character takes its standing height again and the see-through circle around
    // it is centred on the screen of `screenWidth` x `screenHeight`.
    virtual void PlacePlayerView(int32_t /*screenWidth*/, int32_t /*screenHeight*/) {}
};

// Parses "WIDTHxHEIGHT"; false for anything else or a size outside 640x480 .. 4096x4096.
bool ParseScreenRes(const char* text, int32_t* width, int32_t* height);

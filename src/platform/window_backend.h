// The seam between the window services and a video backend (SDL or null). Internal to the
// platform layer: the client includes window.h, events.h and clipboard.h only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/window.h"

namespace qxp {

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    virtual const char* name() const = 0;

    virtual bool createWindow(const char* titleUtf8, int width, int height, const WindowOptions& options) = 0;
    virtual void destroyWindow() = 0;
    virtual bool windowExists() const = 0;
    virtual void setTitle(const char* titleUtf8) = 0;
    virtual void setClientSize(int width, int height) = 0;
    virtual WindowSize clientSize() const = 0;
    virtual void setPosition(int x, int y) = 0;
    virtual void position(int& x, int& y) const = 0;
    virtual void setResizing(Resizing resizing) = 0;
    virtual void setMinimumClientSize(int width, int height) = 0;
    virtual bool setScreenMode(ScreenMode mode) = 0;
    virtual ScreenMode screenMode() const = 0;
    virtual void show(Visibility visibility) = 0;
    virtual bool hasKeyboardFocus() const = 0;
    virtual WindowSize desktopSize() const = 0;
    virtual WindowRect workArea() const = 0;
    virtual int desktopBitsPerPixel() const = 0;
    virtual void setSystemCursorVisible(Visibility visibility) = 0;
    virtual void captureMouse(bool capture) = 0;
    // The decorations' extra width and height around the client area (0, 0 when unknown).
    virtual WindowSize frameSize() const = 0;

    // Shows the screen copy (linear rows of `width` pixels); only the `count` rectangles
    // given changed since the last showing (at least one, inside the copy); main thread.
    // Windowed, each pixel covers `scale` x `scale` window pixels.
    virtual void showScreen(const uint16_t* pixels, int width, int height, PixelFormat16 format,
                            const WindowRect* rects, int count, int scale) = 0;

    // Translates waiting window-system events into queued messages without blocking.
    virtual void pumpEvents() = 0;
    // True when the backend has its own event wait (then waitEvents is used instead of the
    // queue's condition variable and wake() must interrupt it).
    virtual bool hasEventWait() const = 0;
    virtual void waitEvents(uint32_t timeoutMs) = 0;
    // Interrupts waitEvents; any thread.
    virtual void wake() = 0;

    virtual bool setClipboardText(const std::string& utf8) = 0;
    virtual bool clipboardText(std::string& utf8) = 0;
};

// Runs a call that reaches the display. When the display connection breaks during it, the call
// is abandoned (returns false), the display counts as lost for good, and nothing reaches the
// display again; false at once when it is already lost. Main thread.
bool GuardDisplayCall(const std::function<void()>& call);
// False after the display was lost or refused the last start: a message box goes elsewhere.
bool DisplayUsableForBoxes();

std::unique_ptr<WindowBackend> MakeNullWindowBackend();
// Null when SDL's video cannot start (reported).
std::unique_ptr<WindowBackend> MakeSdlWindowBackend();

// The running backend (null pointer when none); main thread.
WindowBackend* CurrentWindowBackend();

// Calls wake() on the running backend, if any; any thread.
void WakeWindowBackend();

// Called by a backend when the window system shows the window again (exposed): re-shows the
// whole screen copy.
void RefreshScreen();
// Shows the rectangles of the screen copy written from another thread since the last showing.
void ShowScreenWrites();
// True when a write from another thread is waiting to be shown; cleared by both above.
bool ScreenWritePending();

}  // namespace qxp

// The one main window: creation, size, screen mode, title, cursor and presentation of the
// 16-bit back buffer. A video backend is started by name first ("sdl" draws through SDL,
// "null" draws nothing and serves tests and headless runs).
//
// Threads: everything here belongs to the main thread except CursorClientPosition,
// ReadScreenRect and WriteScreenRect, which the mouse timer thread uses to move the
// software cursor between frames.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"

namespace qxp {

enum class PixelFormat16 { Rgb555, Rgb565 };
enum class ScreenMode { Windowed, FullScreen };
enum class Visibility { Hidden, Shown };
enum class Resizing { Fixed, Resizable };
enum class DoubleClicks { Off, On };  // whether button double-click messages are generated

struct WindowSize {
    int width = 0;
    int height = 0;
};

struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Starts the video backend named "sdl" or "null"; nullptr or "" takes $QX_VIDEO, and "sdl"
// when that is unset. Returns false (with a report) for an unknown name or a backend that
// cannot start. Starting again while started stops the old backend first.
bool StartVideo(const char* backendName = nullptr);
// Destroys the window (if any) and stops the backend. Safe when not started.
void StopVideo();
bool VideoStarted();
// "sdl" or "null" while started, "" otherwise.
const char* VideoBackendName();
// The SDL video driver in use ("x11", "wayland", "offscreen", "dummy", ...) while the "sdl"
// backend runs; "" otherwise.
std::string VideoDriverName();

struct WindowOptions {
    Resizing resizing = Resizing::Resizable;
    DoubleClicks doubleClicks = DoubleClicks::Off;
    Visibility visibility = Visibility::Shown;
};

// Creates the main window with a client area of width x height (title in UTF-8). Queues
// WM_CREATE and then WM_SIZE with the client size, as a freshly created window receives them.
// False when no backend runs, a window already exists or creation failed.
bool CreateWindow(const char* titleUtf8, int clientWidth, int clientHeight, const WindowOptions& options = {});
// Destroys the window and queues WM_DESTROY. Nothing when there is none.
void DestroyWindow();
bool WindowExists();

// What an unhandled message does: WM_CLOSE destroys the window. Everything else nothing.
void DefaultWindowProc(const Message& msg);

void SetWindowTitle(const char* titleUtf8);
std::string WindowTitle();

// Sets the client size (windowed mode). A WM_SIZE follows through the pump.
void SetClientSize(int width, int height);
WindowSize ClientSize();
// Screen position of the window's top-left corner, and moving it.
void SetWindowPosition(int x, int y);
void WindowPosition(int& x, int& y);
void SetResizing(Resizing resizing);
// The frame refuses client sizes below this (0, 0 for no limit).
void SetMinimumClientSize(int width, int height);

// ---- window scale ----
//
// Windowed, the window may show every frame pixel as a whole square of n x n desktop pixels
// (n = 1..4, nearest neighbour, never blended), so a small picture stays sharp on a large
// desktop. The client never sees the factor: every size, position and mouse point the window
// services take and give is in client pixels (desktop pixels / n), and the desktop and its
// work area are reported in the same units. Full screen has its own scaling and uses none of
// this. Before a window exists the desktop is reported as it is.
inline constexpr int kMaxWindowScale = 4;
struct WindowScaleSetting {
    int factor = 1;          // 1..kMaxWindowScale, used when not automatic
    bool automatic = false;  // the largest factor at which the window fits the work area
};
// "1" to "4", or "auto" (case-blind); false for anything else (out is left alone).
bool ParseWindowScale(std::string_view text, WindowScaleSetting& out);
// The largest factor 1..kMaxWindowScale at which a client area of the given size, with a frame
// of `frame` (the decorations' extra width and height), fits in the work area; 1 when even
// that does not fit or a size is unknown.
int AutoWindowScale(int clientWidth, int clientHeight, WindowSize frame, WindowRect workArea);
// The setting the window follows from its creation on (automatic until set). Given while a
// window exists, the window takes the new factor at once and keeps its client size.
void SetWindowScale(const WindowScaleSetting& setting);
WindowScaleSetting WindowScaleRequest();
// The factor the window shows frames at now: 1 without a window and in full screen.
int WindowScale();
// The window's client area in desktop pixels (its client size times the factor).
WindowSize WindowPixelSize();
// A point of the window in desktop pixels as a client point (rounded down, so a point above
// or left of the window stays negative). Backends turn their mouse and size input with it.
int WindowToClient(int windowPixels);

// Full screen takes the whole desktop; the presented frame is scaled to fit with its aspect
// kept, and mouse positions are reported in frame pixels. Returns false when refused (the
// window stays as it was).
bool SetScreenMode(ScreenMode mode);
ScreenMode CurrentScreenMode();

void ShowWindow(Visibility visibility);
bool WindowHasKeyboardFocus();

// Size of the whole desktop, and the part of it free of panels (the work area).
WindowSize DesktopSize();
WindowRect WorkArea();
// Bits per pixel of the desktop (the client refuses to run below 16).
int DesktopBitsPerPixel();

// The system mouse pointer over the window. The client draws its own pointer and hides this.
void SetSystemCursorVisible(Visibility visibility);
// Keeps mouse messages coming while a button is held outside the window.
void CaptureMouse(bool capture);
// Mouse pointer position in client coordinates (frame pixels), as of the newest mouse input
// (the last position over the window, or beyond it while the mouse is captured).
// Safe from any thread.
void CursorClientPosition(int& x, int& y);

// A frame to present: `pixels` holds `height` rows of `pitch` pixels each, of which the first
// `width` are used. The rows form a ring: pixel (x, y) of the picture is buffer element
// ((ringStart + y * width + x) mod (width * height)), read at row (element / width),
// column (element mod width). A ring start that is a multiple of width starts the picture at
// row ringStart / width.
struct FrameView {
    const uint16_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;  // in pixels, >= width
    int64_t ringStart = 0;
    PixelFormat16 format = PixelFormat16::Rgb555;
};

// Unrolls the ring of `frame` into `dest` (frame.height rows of destPitch pixels, linear).
// False (nothing copied) for a frame that is not well formed.
bool UnrollFrame(const FrameView& frame, uint16_t* dest, int destPitch);

// Puts the frame on the window at client (0, 0), unscaled while windowed. The platform keeps
// a copy of what it shows (the screen), which the functions below read and write.
// False when there is no window or the frame is not well formed.
bool PresentFrame(const FrameView& frame);

// The screen: a copy of the last presented frame in its own pixel format, as the window shows
// it. Reading and writing a rectangle of it are safe from any thread; a write is shown at the
// next pump (the software cursor drawn between frames). Rectangles are clipped to the screen;
// `pixels` has `pitch` pixels per row and corresponds to the unclipped rectangle.
WindowSize ScreenSize();
PixelFormat16 ScreenFormat();
void ReadScreenRect(int x, int y, int width, int height, uint16_t* pixels, int pitch);
void WriteScreenRect(int x, int y, int width, int height, const uint16_t* pixels, int pitch);

// The rectangles the last showing sent to the window (the parts of the screen that changed),
// and how many showings there were since the video started. A frame equal to the screen
// shows nothing.
std::vector<WindowRect> LastShownRects();
uint64_t ScreenShowings();

}  // namespace qxp

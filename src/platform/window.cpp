// The window services over the running video backend, and the screen copy that presentation
// and the software cursor share.
#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/events_translate.h"
#include "platform/window_backend.h"

namespace qxp {
namespace {

// Frames larger than this are refused: no display the client supports comes near it, and
// the limit keeps a corrupt size from asking for gigabytes.
constexpr int kMaxFrameSide = 8192;

// The backend pointer is owned by the main thread; other threads only wake it, under the
// mutex, so a stop never races a wake.
std::mutex gBackendMutex;
std::unique_ptr<WindowBackend> gBackend;
std::string gTitle;

struct Screen {
    std::mutex mutex;
    std::vector<uint16_t> pixels;
    std::vector<uint16_t> incoming;  // the frame being presented, before it replaces `pixels`
    int width = 0;
    int height = 0;
    PixelFormat16 format = PixelFormat16::Rgb555;
    std::atomic<bool> writePending{false};
};
Screen gScreen;

void ResetScreen() {
    std::lock_guard<std::mutex> lock(gScreen.mutex);
    gScreen.pixels.clear();
    gScreen.pixels.shrink_to_fit();
    gScreen.incoming.clear();
    gScreen.incoming.shrink_to_fit();
    gScreen.width = 0;
    gScreen.height = 0;
    gScreen.writePending = false;
}

bool FrameIsWellFormed(const FrameView& f) {
    return f.pixels != nullptr && f.width > 0 && f.height > 0 && f.width <= kMaxFrameSide &&
           f.height <= kMaxFrameSide && f.pitch >= f.width;
}

// Clips the rectangle to the screen; false when nothing is left. dx, dy: offset into the
// caller's pixels of the first clipped pixel.
bool ClipToScreen(int& x, int& y, int& w, int& h, int& dx, int& dy) {
    dx = 0;
    dy = 0;
    if (w <= 0 || h <= 0) return false;
    if (x < 0) { dx = -x; w += x; x = 0; }
    if (y < 0) { dy = -y; h += y; y = 0; }
    if (x >= gScreen.width || y >= gScreen.height) return false;
    if (w > gScreen.width - x) w = gScreen.width - x;
    if (h > gScreen.height - y) h = gScreen.height - y;
    return w > 0 && h > 0;
}

}  // namespace

WindowBackend* CurrentWindowBackend() { return gBackend.get(); }

void WakeWindowBackend() {
    std::lock_guard<std::mutex> lock(gBackendMutex);
    if (gBackend) gBackend->wake();
}

bool StartVideo(const char* backendName) {
    StopVideo();
    std::string name = backendName ? backendName : "";
    if (name.empty()) {
        const char* env = std::getenv("QX_VIDEO");
        name = (env && *env) ? env : "sdl";
    }
    std::unique_ptr<WindowBackend> backend;
    if (name == "null") {
        backend = MakeNullWindowBackend();
    } else if (name == "sdl") {
        backend = MakeSdlWindowBackend();
    } else {
        DebugOutput(("StartVideo: unknown video backend '" + name + "'.\n").c_str());
        return false;
    }
    if (!backend) return false;
    ClearMessageQueue();
    ResetInputState();
    ResetScreen();
    std::lock_guard<std::mutex> lock(gBackendMutex);
    gBackend = std::move(backend);
    return true;
}

void StopVideo() {
    std::unique_ptr<WindowBackend> old;
    {
        std::lock_guard<std::mutex> lock(gBackendMutex);
        old = std::move(gBackend);
    }
    if (old && old->windowExists()) old->destroyWindow();
    old.reset();
    ResetScreen();
    gTitle.clear();
}

bool VideoStarted() { return gBackend != nullptr; }
const char* VideoBackendName() { return gBackend ? gBackend->name() : ""; }

bool CreateWindow(const char* titleUtf8, int clientWidth, int clientHeight,
                  const WindowOptions& options) {
    if (!gBackend || gBackend->windowExists()) return false;
    if (clientWidth <= 0 || clientHeight <= 0 || clientWidth > kMaxFrameSide ||
        clientHeight > kMaxFrameSide)
        return false;
    SetDoubleClickMessages(options.doubleClicks);
    const char* title = titleUtf8 ? titleUtf8 : "";
    if (!gBackend->createWindow(title, clientWidth, clientHeight, options)) return false;
    gTitle = title;
    PostMessage(WM_CREATE);
    const WindowSize size = gBackend->clientSize();
    TranslateSize(size.width, size.height, SIZE_RESTORED);
    return true;
}

void DestroyWindow() {
    if (!gBackend || !gBackend->windowExists()) return;
    gBackend->destroyWindow();
    ResetScreen();
    PostMessage(WM_DESTROY);
}

bool WindowExists() { return gBackend && gBackend->windowExists(); }

void DefaultWindowProc(const Message& msg) {
    if (msg.message == WM_CLOSE) DestroyWindow();
}

void SetWindowTitle(const char* titleUtf8) {
    gTitle = titleUtf8 ? titleUtf8 : "";
    if (WindowExists()) gBackend->setTitle(gTitle.c_str());
}

std::string WindowTitle() { return WindowExists() ? gTitle : std::string(); }

void SetClientSize(int width, int height) {
    if (!WindowExists() || width <= 0 || height <= 0 || width > kMaxFrameSide ||
        height > kMaxFrameSide)
        return;
    gBackend->setClientSize(width, height);
}

WindowSize ClientSize() { return WindowExists() ? gBackend->clientSize() : WindowSize{}; }

void SetWindowPosition(int x, int y) {
    if (WindowExists()) gBackend->setPosition(x, y);
}

void WindowPosition(int& x, int& y) {
    x = 0;
    y = 0;
    if (WindowExists()) gBackend->position(x, y);
}

void SetResizing(Resizing resizing) {
    if (WindowExists()) gBackend->setResizing(resizing);
}

void SetMinimumClientSize(int width, int height) {
    if (WindowExists()) gBackend->setMinimumClientSize(std::max(0, width), std::max(0, height));
}

bool SetScreenMode(ScreenMode mode) { return WindowExists() && gBackend->setScreenMode(mode); }
ScreenMode CurrentScreenMode() {
    return WindowExists() ? gBackend->screenMode() : ScreenMode::Windowed;
}

void ShowWindow(Visibility visibility) {
    if (WindowExists()) gBackend->show(visibility);
}

bool WindowHasKeyboardFocus() { return WindowExists() && gBackend->hasKeyboardFocus(); }

WindowSize DesktopSize() { return gBackend ? gBackend->desktopSize() : WindowSize{}; }
WindowRect WorkArea() { return gBackend ? gBackend->workArea() : WindowRect{}; }
int DesktopBitsPerPixel() { return gBackend ? gBackend->desktopBitsPerPixel() : 0; }

void SetSystemCursorVisible(Visibility visibility) {
    if (gBackend) gBackend->setSystemCursorVisible(visibility);
}

void CaptureMouse(bool capture) {
    if (WindowExists()) gBackend->captureMouse(capture);
}

bool UnrollFrame(const FrameView& frame, uint16_t* dest, int destPitch) {
    if (!FrameIsWellFormed(frame) || dest == nullptr || destPitch < frame.width) return false;
    const int64_t w = frame.width;
    const int64_t h = frame.height;
    const int64_t total = w * h;
    int64_t s = frame.ringStart % total;
    if (s < 0) s += total;
    for (int64_t y = 0; y < h; ++y) {
        const int64_t e = (s + y * w) % total;
        const int64_t r = e / w;
        const int64_t c = e % w;
        uint16_t* out = dest + y * destPitch;
        const uint16_t* row = frame.pixels + r * frame.pitch;
        std::memcpy(out, row + c, static_cast<size_t>(w - c) * sizeof(uint16_t));
        if (c != 0) {
            // The rest of this picture row continues at the start of the next buffer row.
            const uint16_t* next = frame.pixels + ((r + 1) % h) * frame.pitch;
            std::memcpy(out + (w - c), next, static_cast<size_t>(c) * sizeof(uint16_t));
        }
    }
    return true;
}

bool PresentFrame(const FrameView& frame) {
    if (!WindowExists() || !FrameIsWellFormed(frame)) return false;
    std::lock_guard<std::mutex> lock(gScreen.mutex);
    const size_t count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    gScreen.incoming.resize(count);
    UnrollFrame(frame, gScreen.incoming.data(), frame.width);
    // A frame equal to what the window already shows is not converted, uploaded or presented
    // again: an idle screen costs one comparison per frame.
    const bool same = !gScreen.writePending && gScreen.width == frame.width && gScreen.height == frame.height &&
                      gScreen.format == frame.format && gScreen.pixels == gScreen.incoming;
    if (same) return true;
    gScreen.pixels.swap(gScreen.incoming);
    gScreen.width = frame.width;
    gScreen.height = frame.height;
    gScreen.format = frame.format;
    gScreen.writePending = false;
    gBackend->showScreen(gScreen.pixels.data(), gScreen.width, gScreen.height, gScreen.format);
    return true;
}

void RefreshScreen() {
    if (!WindowExists()) return;
    std::lock_guard<std::mutex> lock(gScreen.mutex);
    gScreen.writePending = false;
    if (gScreen.pixels.empty()) return;
    gBackend->showScreen(gScreen.pixels.data(), gScreen.width, gScreen.height, gScreen.format);
}

bool ScreenWritePending() { return gScreen.writePending.load(); }

WindowSize ScreenSize() {
    std::lock_guard<std::mutex> lock(gScreen.mutex);
    return WindowSize{gScreen.width, gScreen.height};
}

PixelFormat16 ScreenFormat() {
    std::lock_guard<std::mutex> lock(gScreen.mutex);
    return gScreen.format;
}

void ReadScreenRect(int x, int y, int width, int height, uint16_t* pixels, int pitch) {
    if (!pixels || pitch < width) return;
    std::lock_guard<std::mutex> lock(gScreen.mutex);
    int dx = 0, dy = 0;
    if (!ClipToScreen(x, y, width, height, dx, dy)) return;
    for (int row = 0; row < height; ++row) {
        const uint16_t* src = gScreen.pixels.data() + static_cast<size_t>(y + row) * gScreen.width + x;
        uint16_t* out = pixels + static_cast<size_t>(dy + row) * pitch + dx;
        std::memcpy(out, src, static_cast<size_t>(width) * sizeof(uint16_t));
    }
}

void WriteScreenRect(int x, int y, int width, int height, const uint16_t* pixels, int pitch) {
    if (!pixels || pitch < width) return;
    {
        std::lock_guard<std::mutex> lock(gScreen.mutex);
        int dx = 0, dy = 0;
        if (!ClipToScreen(x, y, width, height, dx, dy)) return;
        for (int row = 0; row < height; ++row) {
            uint16_t* dst = gScreen.pixels.data() + static_cast<size_t>(y + row) * gScreen.width + x;
            const uint16_t* in = pixels + static_cast<size_t>(dy + row) * pitch + dx;
            std::memcpy(dst, in, static_cast<size_t>(width) * sizeof(uint16_t));
        }
        gScreen.writePending = true;
    }
    WakeWindowBackend();
}

}  // namespace qxp

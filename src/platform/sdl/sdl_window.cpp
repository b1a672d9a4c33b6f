// The SDL video backend: one SDL window with a renderer; the screen copy is shown through a
// streaming texture in the frame's own 16-bit format, so no pixel is converted by us.
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/display_loss.h"
#include "platform/events_translate.h"
#include "platform/sdl/sdl_keymap.h"
#include "platform/sdl/sdl_pixels.h"
#include "platform/window_backend.h"

namespace qxp {
namespace {

void ReportSdlError(const char* where) {
    std::string text = std::string(where) + ": " + SDL_GetError() + "\n";
    DebugOutput(text.c_str());
}

// ---- a display that goes away ----
//
// When the X server ends, the X library calls its I/O error handler from inside whatever call
// found the broken connection, and by default ends the process there with exit(): every exit
// routine of the program then runs in the middle of an SDL call on a dead connection (they
// hang on its locks, or free what the interrupted call still holds). Our handler unwinds the
// interrupted call back to the guard around it instead; from then on nothing touches the
// display, and the program quits along its own path. The library is found by its run-time
// name, so no X header is needed and nothing changes on other window systems.

struct DisplayConnectionBroken {};

std::atomic<bool> gDisplayLost{false};
std::atomic<bool> gDestroyPosted{false};
// The last start of the video found no display it could use.
std::atomic<bool> gDisplayRefused{false};
thread_local int tGuardDepth = 0;

int OnDisplayIoError(void*) {
    gDisplayLost = true;
    if (tGuardDepth > 0) throw DisplayConnectionBroken{};
    // Outside every guarded call there is no place to return to, and returning lets the
    // library exit from inside its call: end at once, without the exit routines.
    static const char kText[] = "QX: the display connection broke outside a window call; ending.\n";
    [[maybe_unused]] const ssize_t written = ::write(2, kText, sizeof kText - 1);
    ::_exit(kDisplayLostExitCode);
}

// Before SDL opens the display, so a display that refuses the program at start is caught too.
void InstallDisplayIoErrorHandler() {
    static bool installed = false;
    if (installed) return;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    // SDL loads the same library by the same name, and it stays loaded for the process.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!x11) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    const auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetIOErrorHandler"));
    if (!set) return;
    set(&OnDisplayIoError);
    installed = true;
}

void NoteDisplayLost() {
    gDisplayLost = true;
    if (gDestroyPosted.exchange(true)) return;
    DebugOutput("SdlWindowBackend: the display connection was lost; the program quits.\n");
    // The window is gone with its display, as a destroyed window is.
    PostMessage(WM_DESTROY);
}

class SdlWindowBackend final : public WindowBackend {
public:
    explicit SdlWindowBackend(uint32_t wakeEvent) : wakeEvent_(wakeEvent) {}
    ~SdlWindowBackend() override {
        // A lost display's window and renderer stay as they are: freeing them would talk to it.
        if (DisplayLost()) return;
        destroyWindow();
        GuardDisplayCall([] { SDL_QuitSubSystem(SDL_INIT_VIDEO); });
    }

    const char* name() const override { return "sdl"; }

    bool createWindow(const char* titleUtf8, int width, int height, const WindowOptions& options) override {
        bool made = false;
        GuardDisplayCall([&] { made = makeWindow(titleUtf8, width, height, options); });
        return made;
    }

    bool makeWindow(const char* titleUtf8, int width, int height, const WindowOptions& options) {
        Uint32 flags = 0;
        if (options.resizing == Resizing::Resizable) flags |= SDL_WINDOW_RESIZABLE;
        if (options.visibility == Visibility::Hidden) flags |= SDL_WINDOW_HIDDEN;
        window_ = SDL_CreateWindow(titleUtf8, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
        if (!window_) {
            ReportSdlError("SdlWindowBackend::createWindow: SDL_CreateWindow");
            return false;
        }
        // Every pixel is drawn by our own renderer: the frame only needs copying to the window.
        // The software renderer does that (and the full-screen scaling) through the window's own
        // framebuffer, without loading a hardware-rendering stack.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) {
            ReportSdlError("SdlWindowBackend::createWindow: SDL_CreateRenderer");
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            return false;
        }
        mode_ = ScreenMode::Windowed;
        SDL_StartTextInput();
        return true;
    }

    void destroyWindow() override {
        GuardDisplayCall([this] {
            if (texture_) SDL_DestroyTexture(texture_);
            if (renderer_) SDL_DestroyRenderer(renderer_);
            if (window_) SDL_DestroyWindow(window_);
        });
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        shownSurface_ = nullptr;
        textureWidth_ = textureHeight_ = 0;
    }

    bool windowExists() const override { return window_ != nullptr && !DisplayLost(); }
    void setTitle(const char* titleUtf8) override {
        GuardDisplayCall([&] { SDL_SetWindowTitle(window_, titleUtf8); });
    }
    void setClientSize(int width, int height) override {
        GuardDisplayCall([&] { SDL_SetWindowSize(window_, width, height); });
    }

    WindowSize clientSize() const override {
        WindowSize size;
        GuardDisplayCall([&] { SDL_GetWindowSize(window_, &size.width, &size.height); });
        return size;
    }

    void setPosition(int x, int y) override {
        GuardDisplayCall([&] { SDL_SetWindowPosition(window_, x, y); });
    }
    void position(int& x, int& y) const override {
        GuardDisplayCall([&] { SDL_GetWindowPosition(window_, &x, &y); });
    }
    void setResizing(Resizing resizing) override {
        GuardDisplayCall(
            [&] { SDL_SetWindowResizable(window_, resizing == Resizing::Resizable ? SDL_TRUE : SDL_FALSE); });
    }
    void setMinimumClientSize(int width, int height) override {
        GuardDisplayCall([&] { SDL_SetWindowMinimumSize(window_, width, height); });
    }

    bool setScreenMode(ScreenMode mode) override {
        bool done = false;
        GuardDisplayCall([&] { done = switchScreenMode(mode); });
        return done;
    }

    bool switchScreenMode(ScreenMode mode) {
        if (mode == mode_) return true;
        if (mode == ScreenMode::FullScreen) windowedSize_ = clientSize();
        const Uint32 flag = mode == ScreenMode::FullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
        if (SDL_SetWindowFullscreen(window_, flag) != 0) {
            ReportSdlError("SdlWindowBackend::setScreenMode: SDL_SetWindowFullscreen");
            return false;
        }
        mode_ = mode;
        // Not every window system gives the old size back by itself.
        if (mode == ScreenMode::Windowed && windowedSize_.width > 0)
            SDL_SetWindowSize(window_, windowedSize_.width, windowedSize_.height);
        logicalWidth_ = logicalHeight_ = -1;  // the scaling is set again at the next show
        return true;
    }
    ScreenMode screenMode() const override { return mode_; }

    void show(Visibility visibility) override {
        GuardDisplayCall([&] {
            if (visibility == Visibility::Shown)
                SDL_ShowWindow(window_);
            else
                SDL_HideWindow(window_);
        });
    }

    bool hasKeyboardFocus() const override {
        return window_ != nullptr && !DisplayLost() && SDL_GetKeyboardFocus() == window_;
    }

    WindowSize desktopSize() const override {
        SDL_DisplayMode mode{};
        bool got = false;
        GuardDisplayCall([&] { got = SDL_GetDesktopDisplayMode(displayIndex(), &mode) == 0; });
        return got ? WindowSize{mode.w, mode.h} : WindowSize{};
    }

    WindowRect workArea() const override {
        SDL_Rect r{};
        bool got = false;
        GuardDisplayCall([&] { got = SDL_GetDisplayUsableBounds(displayIndex(), &r) == 0; });
        return got ? WindowRect{r.x, r.y, r.x + r.w, r.y + r.h} : WindowRect{};
    }

    int desktopBitsPerPixel() const override {
        SDL_DisplayMode mode{};
        bool got = false;
        GuardDisplayCall([&] { got = SDL_GetDesktopDisplayMode(displayIndex(), &mode) == 0; });
        return got ? static_cast<int>(SDL_BITSPERPIXEL(mode.format)) : 0;
    }

    void setSystemCursorVisible(Visibility visibility) override {
        GuardDisplayCall([&] { SDL_ShowCursor(visibility == Visibility::Shown ? SDL_ENABLE : SDL_DISABLE); });
    }

    void captureMouse(bool capture) override {
        // Not every video driver can capture; without it, presses still arrive inside.
        GuardDisplayCall([&] { SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); });
    }

    WindowSize frameSize() const override {
        int top = 0, left = 0, bottom = 0, right = 0;
        bool got = false;
        GuardDisplayCall([&] { got = SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0; });
        if (!got) return WindowSize{};
        return WindowSize{std::max(0, left) + std::max(0, right), std::max(0, top) + std::max(0, bottom)};
    }

    void showScreen(const uint16_t* pixels, int width, int height, PixelFormat16 format, const WindowRect* rects,
                    int count, int scale) override {
        GuardDisplayCall([&] {
            if (mode_ == ScreenMode::Windowed &&
                drawToWindowSurface(pixels, width, height, format, rects, count, std::max(1, scale)))
                return;
            drawScreen(pixels, width, height, format, std::max(1, scale));
        });
    }

    // Copies `width` converted pixels of `bpp` bytes each, each `scale` times side by side.
    static void WidenRow(const uint8_t* src, int width, int bpp, int scale, uint8_t* dst) {
        if (bpp == 4) {
            const auto* in = reinterpret_cast<const uint32_t*>(src);
            auto* out = reinterpret_cast<uint32_t*>(dst);
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < scale; ++k) *out++ = in[x];
            return;
        }
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < scale; ++k, dst += bpp) std::memcpy(dst, src + static_cast<size_t>(x) * bpp, bpp);
    }

    // Windowed, only the changed rectangles are converted into the window's own surface and
    // sent to the window system; each frame pixel becomes a square of scale x scale window
    // pixels of its own colour (nothing is blended, so the picture stays as sharp as it is
    // drawn). A new surface (the first showing, a resize, a new scale) is filled whole. False
    // when the window has no surface (then the renderer shows it).
    bool drawToWindowSurface(const uint16_t* pixels, int width, int height, PixelFormat16 format,
                             const WindowRect* rects, int count, int scale) {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return false;
        const Uint32 sdlFormat = format == PixelFormat16::Rgb565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
        const bool whole = surface != shownSurface_ || surface->w != shownSurfaceWidth_ ||
                           surface->h != shownSurfaceHeight_ || width != shownWidth_ || height != shownHeight_ ||
                           sdlFormat != shownFormat_ || scale != shownScale_;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
        std::vector<SDL_Rect> sent;
        const WindowRect all{0, 0, width, height};
        if (whole) {
            // Outside the frame the window is black.
            SDL_memset(surface->pixels, 0, static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->h));
            rects = &all;
            count = 1;
        }
        const int bpp = surface->format->BytesPerPixel;
        // Frame pixels that fall wholly inside the window surface.
        const int visibleWidth = std::min(width, surface->w / scale);
        const int visibleHeight = std::min(height, surface->h / scale);
        for (int i = 0; i < count; ++i) {
            const int left = std::max(0, rects[i].left), top = std::max(0, rects[i].top);
            const int right = std::min(rects[i].right, visibleWidth);
            const int bottom = std::min(rects[i].bottom, visibleHeight);
            if (right <= left || bottom <= top) continue;
            const uint16_t* src = pixels + static_cast<size_t>(top) * width + left;
            uint8_t* dst = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(top) * scale * surface->pitch +
                           static_cast<size_t>(left) * scale * bpp;
            if (scale == 1) {
                if (!sdl::ConvertFramePixels(right - left, bottom - top, sdlFormat, src,
                                             width * static_cast<int>(sizeof(uint16_t)), surface->format->format, dst,
                                             surface->pitch))
                    SDL_ConvertPixels(right - left, bottom - top, sdlFormat, src,
                                      width * static_cast<int>(sizeof(uint16_t)), surface->format->format, dst,
                                      surface->pitch);
            } else {
                const int n = right - left;
                converted_.resize(static_cast<size_t>(n) * bpp);
                for (int y = top; y < bottom; ++y, src += width) {
                    if (!sdl::ConvertFramePixels(n, 1, sdlFormat, src, n * static_cast<int>(sizeof(uint16_t)),
                                                 surface->format->format, converted_.data(), n * bpp))
                        SDL_ConvertPixels(n, 1, sdlFormat, src, n * static_cast<int>(sizeof(uint16_t)),
                                          surface->format->format, converted_.data(), n * bpp);
                    WidenRow(converted_.data(), n, bpp, scale, dst);
                    const size_t rowBytes = static_cast<size_t>(n) * scale * bpp;
                    for (int k = 1; k < scale; ++k)
                        std::memcpy(dst + static_cast<size_t>(k) * surface->pitch, dst, rowBytes);
                    dst += static_cast<size_t>(scale) * surface->pitch;
                }
            }
            sent.push_back(SDL_Rect{left * scale, top * scale, (right - left) * scale, (bottom - top) * scale});
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (whole) sent.assign(1, SDL_Rect{0, 0, surface->w, surface->h});
        if (!sent.empty() && SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size())) != 0)
            return false;
        shownSurface_ = surface;
        shownSurfaceWidth_ = surface->w;
        shownSurfaceHeight_ = surface->h;
        shownWidth_ = width;
        shownHeight_ = height;
        shownFormat_ = sdlFormat;
        shownScale_ = scale;
        return true;
    }

    void drawScreen(const uint16_t* pixels, int width, int height, PixelFormat16 format, int scale) {
        if (!renderer_) return;
        const Uint32 sdlFormat = format == PixelFormat16::Rgb565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
        if (!texture_ || width != textureWidth_ || height != textureHeight_ || sdlFormat != textureFormat_) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, sdlFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
            if (!texture_) {
                ReportSdlError("SdlWindowBackend::showScreen: SDL_CreateTexture");
                textureWidth_ = textureHeight_ = 0;
                return;
            }
            textureWidth_ = width;
            textureHeight_ = height;
            textureFormat_ = sdlFormat;
            // A scaled window shows whole squares per pixel, never blended ones.
            if (scale > 1) SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        }
        SDL_UpdateTexture(texture_, nullptr, pixels, width * static_cast<int>(sizeof(uint16_t)));
        // Full screen scales the frame to the desktop with its aspect kept; SDL then reports
        // mouse positions in frame pixels. Windowed shows it at the window scale at the top left.
        const int lw = mode_ == ScreenMode::FullScreen ? width : 0;
        const int lh = mode_ == ScreenMode::FullScreen ? height : 0;
        if (lw != logicalWidth_ || lh != logicalHeight_) {
            SDL_RenderSetLogicalSize(renderer_, lw, lh);
            logicalWidth_ = lw;
            logicalHeight_ = lh;
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (mode_ == ScreenMode::FullScreen) {
            SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        } else {
            SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
            const SDL_Rect dest{0, 0, width * scale, height * scale};
            SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
        }
        SDL_RenderPresent(renderer_);
        // The renderer drew over the whole window: the next windowed showing starts afresh.
        shownSurface_ = nullptr;
    }

    void pumpEvents() override {
        GuardDisplayCall([this] {
            SDL_Event ev;
            while (SDL_PollEvent(&ev)) handle(ev);
        });
    }

    bool hasEventWait() const override { return true; }

    void waitEvents(uint32_t timeoutMs) override {
        const int timeout = timeoutMs > 0x7fffffffu ? 0x7fffffff : static_cast<int>(timeoutMs);
        if (DisplayLost()) {
            // Nothing comes from a lost display; the queue's own messages are already waiting.
            SDL_Delay(static_cast<Uint32>(std::min(timeout, 1)));
            return;
        }
        GuardDisplayCall([&] {
            SDL_Event ev;
            if (SDL_WaitEventTimeout(&ev, timeout)) handle(ev);
        });
    }

    void wake() override {
        SDL_Event ev{};
        ev.type = wakeEvent_;
        SDL_PushEvent(&ev);
    }

    bool setClipboardText(const std::string& utf8) override {
        bool set = false;
        GuardDisplayCall([&] { set = SDL_SetClipboardText(utf8.c_str()) == 0; });
        return set;
    }

    bool clipboardText(std::string& utf8) override {
        utf8.clear();
        char* text = nullptr;
        GuardDisplayCall([&] { text = SDL_GetClipboardText(); });
        if (!text) return false;
        utf8 = text;
        SDL_free(text);
        return true;
    }

private:
    int displayIndex() const {
        const int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
        return index < 0 ? 0 : index;
    }

    KeyModifiers modifiers(Uint16 mod) const {
        KeyModifiers m;
        m.capsLock = (mod & KMOD_CAPS) != 0;
        m.numLock = (mod & KMOD_NUM) != 0;
        m.scrollLock = (mod & KMOD_SCROLL) != 0;
        m.altGr = altGrDown_ || (mod & KMOD_MODE) != 0;
        return m;
    }

    void handle(const SDL_Event& ev) {
        switch (ev.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keysym& k = ev.key.keysym;
            const bool down = ev.type == SDL_KEYDOWN;
            if (k.sym == SDLK_MODE) altGrDown_ = down;
            const KeyMapping key = sdl::MapKey(k.sym, k.scancode, (k.mod & KMOD_NUM) != 0);
            const KeyAction action =
                !down ? KeyAction::Release : (ev.key.repeat ? KeyAction::Repeat : KeyAction::Press);
            TranslateKey(key, action, modifiers(k.mod));
            break;
        }
        case SDL_TEXTINPUT:
            if (!TranslateText(ev.text.text, modifiers(static_cast<Uint16>(SDL_GetModState()))))
                DebugOutput("SdlWindowBackend::handle: text input is not valid UTF-8; dropped.\n");
            break;
        // The window's pixels back to the frame's: a scaled window shows each frame pixel as a
        // square, and the whole square is that pixel.
        case SDL_MOUSEMOTION: TranslateMouseMove(WindowToClient(ev.motion.x), WindowToClient(ev.motion.y)); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            MouseButton b;
            switch (ev.button.button) {
            case SDL_BUTTON_LEFT: b = MouseButton::Left; break;
            case SDL_BUTTON_RIGHT: b = MouseButton::Right; break;
            case SDL_BUTTON_MIDDLE: b = MouseButton::Middle; break;
            default: return;
            }
            TranslateMouseButton(b, ev.type == SDL_MOUSEBUTTONDOWN, WindowToClient(ev.button.x),
                                 WindowToClient(ev.button.y));
            break;
        }
        case SDL_MOUSEWHEEL: {
            int notches = ev.wheel.y;
            if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            int x = 0, y = 0;
            CursorClientPosition(x, y);
            TranslateMouseWheel(notches, x, y);
            break;
        }
        case SDL_WINDOWEVENT: handleWindowEvent(ev.window); break;
        default: break;  // the wake event and everything the client has no message for
        }
    }

    void handleWindowEvent(const SDL_WindowEvent& w) {
        switch (w.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            const bool maximized = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
            TranslateSize(WindowToClient(w.data1), WindowToClient(w.data2), maximized ? SIZE_MAXIMIZED : SIZE_RESTORED);
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED: TranslateSize(0, 0, SIZE_MINIMIZED); break;
        case SDL_WINDOWEVENT_RESTORED: {
            const WindowSize size = clientSize();
            TranslateSize(WindowToClient(size.width), WindowToClient(size.height), SIZE_RESTORED);
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED: TranslateActivate(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            altGrDown_ = false;
            TranslateActivate(false);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            RefreshScreen();
            PostMessage(WM_PAINT);
            break;
        case SDL_WINDOWEVENT_CLOSE: PostMessage(WM_CLOSE); break;
        default: break;
        }
    }

    const uint32_t wakeEvent_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // The window surface as the last windowed showing left it.
    SDL_Surface* shownSurface_ = nullptr;
    int shownSurfaceWidth_ = 0, shownSurfaceHeight_ = 0, shownWidth_ = 0, shownHeight_ = 0;
    Uint32 shownFormat_ = 0;
    int shownScale_ = 1;
    // One converted row of a scaled showing.
    std::vector<uint8_t> converted_;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    Uint32 textureFormat_ = 0;
    int logicalWidth_ = -1;
    int logicalHeight_ = -1;
    ScreenMode mode_ = ScreenMode::Windowed;
    WindowSize windowedSize_{};
    bool altGrDown_ = false;
};

}  // namespace

std::unique_ptr<WindowBackend> MakeSdlWindowBackend() {
    // The client ends on its own close path; SDL's interrupt handlers would only turn Ctrl+C
    // into an event nobody asked for. A first click on an inactive window is a real click.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The window's framebuffer stays a plain shared-memory image rather than a texture of an
    // accelerated renderer (which would load the whole graphics driver stack).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    InstallDisplayIoErrorHandler();
    bool started = false;
    if (!GuardDisplayCall([&] { started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }) || !started) {
        if (!started && !DisplayLost()) ReportSdlError("MakeSdlWindowBackend: SDL_InitSubSystem");
        // A display that refused the program is no place for the box that says so either.
        gDisplayRefused = true;
        return nullptr;
    }
    gDisplayRefused = false;
    const Uint32 wakeEvent = SDL_RegisterEvents(1);
    if (wakeEvent == static_cast<Uint32>(-1)) {
        ReportSdlError("MakeSdlWindowBackend: SDL_RegisterEvents");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return std::make_unique<SdlWindowBackend>(wakeEvent);
}

bool DisplayLost() { return gDisplayLost.load(); }
bool DisplayUsableForBoxes() { return !gDisplayLost.load() && !gDisplayRefused.load(); }

bool GuardDisplayCall(const std::function<void()>& call) {
    if (DisplayLost()) return false;
    ++tGuardDepth;
    try {
        call();
    } catch (const DisplayConnectionBroken&) {
        // A guarded call inside another one: the outer call is abandoned as well.
        if (--tGuardDepth > 0) throw;
        NoteDisplayLost();
        return false;
    }
    --tGuardDepth;
    return true;
}

std::string VideoDriverName() {
    if (std::string(VideoBackendName()) != "sdl") return "";
    if (DisplayLost()) return "";
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver ? driver : "";
}

}  // namespace qxp

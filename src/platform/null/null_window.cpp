// The null video backend: a window that exists only as numbers. It shows nothing, reads no
// input and keeps a clipboard of its own; tests and headless runs use it.
#include <algorithm>
#include <mutex>
#include <string>

#include "platform/events_translate.h"
#include "platform/window_backend.h"

namespace qxp {
namespace {

// The desktop a headless run pretends to have.
constexpr WindowSize kDesktop{1024, 768};

// Keeps the window's state in plain fields. Size changes after creation go through resize(), which
// reports them as size events, so code that reacts to a resize runs here as it would with a real
// window.
class NullWindowBackend final : public WindowBackend {
public:
    const char* name() const override { return "null"; }

    bool createWindow(const char*, int width, int height, const WindowOptions& options) override {
        exists_ = true;
        // Stored directly instead of through resize(), so creating the window sends no size event.
        size_ = WindowSize{width, height};
        windowedSize_ = size_;
        mode_ = ScreenMode::Windowed;
        resizing_ = options.resizing;
        minimum_ = WindowSize{};
        return true;
    }
    void destroyWindow() override { exists_ = false; }
    bool windowExists() const override { return exists_; }
    void setTitle(const char*) override {}

    void setClientSize(int width, int height) override {
        // In full screen the request is kept for the return to windowed mode: asking for 640x480
        // leaves clientSize() at 1024x768 until then.
        if (mode_ == ScreenMode::FullScreen) {
            windowedSize_ = WindowSize{width, height};
            return;
        }
        // Each side is raised on its own: with a minimum of 640x480, a request for 800x400 gives
        // 800x480.
        resize(WindowSize{std::max(width, minimum_.width), std::max(height, minimum_.height)});
    }
    WindowSize clientSize() const override { return size_; }
    void setPosition(int x, int y) override {
        x_ = x;
        y_ = y;
    }
    void position(int& x, int& y) const override {
        x = x_;
        y = y_;
    }
    void setResizing(Resizing resizing) override { resizing_ = resizing; }
    // Takes effect at the next windowed setClientSize; the current size stays as it is.
    void setMinimumClientSize(int width, int height) override { minimum_ = WindowSize{width, height}; }

    bool setScreenMode(ScreenMode mode) override {
        // Without this return, a second switch to full screen would save the desktop size as the
        // windowed size.
        if (mode == mode_) return true;
        if (mode == ScreenMode::FullScreen) {
            windowedSize_ = size_;
            // Set before resize(), so screenMode() already gives the new mode while the size event
            // is being handled.
            mode_ = mode;
            resize(kDesktop);
        } else {
            mode_ = mode;
            resize(windowedSize_);
        }
        return true;
    }
    ScreenMode screenMode() const override { return mode_; }
    void show(Visibility) override {}
    bool hasKeyboardFocus() const override { return exists_; }
    WindowSize desktopSize() const override { return kDesktop; }
    WindowRect workArea() const override { return WindowRect{0, 0, kDesktop.width, kDesktop.height}; }
    int desktopBitsPerPixel() const override { return 32; }
    void setSystemCursorVisible(Visibility) override {}
    void captureMouse(bool) override {}
    WindowSize frameSize() const override { return WindowSize{}; }
    void showScreen(const uint16_t*, int, int, PixelFormat16, const WindowRect*, int, int) override {}

    void pumpEvents() override {}
    // waitEvents returns at once, so a caller must do its own sleeping when this is false.
    bool hasEventWait() const override { return false; }
    void waitEvents(uint32_t) override {}
    void wake() override {}

    bool setClipboardText(const std::string& utf8) override {
        // The lock covers the whole string copy, so setting and reading from different threads
        // cannot mix two texts.
        std::lock_guard<std::mutex> lock(clipboardMutex_);
        clipboard_ = utf8;
        return true;
    }
    bool clipboardText(std::string& utf8) override {
        std::lock_guard<std::mutex> lock(clipboardMutex_);
        utf8 = clipboard_;
        return true;
    }

private:
    void resize(WindowSize size) {
        // An unchanged size sends nothing, for example when full screen is entered from a 1024x768
        // window.
        if (size.width == size_.width && size.height == size_.height) return;
        // Updated before the event goes out, so clientSize() agrees with the size being reported.
        size_ = size;
        TranslateSize(WindowToClient(size.width), WindowToClient(size.height), SIZE_RESTORED);
    }

    bool exists_ = false;
    WindowSize size_{};
    WindowSize windowedSize_{};
    WindowSize minimum_{};
    ScreenMode mode_ = ScreenMode::Windowed;
    Resizing resizing_ = Resizing::Resizable;
    int x_ = 0;
    int y_ = 0;
    std::mutex clipboardMutex_;
    std::string clipboard_;
};

}  // namespace

std::unique_ptr<WindowBackend> MakeNullWindowBackend() { return std::make_unique<NullWindowBackend>(); }

}  // namespace qxp

// The window services over the running video backend, and the screen copy that presentation
// and the software cursor share.
#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <cctype>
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

// ---- window scale ----
// A window this many desktop pixels wide or high is beyond what window systems make; a factor
// that would ask for more is lowered.
constexpr int kMaxWindowPixels = 16384;
// The setting (automatic until the configuration says otherwise), the factor the window was
// given (windowed), and the smallest client size the program allows, in client pixels.
WindowScaleSetting gScaleSetting{1, true};
std::atomic<int> gScaleFactor{1};
WindowSize gMinimumClient{};

int FloorDiv(int value, int by) { return value >= 0 ? value / by : -((-value + by - 1) / by); }

// The factor lowered until the window stays within what a window system makes.
int CapFactor(int factor, int width, int height) {
    factor = std::clamp(factor, 1, kMaxWindowScale);
    while (factor > 1 && (int64_t{width} * factor > kMaxWindowPixels || int64_t{height} * factor > kMaxWindowPixels))
        --factor;
    return factor;
}

bool WindowedWindow() { return gBackend && gBackend->windowExists() && gBackend->screenMode() == ScreenMode::Windowed; }

// What a new factor does to the window's size: it keeps its client size, or the caller sets a
// new one right after.
enum class ClientSizeAfter { Kept, SetByCaller };

// Gives the existing window a new factor.
void ApplyScaleFactor(int factor, ClientSizeAfter after) {
    const int old = gScaleFactor.load();
    if (factor == old || !gBackend || !gBackend->windowExists()) {
        gScaleFactor = factor;
        return;
    }
    const WindowSize pixels = gBackend->clientSize();
    const bool windowed = gBackend->screenMode() == ScreenMode::Windowed;
    gScaleFactor = factor;
    gBackend->setMinimumClientSize(gMinimumClient.width * factor, gMinimumClient.height * factor);
    if (after == ClientSizeAfter::Kept && windowed && pixels.width > 0 && pixels.height > 0)
        gBackend->setClientSize(pixels.width / old * factor, pixels.height / old * factor);
}

struct Screen {
    std::mutex mutex;
    std::vector<uint16_t> pixels;
    int width = 0;
    int height = 0;
    PixelFormat16 format = PixelFormat16::Rgb555;
    std::atomic<bool> writePending{false};
    // The rectangles written from another thread since the last showing.
    std::vector<WindowRect> written;
    // What the last showing sent to the window (tests and the measuring tools read it).
    std::vector<WindowRect> lastShown;
    uint64_t showings = 0;
};
Screen gScreen;

// A frame that changes in more places than this is sent as the bounding rectangle of its
// changes: past a few dozen pieces the per-piece cost outweighs the pixels saved.
constexpr size_t kMaxShownRects = 32;

void ResetScreen() {
    std::lock_guard<std::mutex> lock(gScreen.mutex);
    gScreen.pixels.clear();
    gScreen.pixels.shrink_to_fit();
    gScreen.width = 0;
    gScreen.height = 0;
    gScreen.writePending = false;
    gScreen.written.clear();
    gScreen.lastShown.clear();
}

// Sends the rectangles of the screen copy to the window; an empty list sends all of it.
// Caller holds the screen mutex.
void ShowScreenRects(std::vector<WindowRect> rects) {
    if (rects.size() > kMaxShownRects) {
        WindowRect all = rects.front();
        for (const WindowRect& r : rects) {
            all.left = std::min(all.left, r.left);
            all.top = std::min(all.top, r.top);
            all.right = std::max(all.right, r.right);
            all.bottom = std::max(all.bottom, r.bottom);
        }
        rects.assign(1, all);
    }
    if (rects.empty()) rects.push_back(WindowRect{0, 0, gScreen.width, gScreen.height});
    gScreen.lastShown = rects;
    ++gScreen.showings;
    gBackend->showScreen(gScreen.pixels.data(), gScreen.width, gScreen.height, gScreen.format, rects.data(),
                         static_cast<int>(rects.size()), WindowScale());
}

// How much of the picture's bottom PresentFrame compares first: about half of a core's
// second-level cache here, the part of the last rows drawn that the comparison's own reading
// leaves in it.
constexpr int64_t kWarmBytes = 256 * 1024;

// Builds the rectangles of the picture that differ from the screen copy, row by row: rows that
// change one after another make one rectangle (the span of their changed columns). The copy
// takes the new rows as it goes. A row of the frame may come in two pieces (the ring wraps).
class ChangeCollector {
public:
    explicit ChangeCollector(std::vector<WindowRect>& out) : out_(out) {}

    // Compares and copies row y (pieces a and b, lengths na + nb = width) into `dst`.
    void Row(int y, const uint16_t* a, int na, const uint16_t* b, int nb, uint16_t* dst) {
        int first = -1, last = -1;
        Span(a, na, dst, 0, first, last);
        if (nb > 0) Span(b, nb, dst + na, na, first, last);
        if (first < 0) {
            Close();
            return;
        }
        if (open_) {
            cur_.left = std::min(cur_.left, first);
            cur_.right = std::max(cur_.right, last + 1);
            cur_.bottom = y + 1;
        } else {
            cur_ = WindowRect{first, y, last + 1, y + 1};
            open_ = true;
        }
    }
    void Close() {
        if (open_) out_.push_back(cur_);
        open_ = false;
    }

private:
    static void Span(const uint16_t* src, int n, uint16_t* dst, int base, int& first, int& last) {
        if (n <= 0 || std::memcmp(src, dst, static_cast<size_t>(n) * sizeof(uint16_t)) == 0) return;
        const int lo = FirstDifference(src, dst, n);
        const int hi = LastDifference(src, dst, n);
        std::memcpy(dst + lo, src + lo, static_cast<size_t>(hi - lo + 1) * sizeof(uint16_t));
        if (first < 0) first = base + lo;
        last = base + hi;
    }

    // The first and the last place where two runs known to differ do, found four pixels at a
    // time: a figure in the middle of a row is a long way from both ends.
    static uint64_t Word(const uint16_t* p) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    static int FirstDifference(const uint16_t* a, const uint16_t* b, int n) {
        int i = 0;
        while (i + 4 <= n && Word(a + i) == Word(b + i)) i += 4;
        while (a[i] == b[i]) ++i;
        return i;
    }
    static int LastDifference(const uint16_t* a, const uint16_t* b, int n) {
        int i = n;
        while (i >= 4 && Word(a + i - 4) == Word(b + i - 4)) i -= 4;
        --i;
        while (a[i] == b[i]) --i;
        return i;
    }

    std::vector<WindowRect>& out_;
    WindowRect cur_;
    bool open_ = false;
};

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
    if (x < 0) {
        dx = -x;
        w += x;
        x = 0;
    }
    if (y < 0) {
        dy = -y;
        h += y;
        y = 0;
    }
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

bool CreateWindow(const char* titleUtf8, int clientWidth, int clientHeight, const WindowOptions& options) {
    if (!gBackend || gBackend->windowExists()) return false;
    if (clientWidth <= 0 || clientHeight <= 0 || clientWidth > kMaxFrameSide || clientHeight > kMaxFrameSide)
        return false;
    SetDoubleClickMessages(options.doubleClicks);
    const char* title = titleUtf8 ? titleUtf8 : "";
    // The frame's size is known only once the window is there: the automatic factor is
    // checked again with it and lowered when the framed window would not fit.
    int factor = gScaleSetting.automatic ? AutoWindowScale(clientWidth, clientHeight, {}, gBackend->workArea())
                                         : gScaleSetting.factor;
    factor = CapFactor(factor, clientWidth, clientHeight);
    gScaleFactor = factor;
    gMinimumClient = WindowSize{};
    if (!gBackend->createWindow(title, clientWidth * factor, clientHeight * factor, options)) {
        gScaleFactor = 1;
        return false;
    }
    if (gScaleSetting.automatic) {
        const int framed =
            std::min(factor, AutoWindowScale(clientWidth, clientHeight, gBackend->frameSize(), gBackend->workArea()));
        if (framed != factor) {
            gScaleFactor = framed;
            gBackend->setClientSize(clientWidth * framed, clientHeight * framed);
        }
    }
    gTitle = title;
    PostMessage(WM_CREATE);
    const WindowSize size = ClientSize();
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
    if (!WindowExists() || width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide) return;
    if (gScaleSetting.automatic && WindowedWindow()) {
        // A size the program asks for that does not fit the work area at this factor lowers
        // it (never raises it: the window does not jump about as screens come and go). The
        // frame is left out here: the program sizes the window to the work area itself.
        const int fits = AutoWindowScale(width, height, {}, gBackend->workArea());
        if (fits < gScaleFactor.load()) ApplyScaleFactor(fits, ClientSizeAfter::SetByCaller);
    }
    // Full screen, the size is the one the window gets back when it leaves full screen.
    const int factor = CapFactor(gScaleFactor.load(), width, height);
    if (factor != gScaleFactor.load()) ApplyScaleFactor(factor, ClientSizeAfter::SetByCaller);
    gBackend->setClientSize(width * factor, height * factor);
}

WindowSize ClientSize() {
    if (!WindowExists()) return WindowSize{};
    const WindowSize pixels = gBackend->clientSize();
    const int factor = WindowScale();
    return WindowSize{pixels.width / factor, pixels.height / factor};
}

WindowSize WindowPixelSize() { return WindowExists() ? gBackend->clientSize() : WindowSize{}; }

void SetWindowPosition(int x, int y) {
    const int factor = WindowScale();
    if (WindowExists()) gBackend->setPosition(x * factor, y * factor);
}

void WindowPosition(int& x, int& y) {
    x = 0;
    y = 0;
    if (!WindowExists()) return;
    gBackend->position(x, y);
    x = FloorDiv(x, WindowScale());
    y = FloorDiv(y, WindowScale());
}

void SetResizing(Resizing resizing) {
    if (WindowExists()) gBackend->setResizing(resizing);
}

void SetMinimumClientSize(int width, int height) {
    if (!WindowExists()) return;
    gMinimumClient = WindowSize{std::max(0, width), std::max(0, height)};
    const int factor = gScaleFactor.load();
    gBackend->setMinimumClientSize(gMinimumClient.width * factor, gMinimumClient.height * factor);
}

bool SetScreenMode(ScreenMode mode) { return WindowExists() && gBackend->setScreenMode(mode); }
ScreenMode CurrentScreenMode() { return WindowExists() ? gBackend->screenMode() : ScreenMode::Windowed; }

void ShowWindow(Visibility visibility) {
    if (WindowExists()) gBackend->show(visibility);
}

bool WindowHasKeyboardFocus() { return WindowExists() && gBackend->hasKeyboardFocus(); }

WindowSize DesktopSize() {
    if (!gBackend) return WindowSize{};
    const WindowSize pixels = gBackend->desktopSize();
    const int factor = WindowScale();
    return WindowSize{pixels.width / factor, pixels.height / factor};
}

WindowRect WorkArea() {
    if (!gBackend) return WindowRect{};
    const WindowRect r = gBackend->workArea();
    const int f = WindowScale();
    // Inside edges: the reported area never reaches beyond the real one.
    return WindowRect{-FloorDiv(-r.left, f), -FloorDiv(-r.top, f), FloorDiv(r.right, f), FloorDiv(r.bottom, f)};
}

bool ParseWindowScale(std::string_view text, WindowScaleSetting& out) {
    if (text.size() == 1 && text[0] >= '1' && text[0] < '1' + kMaxWindowScale) {
        out = WindowScaleSetting{text[0] - '0', false};
        return true;
    }
    static constexpr std::string_view kAuto = "auto";
    if (text.size() != kAuto.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != kAuto[i]) return false;
    out = WindowScaleSetting{1, true};
    return true;
}

int AutoWindowScale(int clientWidth, int clientHeight, WindowSize frame, WindowRect workArea) {
    const int64_t areaWidth = int64_t{workArea.right} - workArea.left;
    const int64_t areaHeight = int64_t{workArea.bottom} - workArea.top;
    if (clientWidth <= 0 || clientHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return 1;
    const int64_t frameWidth = std::max(0, frame.width), frameHeight = std::max(0, frame.height);
    for (int factor = kMaxWindowScale; factor > 1; --factor)
        if (int64_t{clientWidth} * factor + frameWidth <= areaWidth &&
            int64_t{clientHeight} * factor + frameHeight <= areaHeight)
            return factor;
    return 1;
}

void SetWindowScale(const WindowScaleSetting& setting) {
    WindowScaleSetting s = setting;
    s.factor = std::clamp(s.factor, 1, kMaxWindowScale);
    gScaleSetting = s;
    if (!WindowExists()) return;
    // Full screen, the windowed size is not known here; the automatic factor is checked at
    // the next size the program asks for.
    if (s.automatic && !WindowedWindow()) return;
    const WindowSize client = ClientSize();
    const int factor = s.automatic
                           ? AutoWindowScale(client.width, client.height, gBackend->frameSize(), gBackend->workArea())
                           : s.factor;
    ApplyScaleFactor(CapFactor(factor, client.width, client.height), ClientSizeAfter::Kept);
}

WindowScaleSetting WindowScaleRequest() { return gScaleSetting; }

int WindowScale() { return WindowedWindow() ? gScaleFactor.load() : 1; }

int WindowToClient(int windowPixels) { return FloorDiv(windowPixels, WindowScale()); }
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
    const bool sameShape = gScreen.width == frame.width && gScreen.height == frame.height &&
                           gScreen.format == frame.format && gScreen.pixels.size() == count;
    if (!sameShape) {
        // A new size or format: the whole picture goes to the window.
        gScreen.pixels.assign(count, 0);
        UnrollFrame(frame, gScreen.pixels.data(), frame.width);
        gScreen.width = frame.width;
        gScreen.height = frame.height;
        gScreen.format = frame.format;
        gScreen.written.clear();
        gScreen.writePending = false;
        ShowScreenRects({});
        return true;
    }
    // Only what differs from what the window shows is copied and sent: an idle screen costs
    // one comparison per frame, a moving figure the rectangle around it.
    const int64_t w = frame.width, h = frame.height, total = w * h;
    int64_t s = frame.ringStart % total;
    if (s < 0) s += total;
    // Picture row y starts at buffer row r, column c: each row starts one buffer row further
    // (the column stays), so the place is stepped rather than divided out per row.
    const int64_t c = s % w;
    auto compareRows = [&](int64_t from, int64_t to, std::vector<WindowRect>& out) {
        ChangeCollector changes(out);
        int64_t r = (s / w + from) % h;
        for (int64_t y = from; y < to; ++y) {
            const int64_t below = r + 1 == h ? 0 : r + 1;
            const uint16_t* row = frame.pixels + r * frame.pitch;
            const uint16_t* next = frame.pixels + below * frame.pitch;
            changes.Row(static_cast<int>(y), row + c, static_cast<int>(w - c), next, static_cast<int>(c),
                        gScreen.pixels.data() + y * w);
            r = below;
        }
        changes.Close();
    };
    // The bottom of the picture is where a frame's drawing ends, so its rows are the likeliest
    // to be still in the processor's cache: they are compared first, before reading the rest
    // pushes them out. Each part goes down the rows (the order the hardware read-ahead
    // follows), and the rectangles are those one pass from the top makes: a change running
    // across the parts' border is joined again.
    const int64_t split = std::max<int64_t>(0, h - kWarmBytes / (2 * w));
    std::vector<WindowRect> rects, lower;
    compareRows(split, h, lower);
    compareRows(0, split, rects);
    size_t first = 0;
    if (!rects.empty() && !lower.empty() && rects.back().bottom == split && lower.front().top == split) {
        WindowRect& joined = rects.back();
        joined.left = std::min(joined.left, lower.front().left);
        joined.right = std::max(joined.right, lower.front().right);
        joined.bottom = lower.front().bottom;
        first = 1;
    }
    rects.insert(rects.end(), lower.begin() + static_cast<std::ptrdiff_t>(first), lower.end());
    // Pixels a write from another thread put on the copy (the cursor) are shown as well.
    rects.insert(rects.end(), gScreen.written.begin(), gScreen.written.end());
    gScreen.written.clear();
    gScreen.writePending = false;
    if (rects.empty()) return true;
    ShowScreenRects(std::move(rects));
    return true;
}

void RefreshScreen() {
    if (!WindowExists()) return;
    std::lock_guard<std::mutex> lock(gScreen.mutex);
    gScreen.writePending = false;
    gScreen.written.clear();
    if (gScreen.pixels.empty()) return;
    ShowScreenRects({});
}

void ShowScreenWrites() {
    if (!WindowExists()) return;
    std::lock_guard<std::mutex> lock(gScreen.mutex);
    gScreen.writePending = false;
    if (gScreen.pixels.empty() || gScreen.written.empty()) {
        gScreen.written.clear();
        return;
    }
    std::vector<WindowRect> rects;
    rects.swap(gScreen.written);
    ShowScreenRects(std::move(rects));
}

std::vector<WindowRect> LastShownRects() {
    std::lock_guard<std::mutex> lock(gScreen.mutex);
    return gScreen.lastShown;
}

uint64_t ScreenShowings() {
    std::lock_guard<std::mutex> lock(gScreen.mutex);
    return gScreen.showings;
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
        // Many writes between two showings (a pointer moving fast) are kept as their span.
        const WindowRect r{x, y, x + width, y + height};
        if (gScreen.written.size() >= kMaxShownRects) {
            WindowRect& all = gScreen.written.front();
            for (const WindowRect& q : gScreen.written) {
                all.left = std::min(all.left, q.left);
                all.top = std::min(all.top, q.top);
                all.right = std::max(all.right, q.right);
                all.bottom = std::max(all.bottom, q.bottom);
            }
            all = WindowRect{std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                             std::max(all.bottom, r.bottom)};
            gScreen.written.resize(1);
        } else {
            gScreen.written.push_back(r);
        }
        gScreen.writePending = true;
    }
    WakeWindowBackend();
}

}  // namespace qxp

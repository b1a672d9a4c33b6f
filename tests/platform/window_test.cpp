// The window services on both backends: SDL (with its dummy video driver under test) and null.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/clipboard.h"
#include "platform/events.h"
#include "platform/window.h"

namespace {

using qxp::Message;

// Takes every queued message (the pump included) without waiting.
std::vector<Message> Drain() {
    std::vector<Message> out;
    Message m;
    while (qxp::PeekMessage(m)) out.push_back(m);
    return out;
}

const Message* Find(const std::vector<Message>& messages, uint32_t code) {
    for (const Message& m : messages)
        if (m.message == code) return &m;
    return nullptr;
}

class WindowTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Plain windows unless a test asks for a scale.
        qxp::SetWindowScale(qxp::WindowScaleSetting{1, false});
        ASSERT_TRUE(qxp::StartVideo(GetParam()));
        EXPECT_STREQ(qxp::VideoBackendName(), GetParam());
    }
    void TearDown() override {
        qxp::StopVideo();
        qxp::SetWindowScale(qxp::WindowScaleSetting{1, true});
        qxp::ClearMessageQueue();
        EXPECT_FALSE(qxp::VideoStarted());
    }
};

TEST_P(WindowTest, CreateQueuesCreateThenSizeAndReportsItsSize) {
    ASSERT_TRUE(qxp::CreateWindow("Tessaly", 640, 480));
    EXPECT_TRUE(qxp::WindowExists());
    EXPECT_FALSE(qxp::CreateWindow("second", 640, 480)) << "there is only one window";
    const qxp::WindowSize size = qxp::ClientSize();
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, 480);
    EXPECT_EQ(qxp::WindowTitle(), "Tessaly");
    qxp::SetWindowTitle("Tessaly - account");
    EXPECT_EQ(qxp::WindowTitle(), "Tessaly - account");

    const auto messages = Drain();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, qxp::WM_CREATE);
    EXPECT_EQ(messages[1].message, qxp::WM_SIZE);
    EXPECT_EQ(qxp::LParamX(messages[1].lParam), 640);
    EXPECT_EQ(qxp::LParamY(messages[1].lParam), 480);
}

TEST_P(WindowTest, ResizeArrivesAsSizeMessage) {
    ASSERT_TRUE(qxp::CreateWindow("Tessaly", 640, 480));
    Drain();
    qxp::SetClientSize(800, 600);
    const auto messages = Drain();
    const Message* size = Find(messages, qxp::WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->wParam, qxp::SIZE_RESTORED);
    EXPECT_EQ(qxp::LParamX(size->lParam), 800);
    EXPECT_EQ(qxp::LParamY(size->lParam), 600);
    EXPECT_EQ(qxp::ClientSize().width, 800);
    EXPECT_EQ(qxp::ClientSize().height, 600);
}

TEST_P(WindowTest, PresentKeepsTheUnrolledFrameAsTheScreen) {
    ASSERT_TRUE(qxp::CreateWindow("Tessaly", 8, 4));
    // 8 x 4 frame, pitch 10, each pixel holding its own buffer position; the picture starts
    // at row 1 column 3.
    std::vector<uint16_t> buffer(10 * 4, 0xffff);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) buffer[static_cast<size_t>(r * 10 + c)] = static_cast<uint16_t>(r * 8 + c);
    qxp::FrameView frame{buffer.data(), 8, 4, 10, 8 + 3, qxp::PixelFormat16::Rgb565};
    ASSERT_TRUE(qxp::PresentFrame(frame));
    EXPECT_EQ(qxp::ScreenSize().width, 8);
    EXPECT_EQ(qxp::ScreenSize().height, 4);
    EXPECT_EQ(qxp::ScreenFormat(), qxp::PixelFormat16::Rgb565);
    std::vector<uint16_t> screen(32, 0);
    qxp::ReadScreenRect(0, 0, 8, 4, screen.data(), 8);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(screen[static_cast<size_t>(i)], (11 + i) % 32) << i;
}

TEST_P(WindowTest, PresentRefusesWithoutWindowOrWithABadFrame) {
    std::vector<uint16_t> buffer(16, 0);
    qxp::FrameView frame{buffer.data(), 4, 4, 4, 0, qxp::PixelFormat16::Rgb555};
    EXPECT_FALSE(qxp::PresentFrame(frame));
    ASSERT_TRUE(qxp::CreateWindow("Tessaly", 4, 4));
    EXPECT_TRUE(qxp::PresentFrame(frame));
    qxp::FrameView noPixels = frame;
    noPixels.pixels = nullptr;
    EXPECT_FALSE(qxp::PresentFrame(noPixels));
    qxp::FrameView shortPitch = frame;
    shortPitch.pitch = 3;
    EXPECT_FALSE(qxp::PresentFrame(shortPitch));
    qxp::FrameView empty = frame;
    empty.height = 0;
    EXPECT_FALSE(qxp::PresentFrame(empty));
}

bool SameRect(const qxp::WindowRect& a, const qxp::WindowRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const std::vector<qxp::WindowRect>& rects) {
    std::string s;
    for (const qxp::WindowRect& r : rects)
        s += "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom) + "} ";
    return s;
}

TEST_P(WindowTest, PresentSendsOnlyWhatChanged) {
    ASSERT_TRUE(qxp::CreateWindow("Tessaly", 64, 48));
    // The picture lives in a ring that starts 5 rows and 7 pixels into the buffer, so changed
    // pixels are found at their picture places, not their buffer places.
    constexpr int W = 64, H = 48;
    constexpr int64_t kRing = 5 * W + 7;
    std::vector<uint16_t> buffer(W * H, 0x1234);
    auto pixel = [&](int x, int y) -> uint16_t& { return buffer[static_cast<size_t>((kRing + y * W + x) % (W * H))]; };
    const qxp::FrameView frame{buffer.data(), W, H, W, kRing, qxp::PixelFormat16::Rgb555};

    ASSERT_TRUE(qxp::PresentFrame(frame));
    const uint64_t first = qxp::ScreenShowings();
    ASSERT_EQ(qxp::LastShownRects().size(), 1u);
    EXPECT_TRUE(SameRect(qxp::LastShownRects()[0], {0, 0, W, H})) << "the first frame goes whole";

    ASSERT_TRUE(qxp::PresentFrame(frame));
    EXPECT_EQ(qxp::ScreenShowings(), first) << "an unchanged frame sends nothing";

    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> changed;
        std::vector<qxp::WindowRect> shown;
    };
    const Case cases[] = {
        {"one pixel", {{10, 20}}, {{10, 20, 11, 21}}},
        {"a figure over rows one after another", {{30, 2}, {28, 3}, {33, 4}}, {{28, 2, 34, 5}}},
        {"two places apart", {{1, 1}, {60, 40}}, {{1, 1, 2, 2}, {60, 40, 61, 41}}},
        {"a row's first and last pixels", {{0, 30}, {W - 1, 30}}, {{0, 30, W, 31}}},
        {"near both ends of a row", {{3, 33}, {W - 2, 33}}, {{3, 33, W - 1, 34}}},
        {"a few pixels into a row", {{5, 36}, {6, 36}}, {{5, 36, 7, 37}}},
        // Picture row 42 starts in the buffer's last row and runs on at its start.
        {"a row across the ring's wrap", {{W - 8, 42}, {W - 6, 42}}, {{W - 8, 42, W - 5, 43}}},
    };
    uint16_t value = 0x2000;
    for (const Case& c : cases) {
        for (const auto& [x, y] : c.changed) pixel(x, y) = ++value;
        const uint64_t before = qxp::ScreenShowings();
        ASSERT_TRUE(qxp::PresentFrame(frame));
        EXPECT_EQ(qxp::ScreenShowings(), before + 1) << c.what;
        const std::vector<qxp::WindowRect> shown = qxp::LastShownRects();
        ASSERT_EQ(shown.size(), c.shown.size()) << c.what << ": " << Describe(shown);
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(SameRect(shown[i], c.shown[i])) << c.what << ": " << Describe(shown);
        // The screen holds the new picture everywhere.
        for (const auto& [x, y] : c.changed) {
            uint16_t read = 0;
            qxp::ReadScreenRect(x, y, 1, 1, &read, 1);
            EXPECT_EQ(read, pixel(x, y)) << c.what;
        }
    }
}

// A tall picture is compared in two parts (its bottom first); the rectangles sent are the ones
// a single pass from the top gives, wherever the changes fall against the parts' border, and
// the screen ends up holding the picture.
TEST_P(WindowTest, PresentOfATallPictureSendsTheRectanglesOfOnePassFromTheTop) {
    constexpr int W = 256, H = 600;
    ASSERT_TRUE(qxp::CreateWindow("Tessaly", W, H));
    constexpr int64_t kRing = 217 * W + 31;
    std::vector<uint16_t> buffer(size_t(W) * H, 0x1234);
    auto pixel = [&](int x, int y) -> uint16_t& {
        return buffer[static_cast<size_t>((kRing + int64_t(y) * W + x) % (W * H))];
    };
    const qxp::FrameView frame{buffer.data(), W, H, W, kRing, qxp::PixelFormat16::Rgb555};
    ASSERT_TRUE(qxp::PresentFrame(frame));
    std::vector<uint16_t> shown(size_t(W) * H);
    qxp::ReadScreenRect(0, 0, W, H, shown.data(), W);

    // What one pass from the top sends: runs of changed rows, each as the span of its changes.
    auto onePass = [&] {
        std::vector<qxp::WindowRect> rects;
        bool open = false;
        for (int y = 0; y < H; ++y) {
            int first = -1, last = -1;
            for (int x = 0; x < W; ++x)
                if (pixel(x, y) != shown[size_t(y) * W + x]) {
                    if (first < 0) first = x;
                    last = x;
                }
            if (first < 0) {
                open = false;
                continue;
            }
            if (open) {
                rects.back().left = std::min(rects.back().left, first);
                rects.back().right = std::max(rects.back().right, last + 1);
                rects.back().bottom = y + 1;
            } else {
                rects.push_back({first, y, last + 1, y + 1});
                open = true;
            }
        }
        return rects;
    };
    // Every change a few rows tall, at each row round the border (wherever it lies for this
    // size) and at the picture's ends, alone and with a second change elsewhere.
    uint16_t value = 0x2000;
    for (int top = 0; top < H; top += top < 130 || top >= H - 20 ? 1 : 37)
        for (int extra = 0; extra < 2; ++extra) {
            const int rows = 1 + top % 3;
            for (int y = top; y < std::min(top + rows, H); ++y) pixel((y * 7) % W, y) = ++value;
            pixel(40 + top % 50, top + rows + 1 < H ? top + rows + 1 : 0) = ++value;
            if (extra) pixel(200, (top + H / 2) % H) = ++value;
            const std::vector<qxp::WindowRect> expected = onePass();
            ASSERT_TRUE(qxp::PresentFrame(frame));
            const std::vector<qxp::WindowRect> got = qxp::LastShownRects();
            ASSERT_EQ(got.size(), expected.size())
                << "top " << top << ": " << Describe(got) << "/ " << Describe(expected);
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_TRUE(SameRect(got[i], expected[i]))
                    << "top " << top << ": " << Describe(got) << "/ " << Describe(expected);
            qxp::ReadScreenRect(0, 0, W, H, shown.data(), W);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) ASSERT_EQ(shown[size_t(y) * W + x], pixel(x, y)) << x << "," << y;
        }
}

TEST_P(WindowTest, ScreenWritesAreShownAsTheirRectangles) {
    ASSERT_TRUE(qxp::CreateWindow("Tessaly", 32, 32));
    std::vector<uint16_t> black(32 * 32, 0);
    ASSERT_TRUE(qxp::PresentFrame({black.data(), 32, 32, 32, 0, qxp::PixelFormat16::Rgb555}));
    Drain();
    const uint64_t before = qxp::ScreenShowings();
    std::vector<uint16_t> patch(4 * 3, 0x7fff);
    std::thread writer([&] { qxp::WriteScreenRect(20, 10, 4, 3, patch.data(), 4); });
    writer.join();
    Drain();
    EXPECT_EQ(qxp::ScreenShowings(), before + 1);
    const std::vector<qxp::WindowRect> shown = qxp::LastShownRects();
    ASSERT_EQ(shown.size(), 1u) << Describe(shown);
    EXPECT_TRUE(SameRect(shown[0], {20, 10, 24, 13})) << Describe(shown);
    // The next frame takes the cursor's pixels off again (the frame does not hold them).
    ASSERT_TRUE(qxp::PresentFrame({black.data(), 32, 32, 32, 0, qxp::PixelFormat16::Rgb555}));
    std::vector<uint16_t> read(4 * 3, 1);
    qxp::ReadScreenRect(20, 10, 4, 3, read.data(), 4);
    EXPECT_EQ(read, std::vector<uint16_t>(4 * 3, 0));
}

TEST_P(WindowTest, ScreenWritesFromAnotherThreadAreClippedAndReadBack) {
    ASSERT_TRUE(qxp::CreateWindow("Tessaly", 16, 16));
    std::vector<uint16_t> black(16 * 16, 0);
    ASSERT_TRUE(qxp::PresentFrame({black.data(), 16, 16, 16, 0, qxp::PixelFormat16::Rgb555}));
    // A 4 x 4 cursor patch hanging off the top-left corner by 2 pixels each way.
    std::vector<uint16_t> patch(16, 0x7fff);
    std::thread writer([&] { qxp::WriteScreenRect(-2, -2, 4, 4, patch.data(), 4); });
    writer.join();
    Drain();  // shows the pending write
    std::vector<uint16_t> read(16, 1);
    qxp::ReadScreenRect(0, 0, 4, 4, read.data(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(read[static_cast<size_t>(y * 4 + x)], (x < 2 && y < 2) ? 0x7fff : 0) << x << "," << y;
    // Reading off-screen leaves the caller's pixels alone.
    std::vector<uint16_t> outside(4, 9);
    qxp::ReadScreenRect(20, 20, 2, 2, outside.data(), 2);
    EXPECT_EQ(outside, std::vector<uint16_t>(4, 9));
}

TEST_P(WindowTest, CloseThroughTheDefaultProcedureDestroysTheWindow) {
    ASSERT_TRUE(qxp::CreateWindow("Tessaly", 64, 48));
    Drain();
    qxp::DefaultWindowProc(Message{qxp::WM_CLOSE, 0, 0, 0});
    EXPECT_FALSE(qxp::WindowExists());
    const auto messages = Drain();
    EXPECT_NE(Find(messages, qxp::WM_DESTROY), nullptr);
    // Other messages do nothing by default.
    ASSERT_TRUE(qxp::CreateWindow("Tessaly", 64, 48));
    qxp::DefaultWindowProc(Message{qxp::WM_KEYDOWN, 'A', 0, 0});
    EXPECT_TRUE(qxp::WindowExists());
}

TEST_P(WindowTest, ScreenModeSwitchesAndComesBack) {
    ASSERT_TRUE(qxp::CreateWindow("Tessaly", 640, 480));
    ASSERT_TRUE(qxp::SetScreenMode(qxp::ScreenMode::FullScreen));
    EXPECT_EQ(qxp::CurrentScreenMode(), qxp::ScreenMode::FullScreen);
    ASSERT_TRUE(qxp::SetScreenMode(qxp::ScreenMode::Windowed));
    EXPECT_EQ(qxp::CurrentScreenMode(), qxp::ScreenMode::Windowed);
    Drain();
    EXPECT_EQ(qxp::ClientSize().width, 640);
    EXPECT_EQ(qxp::ClientSize().height, 480);
}

TEST_P(WindowTest, DesktopAndWorkAreaAreKnown) {
    const qxp::WindowSize desktop = qxp::DesktopSize();
    EXPECT_GT(desktop.width, 0);
    EXPECT_GT(desktop.height, 0);
    const qxp::WindowRect work = qxp::WorkArea();
    EXPECT_GT(work.right - work.left, 0);
    EXPECT_LE(work.right - work.left, desktop.width);
    EXPECT_GE(qxp::DesktopBitsPerPixel(), 16);
}

// The last size message in the queue (0, 0 when none came).
qxp::WindowSize LastSizeMessage() {
    qxp::WindowSize size;
    for (const Message& m : Drain())
        if (m.message == qxp::WM_SIZE) size = {qxp::LParamX(m.lParam), qxp::LParamY(m.lParam)};
    return size;
}

// A scaled window: the program keeps seeing client pixels everywhere (sizes, size messages,
// the desktop, positions), while the window on the desktop is that many times larger.
TEST_P(WindowTest, AScaledWindowIsLargerOnTheDesktopOnly) {
    qxp::SetWindowScale(qxp::WindowScaleSetting{2, false});
    const qxp::WindowSize desktop = qxp::DesktopSize();  // as it is: no window yet
    ASSERT_TRUE(qxp::CreateWindow("Tessaly", 640, 480));
    EXPECT_EQ(qxp::WindowScale(), 2);
    const qxp::WindowSize created = LastSizeMessage();
    EXPECT_EQ(created.width, 640);
    EXPECT_EQ(created.height, 480);
    EXPECT_EQ(qxp::ClientSize().width, 640);
    EXPECT_EQ(qxp::ClientSize().height, 480);
    EXPECT_EQ(qxp::WindowPixelSize().width, 1280);
    EXPECT_EQ(qxp::WindowPixelSize().height, 960);
    EXPECT_EQ(qxp::DesktopSize().width, desktop.width / 2);
    EXPECT_EQ(qxp::DesktopSize().height, desktop.height / 2);
    EXPECT_LE(qxp::WorkArea().right * 2, desktop.width);

    // Window pixels to client pixels: a whole square is one pixel; left of and above the
    // window stays outside it.
    EXPECT_EQ(qxp::WindowToClient(0), 0);
    EXPECT_EQ(qxp::WindowToClient(1), 0);
    EXPECT_EQ(qxp::WindowToClient(2), 1);
    EXPECT_EQ(qxp::WindowToClient(1279), 639);
    EXPECT_EQ(qxp::WindowToClient(-1), -1);
    EXPECT_EQ(qxp::WindowToClient(-2), -1);
    EXPECT_EQ(qxp::WindowToClient(-3), -2);

    qxp::SetClientSize(800, 600);
    const qxp::WindowSize resized = LastSizeMessage();
    EXPECT_EQ(resized.width, 800);
    EXPECT_EQ(resized.height, 600);
    EXPECT_EQ(qxp::WindowPixelSize().width, 1600);
    EXPECT_EQ(qxp::WindowPixelSize().height, 1200);

    // A new factor for the open window keeps its client size.
    qxp::SetWindowScale(qxp::WindowScaleSetting{3, false});
    EXPECT_EQ(qxp::WindowScale(), 3);
    EXPECT_EQ(qxp::WindowPixelSize().width, 2400);
    EXPECT_EQ(qxp::WindowPixelSize().height, 1800);
    EXPECT_EQ(qxp::ClientSize().width, 800);
    EXPECT_EQ(qxp::ClientSize().height, 600);
    qxp::WindowSize after = LastSizeMessage();
    if (after.width != 0) {
        EXPECT_EQ(after.width, 800);
        EXPECT_EQ(after.height, 600);
    }

    // Full screen scales on its own: the program sees the desktop there, and the window comes
    // back at its factor and size.
    ASSERT_TRUE(qxp::SetScreenMode(qxp::ScreenMode::FullScreen));
    EXPECT_EQ(qxp::WindowScale(), 1);
    EXPECT_EQ(qxp::WindowToClient(5), 5);
    EXPECT_EQ(qxp::DesktopSize().width, desktop.width);
    ASSERT_TRUE(qxp::SetScreenMode(qxp::ScreenMode::Windowed));
    Drain();
    EXPECT_EQ(qxp::WindowScale(), 3);
    EXPECT_EQ(qxp::ClientSize().width, 800);
    EXPECT_EQ(qxp::ClientSize().height, 600);
}

// Automatic: the largest factor at which the window fits the work area, lowered (never
// raised) when the program asks for a size that would not fit.
TEST_P(WindowTest, AnAutomaticScaleFitsTheWorkArea) {
    qxp::SetWindowScale(qxp::WindowScaleSetting{1, true});
    const qxp::WindowRect work = qxp::WorkArea();
    const int wide = work.right - work.left, high = work.bottom - work.top;
    ASSERT_GT(wide, 0);
    const int expected = qxp::AutoWindowScale(wide / 4, high / 4, {}, work);
    ASSERT_GE(expected, 3) << "a quarter of the work area fits at least three times (the frame aside)";
    ASSERT_TRUE(qxp::CreateWindow("Tessaly", wide / 4, high / 4));
    EXPECT_GE(qxp::WindowScale(), 3);
    const int factor = qxp::WindowScale();

    qxp::SetClientSize(wide / 2, high / 2);
    EXPECT_EQ(qxp::WindowScale(), 2);
    EXPECT_EQ(qxp::ClientSize().width, wide / 2);
    EXPECT_EQ(qxp::ClientSize().height, high / 2);
    qxp::SetClientSize(wide / 4, high / 4);
    EXPECT_EQ(qxp::WindowScale(), 2) << "not raised again";
    EXPECT_LT(qxp::WindowScale(), factor);
}

// The SDL window's own pixels (the dummy driver keeps them in memory): every frame pixel is a
// whole square of its own colour, after a full showing and after a showing of one change.
TEST(SdlWindowScale, EachFramePixelIsAWholeSquareOfItsOwnColour) {
    qxp::SetWindowScale(qxp::WindowScaleSetting{3, false});
    ASSERT_TRUE(qxp::StartVideo("sdl"));
    ASSERT_TRUE(qxp::CreateWindow("Tessaly", 8, 4));
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 1000 && !window; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);

    std::vector<uint16_t> frame(8 * 4);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint16_t>(0x0421 * (i % 31 + 1) ^ (i << 9));
    auto checkSquares = [&](const char* when) {
        SCOPED_TRACE(when);
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->w, 24);
        ASSERT_EQ(surface->h, 12);
        const int bpp = surface->format->BytesPerPixel;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 24; ++x) {
                uint32_t expected = 0, shown = 0;
                SDL_ConvertPixels(1, 1, SDL_PIXELFORMAT_RGB555, &frame[static_cast<size_t>(y / 3) * 8 + x / 3], 2,
                                  surface->format->format, &expected, 4);
                std::memcpy(&shown, static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * bpp,
                            static_cast<size_t>(bpp));
                ASSERT_EQ(shown, expected) << "window pixel " << x << "," << y;
            }
    };
    ASSERT_TRUE(qxp::PresentFrame({frame.data(), 8, 4, 8, 0, qxp::PixelFormat16::Rgb555}));
    checkSquares("the first showing");
    frame[2 * 8 + 5] = 0x7c00;
    ASSERT_TRUE(qxp::PresentFrame({frame.data(), 8, 4, 8, 0, qxp::PixelFormat16::Rgb555}));
    ASSERT_EQ(qxp::LastShownRects().size(), 1u);
    EXPECT_EQ(qxp::LastShownRects()[0].left, 5) << "the change is sent in frame pixels";
    checkSquares("one pixel changed");
    qxp::StopVideo();
    qxp::SetWindowScale(qxp::WindowScaleSetting{1, true});
}

TEST(WindowScale, AutomaticFactorIsTheLargestThatFits) {
    struct Case {
        int width, height;
        qxp::WindowSize frame;
        qxp::WindowRect work;
        int factor;
    };
    const Case cases[] = {
        {640, 480, {}, {0, 0, 2048, 1536}, 3},
        {640, 480, {}, {0, 0, 1280, 960}, 2},       // exactly
        {640, 480, {2, 30}, {0, 0, 1280, 960}, 1},  // the frame does not fit beside it
        {640, 480, {10, 40}, {0, 0, 1920, 1050}, 2},
        {640, 480, {}, {0, 0, 3840, 2160}, 4},
        {640, 480, {}, {0, 0, 100000, 100000}, 4},  // never more than four
        {640, 480, {}, {0, 0, 1024, 768}, 1},
        {640, 480, {}, {100, 50, 2020, 1010}, 2},  // the area, not its far corner
        {800, 600, {}, {0, 0, 2048, 1536}, 2},
        {640, 480, {}, {0, 0, 320, 200}, 1},  // not even once: the plain size
        {640, 480, {}, {}, 1},                // unknown area
        {0, 480, {}, {0, 0, 2048, 1536}, 1},
        {640, 480, {-5, -5}, {0, 0, 1280, 960}, 2},  // a nonsense frame counts as none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.work.right << "x"
                                        << c.work.bottom);
        EXPECT_EQ(qxp::AutoWindowScale(c.width, c.height, c.frame, c.work), c.factor);
    }
}

TEST_P(WindowTest, ClipboardKeepsTextBeyondTheBasicPlane) {
    const std::u16string text = u"Paste \u00e9\u20ac \U0001F600!";
    ASSERT_TRUE(qxp::SetClipboardText(text));
    std::u16string back;
    ASSERT_TRUE(qxp::GetClipboardText(back));
    EXPECT_EQ(back, text);
    const char16_t unpaired[] = {u'a', 0xD800, u'b', 0};
    EXPECT_FALSE(qxp::SetClipboardText(unpaired));
}

INSTANTIATE_TEST_SUITE_P(Backends, WindowTest, testing::Values("null", "sdl"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(WindowStart, UnknownBackendIsRefused) {
    EXPECT_FALSE(qxp::StartVideo("vga"));
    EXPECT_FALSE(qxp::VideoStarted());
    EXPECT_FALSE(qxp::CreateWindow("Tessaly", 640, 480));
    std::u16string text;
    EXPECT_FALSE(qxp::GetClipboardText(text));
}

// Ring unrolling on its own: buffer element i holds i, so the picture must read
// (start + k) mod (width * height) at picture position k.
struct RingCase {
    const char* name;
    int width;
    int height;
    int pitch;
    int64_t ringStart;
};

class UnrollTest : public testing::TestWithParam<RingCase> {};

TEST_P(UnrollTest, PictureFollowsTheRing) {
    const RingCase& c = GetParam();
    std::vector<uint16_t> buffer(static_cast<size_t>(c.pitch * c.height), 0xdead);
    for (int r = 0; r < c.height; ++r)
        for (int x = 0; x < c.width; ++x)
            buffer[static_cast<size_t>(r * c.pitch + x)] = static_cast<uint16_t>(r * c.width + x);
    const int total = c.width * c.height;
    std::vector<uint16_t> out(static_cast<size_t>(total), 0);
    ASSERT_TRUE(qxp::UnrollFrame({buffer.data(), c.width, c.height, c.pitch, c.ringStart, qxp::PixelFormat16::Rgb555},
                                 out.data(), c.width));
    const int64_t start = ((c.ringStart % total) + total) % total;
    for (int k = 0; k < total; ++k) ASSERT_EQ(out[static_cast<size_t>(k)], (start + k) % total) << "position " << k;
}

INSTANTIATE_TEST_SUITE_P(Cases, UnrollTest,
                         testing::Values(RingCase{"StartZeroIsOneCopy", 6, 4, 6, 0},
                                         RingCase{"StartInFirstRow", 6, 4, 6, 4}, RingCase{"StartOnARow", 6, 4, 6, 12},
                                         RingCase{"StartMidBuffer", 6, 4, 6, 15},
                                         RingCase{"StartInLastRowWraps", 6, 4, 6, 6 * 3 + 5},
                                         RingCase{"PitchWiderThanFrame", 5, 3, 8, 7},
                                         RingCase{"NegativeStartCountsFromTheEnd", 6, 4, 6, -6},
                                         RingCase{"StartBeyondTheBufferWraps", 6, 4, 6, 24 + 2}),
                         [](const testing::TestParamInfo<RingCase>& info) { return std::string(info.param.name); });

}  // namespace

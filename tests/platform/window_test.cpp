// The window services on both backends: SDL (with its dummy video driver under test) and null.
#include <gtest/gtest.h>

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
        ASSERT_TRUE(qxp::StartVideo(GetParam()));
        EXPECT_STREQ(qxp::VideoBackendName(), GetParam());
    }
    void TearDown() override {
        qxp::StopVideo();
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

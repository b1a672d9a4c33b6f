// Cursors: requests and the busy count, the shape choice, loading the images, and the software
// cursor, which must never stay in the back buffer after a presentation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "app/app.h"
#include "support/gump_fixture.h"
#include "platform/events.h"
#include "platform/window.h"
#include "support/report_capture.h"
#include "graphics/cursor_art.h"
#include "graphics/display.h"
#include "graphics/graphic_tables.h"
#include "graphics/pixel_format.h"
#include "world/map_manager.h"

using gumptest::AddTestGump;
using gumptest::GumpLayer;
using gumptest::TestGump;

namespace {

// A 6 x 5 cursor: top row has the green hotspot marker at column 2, row 1 starts with one.
CursorArt MakeCursorArt(int32_t artId) {
    CursorArt art;
    art.width = 6;
    art.height = 5;
    art.pixels.assign(30, uint16_t(0x0400 | (artId & 0x3ff)));
    art.pixels[0] = 0;
    art.pixels[2] = 992;
    art.pixels[6] = 992;
    art.pixels[29] = 0;  // one transparent pixel
    return art;
}

// The window's pixels for the between-frames path (and, in tests, for checking what a
// presentation showed).
class MemoryScreen {
public:
    MemoryScreen(int32_t w, int32_t h, uint16_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint16_t& At(int32_t x, int32_t y) { return pixels[size_t(y) * width + x]; }
    int32_t width, height;
    std::vector<uint16_t> pixels;
};

// A headless window whose screen first shows `fill` everywhere.
class NullWindow {
public:
    NullWindow(int32_t w, int32_t h, uint16_t fill) {
        EXPECT_TRUE(qxp::StartVideo("null"));
        qxp::WindowOptions options;
        options.visibility = qxp::Visibility::Hidden;
        EXPECT_TRUE(qxp::CreateWindow("gumps", w, h, options));
        std::vector<uint16_t> frame(size_t(w) * h, fill);
        qxp::FrameView view;
        view.pixels = frame.data();
        view.width = view.pitch = w;
        view.height = h;
        EXPECT_TRUE(qxp::PresentFrame(view));
    }
    ~NullWindow() {
        qxp::DestroyWindow();
        qxp::StopVideo();
    }
    uint16_t At(int32_t x, int32_t y) const {
        uint16_t p = 0;
        qxp::ReadScreenRect(x, y, 1, 1, &p, 1);
        return p;
    }
    NullWindow(const NullWindow&) = delete;
    NullWindow& operator=(const NullWindow&) = delete;
};

struct CursorTest : ::testing::Test {
    GumpLayer layer;
    void SetUp() override {
        CApp::session().inWorld = true;
        CursorArtTestSeam() = MakeCursorArt;
    }

    // A back buffer the size of the window whose ring starts at `offset`.
    void MakeBackBuffer(int32_t w, int32_t h, int32_t offset) { gumptest::MakeBackBuffer(w, h, offset); }
};

TEST_F(CursorTest, RequestsOutsideTheWorldShowThePlainPointer) {
    CApp::session().inWorld = false;
    MouseManager::SetCursor(19);
    EXPECT_EQ(MouseManager::GetRequestedCursor(), 17);
    CApp::session().inWorld = true;
    MouseManager::SetCursor(19);
    EXPECT_EQ(MouseManager::GetRequestedCursor(), 19);
}

TEST_F(CursorTest, BusyHoldsTheBusyCursorUntilItEnds) {
    MouseManager::SetCursor(20);
    EXPECT_EQ(MouseManager::GetBusyCount(), 1);
    MouseManager::SetCursor(19);
    EXPECT_EQ(MouseManager::GetRequestedCursor(), 20);
    MouseManager::EndBusy();
    MouseManager::EndBusy();  // never below 0
    EXPECT_EQ(MouseManager::GetBusyCount(), 0);
    MouseManager::SetCursor(19);
    EXPECT_EQ(MouseManager::GetRequestedCursor(), 19);
    MouseManager::BeginBusy();
    MouseManager::SetCursor(0);
    EXPECT_EQ(MouseManager::GetRequestedCursor(), 20);
}

TEST_F(CursorTest, OutOfRangeRequestsAreIgnored) {
    qxtest::ReportCapture reports;
    MouseManager::SetCursor(19);
    MouseManager::SetCursor(46);
    MouseManager::SetCursor(-1);
    EXPECT_EQ(MouseManager::GetRequestedCursor(), 19);
    EXPECT_TRUE(reports.contains("MouseManager::SetCursor: cursor id 46 out of range"));
}

TEST_F(CursorTest, ShapeFollowsDirectionDistanceAndWarMode) {
    MouseManager::SetCursor(0);  // the game cursor
    struct Case {
        bool war;
        int32_t x, y, want;
    } cases[] = {
        {false, 700, 240, 17 + 23},                                 // outside the game area: the plain pointer
        {true, 700, 240, 17},       {false, 420, 240, 2 + 8 + 23},  // near the centre, direction 2
        {true, 420, 240, 2 + 8},    {true, 630, 240, 2},            // far
    };
    gumptest::ScopedPlayer player;
    for (const Case& c : cases) {
        player->warMode = c.war ? 1 : 0;
        MouseManager::SetPosition(c.x, c.y);
        EXPECT_EQ(MouseManager::GetCurrentCursor(), c.want) << c.x << " war " << c.war;
    }
    MouseManager::SetCursor(19);
    MouseManager::SetPosition(10, 10);
    EXPECT_EQ(MouseManager::GetCurrentCursor(), 19);
}

// The timer thread never reads the player or the layout the main thread changes and frees: it
// takes the war flag and the game area from what the main thread last published, which only the
// GUI tick refreshes.
TEST_F(CursorTest, TheTimerTakesTheWorldFromWhatTheMainThreadPublished) {
    MouseManager::SetCursor(0);
    gumptest::ScopedPlayer player;
    player->warMode = 0;
    MouseManager::Update();  // a GUI tick publishes the world as it stands
    MouseManager::SetPosition(420, 240);
    ASSERT_EQ(MouseManager::GetCurrentCursor(), 2 + 8 + 23);
    player->warMode = 1;  // a server message on the main thread
    MouseManager::TimerTick(420, 240);
    EXPECT_EQ(MouseManager::GetCurrentCursor(), 2 + 8 + 23) << "the timer read the player itself";
    MouseManager::Update();
    MouseManager::TimerTick(420, 240);
    EXPECT_EQ(MouseManager::GetCurrentCursor(), 2 + 8) << "the GUI tick published the war flag";
    player->warMode = 0;
    MouseManager::UpdateCursorShape();  // the main thread's own update sees the world as it is
    EXPECT_EQ(MouseManager::GetCurrentCursor(), 2 + 8 + 23);
}

// The main thread never waits for a tick: its direction, distance and shape follow a game area
// the layout has just moved, while the timer keeps the area the last GUI tick published.
TEST_F(CursorTest, TheMainThreadSeesTheGameAreaAtOnceAndTheTimerAtTheNextTick) {
    MouseManager::SetCursor(0);
    MouseManager::Update();  // publishes the game area at 0, 0: centre 320, 240
    MouseManager::SetPosition(420, 240);
    ASSERT_EQ(MouseManager::GetDirection(false), 2);
    ASSERT_EQ(MouseManager::GetCurrentCursor(), 2 + 8 + 23);

    // The game area (640 x 480) moved by the layout; the pointer stays at 420, 240.
    struct Case {
        int32_t offsetX, offsetY;
        int32_t direction, directionOutside;
        bool near;
    } cases[] = {
        {300, 0, 6, 6, true},    // centre 620, 240: 200 pixels west of it
        {-150, 0, 2, 2, false},  // centre 170, 240: 250 east, beyond the walking ellipse
        {0, 100, 1, 1, true},    // centre 320, 340: 100 east and 100 north
        {500, 0, -1, 6, false},  // the game area begins right of the pointer
    };
    for (const Case& c : cases) {
        SetGameAreaOffset(c.offsetX, c.offsetY);
        EXPECT_EQ(MouseManager::GetDirection(false), c.direction) << c.offsetX << "," << c.offsetY;
        EXPECT_EQ(MouseManager::GetDirection(true), c.directionOutside) << c.offsetX << "," << c.offsetY;
        EXPECT_EQ(MouseManager::IsNearCenter(), c.near) << c.offsetX << "," << c.offsetY;
    }

    SetGameAreaOffset(300, 0);
    MouseManager::TimerTick(420, 240);
    EXPECT_EQ(MouseManager::GetCurrentCursor(), 2 + 8 + 23) << "the timer read the layout itself";
    MouseManager::UpdateCursorShape();
    EXPECT_EQ(MouseManager::GetCurrentCursor(), 6 + 8 + 23) << "the main thread's shape follows the new area";
    MouseManager::Update();
    MouseManager::TimerTick(420, 240);
    EXPECT_EQ(MouseManager::GetCurrentCursor(), 6 + 8 + 23) << "the GUI tick published the new area";
}

TEST_F(CursorTest, LoadingFindsHotspotsAndConvertsTo565) {
    PixelFormat::Set565(true);
    MouseManager::LoadCursors();
    int32_t hx, hy;
    MouseManager::GetHotspot(40, hx, hy);
    EXPECT_EQ(hx, 2);
    EXPECT_EQ(hy, 1);
    MouseManager::SetCursor(17);
    MouseManager::SetPosition(100, 100);
    MouseManager::SetPosition(100, 100);
    int32_t px, py;
    MouseManager::GetPosition(px, py);
    EXPECT_EQ(px, 100);  // the reported position is the hot pixel
    EXPECT_EQ(py, 100);
    int32_t w, h;
    MouseManager::GetCursorSize(w, h);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 5);
}

TEST_F(CursorTest, MalformedCursorArtIsSkipped) {
    CursorArtTestSeam() = [](int32_t) {
        CursorArt art;
        art.width = 10;
        art.height = 10;
        art.pixels.assign(5, 1);  // fewer pixels than its size says
        return art;
    };
    qxtest::ReportCapture reports;
    MouseManager::LoadCursors();
    EXPECT_TRUE(reports.contains("MouseManager::LoadCursors: cursor art 24659 is malformed"));
    MouseManager::SetCursor(17);
    MouseManager::SetPosition(10, 10);
    int32_t w, h;
    MouseManager::GetCursorSize(w, h);
    EXPECT_EQ(w, 0);
}

TEST_F(CursorTest, SoftwareCursorNeverStaysInTheBackBuffer) {
    struct Case {
        int32_t offset, x, y;
    } cases[] = {
        {0, 10, 10},
        {64 * 47 + 30, 20, 0},  // the ring wraps inside the cursor's rows
        {5, -3, 45},            // partly outside the window: clipped when drawn and restored
        {0, 62, 46},
    };
    for (const Case& c : cases) {
        MakeBackBuffer(64, 48, c.offset);
        MouseManager::LoadCursors();
        MouseManager::SetCursorVisible(true);
        MouseManager::SetCursor(17);
        MouseManager::SetPosition(c.x, c.y);
        MouseManager::SetPosition(c.x, c.y);  // the second report takes the new cursor's hotspot
        const std::vector<uint16_t> world = gumptest::BackBufferStorage();
        MemoryScreen shown(64, 48, 0);
        BackBufferPresentHook() = [&](const ScreenRect&) {
            qxp::CriticalSectionLock display(MouseManager::DisplayLock());
            MouseManager::DrawCursor();
            for (int32_t y = 0; y < 48; ++y)
                for (int32_t x = 0; x < 64; ++x) shown.At(x, y) = gumptest::BackPixel(x, y);
            MouseManager::EraseCursor();
        };
        CGumpManager::DrawAllGumps(ScreenRect{0, 0, 64, 48}, true);
        EXPECT_EQ(gumptest::BackBufferStorage(), world) << "offset " << c.offset << " at " << c.x << "," << c.y;
        // The presented frame did show the cursor at the hot pixel's image corner.
        const int32_t cx = c.x - 2, cy = c.y - 1;
        if (shown.Inside(cx + 3, cy + 2)) {
            EXPECT_EQ(shown.At(cx + 3, cy + 2), uint16_t(0x0400 | ((24668 + 23) & 0x3ff)));
        }
        EXPECT_FALSE(MouseManager::IsCursorChanged());
    }
}

// Away from the first facet and at peace the pointer is drawn in its other colours (set B,
// through the graphics layer's colour remap); in war mode and on the first facet as it is.
TEST_F(CursorTest, AwayFromTheFirstFacetThePeacefulPointerTakesTheColourRemap) {
    struct Case {
        int32_t facet;
        bool war;
        bool is565;
        bool remapped;
    } cases[] = {
        {0, false, false, false}, {1, false, false, true}, {1, true, false, false},
        {2, false, true, true},   {0, false, true, false},
    };
    gumptest::ScopedPlayer player;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "facet " << c.facet << (c.war ? " war" : " peace")
                                        << (c.is565 ? " 565" : " 555"));
        MouseManager::shutdown();
        MouseManager::startup();
        PixelFormat::Set565(c.is565);
        MapManager::SetFacet(c.facet);
        player->warMode = c.war ? 1 : 0;
        MakeBackBuffer(64, 48, 0);
        MouseManager::LoadCursors();
        MouseManager::SetCursorVisible(true);
        MouseManager::SetCursor(17);
        MouseManager::SetPosition(20, 20);
        MouseManager::SetPosition(20, 20);
        uint16_t shown = 0;
        // Twice: the remap happens once, the second frame must not remap again.
        for (int frame = 0; frame < 2; ++frame) {
            BackBufferPresentHook() = [&](const ScreenRect&) {
                qxp::CriticalSectionLock display(MouseManager::DisplayLock());
                MouseManager::DrawCursor();
                shown = gumptest::BackPixel(20 - 2 + 3, 20 - 1 + 2);
                MouseManager::EraseCursor();
            };
            CGumpManager::DrawAllGumps(ScreenRect{0, 0, 64, 48}, true);
            const uint16_t art = uint16_t(0x0400 | ((c.war ? 24668 : 24668 + 23) & 0x3ff));
            const uint32_t r = art >> 10, g = (art >> 5) & 31, b = art & 31;
            const uint16_t remapped = ColourRemapTable[std::max(r, 1u) << 10 | std::max(g, 1u) << 5 | std::max(b, 1u)];
            ASSERT_NE(remapped, art) << "the remap changes this colour";
            const uint16_t expected = c.remapped ? remapped : art;
            EXPECT_EQ(shown, c.is565 ? PixelFormat::To565(expected) : expected) << "frame " << frame;
        }
    }
    BackBufferPresentHook() = nullptr;
    MapManager::SetFacet(0);
    PixelFormat::Set565(false);
}

TEST_F(CursorTest, GumpsAndCursorAreGoneFromTheBackBufferAfterTheFrame) {
    MakeBackBuffer(64, 48, 64 * 10 + 5);
    MouseManager::LoadCursors();
    MouseManager::SetCursorVisible(true);
    MouseManager::SetCursor(17);
    MouseManager::SetPosition(12, 12);
    TestGump* g = AddTestGump(8, 8, 20, 20, nullptr, 0x1111);
    g->SetPixel(0, 0, 0);
    AddTestGump(2, 2, 6, 6, g, 0x2222);
    const std::vector<uint16_t> world = gumptest::BackBufferStorage();
    MemoryScreen shown(64, 48, 0);
    BackBufferPresentHook() = [&](const ScreenRect&) {
        qxp::CriticalSectionLock display(MouseManager::DisplayLock());
        MouseManager::DrawCursor();
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) shown.At(x, y) = gumptest::BackPixel(x, y);
        MouseManager::EraseCursor();
    };
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 64, 48}, true);
    EXPECT_EQ(gumptest::BackBufferStorage(), world);
    EXPECT_EQ(CGumpManager::GetSaveRecordCount(), 0);
    EXPECT_EQ(shown.At(27, 27), 0x1111);                              // the gump
    EXPECT_EQ(shown.At(8, 8), world[TheBackBuffer().IndexOf(8, 8)]);  // its transparent pixel
    EXPECT_EQ(shown.At(11, 11), 0x2222);                              // the child over it
    EXPECT_EQ(shown.At(30, 30), world[TheBackBuffer().IndexOf(30, 30)]);
}

TEST_F(CursorTest, TimerDrawsBetweenFramesAndRestoresTheScreen) {
    MakeBackBuffer(64, 48, 0);
    MouseManager::LoadCursors();
    MouseManager::SetCursorVisible(true);
    MouseManager::SetCursor(17);
    NullWindow screen(64, 48, 0x0123);
    MouseManager::TimerTick(10, 10);
    const uint16_t cursorPixel = uint16_t(0x0400 | ((24668 + 23) & 0x3ff));
    EXPECT_EQ(screen.At(8 + 3, 9 + 2), cursorPixel);
    EXPECT_FALSE(MouseManager::IsCursorChanged());
    MouseManager::TimerTick(40, 30);
    EXPECT_EQ(screen.At(8 + 3, 9 + 2), 0x0123);  // the old place is restored
    EXPECT_EQ(screen.At(38 + 3, 29 + 2), cursorPixel);
    EXPECT_EQ(screen.At(38 + 5, 29 + 4), 0x0123);  // the image's transparent pixel

    // The timer learns both of these from what the next GUI tick publishes.
    Options().mouseThread = 0;  // the `Mouse` setting off: nothing drawn between frames
    MouseManager::Update();
    MouseManager::TimerTick(20, 20);
    EXPECT_EQ(screen.At(18 + 3, 19 + 2), 0x0123);
    Options().mouseThread = 1;
    CApp::session().quitPending = true;  // the program is quitting: nothing drawn either
    MouseManager::Update();
    MouseManager::TimerTick(30, 20);
    EXPECT_EQ(screen.At(28 + 3, 19 + 2), 0x0123);
    CApp::session().quitPending = false;
    MouseManager::Update();
    MouseManager::TimerTick(20, 30);
    EXPECT_EQ(screen.At(18 + 3, 29 + 2), cursorPixel);
}

}  // namespace

namespace {

// The timer thread draws between frames while the main thread presents; presentation holds the
// display lock, so the timer never sees (or leaves) the cursor in the back buffer.
TEST_F(CursorTest, TimerThreadAndPresentationShareTheDisplayLock) {
    MakeBackBuffer(64, 48, 64 * 20 + 3);
    MouseManager::LoadCursors();
    MouseManager::SetCursorVisible(true);
    MouseManager::SetCursor(17);
    NullWindow window(64, 48, 0x0123);
    MemoryScreen screen(64, 48, 0);
    TestGump* g = AddTestGump(5, 5, 30, 20, nullptr, 0x1111);
    (void)g;
    const std::vector<uint16_t> world = gumptest::BackBufferStorage();
    BackBufferPresentHook() = [&](const ScreenRect&) {
        qxp::CriticalSectionLock display(MouseManager::DisplayLock());
        MouseManager::DrawCursor();
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) screen.At(x, y) = gumptest::BackPixel(x, y);
        MouseManager::EraseCursor();
    };
    std::atomic<bool> stop{false};
    std::thread timer([&] {
        for (int i = 0; !stop.load(); ++i) MouseManager::TimerTick(i % 70 - 3, (i * 3) % 52 - 2);
    });
    int dirtyFrames = 0;
    for (int frame = 0; frame < 300; ++frame) {
        CGumpManager::DrawAllGumps(ScreenRect{0, 0, 64, 48}, true);
        qxp::CriticalSectionLock display(MouseManager::DisplayLock());
        if (gumptest::BackBufferStorage() != world) ++dirtyFrames;
    }
    stop.store(true);
    timer.join();
    EXPECT_EQ(dirtyFrames, 0);
}

}  // namespace

// Drawing the gumps each frame: clipping, transparency, children, hidden gumps, the saved
// pixels going back after the frame, and windows painted on demand.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/gump_fixture.h"
#include "graphics/display.h"

using gumptest::AddTestGump;
using gumptest::GumpLayer;
using gumptest::TestGump;

namespace {

struct GumpDrawTest : ::testing::Test {
    GumpLayer layer;
    std::vector<uint16_t> world;

    void SetUp() override {
        gumptest::MakeBackBuffer(32, 16, 32 * 5 + 7);
        world = gumptest::BackBufferStorage();
    }
    static uint16_t At(int32_t x, int32_t y) { return gumptest::BackPixel(x, y); }
    uint16_t World(int32_t x, int32_t y) const { return world[TheBackBuffer().IndexOf(x, y)]; }
};

TEST_F(GumpDrawTest, DrawsClippedWithTransparencyAndChildrenOnTop) {
    TestGump* g = AddTestGump(-2, 10, 8, 8, nullptr, 0x1111);  // off the left and bottom edges
    g->placementChecked = true;                                // put there on purpose, as a user's drag would
    g->SetPixel(3, 0, 0);
    AddTestGump(4, 2, 2, 2, g, 0x2222);
    TestGump* hidden = AddTestGump(20, 0, 4, 4, nullptr, 0x3333);
    hidden->visible = false;
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 32, 16}, false);
    EXPECT_EQ(At(0, 10), 0x1111);
    EXPECT_EQ(At(1, 10), World(1, 10));  // the transparent pixel
    EXPECT_EQ(At(2, 12), 0x2222);
    EXPECT_EQ(At(5, 15), 0x1111);
    EXPECT_EQ(At(6, 15), World(6, 15));
    EXPECT_EQ(At(21, 1), World(21, 1));
    // Without the end-of-frame flag the saved pixels wait for the flagged call. The window
    // crosses the ring's wrap point (row 10, column 25), so the gump is saved in two pieces.
    EXPECT_EQ(CGumpManager::GetSaveRecordCount(), 2);
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 0, 0}, true);  // empty: only the end of the frame
    EXPECT_EQ(gumptest::BackBufferStorage(), world);
    EXPECT_EQ(CGumpManager::GetSaveRecordCount(), 0);
}

TEST_F(GumpDrawTest, OnlyTheClipRectangleIsTouched) {
    AddTestGump(0, 0, 32, 16, nullptr, 0x1111);
    BackBufferPresentHook() = [&](const ScreenRect& r) {
        EXPECT_EQ(r.left, 4);
        EXPECT_EQ(r.right, 32);  // clamped to the window
        EXPECT_EQ(At(4, 4), 0x1111);
        EXPECT_EQ(At(3, 4), World(3, 4));
        EXPECT_EQ(At(4, 8), World(4, 8));
    };
    CGumpManager::DrawAllGumps(ScreenRect{4, 2, 40, 8}, true);
    EXPECT_EQ(gumptest::BackBufferStorage(), world);
}

TEST_F(GumpDrawTest, GumpDeletingTheNextOneWhileDrawingIsSafe) {
    class Deleter : public TestGump {
    public:
        using TestGump::TestGump;
        CGump* victim = nullptr;
        void Draw(const ScreenRect& clip) override {
            TestGump::Draw(clip);
            delete victim;
            victim = nullptr;
        }
    };
    AddTestGump(0, 0, 4, 4, nullptr, 0x1111);
    auto* deleter = new Deleter(0, 0, 4, 4, 0x2222);
    CGumpManager::AddGump(deleter, nullptr, 1);  // back to front: the first gump, then the deleter
    TestGump* front = AddTestGump(10, 0, 4, 4, nullptr, 0x3333);
    deleter->victim = front;
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 32, 16}, true);
    EXPECT_EQ(CGumpManager::GetFrontGump(), deleter);
    EXPECT_EQ(gumptest::BackBufferStorage(), world);
}

// A window that paints its face on demand: a new colour only marks it stale.
class LazyGump : public TestGump {
public:
    LazyGump(int32_t px, int32_t py, int32_t w, int32_t h) : TestGump(px, py, w, h, 0) {}
    void SetColour(uint16_t c) {
        colour = c;
        MarkStale();
    }
    void PaintNow() {
        MarkPainted();
        PaintStale();
    }
    uint16_t colour = 0;
    int paints = 0;

protected:
    void PaintStale() override {
        ++paints;
        std::fill_n(PixelBlockPixels(frames[0]), size_t(width) * size_t(height), colour);
    }
};

LazyGump* AddLazy(int32_t px, int32_t py, int32_t w, int32_t h, CGump* parent = nullptr) {
    auto* g = new LazyGump(px, py, w, h);
    g->placementChecked = true;
    CGumpManager::AddGump(g, parent, 1);
    return g;
}

TEST_F(GumpDrawTest, AStaleWindowIsPaintedOnceWhenNextDrawn) {
    LazyGump* g = AddLazy(2, 2, 4, 4);
    g->SetColour(0x1111);
    g->SetColour(0x2222);
    g->SetColour(0x3333);
    EXPECT_EQ(g->paints, 0) << "marking stale paints nothing";
    EXPECT_TRUE(g->IsStale());
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 32, 16}, false);
    EXPECT_EQ(g->paints, 1) << "three changes, one paint";
    EXPECT_EQ(At(3, 3), 0x3333) << "and the frame shows the newest state";
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 0, 0}, true);
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 32, 16}, true);
    EXPECT_EQ(g->paints, 1) << "nothing changed since: no paint";

    // A stale child is painted when its parent draws it.
    LazyGump* child = AddLazy(1, 1, 2, 2, g);
    child->SetColour(0x4444);
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 32, 16}, false);
    EXPECT_EQ(child->paints, 1);
    EXPECT_EQ(At(3, 3), 0x4444);
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 0, 0}, true);

    // Hidden, it waits.
    LazyGump* hidden = AddLazy(10, 2, 4, 4);
    hidden->visible = false;
    hidden->SetColour(0x6666);
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 8, 8}, true);
    EXPECT_EQ(hidden->paints, 0);
}

TEST_F(GumpDrawTest, HitTestsAndPixelReadsPayAPendingPaint) {
    // Transparent and blank: nothing to hit until its paint is paid.
    LazyGump* g = AddLazy(2, 2, 4, 4);
    g->SetColour(0x1234);
    EXPECT_TRUE(g->HitTest(1, 1));
    EXPECT_EQ(g->paints, 1);
    EXPECT_EQ(CGumpManager::GetGumpAt(3, 3, nullptr, false), g);
    EXPECT_EQ(g->paints, 1);

    g->SetColour(0x0421);
    ASSERT_NE(g->GetPixels(), nullptr);
    EXPECT_EQ(g->GetPixels()[0], 0x0421);
    EXPECT_EQ(g->paints, 2);
    g->SetColour(0x0842);
    EXPECT_EQ(PixelBlockPixels(g->PaintedBlock())[5], 0x0842);
    EXPECT_EQ(PixelBlockPixels(g->CurrentFrameBlock())[5], 0x0842);
    EXPECT_EQ(g->paints, 3);
    EXPECT_FALSE(g->IsStale());

    // A paint made at once settles the pending one.
    g->SetColour(0x1084);
    g->PaintNow();
    EXPECT_EQ(g->paints, 4);
    (void)g->PaintedBlock();
    EXPECT_EQ(g->paints, 4);

    // Other frames (a minimised form) are read as they are.
    g->SetColour(0x2108);
    EXPECT_EQ(g->FrameBlock(1), nullptr);
    EXPECT_EQ(g->FrameBlock(-1), nullptr);
    EXPECT_EQ(g->paints, 4);
    EXPECT_TRUE(g->IsStale());
}

}  // namespace

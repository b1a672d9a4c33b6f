// Drawing the gumps each frame: clipping, transparency, children, hidden gumps, and the saved
// pixels going back after the frame.
#include <gtest/gtest.h>

#include <vector>

#include "gump_fixture.h"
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

}  // namespace

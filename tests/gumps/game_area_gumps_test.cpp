/*
 * Checks the strips that frame the game area and the pointer that shows the way to a place in the
 * world. Replaced art functions supply made-up sizes and pixels, so positions and hits can be
 * worked out by hand. Strips are created around the area, and dragging one changes the shared game
 * area offset, which is kept within the window. Pointers are added to the gump manager and updated
 * by hand; an update picks the art from the player's position and drives the pulse.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/graphic_tables.h"
#include "support/gump_fixture.h"
#include "gumps/game_area_gumps.h"
#include "graphics/gump_art.h"

namespace {

class GameAreaGumps : public testing::Test {
protected:
    GameAreaGumps() {
        GumpArtSeam& svc = GumpArtTestSeam();
        // Horizontal strips are 8 high, vertical ones 8 wide, and the eight pointer pictures from
        // 4500 on are 10 x 10. Any other id reports no art.
        svc.size = [](int32_t id, int32_t& w, int32_t& h) {
            if (id == GameAreaEdgeGump::kHorizontalArt) {
                w = 30;
                h = 8;
                return true;
            }
            if (id == GameAreaEdgeGump::kVerticalArt) {
                w = 8;
                h = 30;
                return true;
            }
            if (id >= 4500 && id < 4508) {
                w = 10;
                h = 10;
                return true;
            }
            return false;
        };
        // Column 0 is transparent and the rest is opaque, which the hit test at the end relies on.
        svc.pixel = [](int32_t id, int32_t x, int32_t) { return uint16_t(x == 0 ? 0 : 0x100 + (id - 4500)); };
        EXPECT_TRUE(TheBackBuffer().Create(800, 600));  // the window
        SetGameAreaOffset(50, 40);
    }
    gumptest::GumpLayer layer;
};

// Positions are relative to the game area: the top strip starts 8 to the left and reaches 8 past
// the right side, so 640 becomes 656 and the corners are covered.
TEST_F(GameAreaGumps, StripsFrameTheGameArea) {
    CreateGameAreaEdgeGumps();
    GameAreaEdgeGump* top = GameAreaEdgeGump::Strip(GameAreaEdgeGump::kTop);
    GameAreaEdgeGump* right = GameAreaEdgeGump::Strip(GameAreaEdgeGump::kRight);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(top->width, 640 + 16);
    EXPECT_EQ(top->height, 8);
    EXPECT_EQ(top->x, -8);
    EXPECT_EQ(top->y, -8);
    EXPECT_EQ(right->width, 8);
    EXPECT_EQ(right->height, 480);
    EXPECT_EQ(right->x, 640);
    EXPECT_EQ(GameAreaEdgeGump::Strip(GameAreaEdgeGump::kBottom)->y, 480);
}

TEST_F(GameAreaGumps, DraggingTheTopStripMovesTheGameAreaWithinTheWindow) {
    CreateGameAreaEdgeGumps();
    GameAreaEdgeGump* top = GameAreaEdgeGump::Strip(GameAreaEdgeGump::kTop);
    top->OnLButtonDown(60, 35);
    top->HandleMouseDrag(0, 35);  // far to the left
    EXPECT_EQ(GameAreaOffsetX(), 0);
    top->HandleMouseDrag(900, 35);  // far to the right: flush with the window's right edge
    // The far edge stops the move: an area 640 wide in a window of 800 gets no further than 160.
    EXPECT_EQ(GameAreaOffsetX(), 800 - GraphicManager::GetScreenWidth());
    top->HandleMouseDrag(900, 500);
    EXPECT_EQ(GameAreaOffsetY(), 600 - GraphicManager::GetScreenHeight());
    top->OnLButtonUp(0, 0);
    const int32_t x = GameAreaOffsetX();
    top->OnRButtonDown(100, 100);  // a right drag does not move it
    top->HandleMouseDrag(10, 10);
    EXPECT_EQ(GameAreaOffsetX(), x);
}

// A full turn has 256 steps, clockwise from straight up, with y growing downwards. The diagonal is
// checked for range only.
TEST_F(GameAreaGumps, AngleToPoint256) {
    EXPECT_EQ(AngleToPoint256(0, 0, 0, -5), 0);
    EXPECT_EQ(AngleToPoint256(0, 0, 5, 0), 64);
    EXPECT_EQ(AngleToPoint256(0, 0, 0, 5), 128);
    EXPECT_EQ(AngleToPoint256(0, 0, -5, 0), 192);
    const int32_t a = AngleToPoint256(0, 0, -5, -5);
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 256);
}

TEST_F(GameAreaGumps, PointerArtTurnsFromThePlayerTowardThePlace) {
    gumptest::ScopedPlayer player;
    player->x = 100;
    player->y = 100;
    struct Case {
        int32_t x, y, art;
    };
    const Case cases[] = {{110, 100, 4503}, {100, 90, 4501}, {90, 90, 4500}};
    for (const Case& c : cases) {
        auto* p = new CPointerGump(c.x, c.y, 0);
        CGumpManager::AddGump(p, nullptr, 1);
        p->Update();
        EXPECT_EQ(p->shownArt, c.art) << c.x << "," << c.y;
    }
    // The same place now lies west instead of east, so the picture is four of the eight steps on,
    // from 4503 to 4507.
    player->x = 120;  // the player walked east of the place
    auto* p = new CPointerGump(110, 100, 0);
    CGumpManager::AddGump(p, nullptr, 1);
    p->Update();
    EXPECT_EQ(p->shownArt, 4507);
}

// The highlight lasts a single update and the count then starts again, hence 11 and 22.
TEST_F(GameAreaGumps, EveryEleventhUpdatePulses) {
    auto* p = new CPointerGump(100, 100, 0);
    CGumpManager::AddGump(p, nullptr, 1);
    std::vector<int> pulses;
    for (int i = 1; i <= 22; ++i) {
        p->Update();
        if (p->highlighted) pulses.push_back(i);
    }
    EXPECT_EQ(pulses, (std::vector<int>{11, 22}));
}

TEST_F(GameAreaGumps, ClicksTellTheServerWhichButton) {
    // Static so that the lambda below can use it without a capture.
    static std::vector<int> sent;
    sent.clear();
    CPointerGump::SetClickSender([](uint8_t button) { sent.push_back(button); });
    auto* p = new CPointerGump(100, 100, 0);
    CGumpManager::AddGump(p, nullptr, 1);
    p->OnLButtonUp(1, 1);
    p->OnRButtonUp(1, 1);
    EXPECT_EQ(sent, (std::vector<int>{0, 1}));
    EXPECT_FALSE(p->HitTest(0, 5));  // transparent column
    EXPECT_TRUE(p->HitTest(5, 5));
    EXPECT_FALSE(p->HitTest(10, 5));
    // The sender belongs to the class and would otherwise stay set for later tests.
    CPointerGump::SetClickSender(nullptr);
}

}  // namespace

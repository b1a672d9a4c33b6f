// Where a new window ends up before it is first drawn: inside the window client area, with its
// top out from under the menu bar, and where nothing needs to change, where its class put it.
#include <gtest/gtest.h>

#include "support/gump_fixture.h"

using gumptest::AddTestGump;
using gumptest::GumpLayer;
using gumptest::TestGump;

namespace {

struct WindowReach : ::testing::Test {
    GumpLayer layer;
};

TEST_F(WindowReach, ANewWindowMovesOnlyAsFarAsItMustToBeReached) {
    constexpr int32_t W = 1024, H = 740;
    const ScreenRect bar{0, 0, 610, 27};
    struct Case {
        const char* what;
        int32_t x, y, w, h;
        int32_t wantX, wantY;
    } cases[] = {
        {"inside and clear of the bar", 100, 100, 200, 150, 100, 100},
        {"at the top left, under the bar", 0, 0, 200, 150, 0, 27},
        {"its top under the bar's right end", 600, 10, 100, 100, 600, 27},
        {"beside the bar at the top (the paperdoll's corner)", 762, 0, 262, 324, 762, 0},
        {"past the right edge", 900, 100, 262, 324, 762, 100},
        {"past the bottom edge", 100, 700, 200, 150, 100, 590},
        {"above and left of the screen", -50, -80, 200, 150, 0, 27},
        {"taller than the screen: its top stays reachable", 10, 0, 300, 900, 10, 27},
        {"wider than the screen: its left side stays reachable", 0, 100, 1200, 100, 0, 100},
    };
    for (const Case& c : cases) {
        TestGump* g = AddTestGump(c.x, c.y, c.w, c.h);
        CGumpManager::KeepWithinReach(g, W, H, bar);
        EXPECT_EQ(g->x, c.wantX) << c.what;
        EXPECT_EQ(g->y, c.wantY) << c.what;
        EXPECT_EQ(g->normalX, c.wantX) << c.what << ": a restore comes back to the reachable place";
        EXPECT_EQ(g->normalY, c.wantY) << c.what;
        delete g;
    }
    // Without a menu bar (login screens) only the screen edges count.
    TestGump* g = AddTestGump(0, 0, 200, 150);
    CGumpManager::KeepWithinReach(g, W, H, ScreenRect{});
    EXPECT_EQ(g->y, 0);
    delete g;
}

TEST_F(WindowReach, OnlyNewClosableWindowsAreCheckedAndEachOnlyOnce) {
    TestGump* window = AddTestGump(-40, -40, 100, 100);
    TestGump* speech = AddTestGump(-40, -40, 100, 100);
    speech->closable = false;  // speech, the dragged item, the login screens place themselves
    TestGump* inGame = AddTestGump(-40, -40, 100, 100);
    inGame->inGameArea = true;
    CGumpManager::PlaceNewWindows();
    EXPECT_EQ(window->x, 0);
    EXPECT_EQ(window->y, 0);
    EXPECT_EQ(speech->x, -40);
    EXPECT_EQ(inGame->x, -40);
    // Put back where the user wants it: not moved again.
    window->x = -30;
    CGumpManager::PlaceNewWindows();
    EXPECT_EQ(window->x, -30);
}

}  // namespace

// Below the land in the running client: the whole program starts on a generated install
// against the loopback test shard, which puts the player 30 below the town's ground, as in a
// cave under it. The ground over the player's head (flat town tiles at z 0), the houses and
// the lamp posts on it are not drawn, so most of the game area is black; the
// player and the shard's items and mobiles down in the cave with it are still drawn and can
// still be pointed at.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "gumps/mouse_state.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/test_shard.h"
#include "world/map_manager.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);
constexpr int16_t kCaveZ = -30;
constexpr uint32_t kCoins = 0x40000101;  // lies beside the player, down in the cave too

// Pixels of the frame inside `r` that are not black, leaving out the software cursor where
// the last presentation drew it.
int32_t Lit(const qxtest::PresentedFrame& f, const ScreenRect& r) {
    const mousestate::State& m = mousestate::Get();
    const ScreenRect cursor =
        m.backgroundSaved ? ScreenRect{m.savedX, m.savedY, m.savedX + m.savedW, m.savedY + m.savedH} : ScreenRect{};
    int32_t lit = 0;
    for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, f.height); ++y)
        for (int32_t x = std::max(r.left, 0); x < std::min(r.right, f.width); ++x) {
            if (x >= cursor.left && x < cursor.right && y >= cursor.top && y < cursor.bottom) continue;
            if (f.At(x, y) != 0) ++lit;
        }
    return lit;
}

struct Seen {
    bool timedOut = false;
    int32_t mode = 0, height = 0;
    int32_t areaLit = -1;  // the whole game area
    int32_t area = 0;
    int32_t playerLit = 0;  // around the middle, where the view keeps the player
    bool coinsFound = false;
};

class LiveCutoff : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions options = TesterShard();
        options.startZ = kCaveZ;
        options.stillTown = true;
        StartShard(options, 90000);
    }
};

TEST_F(LiveCutoff, TheGroundOverACaveIsNotDrawn) {
    qxtest::DummySdlVideo video;
    Seen seen;
    qxtest::Scenario s;

    s.CaptureFrames();
    s.LogIn({620, 460});  // the pointer waits in a corner, clear of what is looked at
    s.Step("enter the world",
           qxtest::EnterWorld("the coins", [] { return CObjectManager::FindObject(kCoins) != nullptr; }) &&
               qxtest::Passes(10));
    s.Step("a few frames in the cave", qxtest::Frames(3), [&] {
        seen.mode = MapManager::GetBelowLandMode();
        seen.height = MapManager::GetBelowLandHeight();
        const qxtest::Point o = qxtest::GameAreaOrigin();
        const qxtest::PresentedFrame& f = qxtest::LastPresented();
        // Drawn over the town's ground the game area would be lit nearly everywhere; down in the
        // cave only the few figures and items there are.
        const ScreenRect game{o.x, o.y, o.x + 640, o.y + 480};
        seen.area = game.Width() * game.Height();
        seen.areaLit = Lit(f, game);
        seen.playerLit = Lit(f, ScreenRect{o.x + 290, o.y + 170, o.x + 350, o.y + 260});
        seen.coinsFound = qxtest::ScreenPointOfObject(CObjectManager::FindObject(kCoins)).found();
    });
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_EQ(seen.mode, 1) << "the land lies over the player";
    EXPECT_EQ(seen.height, kCaveZ + 16);
    EXPECT_GE(seen.areaLit, 0);
    EXPECT_LT(seen.areaLit, seen.area / 4) << "the ground over the cave is not drawn";
    EXPECT_GT(seen.playerLit, 100) << "the player is drawn";
    EXPECT_TRUE(seen.coinsFound) << "the items down in the cave are drawn where the pointer finds them";
}

}  // namespace

// Reach as a user meets it in the running client: the whole program on a generated install
// (SDL's dummy video driver) against the loopback test shard. The player double-clicks the chest
// by the start position, then walks away from it with the right mouse button held on the game
// area: the chest's window closes once the chest is out of reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "gumps/container_gump.h"
#include "gumps/gump_manager.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_world.h"
#include "world/map_manager.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using qxtest::Point;
using testshard::ShardWorld;

constexpr auto kLimit = std::chrono::seconds(90);

CObj* Chest() { return CObjectManager::FindObject(ShardWorld::kLootChest); }
CContainerGump* ChestWindow() { return ContainerGumpOf(Chest()); }

// Tiles between the chest and the place the shard has agreed the player stands on (the map's
// centre), as reach counts them.
int32_t TilesToChest() {
    const CObj* chest = Chest();
    if (chest == nullptr) return -1;
    return std::max(std::abs(MapManager::GetCenterX() - chest->x), std::abs(MapManager::GetCenterY() - chest->y));
}

class LiveReach : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions o = TesterShard();
        o.stillTown = true;
        StartShard(o, 90000);
    }
};

struct Seen {
    bool timedOut = false;
    bool chestOpened = false;
    int32_t tilesWhenOpened = -1;
    int32_t tilesWhenClosed = -1;
    int32_t tilesAtEnd = -1;
    bool chestWindowGone = false;
    bool walkSent = false;
};

TEST_F(LiveReach, WalkingAwayClosesTheChestWindow) {
    qxtest::DummySdlVideo video;
    Seen seen;
    qxtest::Scenario s;
    Point pointer;
    bool held = false;

    s.LogIn({630, 20});  // the pointer waits away from the player
    s.Step("enter the world", qxtest::EnterWorld("the chest", [] {
               return CObjectManager::GetPlayer() != nullptr && Chest() != nullptr;
           }));
    s.Step("open the chest", qxtest::Passes(4), [&] {
        const Point at = qxtest::ScreenPointOfObject(Chest());
        if (!at.found()) return s.Fail("the chest is not on screen");
        qxtest::Press(at);
        qxtest::Release(at);
        qxtest::Press(at);
        qxtest::Release(at);
    });
    s.Step("the chest's window", qxtest::Network("the chest's window", [] { return ChestWindow() != nullptr; }), [&] {
        seen.chestOpened = true;
        seen.tilesWhenOpened = TilesToChest();
    });
    // The pointer left of the player's figure walks it west along the screen, away from the
    // chest east of it; a press there must land on the game area, not on a window.
    s.Step("hold the right button", qxtest::Passes(3), [&] {
        const Point origin = qxtest::GameAreaOrigin();
        pointer = Point{origin.x + 320 - 120, origin.y + 240};
        CGump* under = CGumpManager::GetGumpAt(pointer.x, pointer.y, nullptr, true);
        if (under == nullptr || !under->IsMapGump()) return s.Fail("a window covers the walking point");
        qxp::TranslateMouseMove(pointer.x, pointer.y);
        qxp::TranslateMouseButton(qxp::MouseButton::Right, true, pointer.x, pointer.y);
        held = true;
    });
    s.Step("walk away",
           qxtest::Wait{"the chest's window closed or five tiles walked",
                        [&](const qxtest::StepClock&) {
                            qxp::TranslateMouseMove(pointer.x, pointer.y);
                            if (ChestWindow() == nullptr && seen.tilesWhenClosed < 0)
                                seen.tilesWhenClosed = TilesToChest();
                            return ChestWindow() == nullptr || TilesToChest() >= 6;
                        },
                        true},
           [&] {
               qxp::TranslateMouseButton(qxp::MouseButton::Right, false, pointer.x, pointer.y);
               held = false;
           });
    s.Step("look", qxtest::Passes(6), [&] {
        seen.chestWindowGone = ChestWindow() == nullptr;
        seen.tilesAtEnd = TilesToChest();
        for (const auto& m : shard->Log())
            if (m.game && m.id == 0x02) seen.walkSent = true;
    });
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());
    if (held) qxp::TranslateMouseButton(qxp::MouseButton::Right, false, pointer.x, pointer.y);

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(seen.chestOpened);
    EXPECT_LE(seen.tilesWhenOpened, 3) << "the chest opened within reach";
    EXPECT_TRUE(seen.walkSent) << "the shard saw walk requests";
    EXPECT_TRUE(seen.chestWindowGone) << "the player ended " << seen.tilesAtEnd << " tiles from the chest";
    EXPECT_GT(seen.tilesWhenClosed, 3) << "the window closed only once the chest was out of reach";
}

}  // namespace

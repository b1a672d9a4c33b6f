// A stroll out of town and back, as a user takes it: the whole program on a generated install
// against the loopback test shard, the right mouse button held toward the lower right of the
// player until the town lies beyond the client's update range, then toward the upper left back
// to the start. The client forgets what leaves its range; the shard, which keeps what it has
// told the client, describes the town again as it comes back into range, so the town is there
// and drawn as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <thread>

#include "app/app.h"
#include "graphics/graphic_tables.h"
#include "gumps/map_gump_world.h"
#include "mkdata/world_layout.h"
#include "platform/events_translate.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_board.h"
#include "testshard/shard_books.h"
#include "testshard/shard_multis.h"
#include "testshard/shard_view.h"
#include "testshard/shard_world.h"
#include "testshard/test_shard.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(120);
// Farther east than the update range reaches back to the westmost of the town's objects (the
// stone house, whose walls reach two tiles past its point).
constexpr int32_t kFarDx = 25;

using LiveStroll = qxtest::ClientOnShard;

// The server objects lying in the world round the player (not worn, not in a container).
std::set<uint32_t> TownInClient() {
    std::set<uint32_t> out;
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    for (CDynamicObj* o = WorldLists::dynamic.head; o; o = o->dynNext)
        if (o != player && !o->container && !o->detached) out.insert(o->serial);
    return out;
}

// Those of them that the picking finds on screen, over the game area's points as the pointer
// finds them (one pass over the area for all): drawn where a user can point at them. The walker
// is left out: where it shows depends on where its loop has taken it.
std::set<uint32_t> DrawnInClient() {
    const std::set<uint32_t> town = TownInClient();
    std::set<uint32_t> out;
    for (int32_t y = 8; y < GraphicManager::GetScreenHeight() - 8; y += 2)
        for (int32_t x = 8; x < GraphicManager::GetScreenWidth() - 8; x += 2) {
            const CObj* o = ClientGameAreaObjects().ObjectAt(x, y);
            if (!o || !o->IsDynamic() || !qxtest::OverGameArea(x, y)) continue;
            const uint32_t serial = static_cast<const CDynamicObj*>(o)->serial;
            if (serial != testshard::ShardWorld::kLoopMobile && town.count(serial)) out.insert(serial);
        }
    return out;
}

std::string Missing(const std::set<uint32_t>& wanted, const std::set<uint32_t>& have) {
    std::string out;
    for (uint32_t s : wanted)
        if (!have.count(s)) out += " " + std::to_string(s);
    return out;
}

TEST_F(LiveStroll, TheTownIsThereAgainAfterAWalkBeyondTheRangeAndBack) {
    qxtest::DummySdlVideo video;
    testshard::ShardOptions options = TesterShard();
    options.vendor = true;
    options.board = true;
    options.books = true;
    options.house = true;
    options.courseMap = true;
    StartShard(options, 150000);
    qxtest::Scenario s;
    bool timedOut = false, held = false;
    std::set<uint32_t> town, drawn, far, back, drawnBack;
    int32_t farX = 0, backX = 0, backY = 0;
    // The pointer toward the lower right of the player in the 640 x 480 game area walks east,
    // toward the upper left west.
    int32_t pointerX = 320 + 100, pointerY = 240 + 100;
    const int32_t startX = mkdata::world::kStartX, startY = mkdata::world::kStartY;
    auto hold = [&](int32_t x, int32_t y) {
        pointerX = x;
        pointerY = y;
        qxp::TranslateMouseMove(pointerX, pointerY);
        qxp::TranslateMouseButton(qxp::MouseButton::Right, true, pointerX, pointerY);
        held = true;
    };
    auto letGo = [&] {
        qxp::TranslateMouseButton(qxp::MouseButton::Right, false, pointerX, pointerY);
        held = false;
    };
    auto playerX = [] { return CObjectManager::GetPlayer()->x; };

    s.EachPass([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });  // a network wait
    s.LogIn();
    s.Step("enter the world",
           qxtest::EnterWorld("the town: guard, walker, merchant, chests, board, books, house",
                              [] {
                                  for (uint32_t serial :
                                       {testshard::ShardWorld::kGuard, testshard::ShardWorld::kLoopMobile,
                                        testshard::ShardWorld::kVendor, testshard::ShardWorld::kLootChest,
                                        testshard::ShardBoard::kBoard, testshard::kStartHouseSerial})
                                      if (!CObjectManager::FindObject(serial)) return false;
                                  return true;
                              }) &&
               qxtest::Passes(10),
           [&] {
               town = TownInClient();
               drawn = DrawnInClient();
               hold(320 + 100, 240 + 100);
           });
    s.Step("walk east out of range",
           qxtest::Network("the player far east of the start",
                           [&] {
                               qxp::TranslateMouseMove(pointerX, pointerY);
                               return playerX() >= startX + kFarDx;
                           }),
           [&] {
               letGo();
               farX = playerX();
           });
    s.Step("the town behind", qxtest::Passes(10), [&] {
        far = TownInClient();
        hold(320 - 100, 240 - 100);
    });
    s.Step("walk back west",
           qxtest::Network("the player back at the start",
                           [&] {
                               qxp::TranslateMouseMove(pointerX, pointerY);
                               return playerX() <= startX;
                           }),
           [&] {
               letGo();
               backX = playerX();
               backY = CObjectManager::GetPlayer()->y;
           });
    s.Step(
        "the town again",
        qxtest::Network("every object of the town known again", [&] { return TownInClient().size() >= town.size(); }) &&
            qxtest::Passes(10),
        [&] {
            back = TownInClient();
            drawnBack = DrawnInClient();
        });
    const int code = RunProgram(kLimit, timedOut, s.Runner());
    if (held) letGo();
    ASSERT_FALSE(timedOut) << s.Where() << "; in the client:" << Missing(town, TownInClient());
    EXPECT_EQ(code, 0) << s.Where();

    // The whole town came in at the start, and far east it had gone from the client.
    EXPECT_GE(town.size(), 12u);
    EXPECT_GE(farX, startX + kFarDx);
    for (uint32_t serial :
         {testshard::ShardWorld::kGuard, testshard::ShardWorld::kVendor, testshard::ShardWorld::kLootChest,
          testshard::ShardBoard::kBoard, testshard::kStartHouseSerial})
        EXPECT_EQ(far.count(serial), 0u) << serial;
    // Back at the start the client knows every object it knew before the stroll, and draws every
    // one it drew then.
    EXPECT_LE(backX, startX);
    EXPECT_EQ(backY, startY);
    EXPECT_EQ(Missing(town, back), "");
    EXPECT_EQ(Missing(drawn, drawnBack), "");
    EXPECT_GE(drawn.size(), 8u);
}

}  // namespace

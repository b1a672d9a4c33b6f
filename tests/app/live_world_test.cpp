// The world as the running client keeps it: the whole program starts on a generated install
// (SDL's dummy video driver) against the loopback test shard, logs in through the window
// procedure, and from then on everything is read through the object manager: the player
// object the login confirmation set up, the shard's items and mobiles, the mobile the shard
// walks around its loop, the player walking while the right mouse button is held off the
// centre of the game area, and a second login after the connection was lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/golden_image.h"
#include "support/lock_folder_fixture.h"
#include "app/app.h"
#include "core/app_tick.h"
#include "core/config.h"
#include "app/exit_list.h"
#include "app/main_loop.h"
#include "app/main_window.h"
#include "core/monochrome_monitor.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/settings_files.h"
#include "app/win_main.h"
#include "world/world_figures.h"
#include "gumps/gump_manager.h"
#include "login/acct_login_gump.h"
#include "login/char_select_gumps.h"
#include "login/login_gumps.h"
#include "login/login_state.h"
#include "login/server_list_gump.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/world_layout.h"
#include "net/network.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "platform/settings_store.h"
#include "platform/window.h"
#include "support/fake_clock.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/temp_install.h"
#include "testshard/shard_world.h"
#include "testshard/test_shard.h"
#include "world/map_manager.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"

namespace {

// A network wait bound: the shard answers on loopback within milliseconds, and its walker
// steps every 600 ms.
constexpr auto kLimit = std::chrono::seconds(40);

constexpr uint32_t kItems[] = {0x40000101, 0x40000102, 0x40000103, 0x40000104};
constexpr uint32_t kGuard = 0x00002002;
constexpr uint32_t kWalker = testshard::ShardWorld::kLoopMobile;

using qxtest::PostKey;
using qxtest::Type;

CMobile* FindMobile(uint32_t serial) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

// The worn items of a mobile as the shard sent them (serial, graphic, layer, hue) that its
// figure wears; -1 when the mobile has no figure. `drawn` counts those that draw an animation.
int WornAsSent(uint32_t serial, const std::vector<testshard::ShardWorld::Item>& worn, int* drawn) {
    const CDynamicObj* o = CObjectManager::FindObject(serial);
    MobileFigure f;
    if (!o || !FigureOfWorldObject(o, &f)) return -1;
    int same = 0;
    for (const auto& item : worn) {
        const FigureItem& l = f.layers[item.layer];
        if (!l.present || l.serial != item.serial || l.graphic != item.graphic || l.hue != item.hue) continue;
        ++same;
        const int32_t animation = GetItemTileData(l.graphic).animation;
        if (animation >= 400 && animation <= 999) ++*drawn;
    }
    return same;
}

// What the test saw of the world, pass by pass.
struct Seen {
    bool timedOut = false;
    // Before the login: the start-up made the player object; it is not in the world yet.
    bool playerBeforeLogin = false;
    bool playerOutsideBeforeLogin = false;
    // The first session.
    bool entered = false;
    uint32_t playerSerial = 0;
    uint32_t shardSerial = 0;
    int32_t playerX = -1, playerY = -1;
    bool playerPlaced = false;
    int32_t itemsFound = 0;
    bool guardFound = false;
    // What the player and the guard wear, as the figures the drawing takes from them.
    int playerWornAsSent = -1, guardWornAsSent = -1;
    int playerWornDrawn = 0, guardWornDrawn = 0;
    bool walkerFound = false;
    std::vector<uint8_t> worldShot;  // a frame after the shard's world arrived
    int32_t walkerMoves = 0;         // tiles the walker's position changed by, as the client saw it
    int32_t walkerMostQueued = 0;    // its longest queue of steps not yet taken
    int32_t walkerFrames = 0;        // frames it glided
    int32_t walkedX = -1, walkedY = -1;
    size_t acceptedWalks = 0;
    size_t dynamicCount = 0;  // server objects alive in the first session
    // Between the sessions.
    bool dropped = false;
    size_t dynamicAfterDrop = 0;
    size_t placedAfterDrop = 0;
    bool anyFoundAfterDrop = true;
    bool playerKept = false;
    // The second session.
    bool reentered = false;
    size_t dynamicSecond = 0;
    bool playerPlacedAgain = false;
};

class LiveWorld : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        StartShard(TesterShard(), 90000);
    }

    // The walk requests the shard accepted.
    size_t AcceptedWalks() const {
        size_t n = 0;
        for (const auto& m : shard->Log())
            if (m.id == 0x02 && m.note.find("accepted") != std::string::npos) ++n;
        return n;
    }
    // The shard's serial for the player (what its login confirmation carried).
    uint32_t ShardPlayerSerial() const {
        for (const auto& m : shard->Log())
            if (m.id == 0x34 && m.note.rfind("status ", 0) == 0)
                return static_cast<uint32_t>(std::stoul(m.note.substr(7)));
        return 0;
    }
};

bool AllShardObjectsKnown() {
    for (uint32_t s : kItems)
        if (!CObjectManager::FindObject(s)) return false;
    return FindMobile(kGuard) && FindMobile(kWalker);
}

TEST_F(LiveWorld, TheRunningClientKeepsTheShardsWorldAndWalksThePlayer) {
    qxtest::DummySdlVideo video;
    Seen seen;
    qxtest::Scenario s;
    int32_t walkerX = 0, walkerY = 0;
    bool held = false;
    // The part of the view around the player, the guard, the barrel, the sign and the blade:
    // the walker's loop and the animated fountain lie outside it.
    const ScreenRect shotPart{190, 120, 380, 380};
    // The pointer right of and below the centre of the 640 x 480 game area: east.
    const int pointerX = 320 + 100, pointerY = 240 + 100;

    s.EachPass([&] {
        if (s.pass() != 1) return;
        seen.playerBeforeLogin = CObjectManager::GetPlayer() != nullptr;
        seen.playerOutsideBeforeLogin = seen.playerBeforeLogin && CObjectManager::GetPlayer()->detached;
    });
    s.LogIn();
    s.Step("enter the world",
           qxtest::EnterWorld("the player's status and the shard's objects",
                              [] {
                                  const CPlayerMobile* player = CObjectManager::GetPlayer();
                                  return player && player->maxStamina != 0 && AllShardObjectsKnown();
                              }),
           [&] {
               const CPlayerMobile* player = CObjectManager::GetPlayer();
               seen.entered = true;
               seen.playerSerial = player->serial;
               seen.shardSerial = ShardPlayerSerial();
               seen.playerX = player->x;
               seen.playerY = player->y;
               seen.playerPlaced = player->detached == 0;
               for (uint32_t serial : kItems) seen.itemsFound += CObjectManager::FindObject(serial) ? 1 : 0;
               seen.guardFound = FindMobile(kGuard) != nullptr;
               {
                   const testshard::ShardWorld town(0, mkdata::world::kStartX, mkdata::world::kStartY,
                                                    mkdata::world::kStartZ, 0);
                   seen.playerWornAsSent = WornAsSent(player->serial, town.playerWorn(), &seen.playerWornDrawn);
                   for (const auto& o : town.objects())
                       if (o.serial == kGuard) seen.guardWornAsSent = WornAsSent(kGuard, o.worn, &seen.guardWornDrawn);
               }
               seen.walkerFound = true;
               walkerX = FindMobile(kWalker)->x;
               walkerY = FindMobile(kWalker)->y;
           });
    s.Step("watch the walker",
           qxtest::Wait{"two tiles of the walker's steps and the world's shot",
                        [&](const qxtest::StepClock& clock) {
                            // A few passes on, a frame has been drawn with
                            // everything the shard sent.
                            if (clock.passes == 4) seen.worldShot = qxgfxtest::CaptureRgb(shotPart);
                            const CMobile* walker = FindMobile(kWalker);
                            if (!walker) return false;
                            seen.walkerMostQueued = std::max(seen.walkerMostQueued, walker->queuedSteps);
                            seen.walkerFrames = walker->stepFrameCounter;
                            if (walker->x != walkerX || walker->y != walkerY) {
                                seen.walkerMoves += std::abs(walker->x - walkerX) + std::abs(walker->y - walkerY);
                                walkerX = walker->x;
                                walkerY = walker->y;
                            }
                            return seen.walkerMoves >= 2 && !seen.worldShot.empty();
                        },
                        true},  // the shard's walker steps
           [&] {
               qxp::TranslateMouseMove(pointerX, pointerY);
               qxp::TranslateMouseButton(qxp::MouseButton::Right, true, pointerX, pointerY);
               held = true;
           });
    s.Step("walk",
           qxtest::Network("four accepted walks and three tiles east",
                           [&] {
                               qxp::TranslateMouseMove(pointerX, pointerY);
                               return AcceptedWalks() >= 4 && CObjectManager::GetPlayer()->x >= seen.playerX + 3;
                           }),
           [&] {
               const CPlayerMobile* player = CObjectManager::GetPlayer();
               qxp::TranslateMouseButton(qxp::MouseButton::Right, false, pointerX, pointerY);
               held = false;
               seen.walkedX = player->x;
               seen.walkedY = player->y;
               seen.acceptedWalks = AcceptedWalks();
               seen.dynamicCount = WorldLists::dynamic.count;
               shard->DropGameConnections();
           });
    s.Step("the drop",
           qxtest::Network("the main menu, out of the world",
                           [] { return !CApp::session().inWorld && LoginScreenState().mainMenu; }),
           [&] {
               seen.dropped = true;
               seen.dynamicAfterDrop = WorldLists::dynamic.count;
               seen.placedAfterDrop = WorldLists::placed.count;
               seen.anyFoundAfterDrop = AllShardObjectsKnown() || FindMobile(kGuard) || FindMobile(kWalker);
               for (uint32_t serial : kItems)
                   seen.anyFoundAfterDrop = seen.anyFoundAfterDrop || CObjectManager::FindObject(serial);
               seen.playerKept = CObjectManager::GetPlayer() != nullptr;
               // The next login starts from the beginning.
               LoginScreens::CloseWaitingGump();
               LoginScreens::SetCredentials("tester", "secret");
               LoginScreens::ConnectToLoginServer();
           });
    s.Step("enter again",
           qxtest::EnterWorld("the whole world again",
                              [&] {
                                  // The shard's doors follow its people and items; wait for the whole world.
                                  return CObjectManager::GetPlayer() && AllShardObjectsKnown() &&
                                         static_cast<size_t>(WorldLists::dynamic.count) >= seen.dynamicCount;
                              }),
           [&] {
               const CPlayerMobile* player = CObjectManager::GetPlayer();
               seen.reentered = true;
               seen.dynamicSecond = WorldLists::dynamic.count;
               seen.playerPlacedAgain =
                   player->detached == 0 && player->x == mkdata::world::kStartX && player->y == mkdata::world::kStartY;
           });
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());
    if (held) qxp::TranslateMouseButton(qxp::MouseButton::Right, false, pointerX, pointerY);

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();

    EXPECT_TRUE(seen.playerBeforeLogin);
    EXPECT_TRUE(seen.playerOutsideBeforeLogin);
    // The login confirmation set up and placed the one player object.
    ASSERT_TRUE(seen.entered);
    EXPECT_NE(seen.shardSerial, 0u);
    EXPECT_EQ(seen.playerSerial, seen.shardSerial);
    EXPECT_EQ(seen.playerX, mkdata::world::kStartX);
    EXPECT_EQ(seen.playerY, mkdata::world::kStartY);
    EXPECT_TRUE(seen.playerPlaced);
    // The shard's objects are found by serial.
    EXPECT_EQ(seen.itemsFound, 4);
    EXPECT_TRUE(seen.guardFound);
    // Both wear what the shard sent (the player also its backpack), and every piece but the
    // backpack draws an animation on the body.
    EXPECT_EQ(seen.playerWornAsSent, 5);
    EXPECT_EQ(seen.playerWornDrawn, 4);
    EXPECT_EQ(seen.guardWornAsSent, 4);
    EXPECT_EQ(seen.guardWornDrawn, 4);
    EXPECT_TRUE(seen.walkerFound);
    // The world steps moved the shard's walker along its loop.
    EXPECT_GE(seen.walkerMoves, 2);
    EXPECT_LT(seen.walkerMostQueued, CMobile::kQueueSize) << "the steps are taken as they come, not jumped";
    EXPECT_GT(seen.walkerFrames, 0);
    // Holding the right button east of the centre walked the player along the road.
    EXPECT_GE(seen.walkedX, mkdata::world::kStartX + 3);
    EXPECT_EQ(seen.walkedY, mkdata::world::kStartY);
    EXPECT_GE(seen.acceptedWalks, 4u);
    EXPECT_GE(seen.dynamicCount, 7u) << "the player, four items and two mobiles";

    // The lost connection ended the session: nothing of it is left but the player object.
    ASSERT_TRUE(seen.dropped);
    EXPECT_FALSE(seen.anyFoundAfterDrop);
    EXPECT_TRUE(seen.playerKept);
    EXPECT_EQ(seen.dynamicAfterDrop, 1u) << "only the player object";
    EXPECT_EQ(seen.placedAfterDrop, 0u) << "no object, static or server's, stays placed";

    // The second login makes the world anew, without a copy of the first session's objects.
    ASSERT_TRUE(seen.reentered);
    EXPECT_TRUE(seen.playerPlacedAgain);
    EXPECT_EQ(seen.dynamicSecond, seen.dynamicCount);

    // What the player saw on entering: itself and the guard, dressed, among the shard's items.
    qxgfxtest::ExpectGoldenRgb("live_world.png", shotPart.Width(), shotPart.Height(), seen.worldShot);
}

// The main loop keeps the player object's serial in step with the session's, once every
// hundred passes.
TEST(PlayerSerialRefresh, EveryHundredPassesThePlayerTakesTheSessionsSerial) {
    qxtest::FakeClock clock{5000};
    qxp::ClearMessageQueue();
    MainLoop::Reset();
    SessionTick::Reset();
    MainLoop::SetIdleWait(MainLoop::IdleWait::Spin);
    MainLoop::Begin();
    CApp::resetState();
    CApp::LoadPlayerFile();
    CPlayerMobile* player = CObjectManager::GetPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->serial, 0u);
    EXPECT_TRUE(player->detached) << "made at start-up, placed by the login";

    int code = -1;
    player->serial = 0x99;
    for (int i = 0; i < MainLoop::kPlayerSerialRefreshPasses; ++i) ASSERT_TRUE(MainLoop::RunPass(code));
    EXPECT_EQ(player->serial, 0x99u) << "the session's serial 0 is never copied";
    CApp::state().playerSerial = 0x1234;
    for (int i = 0; i < MainLoop::kPlayerSerialRefreshPasses - 1; ++i) ASSERT_TRUE(MainLoop::RunPass(code));
    EXPECT_EQ(player->serial, 0x99u) << "not before the hundredth pass";
    ASSERT_TRUE(MainLoop::RunPass(code));
    EXPECT_EQ(player->serial, 0x1234u);

    CApp::DeletePlayerObject();
    EXPECT_EQ(CObjectManager::GetPlayer(), nullptr);
    CApp::resetState();
    MainLoop::Reset();
    SessionTick::Reset();
    qxp::ClearMessageQueue();
}

}  // namespace

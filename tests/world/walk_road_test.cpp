// The whole walk against the loopback test shard on the generated town: log in, hold the
// right mouse button toward a direction and walk; the shard acknowledges the requests by
// their sequence numbers and rejects the one into a tile it knows is taken, and the client
// follows: its map centre moves with the acknowledgements and the rejection puts the player
// back where the shard has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/handlers/server_handlers.h"
#include "support/install_fixture.h"
#include "support/gump_fixture.h"
#include "world/visibility.h"
#include "gumps/map_gump.h"
#include "login/login_fixture.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/world_layout.h"
#include "testshard/shard_world.h"
#include "testshard/test_shard.h"
#include "world/map_manager.h"
#include "world/movement.h"
#include "gumps/movement_client.h"
#include "world/path_finding.h"
#include "support/world_objects_fixture.h"

namespace {

namespace layout = mkdata::world;
// A bound on waits for the shard's answers, which come within milliseconds on loopback; it only
// ends a run that has gone wrong, so it is generous: a machine loaded by a whole parallel test
// run can starve the shard's thread for seconds.
constexpr uint32_t kLimitMs = 60000;
constexpr uint32_t kGuardSerial = 0x00002002;  // stands three tiles south of the walk's turn

struct Move {
    int sequence;
    std::string note;
};

class WalkRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        core_ = new qxtest::CoreInstall;
        ASSERT_TRUE(mkdata::WriteInstall(core_->install.str()));
    }
    static void TearDownTestSuite() {
        delete core_;
        core_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(core_, nullptr);
        core_->smallCache();
        core_->start();
        logintest::ResetAll();
        ShutdownNetwork();
        PacketManager::startup();
        RegisterServerMessageHandlers();
        EnsureGameConnection();
        MapManager::startup();
        PathManager::startup();
        ASSERT_TRUE(TileData::Load());

        testshard::ShardOptions o;
        o.startX = layout::kStartX;
        o.startY = layout::kStartY;
        shard = std::make_unique<testshard::TestShard>(o);
        ASSERT_TRUE(shard->Start());
        CApp::state().loginServers.push_back({"127.0.0.1", shard->loginPort(), true});
        CApp::state().loginServerIndex = 0;
        thread = std::thread([this] { shard->Run(stop, kLimitMs * 2); });
    }

    void TearDown() override {
        stop = true;
        if (thread.joinable()) thread.join();
        shard.reset();
        gumps.reset();
        Movement::UninstallWorld();
        Movement::ResetWalkQueue();
        PathManager::shutdown();
        MapManager::shutdown();
        ShutdownNetwork();
        PacketManager::shutdown();
        logintest::ResetAll();
        core_->stop();
    }

    // These screens run without windows: once the characters are listed, the first one is
    // played, as the player picks it on the selection screen.
    static void ChooseTheListedCharacter() {
        const LoginScreenStateValues& screens = LoginScreenState();
        if (screens.characterSelection && !screens.characters.empty() && !screens.box.open && !CApp::session().inWorld)
            LoginScreens::PlayCharacter(0);
    }

    // Polls the network (and runs `each`) until `done` holds or the limit passes.
    bool PollUntil(const std::function<bool()>& done, const std::function<void()>& each = {}) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
        while (std::chrono::steady_clock::now() < end) {
            PollNetwork();
            ChooseTheListedCharacter();
            if (each) each();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // The walk requests the shard logged, in order.
    std::vector<Move> Moves() const {
        std::vector<Move> out;
        for (const auto& m : shard->Log()) {
            if (m.id != 0x02) continue;
            const size_t at = m.note.find("sequence ");
            if (at != std::string::npos) out.push_back({std::atoi(m.note.c_str() + at + 9), m.note});
        }
        return out;
    }

    // Logs in: the login confirmation places the player object at the start and centres the
    // map on it; the shard's status answer (full stamina) and its mobiles arrive after it.
    void EnterWorld() {
        LoginScreens::CreateMainMenu();
        LoginScreens::SetCredentials("tester", "secret");
        LoginScreens::ConnectToLoginServer();
        ASSERT_TRUE(PollUntil([] {
            const CPlayerMobile* p = CObjectManager::GetPlayer();
            return CApp::session().inWorld && p && p->maxStamina != 0 &&
                   CObjectManager::FindObject(kGuardSerial) != nullptr;
        }));
        player = CObjectManager::GetPlayer();
        ASSERT_EQ(player->x, layout::kStartX);
        ASSERT_EQ(player->y, layout::kStartY);
        ASSERT_EQ(MapManager::GetCenterX(), layout::kStartX);
        // The gump layer comes up with the world view (the login screens ran without it).
        gumps.emplace();
        world.view.CenterOn(layout::kStartX, layout::kStartY);
        Movement::InstallClientWorld();
        Movement::ResetWalkQueue();
        gump = new CMapGump();
        // Walk keys that came before the player object had nowhere to go: take a fresh set.
        const uint32_t sets = shard->LastWalkKeys().sets;
        shard->RequestWalkKeys();
        ASSERT_TRUE(PollUntil([&] {
            const testshard::TestShard::IssuedWalkKeys issued = shard->LastWalkKeys();
            return issued.sets > sets && ClientHoldsKeys(issued.keys);
        }));
    }

    static bool ClientHoldsKeys(const std::vector<uint32_t>& keys) {
        if (keys.size() != WalkKeys::kSlots) return false;
        for (int32_t i = 0; i < WalkKeys::kSlots; ++i)
            if (Movement::Keys().slots[i] != keys[static_cast<size_t>(i)]) return false;
        return true;
    }

    // Holds the right button at (dx, dy) from the game area's centre and keeps walking while
    // `more` holds, with the world steps running; then lets go and waits for the queue.
    bool HoldRightButton(int32_t dx, int32_t dy, const std::function<bool()>& more) {
        const int32_t px = 320 + dx, py = 240 + dy;
        MouseManager::SetPosition(px, py);
        gump->OnRButtonDown(px, py);
        bool holding = true;
        const bool ok =
            PollUntil([&] { return !holding && Movement::Queue().count == 0 && !Movement::Queue().resyncPending; },
                      [&] {
                          if (holding && !more()) {
                              holding = false;
                              gump->rightDown = 0;
                              gump->rightStepPending = 0;
                              gump->rightClickState = 0;
                          }
                          if (holding) gump->HandleMouseIdle();
                          Movement::Update();
                      });
        return ok;
    }

    static inline qxtest::CoreInstall* core_ = nullptr;
    worldtest::ObjectWorld world;
    std::optional<gumptest::GumpLayer> gumps;
    std::unique_ptr<testshard::TestShard> shard;
    std::thread thread;
    std::atomic<bool> stop{false};
    CPlayerMobile* player = nullptr;
    CMapGump* gump = nullptr;
};

TEST_F(WalkRoad, HoldingTheRightButtonWalksAndARejectedStepPutsThePlayerBack) {
    EnterWorld();
    ASSERT_NE(player, nullptr);

    // East along the road (the pointer right and down of the centre): a turn, then moves
    // until three tiles are asked for.
    auto projectedX = [] {
        int32_t x = 0, y = 0, z = 0;
        Movement::ProjectedStart(&x, &y, &z);
        return x;
    };
    ASSERT_TRUE(HoldRightButton(100, 100, [&] { return projectedX() < layout::kStartX + 3; }));
    EXPECT_EQ(player->x, layout::kStartX + 3);
    EXPECT_EQ(player->y, layout::kStartY);
    EXPECT_EQ(MapManager::GetCenterX(), layout::kStartX + 3);
    EXPECT_EQ(MapManager::GetCenterY(), layout::kStartY);

    std::vector<Move> moves = Moves();
    ASSERT_EQ(moves.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(moves[i].sequence, i) << moves[i].note;
        EXPECT_NE(moves[i].note.find("accepted key"), std::string::npos) << moves[i].note;
    }
    EXPECT_NE(moves[0].note.find("turn"), std::string::npos);

    // South (the pointer left and down): the guard stands three tiles south of here. A rested
    // player may pass mobiles, so the client asks; the shard refuses the step and the client
    // puts the player back on the shard's word.
    ASSERT_TRUE(HoldRightButton(-100, 100, [&] {
        for (const Move& m : Moves())
            if (m.note.find("rejected") != std::string::npos) return false;
        return true;
    }));
    moves = Moves();
    ASSERT_GE(moves.size(), 8u);
    EXPECT_EQ(moves[4].sequence, 4);  // the turn south
    EXPECT_EQ(moves[5].sequence, 5);
    EXPECT_EQ(moves[6].sequence, 6);
    // The client may have asked for one more step before the refusal reached it; the shard
    // refuses that one too, as out of sequence.
    const auto rejected = std::find_if(moves.begin(), moves.end(),
                                       [](const Move& m) { return m.note.find("rejected") != std::string::npos; });
    ASSERT_NE(rejected, moves.end());
    EXPECT_NE(rejected->note.find("rejected (blocked)"), std::string::npos) << rejected->note;
    for (auto later = rejected + 1; later != moves.end(); ++later)
        EXPECT_NE(later->note.find("rejected (out of sequence)"), std::string::npos) << later->note;
    EXPECT_EQ(player->x, layout::kStartX + 3);
    EXPECT_EQ(player->y, layout::kStartY + 2);
    EXPECT_EQ(MapManager::GetCenterX(), layout::kStartX + 3);
    EXPECT_EQ(MapManager::GetCenterY(), layout::kStartY + 2);
    EXPECT_EQ(Movement::Queue().nextSequence, 0);  // numbering starts over after the rejection

    // Keys the shard never handed out: the step is refused and the shard hands out a new set,
    // with which the walk goes on.
    for (uint32_t& slot : Movement::Keys().slots) slot = 0x0BADC0DE;
    const size_t before = Moves().size();
    // Steps the client sent before the refusal reached it carry old keys and are refused too;
    // the button is held until a step with the new keys goes through.
    ASSERT_TRUE(HoldRightButton(100, -100, [&] {
        const std::vector<Move> now = Moves();
        return now.size() <= before || now.back().note.find("accepted key") == std::string::npos;
    }));
    moves = Moves();
    // A step of the walk south that was still on its way when the queue emptied may reach the
    // shard after `before` was counted: it is refused as out of sequence, ahead of the first
    // step with the bad keys.
    size_t first = before;
    while (first < moves.size() && moves[first].note.find("rejected (out of sequence)") != std::string::npos) ++first;
    ASSERT_LT(first, moves.size());
    EXPECT_NE(moves[first].note.find("rejected (wrong walk key)"), std::string::npos) << moves[first].note;
    // A step still on its way when the button came up may be refused as out of sequence; the
    // walk went on with the new keys.
    EXPECT_TRUE(std::any_of(moves.begin() + std::ptrdiff_t(before), moves.end(), [](const Move& m) {
        return m.note.find("accepted key") != std::string::npos;
    })) << moves.back().note;
}

// A house door is the shard's: closed, the client does not even ask to step into the doorway;
// used, it goes, and the player walks in under the roof, which is cut away over it.
TEST_F(WalkRoad, UsingAHouseDoorLetsThePlayerInUnderTheCutAwayRoof) {
    EnterWorld();
    ASSERT_NE(player, nullptr);
    const auto& house = layout::kHouses[0];
    const int32_t doorX = layout::kStartX + house.dx + layout::kDoorwayDx;
    const int32_t doorY = layout::kStartY + house.dy + layout::kDoorwayDy;
    auto projected = [] {
        int32_t x = 0, y = 0, z = 0;
        Movement::ProjectedStart(&x, &y, &z);
        return std::pair<int32_t, int32_t>{x, y};
    };
    // East along the road to below the doorway, then north up to it.
    ASSERT_TRUE(HoldRightButton(100, 100, [&] { return projected().first < doorX; }));
    ASSERT_TRUE(HoldRightButton(100, -100, [&] { return projected().second > doorY + 1; }));
    ASSERT_EQ(player->x, doorX);
    ASSERT_EQ(player->y, doorY + 1);
    EXPECT_EQ(Visibility::RoofCutoff(), Visibility::kNoCutoff);
    CObj* door = CObjectManager::FindObject(testshard::ShardWorld::kFirstDoor);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->x, doorX);
    EXPECT_EQ(door->y, doorY);

    // The pointer held on toward the closed door asks for no step.
    const size_t before = Moves().size();
    int32_t polls = 0;
    ASSERT_TRUE(HoldRightButton(100, -100, [&] { return ++polls < 50; }));
    EXPECT_EQ(player->y, doorY + 1);
    EXPECT_EQ(Moves().size(), before);

    // Used, the door goes; two steps north lead through the doorway into the house.
    CObjectManager::DoubleClick(door);
    ASSERT_TRUE(PollUntil([] { return CObjectManager::FindObject(testshard::ShardWorld::kFirstDoor) == nullptr; }));
    ASSERT_TRUE(HoldRightButton(100, -100, [&] { return projected().second > doorY - 1; }));
    EXPECT_EQ(player->x, doorX);
    EXPECT_EQ(player->y, doorY - 1);
    EXPECT_EQ(Visibility::RoofCutoff(), layout::kWallHeight);
}

}  // namespace

// A multi as the running client shows it: the whole program starts on a generated install
// against the loopback test shard, which puts its stone house on the town square as one server
// item. The client builds the house's parts from the install's multi data and places them
// around it; the placement preview lives from the start-up to the exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/app.h"
#include "graphics/multi_preview.h"
#include "mkdata/art_ids.h"
#include "mkdata/multi_ids.h"
#include "mkdata/world_layout.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "support/running_client.h"
#include "testshard/shard_multis.h"
#include "world/multis.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

using LiveMulti = qxtest::ClientOnShard;

struct Part {
    uint16_t graphic;
    int32_t x, y, z;
    bool placed;
};

TEST_F(LiveMulti, TheShardsHouseStandsWithThePartsOfItsMultiData) {
    qxtest::DummySdlVideo sdl;
    testshard::ShardOptions options = TesterShard();
    options.house = true;
    StartShard(options, 90000);
    qxtest::LoginChoices choices;
    enum class Phase { TypeLogin, WaitHouse, Done } phase = Phase::TypeLogin;
    int pass = 0;
    bool timedOut = false, previewDuringRun = false;
    int32_t houseX = -1, houseY = -1, multiId = -1, extent = -1;
    std::vector<Part> parts;

    const int exitCode = RunProgram(kLimit, timedOut, [&] {
        ++pass;
        switch (phase) {
        case Phase::TypeLogin:
            if (pass < 5) return;
            qxtest::TypeAccountAndPassword("tester", "secret");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            phase = Phase::WaitHouse;
            return;
        case Phase::WaitHouse: {
            if (choices.Drive()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a network wait
            if (!CApp::state().inWorld) return;
            const CDynamicObj* house = CObjectManager::FindObject(testshard::kStartHouseSerial);
            if (!house) return;
            previewDuringRun = CMultiPreview::Instance() != nullptr;
            houseX = house->x;
            houseY = house->y;
            if (house->multiData) {
                multiId = house->multiData->multiId;
                extent = house->multiData->extent;
                for (const CMultiCompList::Node* n = house->multiData->head; n; n = n->next)
                    parts.push_back({n->part->graphic, n->part->x - house->x, n->part->y - house->y,
                                     n->part->z - house->z, !n->part->detached});
            }
            phase = Phase::Done;
            qxp::PostQuitMessage(0);
            return;
        }
        case Phase::Done:
            return;
        }
    });

    EXPECT_FALSE(timedOut);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(previewDuringRun);
    EXPECT_EQ(CMultiPreview::Instance(), nullptr);  // deleted at the exit
    EXPECT_EQ(houseX, mkdata::world::kStartX + testshard::kStartHouseDx);
    EXPECT_EQ(houseY, mkdata::world::kStartY + testshard::kStartHouseDy);
    EXPECT_EQ(multiId, mkdata::multis::kHouseId);
    EXPECT_EQ(extent, mkdata::multis::kHouseHalfSize);
    ASSERT_EQ(parts.size(), 17u);  // the records of flags 1 only
    int roofs = 0, doors = 0;
    for (const Part& p : parts) {
        EXPECT_TRUE(p.placed);
        EXPECT_LE(std::max(std::abs(p.x), std::abs(p.y)), mkdata::multis::kHouseHalfSize);
        EXPECT_NE(p.graphic, mkdata::art::kItemBarrel);  // flags 0
        EXPECT_NE(p.graphic, mkdata::art::kItemSign);    // flags 2
        roofs += p.graphic == mkdata::art::kItemRoof && p.z == 20;
        doors += p.graphic == mkdata::art::kItemDoorWE && p.x == 0 && p.y == mkdata::multis::kHouseHalfSize;
    }
    EXPECT_EQ(roofs, 1);
    EXPECT_EQ(doors, 1);
}

}  // namespace

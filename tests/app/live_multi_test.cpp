// A multi as the running client shows it: the whole program starts on a generated install
// against the loopback test shard, which puts its stone house on the town square as one server
// item. The client builds the house's parts from the install's multi data and places them
// around it; the placement preview lives from the start-up to the exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/golden_image.h"
#include "app/app.h"
#include "world/multi_preview.h"
#include "login/login_state.h"
#include "mkdata/art_ids.h"
#include "mkdata/multi_ids.h"
#include "mkdata/world_layout.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_house_design.h"
#include "testshard/shard_multis.h"
#include "world/multis.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/targeting.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);
// The part of the view that shows the house west of the player (the walker's loop and the
// shard's items lie to the right of it).
const ScreenRect kHouseShot{10, 60, 180, 280};

using LiveMulti = qxtest::ClientOnShard;

// Four passes drawn with what the step before found, the shard's thread given its moments.
qxtest::Wait FramesDrawn() {
    return qxtest::Wait{"four passes drawn", [](const qxtest::StepClock& clock) { return clock.passes >= 4; }, true};
}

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
    qxtest::Scenario s;
    std::vector<uint8_t> houseShot;
    bool timedOut = false, previewDuringRun = false, previewLoaded = false, previewClearedByClick = false;
    int32_t firstX = -1, firstY = -1, secondX = -1, secondY = -1;
    size_t previewComponents = 0;
    // Two points of the game area, south-east of the player.
    const int32_t ax = 320 + 60, ay = 240 + 90, bx = 320 + 140, by = 240 + 40;
    int32_t houseX = -1, houseY = -1, multiId = -1, extent = -1;
    std::vector<Part> parts;

    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the house", [] {
               return CObjectManager::FindObject(testshard::kStartHouseSerial) != nullptr;
           }));
    // A few frames drawn, then the house as the back buffer holds it.
    s.Step("shoot the house", FramesDrawn(), [&] {
        const CDynamicObj* house = CObjectManager::FindObject(testshard::kStartHouseSerial);
        houseShot = qxgfxtest::CaptureRgb(kHouseShot);
        previewDuringRun = CMultiPreview::Instance() != nullptr;
        houseX = house->x;
        houseY = house->y;
        if (house->multiData) {
            multiId = house->multiData->multiId;
            extent = house->multiData->extent;
            for (const CMultiCompList::Node* n = house->multiData->head; n; n = n->next)
                parts.push_back({n->part->graphic, n->part->x - house->x, n->part->y - house->y, n->part->z - house->z,
                                 !n->part->detached});
        }
        shard->RequestHousePlacement();
    });
    s.Step("the placement",
           qxtest::Network("targeting with the house's preview",
                           [] {
                               const CMultiPreview* preview = CMultiPreview::Instance();
                               return Targeting::Active() && preview && preview->HasSet();
                           }),
           [&] {
               previewLoaded = true;
               previewComponents = CMultiPreview::Instance()->Components().size();
               qxp::TranslateMouseMove(ax, ay);
           });
    // The next frames place the preview at the pointer's tile.
    s.Step("the first point",
           qxtest::Wait{"the preview placed, or a hundred passes",
                        [&](const qxtest::StepClock& clock) {
                            firstX = CMultiPreview::Instance()->LastX();
                            firstY = CMultiPreview::Instance()->LastY();
                            return firstX >= 0 || clock.passes >= 100;
                        }},
           [&] { qxp::TranslateMouseMove(bx, by); });
    s.Step("the second point",
           qxtest::Wait{"the preview moved, or a hundred passes",
                        [&](const qxtest::StepClock& clock) {
                            secondX = CMultiPreview::Instance()->LastX();
                            secondY = CMultiPreview::Instance()->LastY();
                            return secondX != firstX || secondY != firstY || clock.passes >= 100;
                        }},
           [&] { qxp::TranslateMouseButton(qxp::MouseButton::Left, true, bx, by); });
    s.Step("click", qxtest::Now(), [&] { qxp::TranslateMouseButton(qxp::MouseButton::Left, false, bx, by); });
    s.Step("the answer", qxtest::Network("the shard's receipt of the target", [&] { return ShardSaw(0x6C); }),
           [&] { previewClearedByClick = !CMultiPreview::Instance()->HasSet() && !Targeting::Active(); });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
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

    // The placement request: every record of the house follows the pointer until the click,
    // which answers the request and ends the preview.
    EXPECT_TRUE(previewLoaded);
    EXPECT_EQ(previewComponents, 20u);  // every record, whatever its flags
    EXPECT_GE(firstX, 0);
    EXPECT_GE(secondX, 0);
    EXPECT_TRUE(firstX != secondX || firstY != secondY) << firstX << "," << firstY << " " << secondX << "," << secondY;
    EXPECT_TRUE(previewClearedByClick);
    bool answered = false;
    for (const auto& m : shard->Log())
        answered |= m.id == 0x6C && m.note.rfind("target", 0) == 0 && m.note.find("id 0xB055") != std::string::npos;
    EXPECT_TRUE(answered);
    qxgfxtest::ExpectGoldenRgb("live_multi_house.png", kHouseShot.Width(), kHouseShot.Height(), houseShot);
}

// The parts of the house now, as design parts (offsets from the house's point), or empty.
std::vector<testshard::DesignPart> HouseParts() {
    std::vector<testshard::DesignPart> out;
    const CDynamicObj* house = CObjectManager::FindObject(testshard::kStartHouseSerial);
    if (!house || !house->multiData) return out;
    for (const CMultiCompList::Node* n = house->multiData->head; n; n = n->next)
        if (n->part && !n->part->detached)
            out.push_back({n->part->graphic, static_cast<int8_t>(n->part->x - house->x),
                           static_cast<int8_t>(n->part->y - house->y), static_cast<int8_t>(n->part->z - house->z)});
    return out;
}

bool ShowsTheDesign() {
    const std::vector<testshard::DesignPart> parts = HouseParts();
    const std::vector<testshard::DesignPart>& want = testshard::HouseDesignParts();
    if (parts.size() != want.size()) return false;
    for (size_t i = 0; i < want.size(); ++i)
        if (parts[i].graphic != want[i].graphic || parts[i].x != want[i].x || parts[i].y != want[i].y ||
            parts[i].z != want[i].z)
            return false;
    return true;
}

// The shard's house carries a design of its own: the first world entry asks for it and caches
// it; leaving the world (here a lost connection) writes the cache into the character's folder,
// and the next entry shows the same design from there without asking again.
TEST_F(LiveMulti, TheShardsHouseDesignIsCachedAndSurvivesARelog) {
    qxtest::DummySdlVideo sdl;
    testshard::ShardOptions options = TesterShard();
    options.house = true;
    options.houseDesign = true;
    StartShard(options, 90000);
    qxtest::Scenario s;
    bool timedOut = false, firstShown = false, secondShown = false, cacheWritten = false;
    size_t requestsFirst = 0, requestsSecond = 0;
    std::vector<uint8_t> firstShot, secondShot;
    const std::filesystem::path cacheFile =
        install.path() / "Desktop" / options.account / options.shardName / options.character / "Multicache.dat";
    auto requests = [&] {
        size_t n = 0;
        for (const auto& m : shard->Log()) n += m.id == 0xBF && m.subCommand == 0x1E;
        return n;
    };

    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the house's design", ShowsTheDesign));
    s.Step("shoot the design, then drop the connection", FramesDrawn(), [&] {  // a few frames drawn with the design
        firstShown = true;
        firstShot = qxgfxtest::CaptureRgb(kHouseShot);
        requestsFirst = requests();
        shard->DropGameConnections();
    });
    s.Step("the main menu",
           qxtest::Network("the main menu, out of the world",
                           [] { return !CApp::session().inWorld && LoginScreenState().mainMenu; }),
           [&] {
               cacheWritten = std::filesystem::exists(cacheFile);
               LoginScreens::CloseWaitingGump();
               LoginScreens::SetCredentials(options.account.c_str(), options.password.c_str());
               LoginScreens::ConnectToLoginServer();
           });
    s.Step("enter again", qxtest::EnterWorld("the house's design", ShowsTheDesign));
    s.Step("shoot the design again", FramesDrawn(), [&] {
        secondShown = true;
        secondShot = qxgfxtest::CaptureRgb(kHouseShot);
        requestsSecond = requests();
    });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(firstShown);
    EXPECT_EQ(requestsFirst, 1u);
    EXPECT_TRUE(cacheWritten) << cacheFile;
    ASSERT_TRUE(secondShown);
    EXPECT_EQ(requestsSecond, 1u) << "the second entry took the design from the cache file";
    qxgfxtest::ExpectGoldenRgb("live_multi_house_design.png", kHouseShot.Width(), kHouseShot.Height(), firstShot);
    EXPECT_EQ(secondShot, firstShot);
}

}  // namespace

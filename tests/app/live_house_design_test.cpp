// House customisation as the running client does it: the whole program on a generated install
// against the loopback test shard. The shard puts a foundation round the player and begins the
// design; the tool bar, the floor markers, the pieces chosen and placed with the mouse, the
// erase tool, the refused commit and the close of the bar all go through the window procedure,
// and the shard logs every design command the client sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/golden_image.h"
#include "graphics/screen_rect.h"
#include "app/app.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/map_gump_world.h"
#include "gumps/mouse_manager.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/status_gump.h"
#include "mkdata/art_ids.h"
#include "mkdata/house_design_data.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/journal_lines.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"
#include "testshard/shard_house_design.h"
#include "windows/house_components_gump.h"
#include "world/house_design.h"
#include "world/house_preview_component.h"
#include "world/movement.h"
#include "world/multis.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/targeting.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(90);
// The bar's left part over the house round the player, with the markers of the floor; the
// fountain, whose water moves with the clock, is left out.
const ScreenRect kDesignShot{40, 40, 380, 420};

using LiveHouseDesign = qxtest::ClientOnShard;

CDynamicObj* DesignHouse() { return CObjectManager::FindObject(testshard::kDesignHouseSerial); }

// The marker of the tile (dx, dy) from the house's point, or null.
const HousePreviewComponent* MarkerAt(int32_t dx, int32_t dy) {
    const CDynamicObj* house = DesignHouse();
    if (!house) return nullptr;
    for (const HousePreviewComponent* m : HouseDesign::FloorMarkers())
        if (m->x == house->x + dx && m->y == house->y + dy && m->IsShown()) return m;
    return nullptr;
}

// A window point where the tile (dx, dy) from the house's point is drawn on the player's floor:
// the middle of the points over its floor marker (clear of the bar), as a user aims at it.
qxtest::Point TilePoint(int32_t dx, int32_t dy) {
    const HousePreviewComponent* marker = MarkerAt(dx, dy);
    if (!marker) return {};
    const qxtest::Point origin = qxtest::GameAreaOrigin();
    int64_t sumX = 0, sumY = 0, n = 0;
    // Only the marker's own rectangle can pick it: the scan keeps to it (the same even points),
    // since picking the whole game area point by point takes a loaded machine most of a minute.
    const ScreenRect r = marker->ScreenRectOf();
    for (int32_t gy = std::max(0, r.top + (r.top & 1)); gy < std::min(480, r.bottom); gy += 2)
        for (int32_t gx = std::max(0, r.left + (r.left & 1)); gx < std::min(640, r.right); gx += 2) {
            if (!qxtest::OverGameArea(gx, gy) || ClientGameAreaObjects().ObjectAt(gx, gy) != marker) continue;
            sumX += gx;
            sumY += gy;
            ++n;
        }
    if (n == 0) return {};
    return {origin.x + static_cast<int32_t>(sumX / n), origin.y + static_cast<int32_t>(sumY / n)};
}

struct Command {
    std::vector<int32_t> values;  // the command word, then its values
};

std::vector<Command> DesignCommands(const testshard::TestShard& shard) {
    std::vector<Command> out;
    for (const auto& m : shard.Log()) {
        if (m.id != 0xD7 || m.note.rfind("house command ", 0) != 0) continue;
        Command c;
        size_t at = 14;
        while (at < m.note.size()) {
            size_t end = m.note.find(' ', at);
            if (end == std::string::npos) end = m.note.size();
            c.values.push_back(std::stoi(m.note.substr(at, end - at)));
            at = end + 1;
        }
        out.push_back(c);
    }
    return out;
}

size_t CountCommand(const testshard::TestShard& shard, int32_t command) {
    size_t n = 0;
    for (const Command& c : DesignCommands(shard)) n += !c.values.empty() && c.values[0] == command;
    return n;
}

TEST_F(LiveHouseDesign, ThePlayerDesignsAHouseWithTheMouse) {
    qxtest::DummySdlVideo sdl;
    testshard::ShardOptions options = TesterShard();
    options.stillTown = true;
    StartShard(options, 120000);
    qxtest::Scenario s;
    bool timedOut = false;
    std::vector<uint8_t> shot;
    bool markersShown = false, barShown = false, localAtOnce = false, stayedAfterDesign = false;
    bool commitRefused = false, illegalObjectLine = false, endedByBar = false;
    constexpr int32_t kPieceDx = 3, kPieceDy = 3, kWallDx = 3, kWallDy = 2;
    auto bar = [] { return CHouseComponentsGump::Instance(); };
    auto barPoint = [=](int32_t x, int32_t y) { return qxtest::ScreenPointOfGump(bar(), x, y); };
    auto barMode = [=](const char* what, int32_t mode) {
        return qxtest::Until(what, [=] { return bar()->mode == mode; });
    };
    auto commandsSent = [this](const char* what, int32_t command, size_t count) {
        return qxtest::Network(what, [this, command, count] { return CountCommand(*shard, command) >= count; });
    };
    auto plank = [] { return DesignHouse()->multiData->Find(kPieceDx, kPieceDy, 27, mkdata::house::kItemFloorPlank); };

    s.CaptureFrames();
    s.EachPass([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });  // a network wait
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld());
    // The client asks the names of the two townsfolk as they come into view, and shows the
    // shard's answers over them: the picture has them as they stand before the design moves
    // the player, so the answers must have come before the design word goes out.
    s.Step("the townsfolk's names asked", qxtest::ShardNoted(*shard, "look", 2));
    s.RoundTrip();
    s.Step("say the design word", qxtest::Now(), [] {
        qxtest::Type(testshard::kDesignWord);
        qxtest::PostKey(qxp::VK_RETURN, u'\r');
    });
    // The design arrived: the bar is open and the markers of the player's floor show.
    s.Step("the design", qxtest::Until("the bar, the house and the piece's marker",
                                       [=] { return bar() && DesignHouse() && MarkerAt(kPieceDx, kPieceDy); }) &&
                             qxtest::Passes(6));
    s.Step("the picture", qxtest::Passes(3), [&] {
        barShown = bar()->visible;
        markersShown = MarkerAt(kPieceDx, kPieceDy) != nullptr;
        shot = qxtest::LastPresented().Rgb(kDesignShot);
        qxtest::Click(barPoint(70 + 8, 40 + 8));  // floors
    });
    s.Step("the floors", barMode("the floors", CHouseComponentsGump::kFloors),
           [=] { qxtest::Click(barPoint(132 + 20, 36 + 25)); })  // the first floor piece
        .Within(40);
    s.Step("the floor piece",
           qxtest::Until("the placing tool's target",
                         [] { return HouseDesign::GetTool() == kHouseToolPlace && Targeting::Active(); }),
           [] { qxtest::Click(TilePoint(kPieceDx, kPieceDy)); });
    // The click acts once the double-click time is over; the piece shows as soon as the command
    // goes out, before the shard's design can have come back.
    s.Step("the piece placed",
           qxtest::Until("the piece in the house or its command sent",
                         [=, this] { return plank() != nullptr || CountCommand(*shard, HouseCommand::kPlace) != 0; }),
           [&] { localAtOnce = plank() != nullptr; })
        .Within(60);
    s.Step("the placing command", commandsSent("the placing command", HouseCommand::kPlace, 1));
    // The shard answers the command with its new design before it echoes the round trip's
    // keep-alive: the design has come, and a few passes apply it.
    s.RoundTrip();
    s.Step("the shard's design", qxtest::Passes(10), [&] {
        stayedAfterDesign = plank() != nullptr;
        qxtest::Click(barPoint(9 + 8, 100 + 8));  // the erase toggle
    });
    s.Step("erase", qxtest::Until("the erasing tool", [] { return HouseDesign::GetTool() == kHouseToolErase; }), [&] {
        const CMultiCompList::Node* n = plank();
        if (!n) return s.Fail("the piece is gone before its erasing");
        qxtest::Click(qxtest::ScreenPointOfObject(n->part));
    });
    s.Step("the erasing command", commandsSent("the erasing command", HouseCommand::kErase, 1));
    s.Step("walls", qxtest::Passes(10), [=] { qxtest::Click(barPoint(9 + 8, 41 + 8)); });
    s.Step("the wall groups", barMode("the wall groups", CHouseComponentsGump::kWallGroups),
           [=] { qxtest::Click(barPoint(132 + 20, 36 + 25)); });  // the first group
    s.Step("the wall pages", barMode("the wall pages", CHouseComponentsGump::kWallPages),
           [=] { qxtest::Click(barPoint(132 + 20, 36 + 40)); });  // the first wall
    s.Step("the wall",
           qxtest::Until("the wall tool's target",
                         [] { return HouseDesign::GetTool() == kHouseToolWall && Targeting::Active(); }),
           [] { qxtest::Click(TilePoint(kWallDx, kWallDy)); });
    s.Step("the wall's command", commandsSent("the wall's placing command", HouseCommand::kPlace, 2));
    s.Step("the commands", qxtest::Passes(10), [=] { qxtest::Click(barPoint(69 + 8, 100 + 8)); });
    s.Step("commit", barMode("the commands", CHouseComponentsGump::kCommands),
           [=] { qxtest::Click(barPoint(390 + 10, 50 + 8)); });
    s.Step("the refusal", qxtest::Passes(10), [&] {
        const std::vector<std::string> lines = qxtest::JournalLines();
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == "Illegal Object!" && lines[i + 1] == "House not legal, not committing!")
                illegalObjectLine = true;
    });
    // The refusal's lines show that the click has acted; whatever it sent has reached the
    // shard once the keep-alive sent after it has come back.
    s.RoundTrip();
    s.Step("close the bar", qxtest::Now(), [&] {
        commitRefused = CountCommand(*shard, HouseCommand::kCommit) == 0;
        qxtest::RightClick(barPoint(300, 100));
    });
    s.Step("the bar closed", qxtest::Until("the bar closed", [=] { return bar() == nullptr; }));
    s.Step("the exit command", commandsSent("the exit command", HouseCommand::kExit, 1));
    s.Step("the design's end", qxtest::Passes(10),
           [&] { endedByBar = HouseDesign::HouseSerial() == 0 && HouseDesign::GetTool() == kHouseToolNone; });
    s.Step("quit", qxtest::Now());
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(barShown);
    EXPECT_TRUE(markersShown);
    EXPECT_TRUE(localAtOnce);
    EXPECT_TRUE(stayedAfterDesign);
    const std::vector<Command> commands = DesignCommands(*shard);
    std::vector<std::vector<int32_t>> sent;
    for (const Command& c : commands) sent.push_back(c.values);
    const std::vector<int32_t> place = {HouseCommand::kPlace, mkdata::house::kItemFloorPlank, kPieceDx, kPieceDy};
    const std::vector<int32_t> erase = {HouseCommand::kErase, mkdata::house::kItemFloorPlank, kPieceDx, kPieceDy, 27};
    const std::vector<int32_t> wall = {HouseCommand::kPlace, mkdata::art::kItemWallWE, kWallDx, kWallDy};
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[0], place);
    EXPECT_EQ(sent[1], erase);
    EXPECT_EQ(sent[2], wall);
    EXPECT_TRUE(commitRefused);
    EXPECT_TRUE(illegalObjectLine);
    EXPECT_EQ(CountCommand(*shard, HouseCommand::kExit), 1u);
    EXPECT_TRUE(endedByBar);
    if (!shot.empty())
        qxgfxtest::ExpectGoldenRgb("live_house_design.png", kDesignShot.Width(), kDesignShot.Height(), shot);
}

// The player's own windows stay open through a design, and the walk goes on after it in step
// with the shard: the shard's lift of the player to the design's floor (0x20) starts the walk's
// numbering again on both sides.
CPaperdollGump* PlayerPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (!player) return nullptr;
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling)
        if (g->IsPaperdollGump() && g->ownerSerial == player->serial) return qxtest::WindowAs<CPaperdollGump>(g);
    return nullptr;
}

CStatusGump* PlayerStatus() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    return player ? CStatusGump::FindBySerial(player->serial) : nullptr;
}

CButtonGump* ChildButtonWithArt(CGump* parent, int32_t art) {
    for (CGump* c = parent->firstChild; c; c = c->nextSibling)
        if (c->IsButtonGump() && c->artId == art) return qxtest::WindowAs<CButtonGump>(c);
    return nullptr;
}

// The walk requests the shard logged from the `from`-th message of its log on.
struct Walks {
    size_t accepted = 0, outOfSequence = 0;
};
Walks WalksSince(const testshard::TestShard& shard, size_t from) {
    Walks w;
    const auto log = shard.Log();
    for (size_t i = from; i < log.size(); ++i) {
        if (log[i].id != 0x02) continue;
        w.accepted += log[i].note.find(" accepted") != std::string::npos;
        w.outOfSequence += log[i].note.find("out of sequence") != std::string::npos;
    }
    return w;
}

TEST_F(LiveHouseDesign, ThePlayersWindowsStayAndTheWalkGoesOnAfterTheDesign) {
    qxtest::DummySdlVideo sdl;
    testshard::ShardOptions options = TesterShard();
    options.stillTown = true;
    StartShard(options, 120000);
    qxtest::Scenario s;
    bool timedOut = false, held = false;
    bool dollInDesign = false, statusInDesign = false, dollAfter = false, statusAfter = false;
    size_t logAtEnd = 0;
    Walks before, after;
    int32_t pointerX = 320 + 100, pointerY = 240 + 100;  // east of the player
    auto bar = [] { return CHouseComponentsGump::Instance(); };
    auto walkEast = [&] {
        // A point of the game area toward the lower right of the player that no window covers
        // (a right press on a window would close it).
        for (int32_t d = 60; d <= 200; d += 10)
            if (qxtest::OverGameArea(320 + d, 240 + d)) {
                pointerX = qxtest::GameAreaOrigin().x + 320 + d;
                pointerY = qxtest::GameAreaOrigin().y + 240 + d;
                break;
            }
        qxp::TranslateMouseMove(pointerX, pointerY);
        qxp::TranslateMouseButton(qxp::MouseButton::Right, true, pointerX, pointerY);
        held = true;
    };
    auto stop = [&] {
        qxp::TranslateMouseButton(qxp::MouseButton::Right, false, pointerX, pointerY);
        held = false;
    };

    s.EachPass([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });  // a network wait
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld() && qxtest::Passes(10), [&] {
        // A step before the design, so that the walk's numbering has moved on from its start.
        walkEast();
    });
    // The button goes up once the client has sent two steps: held until the shard has answered
    // them, it would walk on for as long as a slow shard takes, and the house, built where the
    // player stands, would stand elsewhere.
    s.Step("a step before the design",
           qxtest::Until("two steps sent",
                         [&] {
                             qxp::TranslateMouseMove(pointerX, pointerY);
                             return Movement::Queue().nextSequence >= 2;
                         }),
           [&] { stop(); });
    s.Step("the steps accepted",
           qxtest::Network("two walks the shard accepted", [&] { return WalksSince(*shard, 0).accepted >= 2; }));
    s.Step("open the paperdoll", qxtest::Passes(10), [&] {
        const qxtest::Point p = qxtest::ScreenPointOfObject(CObjectManager::GetPlayer());
        if (!p.found()) return s.Fail("the player is not on screen");
        qxtest::Click(p);
        qxtest::Click(p);
    });
    s.Step("the paperdoll",
           qxtest::Network("the player's paperdoll", [] { return PlayerPaperdoll() != nullptr; }) && qxtest::Passes(3),
           [&] {
               CButtonGump* status = ChildButtonWithArt(PlayerPaperdoll(), 2027);
               if (!status) return s.Fail("the paperdoll has no status button");
               qxtest::Click(qxtest::CentreOf(status));
           });
    s.Step("the status", qxtest::Network("the player's status", [] { return PlayerStatus() != nullptr; }),
           [] { qxtest::Say(testshard::kDesignWord); });
    s.Step("the design", qxtest::Network("the bar", [=] { return bar() != nullptr; }) && qxtest::Passes(6), [&] {
        dollInDesign = PlayerPaperdoll() != nullptr;
        statusInDesign = PlayerStatus() != nullptr;
        before = WalksSince(*shard, 0);
        qxtest::RightClick(qxtest::ScreenPointOfGump(bar(), 300, 100));
    });
    s.Step("the design's end",
           qxtest::Until("the bar closed", [=] { return bar() == nullptr; }) &&
               qxtest::Network("the exit command", [this] { return CountCommand(*shard, HouseCommand::kExit) == 1; }));
    // The shard answers the exit with the player put down in front of the foundation, which
    // starts the walk's numbering again on both sides; a step sent before the client has that
    // update carries the old numbering. The update has come once the keep-alive sent after the
    // exit is back.
    s.RoundTrip();
    s.Step("walk on", qxtest::Now(), [&] {
        logAtEnd = shard->Log().size();
        walkEast();
    });
    s.Step("walk after the design",
           qxtest::Network("a walk after the design that the shard answered",
                           [&] {
                               qxp::TranslateMouseMove(pointerX, pointerY);
                               const Walks w = WalksSince(*shard, logAtEnd);
                               return w.accepted + w.outOfSequence >= 2;
                           }),
           [&] {
               stop();
               dollAfter = PlayerPaperdoll() != nullptr;
               statusAfter = PlayerStatus() != nullptr;
               after = WalksSince(*shard, logAtEnd);
           });
    s.Step("quit", qxtest::Now());
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    if (held) stop();

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_EQ(before.outOfSequence, 0u);
    EXPECT_TRUE(dollInDesign);
    EXPECT_TRUE(statusInDesign);
    EXPECT_TRUE(dollAfter);
    EXPECT_TRUE(statusAfter);
    EXPECT_EQ(after.outOfSequence, 0u);
    EXPECT_GE(after.accepted, 2u);
}

}  // namespace

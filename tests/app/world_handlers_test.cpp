// The world, movement and status handlers applied to the world objects and the walk queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "gumps/bark_gump.h"
#include "gumps/text_manager.h"
#include "support/gump_fixture.h"
#include "gumps/status_gump.h"
#include "audio/music_manager.h"
#include "support/journal_lines.h"
#include "app/app.h"
#include "net/movement_messages.h"
#include "app/handlers/movement_handlers.h"
#include "net/packet_buffer.h"
#include "net/game_sock.h"
#include "net/network.h"
#include "net/shard_connection.h"
#include "app/handlers/session_handlers.h"
#include "net/status_messages.h"
#include "app/handlers/status_handlers.h"
#include "net/world_calls.h"
#include "net/world_object_messages.h"
#include "app/handlers/world_object_handlers.h"
#include "support/hive_event_recorder.h"
#include "support/report_capture.h"
#include "world/containers.h"
#include "world/step_checks.h"
#include "support/window_art.h"
#include "support/queued_messages.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "gumps/overhead_text.h"
#include "world/tile_data.h"
#include "world/walk_test_world.h"
#include "gumps/skill_table.h"
#include "windows/target_gump.h"
#include "gumps/trade_gump.h"
#include "gumps/window_handles.h"
#include "support/world_objects_fixture.h"
#include "support/recording_world_wire.h"

namespace {

// A message as a handler receives it (a variable id carries its length in host order).
class M {
public:
    // A variable message reserves two zero bytes after the id for the length, so its first field
    // starts at offset 3; a fixed message has none and starts at offset 1.
    explicit M(uint8_t id, bool variable = false) : variable_(variable) {
        b_.push_back(id);
        if (variable) {
            b_.push_back(0);
            b_.push_back(0);
        }
    }
    M& u8(uint32_t v) {
        // The cast keeps the low eight bits, and u16 and u32 depend on that: they pass the shifted
        // value without masking it.
        b_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // High byte first, as on the wire: u16(0x0EED) appends 0x0E and then 0xED.
    M& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    // High half first: u32(0x40000101) appends 0x40, 0x00, 0x01, 0x01. The low half goes in
    // unmasked, and u8 cuts off what does not fit.
    M& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    // Writes a field of exactly `width` bytes: text("Tessa", 30) gives five letters and 25 zeros.
    // A longer string is cut at `width`, and one of `width` characters or more leaves no
    // terminating zero.
    M& text(const char* s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < std::strlen(s) ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    // Fills in the length last, so call it after the final field. The pointer leads into b_: it
    // holds until the next append or until the M is gone. A temporary M lives to the end of the
    // full expression, which covers the handler call it is passed to.
    const uint8_t* data() {
        if (variable_ && b_.size() >= 3) {
            const uint16_t n = static_cast<uint16_t>(b_.size());
            uint8_t host[2];
            // The length is copied as the machine stores it, not high byte first like the other
            // fields; it counts the whole message, id and length bytes included.
            std::memcpy(host, &n, 2);
            b_[1] = host[0];
            b_[2] = host[1];
        }
        return b_.data();
    }

private:
    std::vector<uint8_t> b_;
    bool variable_;
};

// The serial that makes a message concern the player; the tests use other values for strangers.
constexpr uint32_t kPlayer = 0x1000;

// Gives each test a fresh player at (100, 100) and one other mobile, 0x2002, three tiles away on
// both axes at (103, 103). Handlers find both through the global object manager, so the destructor
// has to undo that global state, or the next test would start with it.
class WorldHandlers : public testing::Test {
protected:
    WorldHandlers() {
        // Reset comes before the serial is set, so that the state the handlers compare serials
        // with starts clean and then names this player.
        CApp::resetState();
        CApp::state().playerSerial = kPlayer;
        player = new CPlayerMobile(kPlayer, 400, 0);
        CObjectManager::SetPlayer(player);
        player->PlaceInWorld(100, 100, 0);
        other = new CMobile(0x2002, 400, 0);
        other->PlaceInWorld(103, 103, 0);
    }
    ~WorldHandlers() override {
        while (!TargetGumpList().empty()) delete TargetGumpList().front();
        SkillTable::Free();
        // The world is emptied while the player is still registered; the player itself is released
        // by hand below, and the manager's pointer to it is cleared right after.
        CObjectManager::ClearWorld();  // what the messages made
        other = nullptr;
        Movement::ResetWalkQueue();
        player->Release();
        CObjectManager::SetPlayer(nullptr);
        CApp::resetState();
    }

    // Members are built before the constructor's body and destroyed after the destructor's body,
    // so the world and the walk set-up are there for as long as the mobiles above them are used.
    worldtest::ObjectWorld world;
    qxtest::WalkTestWorld walk;
    CPlayerMobile* player = nullptr;
    // The pointer does not own what it names: ClearWorld or a delete message can take the mobile
    // away, and a test that deletes it must set this to null.
    CMobile* other = nullptr;
};

// Whether a mobile (not an object of the map) stops a normal walk onto (x, y).
bool AMobileBlocksTheWalk(int32_t x, int32_t y) {
    TileSurfaceEntry entries[Movement::kMaxSurfaces];
    // Only the first n entries are filled, so the loop must stop there and not at the size of the
    // array.
    const int32_t n = Movement::CollectTileSurfaces(entries, x, y, WalkMode::Normal);
    for (int32_t i = 0; i < n; ++i)
        if (entries[i].object == nullptr && (entries[i].kind & TileSurfaceEntry::kBlocks)) return true;
    return false;
}

TEST_F(WorldHandlers, MoveAckAndRejectFeedTheWalkQueue) {
    qxtest::HiveEventRecorder hive;
    // Direction 0 leads to a lower y, so once acknowledged this step takes the walker from y 100
    // to 99.
    Movement::RequestStep(Movement::DirectionCode(0), Movement::RunMode::Walk, Movement::StepKind::MayMove);
    ASSERT_EQ(walk.sent.size(), 1u);
    // The two bytes are the step's sequence number, 0 for the first step, and the notoriety, 1.
    // Both come back in the recorded event as {0, 1}.
    HandleMoveAck(M(0x22).u8(0).u8(1).data());
    EXPECT_EQ(walk.cy, 99);
    EXPECT_EQ(player->notoriety, 1);
    ASSERT_EQ(hive.Count(10), 1u);
    EXPECT_EQ(hive.Of(10)[0].ints, (std::vector<int32_t>{0, 1}));
    // After the sequence byte come x 50, y 60, direction 4 and height 5, in that order. The one
    // step sent is already acknowledged, yet the place is taken over and the queue ends empty.
    HandleMoveReject(M(0x21).u8(1).u16(50).u16(60).u8(4).u8(5).data());
    EXPECT_EQ(walk.px, 50);
    EXPECT_EQ(walk.py, 60);
    EXPECT_EQ(walk.pz, 5);
    EXPECT_EQ(walk.facing, 4);
    EXPECT_EQ(Movement::Queue().count, 0);
}

// The two small-form pictures of the player's status window, each in its own colour.
constexpr uint16_t kPeaceColour = 0x0111, kWarColour = 0x0222;
// Switches off the rest of the art set-up, so that a test puts in just the pictures it reads back
// and can compare their plain colours.
qxtest::WindowArtRequest SmallFormArtOnly() {
    qxtest::WindowArtRequest request;
    request.installGumpArt = false;
    request.hues = false;
    request.fonts = false;
    request.unicodeFaces = 0;
    return request;
}
void PutSmallFormArt(qxtest::WindowArt& art) {
    // The two pictures have the same size and differ in colour alone, so a single pixel tells
    // which one the window drew.
    art.PutGump(2051, 150, 60, kPeaceColour);
    art.PutGump(2055, 150, 60, kWarColour);
}

// The art the player's status window shows in its small form (frame 1).
uint16_t SmallFormArt(CStatusGump* window) { return PixelBlockPixels(window->frames[1])[0]; }

// Counts by walking the list of mobiles, which also shows a mobile that was created but cannot be
// found by its serial.
size_t CountMobiles() {
    size_t n = 0;
    for (CMobile* m = WorldLists::mobiles.head; m; m = m->mobNext) ++n;
    return n;
}

TEST_F(WorldHandlers, PlayerUpdateForAnotherSerialIsIgnored) {
    gumptest::GumpLayer layer;
    qxtest::WindowArt art(SmallFormArtOnly());
    PutSmallFormArt(art);
    auto* window = new CStatusGump(player, true);
    CGumpManager::AddGump(window, nullptr, 1);
    // The frames are drawn here; without this first drawing there would be no peace picture to
    // compare the later one with.
    window->Refresh(true, true, true, true);
    ASSERT_EQ(SmallFormArt(window), kPeaceColour) << "the player at peace";

    // Carries the flag 0x40 and the place (7, 8), just as the accepted message below does. A
    // handler that did not compare the serial would therefore move the player and turn the window
    // to the war picture.
    HandlePlayerUpdate(M(0x20).u32(0x9999).u16(400).u8(0).u16(0).u8(0x40).u16(7).u16(8).u16(0).u8(0).u8(0).data());
    EXPECT_EQ(player->x, 100);
    EXPECT_EQ(player->warMode, 0);
    EXPECT_EQ(SmallFormArt(window), kPeaceColour);
    // The player's own update: place, look and flags; the war flag reaches the status window.
    HandlePlayerUpdate(M(0x20).u32(kPlayer).u16(401).u8(0).u16(0).u8(0x40).u16(7).u16(8).u16(0).u8(2).u8(3).data());
    EXPECT_EQ(player->x, 7);
    EXPECT_EQ(player->y, 8);
    EXPECT_EQ(player->z, 3);
    EXPECT_EQ(player->graphic, 401);
    // The message ends with the direction, 2, and then the height, 3.
    EXPECT_EQ(player->direction, 2);
    EXPECT_EQ(player->serverFlags, 0x40);
    EXPECT_EQ(SmallFormArt(window), kWarColour) << "the window shows the player in war mode";
    // The server's own placing of the player must not make the client ask for a resync.
    EXPECT_FALSE(Movement::Queue().resyncRequested);
}

TEST_F(WorldHandlers, MobileMovingForThePlayerChangesOnlyItsFlags) {
    gumptest::GumpLayer layer;
    qxtest::WindowArt art(SmallFormArtOnly());
    PutSmallFormArt(art);
    auto* window = new CStatusGump(player, true);
    CGumpManager::AddGump(window, nullptr, 1);
    window->Refresh(true, true, true, true);
    ASSERT_EQ(SmallFormArt(window), kPeaceColour);
    // Shutting down first and then connecting anew gives an empty queue, so a message found in it
    // later can only come from this test.
    ShutdownNetwork();
    EnsureGameConnection();
    // The message names the place (5, 6), but the player's place follows from its own steps and
    // its own update, so x stays 100 while the flags are taken.
    HandleMobileMoving(M(0x77).u32(kPlayer).u16(400).u16(5).u16(6).u8(0).u8(0).u16(0).u8(0x40).u8(1).data());
    EXPECT_EQ(player->x, 100);
    EXPECT_EQ(player->serverFlags, 0x40);
    EXPECT_EQ(SmallFormArt(window), kWarColour) << "the new flags reach the status window";
    // An unknown serial is dropped without asking anything: no object, no message to the server.
    const size_t mobiles = CountMobiles();
    HandleMobileMoving(M(0x77).u32(0x7777).u16(400).u16(5).u16(6).u8(0).u8(0).u16(0).u8(0).u8(1).data());
    EXPECT_EQ(CObjectManager::FindObject(0x7777), nullptr);
    // The count is compared as well as the lookup, so a mobile made without being registered would
    // be noticed.
    EXPECT_EQ(CountMobiles(), mobiles);
    EXPECT_TRUE(qxtest::QueuedMainConnectionMessages().empty());
    // Takes the connection down again, since it is global and would otherwise reach the next test.
    ShutdownNetwork();
}

// The flags byte of the mobile messages is the mobile's status: a poisoned (0x04) or yellow
// (0x08) mobile's status bar takes the matching health art when the message arrives, and the
// pass-through bit (0x10) reaches the walk rules.
TEST_F(WorldHandlers, TheMobileMessagesFlagsAreTheMobilesStatus) {
    gumptest::GumpLayer layer;
    qxtest::WindowArt art(SmallFormArtOnly());
    constexpr uint16_t kPlain = 0x0301, kPoisoned = 0x0302, kYellow = 0x0303;
    art.PutGump(CStatusGump::kFullArt, 432, 184, 0x0404);  // the frames are sized by the sheet
    art.PutGump(2052, 150, 60, 0x0505);
    art.PutGump(2053, 109, 11, 0x0101);
    // The three health pictures share one size and have different colours, so the colour of one
    // pixel inside the bar identifies the mobile's state.
    art.PutGump(2054, 109, 11, kPlain);
    art.PutGump(2056, 109, 11, kPoisoned);
    art.PutGump(2057, 109, 11, kYellow);
    constexpr uint32_t kNewcomer = 0x3003;
    MobileStatusRecord named;
    std::strcpy(named.name, "Oren");
    // Hits equal to the maximum make the bar full, so the sampled pixel does not depend on how
    // much of the bar is filled.
    named.hits = named.maxHits = 20;
    // A health bar is open before each mobile is met or moves.
    auto openBar = [&](uint32_t serial) {
        // The bar is opened by serial and not by mobile, which is how one can exist for the
        // newcomer before any message has introduced it.
        auto* bar = new CStatusGump(serial, true);
        CGumpManager::AddGump(bar, nullptr, 1);
        CStatusGump::CopyRecord(serial, named, false);
        return bar;
    };
    CStatusGump* otherBar = openBar(0x2002);
    CStatusGump* newcomerBar = openBar(kNewcomer);
    auto healthArt = [](CStatusGump* bar) {
        // Reads the pixel at column 40, row 38 of frame 2. The index is row times width plus
        // column, and the width is asked of the frame, because a frame can be wider than the small
        // picture.
        return PixelBlockPixels(bar->frames[2])[38 * PixelBlockWidth(bar->frames[2]) + 40];
    };
    auto moving = [](uint8_t id, uint32_t serial, uint8_t flags) {
        // The place sent is (103, 103), where the other mobile already stands, so these messages
        // change its flags without making it walk.
        HandleMobileMoving(M(id).u32(serial).u16(400).u16(103).u16(103).u8(0).u8(0).u16(0).u8(flags).u8(1).data());
    };
    struct Case {
        const char* what;
        uint8_t flags;
        uint16_t art;
    };
    // The order matters: "both" (0x04 | 0x08 = 0x0C) shows that poison wins over yellow, and
    // "cured" comes last to show that a coloured bar returns to the plain art.
    static constexpr Case kCases[] = {
        {"poisoned", 0x04, kPoisoned}, {"yellow", 0x08, kYellow}, {"both", 0x0C, kPoisoned}, {"cured", 0x00, kPlain}};
    for (const Case& c : kCases) {
        moving(0x77, 0x2002, c.flags);
        EXPECT_EQ(other->statusFlags, c.flags) << c.what;
        EXPECT_EQ(healthArt(otherBar), c.art) << c.what << ": the open bar is drawn again at once";
    }

    // A mobile met for the first time, poisoned.
    HandleMobileIncoming(
        M(0x78, true).u32(kNewcomer).u16(400).u16(104).u16(104).u8(0).u8(0).u16(0).u8(0x04).u8(1).u32(0).data());
    CMobile* newcomer = WorldCalls::FindMobile(kNewcomer);
    ASSERT_NE(newcomer, nullptr);
    EXPECT_EQ(newcomer->statusFlags, 0x04);
    // This bar was opened before the mobile existed, so the first message about the mobile has to
    // find it by serial and draw it again.
    EXPECT_EQ(healthArt(newcomerBar), kPoisoned);

    // The player's own update: the pass-through bit lets it walk through a tired player's crowd.
    HandleStamina(M(0xA3).u32(kPlayer).u16(50).u16(1).data());
    auto mobileBlocks = [&] { return AMobileBlocksTheWalk(other->x, other->y); };
    // The starting point for the checks below: with stamina 1 of 50 the crowd does block, so a
    // later false can only come from the flag.
    ASSERT_TRUE(mobileBlocks()) << "a tired player is stopped by another mobile";
    // Same graphic and same place (100, 100) as before; only the flag 0x10 is new.
    HandlePlayerUpdate(M(0x20).u32(kPlayer).u16(400).u8(0).u16(0).u8(0x10).u16(100).u16(100).u16(0).u8(0).u8(0).data());
    EXPECT_EQ(player->statusFlags, 0x10);
    EXPECT_FALSE(mobileBlocks()) << "the player passes through mobiles";
    HandlePlayerUpdate(M(0x20).u32(kPlayer).u16(400).u8(0).u16(0).u8(0).u16(100).u16(100).u16(0).u8(0).u8(0).data());
    EXPECT_TRUE(mobileBlocks());
    // The other mobile's own pass-through bit.
    moving(0x77, 0x2002, 0x10);
    // The player's own bit was cleared just above, so here it is the other mobile's bit that opens
    // the way.
    EXPECT_FALSE(mobileBlocks()) << "a mobile that lets others through blocks nobody";
}

TEST_F(WorldHandlers, WorldItemForThePlayerAndDeleteOfThePlayerChangeNothing) {
    // If the handler took this for an ordinary item, the player would be moved to (1, 2).
    HandleWorldItem(M(0x1A, true).u32(kPlayer).u16(0x0EED).u16(1).u16(2).u8(0).data());
    // Deleting the player's serial must leave the registered player in place; the fixture still
    // holds the pointer and releases it at the end.
    HandleDeleteObject(M(0x1D).u32(kPlayer).data());
    EXPECT_EQ(CObjectManager::GetPlayer(), player);
    EXPECT_EQ(player->x, 100);
}

TEST_F(WorldHandlers, FollowTexts) {
    qxtest::HiveEventRecorder hive;
    // The journal heads each follow text with its speaker.
    HandleFollow(M(0x15).u32(0).u32(0x2002).data());
    EXPECT_EQ(CountOverheadTexts(player), 1);
    // One message gives two texts: the zero first serial puts one over the player, and the second
    // serial, 0x2002, puts the other over that mobile.
    EXPECT_EQ(CountOverheadTexts(other), 1);
    EXPECT_EQ(player->followMode, 1) << "the follow flag is the player's";
    EXPECT_EQ(player->followedSerial, 0x2002u);
    ASSERT_EQ(hive.Count(25), 2u);
    EXPECT_EQ(hive.Of(25)[0].texts.at(0), "YOU: No longer following.");
    EXPECT_EQ(hive.Of(25)[1].texts.at(0), "???: Now following.");
    // Following also changes the walk queue's mode; the message with two zero serials below must
    // switch it back together with followMode.
    EXPECT_TRUE(Movement::Queue().acknowledgedOnly);
    HandleFollow(M(0x15).u32(0).u32(0).data());
    EXPECT_EQ(CountOverheadTexts(player), 2);
    EXPECT_EQ(hive.Of(25).back().texts.at(0), "YOU: No longer following.");
    EXPECT_EQ(player->followMode, 0);
    EXPECT_FALSE(Movement::Queue().acknowledgedOnly);
    // The speaker set for the journal lines is kept outside this test, so it is reset for the next
    // one.
    TextManager::ResetSpeaker();
}

TEST_F(WorldHandlers, StatusReportsStatChangesOfThePlayer) {
    auto status = [](uint16_t strength) {
        M m(0x11, true);
        // Name, hits 40 of 50, a zero byte and the form byte 1. That form goes on in the next line
        // with, among others, strength, stamina 9 of 10 and the numbers after them.
        m.u32(kPlayer).text("Tessa", 30).u16(40).u16(50).u8(0).u8(1);
        m.u8(1).u16(strength).u16(20).u16(30).u16(9).u16(10).u16(11).u16(12).u32(77).u16(3).u16(60);
        HandleMobileStatus(m.data());
    };
    gumptest::GumpLayer layer;
    qxtest::ScopedJournalFonts journal;
    status(45);  // the stored -1 after login: no line
    EXPECT_EQ(TextManager::LineCount(), 0);
    EXPECT_EQ(player->strength, 45);
    status(50);
    ASSERT_EQ(TextManager::LineCount(), 1);
    // The second status raises strength from 45 to 50, so the line reports the difference 5 and
    // the new value; the first had no earlier value to differ from.
    EXPECT_EQ(TextManager::Newest()->text, "Your strength has changed by 5.  It is now 50.");
    // The journal keeps the stat line's own hue; over the world the line reads.
    EXPECT_EQ(TextManager::Newest()->hue, 368u);
    ASSERT_NE(SystemBarkList(), nullptr);
    // Journal and world are checked apart: the hue above stays as it is, while the text drawn over
    // the world must reach the minimum contrast.
    EXPECT_GE(qxtest::StrokeContrast(SystemBarkList()), TextManager::kSystemLineContrast);
    EXPECT_EQ(player->stamina, 9u);
    EXPECT_EQ(player->maxStamina, 10u);
    // This form carries neither a stat cap nor a follower limit, so the record must hold the
    // fallback values 225 and 5.
    EXPECT_EQ(StatusRecord().statCap, 225);
    EXPECT_EQ(StatusRecord().maxFollowers, 5);
    EXPECT_STREQ(StatusRecord().name, "Tessa");
}

TEST_F(WorldHandlers, StatusOfAnUnknownMobileLeavesOtherMobilesTargetGumps) {
    // The gump is left open on purpose for the check; the fixture's destructor deletes what
    // remains in the list.
    OpenAttackTargetGump(other);
    HandleMobileStatus(M(0x11, true).u32(0x5555).text("X", 30).u16(1).u16(2).u8(0).u8(0).data());
    EXPECT_NE(FindTargetGumpOf(0x2002), nullptr) << "a stranger's status says nothing about this bar";
}

TEST_F(WorldHandlers, TheShortStatusOfAMobileStillGivesItsHits) {
    // The short form carries only the name and the hits; a hurt mobile's bar must not stay full.
    HandleMobileStatus(M(0x11, true).u32(0x2002).text("Oren", 30).u16(10).u16(25).u8(0).u8(0).data());
    // The message gives the current hits first and then the maximum, unlike HandleHits, which
    // takes the maximum first.
    EXPECT_EQ(other->hits, 10u);
    EXPECT_EQ(other->maxHits, 25u);
    EXPECT_EQ(other->maxStamina, 0u) << "what the form does not carry stays";
}

TEST_F(WorldHandlers, StaminaReachesTheWalkRules) {
    // On the first facet another mobile stands in the way of a player short of breath.
    auto mobileBlocks = [&] { return AMobileBlocksTheWalk(other->x, other->y); };
    // Maximum first, then the current value: 50 of 50 is a rested player, and 50 followed by 1
    // below is a tired one.
    HandleStamina(M(0xA3).u32(kPlayer).u16(50).u16(50).data());
    EXPECT_EQ(player->stamina, 50u);
    EXPECT_FALSE(mobileBlocks()) << "a rested player pushes past";
    HandleStamina(M(0xA3).u32(kPlayer).u16(50).u16(1).data());
    EXPECT_EQ(player->stamina, 1u);
    EXPECT_EQ(player->maxStamina, 50u);
    EXPECT_TRUE(mobileBlocks()) << "a tired one does not";
    // Opened before the hits arrive, so the check shows that a bar already on screen is updated
    // along with the mobile: 30 is the maximum and 25 the current value.
    CTargetGump* bar = OpenAttackTargetGump(other);
    HandleHits(M(0xA1).u32(0x2002).u16(30).u16(25).data());
    EXPECT_EQ(other->hits, 25u);
    EXPECT_EQ(bar->hits, 25);
    EXPECT_EQ(bar->maxHits, 30);
}

TEST_F(WorldHandlers, SkillsAndDeath) {
    // 0xFF marks an update of a single skill: number 3, value 500, base 450 and a lock byte. It
    // has no cap field, so the cap is 1000 by default.
    HandleSkills(M(0x3A, true).u8(0xFF).u16(3).u16(500).u16(450).u8(1).data());
    EXPECT_EQ(SkillTable::Get().value[3], 500);
    EXPECT_EQ(SkillTable::Get().cap[3], 1000);
    // A full list that ends at once: a skill it does not mention falls back to 0 instead of
    // keeping the 500 from above.
    HandleSkills(M(0x3A, true).u8(0).u16(0).data());
    EXPECT_EQ(SkillTable::Get().value[3], 0);
    // Action 1 does not kill the player; action 0 below does.
    HandleDeath(M(0x2C).u8(1).data());
    EXPECT_FALSE(player->IsDead());
    // War mode is switched on first, so that dying has something to turn back to peace.
    player->warMode = 1;
    HandleDeath(M(0x2C).u8(0).data());
    EXPECT_TRUE(player->IsDead()) << "the one dead flag is the player's";
    EXPECT_EQ(CApp::session().pendingWarMode, 0) << "a dead player asks for peace";
    EXPECT_EQ(MusicManager::LastSongCall().song, 42) << "the death song";
    EXPECT_EQ(MusicManager::LastSongCall().force, 1);
}

TEST_F(WorldHandlers, DeathClosesTheClosableGumpsAndTheModalGump) {
    // Both actions close the windows, although only action 0 marks the player dead. Each round
    // builds its own layer and windows, so nothing is left from the round before.
    for (const uint8_t action : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(action);
        gumptest::GumpLayer layer;
        auto* window = new gumptest::TestGump(10, 10, 20, 20);
        auto* kept = new gumptest::TestGump(40, 10, 20, 20);
        kept->closable = false;
        auto* modal = new gumptest::TestGump(80, 10, 20, 20);
        modal->closable = false;  // only the modal rule takes it away
        for (CGump* g : {static_cast<CGump*>(window), static_cast<CGump*>(kept), static_cast<CGump*>(modal)})
            CGumpManager::AddGump(g, nullptr, 0);
        CGumpManager::SetModalGump(modal);
        HandleDeath(M(0x2C).u8(action).data());
        EXPECT_EQ(CGumpManager::GetModalGump(), nullptr);
        std::vector<CGump*> left;
        // Collects the windows that are still in the list, front to back; the deleted ones are not
        // touched, since their pointers no longer lead anywhere.
        for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) left.push_back(g);
        EXPECT_EQ(left, std::vector<CGump*>{kept});
        // Brings the player back to life, so that the dead flag set by action 0 does not outlast
        // the round.
        player->SetDeadFlag(0);
    }
}

TEST_F(WorldHandlers, StatAndNameReportsFollowTheirOptions) {
    qxtest::ScopedJournalFonts journal;
    auto status = [](uint16_t strength) {
        M m(0x11, true);
        m.u32(kPlayer).text("Tessa", 30).u16(40).u16(50).u8(0).u8(1);
        m.u8(1).u16(strength).u16(20).u16(30).u16(9).u16(10).u16(11).u16(12).u32(77).u16(3).u16(60);
        HandleMobileStatus(m.data());
    };
    // Sets the first known strength. The change from unknown to 45 makes no line by itself, so the
    // lines counted below come from the later messages.
    status(45);
    Options().statReport = 0;
    status(50);
    EXPECT_EQ(TextManager::LineCount(), 0) << "StatReport off: no line";
    Options().statReport = 1;
    // A real change from 50 to 52 is needed, since an unchanged value would give no line even with
    // the option on.
    status(52);
    EXPECT_EQ(TextManager::LineCount(), 1);

    // A mobile that comes into view is asked for its name only while ShowIncomingNames is on.
    gumptest::SentMessages sent;
    auto incoming = [](uint32_t serial) {
        HandleMobileIncoming(
            M(0x78, true).u32(serial).u16(400).u16(110).u16(110).u8(0).u8(0).u16(0).u8(0).u8(1).u32(0).data());
    };
    auto nameRequests = [&sent] {
        const std::vector<uint8_t> ids = sent.Ids();
        // Counts the requests with id 0x09 among the messages sent so far, so the expected number
        // rises from 0 to 1 over the whole test.
        return std::count(ids.begin(), ids.end(), uint8_t{0x09});
    };
    Options().showIncomingNames = 0;
    incoming(0x3003);
    EXPECT_EQ(nameRequests(), 0);
    Options().showIncomingNames = 1;
    // A new serial is used, because the name is asked for when a mobile first comes into view and
    // 0x3003 is already known.
    incoming(0x3004);
    EXPECT_EQ(nameRequests(), 1);
    // The options are global, so the values changed here are put back for the tests that follow.
    ResetOptionValues();
}

TEST_F(WorldHandlers, AnIncomingMobileStandsFreeAndThePlayerRidesOnlyOnAMount) {
    auto incoming = [](uint32_t serial, uint16_t x, uint16_t y) {
        HandleMobileIncoming(
            M(0x78, true).u32(serial).u16(400).u16(x).u16(y).u8(0).u8(0).u16(0).u8(0).u8(1).u32(0).data());
    };
    // The player believes it rides, with nothing on its mount layer.
    player->mounted = 1;
    // The message is about another mobile, yet the player's mounted flag is corrected too.
    incoming(0x2002, 104, 104);
    EXPECT_EQ(player->mounted, 0);

    // A mobile that another mobile still holds (not worn there) is let go and stands in the world.
    other->Unlink();
    other->container = player;
    other->layer = 0;
    other->detached = 0;
    player->mounted = 1;
    incoming(0x2002, 105, 106);
    EXPECT_EQ(other->container, nullptr);
    EXPECT_EQ(other->detached, 0);
    EXPECT_EQ(player->mounted, 0) << "its holder rides no longer";
    bool placed = false;
    // Looks for the object itself in the list of placed objects; a cleared container alone would
    // not prove that it is in the world again.
    for (CObj* o = WorldLists::placed.head; o; o = o->placedNext) placed = placed || o == other;
    EXPECT_TRUE(placed);
}

TEST_F(WorldHandlers, GroupTextsAndOpponent) {
    // With both serials zero the text goes over the player; with a known second serial, as below,
    // it goes over that mobile.
    HandleGroupText(M(0x39).u32(0).u32(0).data());
    EXPECT_EQ(CountOverheadTexts(player), 1);
    HandleGroupText(M(0x39).u32(kPlayer).u32(0x7777).data());  // unknown: nothing
    EXPECT_EQ(CountOverheadTexts(player), 1);
    HandleGroupText(M(0x39).u32(kPlayer).u32(0x2002).data());
    EXPECT_EQ(CountOverheadTexts(other), 1);
    HandleCurrentOpponent(M(0xAA).u32(0x2002).data());
    // Asserted before the next line reads through the pointer, which would otherwise be null.
    ASSERT_NE(FindTargetGumpOf(0x2002), nullptr);
    EXPECT_EQ(FindTargetGumpOf(0x2002)->kind, 2);
    EXPECT_EQ(CObjectManager::CurrentOpponent(), 0x2002u) << "the drawing highlights the player's opponent";
    HandleAttackEnded(M(0x31).data());
    EXPECT_EQ(CObjectManager::CurrentOpponent(), 0u);
    // Sent while there is no opponent, so storing the unknown serial would show as a value other
    // than 0.
    HandleAttackAccepted(M(0x30).u32(0x7777).data());
    EXPECT_EQ(CObjectManager::CurrentOpponent(), 0u) << "an unknown serial is no opponent";
    HandleAttackAccepted(M(0x30).u32(0x2002).data());
    EXPECT_EQ(CObjectManager::CurrentOpponent(), 0x2002u);
}

TEST_F(WorldHandlers, ItemsAndMobilesOfTheServerEnterTheWorldModel) {
    HandleWorldItem(M(0x1A, true).u32(0x40000101).u16(0x0EED).u16(101).u16(102).u8(0).data());
    CDynamicObj* coins = CObjectManager::FindObject(0x40000101);
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->x, 101);
    EXPECT_EQ(coins->y, 102);
    EXPECT_EQ(coins->detached, 0);

    // A mobile with a worn item; then it moves one tile and queues the step.
    HandleMobileIncoming(M(0x78, true)
                             .u32(0x3003)
                             .u16(400)
                             .u16(104)
                             .u16(100)
                             .u8(0)
                             .u8(2)
                             .u16(0)
                             .u8(0)
                             .u8(1)
                             .u32(0x40000301)
                             .u16(0x1415)
                             .u8(5)
                             .u32(0)
                             .data());
    CDynamicObj* found = CObjectManager::FindObject(0x3003);
    ASSERT_NE(found, nullptr);
    // The worn item follows the mobile's own fields as serial, graphic and layer 5, and a zero
    // serial ends the list.
    ASSERT_TRUE(found->IsMobile());
    auto* mobile = static_cast<CMobile*>(found);
    ASSERT_NE(mobile->GetLayerItem(5), nullptr);
    EXPECT_EQ(mobile->GetLayerItem(5)->serial, 0x40000301u);
    // From x 104 to 105 in the direction it already faces, 2: a single tile, so it is walked as
    // one queued step.
    HandleMobileMoving(M(0x77).u32(0x3003).u16(400).u16(105).u16(100).u8(0).u8(2).u16(0).u8(0).u8(1).data());
    EXPECT_EQ(mobile->queuedSteps, 1);

    // Deleting releases the item; a deleted serial is not found again.
    HandleDeleteObject(M(0x1D).u32(0x40000101).data());
    EXPECT_EQ(CObjectManager::FindObject(0x40000101), nullptr);
}

TEST_F(WorldHandlers, ContainerContentsRefillTheContainer) {
    // The tile data must call this graphic a container before the item arrives, or IsContainer and
    // the later messages that fill it would fail.
    worldtest::ObjectWorld::Item(0x0E75, kTileContainer, 4);
    HandleWorldItem(M(0x1A, true).u32(0x40000201).u16(0x0E75).u16(101).u16(100).u8(0).data());
    CDynamicObj* box = CObjectManager::FindObject(0x40000201);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsContainer());
    HandleAddToContainer(
        M(0x25).u32(0x40000202).u16(0x0EED).u8(0).u16(3).u16(10).u16(20).u32(0x40000201).u16(0).data());
    ASSERT_NE(CObjectManager::FindObject(0x40000202), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000202)->container, box);

    // 0x3C replaces what the container held.
    M contents(0x3C, true);
    // The count 1 comes first, then one entry with the same fields as in 0x25: serial, graphic, a
    // byte, amount, x, y, container and hue.
    contents.u16(1).u32(0x40000203).u16(0x0EED).u8(0).u16(1).u16(5).u16(6).u32(0x40000201).u16(0);
    HandleContainerContents(contents.data());
    EXPECT_EQ(CObjectManager::FindObject(0x40000202), nullptr) << "the old contents went";
    ASSERT_NE(CObjectManager::FindObject(0x40000203), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000203)->container, box);
    // The flag must be down again once the contents have been handled.
    EXPECT_FALSE(CObjectManager::ContainerContentsFlag());
}

TEST_F(WorldHandlers, TheUpdateRangeIsThePlayersAndWhatLiesBeyondGoes) {
    // The player stands at x 100, so this item is ten tiles away and the next one two; a range of
    // 5 falls between them.
    HandleWorldItem(M(0x1A, true).u32(0x40000401).u16(0x0EED).u16(110).u16(100).u8(0).data());
    HandleWorldItem(M(0x1A, true).u32(0x40000402).u16(0x0EED).u16(102).u16(100).u8(0).data());
    ASSERT_NE(CObjectManager::FindObject(0x40000401), nullptr);
    HandleUpdateRange(M(0xC8).u8(5).data());
    EXPECT_EQ(player->GetViewRange(), 5);
    EXPECT_EQ(CObjectManager::FindObject(0x40000401), nullptr) << "ten tiles away";
    EXPECT_NE(CObjectManager::FindObject(0x40000402), nullptr);
    HandleUpdateRange(M(0xC8).u8(18).data());
    EXPECT_EQ(player->GetViewRange(), 18);
}

TEST_F(WorldHandlers, ARefusedPickUpPutsTheObjectBackWhereItWas) {
    // Stands in for the connection, so the pick-ups below have a place to send their requests.
    qxtest::RecordingWorldWire wire;
    worldtest::ObjectWorld::Item(0x0E75, kTileContainer, 4);
    HandleWorldItem(M(0x1A, true).u32(0x40000501).u16(0x0EED).u16(101).u16(100).u8(0).data());
    HandleWorldItem(M(0x1A, true).u32(0x40000502).u16(0x0E75).u16(100).u16(101).u8(0).data());
    HandleAddToContainer(
        M(0x25).u32(0x40000503).u16(0x0EED).u8(0).u16(1).u16(30).u16(40).u32(0x40000502).u16(0).data());

    // From the ground: refused, it lies where it lay.
    CObjectManager::GetObject(CObjectManager::FindObject(0x40000501), 0);
    ASSERT_EQ(CObjectManager::FindObject(0x40000501), nullptr) << "in hand";
    ASSERT_TRUE(CObjectManager::GetDragState().active);
    HandlePickUpRefused(M(0x27).u8(1).data());
    // Looked up again by serial, because a pointer taken before the pick-up need not lead to the
    // object that was put back.
    CDynamicObj* back = CObjectManager::FindObject(0x40000501);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->x, 101);
    EXPECT_EQ(back->y, 100);
    EXPECT_FALSE(back->detached);
    EXPECT_FALSE(CObjectManager::GetDragState().active);

    // From a container: back into it at its place there.
    CObjectManager::GetObject(CObjectManager::FindObject(0x40000503), 0);
    // Reason 0 here and reason 1 above both bring the object back; where it goes depends on where
    // it was picked up.
    HandlePickUpRefused(M(0x27).u8(0).data());
    CDynamicObj* inBox = CObjectManager::FindObject(0x40000503);
    ASSERT_NE(inBox, nullptr);
    EXPECT_EQ(inBox->container, CObjectManager::FindObject(0x40000502));
    // For an object in a container, x and y are its place inside it, here the (30, 40) from the
    // message that added it.
    EXPECT_EQ(inBox->x, 30);
    EXPECT_EQ(inBox->y, 40);

    // Reason 5 (already holding something): nothing comes back.
    CObjectManager::GetObject(CObjectManager::FindObject(0x40000501), 0);
    HandlePickUpRefused(M(0x27).u8(5).data());
    EXPECT_EQ(CObjectManager::FindObject(0x40000501), nullptr);
    // The drag ends even though the object does not return, so the hand is free for the next
    // pick-up.
    EXPECT_FALSE(CObjectManager::GetDragState().active);
}

// A trade partner who leaves the world ends the trade: the server hears the cancel (0x6F
// action 1 with the player's trade container) and the window goes with the partner.
TEST_F(WorldHandlers, ATradePartnerLeavingTheWorldCancelsTheTrade) {
    gumptest::GumpLayer layer;
    qxtest::RecordingWorldWire wire;
    worldtest::ObjectWorld::Item(0x0E75, kTileContainer, 4);
    HandleWorldItem(M(0x1A, true).u32(0x40000601).u16(0x0E75).u16(100).u16(101).u8(0).data());
    HandleWorldItem(M(0x1A, true).u32(0x40000602).u16(0x0E75).u16(103).u16(104).u8(0).data());
    auto* window = new CTradeGump(other, 0x40000601, 0x40000602, "Oren");
    CGumpManager::AddGump(window, nullptr, 0);
    // Remembers the window in a way that can still be asked after its deletion; the raw pointer
    // could not be used for that.
    const GumpRef<CTradeGump> ref(window);
    ASSERT_EQ(WindowHandles::Find(other->tradeGump), window);

    HandleDeleteObject(M(0x1D).u32(0x2002).data());
    // The message deleted this mobile, so the fixture's pointer is cleared before anything can use
    // it.
    other = nullptr;
    EXPECT_EQ(CObjectManager::FindObject(0x2002), nullptr);
    EXPECT_FALSE(CGump::IsAlive(ref)) << "the window went with the partner";
    // Byte 3 is the action, after the id and the two length bytes, and bytes 4 to 7 are 40 00 06
    // 01, the player's container 0x40000601. Counting shows a cancel sent twice as well as one not
    // sent.
    size_t cancels = 0;
    for (const auto& m : wire.sent)
        if (m.size() >= 8 && m[0] == 0x6F && m[3] == 1 && m[4] == 0x40 && m[5] == 0x00 && m[6] == 0x06 && m[7] == 0x01)
            ++cancels;
    EXPECT_EQ(cancels, 1u) << "the server heard the trade is off";
}

TEST_F(WorldHandlers, ServerAnimationPlaysOnTheMobile) {
    // After the serial come the action 12 and the frame count 7, the two values checked below.
    HandleAnimation(M(0x6E).u32(0x2002).u16(12).u16(7).u16(1).u8(0).u8(0).u8(2).data());
    EXPECT_EQ(other->actionActive, 1);
    EXPECT_EQ(other->action.id, 12);
    EXPECT_EQ(other->action.frameCount, 7);
}

TEST_F(WorldHandlers, MalformedMessagesAreDroppedWithAReport) {
    qxtest::ReportCapture reports;
    // Announces 500 entries but carries just four more bytes, so reading must stop at the
    // message's length and not trust the count.
    HandleContainerContents(M(0x3C, true).u16(500).u32(1).data());
    EXPECT_TRUE(reports.contains("HandleContainerContents: malformed message 0x3C"));
    // Ends after the graphic, before the place and the worn items.
    HandleMobileIncoming(M(0x78, true).u32(0x2002).u16(400).data());
    EXPECT_TRUE(reports.contains("HandleMobileIncoming: malformed message 0x78"));
    const int32_t lines = TextManager::LineCount();
    // This message is complete, but skill number 99 is outside the table, which must be treated as
    // malformed too.
    HandleSkills(M(0x3A, true).u8(0xFF).u16(99).u16(1).u16(1).u8(0).data());
    EXPECT_TRUE(reports.contains("HandleSkills: malformed message 0x3A"));
    EXPECT_EQ(TextManager::LineCount(), lines) << "no skill report for a skill this client does not know";
}

TEST_F(WorldHandlers, SemiVisibleSetNeedsAConnectionRecord) {
    // The socket lives on the stack and the record points to it, so the record is destroyed at the
    // end of the test, while the socket still exists.
    CGameSock sock;
    ShardConnection* record = Net().connections.Add("Main", &sock);
    Net().current = record;
    HandleSemiVisible(M(0xC4).u32(0x2002).u8(1).data());
    HandleSemiVisible(M(0xC4).u32(0x7777).u8(1).data());  // unknown: not kept
    EXPECT_EQ(record->semiVisible, std::set<uint32_t>{0x2002});

    // Without a current record the message changes nothing.
    Net().current = nullptr;
    HandleSemiVisible(M(0xC4).u32(0x2002).u8(0).data());
    // The serial 0xFFFFFFFF with 0 empties the whole set, as the same message shows below once the
    // record is current again.
    HandleSemiVisible(M(0xC4).u32(0xFFFFFFFF).u8(0).data());
    EXPECT_EQ(record->semiVisible, std::set<uint32_t>{0x2002});

    Net().current = record;
    HandleSemiVisible(M(0xC4).u32(0xFFFFFFFF).u8(0).data());
    EXPECT_TRUE(record->semiVisible.empty());
    // The current pointer is cleared before the record is destroyed, so it does not lead to freed
    // memory afterwards.
    Net().current = nullptr;
    Net().connections.Destroy(record);
}

}  // namespace

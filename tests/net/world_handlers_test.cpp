// The world, movement and status handlers applied to the world objects and the walk queue.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/app.h"
#include "net/movement_messages.h"
#include "net/pending_window_calls.h"
#include "net/status_messages.h"
#include "net/world_object_messages.h"
#include "support/report_capture.h"
#include "world/objects.h"
#include "world/overhead_text.h"
#include "world/pending_world_services.h"
#include "world/walk_test_world.h"
#include "world/world_objects_fixture.h"

namespace {

// A message as a handler receives it (a variable id carries its length in host order).
class M {
public:
    // A variable message reserves bytes 1-2 for its length, which data() fills in once the size is
    // known.
    explicit M(uint8_t id, bool variable = false) : variable_(variable) {
        b_.push_back(id);
        if (variable) {
            b_.push_back(0);
            b_.push_back(0);
        }
    }
    // Keeps just the low eight bits, so u16 and u32 can pass shifted values without masking. For
    // example u16(0x0EED) appends 0x0E, then 0xED.
    M& u8(uint32_t v) {
        b_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    M& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    M& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    // Writes exactly width bytes: a shorter string is padded with zeros, and a longer one is cut
    // with no terminating zero.
    M& text(const char* s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < std::strlen(s) ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    // Stamps the current total size, id and length bytes included, so it must be called after the
    // last append. The pointer is good only while this object lives and is not appended to; a
    // temporary lasts until the end of the handler call it is passed to.
    const uint8_t* data() {
        if (variable_ && b_.size() >= 3) {
            const uint16_t n = static_cast<uint16_t>(b_.size());
            uint8_t host[2];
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

constexpr uint32_t kPlayer = 0x1000;

// Puts the player at 100,100 and a second mobile, 0x2002, at 103,103, after clearing the
// application state and the recorded window calls that the handlers write to. Each test therefore
// sees only its own calls.
class WorldHandlers : public testing::Test {
protected:
    WorldHandlers() {
        CApp::resetState();
        PendingWindows::Reset();
        // Must equal the serial given to the player mobile, because the messages below address the
        // player by this number.
        CApp::state().playerSerial = kPlayer;
        player = new CPlayerMobile(kPlayer, 400, 0);
        pendingworld::Get().player = player;
        player->PlaceInWorld(100, 100, 0);
        other = new CMobile(0x2002, 400, 0);
        other->PlaceInWorld(103, 103, 0);
    }
    ~WorldHandlers() override {
        // The mobiles are released in the destructor body, which runs before the members world and
        // walk are destroyed. The global player pointer is cleared afterwards so that the next
        // test does not find a freed object.
        other->Release();
        player->Release();
        pendingworld::Get().player = nullptr;
        PendingWindows::Reset();
        CApp::resetState();
    }

    // Members are built before the constructor body, so both helpers already exist when the
    // mobiles are created and placed.
    worldtest::ObjectWorld world;
    qxtest::WalkTestWorld walk;
    CPlayerMobile* player = nullptr;
    CMobile* other = nullptr;
};

TEST_F(WorldHandlers, MoveAckAndRejectFeedTheWalkQueue) {
    // The acknowledgement below needs a step that is still waiting, so one is requested first. The
    // check on walk.sent makes sure it really went out.
    Movement::RequestStep(Movement::DirectionCode(0), Movement::RunMode::Walk, Movement::StepKind::MayMove);
    ASSERT_EQ(walk.sent.size(), 1u);
    HandleMoveAck(M(0x22).u8(0).u8(1).data());
    EXPECT_EQ(walk.cy, 99);
    EXPECT_EQ(player->notoriety, 1);
    EXPECT_TRUE(PendingWindows::WasCalled("PostEvent(10,ii,0,1)"));
    // Carries sequence 1, the place 50,60, direction 4 and height 5. The walk state takes these
    // values outright, far from where the step had led, and the queue ends up empty.
    HandleMoveReject(M(0x21).u8(1).u16(50).u16(60).u8(4).u8(5).data());
    EXPECT_EQ(walk.px, 50);
    EXPECT_EQ(walk.py, 60);
    EXPECT_EQ(walk.pz, 5);
    EXPECT_EQ(walk.facing, 4);
    EXPECT_EQ(Movement::Queue().count, 0);
}

TEST_F(WorldHandlers, PlayerUpdateForAnotherSerialIsIgnored) {
    HandlePlayerUpdate(M(0x20).u32(0x9999).u16(400).u8(0).u16(0).u8(0).u16(7).u16(8).u16(0).u8(0).u8(0).data());
    EXPECT_EQ(player->x, 100);
    // The same layout as above, now with the player's own serial. 0x80 is the flags byte, 2 the
    // direction and the closing 3 the height.
    HandlePlayerUpdate(M(0x20).u32(kPlayer).u16(401).u8(0).u16(0).u8(0x80).u16(7).u16(8).u16(0).u8(2).u8(3).data());
    EXPECT_EQ(player->x, 7);
    EXPECT_EQ(player->y, 8);
    EXPECT_EQ(player->z, 3);
    EXPECT_EQ(player->graphic, 401);
    EXPECT_EQ(player->direction, 2);
    EXPECT_EQ(player->serverFlags, 0x80);
    // Recorded calls print serials in decimal: 4096 is 0x1000, the player.
    EXPECT_TRUE(PendingWindows::WasCalled("RefreshStatusGumps(4096,1,1,1,1)"));
    EXPECT_FALSE(Movement::Queue().resyncRequested);
}

TEST_F(WorldHandlers, MobileMovingForThePlayerChangesOnlyItsFlags) {
    // The message names the place 5,6 and direction 1, but for the player just the flags byte 0x40
    // is taken over. A mobile-moving message must not pull the player away from where the walk
    // queue has put it.
    HandleMobileMoving(M(0x77).u32(kPlayer).u16(400).u16(5).u16(6).u8(0).u8(0).u16(0).u8(0x40).u8(1).data());
    EXPECT_EQ(player->x, 100);
    EXPECT_EQ(player->serverFlags, 0x40);
    // An unknown serial is dropped without asking anything.
    HandleMobileMoving(M(0x77).u32(0x7777).u16(400).u16(5).u16(6).u8(0).u8(0).u16(0).u8(0).u8(1).data());
}

TEST_F(WorldHandlers, WorldItemForThePlayerAndDeleteOfThePlayerChangeNothing) {
    HandleWorldItem(M(0x1A, true).u32(kPlayer).u16(0x0EED).u16(1).u16(2).u8(0).data());
    HandleDeleteObject(M(0x1D).u32(kPlayer).data());
    // The player object is read again after the delete message, so the handler must have left it
    // alive and registered.
    EXPECT_EQ(pendingworld::GetPlayer(), player);
    EXPECT_EQ(player->x, 100);
}

TEST_F(WorldHandlers, FollowTexts) {
    // A second serial other than zero starts following. One text appears over the player and one
    // over the followed mobile, and the walk queue is switched to acknowledged steps only.
    HandleFollow(M(0x15).u32(0).u32(0x2002).data());
    EXPECT_EQ(CountOverheadTexts(player), 1);
    EXPECT_EQ(CountOverheadTexts(other), 1);
    EXPECT_TRUE(PendingWindows::SessionValues().following);
    EXPECT_EQ(PendingWindows::SessionValues().lastSpeakerName, "???");
    EXPECT_TRUE(Movement::Queue().acknowledgedOnly);
    // Two zero serials end the following: the player gets one more text, and both flags go back to
    // false.
    HandleFollow(M(0x15).u32(0).u32(0).data());
    EXPECT_EQ(CountOverheadTexts(player), 2);
    EXPECT_FALSE(PendingWindows::SessionValues().following);
    EXPECT_FALSE(Movement::Queue().acknowledgedOnly);
}

TEST_F(WorldHandlers, StatusReportsStatChangesOfThePlayer) {
    // Builds a form 1 status in which strength is the one value that varies, so any reported stat
    // change must come from it.
    auto status = [](uint16_t strength) {
        M m(0x11, true);
        m.u32(kPlayer).text("Tessa", 30).u16(40).u16(50).u8(0).u8(1);
        m.u8(1).u16(strength).u16(20).u16(30).u16(9).u16(10).u16(11).u16(12).u32(77).u16(3).u16(60);
        HandleMobileStatus(m.data());
    };
    status(45);  // the stored -1 after login: no line
    EXPECT_FALSE(PendingWindows::WasCalled("SystemLine"));
    EXPECT_EQ(player->strength, 45);
    // The first report left 45 as the stored value, so this one differs by 50 - 45 = 5 and
    // produces the line.
    status(50);
    EXPECT_TRUE(PendingWindows::WasCalled("SystemLine(Your strength has changed by 5.  It is now 50.,368,3)"));
    EXPECT_EQ(player->stamina, 9u);
    EXPECT_EQ(player->maxStamina, 10u);
    // Form 1 carries neither a stat cap nor a follower limit, so the record falls back to 225 and
    // 5.
    EXPECT_EQ(StatusRecord().statCap, 225);
    EXPECT_EQ(StatusRecord().maxFollowers, 5);
    EXPECT_STREQ(StatusRecord().name, "Tessa");
}

TEST_F(WorldHandlers, StatusOfAnUnknownMobileDeletesTheTargetGumps) {
    // The fixture holds 0x1000 and 0x2002 only, so 0x5555 finds no mobile.
    HandleMobileStatus(M(0x11, true).u32(0x5555).text("X", 30).u16(1).u16(2).u8(0).u8(0).data());
    EXPECT_TRUE(PendingWindows::WasCalled("DeleteAllTargetGumps()"));
}

TEST_F(WorldHandlers, StaminaReachesTheWalkRules) {
    // The maximum comes before the current value on the wire: 50 is the maximum and 1 what is
    // left.
    HandleStamina(M(0xA3).u32(kPlayer).u16(50).u16(1).data());
    EXPECT_EQ(player->stamina, 1u);
    EXPECT_EQ(player->maxStamina, 50u);
    EXPECT_TRUE(PendingWindows::WasCalled("RefreshStatusGumps(4096,1,1,0,0)"));
    HandleHits(M(0xA1).u32(0x2002).u16(30).u16(25).data());
    EXPECT_EQ(other->hits, 25u);
    // Another mobile's hits go to its target gump and not to the status gumps. 8194 is 0x2002,
    // followed by maximum and current.
    EXPECT_TRUE(PendingWindows::WasCalled("SetTargetGumpHits(8194,30,25)"));
}

TEST_F(WorldHandlers, SkillsAndDeath) {
    // Form 0xFF updates one skill, with the index taken as sent. It has no cap field, so the cap
    // becomes 1000.
    HandleSkills(M(0x3A, true).u8(0xFF).u16(3).u16(500).u16(450).u8(1).data());
    EXPECT_EQ(PendingWindows::Skills().value[3], 500);
    EXPECT_EQ(PendingWindows::Skills().cap[3], 1000);
    // Form 0 is a list, and this one ends at once with number 0. The value of 500 stored just
    // before goes back to 0, so a list also resets skills it doesn't name.
    HandleSkills(M(0x3A, true).u8(0).u16(0).data());
    EXPECT_EQ(PendingWindows::Skills().value[3], 0);
    // The byte 1 closes the modal gump but does not mark the player as dead; the byte 0 further
    // down does.
    HandleDeath(M(0x2C).u8(1).data());
    EXPECT_TRUE(PendingWindows::WasCalled("DeleteModalGump()"));
    EXPECT_FALSE(PendingWindows::SessionValues().playerDead);
    HandleDeath(M(0x2C).u8(0).data());
    EXPECT_TRUE(PendingWindows::SessionValues().playerDead);
    EXPECT_TRUE(PendingWindows::WasCalled("PlaySong(42)"));
}

TEST_F(WorldHandlers, GroupTextsAndOpponent) {
    // With both serials zero the text goes over the player. With the player first and a known
    // mobile second, it goes over that mobile.
    HandleGroupText(M(0x39).u32(0).u32(0).data());
    EXPECT_EQ(CountOverheadTexts(player), 1);
    HandleGroupText(M(0x39).u32(kPlayer).u32(0x7777).data());  // unknown: nothing
    EXPECT_EQ(CountOverheadTexts(player), 1);
    HandleGroupText(M(0x39).u32(kPlayer).u32(0x2002).data());
    EXPECT_EQ(CountOverheadTexts(other), 1);
    HandleCurrentOpponent(M(0xAA).u32(0x2002).data());
    EXPECT_TRUE(PendingWindows::WasCalled("OpenAttackTargetGump(8194)"));
}

TEST_F(WorldHandlers, MalformedMessagesAreDroppedWithAReport) {
    qxtest::ReportCapture reports;
    // The count promises 500 records, but only four bytes follow it.
    HandleContainerContents(M(0x3C, true).u16(500).u32(1).data());
    EXPECT_TRUE(reports.contains("HandleContainerContents: malformed message 0x3C"));
    HandleMobileIncoming(M(0x78, true).u32(0x2002).u16(400).data());
    EXPECT_TRUE(reports.contains("HandleMobileIncoming: malformed message 0x78"));
    // The message has its full length but names skill 99, which lies past the table. It is dropped
    // before any change is reported.
    HandleSkills(M(0x3A, true).u8(0xFF).u16(99).u16(1).u16(1).u8(0).data());
    EXPECT_TRUE(reports.contains("HandleSkills: malformed message 0x3A"));
    EXPECT_EQ(PendingWindows::CountCalls("ReportSkillChange"), 0u);
}

// There is no expectation here: returning normally from both calls is the whole check.
TEST_F(WorldHandlers, SemiVisibleSetNeedsAConnectionRecord) {
    // Without a current record the message changes nothing and does not crash.
    HandleSemiVisible(M(0xC4).u32(0x2002).u8(1).data());
    HandleSemiVisible(M(0xC4).u32(0xFFFFFFFF).u8(0).data());
}

}  // namespace

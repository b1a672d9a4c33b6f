// The update range: requests clamped to 5..18 and throttled to one per 750 ms, the server's
// range clamped to what the draw window holds, the automatic range that stops asking a server
// that caps it, the info line and the out-of-range colouring switch.
#include <gtest/gtest.h>

#include "support/journal_lines.h"
#include "support/fake_clock.h"
#include "support/objmgr_fixture.h"

namespace {

using namespace objmgrtest;

class UpdateRangeTest : public ObjMgrTest {
protected:
    // The ranges of the 0xC8 requests sent so far.
    std::vector<int> Requests() const {
        std::vector<int> out;
        for (const auto& m : sent)
            if (m.size() == 2 && m[0] == 0xC8) out.push_back(m[1]);
        return out;
    }
    qxtest::FakeClock clock{10000};
};

TEST_F(UpdateRangeTest, RequestsAreClampedAndThrottled) {
    SetUpdateRange(40);
    EXPECT_TRUE(Requests().empty()) << "18 is the range in effect already";
    SetUpdateRange(2);
    EXPECT_EQ(Requests(), std::vector<int>{5});
    EXPECT_FALSE(UpdateRange::Get().automatic);

    clock.advance(100);
    IncreaseUpdateRange();
    EXPECT_EQ(Requests(), std::vector<int>{5}) << "within 750 ms of the last request";
    EXPECT_TRUE(UpdateRange::Get().pending);
    clock.advance(650);
    UpdateRangeTick();
    EXPECT_EQ(Requests(), std::vector<int>{5}) << "750 ms exactly is still too soon";
    clock.advance(1);
    UpdateRangeTick();
    EXPECT_EQ(Requests(), (std::vector<int>{5, 6}));
    EXPECT_FALSE(UpdateRange::Get().pending);
}

TEST_F(UpdateRangeTest, MacroActionsMoveTheDesiredRange) {
    struct Case {
        void (*action)();
        int want;
    };
    const Case cases[] = {
        {&MinUpdateRange, 5}, {&IncreaseUpdateRange, 6}, {&MaxUpdateRange, 18}, {&DecreaseUpdateRange, 17}};
    for (const Case& c : cases) {
        clock.advance(1000);
        c.action();
        EXPECT_EQ(UpdateRange::Get().desiredRange, c.want);
        ASSERT_FALSE(Requests().empty());
        EXPECT_EQ(Requests().back(), c.want);
        SetUpdateRangeFromServer(c.want);
    }
    clock.advance(1000);
    ModifyUpdateRange(-20);
    EXPECT_EQ(Requests().back(), 5);
}

TEST_F(UpdateRangeTest, NothingIsRequestedOutsideTheWorld) {
    player->Unlink();
    SetUpdateRange(9);
    UpdateRangeTick();
    EXPECT_TRUE(Requests().empty());
    player->PlaceInWorld(kCentre, kCentre, 0);
    UpdateRangeTick();
    EXPECT_EQ(Requests(), std::vector<int>{9});
}

TEST_F(UpdateRangeTest, TheServersRangeIsClampedToTheDrawWindow) {
    SetUpdateRangeFromServer(40);
    EXPECT_EQ(player->GetViewRange(), UpdateRange::kMax);
    SetUpdateRangeFromServer(255);
    EXPECT_EQ(player->GetViewRange(), UpdateRange::kMax);
    SetUpdateRangeFromServer(7);
    EXPECT_EQ(player->GetViewRange(), 7);
    EXPECT_EQ(RangeInEffect(), 7);
}

TEST_F(UpdateRangeTest, TheAutomaticRangeDoesNotPesterAServerThatCapsIt) {
    // The server starts the session with 15; a 640-pixel screen wants 18.
    SetUpdateRangeFromServer(15);
    UpdateRangeTick();
    EXPECT_EQ(Requests(), std::vector<int>{18});
    // It answers with 15 again: its cap. The automatic range settles there.
    SetUpdateRangeFromServer(15);
    for (int i = 0; i < 40; ++i) {
        clock.advance(75);
        UpdateRangeTick();
    }
    EXPECT_EQ(Requests(), std::vector<int>{18});
    EXPECT_EQ(UpdateRange::Get().serverCap, 15);
    // The user may still ask for more.
    MaxUpdateRange();
    EXPECT_EQ(Requests(), (std::vector<int>{18, 18}));
    // A new session forgets the cap.
    ResetUpdateRange();
    EXPECT_EQ(UpdateRange::Get().serverCap, -1);
}

TEST_F(UpdateRangeTest, InfoLineTellsDesiredAndCurrent) {
    qxtest::ScopedJournalFonts journal;
    UpdateRangeInfo();
    EXPECT_EQ(qxtest::JournalText(*TextManager::Newest()), "Current update range is 18");
    SetUpdateRange(9);
    UpdateRangeInfo();
    EXPECT_EQ(qxtest::JournalText(*TextManager::Newest()), "Desired update range is 9, current is 18");
}

TEST_F(UpdateRangeTest, ColouringSwitchesFollowTheirNames) {
    EXPECT_TRUE(GetColorOutOfRange());
    ToggleRangeColor();
    EXPECT_FALSE(GetColorOutOfRange());
    EnableRangeColor();
    EXPECT_TRUE(GetColorOutOfRange());
    DisableRangeColor();
    EXPECT_FALSE(GetColorOutOfRange());
    SetColorOutOfRange(true);
    EXPECT_TRUE(GetColorOutOfRange());
}

}  // namespace

// The fighting style window: how it shows the stored style, how its sliders read back, how the
// style choices behave, and the war-mode message its Apply and OK send.
#include <gtest/gtest.h>

#include "support/control_fixture.h"
#include "app/app.h"
#include "gumps/gump_buttons.h"
#include "windows/fighting_gump.h"

namespace {

using gumptest::ControlLayer;
using gumptest::ScopedPlayer;
using gumptest::SentMessages;

class FightingWindow : public testing::Test {
protected:
    FightingWindow() { CApp::session().fightingStyle = FightingStyle{}; }
    ~FightingWindow() override { CApp::session().fightingStyle = FightingStyle{}; }

    // The one war-mode message sent so far.
    std::vector<uint8_t> SentWarMode() const {
        std::vector<uint8_t> found;
        for (const auto& m : sent.All())
            if (m[0] == 0x72) found = m;
        return found;
    }

    ControlLayer layer;
    ScopedPlayer player;
    SentMessages sent;
};

TEST_F(FightingWindow, ANeverSetStyleShowsThePlainChoiceAndAppliesZeros) {
    auto* window = OpenFightingGumpFromRecord(40, 50, false);
    EXPECT_EQ(CFightingGump::Current(), window);
    EXPECT_EQ(window->plainStyle->currentFrame, 1);
    EXPECT_EQ(window->sliderStyle->currentFrame, 0);
    EXPECT_FALSE(window->firstSlider->visible);
    EXPECT_EQ(window->firstSlider->x, CFightingGump::kTrackStart);
    player->warMode = 1;
    CFightingGump::OnApply(window);
    EXPECT_EQ(SentWarMode(), (std::vector<uint8_t>{0x72, 1, 0, 0, 0})) << "the war flag as it is now";
    EXPECT_EQ(CApp::session().fightingStyle.style, 0);
    EXPECT_EQ(CFightingGump::Current(), window) << "Apply keeps the window";
    CFightingGump::OnOK(window);
    EXPECT_EQ(CFightingGump::Current(), nullptr);
}

TEST_F(FightingWindow, StoredValuesPlaceTheThumbsAndComeBackUnchanged) {
    struct Case {
        int32_t stored;
        int32_t thumbX;
    };
    // 10 sits at 102, which would read back as 9: an unmoved thumb keeps its stored value.
    for (const Case c : {Case{100, 197}, Case{10, 102}, Case{1, 93}, Case{0, 92}}) {
        CApp::session().fightingStyle = FightingStyle{1, c.stored, c.stored};
        auto* window = new CFightingGump(0, 0);
        CGumpManager::AddGump(window, nullptr, 0);
        EXPECT_EQ(window->firstSlider->x, c.thumbX) << c.stored;
        EXPECT_TRUE(window->firstSlider->visible);
        CFightingGump::OnOK(window);
        EXPECT_EQ(CApp::session().fightingStyle.first, c.stored);
        EXPECT_EQ(CApp::session().fightingStyle.second, c.stored);
    }
    // A moved thumb is read from where it stands.
    CApp::session().fightingStyle = FightingStyle{1, 10, 0};
    auto* window = new CFightingGump(0, 0);
    CGumpManager::AddGump(window, nullptr, 0);
    CFightingGump::OnFirstRight(window);
    CFightingGump::OnApply(window);
    EXPECT_EQ(CApp::session().fightingStyle.first, (103 - 92) * 100 / 105);
    EXPECT_EQ(SentWarMode(), (std::vector<uint8_t>{0x72, 0, 1, 10, 0}));
}

TEST_F(FightingWindow, ChoicesStayCheckedAndArrowsStopAtTheTrackEnds) {
    CApp::session().fightingStyle = FightingStyle{1, 100, 0};
    auto* window = new CFightingGump(0, 0);
    CGumpManager::AddGump(window, nullptr, 0);
    // Clicking the checked choice again leaves it checked.
    window->sliderStyle->currentFrame = 0;
    window->HandleChildChanged(window->sliderStyle);
    EXPECT_EQ(window->sliderStyle->currentFrame, 1);
    EXPECT_TRUE(window->firstSlider->visible);
    // The arrows stop at the ends.
    CFightingGump::OnFirstRight(window);
    EXPECT_EQ(window->firstSlider->x, CFightingGump::kTrackEnd);
    CFightingGump::OnSecondLeft(window);
    EXPECT_EQ(window->secondSlider->x, CFightingGump::kTrackStart);
    // Reset chooses the plain style: the sliders hide and the arrows do nothing, nothing is sent.
    CFightingGump::OnReset(window);
    EXPECT_EQ(window->plainStyle->currentFrame, 1);
    EXPECT_EQ(window->sliderStyle->currentFrame, 0);
    EXPECT_FALSE(window->firstSlider->visible);
    CFightingGump::OnFirstLeft(window);
    EXPECT_EQ(window->firstSlider->x, CFightingGump::kTrackEnd);
    EXPECT_TRUE(SentWarMode().empty());
    // Choosing the slider style again shows them.
    window->sliderStyle->currentFrame = 1;
    window->HandleChildChanged(window->sliderStyle);
    EXPECT_EQ(window->plainStyle->currentFrame, 0);
    EXPECT_TRUE(window->secondSlider->visible);
}

TEST_F(FightingWindow, AMinimisedRecordReopensMinimisedAtItsPlace) {
    auto* window = OpenFightingGumpFromRecord(300, 200, true);
    EXPECT_TRUE(window->minimized);
    EXPECT_EQ(window->x, 300);
    EXPECT_EQ(window->y, 200);
}

}  // namespace

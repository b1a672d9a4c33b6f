#include <gtest/gtest.h>

#include "core/speech_budget.h"
#include "session_fixture.h"
#include "support/fake_clock.h"

namespace {

class SpeechBudgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        qxtest::ResetSessionCore();
        SpeechBudget().lastDecayTick = clock.tickMillis();
    }
    void TearDown() override { qxtest::ResetSessionCore(); }

    // One world step: the decay, then the release.
    void Step(uint32_t ms) {
        clock.advance(ms);
        CApp::DecaySpeechBudget();
        CApp::ReleaseQueuedSpeech();
    }
    size_t Sent() const {
        size_t n = 0;
        for (const auto& c : PendingServices::Calls())
            if (c.rfind("SendSpeech(", 0) == 0 || c.rfind("SendUnicodeSpeech(", 0) == 0) ++n;
        return n;
    }

    qxtest::FakeClock clock;
};

TEST_F(SpeechBudgetTest, LongLineGoesAtOnceAndTheNextWaitsForTheDecay) {
    SpeechBudget().budget = 29;
    PendingServices::SendSpeech(std::string(200, 'a').c_str(), 0, 0);
    EXPECT_EQ(SpeechBudget().budget, 229);
    EXPECT_EQ(Sent(), 1u);

    PendingServices::SendSpeech("next", 0, 0);
    EXPECT_EQ(SpeechBudget().queue.size(), 1u);
    // 200 units at 30 a second take 6666.7 ms to drain.
    uint32_t waited = 0;
    while (Sent() < 2 && waited < 20000) {
        Step(50);
        waited += 50;
    }
    EXPECT_EQ(waited, 6700u);
}

TEST_F(SpeechBudgetTest, DelayShownCountsTheQueuedText) {
    SpeechBudget().budget = 40;
    CApp::QueueSpeech(std::string(20, 'q').c_str(), 0, 0);
    PendingServices::SendSpeech("hello", 0, 0);
    EXPECT_TRUE(PendingServices::WasCalled("TextManager::SystemMessage([Spam detected, speech queued for 1 seconds],0,3)"));
    EXPECT_EQ(SpeechBudget().queue.size(), 2u);
}

TEST_F(SpeechBudgetTest, QueuedLinesLeaveInOrderMixed) {
    SpeechBudget().budget = 100;
    PendingServices::SendSpeech("one", 1, 2);
    PendingServices::SendUnicodeSpeech(u"two", 3, 4);
    PendingServices::SendSpeech("three", 5, 6);
    EXPECT_EQ(Sent(), 0u);
    ASSERT_EQ(SpeechBudget().queue.size(), 3u);
    EXPECT_EQ(SpeechBudget().queue.front().value1, 1);
    for (int i = 0; i < 200 && Sent() < 3; ++i) Step(50);
    std::vector<std::string> sent;
    for (const auto& c : PendingServices::Calls())
        if (c.find("Speech(") != std::string::npos && c.rfind("Send", 0) == 0) sent.push_back(c);
    EXPECT_EQ(sent, (std::vector<std::string>{"SendSpeech(one)", "SendUnicodeSpeech(two)", "SendSpeech(three)"}));
    // Several short lines leave in one step once the budget allows it.
    EXPECT_TRUE(SpeechBudget().queue.empty());
}

TEST_F(SpeechBudgetTest, SmallLimitsStillLetSpeechOut) {
    for (int32_t limit : {1, 0, -5}) {
        qxtest::ResetSessionCore();
        SpeechBudget().lastDecayTick = clock.tickMillis();
        SpeechBudget().spamLimit = limit;
        PendingServices::SendSpeech("hi", 0, 0);   // budget 0 is below the effective limit 1
        PendingServices::SendSpeech("there", 0, 0);  // queued; shows a delay without dividing by zero
        EXPECT_EQ(Sent(), 1u) << limit;
        EXPECT_TRUE(PendingServices::WasCalled("TextManager::SystemMessage([Spam detected")) << limit;
        // Two units at one a second, decayed in 50 ms steps: none of it may be lost.
        for (int i = 0; i < 60 && Sent() < 2; ++i) Step(50);
        EXPECT_EQ(Sent(), 2u) << limit;
    }
}

TEST_F(SpeechBudgetTest, DecayNeverGoesBelowZeroAndSurvivesTickWrap) {
    clock.setTick(0xFFFFFF00u);
    SpeechBudget().lastDecayTick = 0xFFFFFF00u;
    SpeechBudget().budget = 10;
    Step(0x200);  // wraps the 32-bit tick
    EXPECT_EQ(SpeechBudget().budget, 0);
    Step(100000);
    EXPECT_EQ(SpeechBudget().budget, 0);
}

}  // namespace

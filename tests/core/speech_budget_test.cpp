#include <gtest/gtest.h>

#include "app/app.h"
#include "core/speech_budget.h"
#include "net/speech_senders.h"
#include "support/session_fixture.h"
#include "support/fake_clock.h"
#include "support/journal_lines.h"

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
    size_t Sent() const { return server.WithId(0xAD).size(); }
    // The texts of the speech messages sent, in order (plain form: UTF-16 after byte 12).
    std::vector<std::string> SentTexts() const {
        std::vector<std::string> out;
        for (const auto& m : server.WithId(0xAD)) {
            std::string t;
            for (size_t i = 12; i + 1 < m.size() && (m[i] || m[i + 1]); i += 2) t += static_cast<char>(m[i + 1]);
            out.push_back(t);
        }
        return out;
    }

    qxtest::FakeClock clock;
    qxtest::SentToServer server;
    qxtest::ScopedJournalFonts fonts;
};

TEST_F(SpeechBudgetTest, LongLineGoesAtOnceAndTheNextWaitsForTheDecay) {
    SpeechBudget().budget = 29;
    SendSpeech(std::string(200, 'a').c_str(), 200, 0);
    EXPECT_EQ(SpeechBudget().budget, 229);
    EXPECT_EQ(Sent(), 1u);

    SendSpeech("next", 4, 0);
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
    SendSpeech("hello", 5, 0);
    EXPECT_TRUE(qxtest::JournalHas("[Spam detected, speech queued for 1 seconds]"));
    EXPECT_EQ(SpeechBudget().queue.size(), 2u);
}

TEST_F(SpeechBudgetTest, QueuedLinesLeaveInOrderMixed) {
    SpeechBudget().budget = 100;
    SendSpeech("one", 3, 0);
    SendUnicodeSpeech(u"two", 3, 8);
    SendSpeech("three", 5, 9);
    EXPECT_EQ(Sent(), 0u);
    ASSERT_EQ(SpeechBudget().queue.size(), 3u);
    EXPECT_EQ(SpeechBudget().queue.front().value1, 3);  // the length, then the type
    EXPECT_EQ(SpeechBudget().queue.back().value2, 9);
    for (int i = 0; i < 200 && Sent() < 3; ++i) Step(50);
    EXPECT_EQ(SentTexts(), (std::vector<std::string>{"one", "two", "three"}));
    // Several short lines leave in one step once the budget allows it.
    EXPECT_TRUE(SpeechBudget().queue.empty());
}

TEST_F(SpeechBudgetTest, SmallLimitsStillLetSpeechOut) {
    for (int32_t limit : {1, 0, -5}) {
        qxtest::ResetSessionCore();
        SpeechBudget().lastDecayTick = clock.tickMillis();
        SpeechBudget().spamLimit = limit;
        TextManager::startup();  // an empty journal for each limit
        const size_t before = Sent();
        SendSpeech("hi", 2, 0);     // budget 0 is below the effective limit 1
        SendSpeech("there", 5, 0);  // queued; shows a delay without dividing by zero
        EXPECT_EQ(Sent() - before, 1u) << limit;
        EXPECT_TRUE(qxtest::JournalHas("[Spam detected")) << limit;
        // Two units at one a second, decayed in 50 ms steps: none of it may be lost.
        for (int i = 0; i < 60 && Sent() - before < 2; ++i) Step(50);
        EXPECT_EQ(Sent() - before, 2u) << limit;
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

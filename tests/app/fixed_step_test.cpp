// The main loop's fixed step: the thresholds at one and two step lengths, FrameSkipping's
// catch-up tick, the wrapping tick, and passes driven on a fake clock.
#include <gtest/gtest.h>

#include "core/app_tick.h"
#include "app/main_loop.h"
#include "platform/events.h"
#include "support/fake_clock.h"

namespace {

struct StepCase {
    uint32_t elapsed;
    FrameSkipping skipping;
    bool catchUp;
    bool tick;
    bool clockToNow;  // else the clock advances by exactly one step (when a tick ran)
};

class FixedStepTable : public testing::TestWithParam<StepCase> {};

TEST_P(FixedStepTable, DecidesTicksAndTheNextStepClock) {
    const StepCase& c = GetParam();
    const uint32_t stepClock = 10'000;
    const uint32_t now = stepClock + c.elapsed;
    const FixedStepPlan plan = PlanFixedStep(now, stepClock, 50, c.skipping);
    EXPECT_EQ(plan.catchUpTick, c.catchUp);
    EXPECT_EQ(plan.tick, c.tick);
    if (!c.tick)
        EXPECT_EQ(plan.stepClock, stepClock);
    else if (c.clockToNow)
        EXPECT_EQ(plan.stepClock, now);
    else
        EXPECT_EQ(plan.stepClock, stepClock + 50);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, FixedStepTable,
                         testing::Values(StepCase{0, FrameSkipping::Off, false, false, false},
                                         StepCase{49, FrameSkipping::Off, false, false, false},
                                         StepCase{49, FrameSkipping::On, false, false, false},
                                         StepCase{50, FrameSkipping::Off, false, true, false},
                                         StepCase{50, FrameSkipping::On, false, true, false},
                                         StepCase{99, FrameSkipping::Off, false, true, false},
                                         StepCase{99, FrameSkipping::On, false, true, false},
                                         StepCase{100, FrameSkipping::Off, false, true, true},
                                         StepCase{100, FrameSkipping::On, true, true, true},
                                         StepCase{5000, FrameSkipping::On, true, true, true}));

TEST(FixedStep, ElapsedTimeSurvivesTheTickWrap) {
    // 30 ms before the wrap to 30 ms after it: 60 ms elapsed, one step.
    const FixedStepPlan plan = PlanFixedStep(30u, 0xFFFFFFFFu - 29u, 50, FrameSkipping::Off);
    EXPECT_TRUE(plan.tick);
    EXPECT_FALSE(plan.catchUpTick);
    EXPECT_EQ(plan.stepClock, 20u);  // advanced by 50, wrapping as well

    const FixedStepPlan early = PlanFixedStep(10u, 0xFFFFFFFFu - 29u, 50, FrameSkipping::Off);
    EXPECT_FALSE(early.tick);  // 40 ms: not yet, and not a huge "negative" time either

    // Across the wrap the tick difference counts one less (TickDelta): 50 ms of ticks from
    // 20 before the wrap to 30 after it are 49, not yet a step.
    EXPECT_FALSE(PlanFixedStep(30u, 0xFFFFFFFFu - 19u, 50, FrameSkipping::Off).tick);
    EXPECT_TRUE(PlanFixedStep(31u, 0xFFFFFFFFu - 19u, 50, FrameSkipping::Off).tick);
}

TEST(FixedStep, AHugeStepLengthDoesNotOverflowTheDoubledThreshold) {
    const FixedStepPlan plan = PlanFixedStep(0xF0000000u, 0, 0x90000000u, FrameSkipping::On);
    EXPECT_TRUE(plan.tick);
    EXPECT_FALSE(plan.catchUpTick);
}

class MainLoopPasses : public testing::Test {
protected:
    void SetUp() override {
        qxp::ClearMessageQueue();
        MainLoop::Reset();
        SessionTick::Reset();
        MainLoop::SetIdleWait(MainLoop::IdleWait::Spin);
        MainLoop::Begin();
    }
    void TearDown() override {
        MainLoop::Reset();
        SessionTick::Reset();
        qxp::ClearMessageQueue();
    }
    bool Pass() {
        int code = -1;
        return MainLoop::RunPass(code);
    }
    qxtest::FakeClock clock{5000};
};

TEST_F(MainLoopPasses, OneTickPerStepAndTheClockAdvancesByOneStep) {
    ASSERT_TRUE(Pass());
    EXPECT_EQ(MainLoop::GetCounts().ticks, 0u);
    clock.advance(49);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(MainLoop::GetCounts().ticks, 0u);
    clock.advance(1);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(MainLoop::GetCounts().ticks, 1u);
    EXPECT_EQ(MainLoop::StepClock(), 5050u);
    // 99 ms after the step clock: one tick, the clock moves by exactly 50.
    clock.advance(99);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(MainLoop::GetCounts().ticks, 2u);
    EXPECT_EQ(MainLoop::StepClock(), 5100u);
    // The 49 ms left over are kept: one more millisecond makes the next step due.
    clock.advance(1);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(MainLoop::GetCounts().ticks, 3u);
}

TEST_F(MainLoopPasses, FallingBehindDropsTheMissedTime) {
    clock.advance(1000);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(MainLoop::GetCounts().ticks, 1u);
    EXPECT_EQ(MainLoop::GetCounts().catchUpTicks, 0u);  // FrameSkipping is off by default
    EXPECT_EQ(MainLoop::StepClock(), 6000u);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(MainLoop::GetCounts().ticks, 1u);
}

TEST_F(MainLoopPasses, TheQuitMessageEndsTheLoopWithItsCode) {
    qxp::PostMessage(qxp::WM_PAINT);
    qxp::PostQuitMessage(7);
    qxp::PostMessage(qxp::WM_PAINT);  // never reached
    int code = -1;
    EXPECT_FALSE(MainLoop::RunPass(code));
    EXPECT_EQ(code, 7);
    EXPECT_EQ(MainLoop::GetCounts().messages, 1u);
}

TEST_F(MainLoopPasses, EveryWaitingMessageIsHandledInOnePass) {
    for (int i = 0; i < 5; ++i) qxp::PostMessage(qxp::WM_PAINT);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(MainLoop::GetCounts().messages, 5u);
}

}  // namespace

// The session tick: the clocks, the GUI step threshold (33 ms), the world step threshold
// (76 ms), the game clock, the catch-up tick and the action-delay countdown.
#include <gtest/gtest.h>

#include "app/session_tick.h"
#include "support/fake_clock.h"

namespace {

// A wall time whose millisecond clock (file-time milliseconds, low 32 bits) reads `millis`.
uint64_t WallForMillis(uint32_t millis) {
    const uint64_t base = 1'700'000'000'000ull;
    // The difference is taken modulo 2^32, so it is the forward distance from the base's clock
    // reading to the wanted one. Adding it lands on that reading at or after the base, even when
    // millis is the smaller number.
    return base + static_cast<uint32_t>(millis - MillisClockFromUnixMillis(base));
}

class SessionTickTest : public testing::Test {
protected:
    // The tick's state outlives a fixture object, so it is reset on both sides: no test inherits
    // clocks or a countdown from another, and none leaves them behind.
    void SetUp() override { SessionTick::Reset(); }
    void TearDown() override { SessionTick::Reset(); }
};

TEST_F(SessionTickTest, MillisecondClockCountsFromTheFileTimeEpoch) {
    // 1970-01-01 is 11644473600000 ms after 1601-01-01; the clock keeps the low 32 bits.
    EXPECT_EQ(MillisClockFromUnixMillis(0), static_cast<uint32_t>(11644473600000ull));
    EXPECT_EQ(MillisClockFromUnixMillis(WallForMillis(123456)), 123456u);
}

TEST_F(SessionTickTest, TheFirstTickRunsEveryStepAndStoresTheClocks) {
    qxtest::FakeClock clock(1000, WallForMillis(5'000'000));
    const TickOutcome out = SessionTick::Run(0);
    EXPECT_TRUE(out.guiStep);
    EXPECT_TRUE(out.secondPassed);
    EXPECT_TRUE(out.worldStep);
    EXPECT_TRUE(out.frameDrawn);
    EXPECT_EQ(GetCurrentMillis(), 5'000'000u);
    // The seconds are the wall time's own, counted from 1970, not the 32-bit millisecond clock
    // divided by 1000.
    EXPECT_EQ(GetCurrentSeconds(), static_cast<uint32_t>(WallForMillis(5'000'000) / 1000));
}

TEST_F(SessionTickTest, GuiStepNeedsMoreThan32Milliseconds) {
    qxtest::FakeClock clock(1000, WallForMillis(5'000'000));
    SessionTick::Run(0);
    clock.advance(32);
    EXPECT_FALSE(SessionTick::Run(0).guiStep);
    clock.advance(1);  // 33 ms since the last GUI step
    EXPECT_TRUE(SessionTick::Run(0).guiStep);
    // This makes 65 ms since the first tick but only 32 since the last GUI step, so no step is
    // due.
    clock.advance(32);  // measured from the step just run
    EXPECT_FALSE(SessionTick::Run(0).guiStep);
}

TEST_F(SessionTickTest, WorldStepNeedsMoreThan75Milliseconds) {
    qxtest::FakeClock clock(1000, WallForMillis(5'000'000));
    SessionTick::Run(0);
    // 75 ms is past the GUI threshold but one short of the world's, which separates the two steps
    // in a single call.
    clock.advance(75);
    const TickOutcome at75 = SessionTick::Run(0);
    EXPECT_TRUE(at75.guiStep);
    EXPECT_FALSE(at75.worldStep);
    EXPECT_FALSE(at75.frameDrawn);
    // The call at 75 ms ran no world step, so it did not restart the world's interval: one more
    // millisecond is enough.
    clock.advance(1);  // 76 ms since the last world step
    EXPECT_TRUE(SessionTick::Run(0).worldStep);
}

TEST_F(SessionTickTest, AtFiftyMillisecondCallsTheWorldStepsRunEverySecondCall) {
    qxtest::FakeClock clock(1000, WallForMillis(5'000'000));
    SessionTick::Run(0);
    int gui = 0;
    int world = 0;
    for (int i = 0; i < 20; ++i) {
        // 50 ms exceeds the GUI threshold on each call. The world step is refused at 50 ms and
        // runs at 100, then measures from there, so 20 calls give 10 world steps.
        clock.advance(50);
        const TickOutcome out = SessionTick::Run(0);
        gui += out.guiStep;
        world += out.worldStep;
    }
    EXPECT_EQ(gui, 20);
    EXPECT_EQ(world, 10);
}

TEST_F(SessionTickTest, StepsSurviveTheMillisecondClockWrap) {
    // This reading is 16 ms before the 32-bit clock wraps to zero, so advancing 40 ms leaves it at
    // 24, which is 0x18.
    qxtest::FakeClock clock(1000, WallForMillis(0xFFFFFFF0u));
    SessionTick::Run(0);
    clock.advance(40);  // the clock now reads 0x18
    // The stored clock still shows the old reading: it changes when a tick runs, not when time
    // passes.
    EXPECT_EQ(GetCurrentMillis(), 0xFFFFFFF0u);
    const TickOutcome afterWrap = SessionTick::Run(0);
    EXPECT_EQ(GetCurrentMillis(), 0x18u);
    // Across the wrap the elapsed time must still come out as 40 ms: enough for the GUI step, too
    // little for the world step.
    EXPECT_TRUE(afterWrap.guiStep);
    EXPECT_FALSE(afterWrap.worldStep);
    clock.advance(36);  // 76 ms since the world step before the wrap
    EXPECT_TRUE(SessionTick::Run(0).worldStep);
}

TEST_F(SessionTickTest, GameClockAdvancesOncePerSecondOfGuiSteps) {
    qxtest::FakeClock clock(1000, WallForMillis(5'000'000));
    SetGameClock(5, 10, 3);
    SessionTick::Run(0);  // the first GUI step counts as a second
    EXPECT_EQ(GetGameClock().ticks, 4);
    // The 19 calls each run a GUI step, yet the game clock must hold still until a full 1000 ms
    // has passed since the last counted second.
    for (int i = 0; i < 19; ++i) {  // 950 ms
        clock.advance(50);
        EXPECT_FALSE(SessionTick::Run(0).secondPassed);
    }
    clock.advance(50);  // 1000 ms
    EXPECT_TRUE(SessionTick::Run(0).secondPassed);
    EXPECT_EQ(GetGameClock().ticks, 5);
    EXPECT_EQ(GetGameClock().minutes, 10);
}

TEST(GameClockTest, RollsOverTicksMinutesAndHours) {
    struct Case {
        GameClock before;
        GameClock after;
    };
    // Fields are hours, minutes, ticks. Tick 19 is the last of a minute, so 3:12:19 becomes
    // 3:13:0, and the carry runs on through minute 59 and hour 23 to all zeros.
    const Case cases[] = {
        {{23, 59, 19}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 1}},       {{3, 59, 19}, {4, 0, 0}},
        {{3, 12, 19}, {3, 13, 0}}, {{12, 30, 18}, {12, 30, 19}},
    };
    for (const Case& c : cases) {
        GameClock clock = c.before;
        AdvanceGameClock(clock);
        EXPECT_EQ(clock.hours, c.after.hours);
        EXPECT_EQ(clock.minutes, c.after.minutes);
        EXPECT_EQ(clock.ticks, c.after.ticks);
    }
}

TEST_F(SessionTickTest, TheGameClockRollsOverInsideATick) {
    qxtest::FakeClock clock(1000, WallForMillis(5'000'000));
    SetGameClock(23, 59, 19);
    // One tick is enough, because the first GUI step after a reset already counts as a second.
    SessionTick::Run(0);
    EXPECT_EQ(GetGameClock().hours, 0);
    EXPECT_EQ(GetGameClock().minutes, 0);
    EXPECT_EQ(GetGameClock().ticks, 0);
}

TEST_F(SessionTickTest, ACatchUpTickDoesTheWorldStepButDrawsNoFrame) {
    qxtest::FakeClock clock(1000, WallForMillis(5'000'000));
    SetActionDelay(3);
    // The nonzero argument marks the catch-up tick; the other calls here pass 0.
    const TickOutcome catchUp = SessionTick::Run(1);
    EXPECT_TRUE(catchUp.worldStep);
    EXPECT_FALSE(catchUp.frameDrawn);
    EXPECT_EQ(GetActionDelay(), 2);  // the world work still ran
    // The catch-up tick's world step restarted the interval, so a full 76 ms is needed before the
    // next one.
    clock.advance(76);
    const TickOutcome normal = SessionTick::Run(0);
    EXPECT_TRUE(normal.worldStep);
    EXPECT_TRUE(normal.frameDrawn);
}

TEST_F(SessionTickTest, ActionDelayCountsDownToZeroAndStays) {
    qxtest::FakeClock clock(1000, WallForMillis(5'000'000));
    SetActionDelay(2);
    // Each of the four ticks runs a world step: the first after the reset, the others 76 ms apart.
    // The delay goes 2, 1, 0 and the last two ticks must not take it below zero.
    for (int i = 0; i < 4; ++i) {
        SessionTick::Run(0);
        clock.advance(76);
    }
    EXPECT_EQ(GetActionDelay(), 0);
}

TEST_F(SessionTickTest, WithoutAPlayingVideoNothingIsRedrawnBetweenWorldSteps) {
    qxtest::FakeClock clock(1000, WallForMillis(5'000'000));
    SessionTick::Run(0);
    // 50 ms falls between world steps while a GUI step is due.
    clock.advance(50);
    const TickOutcome between = SessionTick::Run(0);
    EXPECT_FALSE(between.worldStep);
    EXPECT_FALSE(between.gumpsRedrawnForVideo);
}

}  // namespace

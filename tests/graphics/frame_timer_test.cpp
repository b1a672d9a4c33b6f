/*
 * Checks how FrameTimer turns frame lengths into a running balance, driven by a fake clock.
 */
#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "graphics/frame_timer.h"

namespace {

TEST(FrameTimer, BalanceOfSlowAndFastFrames) {
    qxtest::FakeClock clock(5000);
    FrameTimer t;
    EXPECT_EQ(t.rate, 30);
    EXPECT_EQ(t.period, 33);
    for (int i = 0; i < 2; ++i) {
        t.StartFrame();
        clock.advance(50);
        t.EndFrame();
        t.AddFrameBalance();
    }
    // Each frame adds 33 - 50 = -17. Taking one late frame gives 33 back, which leaves -1.
    EXPECT_EQ(t.balance, -34);
    EXPECT_TRUE(t.IsBehind());
    EXPECT_EQ(t.TakeLateFrames(), 1);
    EXPECT_EQ(t.balance, -1);
    t.balance = 70;
    EXPECT_FALSE(t.IsBehind());
    EXPECT_EQ(t.TakeLateFrames(), -2);
    EXPECT_EQ(t.balance, 4);
    EXPECT_EQ(t.TakeBalance(), 4);
    EXPECT_EQ(t.balance, 0);
}

TEST(FrameTimer, FrameAcrossTheTickWrap) {
    // The clock passes zero during the frame, but the unsigned difference is still 40, so the
    // balance is 33 - 40 = -7.
    qxtest::FakeClock clock(0xfffffff0u);
    FrameTimer t;
    t.StartFrame();
    clock.advance(40);
    t.EndFrame();
    t.AddFrameBalance();
    EXPECT_EQ(t.balance, -7);
}

}  // namespace

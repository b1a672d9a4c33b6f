/*
 * Checks that a scoped fake drives the tick count, wraps past 32 bits (0xFFFFFFF0 plus 0x20 gives
 * 0x10), and yields to real time afterwards.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/fake_clock.h"

namespace {

TEST(Clock, FakeClockIsInstalledAndRemoved) {
    {
        qxtest::FakeClock clock(0xFFFFFFF0u);
        EXPECT_EQ(qxp::TickCount(), 0xFFFFFFF0u);
        clock.advance(0x20);
        EXPECT_EQ(qxp::TickCount(), 0x10u);
        EXPECT_EQ(qxp::TickElapsed(qxp::TickCount(), 0xFFFFFFF0u), 0x20u);
    }
    uint32_t a = qxp::TickCount();
    qxp::SleepMillis(1);
    EXPECT_GE(qxp::TickElapsed(qxp::TickCount(), a), 1u);
}

}  // namespace

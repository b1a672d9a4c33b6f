/*
 * Drives a text screen of 25 lines by 80 columns one character at a time and checks the cursor,
 * the mode and the raw screen bytes. The monitor is static, so the fixture resets and initialises
 * it before a test and resets it afterwards; otherwise cursor and mode would carry over.
 */
#include <gtest/gtest.h>

#include "core/monochrome_monitor.h"

namespace {

class Monitor : public testing::Test {
protected:
    void SetUp() override {
        MonochromeMonitor::resetForTests();
        MonochromeMonitor::init();
    }
    void TearDown() override { MonochromeMonitor::resetForTests(); }
    static uint8_t cell(int line, int column) { return MonochromeMonitor::screen()[(line * 80 + column) * 2]; }
    static void put(const char* text) {
        for (; *text; ++text) MonochromeMonitor::putchar(*text);
    }
};

TEST_F(Monitor, InitClearsToBlanksOnce) {
    EXPECT_TRUE(MonochromeMonitor::initialised());
    EXPECT_EQ(MonochromeMonitor::videoAddress(), 0xB0000u);
    EXPECT_EQ(cell(0, 0), ' ');
    EXPECT_EQ(cell(24, 79), ' ');
    EXPECT_EQ(MonochromeMonitor::screen()[1], 7);
    put("ab");
    MonochromeMonitor::init();  // once only: nothing is cleared again
    EXPECT_EQ(cell(0, 0), 'a');
    EXPECT_EQ(MonochromeMonitor::column(), 2);
}

TEST_F(Monitor, ModesAndWrapping) {
    // Order matters: mode 0 keeps the scrolling flag of the mode before it, true after 2 and false
    // after 1. The value 7 ends as mode 0.
    struct Case {
        int mode;
        int expectMode;
        bool expectScroll;
    } cases[] = {{2, 2, true}, {0, 0, true}, {7, 0, true}, {1, 1, false}, {0, 0, false}};
    for (const auto& c : cases) {
        MonochromeMonitor::setMode(c.mode);
        EXPECT_EQ(MonochromeMonitor::mode(), c.expectMode);
        EXPECT_EQ(MonochromeMonitor::scrolling(), c.expectScroll);
    }

    for (int i = 0; i < 80; ++i) MonochromeMonitor::putchar('x');
    EXPECT_EQ(MonochromeMonitor::column(), 0);
    EXPECT_EQ(MonochromeMonitor::line(), 1);

    // Without scrolling the 25th line sends the cursor back to the top, clearing nothing.
    for (int i = 0; i < 24; ++i) MonochromeMonitor::putchar('\n');
    EXPECT_EQ(MonochromeMonitor::line(), 0);
    EXPECT_EQ(cell(0, 0), 'x');
}

TEST_F(Monitor, ScrollingMovesRowsUpAndClearsTheLast) {
    MonochromeMonitor::setMode(2);
    put("top\nsecond\n");
    for (int i = 0; i < 22; ++i) MonochromeMonitor::putchar('\n');
    put("last");
    EXPECT_EQ(MonochromeMonitor::line(), 24);
    MonochromeMonitor::putchar('\n');  // the 25th line scrolls
    EXPECT_EQ(MonochromeMonitor::line(), 24);
    EXPECT_EQ(MonochromeMonitor::column(), 0);
    EXPECT_EQ(cell(0, 0), 's');
    EXPECT_EQ(cell(23, 0), 'l');
    // The freed row is filled with zeros, attribute included, not with init's blank and 7.
    EXPECT_EQ(cell(24, 0), 0);
    EXPECT_EQ(MonochromeMonitor::screen()[24 * 160 + 1], 0);
}

}  // namespace

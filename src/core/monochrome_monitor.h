// MonochromeMonitor: an 80 by 25 text screen of (character, attribute) cells held in
// memory, a debug output beside the report channel. Nothing but start-up writes to it.
#pragma once
#include <cstdint>

class MonochromeMonitor {
public:
    static constexpr int SCREEN_WIDTH = 80;
    static constexpr int SCREEN_HEIGHT = 25;
    static constexpr int kScreenBytes = SCREEN_WIDTH * SCREEN_HEIGHT * 2;
    static constexpr uint32_t kVideoAddress = 0xB0000;  // where the adapter kept its page

    // Once only: clears the screen to blanks and puts the cursor at the top left.
    static void init();
    // 0: mode 0; 1: no scrolling (the cursor wraps to the top); 2: scrolling.
    static void setMode(int mode);
    static void putchar(int ch);

    static const uint8_t* screen();
    static int column();
    static int line();
    static int mode();
    static bool scrolling();
    static bool initialised();
    static uint32_t videoAddress();

    // Forgets everything so a test can start afresh.
    static void resetForTests();
};

// The 16-bit pixel layouts. Everything the program keeps (art, gump art, hue ramps, text
// colours) is 15-bit 555: blue bits 0-4, green 5-9, red 10-14. The back buffer is 555, or
// 565 when the configuration directive use565 is on; drawing code converts where it writes.
#pragma once
#include <cstdint>

class PixelFormat {
public:
    static constexpr int kRedShift = 10;
    static constexpr int kGreenShift = 5;
    static constexpr uint16_t kHalfMask = 0x7bde;     // each channel without its lowest bit
    static constexpr uint16_t kQuarterMask = 0x739c;  // each channel without its two lowest bits
    static constexpr uint16_t kHalfMaskShifted = 0x3def;

    static bool Is565() { return s_is565; }
    static void Set565(bool on) { s_is565 = on; }
    // Applies the value of the use565 directive: "on" or "yes" (any case) set the flag,
    // anything else clears it.
    static void SetFromDirective(const char* value);

    // 555 to 565 as windows writing the back buffer convert it.
    static constexpr uint16_t To565(uint16_t c) { return static_cast<uint16_t>(((c & 0xffe0) << 1) | (c & 0x1f)); }
    // A 15-bit colour in the screen's pixel format, for windows writing their own blocks.
    static uint16_t ForScreen(uint16_t c) { return Is565() ? To565(c) : c; }

private:
    static inline bool s_is565 = false;
};

namespace GraphicManager {
// (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3) on the low 8 bits of each; always 555.
constexpr uint16_t RGBToPixel(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint16_t>((((r & 0xff) >> 3) << 10) | (((g & 0xff) >> 3) << 5) | ((b & 0xff) >> 3));
}
}  // namespace GraphicManager

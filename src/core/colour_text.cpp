/*
 * Turns a colour written as text into a 15-bit number with five bits each for red, green and blue;
 * a text that starts with a minus sign is returned as the plain number instead.
 */
#include "core/colour_text.h"

#include <cstdlib>

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}
}  // namespace

int32_t ParseColour(const char* text) {
    if (!text) return 0;
    int32_t red, green, blue;
    if (text[0] == '#') {
        int d[6] = {};
        for (int i = 0; i < 6 && text[1 + i]; ++i) d[i] = HexDigit(text[1 + i]);
        red = d[0] * 16 + d[1];
        green = d[2] * 16 + d[3];
        blue = d[4] * 16 + d[5];
    } else if (text[0] == '-') {
        return std::atoi(text);
    } else {
        const int64_t v = std::strtoll(text, nullptr, 10);
        red = int32_t((v >> 16) & 255);
        green = int32_t((v >> 8) & 255);
        blue = int32_t(v & 255);
    }
    // "#FF8000" gives 31, 16 and 0, so 0x7E00.
    return ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
}

// Normalises every hue a server gives an object: a hue number of 0 keeps only the
// partial-hue bit 0x8000, and numbers past the 3000-entry hue table fall back to hue 1
// with their flag bits kept.
#pragma once
#include <cstdint>

constexpr uint16_t MakeHue(uint16_t hue) {
    if ((hue & 0x3fff) == 0) return static_cast<uint16_t>(hue & 0x8000);
    if ((hue & 0x3fff) >= 3000) return static_cast<uint16_t>((hue & 0xc000) | 1);
    return hue;
}

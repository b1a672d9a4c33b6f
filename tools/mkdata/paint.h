// Small painting helpers the picture writers share: 15-bit colours, a repeatable grain, a
// shaded colour and a filled rectangle.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "mkdata/graphics_encode.h"

namespace mkdata {

// A 15-bit colour from 5-bit channels (clamped); never 0, which is transparent.
inline uint16_t Rgb(int r, int g, int b) {
    auto c = [](int v) { return std::clamp(v, 0, 31); };
    const uint16_t p = static_cast<uint16_t>((c(r) << 10) | (c(g) << 5) | c(b));
    return p ? p : 1;
}

// A value in [0, 1) that depends only on the point and the seed.
inline double Noise(int x, int y, int seed) {
    uint32_t h =
        static_cast<uint32_t>(x) * 2654435761u + static_cast<uint32_t>(y) * 40503u + static_cast<uint32_t>(seed) * 97u;
    h = (h ^ (h >> 15)) * 2246822519u;
    h ^= h >> 13;
    return (h & 0xffff) / 65536.0;
}

// The colour scaled by f.
inline uint16_t Shade(int r, int g, int b, double f) {
    return Rgb(static_cast<int>(std::lround(r * f)), static_cast<int>(std::lround(g * f)),
               static_cast<int>(std::lround(b * f)));
}

// Fills [x0, x1) x [y0, y1), clipped to the picture.
inline void Fill(Picture& p, int x0, int y0, int x1, int y1, uint16_t c) {
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) p.at(x, y) = c;
}

}  // namespace mkdata

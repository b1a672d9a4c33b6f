// The text outline's rule written the plain way, for tests to hold the drawn outline against:
// every empty neighbour of a lit pixel that is not the outline colour takes it, in reading order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qxtest {

inline void PlainOutline(std::vector<uint16_t>& px, int32_t w, int32_t h, uint16_t colour) {
    for (int32_t y = 1; y < h - 1; ++y)
        for (int32_t x = 1; x < w - 1; ++x) {
            const uint16_t p = px[size_t(y * w + x)];
            if (p == 0 || p == colour) continue;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && px[size_t((y + dy) * w + x + dx)] == 0)
                        px[size_t((y + dy) * w + x + dx)] = colour;
        }
}

}  // namespace qxtest

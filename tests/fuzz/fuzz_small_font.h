// A small Unicode font for the harnesses that draw text: one 5 x 9 glyph for every printable
// ASCII character, none for the rest. Texts measure and draw as in the client, at a fraction of
// the cost of a full font, and lines keep a height so stacks of them stay as short as the
// client's.
#pragma once

#include <cstdint>
#include <vector>

namespace qxfuzz {

inline const std::vector<uint8_t>& SmallFont() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> f(65536 * 4, 0);
        const uint32_t at = uint32_t(f.size());
        f.insert(f.end(), {1, 2, 5, 9});
        for (int r = 0; r < 9; ++r) f.push_back(0xF8);
        for (uint32_t c = 0x20; c < 0x7F; ++c)
            for (int k = 0; k < 4; ++k) f[c * 4 + uint32_t(k)] = uint8_t(at >> (8 * k));
        return f;
    }();
    return bytes;
}

}  // namespace qxfuzz

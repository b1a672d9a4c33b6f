// Copies of short pixel runs (a ground tile's rows are at most 44 pixels) without a library call
// per row: 16-byte moves, the last one overlapping the one before (and two overlapping moves of
// 8 or 4 bytes for shorter runs). The ranges must not overlap.
#pragma once
#include <cstdint>
#include <cstring>

inline void CopyShortRun(uint16_t* dst, const uint16_t* src, int64_t n) {
    if (n >= 8) {
        uint8_t block[16];
        for (int64_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(block, src + i, sizeof block);
            std::memcpy(dst + i, block, sizeof block);
        }
        std::memcpy(block, src + n - 8, sizeof block);
        std::memcpy(dst + n - 8, block, sizeof block);
        return;
    }
    if (n >= 4) {
        uint64_t a, b;
        std::memcpy(&a, src, sizeof a);
        std::memcpy(&b, src + n - 4, sizeof b);
        std::memcpy(dst, &a, sizeof a);
        std::memcpy(dst + n - 4, &b, sizeof b);
        return;
    }
    if (n >= 2) {
        uint32_t a, b;
        std::memcpy(&a, src, sizeof a);
        std::memcpy(&b, src + n - 2, sizeof b);
        std::memcpy(dst, &a, sizeof a);
        std::memcpy(dst + n - 2, &b, sizeof b);
        return;
    }
    if (n == 1) dst[0] = src[0];
}

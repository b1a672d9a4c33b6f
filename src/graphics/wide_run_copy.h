// Copies of the ground's pixel runs with 256-bit moves, for code compiled for processors that
// have them (a caller marked target("avx2"), chosen at run time): a run of more than 16 pixels
// is 32-byte moves, the last one overlapping the one before; a shorter run two overlapping
// moves of the largest size that fits. The ranges must not overlap.
#pragma once
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

[[gnu::always_inline]] __attribute__((target("avx2"))) inline void CopyRunWide(uint16_t* d, const uint16_t* s,
                                                                               int64_t n) {
    if (n >= 16) {
        for (int64_t i = 0; i + 16 < n; i += 16)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 16),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + n - 16)));
    } else if (n >= 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 8), b);
    } else if (n >= 4) {
        uint64_t a, b;
        std::memcpy(&a, s, sizeof a);
        std::memcpy(&b, s + n - 4, sizeof b);
        std::memcpy(d, &a, sizeof a);
        std::memcpy(d + n - 4, &b, sizeof b);
    } else if (n >= 2) {
        uint32_t a, b;
        std::memcpy(&a, s, sizeof a);
        std::memcpy(&b, s + n - 2, sizeof b);
        std::memcpy(d, &a, sizeof a);
        std::memcpy(d + n - 2, &b, sizeof b);
    } else if (n == 1) {
        d[0] = s[0];
    }
}
#define QX_WIDE_RUN_COPY 1
#endif

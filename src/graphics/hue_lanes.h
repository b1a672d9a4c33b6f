// The hue look-up of the span operations sixteen pixels at a time with 256-bit lanes, shared by
// the hue operations and the blitter (which builds the tables once per sprite instead of once
// per run). x86-64 only; the caller checks that the processor has the lanes.
//
// The lanes have no 16-bit permutation: the ramp's low and high bytes are split into two
// 16-entry byte tables each (entries 0-15 and 16-31), looked up by the channel's low four
// bits, and the half chosen by its fifth bit.
#pragma once
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace qxhue {

struct HueTables256 {
    __m256i lowA, highA, lowB, highB;
};

[[gnu::always_inline]] __attribute__((target("avx2"))) inline HueTables256 MakeHueTables256(const uint16_t* ramp) {
    // Even bytes to the low half of each 128-bit lane, odd bytes to the high half; then the
    // 64-bit quarters reordered so one lane holds every low byte and the other every high byte.
    const __m256i split = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10, 12,
                                           14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m256i first = _mm256_permute4x64_epi64(
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ramp)), split), 0xd8);
    const __m256i second = _mm256_permute4x64_epi64(
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ramp + 16)), split), 0xd8);
    return HueTables256{_mm256_permute2x128_si256(first, first, 0x00), _mm256_permute2x128_si256(first, first, 0x11),
                        _mm256_permute2x128_si256(second, second, 0x00),
                        _mm256_permute2x128_si256(second, second, 0x11)};
}

// The ramp's colour for each of sixteen pixels in a register (Partial: grey pixels only,
// others kept).
template <int Shift, bool Partial>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i HueLanes256(__m256i p, const HueTables256& t) {
    // The index in each lane's low byte (its high byte is 0 and its result is discarded);
    // shifted by three, the index's fifth bit is the byte's top bit, which picks the half.
    const __m256i index = _mm256_and_si256(_mm256_srli_epi16(p, Shift), _mm256_set1_epi16(31));
    const __m256i upper = _mm256_slli_epi16(index, 3);
    const __m256i low =
        _mm256_blendv_epi8(_mm256_shuffle_epi8(t.lowA, index), _mm256_shuffle_epi8(t.lowB, index), upper);
    const __m256i high =
        _mm256_blendv_epi8(_mm256_shuffle_epi8(t.highA, index), _mm256_shuffle_epi8(t.highB, index), upper);
    __m256i out = _mm256_or_si256(_mm256_and_si256(low, _mm256_set1_epi16(0xff)), _mm256_slli_epi16(high, 8));
    if constexpr (Partial) {
        const __m256i grey = _mm256_cmpeq_epi16(_mm256_srli_epi16(p, 5), _mm256_and_si256(p, _mm256_set1_epi16(0x3ff)));
        out = _mm256_blendv_epi8(p, out, grey);
    }
    return out;
}

// dst[0..16) = the ramp's colour for src[0..16) (Partial: grey pixels only, others kept).
template <int Shift, bool Partial>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void HueGroup256(uint16_t* dst, const uint16_t* src,
                                                                               const HueTables256& t) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), HueLanes256<Shift, Partial>(p, t));
}

// A whole run. Sixteen pixels at a time; the run's last group overlaps the one before it when
// the run does not overlap its source (a pixel is then computed twice from the same source
// pixel, with the same result), else the last pixels go one by one. Eight to fifteen pixels
// are two overlapping groups of eight, read whole before either is written; fewer go one by
// one.
template <int Shift, bool Partial>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void HueRun256Body(uint16_t* dst, const uint16_t* src,
                                                                                 int32_t count, const HueTables256& t,
                                                                                 const uint16_t* ramp) {
    int32_t i = 0;
    if (count >= 16) {
        for (; i + 16 <= count; i += 16) HueGroup256<Shift, Partial>(dst + i, src + i, t);
        if (i == count) return;
        const uintptr_t d = reinterpret_cast<uintptr_t>(dst), s = reinterpret_cast<uintptr_t>(src),
                        bytes = static_cast<uintptr_t>(count) * sizeof(uint16_t);
        if (d + bytes <= s || s + bytes <= d) return HueGroup256<Shift, Partial>(dst + count - 16, src + count - 16, t);
    } else if (count >= 8) {
        alignas(32) uint16_t in[16], out[16];
        std::memcpy(in, src, 8 * sizeof(uint16_t));
        std::memcpy(in + 8, src + count - 8, 8 * sizeof(uint16_t));
        HueGroup256<Shift, Partial>(out, in, t);
        std::memcpy(dst, out, 8 * sizeof(uint16_t));
        std::memcpy(dst + count - 8, out + 8, 8 * sizeof(uint16_t));
        return;
    }
    for (; i < count; ++i) {
        const uint16_t p = src[i];
        const uint16_t hued = ramp[(p >> Shift) & 31];
        dst[i] = Partial && (p >> 5) != (p & 0x3ff) ? p : hued;
    }
}

}  // namespace qxhue
#endif

/*
 * Pixel loops for 16-bit colour, five bits each of red, green and blue, that copy, hue, blend or
 * dither one run of pixels from src to dst. The caller sets the shared state first: SpanHueIndex
 * picks the hue ramp and SelectBlendTable the blend table, and both stay in force for later calls.
 * The hue and quarter-blend functions take AVX-512 where the processor has it, then AVX2 for long
 * enough runs, then narrower loops. The Transparent forms, SpanBlendHalf and SpanCopyDither leave
 * the destination alone where the source is 0; the others write each pixel of the run.
 */
#include "graphics/span_ops.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "graphics/hue_lanes.h"
#include "graphics/hue_manager.h"
#include "graphics/light_scale_table.h"

int32_t SpanHueIndex = 0;
// Flipped by each SpanCopyDither call before use, so starting from 0 the first call works with 1
// and begins at the second pixel.
uint32_t DitherPhase = 0;
uint16_t CensoredBloodColor = 0x3e0;

namespace {

using BlendTable = std::array<uint16_t, 32 * 32>;

// One channel of a table blend, with d and s in 0..31. The product m is at most 31 * 31 / 32 = 30,
// so multiplying by full white still darkens slightly. With d = s = 16, m is 8 and mode 1 gives 8,
// mode 4 gives 16 + 8 = 24, mode 5 gives 8 + 8 = 16. The clamps keep each result in five bits, so
// it cannot spill into the neighbouring channel.
constexpr int Channel(int mode, int d, int s) {
    int m = d * s / 32;
    switch (mode) {
    case 1: return m;
    case 2: return d + s < 31 ? d + s : 31;
    case 3: return d + s + m < 31 ? d + s + m : 31;
    case 4: return (d + s) / 2 + m < 31 ? (d + s) / 2 + m : 31;
    case 5: return (d + s) / 4 + m < 31 ? (d + s) / 4 + m : 31;
    case 6: return d - s > 0 ? d - s : 0;
    case 7: return s - d > 0 ? s - d : 0;
    default: return 0;  // 0 is opaque and never blended
    }
}

// Each table is indexed destination * 32 + source. TableBlend and BlendTableEntry rely on that
// order, and modes 6 and 7 would swap if it were reversed.
constexpr std::array<BlendTable, 8> BuildBlendTables() {
    std::array<BlendTable, 8> t{};
    for (int mode = 0; mode < 8; ++mode)
        for (int d = 0; d < 32; ++d)
            for (int s = 0; s < 32; ++s) t[mode][d * 32 + s] = static_cast<uint16_t>(Channel(mode, d, s));
    return t;
}

constexpr std::array<BlendTable, 8> kBlendTables = BuildBlendTables();
// Mode 1, the multiply, applies until SelectBlendTable is called.
const uint16_t* g_currentBlendTable = kBlendTables[1].data();

// Only the low four bits count, and 8..15 fall back to mode 1: 0x12 gives table 2, 0x1a gives
// table 1.
int TableIndexOfMode(BlendMode mode) {
    int m = mode & 0xf;
    return m >= 8 ? 1 : m;
}

// The ramp of SpanHueIndex; an index outside the table uses record 0.
inline const uint16_t* Ramp() {
    // The cast turns a negative index into a huge one, so one comparison catches both ends of the
    // range.
    uint32_t index = static_cast<uint32_t>(SpanHueIndex);
    if (index >= static_cast<uint32_t>(HueManager::kHueCount)) index = 0;
    return HueManager::Table()[index].colors;
}

// The ramp is indexed by the top channel alone; green and blue have no influence on the result.
inline uint16_t H(const uint16_t* ramp, uint16_t p) { return ramp[(p >> 10) & 31]; }
inline uint16_t Hg(const uint16_t* ramp, uint16_t p) { return ramp[(p >> 5) & 31]; }
// The shift lines red and green up against green and blue, so equality means all three match:
// 0x4210 (16, 16, 16) gives 0x210 on both sides. Black counts as grey, and a pixel with bit 15 set
// never does.
inline bool IsGrey(uint16_t p) { return (p >> 5) == (p & 0x3ff); }

// Looks up the three channels separately in one table. Bit 15 of both inputs is dropped.
inline uint16_t TableBlend(const uint16_t* t, uint16_t d, uint16_t s) {
    return static_cast<uint16_t>((t[((d >> 10) & 31) * 32 + ((s >> 10) & 31)] << 10) |
                                 (t[((d >> 5) & 31) * 32 + ((s >> 5) & 31)] << 5) | t[(d & 31) * 32 + (s & 31)]);
}

// Eight pixels at a time for the blends (16-bit lanes, the same arithmetic as one pixel), and
// 32 at a time for the hues where the processor can look up all of a 32-entry ramp in one
// register (chosen at run time). A run's last few pixels go one by one.
using U16x8 = uint16_t __attribute__((vector_size(16)));
constexpr int32_t kLanes = 8;

// A quarter of d plus three quarters of s, on all channels at once. 0x739c clears the low two bits
// of each channel and 0x7bde the low one, so the shifts push no bit into the channel below, and
// the largest sum, 0xef7a, still fits a 16-bit lane. The final 1 keeps the result from being 0,
// the transparent value. White over black: 0x739c >> 1 = 0x39ce, plus 0x7bde = 0xb5ac, halved
// 0x5ad6, result 0x5ad7.
template <typename Pixel>
inline Pixel Blend75Of(Pixel d, Pixel s) {
    return (((((d & 0x739c) + (s & 0x739c)) >> 1) + (s & 0x7bde)) >> 1) | 1;
}
template <typename Pixel>
inline Pixel Blend25Of(Pixel d, Pixel s) {
    return (((((s & 0x739c) + (d & 0x739c)) >> 1) + (d & 0x7bde)) >> 1) | 1;
}

// One and Lanes must compute the same blend, or the last pixels of a run would differ from the
// rest. memcpy does the loads and stores because a run may start at an address not aligned for a
// vector.
template <uint16_t (*One)(uint16_t, uint16_t), U16x8 (*Lanes)(U16x8, U16x8)>
inline void BlendRun(uint16_t* dst, const uint16_t* src, int32_t count) {
    int32_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        U16x8 d, s;
        std::memcpy(&d, dst + i, sizeof d);
        std::memcpy(&s, src + i, sizeof s);
        d = Lanes(d, s);
        std::memcpy(dst + i, &d, sizeof d);
    }
    for (; i < count; ++i) dst[i] = One(dst[i], src[i]);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QX_SPAN_HUE_WIDE 1
bool HueLanesAvailable() {
    // The processor is asked once, on the first call; later calls reuse the answer.
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return available;
}

// ramp[(p >> shift) & 31] for 32 pixels: the ramp is one register, the channel the index.
// Partial: only grey pixels ((p >> 5) == (p & 0x3ff)) take the ramp, the others stay.
template <int Shift, bool Partial>
__attribute__((target("avx512f,avx512bw"))) void HueRunWide(uint16_t* dst, const uint16_t* src, int32_t count,
                                                            const uint16_t* ramp) {
    const __m512i table = _mm512_loadu_si512(ramp);
    const __m512i mask31 = _mm512_set1_epi16(31);
    int32_t i = 0;
    for (; i < count; i += 32) {
        const int32_t n = count - i < 32 ? count - i : 32;
        // The full group is a separate case because shifting a 32-bit mask by 32 is undefined. A
        // run of 40 takes 32 pixels, then n = 8 with mask 0xff. Masked-out lanes are neither read
        // nor written, so nothing past the run's end is touched.
        const __mmask32 lanes = n == 32 ? ~__mmask32(0) : (__mmask32(1) << n) - 1;
        const __m512i p = _mm512_maskz_loadu_epi16(lanes, src + i);
        const __m512i index = _mm512_and_si512(_mm512_srli_epi16(p, Shift), mask31);
        __m512i out = _mm512_permutexvar_epi16(index, table);
        if constexpr (Partial) {
            const __mmask32 grey =
                _mm512_cmpeq_epi16_mask(_mm512_srli_epi16(p, 5), _mm512_and_si512(p, _mm512_set1_epi16(0x3ff)));
            out = _mm512_mask_blend_epi16(grey, p, out);
        }
        _mm512_mask_storeu_epi16(dst + i, lanes, out);
    }
}

bool HueLanes256Available() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

// The same look-up sixteen pixels at a time with 256-bit lanes, which have no 16-bit
// permutation: the ramp's low and high bytes are split into two 16-entry byte tables each
// (entries 0-15 and 16-31), looked up by the channel's low four bits, and the half chosen by
// its fifth bit.
// The 256-bit ramp look-up itself is in graphics/hue_lanes.h, shared with the blitter.
template <int Shift, bool Partial>
__attribute__((target("avx2"))) void HueRun256(uint16_t* dst, const uint16_t* src, int32_t count,
                                               const uint16_t* ramp) {
    const qxhue::HueTables256 t = qxhue::MakeHueTables256(ramp);
    qxhue::HueRun256Body<Shift, Partial>(dst, src, count, t, ramp);
}

// The quarter blends sixteen pixels at a time with 256-bit lanes (the same whole-pixel
// arithmetic as one pixel); the run's last few pixels go through the eight-lane form. The
// blend reads its destination, so groups never overlap.
using U16x16 = uint16_t __attribute__((vector_size(32)));

template <bool Over75>
__attribute__((target("avx2"))) void QuarterBlendRun256(uint16_t* dst, const uint16_t* src, int32_t count) {
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        U16x16 d, s;
        std::memcpy(&d, dst + i, sizeof d);
        std::memcpy(&s, src + i, sizeof s);
        // The pixel that keeps the larger share: the source for the 75 blend, the destination for
        // the 25 blend.
        const U16x16 major = Over75 ? s : d;
        d = (((((d & 0x739c) + (s & 0x739c)) >> 1) + (major & 0x7bde)) >> 1) | 1;
        std::memcpy(dst + i, &d, sizeof d);
    }
    // At most 15 pixels remain here. A run of 29 takes 16 above, then 8 in lanes and 5 singly.
    if constexpr (Over75)
        BlendRun<&Blend75, &Blend75Of<U16x8>>(dst + i, src + i, count - i);
    else
        BlendRun<&Blend25, &Blend25Of<U16x8>>(dst + i, src + i, count - i);
}

// The quarter blends 32 pixels at a time, the run's last group through a lane mask (the same
// whole-pixel arithmetic as one pixel). Over75: three quarters source over the destination.
template <bool Over75>
__attribute__((target("avx512f,avx512bw"))) void QuarterBlendRunWide(uint16_t* dst, const uint16_t* src,
                                                                     int32_t count) {
    const __m512i quarter = _mm512_set1_epi16(0x739c);
    const __m512i half = _mm512_set1_epi16(0x7bde);
    const __m512i one = _mm512_set1_epi16(1);
    // The same steps as Blend75Of and Blend25Of. Both inputs are loaded before the store because
    // the blend needs the old destination.
    for (int32_t i = 0; i < count; i += 32) {
        const int32_t n = count - i < 32 ? count - i : 32;
        const __mmask32 lanes = n == 32 ? ~__mmask32(0) : (__mmask32(1) << n) - 1;
        const __m512i d = _mm512_maskz_loadu_epi16(lanes, dst + i);
        const __m512i s = _mm512_maskz_loadu_epi16(lanes, src + i);
        const __m512i major = Over75 ? s : d;
        const __m512i sum =
            _mm512_srli_epi16(_mm512_add_epi16(_mm512_and_si512(d, quarter), _mm512_and_si512(s, quarter)), 1);
        const __m512i out =
            _mm512_or_si512(_mm512_srli_epi16(_mm512_add_epi16(sum, _mm512_and_si512(major, half)), 1), one);
        _mm512_mask_storeu_epi16(dst + i, lanes, out);
    }
}
#endif

}  // namespace

const uint16_t* SpanHueRamp() { return Ramp(); }

// True just when SpanHue would use the AVX2 form for a run of 8 or more, since AVX-512 is
// preferred when present.
bool SpanHueTakes256BitLanes() {
#ifdef QX_SPAN_HUE_WIDE
    return !HueLanesAvailable() && HueLanes256Available();
#else
    return false;
#endif
}

// The test matters because a negative count cast to size_t would become an enormous length.
// memmove allows the two runs to overlap.
void SpanCopy(uint16_t* dst, const uint16_t* src, int32_t count) {
    if (count > 0) std::memmove(dst, src, static_cast<size_t>(count) * sizeof(uint16_t));
}

void SpanCopyTransparent(uint16_t* dst, const uint16_t* src, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (src[i]) dst[i] = src[i];
}

// Copies every second pixel, with successive calls alternating between even and odd positions. The
// phase belongs to the call, not to a screen position, so an extra or skipped call shifts the
// pattern of those after it. An empty run flips it too; its count may become -1, which the loop
// ignores.
void SpanCopyDither(uint16_t* dst, const uint16_t* src, int32_t count) {
    DitherPhase ^= 1;
    if (DitherPhase) {
        ++dst;
        ++src;
        --count;
    }
    for (int32_t i = 0; i < count; i += 2)
        if (src[i]) dst[i] = src[i];
}

// Source pixels of 0 are hued as well and take ramp entry 0, so gaps need the Transparent form.
void SpanHue(uint16_t* dst, const uint16_t* src, int32_t count) {
    const uint16_t* ramp = Ramp();
#ifdef QX_SPAN_HUE_WIDE
    if (count > 0 && HueLanesAvailable()) return HueRunWide<10, false>(dst, src, count, ramp);
    // Runs under 8 pixels go to the loop below, without first splitting the ramp into byte tables.
    if (count >= 8 && HueLanes256Available()) return HueRun256<10, false>(dst, src, count, ramp);
#endif
    for (int32_t i = 0; i < count; ++i) dst[i] = H(ramp, src[i]);
}

void SpanHueTransparent(uint16_t* dst, const uint16_t* src, int32_t count) {
    const uint16_t* ramp = Ramp();
    for (int32_t i = 0; i < count; ++i)
        if (src[i]) dst[i] = H(ramp, src[i]);
}

void SpanHueByGreen(uint16_t* dst, const uint16_t* src, int32_t count) {
    const uint16_t* ramp = Ramp();
#ifdef QX_SPAN_HUE_WIDE
    if (count > 0 && HueLanesAvailable()) return HueRunWide<5, false>(dst, src, count, ramp);
    if (count >= 8 && HueLanes256Available()) return HueRun256<5, false>(dst, src, count, ramp);
#endif
    for (int32_t i = 0; i < count; ++i) dst[i] = Hg(ramp, src[i]);
}

void SpanPartialHue(uint16_t* dst, const uint16_t* src, int32_t count) {
    const uint16_t* ramp = Ramp();
#ifdef QX_SPAN_HUE_WIDE
    if (count > 0 && HueLanesAvailable()) return HueRunWide<10, true>(dst, src, count, ramp);
    if (count >= 8 && HueLanes256Available()) return HueRun256<10, true>(dst, src, count, ramp);
#endif
    for (int32_t i = 0; i < count; ++i) {
        uint16_t s = src[i];
        dst[i] = IsGrey(s) ? H(ramp, s) : s;
    }
}

void SpanPartialHueTransparent(uint16_t* dst, const uint16_t* src, int32_t count) {
    const uint16_t* ramp = Ramp();
    for (int32_t i = 0; i < count; ++i) {
        // Tested for 0 before IsGrey, since 0 is itself grey and would otherwise draw ramp entry 0
        // into the gap.
        uint16_t s = src[i];
        if (s) dst[i] = IsGrey(s) ? H(ramp, s) : s;
    }
}

void SpanBlendHalf(uint16_t* dst, const uint16_t* src, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (src[i]) dst[i] = Blend50(dst[i], src[i]);
}

// A source of 0 is blended like any other colour: over white (0x7fff) it leaves 0x1ce7, a dark
// grey.
void SpanBlend75(uint16_t* dst, const uint16_t* src, int32_t count) {
#ifdef QX_SPAN_HUE_WIDE
    if (count > 0 && HueLanesAvailable()) return QuarterBlendRunWide<true>(dst, src, count);
    if (count >= 16 && HueLanes256Available()) return QuarterBlendRun256<true>(dst, src, count);
#endif
    BlendRun<&Blend75, &Blend75Of<U16x8>>(dst, src, count);
}

void SpanBlend75Transparent(uint16_t* dst, const uint16_t* src, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (src[i]) dst[i] = Blend75(dst[i], src[i]);
}

void SpanBlend25(uint16_t* dst, const uint16_t* src, int32_t count) {
#ifdef QX_SPAN_HUE_WIDE
    if (count > 0 && HueLanesAvailable()) return QuarterBlendRunWide<false>(dst, src, count);
    if (count >= 16 && HueLanes256Available()) return QuarterBlendRun256<false>(dst, src, count);
#endif
    BlendRun<&Blend25, &Blend25Of<U16x8>>(dst, src, count);
}

void SpanHueBlend75(uint16_t* dst, const uint16_t* src, int32_t count) {
    const uint16_t* ramp = Ramp();
    for (int32_t i = 0; i < count; ++i) dst[i] = Blend75(dst[i], H(ramp, src[i]));
}

void SpanHueBlend75Transparent(uint16_t* dst, const uint16_t* src, int32_t count) {
    const uint16_t* ramp = Ramp();
    for (int32_t i = 0; i < count; ++i)
        if (src[i]) dst[i] = Blend75(dst[i], H(ramp, src[i]));
}

// Only grey pixels are hued and blended; coloured ones replace the destination outright.
void SpanPartialHueBlend75(uint16_t* dst, const uint16_t* src, int32_t count) {
    const uint16_t* ramp = Ramp();
    for (int32_t i = 0; i < count; ++i) {
        uint16_t s = src[i];
        dst[i] = IsGrey(s) ? Blend75(dst[i], H(ramp, s)) : s;
    }
}

void SpanPartialHueBlend75Transparent(uint16_t* dst, const uint16_t* src, int32_t count) {
    const uint16_t* ramp = Ramp();
    for (int32_t i = 0; i < count; ++i) {
        uint16_t s = src[i];
        if (s) dst[i] = IsGrey(s) ? Blend75(dst[i], H(ramp, s)) : s;
    }
}

// Uses the table selected last. Table 0 holds only zeros, so callers must handle opaque modes
// separately (see IsOpaqueBlendMode) or the run turns black.
void SpanBlendTable(uint16_t* dst, const uint16_t* src, int32_t count) {
    const uint16_t* t = g_currentBlendTable;
    for (int32_t i = 0; i < count; ++i) dst[i] = TableBlend(t, dst[i], src[i]);
}

void SpanHueByGreenBlend(uint16_t* dst, const uint16_t* src, int32_t count) {
    const uint16_t* t = g_currentBlendTable;
    const uint16_t* ramp = Ramp();
    for (int32_t i = 0; i < count; ++i) dst[i] = TableBlend(t, dst[i], Hg(ramp, src[i]));
}

void SpanCensorBlood(uint16_t* dst, const uint16_t* src, int32_t count) {
    const LightScaleTable& scale = GetLightScaleTable();
    for (int32_t i = 0; i < count; ++i) {
        uint16_t s = src[i];
        int r = (s >> 10) & 31, g = (s >> 5) & 31, b = s & 31;
        // Strictly more red than green and blue together: (11, 6, 4) is recoloured, (10, 6, 4) is
        // copied unchanged. Red is therefore at least 1 here, which keeps the row index below in
        // 0..30.
        if (r > g + b) {
            uint16_t c = CensoredBloodColor;
            // The replacement colour is scaled by the row for the pixel's red, so shading follows
            // the original; full red uses row 0.
            const uint8_t* row = scale.scale[31 - r];
            dst[i] = static_cast<uint16_t>((row[(c >> 10) & 31] << 10) | (row[(c >> 5) & 31] << 5) | row[c & 31]);
        } else {
            dst[i] = s;
        }
    }
}

bool IsOpaqueBlendMode(BlendMode mode) { return (mode & 0xf) == 0; }

void SelectBlendTable(BlendMode mode) { g_currentBlendTable = kBlendTables[TableIndexOfMode(mode)].data(); }

// Reads a mode's table without changing the selected one. Channels are cut to their low five bits,
// so 32 reads as 0.
uint16_t BlendTableEntry(BlendMode mode, int32_t destChannel, int32_t srcChannel) {
    return kBlendTables[TableIndexOfMode(mode)][(destChannel & 31) * 32 + (srcChannel & 31)];
}

#include "world/light.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/option_tables.h"
#include "core/qx_report.h"
#include "graphics/back_buffer.h"
#include "graphics/dirty_rects.h"
#include "world/draw_map.h"
#include "graphics/graphic_tables.h"
#include "graphics/install_file.h"
#include "graphics/light_scale_table.h"
#include "graphics/pixel_format.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"

namespace {

struct LightState {
    std::vector<uint8_t> strengths;  // every usable shape's strengths, clamped to 0..31
    thelightthingie::LightShape shapes[thelightthingie::kMaxLightIndex];
    int32_t overallLevel = 0;
    int32_t walkDx = 0;
    int32_t walkDy = 0;
};
LightState g_light;

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

enum class Kind { White, WeakWhite, Blue, Green, Violet, Fire, WeakFire, Red, WeakYellow, Yellow };

struct GraphicRange {
    uint16_t first, last;
    Kind kind;
};
constexpr GraphicRange kKinds[] = {
    {0x09fb, 0x0a14, Kind::Fire},       {0x0fac, 0x0fac, Kind::Fire},       {0x0de1, 0x0dea, Kind::WeakFire},
    {0x12ee, 0x134d, Kind::WeakFire},   {0x306a, 0x329b, Kind::WeakFire},   {0x343b, 0x346c, Kind::WeakFire},
    {0x3547, 0x354c, Kind::WeakFire},   {0x398c, 0x399f, Kind::WeakFire},   {0x3e27, 0x3e3a, Kind::WeakFire},
    {0x0e2d, 0x0e30, Kind::WeakWhite},  {0x0e31, 0x0e33, Kind::Red},        {0x19bb, 0x19bb, Kind::Red},
    {0x1f2b, 0x1f2b, Kind::Red},        {0x0e5c, 0x0e6a, Kind::Violet},     {0x3946, 0x3964, Kind::Violet},
    {0x3967, 0x397a, Kind::Violet},     {0x0f6c, 0x0f6c, Kind::Blue},       {0x1fd4, 0x1fd4, Kind::Blue},
    {0x0fb1, 0x0fb1, Kind::WeakYellow}, {0x197a, 0x19a9, Kind::WeakYellow}, {0x19ab, 0x19b6, Kind::WeakYellow},
    {0x1647, 0x1647, Kind::Yellow},     {0x1849, 0x1850, Kind::Yellow},     {0x1853, 0x185a, Kind::Yellow},
    {0x1ecd, 0x1ed2, Kind::Green},      {0x3914, 0x3929, Kind::Green},      {0x3e02, 0x3e0b, Kind::Green},
};

Kind KindOf(uint16_t graphic) {
    for (const GraphicRange& r : kKinds)
        if (graphic >= r.first && graphic <= r.last) return r.kind;
    return Kind::White;
}

constexpr uint8_t kC1[32] = {0, 0, 0, 0, 0, 0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,
                             5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 19, 21, 23, 25, 27};
constexpr uint8_t kC2[32] = {0, 0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                             1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28};
constexpr uint8_t kC3[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr uint8_t kC4[32] = {0,  1,  2,  4,  6,  8,  11, 14, 17, 20, 23, 26, 29, 30, 31, 31,
                             31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31};

// What a shape strength v takes off the red, green and blue levels for a kind of light.
void KindLoss(Kind kind, int32_t v, int32_t out[3]) {
    switch (kind) {
    case Kind::White: out[0] = out[1] = out[2] = v; return;
    case Kind::WeakWhite: out[0] = out[1] = out[2] = kC1[v]; return;
    case Kind::Blue:
        out[0] = out[1] = v / 2;
        out[2] = v;
        return;
    case Kind::Green:
        out[0] = 0;
        out[1] = kC2[v];
        out[2] = 0;
        return;
    case Kind::Violet:
        out[0] = kC3[v];
        out[1] = 0;
        out[2] = kC2[v];
        return;
    case Kind::Fire:
        out[0] = kC4[v];
        out[1] = kC4[v] / 2;
        out[2] = 0;
        return;
    case Kind::WeakFire:
        out[0] = kC2[v];
        out[1] = kC2[v] / 2;
        out[2] = 0;
        return;
    case Kind::Red:
        out[0] = v;
        out[1] = out[2] = 0;
        return;
    case Kind::WeakYellow:
        out[0] = out[1] = kC2[v];
        out[2] = 0;
        return;
    case Kind::Yellow:
        out[0] = out[1] = kC1[v];
        out[2] = 0;
        return;
    }
}

bool IsAlwaysIndexTwo(uint16_t g) { return (g >= 0x3e02 && g <= 0x3e0b) || (g >= 0x3914 && g <= 0x3929); }

// The object whose place decides where a light shines: a worn or contained light shines from
// its holder.
const CObj* HolderOf(const CObj* s) {
    if (s->IsDynamic()) {
        const CObj* c = static_cast<const CDynamicObj*>(s)->container;
        if (c) return c;
    }
    return s;
}

int32_t LightIndexOf(const CObj* s, const CObj* holder, bool coloured) {
    if (coloured && IsAlwaysIndexTwo(s->graphic)) return 2;
    if (holder == s) return s->lightId;
    return GetItemTileData(s->graphic & 0x3fff).lightIndex;
}

// The screen rectangle a shape covers for a holder.
ScreenRect ShapeRect(const CObj* h, const thelightthingie::LightShape& shape) {
    const int32_t sx = GraphicManager::GetViewScrollX(), sy = GraphicManager::GetViewScrollY();
    int32_t ax, ay;
    if (h->IsMobile()) {
        const auto* m = static_cast<const CMobile*>(h);
        ax = CDrawItem::GetScreenX(h) + 1;
        ay = (h->x + h->y) * 22 + (5 - m->drawZ) * 4 - sy;
        if (h->IsPlayer()) {
            ax += g_light.walkDx;
            ay += g_light.walkDy;
        } else {
            ax -= m->pixelOffsetX;
            ay -= m->pixelOffsetY;
        }
    } else {
        ax = h->columnKey * 22 - sx;
        ay = h->rowKey * 22 - h->z * 4 - sy + 43;
    }
    const int32_t left = ax - shape.width / 2;
    const int32_t top = ay - shape.height / 2 - 22;
    return ScreenRect{left, top, left + shape.width, top + shape.height};
}

// A wall one tile further along both axes and more than 4 above the holder keeps its light in.
bool IsOccluded(const CObj* h) {
    for (CDrawItem* item = DrawMapThingie::table[(h->y + 1) & 63][(h->x + 1) & 63]; item; item = item->next) {
        if (reinterpret_cast<uintptr_t>(item) == CDrawItem::kFreedPattern) break;
        if (item->z <= h->z + 4) continue;
        if (item->IsLand()) return true;
        if (item->IsMobile() || item->IsBigMobComponent() || item->IsHidden()) continue;
        if (item->GetTileFlags() & kTileDrawModeA) continue;
        return true;
    }
    return false;
}

// A light source as it falls on the screen this frame.
struct LitArea {
    ScreenRect area;
    const thelightthingie::LightShape* shape;
    Kind kind;
};

// The sources that shine this frame, in list order.
std::vector<LitArea> CollectLitAreas(bool coloured) {
    std::vector<LitArea> lit;
    for (CObj* s = WorldLists::lights.head; s; s = s->lightNext) {
        if (!ValidateWorldObject(s, "LightPass: a bad object in the light-source list; the rest is not lit.\n")) break;
        const CObj* holder = HolderOf(s);
        if (!holder->inList || holder->IsHidden()) continue;
        if (IsOccluded(holder)) continue;
        const int32_t index = LightIndexOf(s, holder, coloured);
        const thelightthingie::LightShape* shape = thelightthingie::GetShape(index);
        if (!shape) continue;
        lit.push_back(LitArea{ShapeRect(holder, *shape), shape, coloured ? KindOf(s->graphic) : Kind::White});
    }
    return lit;
}

// Darkening works on eight pixels at a time: level l keeps floor(channel * (32 - l) / 32) of
// each channel, exactly the light scale table's entry, and a channel times at most 32 fits 16
// bits. Pixels are composed in 555 (the top bit is ignored) and written in the buffer's layout.
using U16x8 = uint16_t __attribute__((vector_size(16)));
using U8x8 = uint8_t __attribute__((vector_size(8)));
using U8x16 = uint8_t __attribute__((vector_size(16)));
constexpr int32_t kLanes = 8;

template <bool To565, typename V>
inline V Darken(V p, V keep) {
    const V r = (((p >> 10) & 31) * keep) >> 5;
    const V g = (((p >> 5) & 31) * keep) >> 5;
    const V b = ((p & 31) * keep) >> 5;
    if constexpr (To565)
        return (r << 11) | (g << 6) | b;
    else
        return (r << 10) | (g << 5) | b;
}

// A run at one level throughout.
template <bool To565>
void DarkenRunUniformPortable(uint16_t* dst, int32_t n, int32_t level) {
    const uint16_t keep = static_cast<uint16_t>(32 - level);
    const U16x8 keepLanes = U16x8{} + keep;
    int32_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        U16x8 p;
        std::memcpy(&p, dst + i, sizeof p);
        p = Darken<To565>(p, keepLanes);
        std::memcpy(dst + i, &p, sizeof p);
    }
    for (; i < n; ++i) dst[i] = Darken<To565, uint16_t>(dst[i], keep);
}

// A run lit by sources: each pixel at the level max(ambient - strengths[i], 0).
template <bool To565>
void DarkenRunLitPortable(uint16_t* dst, const uint8_t* strengths, int32_t n, int32_t ambient) {
    const U16x8 ambientLanes = U16x8{} + static_cast<uint16_t>(ambient);
    int32_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        U16x8 p;
        U8x8 s;
        std::memcpy(&p, dst + i, sizeof p);
        std::memcpy(&s, strengths + i, sizeof s);
        const U16x8 lift = __builtin_convertvector(s, U16x8);
        const U16x8 level = ambientLanes > lift ? ambientLanes - lift : 0;
        p = Darken<To565>(p, 32 - level);
        std::memcpy(dst + i, &p, sizeof p);
    }
    for (; i < n; ++i)
        dst[i] = Darken<To565, uint16_t>(dst[i], static_cast<uint16_t>(32 - std::max(ambient - strengths[i], 0)));
}

// Lit stretches are handled in pieces this long (level and strength rows on the stack).
constexpr int32_t kPiece = 512;

#if defined(__x86_64__) && defined(__GNUC__)
// The same sixteen pixels at a time, on processors with 256-bit integer lanes (chosen at run
// time). Each channel is scaled where it lies, by the high half of a product, so no channel is
// taken apart and put back. With keep at most 31 and K = keep << 11 (which fits 16 bits)
//   hi((red << 10 | blue) * K) = (red * keep) << 5 + floor(blue * keep / 32)
//   hi((green << 5) * K)       = green * keep
// whose bits 10..14, 5..9 and 0..4 hold floor(channel * keep / 32), the scale table's entry.
// A keep of 32 (full light) does not fit that K; where it can occur the pixel is first moved up
// one bit (red at 11, green at 6, blue at 1) and K = keep << 10 gives the same products.
// The 565 layout adds the red and green bits once more, which moves them up by one.
template <bool To565>
__attribute__((target("avx2"), always_inline)) inline __m256i JoinWide(__m256i redBlue, __m256i green) {
    const __m256i out = _mm256_or_si256(_mm256_and_si256(redBlue, _mm256_set1_epi16(0x7c1f)),
                                        _mm256_and_si256(green, _mm256_set1_epi16(0x03e0)));
    if constexpr (To565) return _mm256_add_epi16(out, _mm256_and_si256(out, _mm256_set1_epi16(0x7fe0)));
    return out;
}

// keep 0..31, K = keep << 11.
template <bool To565>
__attribute__((target("avx2"), always_inline)) inline __m256i DarkenBelowFullWide(__m256i p, __m256i k) {
    return JoinWide<To565>(_mm256_mulhi_epu16(_mm256_and_si256(p, _mm256_set1_epi16(0x7c1f)), k),
                           _mm256_mulhi_epu16(_mm256_and_si256(p, _mm256_set1_epi16(0x03e0)), k));
}

// keep 0..32, K = keep << 10.
template <bool To565>
__attribute__((target("avx2"), always_inline)) inline __m256i DarkenAnyWide(__m256i p, __m256i k) {
    const __m256i q = _mm256_slli_epi16(p, 1);
    return JoinWide<To565>(_mm256_mulhi_epu16(_mm256_and_si256(q, _mm256_set1_epi16(int16_t(0xf83e))), k),
                           _mm256_mulhi_epu16(_mm256_and_si256(q, _mm256_set1_epi16(0x07c0)), k));
}

// Full light keeps every channel: only the top bit goes (and 565 moves red and green).
template <bool To565>
__attribute__((target("avx2"), always_inline)) inline __m256i FullLightWide(__m256i p) {
    const __m256i out = _mm256_and_si256(p, _mm256_set1_epi16(0x7fff));
    if constexpr (To565) return _mm256_add_epi16(out, _mm256_and_si256(out, _mm256_set1_epi16(0x7fe0)));
    return out;
}

// op(pixels, i) darkens the sixteen pixels from dst + i. A run of sixteen or more whose length
// is not a multiple of sixteen ends with a group that overlaps the one before it; that group is
// read before the one before it is written, so every pixel is darkened once, from its own
// value. Shorter runs are not handled.
template <typename Op>
__attribute__((target("avx2"), always_inline)) inline void ForGroupsWide(uint16_t* dst, int32_t n, Op op) {
    const int32_t last = n - 16;
    int32_t i = 0;
    for (; i + 16 <= last; i += 16) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), op(p, i));
    }
    const __m256i lastPixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + last));
    if (i < last) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), op(p, i));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + last), op(lastPixels, last));
}

// The three ways a group is darkened, as ForGroupsWide's operations.
template <bool To565>
struct LitWide {
    const uint8_t* strengths;
    int8_t ambient;
    __attribute__((target("avx2"), always_inline)) __m256i operator()(__m256i p, int32_t i) const {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(strengths + i));
        const __m256i level = _mm256_cvtepu8_epi16(_mm_subs_epu8(_mm_set1_epi8(ambient), s));
        return DarkenAnyWide<To565>(p, _mm256_slli_epi16(_mm256_sub_epi16(_mm256_set1_epi16(32), level), 10));
    }
};
template <bool To565>
struct FullLightOp {
    __attribute__((target("avx2"), always_inline)) __m256i operator()(__m256i p, int32_t) const {
        return FullLightWide<To565>(p);
    }
};
template <bool To565>
struct BelowFullWide {
    int16_t k;
    __attribute__((target("avx2"), always_inline)) __m256i operator()(__m256i p, int32_t) const {
        return DarkenBelowFullWide<To565>(p, _mm256_set1_epi16(k));
    }
};

template <bool To565>
__attribute__((target("avx2"))) void DarkenRunUniformWide(uint16_t* dst, int32_t n, int32_t level) {
    if (n < 16)
        DarkenRunUniformPortable<To565>(dst, n, level);
    else if (level == 0)
        ForGroupsWide(dst, n, FullLightOp<To565>{});
    else
        ForGroupsWide(dst, n, BelowFullWide<To565>{static_cast<int16_t>((32 - level) << 11)});
}

template <bool To565>
__attribute__((target("avx2"))) void DarkenRunLitWide(uint16_t* dst, const uint8_t* strengths, int32_t n,
                                                      int32_t ambient) {
    if (n < 16)
        DarkenRunLitPortable<To565>(dst, strengths, n, ambient);
    else
        ForGroupsWide(dst, n, LitWide<To565>{strengths, static_cast<int8_t>(ambient)});
}

// One level throughout, thirty-two pixels at a time: each channel scaled where it lies by the
// high half of a product, as in the 256-bit code (keep at most 31 there; full light, keep 32,
// only drops the top bit), the two products joined by one bit select.
template <bool To565, bool Full>
__attribute__((target("avx512f,avx512bw,avx512vl"))) inline void DarkenUniformWidest(uint16_t* dst, int32_t n,
                                                                                     int32_t level) {
    const __m512i k = _mm512_set1_epi16(static_cast<int16_t>((32 - level) << 11));
    const __m512i redBlueMask = _mm512_set1_epi16(0x7c1f), greenMask = _mm512_set1_epi16(0x03e0);
    auto group = [&](int32_t i, __mmask32 lanes) __attribute__((target("avx512f,avx512bw,avx512vl"))) {
        const __m512i p = _mm512_maskz_loadu_epi16(lanes, dst + i);
        __m512i out;
        if constexpr (Full) {
            out = _mm512_and_si512(p, _mm512_set1_epi16(0x7fff));
        } else {
            const __m512i redBlue = _mm512_mulhi_epu16(_mm512_and_si512(p, redBlueMask), k);
            const __m512i green = _mm512_mulhi_epu16(_mm512_and_si512(p, greenMask), k);
            // The bits of redBlueMask from redBlue, the others from green (whose bits beyond
            // 5..9 are clear).
            out = _mm512_ternarylogic_epi32(redBlueMask, redBlue, green, 0xca);
        }
        if constexpr (To565) out = _mm512_add_epi16(out, _mm512_and_si512(out, _mm512_set1_epi16(0x7fe0)));
        _mm512_mask_storeu_epi16(dst + i, lanes, out);
    };
    // A long run (whole rows of the frame) first goes up to a cache line's start, so that no
    // group after it reads or writes across two lines.
    int32_t i = 0;
    const auto head = static_cast<int32_t>((0u - (reinterpret_cast<uintptr_t>(dst) >> 1)) & 31u);
    if (head != 0 && n > 64) {
        group(0, (__mmask32(1) << head) - 1);
        i = head;
    }
    for (; i + 32 <= n; i += 32) group(i, ~__mmask32(0));
    if (i < n) group(i, (__mmask32(1) << (n - i)) - 1);
}

// Thirty-two pixels at a time on processors with 512-bit lanes and 16-bit lane operations. The
// last, shorter group is read and written through a lane mask, so a run never leaves these
// registers for the narrower code (whose upper-lane state change costs more than the pixels).
// With `strengths` null every pixel takes the level `ambient`; otherwise pixel i takes
// max(ambient - strengths[i], 0), worked out in the registers beside the pixels.
template <bool To565>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void DarkenRunWidest(uint16_t* dst, const uint8_t* strengths,
                                                                          int32_t n, int32_t ambient) {
    const __m512i mask31 = _mm512_set1_epi16(31);
    if (!strengths) {
        if (ambient == 0)
            DarkenUniformWidest<To565, true>(dst, n, 0);
        else
            DarkenUniformWidest<To565, false>(dst, n, ambient);
        return;
    }
    const __m512i thirtyTwo = _mm512_set1_epi16(32);
    const __m256i ambientLanes = _mm256_set1_epi8(static_cast<char>(ambient));
    for (int32_t i = 0; i < n; i += 32) {
        const int32_t left = n - i;
        const __mmask32 lanes = left >= 32 ? ~__mmask32(0) : (__mmask32(1) << left) - 1;
        // Both are 0..31, so the saturating difference is the level.
        const __m256i level = _mm256_subs_epu8(ambientLanes, _mm256_maskz_loadu_epi8(lanes, strengths + i));
        const __m512i keep = _mm512_sub_epi16(thirtyTwo, _mm512_cvtepu8_epi16(level));
        const __m512i p = _mm512_maskz_loadu_epi16(lanes, dst + i);
        // Each channel is scaled where it lies, without shifting it down first: blue and green
        // times keep (at most 32) still fit 16 bits; red would not, so it takes the high half
        // of the product with keep << 10, which holds (red x keep) << 4.
        const __m512i red = _mm512_and_si512(
            _mm512_mulhi_epu16(_mm512_and_si512(p, _mm512_set1_epi16(0x7c00)), _mm512_slli_epi16(keep, 10)),
            _mm512_set1_epi16(0x3e00));
        const __m512i green = _mm512_and_si512(
            _mm512_srli_epi16(_mm512_mullo_epi16(_mm512_and_si512(p, _mm512_set1_epi16(0x03e0)), keep), 5),
            _mm512_set1_epi16(0x03e0));
        const __m512i blue = _mm512_srli_epi16(_mm512_mullo_epi16(_mm512_and_si512(p, mask31), keep), 5);
        __m512i out;
        if constexpr (To565)
            out = _mm512_or_si512(_mm512_slli_epi16(_mm512_or_si512(_mm512_slli_epi16(red, 1), green), 1), blue);
        else
            out = _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(red, 1), green), blue);
        _mm512_mask_storeu_epi16(dst + i, lanes, out);
    }
}

#endif

enum class Lanes { Portable, Wide, Widest };
LightPassPath g_lightPath = LightPassPath::Best;

// The darkening code the passes use: the path asked for, where the processor runs it.
Lanes ChosenLanes() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const Lanes best =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")
            ? Lanes::Widest
        : __builtin_cpu_supports("avx2") ? Lanes::Wide
                                         : Lanes::Portable;
    if (g_lightPath == LightPassPath::Best) return best;
    if (g_lightPath == LightPassPath::Wide256 && best != Lanes::Portable) return Lanes::Wide;
#endif
    return Lanes::Portable;
}

template <bool To565>
void DarkenRunUniform(Lanes lanes, uint16_t* dst, int32_t n, int32_t level) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (lanes == Lanes::Widest) return DarkenRunWidest<To565>(dst, nullptr, n, level);
    if (lanes == Lanes::Wide) return DarkenRunUniformWide<To565>(dst, n, level);
#endif
    (void)lanes;
    DarkenRunUniformPortable<To565>(dst, n, level);
}

template <bool To565>
void DarkenRunLit(Lanes lanes, uint16_t* dst, const uint8_t* strengths, int32_t n, int32_t ambient) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (lanes == Lanes::Widest) return DarkenRunWidest<To565>(dst, strengths, n, ambient);
    if (lanes == Lanes::Wide) return DarkenRunLitWide<To565>(dst, strengths, n, ambient);
#endif
    (void)lanes;
    DarkenRunLitPortable<To565>(dst, strengths, n, ambient);
}

// sums[i] = min(sums[i] + strengths[i], 31) over a run (both 0..31): where sources overlap
// their strengths add, and no level is lower than 0.
void AddStrengths(uint8_t* sums, const uint8_t* strengths, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        U8x16 l, s;
        std::memcpy(&l, sums + i, sizeof l);
        std::memcpy(&s, strengths + i, sizeof s);
        l += s;
        l = l > 31 ? 31 : l;
        std::memcpy(sums + i, &l, sizeof l);
    }
    for (; i < n; ++i) sums[i] = static_cast<uint8_t>(std::min(sums[i] + strengths[i], 31));
}

// Pixels at one level, gathered into runs as long as the picture's storage allows: a row's
// stretch that continues the last one in storage (the next row of a rectangle as wide as the
// buffer) lengthens it, so unlit rows go to the darkening as one run.
class UniformRuns {
public:
    UniformRuns(Lanes lanes, bool to565, int32_t level) : lanes_(lanes), to565_(to565), level_(level) {}
    ~UniformRuns() { Flush(); }
    UniformRuns(const UniformRuns&) = delete;
    UniformRuns& operator=(const UniformRuns&) = delete;

    // Pixels [x, x + n) of row y.
    void Add(int32_t x, int32_t y, int32_t n) {
        TheBackBuffer().ForRowSegment(x, y, n, [this](uint16_t* dst, int32_t, int32_t count) { Add(dst, count); });
    }
    // n pixels from dst on.
    void Add(uint16_t* dst, int32_t n) {
        if (dst != start_ + length_) Flush();
        if (length_ == 0) start_ = dst;
        length_ += n;
    }
    void Flush() {
        if (length_ > 0) {
            if (to565_)
                DarkenRunUniform<true>(lanes_, start_, length_, level_);
            else
                DarkenRunUniform<false>(lanes_, start_, length_, level_);
        }
        start_ = nullptr;
        length_ = 0;
    }

private:
    Lanes lanes_;
    bool to565_;
    int32_t level_;
    uint16_t* start_ = nullptr;
    int32_t length_ = 0;
};

// Walks the rectangle a row at a time, front to back, so the picture is read once in order:
// the stretches of a row no source reaches are darkened at the ambient level as they lie, and
// each stretch some sources reach (their spans on the row, overlapping ones joined) goes to
// litStretch(dst, y, x, n, sources, sourcesEnd) for the n pixels from dst on, which are
// columns [x, x + n) of row y. The rectangle is cut into bands of rows over which the same
// sources shine, and each band's stretches are found once.
template <typename LitStretchFn>
void WalkRows(const ScreenRect& r, const std::vector<LitArea>& lit, int32_t ambient, Lanes lanes, bool to565,
              LitStretchFn&& litStretch) {
    struct Clipped {
        ScreenRect part;
        const LitArea* lit;
    };
    struct Stretch {
        int32_t from, to;
        size_t first, end;  // sources[first, end)
    };
    // At full light no source can lift a level, so every pixel takes the ambient one.
    std::vector<Clipped> areas;
    std::vector<int32_t> cuts = {r.top, r.bottom};
    if (ambient > 0)
        for (const LitArea& l : lit) {
            const ScreenRect part = l.area.Intersect(r);
            if (part.IsEmpty()) continue;
            areas.push_back(Clipped{part, &l});
            cuts.push_back(part.top);
            cuts.push_back(part.bottom);
        }
    std::stable_sort(areas.begin(), areas.end(),
                     [](const Clipped& a, const Clipped& b) { return a.part.left < b.part.left; });
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    const bool wholeRows = r.left == 0 && r.right == TheBackBuffer().Width();
    UniformRuns unlit(lanes, to565, ambient);
    std::vector<const LitArea*> sources;
    std::vector<Stretch> stretches;
    for (size_t band = 0; band + 1 < cuts.size(); ++band) {
        const int32_t top = cuts[band], bottom = cuts[band + 1];
        sources.clear();
        stretches.clear();
        for (const Clipped& a : areas) {
            if (top < a.part.top || top >= a.part.bottom) continue;
            if (!stretches.empty() && a.part.left <= stretches.back().to)
                stretches.back().to = std::max(stretches.back().to, a.part.right);
            else
                stretches.push_back(Stretch{a.part.left, a.part.right, sources.size(), sources.size()});
            sources.push_back(a.lit);
            stretches.back().end = sources.size();
        }
        if (stretches.empty() && wholeRows) {
            unlit.Add(r.left, top, r.Width() * (bottom - top));
            continue;
        }
        for (int32_t y = top; y < bottom; ++y)
            TheBackBuffer().ForRowSegment(r.left, y, r.Width(), [&](uint16_t* row, int32_t at, int32_t n) {
                // This piece of the row holds columns [left, right) from row on.
                const int32_t left = r.left + at, right = left + n;
                int32_t x = left;
                for (const Stretch& st : stretches) {
                    const int32_t from = std::max(st.from, left), to = std::min(st.to, right);
                    if (from >= to) continue;
                    if (x < from) unlit.Add(row + (x - left), from - x);
                    unlit.Flush();
                    litStretch(row + (from - left), y, from, to - from, sources.data() + st.first,
                               sources.data() + st.end);
                    x = to;
                }
                if (x < right) unlit.Add(row + (x - left), right - x);
            });
    }
}

// Where the strengths of a source's row y begin at screen column x.
const uint8_t* StrengthsAt(const LitArea& a, int32_t y, int32_t x) {
    return a.shape->strengths + (y - a.area.top) * a.shape->width + (x - a.area.left);
}

// n pixels from dst on, each at the level max(ambient - strengths[i], 0).
void DarkenLit(Lanes lanes, bool to565, uint16_t* dst, const uint8_t* strengths, int32_t n, int32_t ambient) {
    if (to565)
        DarkenRunLit<true>(lanes, dst, strengths, n, ambient);
    else
        DarkenRunLit<false>(lanes, dst, strengths, n, ambient);
}

void MonochromePass(const ScreenRect& r, const std::vector<LitArea>& lit, int32_t ambient) {
    const Lanes lanes = ChosenLanes();
    const bool to565 = PixelFormat::Is565();
    uint8_t sums[kPiece];
    WalkRows(
        r, lit, ambient, lanes, to565,
        [&](uint16_t* dst, int32_t y, int32_t x, int32_t n, const LitArea* const* begin, const LitArea* const* end) {
            // One source alone over the stretch lights it from its own row of strengths.
            if (end - begin == 1) {
                DarkenLit(lanes, to565, dst, StrengthsAt(**begin, y, x), n, ambient);
                return;
            }
            for (int32_t done = 0; done < n; done += kPiece) {
                const int32_t left = x + done, right = x + std::min(done + kPiece, n);
                std::memset(sums, 0, static_cast<size_t>(right - left));
                for (const LitArea* const* a = begin; a != end; ++a) {
                    const int32_t lo = std::max((*a)->area.left, left), hi = std::min((*a)->area.right, right);
                    if (lo < hi) AddStrengths(sums + (lo - left), StrengthsAt(**a, y, lo), hi - lo);
                }
                DarkenLit(lanes, to565, dst + done, sums, right - left, ambient);
            }
        });
}

void ColouredPass(const ScreenRect& r, const std::vector<LitArea>& lit, int32_t ambient) {
    const Lanes lanes = ChosenLanes();
    const bool to565 = PixelFormat::Is565();
    const LightScaleTable& t = GetLightScaleTable();
    uint8_t levels[kPiece * 3];
    WalkRows(
        r, lit, ambient, lanes, to565,
        [&](uint16_t* dst, int32_t y, int32_t x, int32_t n, const LitArea* const* begin, const LitArea* const* end) {
            for (int32_t done = 0; done < n; done += kPiece) {
                const int32_t left = x + done, right = x + std::min(done + kPiece, n);
                std::memset(levels, ambient, static_cast<size_t>(right - left) * 3);
                for (const LitArea* const* a = begin; a != end; ++a) {
                    const int32_t lo = std::max((*a)->area.left, left), hi = std::min((*a)->area.right, right);
                    if (lo >= hi) continue;
                    const uint8_t* row = StrengthsAt(**a, y, lo);
                    uint8_t* out = levels + (lo - left) * 3;
                    for (int32_t k = 0; k < hi - lo; ++k) {
                        int32_t loss[3];
                        KindLoss((*a)->kind, row[k], loss);
                        for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::max(0, out[c] - loss[c]));
                        out += 3;
                    }
                }
                uint16_t* const pixels = dst + done;
                for (int32_t i = 0; i < right - left; ++i) {
                    const uint8_t* l = levels + i * 3;
                    const uint16_t p = pixels[i];
                    const int32_t red = t.scale[l[0]][(p >> 10) & 31];
                    const int32_t green = t.scale[l[1]][(p >> 5) & 31];
                    const int32_t blue = t.scale[l[2]][p & 31];
                    pixels[i] = to565 ? static_cast<uint16_t>(red << 11 | green << 6 | blue)
                                      : static_cast<uint16_t>(red << 10 | green << 5 | blue);
                }
            }
        });
}

void LightPass(const ScreenRect& rect, bool coloured) {
    BackBuffer& bb = TheBackBuffer();
    const ScreenRect r = rect.Intersect(bb.Bounds());
    if (!bb.Pixels() || r.IsEmpty()) return;
    const std::vector<LitArea> lit = CollectLitAreas(coloured);
    if (coloured)
        ColouredPass(r, lit, LightMap::ColoredAmbient());
    else
        MonochromePass(r, lit, LightMap::MonochromeAmbient());
}

bool PlayerIsDead() {
    CPlayerMobile* p = CObjectManager::GetPlayer();
    return p && p->IsDead();
}

}  // namespace

namespace thelightthingie {

int32_t LoadFromBytes(const std::vector<uint8_t>& index, const std::vector<uint8_t>& data) {
    g_light.strengths.clear();
    for (LightShape& s : g_light.shapes) s = LightShape{};
    const size_t records = std::min<size_t>(index.size() / 12, kMaxLightIndex);
    std::vector<size_t> offsets(records, 0);
    size_t total = 0;
    // First pass: check every record; only whole shapes inside the data file are kept.
    std::vector<bool> usable(records, false);
    for (size_t i = 0; i < records; ++i) {
        const uint8_t* rec = index.data() + i * 12;
        const uint32_t offset = Le32(rec);
        const uint32_t w = Le16(rec + 8), h = Le16(rec + 10);
        if (offset == 0xffffffffu || w == 0 || h == 0) continue;
        const uint64_t size = uint64_t(w) * h;
        if (w > uint32_t(kMaxShapeSide) || h > uint32_t(kMaxShapeSide) || uint64_t(offset) + size > data.size()) {
            QXReport::warning(
                "thelightthingie::startup: light shape %zu (%ux%u at %u) does not fit \"light.mul\"; "
                "skipped.\n",
                i, unsigned(w), unsigned(h), unsigned(offset));
            continue;
        }
        usable[i] = true;
        offsets[i] = total;
        total += size;
    }
    g_light.strengths.resize(total);
    int32_t count = 0;
    for (size_t i = 0; i < records; ++i) {
        if (!usable[i]) continue;
        const uint8_t* rec = index.data() + i * 12;
        const uint32_t offset = Le32(rec);
        const int32_t w = Le16(rec + 8), h = Le16(rec + 10);
        uint8_t* out = g_light.strengths.data() + offsets[i];
        // Strengths are signed bytes meant for 0..31; others are clamped so the curves
        // (32-entry tables) are never read outside.
        for (int32_t k = 0; k < w * h; ++k)
            out[k] = static_cast<uint8_t>(std::clamp<int32_t>(static_cast<int8_t>(data[offset + size_t(k)]), 0, 31));
        g_light.shapes[i] = LightShape{w, h, out};
        ++count;
    }
    return count;
}

const LightShape* GetShape(int32_t index) {
    if (index < 0 || index >= kMaxLightIndex) return nullptr;
    const LightShape& s = g_light.shapes[index];
    return s.strengths ? &s : nullptr;
}

void startup() {
    QXReport::print("thelightthingie::startup:\n");
    std::vector<uint8_t> index, data;
    std::string path;
    const bool haveIndex = qxgfx::ReadInstallFile("lightidx.mul", &index, &path);
    const bool haveData = qxgfx::ReadInstallFile("light.mul", &data, &path);
    if (!haveIndex || !haveData) {
        QXReport::warning("thelightthingie::startup: no light files; lights give no light.\n");
        LoadFromBytes({}, {});
        return;
    }
    LoadFromBytes(index, data);
}

void shutdown() {
    QXReport::print("thelightthingie::shutdown:\n");
    LoadFromBytes({}, {});
}

}  // namespace thelightthingie

namespace LightMap {
void SetOverallLevel(int32_t level) { g_light.overallLevel = std::clamp(level, 0, 31); }
int32_t GetOverallLevel() { return g_light.overallLevel; }
void ClearInputs() {
    g_light.overallLevel = 0;
    WorldLists::personalLightSum = 0;
}
void SetPlayerWalkOffsets(int32_t dx, int32_t dy) {
    g_light.walkDx = dx;
    g_light.walkDy = dy;
}

int32_t ColoredAmbient() {
    if (PlayerIsDead()) return 0;
    const int32_t l = g_light.overallLevel;
    const int32_t d = l - WorldLists::personalLightSum;
    if (Options().darkNights && l >= 12 && d >= 12) return 30;
    return std::clamp(d, 0, 31);
}

int32_t MonochromeAmbient() {
    if (PlayerIsDead()) return 0;
    const int32_t l = g_light.overallLevel;
    const int32_t d = l - WorldLists::personalLightSum;
    if (Options().darkNights && l > 12) {
        const int32_t e = d * (d >> 1);
        return e > 16 ? 24 : std::clamp(e, 0, 31);
    }
    return std::clamp(d, 0, 31);
}
}  // namespace LightMap

void SetLightPassPath(LightPassPath path) { g_lightPath = path; }

void ColoredLightPass(const ScreenRect& rect) { LightPass(rect, true); }
void MonochromeLightPass(const ScreenRect& rect) { LightPass(rect, false); }

void InvalidateObjectLight(const CObj* object) {
    if (!object) return;
    const CObj* holder = HolderOf(object);
    const int32_t index = holder == object ? object->lightId : GetItemTileData(object->graphic & 0x3fff).lightIndex;
    const thelightthingie::LightShape* shape = thelightthingie::GetShape(index);
    if (!shape) return;
    DirtyRect(ShapeRect(holder, *shape));
}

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

constexpr int32_t kBlockW = 64;
constexpr int32_t kBlockH = 48;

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

// A run with a level per pixel.
template <bool To565>
void DarkenRunLevelsPortable(uint16_t* dst, const uint8_t* levels, int32_t n) {
    int32_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        U16x8 p;
        U8x8 l;
        std::memcpy(&p, dst + i, sizeof p);
        std::memcpy(&l, levels + i, sizeof l);
        p = Darken<To565>(p, 32 - __builtin_convertvector(l, U16x8));
        std::memcpy(dst + i, &p, sizeof p);
    }
    for (; i < n; ++i) dst[i] = Darken<To565, uint16_t>(dst[i], static_cast<uint16_t>(32 - levels[i]));
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same sixteen pixels at a time, on processors with 256-bit integer lanes (chosen at run
// time). The arithmetic is spelled out again: a helper taking these vectors would change its
// calling convention between the two targets.
using U16x16 = uint16_t __attribute__((vector_size(32)));
using U8x16v = uint8_t __attribute__((vector_size(16)));

template <bool To565>
__attribute__((target("avx2"))) void DarkenRunLevelsWide(uint16_t* dst, const uint8_t* levels, int32_t n,
                                                         int32_t uniform) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        U16x16 p, keep;
        if (levels) {
            U8x16v l;
            std::memcpy(&l, levels + i, sizeof l);
            keep = 32 - __builtin_convertvector(l, U16x16);
        } else {
            keep = U16x16{} + static_cast<uint16_t>(32 - uniform);
        }
        std::memcpy(&p, dst + i, sizeof p);
        const U16x16 r = (((p >> 10) & 31) * keep) >> 5;
        const U16x16 g = (((p >> 5) & 31) * keep) >> 5;
        const U16x16 b = ((p & 31) * keep) >> 5;
        if constexpr (To565)
            p = (r << 11) | (g << 6) | b;
        else
            p = (r << 10) | (g << 5) | b;
        std::memcpy(dst + i, &p, sizeof p);
    }
    if (levels)
        DarkenRunLevelsPortable<To565>(dst + i, levels + i, n - i);
    else
        DarkenRunUniformPortable<To565>(dst + i, n - i, uniform);
}

// Thirty-two pixels at a time on processors with 512-bit lanes and 16-bit lane operations. The
// last, shorter group is read and written through a lane mask, so a run never leaves these
// registers for the narrower code (whose upper-lane state change costs more than the pixels).
template <bool To565>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void DarkenRunLevelsWidest(uint16_t* dst, const uint8_t* levels,
                                                                                int32_t n, int32_t uniform) {
    const __m512i mask31 = _mm512_set1_epi16(31);
    if (!levels) {
        // One level throughout: the scale table's row for it is 32 entries, one register per
        // channel (each already at its place in the output layout); a lane-wise look-up by
        // the channel value (the look-up reads only the low five bits of each lane) darkens
        // every channel.
        const __m512i row = _mm512_cvtepu8_epi16(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(GetLightScaleTable().scale[uniform])));
        const __m512i blueOut = row;
        const __m512i greenOut = _mm512_slli_epi16(row, To565 ? 6 : 5);
        const __m512i redOut = _mm512_slli_epi16(row, To565 ? 11 : 10);
        for (int32_t i = 0; i < n; i += 32) {
            const int32_t left = n - i;
            const __mmask32 lanes = left >= 32 ? ~__mmask32(0) : (__mmask32(1) << left) - 1;
            const __m512i p = _mm512_maskz_loadu_epi16(lanes, dst + i);
            const __m512i red = _mm512_permutexvar_epi16(_mm512_srli_epi16(p, 10), redOut);
            const __m512i green = _mm512_permutexvar_epi16(_mm512_srli_epi16(p, 5), greenOut);
            const __m512i blue = _mm512_permutexvar_epi16(p, blueOut);
            _mm512_mask_storeu_epi16(dst + i, lanes, _mm512_ternarylogic_epi32(red, green, blue, 0xfe));
        }
        return;
    }
    const __m512i thirtyTwo = _mm512_set1_epi16(32);
    for (int32_t i = 0; i < n; i += 32) {
        const int32_t left = n - i;
        const __mmask32 lanes = left >= 32 ? ~__mmask32(0) : (__mmask32(1) << left) - 1;
        const __m512i keep =
            _mm512_sub_epi16(thirtyTwo, _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(lanes, levels + i)));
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

enum class Lanes { Portable, Wide, Widest };
Lanes BestLanes() {
    static const Lanes best =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")
            ? Lanes::Widest
        : __builtin_cpu_supports("avx2") ? Lanes::Wide
                                         : Lanes::Portable;
    return best;
}
#endif

template <bool To565>
void DarkenRunUniform(uint16_t* dst, int32_t n, int32_t level) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (BestLanes() == Lanes::Widest) return DarkenRunLevelsWidest<To565>(dst, nullptr, n, level);
    if (BestLanes() == Lanes::Wide) return DarkenRunLevelsWide<To565>(dst, nullptr, n, level);
#endif
    DarkenRunUniformPortable<To565>(dst, n, level);
}

template <bool To565>
void DarkenRunLevels(uint16_t* dst, const uint8_t* levels, int32_t n) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (BestLanes() == Lanes::Widest) return DarkenRunLevelsWidest<To565>(dst, levels, n, 0);
    if (BestLanes() == Lanes::Wide) return DarkenRunLevelsWide<To565>(dst, levels, n, 0);
#endif
    DarkenRunLevelsPortable<To565>(dst, levels, n);
}

// levels[i] = max(levels[i] - strengths[i], 0) over a run (both 0..31).
void LowerLevels(uint8_t* levels, const uint8_t* strengths, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        U8x16 l, s;
        std::memcpy(&l, levels + i, sizeof l);
        std::memcpy(&s, strengths + i, sizeof s);
        l = l > s ? l - s : 0;
        std::memcpy(levels + i, &l, sizeof l);
    }
    for (; i < n; ++i) levels[i] = levels[i] > strengths[i] ? static_cast<uint8_t>(levels[i] - strengths[i]) : 0;
}

// A block that no source reaches has one light level throughout.
void UnreachedBlock(const ScreenRect& block, int32_t ambient) {
    const bool to565 = PixelFormat::Is565();
    BackBuffer& bb = TheBackBuffer();
    for (int32_t y = block.top; y < block.bottom; ++y) {
        bb.ForRowSegment(block.left, y, block.Width(), [&](uint16_t* dst, int32_t, int32_t n) {
            if (to565)
                DarkenRunUniform<true>(dst, n, ambient);
            else
                DarkenRunUniform<false>(dst, n, ambient);
        });
    }
}

void LightBlockMonochrome(const ScreenRect& block, const std::vector<LitArea>& lit, int32_t ambient) {
    const int32_t w = block.Width(), h = block.Height();
    uint8_t levels[kBlockW * kBlockH];
    std::memset(levels, ambient, static_cast<size_t>(w * h));
    for (const LitArea& l : lit) {
        const ScreenRect& area = l.area;
        const ScreenRect part = area.Intersect(block);
        if (part.IsEmpty()) continue;
        const thelightthingie::LightShape* shape = l.shape;
        for (int32_t y = part.top; y < part.bottom; ++y)
            LowerLevels(levels + (y - block.top) * w + (part.left - block.left),
                        shape->strengths + (y - area.top) * shape->width + (part.left - area.left), part.Width());
    }
    const bool to565 = PixelFormat::Is565();
    BackBuffer& bb = TheBackBuffer();
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* lv = levels + y * w;
        bb.ForRowSegment(block.left, block.top + y, w, [&](uint16_t* dst, int32_t from, int32_t n) {
            if (to565)
                DarkenRunLevels<true>(dst, lv + from, n);
            else
                DarkenRunLevels<false>(dst, lv + from, n);
        });
    }
}

void LightBlockColoured(const ScreenRect& block, const std::vector<LitArea>& lit, int32_t ambient) {
    const int32_t w = block.Width(), h = block.Height();
    uint8_t levels[kBlockW * kBlockH * 3];
    std::memset(levels, ambient, static_cast<size_t>(w * h * 3));

    for (const LitArea& l : lit) {
        const ScreenRect& area = l.area;
        const ScreenRect part = area.Intersect(block);
        if (part.IsEmpty()) continue;
        const thelightthingie::LightShape* shape = l.shape;
        for (int32_t y = part.top; y < part.bottom; ++y) {
            const uint8_t* row = shape->strengths + (y - area.top) * shape->width;
            uint8_t* out = levels + ((y - block.top) * w + (part.left - block.left)) * 3;
            for (int32_t x = part.left; x < part.right; ++x) {
                int32_t loss[3];
                KindLoss(l.kind, row[x - area.left], loss);
                for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::max(0, out[c] - loss[c]));
                out += 3;
            }
        }
    }

    const LightScaleTable& t = GetLightScaleTable();
    const bool to565 = PixelFormat::Is565();
    BackBuffer& bb = TheBackBuffer();
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* lv = levels + y * w * 3;
        bb.ForRowSegment(block.left, block.top + y, w, [&](uint16_t* dst, int32_t from, int32_t n) {
            for (int32_t i = 0; i < n; ++i) {
                const uint8_t* l = lv + (from + i) * 3;
                const uint16_t p = dst[i];
                const int32_t r = t.scale[l[0]][(p >> 10) & 31];
                const int32_t g = t.scale[l[1]][(p >> 5) & 31];
                const int32_t b = t.scale[l[2]][p & 31];
                dst[i] =
                    to565 ? static_cast<uint16_t>(r << 11 | g << 6 | b) : static_cast<uint16_t>(r << 10 | g << 5 | b);
            }
        });
    }
}

bool Reached(const ScreenRect& block, const std::vector<LitArea>& lit) {
    for (const LitArea& l : lit)
        if (!l.area.Intersect(block).IsEmpty()) return true;
    return false;
}

void LightPass(const ScreenRect& rect, bool coloured) {
    BackBuffer& bb = TheBackBuffer();
    const ScreenRect r = rect.Intersect(bb.Bounds());
    if (!bb.Pixels() || r.IsEmpty()) return;
    const std::vector<LitArea> lit = CollectLitAreas(coloured);
    const int32_t ambient = coloured ? LightMap::ColoredAmbient() : LightMap::MonochromeAmbient();
    for (int32_t top = r.top; top < r.bottom; top += kBlockH) {
        const int32_t bottom = std::min(top + kBlockH, r.bottom);
        // Neighbouring blocks that no source reaches are darkened as one, a row at a time.
        int32_t unreachedFrom = r.left;
        for (int32_t left = r.left; left < r.right; left += kBlockW) {
            const ScreenRect block{left, top, std::min(left + kBlockW, r.right), bottom};
            if (!Reached(block, lit)) continue;
            if (unreachedFrom < left) UnreachedBlock(ScreenRect{unreachedFrom, top, left, bottom}, ambient);
            if (coloured)
                LightBlockColoured(block, lit, ambient);
            else
                LightBlockMonochrome(block, lit, ambient);
            unreachedFrom = block.right;
        }
        if (unreachedFrom < r.right) UnreachedBlock(ScreenRect{unreachedFrom, top, r.right, bottom}, ambient);
    }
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

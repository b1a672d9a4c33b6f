#include "graphics/triangles.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "graphics/back_buffer.h"
#include "graphics/graphic_tables.h"
#include "graphics/light_scale_table.h"

namespace {

constexpr int64_t kOne = 4096;

// Truncating division that treats an empty span as no change (a degenerate edge or row never
// divides by zero).
int64_t StepOf(int64_t delta, int64_t span) { return span == 0 ? 0 : delta / span; }

struct Corner {
    int64_t x, y, u, v, light;
};

struct Edge {
    int64_t x, u, v, light;
    int64_t dx, du, dv, dlight;

    void Start(const Corner& from, const Corner& to, bool leftEdge) {
        const int64_t shift = leftEdge ? kOne : 0;
        const int64_t span = to.y - from.y;
        x = from.x * kOne - shift;
        u = from.u;
        v = from.v;
        light = from.light;
        dx = StepOf((to.x - from.x) * kOne, span);
        du = StepOf(to.u - from.u, span);
        dv = StepOf(to.v - from.v, span);
        dlight = StepOf(to.light - from.light, span);
    }
    void Step() {
        x += dx;
        u += du;
        v += dv;
        light += dlight;
    }
};

// 4096 / span for every span a row of a sane triangle has; wider rows divide. The filler
// computes this once per row, and a table read is much cheaper than a 64-bit division.
constexpr int32_t kReciprocalSpans = 2048;
struct ReciprocalTable {
    uint16_t value[kReciprocalSpans + 1];
    constexpr ReciprocalTable() : value{} {
        for (int32_t span = 1; span <= kReciprocalSpans; ++span) value[span] = uint16_t(kOne / span);
    }
};
constexpr ReciprocalTable kReciprocal{};

int64_t ReciprocalOf(int64_t span) { return span <= kReciprocalSpans ? kReciprocal.value[span] : kOne / span; }

// Values along a run of pixels, 12 fractional bits, kept modulo 2^32: the sums are exact for
// every pixel of a run, whose values all lie inside the texture and below level 32.
struct RunValues {
    uint32_t u, v, light;
    uint32_t du, dv, dlight;
};

// Runs go eight pixels at a time: the texel addresses and light levels of eight columns are
// computed in parallel lanes and the darkening runs on all eight at once. Every lane of a
// group is a pixel of the run, so no lane reads outside the texture: a run that does not
// divide into groups ends with a group that overlaps the one before, rewriting a few pixels
// with the same values; a run shorter than a group goes pixel by pixel (portable path) or
// through a group whose surplus lanes read texel 0 and are not written (wide path).
constexpr int32_t kGroup = 8;

// floor(channel * keep / 32) for each channel, keep = 32 - level: exactly the light scale
// table's entry, without three table reads.
inline uint16_t DarkenOne(uint32_t texel, uint32_t keep) {
    return static_cast<uint16_t>(((((texel >> 10) & 31) * keep) >> 5) << 10 | ((((texel >> 5) & 31) * keep) >> 5) << 5 |
                                 (((texel & 31) * keep) >> 5));
}

// The portable path (baseline x86-64 has no gather): lanes of 4 x 32 bits for the addresses,
// texels fetched one by one, then 8 x 16-bit lanes for the darkening (channel * keep <= 31 * 32
// fits).
using U32x4 = uint32_t __attribute__((vector_size(16)));
using U16x8 = uint16_t __attribute__((vector_size(16)));

template <bool Grey>
inline void FillGroupPortable(uint16_t* dst, const uint16_t* texture, uint32_t shift, const U32x4 (&u)[2],
                              const U32x4 (&v)[2], const U32x4 (&l)[2]) {
    const U32x4 index0 = ((v[0] >> 12) << shift) + (u[0] >> 12);
    const U32x4 index1 = ((v[1] >> 12) << shift) + (u[1] >> 12);
    const U32x4 level0 = l[0] >> 12, level1 = l[1] >> 12;
    // A vector cast keeps the bits: each level sits in the low half of its 32-bit lane.
    const U16x8 level = __builtin_shufflevector((U16x8)level0, (U16x8)level1, 0, 2, 4, 6, 8, 10, 12, 14);
    U16x8 texel = {texture[index0[0]], texture[index0[1]], texture[index0[2]], texture[index0[3]],
                   texture[index1[0]], texture[index1[1]], texture[index1[2]], texture[index1[3]]};
    if constexpr (Grey) {
        for (int k = 0; k < kGroup; ++k) texel[k] = GreyTable[texel[k] & 0x7fff];
    }
    const U16x8 keep = 32 - level;
    const U16x8 red = (((texel >> 10) & 31) * keep) >> 5;
    const U16x8 green = (((texel >> 5) & 31) * keep) >> 5;
    const U16x8 blue = ((texel & 31) * keep) >> 5;
    const U16x8 out = (red << 10) | (green << 5) | blue;
    std::memcpy(dst, &out, sizeof out);
}

template <bool Grey>
void FillRunPortable(uint16_t* dst, int32_t n, const uint16_t* texture, uint32_t shift, const RunValues& r) {
    if (n < kGroup) {
        uint32_t u = r.u, v = r.v, light = r.light;
        for (int32_t i = 0; i < n; ++i) {
            uint32_t texel = texture[((v >> 12) << shift) + (u >> 12)];
            if constexpr (Grey) texel = GreyTable[texel & 0x7fff];
            dst[i] = DarkenOne(texel, 32 - (light >> 12));
            u += r.du;
            v += r.dv;
            light += r.dlight;
        }
        return;
    }
    const U32x4 lane = {0, 1, 2, 3};
    const U32x4 u0 = r.u + lane * r.du, v0 = r.v + lane * r.dv, l0 = r.light + lane * r.dlight;
    U32x4 u[2] = {u0, u0 + 4 * r.du}, v[2] = {v0, v0 + 4 * r.dv}, l[2] = {l0, l0 + 4 * r.dlight};
    const uint32_t su = kGroup * r.du, sv = kGroup * r.dv, sl = kGroup * r.dlight;
    int32_t i = 0;
    for (; i + kGroup <= n; i += kGroup) {
        FillGroupPortable<Grey>(dst + i, texture, shift, u, v, l);
        for (int k = 0; k < 2; ++k) {
            u[k] += su;
            v[k] += sv;
            l[k] += sl;
        }
    }
    if (i < n) {
        // Back up to the group that ends with the run's last pixel.
        const uint32_t back = uint32_t(i - (n - kGroup));
        for (int k = 0; k < 2; ++k) {
            u[k] -= back * r.du;
            v[k] -= back * r.dv;
            l[k] -= back * r.dlight;
        }
        FillGroupPortable<Grey>(dst + (n - kGroup), texture, shift, u, v, l);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QX_TRIANGLES_WIDE 1
// The wide path, for processors with 256-bit integer lanes and gathers (chosen at run time;
// every other processor takes the portable path). A gather reads 32 bits, so it fetches the
// aligned pair of texels that holds the wanted one: the pair never reaches past the texture
// (its texel count is even) and a shift picks the half.
using U32x8 = uint32_t __attribute__((vector_size(32)));

__attribute__((target("avx2"), always_inline)) inline U32x8 GatherTexels(const uint16_t* base, const U32x8& index) {
    const U32x8 pair = index & ~1u;
    const U32x8 both = (U32x8)_mm256_i32gather_epi32(reinterpret_cast<const int*>(base), (__m256i)pair, 2);
    return (both >> ((index & 1u) << 4)) & 0xffffu;
}

// {0, 1, ..., 7} * step from the step's 1, 2 and 4 multiples: a shorter wait at the start of a
// row than a lane multiply.
__attribute__((target("avx2"), always_inline)) inline U32x8 LaneTimes(uint32_t step) {
    const U32x8 one = {0, ~0u, 0, ~0u, 0, ~0u, 0, ~0u};
    const U32x8 two = {0, 0, ~0u, ~0u, 0, 0, ~0u, ~0u};
    const U32x8 four = {0, 0, 0, 0, ~0u, ~0u, ~0u, ~0u};
    return (step & one) + ((step << 1) & two) + ((step << 2) & four);
}

// Darkens eight texels at once with the channels spread apart in each 32-bit lane (green moved
// up 16 bits) so one multiply scales all three without carries between them.
template <bool Grey>
__attribute__((target("avx2"), always_inline)) inline U16x8 GroupWide(const uint16_t* texture, uint32_t shift,
                                                                      const U32x8& u, const U32x8& v, const U32x8& l,
                                                                      const U32x8& valid) {
    const U32x8 index = (((v >> 12) << shift) + (u >> 12)) & valid;
    U32x8 texel = GatherTexels(texture, index);
    if constexpr (Grey) texel = GatherTexels(GreyTable, texel & 0x7fffu);
    const U32x8 keep = 32u - (l >> 12);
    U32x8 spread = (texel | (texel << 16)) & 0x03e07c1fu;
    spread = ((spread * keep) >> 5) & 0x03e07c1fu;
    return __builtin_convertvector(spread | (spread >> 16), U16x8);
}

template <bool Grey>
__attribute__((target("avx2"))) void FillRunWide(uint16_t* dst, int32_t n, const uint16_t* texture, uint32_t shift,
                                                 const RunValues& r) {
    const U32x8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
    U32x8 u = r.u + LaneTimes(r.du), v = r.v + LaneTimes(r.dv), l = r.light + LaneTimes(r.dlight);
    const U32x8 all = ~(lane & 0u);
    if (n < kGroup) {
        const U16x8 out = GroupWide<Grey>(texture, shift, u, v, l, (U32x8)(lane < uint32_t(n)));
        for (int32_t k = 0; k < n; ++k) dst[k] = out[k];
        return;
    }
    const uint32_t su = kGroup * r.du, sv = kGroup * r.dv, sl = kGroup * r.dlight;
    int32_t i = 0;
    for (; i + kGroup <= n; i += kGroup) {
        const U16x8 out = GroupWide<Grey>(texture, shift, u, v, l, all);
        std::memcpy(dst + i, &out, sizeof out);
        u += su;
        v += sv;
        l += sl;
    }
    if (i < n) {
        const uint32_t back = uint32_t(i - (n - kGroup));
        u -= back * r.du;
        v -= back * r.dv;
        l -= back * r.dlight;
        const U16x8 out = GroupWide<Grey>(texture, shift, u, v, l, all);
        std::memcpy(dst + (n - kGroup), &out, sizeof out);
    }
}

// The widest path, for processors with 512-bit lanes and masked 16-bit stores: sixteen pixels
// a group, and the group at a run's end is masked, so most rows of a ground triangle take one
// group and no lane past the run is read or written.
using U32x16 = uint32_t __attribute__((vector_size(64)));
using U16x16 = uint16_t __attribute__((vector_size(32)));
constexpr int32_t kWideGroup = 16;

#define QX_TARGET_512 __attribute__((target("avx512f,avx512bw,avx512vl"), always_inline)) inline

QX_TARGET_512 U32x16 GatherTexels16(const uint16_t* base, const U32x16& index, __mmask16 mask) {
    const U32x16 pair = index & ~1u;
    const U32x16 both = (U32x16)_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), mask, (__m512i)pair,
                                                            reinterpret_cast<const int*>(base), 2);
    return (both >> ((index & 1u) << 4)) & 0xffffu;
}

template <bool Grey>
QX_TARGET_512 void Group16(uint16_t* dst, const uint16_t* texture, uint32_t shift, const U32x16& u, const U32x16& v,
                           const U32x16& l, __mmask16 mask) {
    const U32x16 index = ((v >> 12) << shift) + (u >> 12);
    U32x16 texel = GatherTexels16(texture, index, mask);
    if constexpr (Grey) texel = GatherTexels16(GreyTable, texel & 0x7fffu, mask);
    const U32x16 keep = 32u - (l >> 12);
    U32x16 spread = (texel | (texel << 16)) & 0x03e07c1fu;
    spread = ((spread * keep) >> 5) & 0x03e07c1fu;
    const U16x16 out = __builtin_convertvector(spread | (spread >> 16), U16x16);
    _mm256_mask_storeu_epi16(dst, mask, (__m256i)out);
}

template <bool Grey>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void FillRunWidest(uint16_t* dst, int32_t n,
                                                                        const uint16_t* texture, uint32_t shift,
                                                                        const RunValues& r) {
    const U32x16 lane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    U32x16 u = r.u + lane * r.du, v = r.v + lane * r.dv, l = r.light + lane * r.dlight;
    const uint32_t su = kWideGroup * r.du, sv = kWideGroup * r.dv, sl = kWideGroup * r.dlight;
    int32_t i = 0;
    for (; i + kWideGroup <= n; i += kWideGroup) {
        Group16<Grey>(dst + i, texture, shift, u, v, l, __mmask16(0xffff));
        u += su;
        v += sv;
        l += sl;
    }
    if (i < n) Group16<Grey>(dst + i, texture, shift, u, v, l, __mmask16((1u << (n - i)) - 1));
}
#undef QX_TARGET_512

bool WidePathAvailable() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

bool WidestPathAvailable() {
    static const bool available =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    return available;
}
#endif

TriangleFillPath g_fillPath = TriangleFillPath::Best;

using RunFiller = void (*)(uint16_t* dst, int32_t n, const uint16_t* texture, uint32_t shift, const RunValues& r);

// The inner loop for this processor, chosen once per triangle rather than once per row.
template <bool Grey>
RunFiller ChooseRunFiller() {
#ifdef QX_TRIANGLES_WIDE
    if (g_fillPath == TriangleFillPath::Best && WidestPathAvailable()) return &FillRunWidest<Grey>;
    if (g_fillPath != TriangleFillPath::Portable && WidePathAvailable()) return &FillRunWide<Grey>;
#endif
    return &FillRunPortable<Grey>;
}

template <bool Grey>
void Fill(BackBuffer& target, const uint16_t* texture, int32_t sizeFlag, const TriangleVertex& a,
          const TriangleVertex& b, const TriangleVertex& c, int32_t la, int32_t lb, int32_t lc,
          const ScreenRect& clipIn) {
    if (!texture || !target.Pixels()) return;
    const ScreenRect clip = clipIn.Intersect(target.Bounds());
    if (clip.IsEmpty()) return;
    const int32_t side = TextureSide(sizeFlag);
    const int64_t max = side - 1;
    const int32_t shift = sizeFlag ? 7 : 6;
    auto corner = [&](const TriangleVertex& t, int32_t light) {
        int64_t u = 0, v = 0;
        switch (t.corner) {
        case 2: u = max; break;
        case 3:
            u = max;
            v = max;
            break;
        case 4: v = max; break;
        default: break;
        }
        return Corner{t.x, t.y, u * kOne, v * kOne, int64_t(std::clamp(light, 0, 31)) * kOne};
    };
    Corner p[3] = {corner(a, la), corner(b, lb), corner(c, lc)};

    // Bottom: the largest y (the first of equals keeps the place); top: the smallest of the
    // other two; middle: the third.
    int ib = 0;
    for (int i = 1; i < 3; ++i)
        if (p[i].y > p[ib].y) ib = i;
    int i1 = (ib + 1) % 3, i2 = (ib + 2) % 3;
    if (i2 < i1) std::swap(i1, i2);
    int it = p[i2].y < p[i1].y ? i2 : i1;
    int im = it == i1 ? i2 : i1;
    const Corner& bot = p[ib];
    const Corner& top = p[it];
    const Corner& mid = p[im];
    if (bot.y == top.y) return;

    const LightScaleTable& scale = GetLightScaleTable();
    const RunFiller fillRun = ChooseRunFiller<Grey>();
    uint16_t* const pixels = target.Pixels();
    const int64_t width = target.Width();
    const int64_t total = target.PixelCount();
    const int64_t ring = target.RingOffset();
    auto drawRow = [&](int64_t y, const Edge& l, const Edge& r) {
        if (y < clip.top || y >= clip.bottom) return;
        const int64_t xl = l.x >> 12, xr = r.x >> 12;
        const int64_t span = xr - xl + 1;
        if (span <= 0) return;
        const int64_t per = ReciprocalOf(span);
        const int64_t du = ((r.u - l.u) * per) >> 12;
        const int64_t dv = ((r.v - l.v) * per) >> 12;
        const int64_t dlight = ((r.light - l.light) * per) >> 12;
        const int64_t from = std::max<int64_t>(xl, clip.left);
        const int64_t to = std::min<int64_t>(xr, clip.right);
        if (from >= to) return;
        const int64_t skip = from - xl;
        const int64_t u0 = l.u + du * skip, v0 = l.v + dv * skip, light0 = l.light + dlight * skip;
        const int64_t last = to - from - 1;
        const int64_t u1 = u0 + du * last, v1 = v0 + dv * last, light1 = light0 + dlight * last;
        const int64_t texMax = max * kOne + (kOne - 1);
        // The values move linearly along the row: when both ends lie inside the texture and
        // the light range, every pixel between does, and the run needs no clamping.
        const bool inside = std::min(u0, u1) >= 0 && std::max(u0, u1) <= texMax && std::min(v0, v1) >= 0 &&
                            std::max(v0, v1) <= texMax && std::min(light0, light1) >= 0 &&
                            std::max(light0, light1) < 32 * kOne;
        // The row in the buffer's ring: one piece, or two when it passes the storage's end
        // (the same split the buffer's own row writer makes, without a call per row).
        const int32_t count = int32_t(to - from);
        int64_t index = y * width + from + ring;
        if (index >= total) index -= total;
        const int32_t first = index + count > total ? int32_t(total - index) : count;
        if (inside) {
            RunValues run{uint32_t(u0), uint32_t(v0), uint32_t(light0), uint32_t(du), uint32_t(dv), uint32_t(dlight)};
            fillRun(pixels + index, first, texture, uint32_t(shift), run);
            if (first < count) {
                run.u += uint32_t(first) * run.du;
                run.v += uint32_t(first) * run.dv;
                run.light += uint32_t(first) * run.dlight;
                fillRun(pixels, count - first, texture, uint32_t(shift), run);
            }
            return;
        }
        int64_t u = u0, v = v0, light = light0;
        for (int32_t i = 0; i < count; ++i) {
            const int64_t tu = std::clamp<int64_t>(u >> 12, 0, max);
            const int64_t tv = std::clamp<int64_t>(v >> 12, 0, max);
            uint16_t texel = texture[tv * side + tu];
            if constexpr (Grey) texel = GreyTable[texel & 0x7fff];
            const int32_t level = int32_t(std::clamp<int64_t>(light >> 12, 0, 31));
            uint16_t* dst = i < first ? pixels + index + i : pixels + (i - first);
            *dst = static_cast<uint16_t>(scale.red[level][(texel >> 10) & 31] | scale.green[level][(texel >> 5) & 31] |
                                         scale.blue[level][texel & 31]);
            u += du;
            v += dv;
            light += dlight;
        }
    };

    Edge left{}, right{};
    if (top.y == mid.y) {
        // Flat top: the vertex further left starts the left edge (the middle one on equal x).
        const bool midLeft = mid.x <= top.x;
        left.Start(midLeft ? mid : top, bot, true);
        right.Start(midLeft ? top : mid, bot, false);
        for (int64_t y = top.y; y <= bot.y; ++y) {
            drawRow(y, left, right);
            left.Step();
            right.Step();
        }
        return;
    }

    bool midEndsLeft;
    if (top.x == bot.x)
        midEndsLeft = mid.x <= top.x;
    else if (mid.x == top.x)
        midEndsLeft = top.x < bot.x;
    else if (mid.y == bot.y)
        midEndsLeft = mid.x <= bot.x;
    else
        midEndsLeft = StepOf((bot.x - top.x) * kOne, bot.y - top.y) >= StepOf((mid.x - top.x) * kOne, mid.y - top.y);

    Edge& shortEdge = midEndsLeft ? left : right;
    Edge& longEdge = midEndsLeft ? right : left;
    shortEdge.Start(top, mid, midEndsLeft);
    longEdge.Start(top, bot, !midEndsLeft);
    for (int64_t y = top.y; y <= mid.y; ++y) {
        drawRow(y, left, right);
        left.Step();
        right.Step();
    }
    if (bot.y > mid.y) {
        shortEdge.Start(mid, bot, midEndsLeft);
        shortEdge.Step();
        for (int64_t y = mid.y + 1; y <= bot.y; ++y) {
            drawRow(y, left, right);
            left.Step();
            right.Step();
        }
    }
}

}  // namespace

void FillTexturedTriangle(BackBuffer& target, const uint16_t* texture, int32_t sizeFlag, const TriangleVertex& v0,
                          const TriangleVertex& v1, const TriangleVertex& v2, int32_t light0, int32_t light1,
                          int32_t light2, const ScreenRect& clip) {
    Fill<false>(target, texture, sizeFlag, v0, v1, v2, light0, light1, light2, clip);
}

void FillTexturedTriangleGrey(BackBuffer& target, const uint16_t* texture, int32_t sizeFlag, const TriangleVertex& v0,
                              const TriangleVertex& v1, const TriangleVertex& v2, int32_t light0, int32_t light1,
                              int32_t light2, const ScreenRect& clip) {
    Fill<true>(target, texture, sizeFlag, v0, v1, v2, light0, light1, light2, clip);
}

void SetTriangleFillPath(TriangleFillPath path) { g_fillPath = path; }

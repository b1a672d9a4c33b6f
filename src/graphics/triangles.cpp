#include "graphics/triangles.h"

#include <algorithm>

#include "graphics/back_buffer.h"
#include "graphics/graphic_tables.h"
#include "graphics/light_scale_table.h"

namespace {

constexpr int64_t kOne = 4096;

// Truncating division that treats an empty span as no change (a degenerate edge or row never
// divides by zero).
int64_t StepOf(int64_t delta, int64_t span) { return span == 0 ? 0 : delta / span; }

// The light scale table's entry for every channel at once: floor(channel * keep / 32) with
// keep = 32 - level. The channels are spread apart (green moved up 16 bits) so one multiply
// scales all three without carries between them; the result equals the table's, which the
// clamped path below still reads.
inline uint16_t Darken(uint32_t texel, int32_t keep) {
    uint32_t spread = (texel | (texel << 16)) & 0x03e07c1fu;
    spread = ((spread * static_cast<uint32_t>(keep)) >> 5) & 0x03e07c1fu;
    return static_cast<uint16_t>(spread | (spread >> 16));
}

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
            case 3: u = max; v = max; break;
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
    auto drawRow = [&](int64_t y, const Edge& l, const Edge& r) {
        if (y < clip.top || y >= clip.bottom) return;
        const int64_t xl = l.x >> 12, xr = r.x >> 12;
        const int64_t span = xr - xl + 1;
        if (span <= 0) return;
        const int64_t per = kOne / span;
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
        // the light range, every pixel between does, and the loop needs no clamping.
        const bool inside = std::min(u0, u1) >= 0 && std::max(u0, u1) <= texMax && std::min(v0, v1) >= 0 &&
                            std::max(v0, v1) <= texMax && std::min(light0, light1) >= 0 &&
                            std::max(light0, light1) < 32 * kOne;
        int64_t u = u0, v = v0, light = light0;
        target.ForRowSegment(int32_t(from), int32_t(y), int32_t(to - from), [&](uint16_t* dst, int32_t, int32_t n) {
            if (inside) {
                int32_t fu = int32_t(u), fv = int32_t(v), fl = int32_t(light);
                const int32_t su = int32_t(du), sv = int32_t(dv), sl = int32_t(dlight);
                for (int32_t i = 0; i < n; ++i) {
                    uint32_t texel = texture[((fv >> 12) << shift) + (fu >> 12)];
                    if constexpr (Grey) texel = GreyTable[texel & 0x7fff];
                    dst[i] = Darken(texel, 32 - (fl >> 12));
                    fu += su;
                    fv += sv;
                    fl += sl;
                }
                u += du * n;
                v += dv * n;
                light += dlight * n;
                return;
            }
            for (int32_t i = 0; i < n; ++i) {
                const int64_t tu = std::clamp<int64_t>(u >> 12, 0, max);
                const int64_t tv = std::clamp<int64_t>(v >> 12, 0, max);
                uint16_t texel = texture[tv * side + tu];
                if constexpr (Grey) texel = GreyTable[texel & 0x7fff];
                const int32_t level = int32_t(std::clamp<int64_t>(light >> 12, 0, 31));
                dst[i] = static_cast<uint16_t>(scale.red[level][(texel >> 10) & 31] |
                                               scale.green[level][(texel >> 5) & 31] |
                                               scale.blue[level][texel & 31]);
                u += du;
                v += dv;
                light += dlight;
            }
        });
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

void FillTexturedTriangleGrey(BackBuffer& target, const uint16_t* texture, int32_t sizeFlag,
                              const TriangleVertex& v0, const TriangleVertex& v1, const TriangleVertex& v2,
                              int32_t light0, int32_t light1, int32_t light2, const ScreenRect& clip) {
    Fill<true>(target, texture, sizeFlag, v0, v1, v2, light0, light1, light2, clip);
}

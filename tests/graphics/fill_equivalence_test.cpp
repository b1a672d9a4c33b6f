// The triangle filler and the land-tile blitter run on hand-tuned inner loops (lanes of eight
// pixels, gathers where the processor has them). These tests hold them to plain, pixel-by-pixel
// reference versions kept here, over many random shapes, clips and ring offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "graphics/back_buffer.h"
#include "graphics/graphic_tables.h"
#include "graphics/land_tile.h"
#include "graphics/light_scale_table.h"
#include "graphics/triangles.h"

namespace {

// ---------------------------------------------------------------- reference triangle filler

struct RefValues {
    // In the corner records x is in whole pixels while u, v and light already carry 12 fraction
    // bits. RefEdge::Start brings x to the same scale, so within an edge all four are 12-bit fixed
    // point.
    int64_t x, u, v, light;
};

// One edge: values at its start and a per-row step, each step truncated toward zero.
struct RefEdge {
    RefValues at{}, step{};
    void Start(const RefValues& from, int64_t fromY, const RefValues& to, int64_t toY, bool left) {
        at = from;
        // A left edge starts one whole pixel (4096) further left. The step below is taken from the
        // unshifted x, so the offset stays constant down the whole edge.
        at.x = from.x * 4096 - (left ? 4096 : 0);
        const int64_t rows = toY - fromY;
        auto per = [&](int64_t d) { return rows == 0 ? 0 : d / rows; };
        step = {per((to.x - from.x) * 4096), per(to.u - from.u), per(to.v - from.v), per(to.light - from.light)};
    }
    void Next() {
        at.x += step.x;
        at.u += step.u;
        at.v += step.v;
        at.light += step.light;
    }
};

// Finds the bottom, top and middle corners, then walks a left and a right edge down one row at a
// time. Each row derives its own gradients from the two edges. The order of ties, the truncating
// divisions and the flooring shifts all affect which pixels come out, so rearranging the
// arithmetic can change the result.
void ReferenceTriangle(BackBuffer& bb, const uint16_t* texture, int32_t sizeFlag, const TriangleVertex (&t)[3],
                       const int32_t (&lights)[3], ScreenRect clip, bool grey) {
    clip = clip.Intersect(bb.Bounds());
    if (clip.IsEmpty()) return;
    const int64_t max = sizeFlag ? 127 : 63;
    struct P {
        int64_t y;
        RefValues val;
    } p[3];
    for (int i = 0; i < 3; ++i) {
        const int c = t[i].corner;
        // Corners 2 and 3 take the far u, corners 3 and 4 the far v, and other values map to 0,0.
        // Corner 3 of a 64-pixel texture is therefore 63,63.
        const int64_t u = (c == 2 || c == 3) ? max : 0, v = (c == 3 || c == 4) ? max : 0;
        p[i] = {t[i].y, {t[i].x, u * 4096, v * 4096, int64_t(std::clamp(lights[i], 0, 31)) * 4096}};
    }
    // The strict comparison lets the earliest corner win when several share the lowest row.
    int b = 0;
    for (int i = 1; i < 3; ++i)
        if (p[i].y > p[b].y) b = i;
    // Puts the other two in index order so that a tie for the top also goes to the lower index.
    // With b = 1 they come out as 2 and 0 and are swapped to 0 and 2.
    int o1 = (b + 1) % 3, o2 = (b + 2) % 3;
    if (o2 < o1) std::swap(o1, o2);
    const int tp = p[o2].y < p[o1].y ? o2 : o1;
    const int md = tp == o1 ? o2 : o1;
    const P &bot = p[b], &top = p[tp], &mid = p[md];
    // Bottom and top on one row means that all three corners are, so there is nothing to fill.
    if (bot.y == top.y) return;

    const LightScaleTable& scale = GetLightScaleTable();
    auto row = [&](int64_t y, const RefEdge& l, const RefEdge& r) {
        if (y < clip.top || y >= clip.bottom) return;
        const int64_t xl = l.at.x >> 12, xr = r.at.x >> 12;
        // Skips rows whose edges have crossed, and keeps the divisor below from being zero.
        if (xr - xl + 1 <= 0) return;
        // A truncated 12-bit reciprocal of the span. For a divisor of 10 it is 409, so a u
        // difference of 63 * 4096 steps by 63 * 409 = 25767 rather than the exact 25804.8. Once
        // the divisor passes 4096 it is 0, and the whole row keeps the left edge's values.
        const int64_t per = 4096 / (xr - xl + 1);
        const int64_t du = ((r.at.u - l.at.u) * per) >> 12, dv = ((r.at.v - l.at.v) * per) >> 12,
                      dl = ((r.at.light - l.at.light) * per) >> 12;
        int64_t u = l.at.u, v = l.at.v, light = l.at.light;
        // Starts at xl even when that lies left of the clip, because u, v and light must still
        // step through the hidden pixels. The right end is exclusive.
        for (int64_t x = xl; x < std::min<int64_t>(xr, clip.right); ++x, u += du, v += dv, light += dl) {
            if (x < clip.left) continue;
            uint16_t texel =
                texture[std::clamp<int64_t>(v >> 12, 0, max) * (max + 1) + std::clamp<int64_t>(u >> 12, 0, max)];
            // The mask drops the texel's top bit to keep the index within 15 bits. Greying comes
            // before lighting, so grey texels are shaded too.
            if (grey) texel = GreyTable[texel & 0x7fff];
            const int level = int(std::clamp<int64_t>(light >> 12, 0, 31));
            *bb.PixelAt(int32_t(x), int32_t(y)) =
                uint16_t(scale.scale[level][(texel >> 10) & 31] << 10 | scale.scale[level][(texel >> 5) & 31] << 5 |
                         scale.scale[level][texel & 31]);
        }
    };

    RefEdge left, right;
    // With a flat top there is no upper part: both edges run straight to the bottom corner, from
    // whichever top corner lies on their side.
    if (top.y == mid.y) {
        const bool midLeft = mid.val.x <= top.val.x;
        left.Start(midLeft ? mid.val : top.val, top.y, bot.val, bot.y, true);
        right.Start(midLeft ? top.val : mid.val, top.y, bot.val, bot.y, false);
        for (int64_t y = top.y; y <= bot.y; ++y, left.Next(), right.Next()) row(y, left, right);
        return;
    }
    const int64_t tx = top.val.x, mx = mid.val.x, bx = bot.val.x;
    // Decides which side the middle corner lies on. In the general case it compares truncated
    // 12-bit slopes, with ties going left. For top (0,0), middle (10,10) and bottom (40,20) the
    // long edge moves 8192 per row and the short one 4096, so the middle is on the left.
    bool midLeft;
    if (tx == bx)
        midLeft = mx <= tx;
    else if (mx == tx)
        midLeft = tx < bx;
    else if (mid.y == bot.y)
        midLeft = mx <= bx;
    else
        midLeft = (bx - tx) * 4096 / (bot.y - top.y) >= (mx - tx) * 4096 / (mid.y - top.y);
    RefEdge& shortEdge = midLeft ? left : right;
    RefEdge& longEdge = midLeft ? right : left;
    shortEdge.Start(top.val, top.y, mid.val, mid.y, midLeft);
    longEdge.Start(top.val, top.y, bot.val, bot.y, !midLeft);
    for (int64_t y = top.y; y <= mid.y; ++y, left.Next(), right.Next()) row(y, left, right);
    // The middle row is already drawn and the long edge already stands on the row after it. The
    // short edge restarts at the middle corner and steps once to catch up; without that step the
    // two edges would be a row apart.
    if (bot.y > mid.y) {
        shortEdge.Start(mid.val, mid.y, bot.val, bot.y, midLeft);
        shortEdge.Next();
        for (int64_t y = mid.y + 1; y <= bot.y; ++y, left.Next(), right.Next()) row(y, left, right);
    }
}

// ---------------------------------------------------------------- random cases

std::vector<uint16_t> RandomTexture(std::mt19937& rng, int32_t side) {
    std::vector<uint16_t> tex(size_t(side) * side);
    for (auto& t : tex) t = uint16_t(rng());  // the top bit too: it must never reach the screen
    return tex;
}

// Both ends are inclusive. The mapping from engine output to range is left to the standard
// library, so the same seed can give different cases on another toolchain.
int32_t Pick(std::mt19937& rng, int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }

// A vertex mostly near the buffer, sometimes far off it or snapped onto another vertex's row
// or column (flat tops and bottoms, vertical edges, slivers and points).
TriangleVertex RandomVertex(std::mt19937& rng, const TriangleVertex* earlier, int count) {
    TriangleVertex v;
    // One in ten vertices goes far out, where rows can be wider than 4096 pixels. Kinds 7 to 9
    // snap to an earlier vertex.
    const int kind = Pick(rng, 0, 9);
    if (kind == 0) {
        v.x = Pick(rng, -5000, 5000);
        v.y = Pick(rng, -300, 400);
    } else {
        v.x = Pick(rng, -40, 200);
        v.y = Pick(rng, -40, 160);
    }
    // The first vertex has nothing to snap to. Picking below count reads only vertices that the
    // caller has already filled in.
    if (count > 0 && kind >= 7) {
        const TriangleVertex& o = earlier[Pick(rng, 0, count - 1)];
        if (kind == 7) v.y = o.y;
        if (kind == 8) v.x = o.x;
        if (kind == 9) v.x = o.x, v.y = o.y;
    }
    v.corner = int8_t(Pick(rng, 0, 5));  // 0 and 5 are not corners: they map like the top
    return v;
}

// One time in four the whole buffer, otherwise a rectangle that may start outside it, run past it
// or be empty.
ScreenRect RandomClip(std::mt19937& rng, const BackBuffer& bb) {
    if (Pick(rng, 0, 3) == 0) return bb.Bounds();
    const int32_t l = Pick(rng, -20, bb.Width() + 10), t = Pick(rng, -20, bb.Height() + 10);
    return ScreenRect{l, t, l + Pick(rng, 0, bb.Width() + 30), t + Pick(rng, 0, bb.Height() + 30)};
}

// One light in eight is drawn from a range reaching past 0..31 at both ends, which exercises the
// clamping.
int32_t RandomLight(std::mt19937& rng) { return Pick(rng, 0, 7) == 0 ? Pick(rng, -10, 45) : Pick(rng, 0, 31); }

// A pair of equal-sized buffers, one for the code under test and one for the reference. Reset must
// run before a round draws, since it gives both the same contents and ring offset.
struct Buffers {
    BackBuffer fast, ref;
    Buffers(int32_t w, int32_t h) {
        fast.Create(w, h);
        ref.Create(w, h);
    }
    void Reset(std::mt19937& rng) {
        const int32_t ring = Pick(rng, 0, 3) == 0 ? 0 : Pick(rng, 0, fast.PixelCount() - 1);
        // The comparison goes by storage index while drawing goes by x and y, so both buffers need
        // the same offset for the indices to line up.
        fast.SetRingOffset(ring);
        ref.SetRingOffset(ring);
        // As 7919 is odd, the 16-bit products do not repeat within 65536 pixels, more than any
        // buffer here holds. Index 9 gives 71271 - 65536 = 5735. A stray write therefore shows up
        // unless it happens to store that very value.
        for (int32_t i = 0; i < fast.PixelCount(); ++i) fast.Pixels()[i] = ref.Pixels()[i] = uint16_t(i * 7919);
    }
    // Compares against the fill pattern from Reset, so the two formulas must stay the same. A
    // pixel drawn with the value it already held does not count.
    bool ReferenceDrew() const {
        for (int32_t i = 0; i < ref.PixelCount(); ++i)
            if (ref.Pixels()[i] != uint16_t(i * 7919)) return true;
        return false;
    }
    // The first differing storage index, or -1.
    int64_t FirstDifference() const {
        for (int32_t i = 0; i < fast.PixelCount(); ++i)
            if (fast.Pixels()[i] != ref.Pixels()[i]) return i;
        return -1;
    }
};

struct PathCase {
    const char* name;
    TriangleFillPath path;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class TriangleFillPaths : public testing::TestWithParam<PathCase> {
protected:
    void SetUp() override { SetTriangleFillPath(GetParam().path); }
    // The chosen path outlives the fixture, so it is put back to Best for whatever test runs next.
    void TearDown() override { SetTriangleFillPath(TriangleFillPath::Best); }
};

TEST_P(TriangleFillPaths, RandomTrianglesMatchTheReference) {
    // The fixed seed gives every path the same cases. Adding, removing or reordering a random draw
    // changes all the cases after it.
    std::mt19937 rng(20261214);
    // Indexed by sizeFlag: 0 is the 64-pixel side, 1 the 128-pixel side.
    std::vector<uint16_t> textures[2] = {RandomTexture(rng, 64), RandomTexture(rng, 128)};
    Buffers buffers(173, 131);
    int drawnCases = 0;
    for (int round = 0; round < 3000; ++round) {
        buffers.Reset(rng);
        TriangleVertex t[3];
        for (int i = 0; i < 3; ++i) t[i] = RandomVertex(rng, t, i);
        const int32_t lights[3] = {RandomLight(rng), RandomLight(rng), RandomLight(rng)};
        const int32_t sizeFlag = Pick(rng, 0, 1);
        const bool grey = Pick(rng, 0, 3) == 0;
        const ScreenRect clip = RandomClip(rng, buffers.fast);
        const uint16_t* tex = textures[sizeFlag].data();
        if (grey)
            FillTexturedTriangleGrey(buffers.fast, tex, sizeFlag, t[0], t[1], t[2], lights[0], lights[1], lights[2],
                                     clip);
        else
            FillTexturedTriangle(buffers.fast, tex, sizeFlag, t[0], t[1], t[2], lights[0], lights[1], lights[2], clip);
        ReferenceTriangle(buffers.ref, tex, sizeFlag, t, lights, clip, grey);
        const int64_t at = buffers.FirstDifference();
        // Stops at the first mismatch and prints all the geometry and settings of that round, so
        // it can be rebuilt as a single case.
        ASSERT_EQ(at, -1) << "round " << round << ": (" << t[0].x << "," << t[0].y << "," << int(t[0].corner) << ") ("
                          << t[1].x << "," << t[1].y << "," << int(t[1].corner) << ") (" << t[2].x << "," << t[2].y
                          << "," << int(t[2].corner) << ") lights " << lights[0] << "," << lights[1] << "," << lights[2]
                          << " size " << sizeFlag << " grey " << grey << " clip " << clip.left << "," << clip.top << ","
                          << clip.right << "," << clip.bottom << " ring " << buffers.fast.RingOffset()
                          << " storage index " << at;
        drawnCases += buffers.ReferenceDrew();
    }
    // Most cases must draw something, or the comparison proves little.
    EXPECT_GT(drawnCases, 1000);
}

// Rows of every length from 1 to well past a lane group: a wedge whose rows grow by one pixel
// per row, drawn at nine start columns so the rows meet every phase of a group.
TEST_P(TriangleFillPaths, EveryRowLengthAndPhaseMatchesTheReference) {
    std::mt19937 rng(7);
    std::vector<uint16_t> tex = RandomTexture(rng, 128);
    Buffers buffers(300, 130);
    for (int shiftX = 0; shiftX < 9; ++shiftX) {
        buffers.Reset(rng);
        // The left edge is vertical and the right one moves a pixel per row. At shift 0, row y
        // spans x = 9 up to but not including 10 + y, which is y + 1 pixels: 1 on row 0 and 121 on
        // row 120.
        const TriangleVertex t[3] = {{10 + shiftX, 0, 1}, {10 + shiftX, 120, 4}, {10 + shiftX + 120, 120, 3}};
        const int32_t lights[3] = {0, 17, 31};
        // The grey pass draws over the coloured one without a reset. That works because the
        // assertion has just shown both buffers to be equal.
        for (bool grey : {false, true}) {
            if (grey)
                FillTexturedTriangleGrey(buffers.fast, tex.data(), 1, t[0], t[1], t[2], 0, 17, 31,
                                         buffers.fast.Bounds());
            else
                FillTexturedTriangle(buffers.fast, tex.data(), 1, t[0], t[1], t[2], 0, 17, 31, buffers.fast.Bounds());
            ReferenceTriangle(buffers.ref, tex.data(), 1, t, lights, buffers.ref.Bounds(), grey);
            ASSERT_EQ(buffers.FirstDifference(), -1) << "shift " << shiftX << " grey " << grey;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, TriangleFillPaths,
                         testing::Values(PathCase{"Best", TriangleFillPath::Best},
                                         PathCase{"Wide256", TriangleFillPath::Wide256},
                                         PathCase{"Portable", TriangleFillPath::Portable}),
                         [](const testing::TestParamInfo<PathCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- land tiles

// The diamond drawn pixel by pixel: rows of 2, 4, ..., 44 centred, then the stored lower rows
// less their end pixels.
void ReferenceLandTile(BackBuffer& bb, const uint16_t* tile, int32_t x, int32_t y, ScreenRect clip, bool grey) {
    clip = clip.Intersect(bb.Bounds());
    int32_t stored = 0;
    for (int32_t r = 0; r < 44; ++r) {
        // Widths climb to 44 at r = 21, then fall from 42 at r = 22 to 0 at r = 43. The lower rows
        // are stored two pixels wider than drawn, so reading starts one pixel in.
        const int32_t width = r < 22 ? 2 * r + 2 : 86 - 2 * r;
        const int32_t storedWidth = r < 22 ? width : width + 2;
        const int32_t firstColumn = r < 22 ? 21 - r : r - 21;
        const int32_t firstPixel = r < 22 ? stored : stored + 1;
        for (int32_t k = 0; k < width; ++k) {
            const int64_t sx = int64_t(x) + firstColumn + k, sy = int64_t(y) + r;
            if (sx < clip.left || sx >= clip.right || sy < clip.top || sy >= clip.bottom) continue;
            const uint16_t p = tile[firstPixel + k];
            *bb.PixelAt(int32_t(sx), int32_t(sy)) = grey ? GreyTable[p & 0x7fff] : p;
        }
        // Advances by the stored width, not the drawn one, or each lower row would read two pixels
        // further out of place. The total comes to 1012 pixels.
        stored += storedWidth;
    }
}

TEST(LandTileFill, RandomPlacementsMatchTheReference) {
    std::mt19937 rng(44);
    std::vector<uint16_t> tile(kLandTilePixels);
    for (auto& p : tile) p = uint16_t(rng());
    Buffers buffers(97, 71);
    for (int round = 0; round < 3000; ++round) {
        buffers.Reset(rng);
        // The ranges reach far enough for the 44-pixel tile to miss the 97 by 71 buffer entirely
        // on any side.
        const int32_t x = Pick(rng, -50, 100), y = Pick(rng, -50, 75);
        const ScreenRect clip = RandomClip(rng, buffers.fast);
        const bool grey = Pick(rng, 0, 2) == 0;
        DrawLandTileImage(tile.data(), x, y, clip, buffers.fast, grey ? LandTileColour::Grey : LandTileColour::Own);
        ReferenceLandTile(buffers.ref, tile.data(), x, y, clip, grey);
        ASSERT_EQ(buffers.FirstDifference(), -1)
            << "round " << round << " at " << x << "," << y << " clip " << clip.left << "," << clip.top << ","
            << clip.right << "," << clip.bottom << " ring " << buffers.fast.RingOffset();
    }
}

}  // namespace

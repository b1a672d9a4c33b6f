// A sloped tile's kept picture must put exactly the pixels on the screen that filling its
// triangles there would: at any place, clip and ring offset, for every corner shape, light and
// texture, and made again whenever one of them changes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/back_buffer.h"
#include "graphics/land_tile.h"
#include "graphics/land_triangle_image.h"
#include "graphics/triangles.h"

namespace {

// Both ends are included, so Pick(rng, 0, 3) == 0 holds one time in four.
int32_t Pick(std::mt19937& rng, int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }

std::vector<uint16_t> Texture(std::mt19937& rng, int32_t side) {
    std::vector<uint16_t> t(size_t(side) * side);
    for (uint16_t& p : t) p = uint16_t(Pick(rng, 0, 0xffff));  // the top bit too: it must not leak out
    return t;
}

// The tile's corners as the ground draws them: top, right, bottom, left, from corner heights.
LandTriangles RandomTile(std::mt19937& rng, const uint16_t* texture, int32_t sizeFlag) {
    LandTriangles t;
    t.texture = texture;
    t.sizeFlag = sizeFlag;
    t.grey = Pick(rng, 0, 3) == 0;
    // One tile in six gets a random mask, which may draw one triangle or none; the others draw
    // both.
    t.drawn = uint8_t(Pick(rng, 0, 5) == 0 ? Pick(rng, 0, 3) : 3);
    const int32_t spread = Pick(rng, 0, 2) == 0 ? 127 : 12;
    int32_t z[4];
    for (int32_t& c : z) c = Pick(rng, -spread, spread);
    // Each height unit moves a corner 4 pixels up: a right corner at height 10 lies at y = 22 - 40
    // = -18.
    TriangleVertex v[4] = {
        {22, -z[0] * 4 - 1, 1}, {46, -z[1] * 4 + 22, 2}, {23, -z[2] * 4 + 45, 3}, {0, -z[3] * 4 + 22, 4}};
    int32_t light[4];
    // One light in ten may fall outside 0 to 31, so the filler's handling of such values must
    // match too.
    for (int32_t& l : light) l = Pick(rng, 0, 9) == 0 ? Pick(rng, -5, 40) : Pick(rng, 0, 31);
    const bool steep = Pick(rng, 0, 1) == 0;
    // The square is cut along top to bottom when steep, giving corners 0, 1, 2 and 2, 3, 0, and
    // otherwise along right to left, giving 0, 1, 3 and 1, 2, 3.
    const int32_t first[3] = {0, 1, steep ? 2 : 3}, second[3] = {steep ? 2 : 1, steep ? 3 : 2, steep ? 0 : 3};
    for (int i = 0; i < 3; ++i) {
        t.vertex[0][i] = v[first[i]];
        t.light[0][i] = light[first[i]];
    }
    // The first triangle has already copied its corners, so this shifts the top corner of the
    // second one alone, and only with the top to bottom cut does the second use it. The two
    // triangles then disagree on a shared corner.
    if (Pick(rng, 0, 3) == 0) v[0].x += 1;
    for (int i = 0; i < 3; ++i) {
        t.vertex[1][i] = v[second[i]];
        t.light[1][i] = light[second[i]];
    }
    return t;
}

// The reference: moves the corners to the screen position and fills there on every call, with
// nothing kept. Bit k of the mask selects triangle k, and triangle 1 is filled after triangle 0,
// so the order matters where they overlap.
void FillDirectly(BackBuffer& bb, const LandTriangles& t, int32_t x, int32_t y, const ScreenRect& clip) {
    for (int k = 0; k < 2; ++k) {
        if (!(t.drawn & (1 << k))) continue;
        TriangleVertex v[3];
        for (int i = 0; i < 3; ++i) v[i] = {t.vertex[k][i].x + x, t.vertex[k][i].y + y, t.vertex[k][i].corner};
        auto fill = t.grey ? &FillTexturedTriangleGrey : &FillTexturedTriangle;
        fill(bb, t.texture, t.sizeFlag, v[0], v[1], v[2], t.light[k][0], t.light[k][1], t.light[k][2], clip);
    }
}

struct Pair {
    BackBuffer kept, direct;
    Pair() {
        kept.Create(211, 157);
        direct.Create(211, 157);
    }
    void Reset(int32_t ring) {
        kept.SetRingOffset(ring);
        direct.SetRingOffset(ring);
        // 40503 is odd, so its multiples differ in their low 16 bits across all 33127 pixels; an
        // unwanted or missing write almost surely shows up against this background.
        for (int32_t i = 0; i < kept.PixelCount(); ++i) kept.Pixels()[i] = direct.Pixels()[i] = uint16_t(i * 40503u);
    }
    // Compares storage index by index, which is valid because Reset gives both buffers the same
    // ring offset; returns -1 when they are equal.
    int64_t FirstDifference() const {
        for (int32_t i = 0; i < kept.PixelCount(); ++i)
            if (kept.Pixels()[i] != direct.Pixels()[i]) return i;
        return -1;
    }
};

// Through every copy path (the kept picture's runs are copied with the ground's copies).
TEST(LandTriangleImage, DrawsWhatTheFillerDrawsAtAnyPlaceClipAndRing) {
    std::mt19937 rng(1512);
    std::vector<uint16_t> textures[2] = {Texture(rng, 64), Texture(rng, 128)};
    Pair pair;
    for (int round = 0; round < 800; ++round) {
        SetLandCopyPath(round % 2 ? LandCopyPath::Portable : LandCopyPath::Best);
        const int32_t sizeFlag = Pick(rng, 0, 1);
        const LandTriangles t = RandomTile(rng, textures[sizeFlag].data(), sizeFlag);
        LandTriangleImage image;
        // The same picture drawn at several places and clips, as a tile is frame after frame.
        for (int place = 0; place < 4; ++place) {
            pair.Reset(Pick(rng, 0, 1) ? 0 : Pick(rng, 0, pair.kept.PixelCount() - 1));
            const int32_t x = Pick(rng, -60, 220), y = Pick(rng, -80, 200);
            ScreenRect clip = pair.kept.Bounds();
            if (Pick(rng, 0, 2)) {
                const int32_t l = Pick(rng, -20, 200), top = Pick(rng, -20, 150);
                clip = ScreenRect{l, top, l + Pick(rng, 0, 120), top + Pick(rng, 0, 120)};
            }
            image.Draw(t, x, y, pair.kept, clip);
            FillDirectly(pair.direct, t, x, y, clip);
            ASSERT_EQ(pair.FirstDifference(), -1) << "round " << round << " place " << place << " at " << x << "," << y
                                                  << " ring " << pair.kept.RingOffset();
        }
        // Four draws at different places, clips and ring offsets need one build, since the picture
        // depends on the tile alone.
        EXPECT_EQ(image.Builds(), 1) << "an unchanged tile is filled once";
    }
    SetLandCopyPath(LandCopyPath::Best);
}

TEST(LandTriangleImage, AnyChangedInputMakesThePictureAgain) {
    std::mt19937 rng(77);
    std::vector<uint16_t> small = Texture(rng, 64), other = Texture(rng, 64), large = Texture(rng, 128);
    const LandTriangles base = RandomTile(rng, small.data(), 0);
    struct Change {
        const char* what;
        void (*apply)(LandTriangles&, const uint16_t* other, const uint16_t* large);
    };
    // A larger size must come with the 128 by 128 texture, or the filler would read past the 64 by
    // 64 one. A new generation changes no pixel, so only the build count can show it was noticed.
    const Change changes[] = {
        {"texture", [](LandTriangles& t, const uint16_t* o, const uint16_t*) { t.texture = o; }},
        {"size", [](LandTriangles& t, const uint16_t*, const uint16_t* l) { t.texture = l, t.sizeFlag = 1; }},
        {"grey", [](LandTriangles& t, const uint16_t*, const uint16_t*) { t.grey = !t.grey; }},
        {"generation", [](LandTriangles& t, const uint16_t*, const uint16_t*) { ++t.textureGeneration; }},
        {"drawn", [](LandTriangles& t, const uint16_t*, const uint16_t*) { t.drawn = 1; }},
        {"corner", [](LandTriangles& t, const uint16_t*, const uint16_t*) { t.vertex[1][2].y += 4; }},
        {"corner x", [](LandTriangles& t, const uint16_t*, const uint16_t*) { t.vertex[1][0].x += 1; }},
        {"light", [](LandTriangles& t, const uint16_t*, const uint16_t*) { t.light[0][1] ^= 5; }},
    };
    Pair pair;
    for (const Change& c : changes) {
        LandTriangleImage image;
        pair.Reset(0);
        image.Draw(base, 30, 40, pair.kept, pair.kept.Bounds());
        LandTriangles changed = base;
        c.apply(changed, other.data(), large.data());
        // Refilling both buffers wipes the first draw, so the comparison sees only the changed
        // tile.
        pair.Reset(977);
        image.Draw(changed, 90, 60, pair.kept, pair.kept.Bounds());
        FillDirectly(pair.direct, changed, 90, 60, pair.direct.Bounds());
        EXPECT_EQ(image.Builds(), 2) << c.what;
        EXPECT_EQ(pair.FirstDifference(), -1) << c.what;
    }
}

}  // namespace

/*
 * Draws 44 by 44 land tiles, whose picture is a diamond, and checks which pixels of a back buffer
 * change. Early tests use a tile of one colour and count its pixels in the buffer's storage;
 * others number the pixels so that each shows its source. Clips, positions off the buffer, a
 * shifted ring offset, grey drawing and lookups of missing or short art are covered by hand-worked
 * cases. The last test compares both copy path settings with a plain geometric rule over random
 * placements.
 */
#include <gtest/gtest.h>

#include <random>

#include "graphics/back_buffer.h"
#include "graphics/graphic_tables.h"
#include "graphics/land_tile.h"
#include "graphics_test_support.h"
#include "mkdata/graphics_encode.h"

namespace {

using mkdata::Picture;

// A tile whose every pixel is `colour`.
std::vector<uint8_t> SolidTile(uint16_t colour) {
    Picture sq(44, 44);
    for (auto& p : sq.px) p = colour;
    return mkdata::EncodeLandTile(sq);
}

struct LandFixture : testing::Test {
    BackBuffer bb;
    LandFixture() { bb.Create(100, 80); }
    int32_t Count(uint16_t v) const {
        int32_t n = 0;
        for (int i = 0; i < bb.PixelCount(); ++i) n += bb.Pixels()[i] == v;
        return n;
    }
};

TEST_F(LandFixture, DiamondWithRoomyClipDraws968Pixels) {
    auto tile = SolidTile(0x1234);
    DrawLandTileImage(reinterpret_cast<const uint16_t*>(tile.data()), 10, 10, ScreenRect{0, 0, 100, 80}, bb,
                      LandTileColour::Own);
    // Rows 0 to 21 hold 2, 4, up to 44 pixels, 506 in all; rows 22 to 42 hold 42 down to 2,
    // another 462; together 968.
    EXPECT_EQ(Count(0x1234), 968);
    // Row 21 is the widest (44); row 22 starts one column in; row 43 is empty.
    EXPECT_EQ(*bb.PixelAt(10, 31), 0x1234);
    EXPECT_EQ(*bb.PixelAt(53, 31), 0x1234);
    EXPECT_EQ(*bb.PixelAt(10, 32), 0);
    EXPECT_EQ(*bb.PixelAt(11, 32), 0x1234);
    EXPECT_EQ(*bb.PixelAt(31, 53), 0);
    EXPECT_EQ(*bb.PixelAt(31, 52), 0x1234);
    EXPECT_EQ(*bb.PixelAt(31, 10), 0x1234);
    EXPECT_EQ(*bb.PixelAt(30, 10), 0);
}

TEST_F(LandFixture, PixelsComeFromTheRightPlaceInTheImage) {
    Picture sq(44, 44);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x) sq.at(x, y) = static_cast<uint16_t>(y * 64 + x + 1);
    auto tile = mkdata::EncodeLandTile(sq);
    DrawLandTileImage(reinterpret_cast<const uint16_t*>(tile.data()), 0, 0, ScreenRect{0, 0, 100, 80}, bb,
                      LandTileColour::Own);
    for (int y = 0; y < 43; ++y)
        for (int x = 0; x < 44; ++x) {
            uint16_t p = *bb.PixelAt(x, y);
            if (p) {
                EXPECT_EQ(p, sq.get(x, y)) << x << "," << y;
            }
        }
}

TEST_F(LandFixture, ClipEndingAtTheMiddleDrawsTheLeftHalf) {
    auto tile = SolidTile(0x1234);
    DrawLandTileImage(reinterpret_cast<const uint16_t*>(tile.data()), 10, 10, ScreenRect{0, 0, 32, 80}, bb,
                      LandTileColour::Own);
    // The clip ends at column 32 = 10 + 22, the tile's centre line, and each row has as many
    // pixels left of it as right.
    EXPECT_EQ(Count(0x1234), 968 / 2);
    for (int y = 0; y < 80; ++y)
        for (int x = 32; x < 100; ++x) ASSERT_EQ(*bb.PixelAt(x, y), 0);
}

TEST_F(LandFixture, NegativePositionsAndTheBufferEdges) {
    auto tile = SolidTile(0x1234);
    const auto* px = reinterpret_cast<const uint16_t*>(tile.data());
    // The clip is far larger than the buffer, so the buffer's own edges must do the cutting; the
    // third tile lies wholly outside and adds nothing.
    DrawLandTileImage(px, -22, -22, ScreenRect{-1000, -1000, 1000, 1000}, bb, LandTileColour::Own);
    DrawLandTileImage(px, 78, 58, ScreenRect{-1000, -1000, 1000, 1000}, bb, LandTileColour::Own);
    DrawLandTileImage(px, -500, 900, ScreenRect{-1000, -1000, 1000, 1000}, bb, LandTileColour::Own);
    // Quarter diamonds: the lower right quarter of the first, upper left of the second.
    EXPECT_EQ(Count(0x1234), 231 + 253);
}

TEST_F(LandFixture, RowsPassingTheRingWrapContinueAtTheStart) {
    auto tile = SolidTile(0x1234);
    bb.SetRingOffset(bb.PixelCount() - 20);  // screen (20, 0) is storage index 0
    DrawLandTileImage(reinterpret_cast<const uint16_t*>(tile.data()), 0, 0, ScreenRect{0, 0, 100, 80}, bb,
                      LandTileColour::Own);
    EXPECT_EQ(Count(0x1234), 968);
    EXPECT_EQ(*bb.PixelAt(21, 0), 0x1234);
    // Screen (21, 0) is storage index 8000 - 20 + 21 = 8001, which wraps to 1.
    EXPECT_EQ(bb.Pixels()[1], 0x1234);
}

TEST_F(LandFixture, GreyDrawingUsesTheGreyTable) {
    auto tile = SolidTile(0x7c00);
    DrawLandTileImage(reinterpret_cast<const uint16_t*>(tile.data()), 0, 0, ScreenRect{0, 0, 100, 80}, bb,
                      LandTileColour::Grey);
    EXPECT_EQ(Count(GreyTable[0x7c00]), 968);
    EXPECT_EQ(GreyTable[0x7c00], 20 << 10 | 20 << 5 | 20);
}

TEST(LandArt, IdsAreMaskedAndMissingArtFallsBackToTileZero) {
    qxtest::MemoryArtSource source;
    source.PutArt(0, SolidTile(0x0100));
    source.PutArt(5, SolidTile(0x0500));
    // The 968 visible pixels alone need 1936 bytes.
    source.PutArt(6, std::vector<uint8_t>(100, 1));  // too short
    EXPECT_EQ(GetLandArt(5)[0], 0x0500);
    EXPECT_EQ(GetLandArt(0x8000 + 5)[0], 0x0500);
    EXPECT_EQ(GetLandArt(77)[0], 0x0100) << "missing";
    EXPECT_EQ(GetLandArt(6)[0], 0x0100) << "malformed";
    // Bit 15 is dropped from an id but bit 14 is kept: cutting 0x4005 down to 5 would return
    // 0x0500 here.
    EXPECT_EQ(GetLandArt(0x4005)[0], 0x0100) << "an item art id is no land tile";

    // DrawLandTile takes no buffer and draws to the shared one, so the test gives it a size and
    // releases it afterwards.
    BackBuffer& bb = TheBackBuffer();
    ASSERT_TRUE(bb.Create(64, 64));
    DrawLandTile(0x8000 + 5, 0, 0, bb.Bounds());
    EXPECT_EQ(*bb.PixelAt(21, 0), 0x0500);
    DrawLandTileGrey(77, 0, 0, bb.Bounds());
    EXPECT_EQ(*bb.PixelAt(21, 0), GreyTable[0x0100]);
    bb.Release();
}

// Every copy path draws exactly the diamond's pixels from the right places of the image, at any
// place, clip and ring offset: whole tiles, tiles on the clip's edge, and rows passing the
// storage's end.
TEST(LandTileCopy, EveryPathDrawsTheDiamondAtAnyPlaceClipAndRing) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(4401);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    Picture sq(44, 44);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x) sq.at(x, y) = static_cast<uint16_t>(1 + y * 44 + x);
    const std::vector<uint8_t> encoded = mkdata::EncodeLandTile(sq);
    const auto* tile = reinterpret_cast<const uint16_t*>(encoded.data());
    auto inside = [](int32_t col, int32_t row) {
        if (row < 0 || row >= 43 || col < 0) return false;
        // Row 0 covers columns 21 and 22, row 21 columns 0 to 43, and row 42 again 21 and 22.
        return row < 22 ? col >= 21 - row && col < 23 + row : col >= row - 21 && col < 65 - row;
    };
    BackBuffer bb;
    ASSERT_TRUE(bb.Create(157, 101));
    for (LandCopyPath path : {LandCopyPath::Best, LandCopyPath::Portable}) {
        SetLandCopyPath(path);
        for (int round = 0; round < 600; ++round) {
            bb.SetRingOffset(pick(0, 2) ? 0 : pick(0, bb.PixelCount() - 1));
            std::fill(bb.Pixels(), bb.Pixels() + bb.PixelCount(), uint16_t(0));
            const int32_t x = pick(-50, 160), y = pick(-50, 105);
            ScreenRect clip = bb.Bounds();
            if (pick(0, 1)) {
                const int32_t l = pick(-10, 150), t = pick(-10, 95);
                // Width or height may come out as 0, and an empty clip must draw nothing.
                clip = ScreenRect{l, t, l + pick(0, 70), t + pick(0, 70)};
            }
            DrawLandTileImage(tile, x, y, clip, bb, LandTileColour::Own);
            const ScreenRect visible = clip.Intersect(bb.Bounds());
            for (int32_t py = 0; py < bb.Height(); ++py)
                for (int32_t px = 0; px < bb.Width(); ++px) {
                    const bool drawn = inside(px - x, py - y) && px >= visible.left && px < visible.right &&
                                       py >= visible.top && py < visible.bottom;
                    const uint16_t want = drawn ? sq.get(px - x, py - y) : 0;
                    // All 15857 pixels are compared, so a stray write outside the tile fails as
                    // well as a missing one.
                    if (*bb.PixelAt(px, py) != want)
                        FAIL() << "path " << int(path) << " round " << round << " pixel " << px << "," << py
                               << " tile at " << x << "," << y << " ring " << bb.RingOffset();
                }
        }
    }
    // The copy path is a global setting shared with other tests.
    SetLandCopyPath(LandCopyPath::Best);
}

}  // namespace

// Frame, tile, bar and band drawing into pixel blocks: edges, ornaments, clipping and art of
// zero or outsized dimensions.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/control_fixture.h"
#include "gumps/gump_frames.h"

namespace {

using gumptest::ControlLayer;

struct Block {
    std::vector<uint16_t> data;
    Block(int32_t w, int32_t h) : data(size_t(w) * size_t(h) + 2, 0) {
        data[0] = uint16_t(w);
        data[1] = uint16_t(h);
    }
    uint16_t* ptr() { return data.data(); }
    uint16_t at(int32_t x, int32_t y) const { return data[2 + size_t(y) * data[0] + size_t(x)]; }
    int32_t Count(uint16_t v) const { return int32_t(std::count(data.begin() + 2, data.end(), v)); }
};

constexpr int32_t kBase = 9000;

// A 9-piece set where piece k is 10 x 10 of colour k + 1.
void PutNine(ControlLayer& art, int32_t base) {
    for (int k = 0; k < 9; ++k) art.PutArt(base + k, 10, 10, uint16_t(k + 1));
}

TEST(GumpFrames, NinePiecesLandAtTheirEdgesAndTheCentreFills) {
    ControlLayer art;
    PutNine(art, kBase);
    Block b(50, 40);
    DrawResizeFrameSurface(kBase, b.ptr(), FrameOrnaments::None);
    EXPECT_EQ(b.at(0, 0), 1);
    EXPECT_EQ(b.at(25, 0), 2);
    EXPECT_EQ(b.at(49, 0), 3);
    EXPECT_EQ(b.at(0, 20), 4);
    EXPECT_EQ(b.at(25, 20), 5);
    EXPECT_EQ(b.at(49, 20), 6);
    EXPECT_EQ(b.at(0, 39), 7);
    EXPECT_EQ(b.at(25, 39), 8);
    EXPECT_EQ(b.at(49, 39), 9);
    EXPECT_EQ(b.Count(0), 0);
}

TEST(GumpFrames, WithoutATopEdgeOnlyTheTopLeftCornerIsDrawn) {
    ControlLayer art;
    PutNine(art, kBase);
    art.RemoveArt(kBase + 1);
    Block b(50, 40);
    DrawResizeFrameSurface(kBase, b.ptr(), FrameOrnaments::Draw);
    EXPECT_EQ(b.Count(1), 100);
    EXPECT_EQ(b.Count(0), 50 * 40 - 100);
}

TEST(GumpFrames, TopOrnamentsNeedRoomAndKeepTheirDistance) {
    ControlLayer art;
    PutNine(art, kBase);
    art.PutArt(kBase + 11, 15, 4, 0x7c00);
    art.PutArt(kBase + 12, 20, 4, 0x03e0);
    {
        Block b(100, 40);  // 100 is not above 15 + 20 + 80
        DrawResizeFrameSurface(kBase, b.ptr(), FrameOrnaments::Draw);
        EXPECT_EQ(b.Count(0x7c00), 0);
        EXPECT_EQ(b.Count(0x03e0), 0);
    }
    for (int32_t drawing = 1; drawing < 40; ++drawing) {
        Block b(120, 40);
        DrawResizeFrameSurface(kBase, b.ptr(), FrameOrnaments::Draw);
        EXPECT_EQ(b.Count(0x7c00), 15 * 4);
        EXPECT_EQ(b.Count(0x03e0), 20 * 4);
        int32_t a = -1, c = -1;
        for (int32_t x = 0; x < 120; ++x) {
            if (a < 0 && b.at(x, 0) == 0x7c00) a = x;
            if (c < 0 && b.at(x, 0) == 0x03e0) c = x;
        }
        EXPECT_GE(std::abs(a - c), 25) << "drawing " << drawing;
        // No ornaments asked for: none drawn.
        Block plain(120, 40);
        DrawResizeFrameSurface(kBase, plain.ptr(), FrameOrnaments::None);
        EXPECT_EQ(plain.Count(0x7c00), 0);
    }
}

TEST(GumpFrames, OrnamentsTooLargeToBeKeptApartStillEnd) {
    ControlLayer art;
    PutNine(art, kBase);
    // For many first positions no second one can be 110 pixels away: the drawing must not spin.
    art.PutArt(kBase + 11, 100, 4, 0x7c00);
    art.PutArt(kBase + 12, 10, 4, 0x03e0);
    // Where the first piece leaves no room for the second the pair is left out; otherwise both
    // are drawn, far enough apart.
    int32_t drawn = 0;
    for (int32_t drawing = 1; drawing < 60; ++drawing) {
        Block b(191, 40);
        DrawResizeFrameSurface(kBase, b.ptr(), FrameOrnaments::Draw);
        const int32_t big = b.Count(0x7c00), small = b.Count(0x03e0);
        EXPECT_TRUE((big == 0 && small == 0) || (big == 400 && small == 40)) << big << " " << small;
        if (big == 0) continue;
        ++drawn;
        int32_t a = -1, c = -1;
        for (int32_t x = 0; x < 191; ++x) {
            if (a < 0 && b.at(x, 0) == 0x7c00) a = x;
            if (c < 0 && b.at(x, 0) == 0x03e0) c = x;
        }
        EXPECT_GE(std::abs(a - c), 110);
    }
    EXPECT_GT(drawn, 0);
}

TEST(GumpFrames, ZeroSizedPiecesDrawNothingAndNeverHang) {
    ControlLayer art;
    // Left and right edges and the centre absent (zero height or width): the frame still ends.
    PutNine(art, kBase);
    art.RemoveArt(kBase + 3);
    art.RemoveArt(kBase + 4);
    art.RemoveArt(kBase + 5);
    art.RemoveArt(kBase + 7);
    Block b(60, 60);
    DrawResizeFrameSurface(kBase, b.ptr(), FrameOrnaments::Draw);
    EXPECT_EQ(b.Count(4) + b.Count(5) + b.Count(6), 0);
    Block t(30, 30);
    DrawTiled(kBase + 4, t.ptr());
    DrawTiledRect(0, 0, 30, 30, kBase + 4, t.ptr(), TileMode::Plain);
    DrawThreePieceBar(kBase + 3, t.ptr());
    EXPECT_EQ(t.Count(0), 30 * 30);
}

TEST(GumpFrames, TiledRectangleStaysInsideTheBlock) {
    ControlLayer art;
    art.PutArt(kBase, 7, 5, 0x1234);
    Block b(20, 12);
    DrawTiledRect(10, 6, 40, 40, kBase, b.ptr(), TileMode::Plain);
    EXPECT_EQ(b.Count(0x1234), 10 * 6);
    EXPECT_EQ(b.at(10, 6), 0x1234);
    EXPECT_EQ(b.at(9, 6), 0);
    // Negative corners: only the part inside is drawn, tiles still counted from the corner.
    Block c(20, 12);
    DrawTiledRect(-3, -3, 10, 10, kBase, c.ptr(), TileMode::Plain);
    EXPECT_EQ(c.Count(0x1234), 7 * 7);
    // Checker tiling writes every other pixel of a row.
    Block d(20, 12);
    DrawTiledRect(0, 0, 20, 12, kBase, d.ptr(), TileMode::Checker);
    EXPECT_EQ(d.Count(0x1234), 20 * 12 / 2);
}

TEST(GumpFrames, ThreePieceBarOnANarrowBlockDrawsBothEnds) {
    ControlLayer art;
    art.PutArt(kBase, 8, 6, 1);
    art.PutArt(kBase + 1, 4, 6, 2);
    art.PutArt(kBase + 2, 8, 6, 3);
    Block wide(40, 6);
    DrawThreePieceBar(kBase, wide.ptr());
    EXPECT_EQ(wide.Count(1), 48);
    EXPECT_EQ(wide.Count(2), 24 * 6);
    EXPECT_EQ(wide.Count(3), 48);
    Block narrow(12, 6);
    DrawThreePieceBar(kBase, narrow.ptr());
    EXPECT_EQ(narrow.at(0, 0), 1);
    EXPECT_EQ(narrow.at(4, 0), 3) << "the right end lies over the left one";
    EXPECT_EQ(narrow.Count(2), 0);
}

TEST(GumpFrames, HighlightBandBlendsHalfWithWhiteWhereTheEndsHavePixels) {
    ControlLayer art;
    art.PutArt(kBase, 4, 3, 0x7fff);
    art.PutArt(kBase + 1, 4, 3, 0x7fff);
    Block b(30, 5);
    DrawHighlightBand(2, 1, 20, kBase, b.ptr());
    EXPECT_EQ(b.at(2, 1), 0x3def);  // black becomes half white
    EXPECT_EQ(b.at(10, 3), 0x3def);
    EXPECT_EQ(b.at(1, 1), 0);
    EXPECT_EQ(b.at(10, 0), 0);
    EXPECT_EQ(b.at(10, 4), 0);
    // The right end starts one column before the middle part ends: that column is lightened
    // twice, and the band ends one column short of x + width.
    EXPECT_EQ(b.at(17, 1), uint16_t(((0x3def >> 1) & 0x3def) + 0x3def));
    EXPECT_EQ(b.Count(0x3def), 18 * 3);
    EXPECT_EQ(b.at(21, 1), 0);
    // Off the block: nothing outside is touched and nothing crashes.
    DrawHighlightBand(-10, -1, 100, kBase, b.ptr());
}

}  // namespace

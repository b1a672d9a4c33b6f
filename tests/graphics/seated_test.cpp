// Seated figures: the seat table, the facing search, the warp tables and the canvas.
#include <gtest/gtest.h>

#include "anim_test_support.h"
#include "world/seated.h"
#include "graphics_test_support.h"

using namespace animtest;

namespace {

// Puts the canvas on the row of `graphic` for the test and back to none afterwards.
struct SeatRowScope {
    explicit SeatRowScope(uint32_t graphic) { SeatedCanvas::seatRow = FindSeatRow(graphic); }
    ~SeatRowScope() {
        SeatedCanvas::seatRow = -1;
        SeatedCanvas::mirrored = 0;
        SeatedCanvas::facing = 0;
        SeatedCanvas::Clear();
    }
};

TEST(SeatTable, RowsAndFlags) {
    struct Case {
        uint32_t graphic, bits;
        int32_t offset24, offset06;
        uint32_t back;
    } cases[] = {
        {2862, 4, 6, 6, 0},   {2898, 2, 0, 0, 0},    {2900, 1, 0, 0, 1},  {4635, 8, 0, 8, 3},  {2920, 5, 3, 10, 0},
        {15872, 10, 2, 2, 0}, {2603, 15, -8, -8, 0}, {3315, 26, 2, 8, 0}, {6009, 31, 0, 0, 0}, {7634, 10, 3, 10, 0},
    };
    for (const Case& c : cases) {
        const int32_t row = FindSeatRow(c.graphic);
        ASSERT_GE(row, 0) << c.graphic;
        const SeatRow& r = SeatTable()[row];
        EXPECT_EQ(r.facingBits, c.bits) << c.graphic;
        EXPECT_EQ(r.offset24, c.offset24) << c.graphic;
        EXPECT_EQ(r.offset06, c.offset06) << c.graphic;
        EXPECT_EQ(r.backMargin, c.back) << c.graphic;
    }
    EXPECT_EQ(FindSeatRow(0), -1);
    EXPECT_EQ(FindSeatRow(2923), -1);
    EXPECT_TRUE(SeatTable()[FindSeatRow(3315)].facingBits & kSeatIdleOnly);
    EXPECT_FALSE(SeatTable()[FindSeatRow(3318)].facingBits & 0x8);  // 21 = facings 0, 4 and idle only
}

// The row found for every graphic up to past the largest seat is the first table row holding
// that graphic, and -1 for every graphic no row holds (the edges of the table included).
TEST(SeatTable, SearchMatchesTableWalk) {
    int32_t seats = 0;
    for (uint32_t graphic = 0; graphic <= 0x10000; ++graphic) {
        int32_t walked = -1;
        for (int32_t i = 0; graphic != 0 && SeatTable()[i].graphic != 0; ++i)
            if (SeatTable()[i].graphic == graphic) {
                walked = i;
                break;
            }
        ASSERT_EQ(FindSeatRow(graphic), walked) << graphic;
        if (walked >= 0) ++seats;
    }
    EXPECT_GT(seats, 60);
    EXPECT_EQ(FindSeatRow(0xFFFFFFFFu), -1);
}

TEST(SeatedCanvas, FacingSearch) {
    struct Case {
        uint32_t seat;
        int32_t direction, facing;
    } cases[] = {
        {2862, 1, 4},                // only facing 4: tries 1, 2, 0, 3, 7, 4
        {2896, 6, 0},                // only facing 0: 6, 7, 5, 0
        {2896, 0, 0}, {4604, 3, 4},  // every facing: 3 is odd, d + 1 = 4
        {4604, 7, 0}, {2863, 6, 2},  // only facing 2: 6, 7, 5, 0, 4, 1, 3 fail; d + 4 = 2
        {1113, 2, 4},                // facings 0 and 4: 2, 3, 1, 4
    };
    for (const Case& c : cases) {
        SeatRowScope scope(c.seat);
        EXPECT_EQ(SeatedCanvas::FindSeatFacing(c.direction), c.facing) << c.seat << " direction " << c.direction;
    }
}

TEST(SeatedCanvas, WarpTables) {
    // Facing 2: rows 56..71 compress canvas rows 44..62, sliding up to 7 columns.
    EXPECT_EQ(SeatedCanvas::WarpEntry(2, 56, 10), 44 * 64 + 10);
    EXPECT_EQ(SeatedCanvas::WarpEntry(2, 71, 10), 62 * 64 + 3);
    EXPECT_EQ(SeatedCanvas::WarpEntry(4, 71, 10), 62 * 64 + 17);
    EXPECT_EQ(SeatedCanvas::WarpEntry(2, 72, 10), 64 * 64 + 2);
    EXPECT_EQ(SeatedCanvas::WarpEntry(2, 20, 10), 8 * 64 + 10);
    // Source rows below 0 name pixel (0, 0); columns are clamped.
    EXPECT_EQ(SeatedCanvas::WarpEntry(0, 0, 10), 0);
    EXPECT_EQ(SeatedCanvas::WarpEntry(0, 30, 1), 4 * 64 + 0);
    EXPECT_EQ(SeatedCanvas::WarpEntry(6, 30, 63), 4 * 64 + 63);
    EXPECT_EQ(SeatedCanvas::WarpEntry(6, 127, 10), 101 * 64 + 13);
    // Canvas row 63 never shows through the facing-2 and facing-4 tables.
    for (int f : {2, 4})
        for (int r = 0; r < 128; ++r)
            for (int c = 0; c < 64; ++c) {
                const int32_t e = SeatedCanvas::WarpEntry(f, r, c);
                ASSERT_NE(e / 64, 63) << f << " " << r << " " << c;
            }
}

TEST(SeatedCanvas, ComposeDrawAndPick) {
    SeatRowScope scope(2905);  // facing 0 with offset 8 for facings 0 and 6
    TestFrame f;
    f.cx = 2;
    f.cy = 0;
    f.w = 4;
    f.h = 1;
    f.runs = {{-1, 0, {7, 9}}};
    auto bytes = RecordBytes({f});
    AnimRecord rec;
    ASSERT_TRUE(rec.Assign(bytes.data(), bytes.size()));
    AnimFrame frame;
    ASSERT_TRUE(rec.GetFrame(0, &frame));

    SeatedCanvas::Clear();
    SeatedCanvas::mirrored = 0;
    SeatedCanvas::ComposeFrame(0, rec.Palette(), frame);
    EXPECT_EQ(SeatedCanvas::canvas[79][32], TestColour(7));
    EXPECT_EQ(SeatedCanvas::canvas[79][33], TestColour(9));

    SeatedCanvas::Clear();
    SeatedCanvas::mirrored = 1;
    SeatedCanvas::ComposeFrame(0, rec.Palette(), frame);
    EXPECT_EQ(SeatedCanvas::canvas[79][31], TestColour(7));
    EXPECT_EQ(SeatedCanvas::canvas[79][30], TestColour(9));

    // Facing 0 shows canvas (row 79, column 31) at output row 105, column 34; the seat moves
    // the figure 8 rows down.
    TargetSurface s(200, 300);
    SeatedCanvas::facing = 0;
    SeatedCanvas::canvasLeft = 50;
    SeatedCanvas::canvasTop = 20;
    SeatedCanvas::clip = s.all();
    SeatedCanvas::Draw();
    EXPECT_EQ(s.at(50 + 34, 20 + 8 + 105), TestColour(7));
    EXPECT_EQ(s.at(50 + 33, 20 + 8 + 105), TestColour(9));
    EXPECT_EQ(s.CountNot(0), 2);
    EXPECT_EQ(SeatedCanvas::PixelAt(50 + 34, 20 + 8 + 105), TestColour(7));
    EXPECT_EQ(SeatedCanvas::PixelAt(50 + 35, 20 + 8 + 105), 0);
    EXPECT_EQ(SeatedCanvas::PixelAt(10, 10), 0);  // outside the box

    // A clip that leaves the figure out draws nothing; an empty canvas draws nothing.
    TargetSurface t(200, 300);
    SeatedCanvas::clip = ScreenRect{0, 0, 80, 300};
    SeatedCanvas::Draw();
    EXPECT_EQ(t.CountNot(0), 0);
    SeatedCanvas::Clear();
    SeatedCanvas::clip = t.all();
    SeatedCanvas::Draw();
    EXPECT_EQ(t.CountNot(0), 0);
}

TEST(SeatedCanvas, ComposeHues) {
    qxtest::TestHues hues;
    SeatRowScope scope(2905);
    TestFrame f;
    f.cx = 0;
    f.cy = 0;
    f.w = 2;
    f.h = 1;
    f.runs = {{-1, 0, {20, 40}}};
    auto bytes = RecordBytes({f});
    AnimRecord rec;
    ASSERT_TRUE(rec.Assign(bytes.data(), bytes.size()));
    AnimFrame frame;
    ASSERT_TRUE(rec.GetFrame(0, &frame));
    struct Case {
        uint16_t hue, grey, other;
    } cases[] = {
        {0, TestColour(20), TestColour(40)},
        {0x8000, TestColour(20), TestColour(40)},
        {6, qxtest::TestHues::Colour(5, 20), qxtest::TestHues::Colour(5, 31)},
        {0x8006, qxtest::TestHues::Colour(5, 20), TestColour(40)},
        {3001, qxtest::TestHues::Colour(0, 20), qxtest::TestHues::Colour(0, 31)},  // record 3000: record 0
    };
    for (const Case& c : cases) {
        SeatedCanvas::Clear();
        SeatedCanvas::ComposeFrame(c.hue, rec.Palette(), frame);
        EXPECT_EQ(SeatedCanvas::canvas[79][32], c.grey) << c.hue;
        EXPECT_EQ(SeatedCanvas::canvas[79][33], c.other) << c.hue;
    }
}

TEST(SeatedRecords, StandingAndMountedIdleActions) {
    ScopedAnimWorld world;
    EXPECT_EQ(GetSeatedAnimRecord(400, 2).record, 35000 + 4 * 5 + 1);
    EXPECT_EQ(GetSeatedAnimRecord(400, 4).record, 35000 + 4 * 5 + 1);
    EXPECT_EQ(GetSeatedAnimRecord(400, 0).record, 35000 + 25 * 5 + 3);
    EXPECT_EQ(GetSeatedAnimRecord(401, 6).record, 35175 + 25 * 5 + 3);
    EXPECT_EQ(GetSeatedAnimRecord(430, 4).record, 35000 + 30 * 175 + 20 + 1);
    EXPECT_EQ(GetSeatedAnimRecord(400, 4).frame, 0);
}

}  // namespace

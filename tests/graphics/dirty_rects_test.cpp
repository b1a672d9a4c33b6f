// Dirty rectangles: disjoint splitting, clamping, the full list, the ring wrap split and the
// scroll strips.
#include <gtest/gtest.h>

#include <vector>

#include "world/compose.h"
#include "graphics/dirty_rects.h"
#include "support/report_capture.h"
#include "support/world_fixture.h"

namespace {

using qxgfxtest::WorldFixture;

// Copies the list in its stored order, so the checks below can depend on which rectangle comes
// first.
std::vector<ScreenRect> Listed() {
    std::vector<ScreenRect> out;
    for (int32_t i = 0; i < DirtyRectList::Count(); ++i) out.push_back(DirtyRectList::At(i));
    return out;
}

bool Same(const ScreenRect& a, const ScreenRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

::testing::AssertionResult ListIs(const std::vector<ScreenRect>& want) {
    // Order matters as well as content. Sizes are compared first, so want[i] never runs past its
    // end, and the loop stops at the first mismatch. A failure prints the list as it actually is.
    auto got = Listed();
    bool ok = got.size() == want.size();
    for (size_t i = 0; ok && i < got.size(); ++i) ok = Same(got[i], want[i]);
    if (ok) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure() << "list:";
    for (auto& g : got) r << " {" << g.left << "," << g.top << "," << g.right << "," << g.bottom << "}";
    return r;
}

// A fixture whose list starts empty (the new back buffer's whole-screen mark composed away).
class DirtyRects : public ::testing::Test {
protected:
    // The fixture member is built before SetUp runs, so the world and its back buffer exist when
    // the frame is composed.
    void SetUp() override { ComposeFrame(); }
    WorldFixture world_;
};

TEST_F(DirtyRects, OverlapAddsOnlyTheOutsideParts) {
    DirtyRect(ScreenRect{0, 0, 100, 100});
    DirtyRect(ScreenRect{50, 50, 150, 150});
    // The overlap is cut away: the part to the right keeps only the shared rows 50 to 99, and the
    // part below takes the full width, so no pixel is listed twice.
    EXPECT_TRUE(ListIs({{0, 0, 100, 100}, {100, 50, 150, 100}, {50, 100, 150, 150}}));
    DirtyRect(ScreenRect{10, 10, 20, 20});  // inside a listed one
    EXPECT_EQ(DirtyRectList::Count(), 3);
}

TEST_F(DirtyRects, ARectangleTakesThePlaceOfTheListedOnesItCovers) {
    DirtyRect(ScreenRect{10, 10, 20, 20});
    DirtyRect(ScreenRect{100, 0, 200, 50});
    DirtyRect(ScreenRect{30, 30, 40, 40});
    DirtyRect(ScreenRect{45, 45, 60, 60});  // reaches out of the next one: cut round it
    DirtyRect(ScreenRect{0, 0, 50, 50});
    // Two listed rectangles are swallowed. The one at 45,45 survives, and the new one becomes two
    // pieces that leave out its 45 to 50 corner. Survivors keep their order and the pieces follow.
    EXPECT_TRUE(ListIs({{100, 0, 200, 50}, {45, 45, 60, 60}, {0, 45, 45, 50}, {0, 0, 50, 45}}));
    // A whole view marked after a crowd's small rectangles is one rectangle, not pieces.
    for (int i = 0; i < 40; ++i)
        DirtyRect(ScreenRect{(i % 8) * 70 + 3, (i / 8) * 60 + 7, (i % 8) * 70 + 40, (i / 8) * 60 + 50});
    DirtyRect(ScreenRect{0, 0, 640, 480});
    EXPECT_TRUE(ListIs({{0, 0, 640, 480}}));
    // Covering the screen through an ordinary mark does not set the whole-screen flag; overflowing
    // the list does.
    EXPECT_FALSE(DirtyRectList::WholeScreenInvalid());
}

TEST_F(DirtyRects, ClampedToTheScreenAndOffScreenIgnored) {
    DirtyRect(ScreenRect{600, 460, 700, 500});
    // Right and bottom edges are exclusive, so a left edge of 640 or a right edge of 0 leaves
    // nothing on the screen.
    DirtyRect(ScreenRect{640, 0, 700, 10});
    DirtyRect(ScreenRect{-50, -50, 0, 10});
    EXPECT_TRUE(ListIs({{600, 460, 640, 480}}));
}

TEST_F(DirtyRects, NullRectIsReported) {
    qxtest::ReportCapture reports;
    DirtyRect(static_cast<const ScreenRect*>(nullptr));
    EXPECT_TRUE(reports.contains("DirtyRect: r == 0"));
    EXPECT_EQ(DirtyRectList::Count(), 0);
}

TEST_F(DirtyRects, The257thRectGivesAWholeScreenRedraw) {
    // A nonzero ring offset and a marked pixel make it visible that the overflow resets both.
    TheBackBuffer().SetRingOffset(640 * 7 + 3);
    TheBackBuffer().Pixels()[1234] = 0x7fff;
    // Squares of 5 pixels on a 20 pixel grid never touch, so each adds exactly one entry.
    for (int i = 0; i < 256; ++i)
        DirtyRect(ScreenRect{(i % 32) * 20, (i / 32) * 20, (i % 32) * 20 + 5, (i / 32) * 20 + 5});
    ASSERT_EQ(DirtyRectList::Count(), 256);
    EXPECT_FALSE(DirtyRectList::WholeScreenInvalid());
    DirtyRect(ScreenRect{0, 400, 5, 405});
    EXPECT_TRUE(ListIs({{0, 0, 640, 480}}));
    EXPECT_TRUE(DirtyRectList::WholeScreenInvalid());
    EXPECT_EQ(TheBackBuffer().RingOffset(), 0);
    EXPECT_EQ(TheBackBuffer().Pixels()[1234], 0);
    DirtyRect(ScreenRect{0, 0, 5, 5});  // ignored until the next frame
    EXPECT_EQ(DirtyRectList::Count(), 1);
}

TEST_F(DirtyRects, PreviewCapacityIsLarger) {
    DirtyRectList::SetPreviewRedraw(true);
    for (int i = 0; i < 300; ++i)
        DirtyRect(ScreenRect{(i % 32) * 20, (i / 32) * 20, (i % 32) * 20 + 5, (i / 32) * 20 + 5});
    // The setting is static and outlives the fixture, so it is put back for later tests.
    DirtyRectList::SetPreviewRedraw(false);
    EXPECT_EQ(DirtyRectList::Count(), 300);
}

TEST_F(DirtyRects, RectStraddlingTheRingWrapIsSplit) {
    // Ring offset one row: the wrap point is screen index 640 * 479, row 479, column 0.
    TheBackBuffer().SetRingOffset(640);
    DirtyRect(ScreenRect{0, 470, 640, 480});
    EXPECT_TRUE(ListIs({{0, 470, 640, 479}, {0, 479, 640, 480}}));
}

TEST_F(DirtyRects, WrapInsideARowSplitsIntoFourPieces) {
    // Wrap point at screen row 100, column 300.
    TheBackBuffer().SetRingOffset(640 * 480 - (100 * 640 + 300));
    DirtyRect(ScreenRect{200, 90, 400, 110});
    EXPECT_TRUE(ListIs({{200, 90, 300, 101}, {300, 90, 400, 100}, {300, 100, 400, 110}, {200, 101, 300, 110}}));
    // Each piece lies wholly before or after the wrap in buffer memory.
    const int64_t wrap = 640 * 480 - TheBackBuffer().RingOffset();
    for (const ScreenRect& r : Listed()) {
        // Edges are exclusive, hence the minus ones. The wrap is at 100 * 640 + 300 = 64300: the
        // first piece ends at 64299 and the third starts at 64300.
        int64_t first = int64_t(r.top) * 640 + r.left, last = int64_t(r.bottom - 1) * 640 + r.right - 1;
        EXPECT_TRUE(last < wrap || first >= wrap);
    }
}

TEST_F(DirtyRects, ScrollMarksTheUncoveredStrips) {
    ScrollScreen(0, 0);
    EXPECT_EQ(DirtyRectList::Count(), 0);
    ScrollScreen(-44, -22);
    // The picture moves left and up, uncovering the right and bottom edges. The bottom strip stops
    // at 596 because the right one already holds the corner.
    EXPECT_TRUE(ListIs({{596, 0, 640, 480}, {0, 458, 596, 480}}));
    // The game area's pixels were moved; the ring stays where it was.
    EXPECT_EQ(TheBackBuffer().RingOffset(), 0);
}

TEST_F(DirtyRects, ScrollStripsForEachDirection) {
    struct Case {
        int dx, dy;
        std::vector<ScreenRect> strips;
    };
    const std::vector<Case> cases = {
        {0, -22, {{0, 458, 640, 480}}},
        {0, 22, {{0, 0, 640, 22}}},
        {44, 0, {{0, 0, 44, 480}}},
        {-44, 0, {{596, 0, 640, 480}}},
        {44, 22, {{0, 0, 44, 480}, {44, 0, 640, 22}}},
        {44, -22, {{0, 0, 44, 480}, {44, 458, 640, 480}}},
        {-44, 22, {{596, 0, 640, 480}, {0, 0, 596, 22}}},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty list and ring offset 0, so nothing carries over from the
        // previous scroll.
        DirtyRectList::Empty();
        TheBackBuffer().SetRingOffset(0);
        ScrollScreen(c.dx, c.dy);
        auto got = Listed();
        // The strips were split at the ring wrap when they straddle it; their union is compared.
        int64_t wantArea = 0, gotArea = 0;
        for (auto& s : c.strips) wantArea += int64_t(s.Width()) * s.Height();
        for (auto& s : got) gotArea += int64_t(s.Width()) * s.Height();
        // Equal area alone would accept misplaced pieces, and the inside check alone would accept
        // gaps. For -44, 22 the area is 44 * 480 + 596 * 22 = 34232.
        EXPECT_EQ(gotArea, wantArea) << c.dx << "," << c.dy;
        for (auto& g : got) {
            bool inside = false;
            for (auto& s : c.strips)
                inside |= g.left >= s.left && g.right <= s.right && g.top >= s.top && g.bottom <= s.bottom;
            EXPECT_TRUE(inside) << c.dx << "," << c.dy;
        }
    }
}

TEST_F(DirtyRects, ScrollMovesThePictureAndClearsTheStrips) {
    BackBuffer& bb = TheBackBuffer();
    *bb.PixelAt(100, 100) = 0x1234;
    // Positive distances move the picture right and down, uncovering columns 0 to 9, where column
    // 3 is sampled below.
    ScrollScreen(10, 5);
    EXPECT_EQ(*bb.PixelAt(110, 105), 0x1234);
    // The uncovered strips were cleared.
    for (int y = 0; y < 480; y += 7) EXPECT_EQ(*bb.PixelAt(3, y), 0);
}

TEST_F(DirtyRects, ScrollShiftsListedRects) {
    DirtyRect(ScreenRect{100, 100, 200, 200});
    ScrollScreen(-150, 0);
    auto got = Listed();
    ASSERT_FALSE(got.empty());
    // Shifting by -150 gives -50 to 50, clamped to 0 to 50. The shifted mark stays ahead of the
    // strip the scroll adds.
    EXPECT_TRUE(Same(got[0], ScreenRect{0, 100, 50, 200}));
}

TEST_F(DirtyRects, DeathFadeIgnoresMarks) {
    GraphicManager::SetDeathFadeStep(3);
    DirtyRect(ScreenRect{0, 0, 10, 10});
    InvalidateScreen();
    EXPECT_EQ(DirtyRectList::Count(), 0);
    // The fade step is static too; left at 3 it would make later tests lose their marks.
    GraphicManager::SetDeathFadeStep(0);
}

}  // namespace

// The layout check's rules on made-up lines: a word broken by the wrap, two lines that run
// together, a line under a control and a line touching one, a rule of underscores drawn in two
// strokes, a line partly scrolled out of its area, the contrast of a text shown inactive, a line
// behind that shows through the ground of the window in front, and a line on an edge of the
// ground it is written on. Each flags the faults it names and lets pass what reads well.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_layout_check.h"

namespace {

struct WrapCase {
    const char16_t* line;
    const char16_t* paragraph;
    bool broken;
};

TEST(TextLayoutRules, AWrappedLineBreaksAWordOnlyWhereItsParagraphHadNoBreak) {
    const WrapCase cases[] = {
        {u"Feeblemin", u"Feeblemind", true},  // cut inside the only word
        {u"d", u"Feeblemind", false},         // the paragraph's last line
        {u"Magic", u"Magic Arrow", false},    // broken at the blank
        {u"Arrow", u"Magic Arrow", false},
        {u"Summ. Crea", u"Summ. Creature", true},
        {u"Summ.", u"Summ. Creature", false},
        {u"  rest", u"first rest", false},  // an indent before the rest
        {u"and/", u"and/or", false},        // a break after a mark reads as a break
        {u"12", u"123 gold", true},         // digits are a word too
        {u"Heal", u"", false},              // a line drawn on its own
        {u"ab", u"ab abc", false},          // one place where the line ends at a blank
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(qxtest::BreaksAWord(c.line, c.paragraph), c.broken)
            << qxtest::Utf8(c.line) << " of " << qxtest::Utf8(c.paragraph);
}

struct SideCase {
    ScreenRect a;
    const char16_t* first;
    ScreenRect b;
    const char16_t* second;
    bool together;
};

TEST(TextLayoutRules, TwoLinesRunTogetherWhereAWordMeetsAWordWithLessThanABlankBetween) {
    const SideCase cases[] = {
        {{40, 30, 77, 40}, u"Tell", {80, 30, 116, 40}, u"Kick", true},   // 3 pixels apart
        {{80, 30, 116, 40}, u"Kick", {40, 30, 77, 40}, u"Tell", true},   // either order
        {{40, 30, 71, 40}, u"Tell", {80, 30, 116, 40}, u"Kick", false},  // 9 pixels apart
        {{40, 30, 76, 40}, u"Tell", {80, 30, 116, 40}, u"Kick", false},  // a blank's width
        {{10, 10, 34, 22}, u"500", {35, 10, 43, 22}, u"_", false},       // a field's caret
        {{10, 10, 34, 22}, u"Name:", {35, 10, 70, 22}, u"Odo", false},   // a label's colon
        {{40, 30, 77, 40}, u"Tell", {78, 45, 116, 55}, u"Kick", false},  // rows apart
        {{40, 30, 77, 40}, u"Tell", {78, 33, 116, 43}, u"Kick", true},   // most rows shared
    };
    for (const SideCase& c : cases)
        EXPECT_EQ(qxtest::RunTogether(c.a, c.first, c.b, c.second), c.together)
            << qxtest::Utf8(c.first) << " beside " << qxtest::Utf8(c.second);
}

struct RuleCase {
    const char16_t* first;
    const char16_t* second;
    bool one;
};

TEST(TextLayoutRules, TwoLinesOfUnderscoresOnEachOtherAreOneRule) {
    const RuleCase cases[] = {
        {u"____", u"___", true},                            // the status sheet's fraction bar, its gaps closed
        {u"___", u"____", true},                            // either order
        {u"_", u"_", true},      {u"____", u"180", false},  // a rule through a number's digits
        {u"40", u"___", false},  {u"_a_", u"___", false},   // a word with underscores is text
        {u"", u"___", false},
    };
    for (const RuleCase& c : cases)
        EXPECT_EQ(qxtest::OneRule(c.first, c.second), c.one)
            << qxtest::Utf8(c.first) << " on " << qxtest::Utf8(c.second);
}

struct ScrollCase {
    ScreenRect glyphs;
    bool windowScrolls;
    bool scrolledAway;
    const char* what;
};

TEST(TextLayoutRules, ALineCutByItsScrollingAreasTopOrBottomEdgeIsScrolledPartlyAway) {
    const ScreenRect area{38, 68, 250, 223};
    const ScrollCase cases[] = {
        {{38, 60, 215, 73}, true, true, "the oldest line shown, its top scrolled away"},
        {{38, 218, 215, 231}, true, true, "the newest line, its foot below the area"},
        {{38, 60, 215, 73}, false, false, "a window that does not scroll cuts the line"},
        {{38, 60, 260, 73}, true, false, "over the right edge as well"},
        {{30, 218, 215, 231}, true, false, "over the left edge as well"},
        {{38, 100, 215, 113}, true, false, "wholly inside"},
        {{38, 40, 215, 53}, true, false, "wholly above the area"},
        {{38, 60, 215, 230}, true, false, "taller than the area"},
    };
    for (const ScrollCase& c : cases)
        EXPECT_EQ(qxtest::ScrolledPartlyAway(c.glyphs, area, c.windowScrolls), c.scrolledAway) << c.what;
}

struct CutCase {
    ScreenRect glyphs;
    bool cut;
    bool windowScrolls;
    size_t othersInBox;
    bool fault;
    const char* what;
};

TEST(TextLayoutRules, ALineCutByItsBoxIsAFaultUnlessItScrollsOutOfAnAreaOfLines) {
    // A log's area, and a window's title bar 14 rows high at the top of its frame.
    const ScreenRect area{38, 68, 250, 223}, bar{0, 0, 450, 14};
    const struct {
        const ScreenRect& box;
        CutCase c;
    } cases[] = {
        {bar, {{30, 17, 150, 34}, true, true, 0, true, "a title below its bar: no row of it shows"}},
        {bar, {{30, 3, 150, 20}, true, true, 0, true, "a title whose lower rows the bar's end cuts"}},
        {bar, {{30, -4, 150, 13}, true, false, 0, true, "a title whose tops are cut"}},
        {bar, {{30, 5, 150, 22}, true, true, 3, true, "a bar lower than the line holds no scrolled lines"}},
        {bar, {{30, 0, 150, 14}, false, true, 0, false, "a title that fits"}},
        {area, {{38, 60, 215, 73}, true, true, 4, false, "the oldest line of a log, its top scrolled away"}},
        {area, {{38, 218, 215, 231}, true, true, 4, false, "the newest line, its foot below the area"}},
        {area, {{38, 40, 215, 53}, true, true, 4, false, "a line scrolled wholly out of the area"}},
        {area, {{38, 60, 215, 73}, true, false, 4, true, "a window that does not scroll cuts the line"}},
        {area, {{38, 60, 215, 73}, true, true, 0, true, "alone in its box: no list scrolls there"}},
        {area, {{38, 60, 260, 73}, true, true, 4, true, "over the right edge as well"}},
        {area, {{38, 100, 215, 113}, true, true, 4, true, "inside its box and still cut (by a narrower clip)"}},
        {area, {{38, 100, 215, 113}, false, true, 4, false, "wholly inside, nothing left out"}},
    };
    for (const auto& [box, c] : cases)
        EXPECT_EQ(qxtest::CutByItsBox(c.glyphs, box, c.cut, c.windowScrolls, c.othersInBox), c.fault) << c.what;
}

struct ContrastCase {
    double contrast;
    bool inactive;
    bool fault;
};

TEST(TextLayoutRules, TooLittleContrastIsAFaultUnlessTheTextIsShownInactive) {
    const ContrastCase cases[] = {
        {3.08, false, true},  // a choosable entry in grey
        {3.08, true, false},  // the same grey on an entry that cannot be chosen now
        {1.2, true, false},  {4.49, false, true},
        {4.5, false, false}, {0, false, false},  // not measured: covered, or nothing around it
    };
    for (const ContrastCase& c : cases)
        EXPECT_EQ(qxtest::ContrastFault(c.contrast, c.inactive), c.fault) << c.contrast << " inactive " << c.inactive;
}

// A caption behind a window in front: a row of strokes across a small screen, and the front
// window's picture over it in one of five grounds.
enum class Ground { None, Checker, Whole, CaptionColoured, CheckerWithAHole };

struct ThroughCase {
    Ground ground;
    ScreenRect frontWindow;
    bool showsThrough;
    const char* what;
};

TEST(TextLayoutRules, ACaptionBehindAWindowShowsThroughAGroundThatLetsItThrough) {
    constexpr int32_t kW = 24, kH = 10;
    constexpr uint16_t kCaption = 0x0842, kGround = 0x1469, kWorld = 0x03e0;
    std::vector<qxtest::Stroke> caption;
    for (int32_t x = 2; x < 22; ++x) caption.push_back(qxtest::Stroke{x, 5, kCaption});
    const ThroughCase cases[] = {
        {Ground::Checker, {0, 0, kW, kH}, true, "every other pixel of the ground left out"},
        {Ground::Checker, {0, 3, kW, kH}, true, "the window's top edge above the caption"},
        {Ground::Whole, {0, 0, kW, kH}, false, "a whole ground hides the caption"},
        {Ground::None, {0, 0, kW, kH}, false, "no ground: the window's shape leaves the caption be"},
        {Ground::CheckerWithAHole, {0, 0, kW, kH}, false, "a hole in the window's shape round the caption"},
        {Ground::Checker, {0, 0, kW, 5}, false, "the front window ends above the caption"},
        {Ground::Checker, {0, 0, 5, kH}, false, "the front window meets two strokes of it"},
        {Ground::CaptionColoured, {0, 0, kW, kH}, false, "a ground in the caption's own colour"},
    };
    for (const ThroughCase& c : cases) {
        const ScreenRect& fw = c.frontWindow;
        std::vector<uint16_t> front(size_t(fw.Width()) * size_t(fw.Height()), 0);
        for (int32_t y = fw.top; y < fw.bottom; ++y)
            for (int32_t x = fw.left; x < fw.right; ++x) {
                uint16_t v = 0;
                const bool checker = (x + y) % 2 == 0;
                if (c.ground == Ground::Whole || (c.ground == Ground::Checker && checker)) v = kGround;
                if (c.ground == Ground::CheckerWithAHole && checker && (y < 3 || y > 7)) v = kGround;
                if (c.ground == Ground::CaptionColoured) v = kCaption;
                front[size_t(y - fw.top) * size_t(fw.Width()) + size_t(x - fw.left)] = v;
            }
        // The frame: the world, the caption on it, the front window's picture over both.
        qxtest::Frame frame;
        frame.width = kW;
        frame.height = kH;
        frame.pixels.assign(size_t(kW) * kH, kWorld);
        for (const qxtest::Stroke& s : caption) frame.pixels[size_t(s.y) * kW + size_t(s.x)] = s.value;
        for (int32_t y = fw.top; y < fw.bottom; ++y)
            for (int32_t x = fw.left; x < fw.right; ++x)
                if (const uint16_t v = front[size_t(y - fw.top) * size_t(fw.Width()) + size_t(x - fw.left)]; v != 0)
                    frame.pixels[size_t(y) * kW + size_t(x)] = v;
        const size_t through = qxtest::StrokesShowingThrough(front, fw, caption, frame);
        EXPECT_EQ(through >= qxtest::kShowsThrough, c.showsThrough) << c.what << ": " << through << " strokes";
    }
}

struct CoverCase {
    qxtest::StrokeCover cover;
    bool fault;
    const char* what;
};

TEST(TextLayoutRules, AStrokeUnderAControlIsAFaultUnlessAWindowsFaceCoversIt) {
    const CoverCase cases[] = {
        {{true, true}, true, "a button of the line's own window"},
        {{true, false}, true, "a button of its own window over its own face"},
        {{false, true}, true, "a screen's button row in front, its face open there (a city name under it)"},
        {{false, false}, false, "a dialog the user opened in front, its face over the line"},
        {{false, true, false}, false, "a window opened over the player's words, none of them seen in its face"},
        {{true, false, false}, true, "a button of its own window, whatever windows stand in front"},
    };
    for (const CoverCase& c : cases) EXPECT_EQ(qxtest::HiddenUnderAControl(c.cover), c.fault) << c.what;
}

struct TouchCase {
    ScreenRect ink;
    ScreenRect control;
    bool touches;
};

TEST(TextLayoutRules, ALineTouchesAControlWithinTwoPixelsWithoutMeetingIt) {
    const TouchCase cases[] = {
        {{520, 378, 574, 390}, {574, 376, 590, 392}, true},   // the total's last stroke against the arrow
        {{520, 378, 573, 390}, {574, 376, 590, 392}, true},   // one pixel between
        {{520, 378, 572, 390}, {574, 376, 590, 392}, false},  // two pixels between: a gap
        {{520, 378, 560, 390}, {574, 376, 590, 392}, false},  // well apart
        {{520, 378, 574, 390}, {500, 391, 600, 400}, true},   // a control right below
        {{520, 378, 574, 390}, {500, 392, 600, 400}, false},  // two rows below
        {{520, 378, 580, 390}, {574, 376, 590, 392}, false},  // under it: the covering rule's case
        {{}, {574, 376, 590, 392}, false},                    // a line with no strokes in view
    };
    for (const TouchCase& c : cases)
        EXPECT_EQ(qxtest::TouchesAControl(c.ink, c.control), c.touches)
            << c.ink.left << "," << c.ink.top << "-" << c.ink.right << "," << c.ink.bottom;
}

enum class Picture { PanelBorder, Joint, RimAbove, Uneven };

struct EdgeCase {
    Picture picture;
    ScreenRect ink;
    qxtest::GroundEdge edge;
    const char* what;
};

constexpr uint16_t Rgb(int r, int g, int b) { return uint16_t((r << 10) | (g << 5) | b); }

// A 40 x 20 window picture: a dark stone ground of two close shades with, by case, a panel's
// border from column 30 on or a dark joint line down column 15; a box's light middle under its
// rim (rows 0-4) and the rim's dark inner line (row 5); or a ground of far-apart shades with the
// dark line down column 15.
std::vector<uint16_t> EdgePicture(Picture kind) {
    constexpr int32_t kW = 40, kH = 20;
    std::vector<uint16_t> out(size_t(kW) * kH);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const bool odd = (x + y) % 2 != 0;
            uint16_t v = odd ? Rgb(6, 6, 7) : Rgb(7, 7, 8);
            if (kind == Picture::Uneven) v = odd ? Rgb(4, 4, 4) : Rgb(20, 20, 20);
            if (kind == Picture::RimAbove) v = odd ? Rgb(25, 25, 26) : Rgb(26, 26, 27);
            if (kind == Picture::PanelBorder && x >= 30) v = Rgb(10, 9, 6);
            if ((kind == Picture::Joint || kind == Picture::Uneven) && x == 15) v = Rgb(3, 3, 3);
            if (kind == Picture::RimAbove && y < 5) v = odd ? Rgb(14, 14, 17) : Rgb(15, 15, 18);
            if (kind == Picture::RimAbove && y == 5) v = Rgb(7, 7, 8);
            out[size_t(y) * kW + size_t(x)] = v;
        }
    return out;
}

TEST(TextLayoutRules, ALineOnAnEdgeOfItsGroundCrossesOrTouchesIt) {
    using qxtest::GroundEdge;
    const EdgeCase cases[] = {
        {Picture::PanelBorder, {4, 8, 24, 16}, GroundEdge::None, "well inside the panel"},
        {Picture::PanelBorder, {10, 8, 32, 16}, GroundEdge::Crosses, "the label's last letter on the panel's border"},
        {Picture::PanelBorder, {10, 8, 30, 16}, GroundEdge::Touches, "the last letter right against the border"},
        {Picture::PanelBorder, {10, 8, 29, 16}, GroundEdge::None, "a blank column between: a gap"},
        {Picture::PanelBorder, {10, 8, 28, 16}, GroundEdge::None, "two pixels short"},
        {Picture::Joint, {4, 8, 24, 16}, GroundEdge::None, "a joint of the stone, the same stone either side"},
        {Picture::RimAbove, {4, 6, 24, 14}, GroundEdge::Touches, "a box's text right under its rim"},
        {Picture::RimAbove, {4, 7, 24, 15}, GroundEdge::None, "a blank row under the rim"},
        {Picture::RimAbove, {4, 3, 24, 11}, GroundEdge::Crosses, "a text over the rim's inner line"},
        {Picture::Uneven, {4, 8, 24, 16}, GroundEdge::None, "a line down a ground with no even stretch beside it"},
        {Picture::PanelBorder, {}, GroundEdge::None, "a line with no strokes in view"},
    };
    for (const EdgeCase& c : cases)
        EXPECT_EQ(qxtest::EdgeOfGround(EdgePicture(c.picture), ScreenRect{0, 0, 40, 20}, c.ink), c.edge) << c.what;
}

}  // namespace

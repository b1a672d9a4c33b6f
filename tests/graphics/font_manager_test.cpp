/*
 * Checks bitmap text measuring, wrapping, drawing, hueing and caret lookup, plus font loading and
 * the line and rectangle primitives. A synthetic font is encoded to bytes in memory and loaded
 * through FontManager, so expected widths and pixels follow from a few known glyph sizes.
 * FontManager and PixelFormat keep static state between tests, so the fixture loads the fonts,
 * then sets the partial hue flags, and resets fonts, shading and pixel layout on the way out. The
 * longer tests compare FontManager with the plain layout helpers of qxtest, for measures and for
 * pixels.
 */
#include <gtest/gtest.h>

#include <string>

#include "graphics/font_manager.h"
#include "graphics/hue_manager.h"
#include "graphics/pixel_format.h"
#include "graphics_test_support.h"
#include "mkdata/graphics_encode.h"
#include "plain_text_layout.h"
#include "support/report_capture.h"

namespace {

using qxtest::Surface;
using qxtest::TestHues;

// Five bits per channel: 0x4210 is 16 << 10 | 16 << 5 | 16, so a hued ink pixel is expected as
// shade 16.
constexpr uint16_t kInk = 0x4210;      // grey: red = green = blue = 16
// Blue is 1 and the other channels 0, so the pixel is neither transparent (0) nor grey.
constexpr uint16_t kOutline = 0x0001;  // coloured (not grey)

// Letters a-z: 5 wide, 7 high, baseline 6, grey ink with a coloured last column. Space: 3
// wide. '.': 2 wide. 'W': 9 wide. 0xE9: 5 wide. Everything else has no glyph.
mkdata::Font8 TestFont() {
    // The slots cover codes 32 to 255 and a code is stored at code - 32: 'a' (97) sits in slot 65.
    mkdata::Font8 f(224);
    auto make = [&](int code, uint8_t w) {
        mkdata::FontGlyph& g = f[static_cast<size_t>(code - 32)];
        g.width = w;
        g.height = 7;
        g.baseline = 6;
        g.px.assign(size_t(w) * 7, kInk);
        // The coloured last column marks where a glyph ends, so a test can tell its edge from the
        // grey first column of the next glyph.
        for (int y = 0; y < 7; ++y) g.px[size_t(y) * w + (w - 1)] = kOutline;
        // Runs after the outline is set, so the space keeps its width but has no pixel to draw.
        if (code == ' ') std::fill(g.px.begin(), g.px.end(), 0);
    };
    for (int c = 'a'; c <= 'z'; ++c) make(c, 5);
    make(' ', 3);
    make('.', 2);
    make('W', 9);
    make(0xe9, 5);
    // 0xF0: 6 wide, 5 high, baseline 4, with transparent row ends, an empty row and a hole.
    mkdata::FontGlyph& holes = f[0xf0 - 32];
    holes.width = 6;
    holes.height = 5;
    holes.baseline = 4;
    // The ink at column 2 of row 0 and the outline at column 5 of row 2 are read later by
    // position, so moving them breaks those checks.
    holes.px = {0,    0,    kInk, 0,    0,    0,         //
                0,    0,    0,    0,    0,    0,         //
                kInk, 0,    0,    0,    0,    kOutline,  //
                0,    0,    0,    0,    0,    kOutline,  //
                kInk, kInk, kInk, kInk, kInk, kInk};
    return f;
}

// Slots 0 and 4 hold the same glyphs and differ in the partialHue flag, so a difference between
// them comes from hueing.
struct FontFixture : testing::Test {
    std::vector<uint8_t> bytes;
    FontFixture() {
        std::vector<std::optional<mkdata::Font8>> fonts(10);
        fonts[0] = TestFont();  // partial hue
        fonts[4] = TestFont();  // full hue
        bytes = mkdata::EncodeFontsMul(fonts);
        // The count returned is that of the fonts present, 2, not of the ten slots.
        EXPECT_EQ(FontManager::LoadFontsFromBytes(bytes.data(), bytes.size()), 2);
        // Follows the load because the flags belong to the loaded fonts: slot 0 gets 1 and slot 4
        // stays 0.
        FontManager::SetPartialHueFlags();
    }
    // A failed ASSERT leaves the test body early, but the destructor still runs, so changed global
    // modes do not reach the next test.
    ~FontFixture() override {
        FontManager::LoadFontsFromBytes(nullptr, 0);
        FontManager::SetShadedFonts(false);
        PixelFormat::Set565(false);
    }
    // Turns the measured height into a line count: at a glyph height of 7, a height of 21 means
    // three lines.
    static int32_t Lines(const char* text, int32_t width, int32_t indent = 0) {
        int32_t widest = 0, height = 0, top = 0;
        EXPECT_EQ(FontManager::CalcInfoWrap(0, text, width, &widest, &height, &top, indent), 1);
        return height / 7;
    }
};

TEST_F(FontFixture, GlyphAdvancesAndMeasures) {
    EXPECT_EQ(FontManager::GetGlyphWidth(0, 'a'), 5);
    EXPECT_EQ(FontManager::GetGlyphWidth(0, 'W'), 9);
    EXPECT_EQ(FontManager::GetGlyphWidth(0, 'A'), 0);
    // 31 and 256 lie just outside the glyph range of 32 to 255.
    EXPECT_EQ(FontManager::GetGlyphWidth(0, 31), 0);
    EXPECT_EQ(FontManager::GetGlyphWidth(0, 256), 0);
    EXPECT_EQ(FontManager::GetGlyphWidth(1, 'a'), 0) << "empty slot";
    EXPECT_EQ(FontManager::GetGlyphWidth(25, 'a'), 0);
    EXPECT_TRUE(FontManager::HasGlyph(0, 0xe9));
    EXPECT_FALSE(FontManager::HasGlyph(0, 'B'));
    // The second argument limits the characters counted: a, b and the space give 5 + 5 + 3 = 13.
    EXPECT_EQ(FontManager::GetStringWidth(0, 3, "ab cd"), 13);
    EXPECT_EQ(FontManager::GetStringWidth(0, 9, "a\xe9"), 5) << "codes 128-255 measure 0 when wrapping";
    int32_t w = 0, h = 0, t = 0;
    // The extent counts 0xE9 at its 5 pixels, so 5 + 5 = 10 where GetStringWidth gave 5. The two
    // measures cannot be swapped for each other.
    EXPECT_EQ(FontManager::GetStringExtent(0, "a\xe9", &w, &h, &t), 1);
    EXPECT_EQ(w, 10) << "but their real width in the extent";
    EXPECT_EQ(h, 7);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(FontManager::GetStringExtent(3, "a", &w, &h, &t), 0);
}

TEST_F(FontFixture, GlyphPastTheClipIsNotDrawnAndTheStringStops) {
    Surface s(64, 16);
    // The right edge is exclusive. Two glyphs fill columns 0 to 9 and the third needs 10 to 14, so
    // it misses by one column and is left out whole rather than cut.
    ScreenRect clip{0, 0, 14, 16};  // the third glyph would end at column 14
    EXPECT_EQ(FontManager::DrawString(0, 0, 0, 0, "abab", s.px.data(), s.width, clip), 1);
    EXPECT_EQ(s.at(9, 0), kOutline);
    for (int y = 0; y < 16; ++y)
        for (int x = 10; x < 64; ++x) ASSERT_EQ(s.at(x, y), 0) << x << "," << y;
    const CFont* f = FontManager::GetFont(0);
    // With the right edge at 15 the same glyph fits, and DrawGlyph returns its width of 5; a glyph
    // that is not drawn returns 0.
    EXPECT_EQ(f->DrawGlyph(10, 0, 0, 'a', s.px.data(), s.width, ScreenRect{0, 0, 15, 16}), 5);
    EXPECT_EQ(f->DrawGlyph(-1, 0, 0, 'a', s.px.data(), s.width, ScreenRect{-5, 0, 15, 16}), 0)
        << "the clip is kept inside the destination";
}

TEST_F(FontFixture, WrapExamples) {
    // a, b, the space and c add up to 5 + 5 + 3 + 5 = 18, which still fits. d makes 23, so the
    // line goes back to the space and c moves down with d.
    EXPECT_EQ(Lines("ab cd", 18), 2) << "first word, space, one more letter fit: two lines";
    int32_t x = -1, y = -1;
    FontManager::GetStringWrapEndXY(0, 3, "ab cd", 18, &x, &y);
    EXPECT_EQ(x, 0) << "the second line starts with the second word";
    EXPECT_EQ(y, 7);
    // Index 5 is the end of the text, after both letters of the second line, so x is 2 * 5 = 10.
    FontManager::GetStringWrapEndXY(0, 5, "ab cd", 18, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(Lines("abcdef", 12), 3) << "no space: break before the overflowing letter";
    EXPECT_EQ(Lines("W", 3), 1) << "a first letter wider than the width is one line";
    // The rest of the text stays on that one line too, although it does not fit either.
    EXPECT_EQ(Lines("Wabc", 3), 1);
    EXPECT_EQ(Lines("ab cd", 1000), 1);
    EXPECT_EQ(FontManager::FindLineBreak(0, "", 10), -1);
    // The result is the index of the last character kept on the line, here b at 1. -1 means no
    // break, for an empty text as well as for one that fits.
    EXPECT_EQ(FontManager::FindLineBreak(0, "ab cd", 18), 1);
    EXPECT_EQ(FontManager::FindLineBreak(0, "abcdef", 12), 1);
    EXPECT_EQ(FontManager::FindLineBreak(0, "ab", 100), -1);
}

TEST_F(FontFixture, DrawingWrappedTextReturnsTheHeightUsed) {
    Surface s(64, 64);
    // A line height of 0 uses the font's own 7, so two lines take 14; the 12 passed further down
    // replaces it.
    EXPECT_EQ(FontManager::DrawstringBuf(0, 0, 0, 0, "ab cd", 18, s.px.data(), 64, ScreenRect{0, 0, 64, 64}, 0, 0,
                                         TextAlign::Left),
              14);
    EXPECT_EQ(s.at(0, 7), kInk) << "second line's first letter";
    EXPECT_EQ(s.at(10, 0), 0) << "the space is not on the first line";
    Surface c(64, 64);
    EXPECT_EQ(FontManager::DrawstringBuf(0, 0, 0, 0, "ab", 30, c.px.data(), 64, ScreenRect{0, 0, 64, 64}, 0, 12,
                                         TextAlign::Centre),
              12);
    EXPECT_EQ(c.at(10, 0), kInk) << "centred: (30 - 10) / 2";
    EXPECT_EQ(c.at(9, 0), 0);
    // Slot 7 is empty, so nothing is laid out and the height used is 0.
    EXPECT_EQ(FontManager::DrawstringBuf(0, 0, 7, 0, "ab", 30, c.px.data(), 64, ScreenRect{0, 0, 64, 64}, 0, 0,
                                         TextAlign::Left),
              0);
}

TEST_F(FontFixture, WrappingWithAnIndentAlwaysMakesProgress) {
    // The indent spaces alone (9 pixels) are wider than the line.
    // One letter a line, then the indent of the empty rest as a last line.
    EXPECT_EQ(Lines("abcdef", 8, 3), 7);
    EXPECT_EQ(Lines("ab cd ef", 8, 3), 7);
    // The first line takes no indent. Each later line holds one space and two letters, 3 + 10 = 13
    // of the 14 pixels.
    EXPECT_EQ(Lines("ab cd ef", 14, 1), 3);
    // abcd fills the 20 pixels exactly; the second line is two spaces and ef, 6 + 10 = 16.
    EXPECT_EQ(Lines("abcdef", 20, 2), 2);
    Surface s(64, 64);
    // Fifty spaces measure 150 against a width of 4. Each line still has to consume some text, or
    // this call would not return.
    EXPECT_GT(FontManager::DrawstringBuf(0, 0, 0, 0, "abcdefgh", 4, s.px.data(), 64, ScreenRect{0, 0, 64, 64}, 50, 0,
                                         TextAlign::Left),
              0);
}

TEST_F(FontFixture, OverlongTextIsReportedAndCut) {
    qxtest::ReportCapture reports;
    std::string text(300, 'a');
    int32_t widest = 0, height = 0, top = 0;
    // The width of 100000 rules out wrapping, so widest shows how many letters were counted: 255
    // of the 300. The 301 bytes in the report include the terminating zero.
    FontManager::CalcInfoWrap(0, text.c_str(), 100000, &widest, &height, &top, 0);
    EXPECT_TRUE(reports.contains("FontManager::CalcInfoWrap - OVERFLOW: msg is 301 bytes"));
    EXPECT_EQ(widest, 255 * 5);
}

TEST_F(FontFixture, EllipsisCutsToFit) {
    Surface s(64, 8);
    // Three dots take 6 of the 20 pixels and leave 14. ab needs 10 and abc 15, so two letters stay
    // and the dots cover columns 10 to 15.
    FontManager::DrawStringBufEllips(0, 0, 0, 0, "abcdef", s.px.data(), 64, ScreenRect{0, 0, 20, 8});
    EXPECT_EQ(s.at(9, 0), kOutline) << "b";
    EXPECT_EQ(s.at(10, 0), kInk) << "first dot";
    EXPECT_EQ(s.at(15, 0), kOutline) << "last dot";
    EXPECT_EQ(s.at(16, 0), 0);
    Surface t(64, 8);
    // The text takes 15 pixels and fits by itself, so no room is set aside for dots.
    FontManager::DrawStringBufEllips(0, 0, 0, 0, "abc", t.px.data(), 64, ScreenRect{0, 0, 20, 8});
    EXPECT_EQ(t.at(14, 0), kOutline) << "fits: no dots";
    Surface w(64, 8);
    // The literal is split because c, d, e and f are hex digits and would otherwise be read as
    // part of the escape before them.
    FontManager::DrawWideString(0, 0, 0, 0,
                                u"ab\x4e2d"
                                u"cdef",
                                w.px.data(), 64, ScreenRect{0, 0, 20, 8});
    EXPECT_EQ(w.at(10, 0), kInk) << "characters outside 32-255 measure 0 and draw nothing";
}

TEST_F(FontFixture, MissingFontIsReportedOnce) {
    qxtest::ReportCapture reports;
    Surface s(8, 8);
    // Both drawing functions run on the empty slot 2 in each pass, six calls in all, and share a
    // single report.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FontManager::DrawString(0, 0, 2, 0, "a", s.px.data(), 8, ScreenRect{0, 0, 8, 8}), 0);
        EXPECT_EQ(FontManager::DrawStringBufEllips(0, 0, 2, 0, "a", s.px.data(), 8, ScreenRect{0, 0, 8, 8}), 0);
    }
    EXPECT_EQ(reports.count("Missing Font!"), 1u);
    // 40 and -1 name no font slot; the two calls together add one further report.
    FontManager::DrawString(0, 0, 40, 0, "a", s.px.data(), 8, ScreenRect{0, 0, 8, 8});
    FontManager::DrawString(0, 0, -1, 0, "a", s.px.data(), 8, ScreenRect{0, 0, 8, 8});
    EXPECT_EQ(reports.count("Missing Font!"), 2u);
}

TEST_F(FontFixture, HuesColourGreyPixelsOfPartialFontsAndAllOfFullFonts) {
    TestHues hues;
    Surface p(8, 8), f(8, 8);
    const CFont* partial = FontManager::GetFont(0);
    const CFont* full = FontManager::GetFont(4);
    ASSERT_EQ(partial->partialHue, 1);
    ASSERT_EQ(full->partialHue, 0);
    // Hue numbers start at 1, so hue 10 reads table entry 9. The ink, 16 in each channel, takes
    // shade 16 of that entry. The outline, with red 0, takes shade 0 in the full font and keeps
    // its colour in the partial one.
    partial->DrawGlyph(0, 0, 10, 'a', p.px.data(), 8, ScreenRect{0, 0, 8, 8});
    full->DrawGlyph(0, 0, 10, 'a', f.px.data(), 8, ScreenRect{0, 0, 8, 8});
    EXPECT_EQ(p.at(0, 0), TestHues::Colour(9, 16));
    EXPECT_EQ(p.at(4, 0), kOutline);
    EXPECT_EQ(f.at(0, 0), TestHues::Colour(9, 16));
    EXPECT_EQ(f.at(4, 0), TestHues::Colour(9, 0));
    Surface big(8, 8);
    full->DrawGlyph(0, 0, 70000, 'a', big.px.data(), 8, ScreenRect{0, 0, 8, 8});
    EXPECT_EQ(big.at(0, 0), TestHues::Colour(0, 16)) << "a hue beyond the table uses entry 0";
}

TEST_F(FontFixture, ShadedRowsDarkenTowardsTheBottom) {
    FontManager::SetShadedFonts(true);
    Surface s(8, 8);
    FontManager::GetFont(0)->DrawGlyph(0, 0, 0, 'a', s.px.data(), 8, ScreenRect{0, 0, 8, 8});
    EXPECT_EQ(s.at(0, 0), kInk);
    // The ink has lost one per channel by row 1, from 16 to 15, and three by row 6, to 13.
    EXPECT_EQ(s.at(0, 1), 15 << 10 | 15 << 5 | 15);
    EXPECT_EQ(s.at(0, 6), 13 << 10 | 13 << 5 | 13);
    // The outline's channels are 0, 0 and 1, so red and green are even raised to 1 here.
    EXPECT_EQ(s.at(4, 6), 1 << 10 | 1 << 5 | 1) << "channels stop at 1";
}

TEST_F(FontFixture, WideLayoutConvertsDrawnPixels) {
    PixelFormat::Set565(true);
    // The background must not be 0, or a transparent pixel written by mistake would not show.
    Surface s(8, 8, 0x0842);
    FontManager::GetFont(0)->DrawGlyph(0, 0, 0, ' ', s.px.data(), 8, ScreenRect{0, 0, 8, 8});
    EXPECT_EQ(s.CountNot(0x0842), 0) << "transparent pixels are neither written nor converted";
    FontManager::GetFont(0)->DrawGlyph(0, 0, 0, 'a', s.px.data(), 8, ScreenRect{0, 0, 8, 8});
    EXPECT_EQ(s.at(0, 0), PixelFormat::To565(kInk));
}

TEST_F(FontFixture, EveryWayOfDrawingLeavesTransparentPixelsAndColoursOnlyTheInk) {
    TestHues hues;
    struct Case {
        const char* name;
        int32_t font, hue;
        bool shaded, wide;
        uint16_t ink, outline;  // what the first row's ink and the outline become
    };
    // The shaded case's outline value of 0 is a filler: the outline check below is skipped when
    // shading is on.
    const Case cases[] = {
        {"plain", 0, 0, false, false, kInk, kOutline},
        {"partial hue", 0, 10, false, false, TestHues::Colour(9, 16), kOutline},
        {"full hue", 4, 10, false, false, TestHues::Colour(9, 16), TestHues::Colour(9, 0)},
        {"shaded", 0, 0, true, false, kInk, 0},
        {"565", 0, 0, false, true, PixelFormat::To565(kInk), PixelFormat::To565(kOutline)},
    };
    // Must differ from the colours the cases produce, or the check that a pixel was written would
    // fail on a correct drawing.
    constexpr uint16_t kBack = 0x1234;
    const CFont::Glyph* glyph = FontManager::GetFont(0)->GetGlyph(0xf0);
    ASSERT_NE(glyph, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both modes are set anew in each pass, so no case inherits those of the one before.
        FontManager::SetShadedFonts(c.shaded);
        PixelFormat::Set565(c.wide);
        // The 6 by 5 glyph at (2, 2) covers columns 2 to 7 and rows 2 to 6, which leaves
        // background on the left, on the right and above to catch stray writes.
        Surface s(9, 7, kBack);
        EXPECT_EQ(FontManager::GetFont(c.font)->DrawGlyph(2, 2, c.hue, 0xf0, s.px.data(), 9, ScreenRect{0, 0, 9, 7}),
                  6);
        // The glyph's top row lands on row 2 (its last row lies 4 below y 2), its left column on 2.
        for (int32_t py = 0; py < 7; ++py)
            for (int32_t px = 0; px < 9; ++px) {
                const int32_t gx = px - 2, gy = py - 2;
                const bool inside = gx >= 0 && gx < 6 && gy >= 0 && gy < 5;
                // Zero stands both for a transparent glyph pixel and for a place outside the
                // glyph; either must still show the background.
                const uint16_t src = inside ? glyph->pixels[size_t(gy) * 6 + size_t(gx)] : 0;
                if (src == 0) {
                    EXPECT_EQ(s.at(px, py), kBack) << px << "," << py;
                } else {
                    EXPECT_NE(s.at(px, py), kBack) << px << "," << py;
                }
            }
        // Column 4, row 2 is glyph pixel (2, 0), which is ink; column 7, row 4 below is glyph
        // pixel (5, 2), which is outline.
        EXPECT_EQ(s.at(4, 2), c.ink);
        if (!c.shaded) {
            EXPECT_EQ(s.at(7, 4), c.outline);
        }
    }
}

TEST_F(FontFixture, CaretQueries) {
    // From 11, a leaves 6 and b leaves 1, so two fit. From 10, a leaves 5, and b at 5 is not below
    // 5. This is stricter than wrapping, which accepts an exact fit.
    EXPECT_EQ(FontManager::CharsThatFit(0, "abcd", 11), 2);
    EXPECT_EQ(FontManager::CharsThatFit(0, "abcd", 10), 1) << "each width must be below what remains";
    EXPECT_EQ(FontManager::CharsThatFit(0, "ab", 1000), 2);
    // The space dropped at the break belongs to no line and reads as the text's start.
    EXPECT_EQ(FontManager::CharIndexAtPoint(0, "ab cd", 18, 6, 0), 2);
    // The results agree with taking the last index whose caret is neither right of the point nor
    // below it. At (6, 8) that is d, at (5, 7). At (6, 0) it is the dropped space at index 2,
    // which counts as (0, 0), rather than b at index 1.
    EXPECT_EQ(FontManager::CharIndexAtPoint(0, "ab cd", 18, 6, 8), 4);
    EXPECT_EQ(FontManager::CharIndexAtPoint(0, "ab cd", 18, 100, 100), 5);
}

// Wrapped text against the plain layout (each line copied out, measured and drawn on its own):
// the same measures, the same height used and the same pixels, for texts that break at spaces,
// inside long words, on characters that count nothing towards the width, with indents, centred,
// hued, and cut at 255 characters. The picture starts as a pattern, so a pixel written that the
// plain drawing leaves alone shows too.
TEST_F(FontFixture, WrappedTextMatchesThePlainLayout) {
    TestHues hues;
    const std::string texts[] = {
        "",
        "a",
        " ",
        "ab cd",
        "abcdef ghij klmnop qrs tuv wxyz",
        "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz",
        "ab  cd   ef    gh",
        " leading space",
        "trailing space ",
        "wide W letters Wab cWd",
        "\xe9\xe9\xe9 \xe9\xe9 abc \xf0\xf0\xf0\xf0\xf0\xf0 de",
        "no GLYPH for These Capitals",
        std::string(300, 'a'),
        std::string("ab ") + std::string(280, 'c'),
    };
    // 1 and 3 are less than a letter's width, so the rule for a first letter that does not fit is
    // reached too.
    const int32_t widths[] = {1, 3, 8, 12, 18, 30, 64, 200};
    // Three spaces take 9 pixels, so at widths 1, 3 and 8 the indent alone overflows the line.
    const int32_t indents[] = {0, 1, 3};
    struct Style {
        int32_t font, hue, lineHeight;
        TextAlign align;
    };
    const Style styles[] = {
        {0, 0, 0, TextAlign::Left},  {0, 10, 0, TextAlign::Centre}, {4, 0, 12, TextAlign::Left},
        {4, 77, 0, TextAlign::Left}, {4, 0, 0, TextAlign::Centre},
    };
    // 14 texts, 8 widths, 3 indents and 5 styles make 1680 combinations, so the trace has to name
    // the one that failed.
    for (const std::string& text : texts)
        for (int32_t width : widths)
            for (int32_t indent : indents)
                for (const Style& st : styles) {
                    SCOPED_TRACE(testing::Message() << "'" << text.substr(0, 40) << "' width " << width << " indent "
                                                    << indent << " font " << st.font << " hue " << st.hue);
                    // The two sides start from different values, so an output that is never
                    // written shows as a mismatch.
                    int32_t w = -1, h = -1, t = -1, pw = 0, ph = 0, pt = 0;
                    qxtest::PlainMeasure(st.font, text, width, indent, pw, ph, pt);
                    ASSERT_EQ(FontManager::CalcInfoWrap(st.font, text.c_str(), width, &w, &h, &t, indent), 1);
                    EXPECT_EQ(w, pw);
                    EXPECT_EQ(h, ph);
                    EXPECT_EQ(t, pt);
                    Surface got(260, 300), want(260, 300);
                    // The period of 97 does not divide the row length of 260, so neighbouring rows
                    // differ and a pixel taken from the wrong row does not match by chance.
                    for (size_t i = 0; i < got.px.size(); ++i) got.px[i] = want.px[i] = uint16_t(0x5000 + i % 97);
                    const ScreenRect clip{0, 0, 260, 300};
                    const int32_t used =
                        FontManager::DrawstringBuf(2, 3, st.font, st.hue, text.c_str(), width, got.px.data(), 260, clip,
                                                   indent, st.lineHeight, st.align);
                    const int32_t plainUsed = qxtest::PlainDraw(2, 3, st.font, st.hue, text, width, want.px.data(), 260,
                                                                clip, indent, st.lineHeight, st.align);
                    EXPECT_EQ(used, plainUsed);
                    ASSERT_EQ(got.px, want.px);
                }
}

// A speech text is measured at its wrap width and then drawn at the width it measured: the lines
// found by the measuring must be the lines drawn. Also texts measured one after another, a
// text measured again after another one and a font replaced between two measures of one text:
// nothing of an earlier text or font may carry over.
TEST_F(FontFixture, MeasuringThenDrawingAtTheMeasuredWidthDrawsThePlainPicture) {
    const std::string texts[] = {
        "ab cd ef gh ij kl mn op qr st uv wx yz",
        "abcdefghijklmnopqrstuvwxyz abc",
        "W W W W W W",
        "\xe9\xe9\xe9\xe9\xe9\xe9 ab \xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9 cd",
        "x",
        "",
    };
    for (int32_t wrap : {20, 37, 64, 200}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(testing::Message() << "'" << text << "' wrap " << wrap);
            int32_t w = 0, h = 0, t = 0;
            FontManager::CalcInfoWrap(0, text.c_str(), wrap, &w, &h, &t, 0);
            // Keeps the surface at least 1 by 1 for a text that measures 0.
            w = std::max(w, 1);
            h = std::max(h, 1);
            Surface got(w, h), want(w, h);
            const ScreenRect clip{0, 0, w, h};
            // The widest line becomes the new width, so a line of exactly that width has to fit
            // again; a strict comparison would break it in two.
            FontManager::DrawstringBuf(0, 0, 0, 0, text.c_str(), w, got.px.data(), w, clip, 0, 0, TextAlign::Left);
            qxtest::PlainDraw(0, 0, 0, 0, text, w, want.px.data(), w, clip, 0, 0, TextAlign::Left);
            ASSERT_EQ(got.px, want.px);
        }
    }
    // One text, another, the first again at another width.
    int32_t w = 0, h = 0, t = 0, pw = 0, ph = 0, pt = 0;
    // The second entry changes the text at the same width, and the later ones change the width for
    // the same text, so a result remembered by only one of the two would be wrong.
    for (const auto& [text, width] : std::vector<std::pair<std::string, int32_t>>{
             {"ab cd ef", 18}, {"gh ij kl mn", 18}, {"ab cd ef", 40}, {"ab cd ef", 12}, {"ab cd ef", 18}}) {
        FontManager::CalcInfoWrap(0, text.c_str(), width, &w, &h, &t, 0);
        qxtest::PlainMeasure(0, text, width, 0, pw, ph, pt);
        EXPECT_EQ(w, pw) << text << " at " << width;
        EXPECT_EQ(h, ph) << text << " at " << width;
    }
    // The font replaced: letters three pixels wide now.
    FontManager::CalcInfoWrap(0, "ab cd ef gh", 20, &w, &h, &t, 0);
    // ab, the space and c take 18 of the 20 pixels and d overflows, so there are four lines of 7.
    EXPECT_EQ(h, 28) << "a word a line";
    mkdata::Font8 narrow = TestFont();
    for (int c = 'a'; c <= 'z'; ++c) {
        mkdata::FontGlyph& g = narrow[size_t(c - 32)];
        g.width = 3;
        // The pixel count has to follow the new width; height and baseline stay as TestFont set
        // them, and so does the space, 3 wide.
        g.px.assign(3 * 7, kInk);
    }
    std::vector<std::optional<mkdata::Font8>> fonts(1);
    fonts[0] = narrow;
    const std::vector<uint8_t> narrowBytes = mkdata::EncodeFontsMul(fonts);
    ASSERT_EQ(FontManager::LoadFontsFromBytes(narrowBytes.data(), narrowBytes.size()), 1);
    // Text and width are the same as before the load, so a result kept from the old font would
    // still give 28.
    FontManager::CalcInfoWrap(0, "ab cd ef gh", 20, &w, &h, &t, 0);
    qxtest::PlainMeasure(0, "ab cd ef gh", 20, 0, pw, ph, pt);
    EXPECT_EQ(w, pw);
    EXPECT_EQ(h, ph);
    // ab cd now takes 6 + 3 + 6 = 15; another space and e would bring it to 21, over the 20.
    EXPECT_EQ(h, 14) << "narrower letters: two words a line";
}

// The caret's place on wrapped text (and the character under a point, which asks it for every
// character) against the plain lines.
TEST_F(FontFixture, TheCaretStandsWhereThePlainLinesPutIt) {
    const std::string text = "abc defgh ij klmnopqrstu vw";
    const qxtest::PlainWrappedText plain = qxtest::PlainWrap(0, text, 30, 0);
    // With too few lines the loop would hardly test any line start after the first.
    ASSERT_GT(plain.lines.size(), 2u);
    size_t start = 0;
    int32_t top = 0;
    for (size_t n = 0; n < plain.lines.size(); ++n) {
        const std::string& line = plain.lines[n];
        for (size_t k = 0; k < line.size(); ++k) {
            int32_t x = -1, y = -1;
            // The caret call takes an index into the whole text, start + k, while the expected x
            // is measured from the line's own start.
            FontManager::GetStringWrapEndXY(0, int32_t(start + k), text.c_str(), 30, &x, &y);
            EXPECT_EQ(x, FontManager::GetStringWidth(0, int32_t(k), line.c_str())) << "line " << n << " char " << k;
            EXPECT_EQ(y, top) << "line " << n << " char " << k;
        }
        start += line.size();
        // A break at a space drops it, so the index steps over it. The eleven-letter word is 55
        // wide and is cut between letters, where there is no space to skip.
        if (start < text.size() && text[start] == ' ') ++start;
        int32_t w = 0, h = 0, t = 0;
        FontManager::GetStringExtent(0, line.c_str(), &w, &h, &t);
        top += h;
    }
}

TEST(FontLoading, CutFileDropsTheCutFontAndPatchesReplaceFonts) {
    qxtest::ReportCapture reports;
    std::vector<std::optional<mkdata::Font8>> fonts(3);
    fonts[0] = TestFont();
    fonts[2] = TestFont();
    auto bytes = mkdata::EncodeFontsMul(fonts);
    // Three bytes short, the data ends inside font 2, the last slot. Font 0 is complete and stays,
    // hence the count of 1.
    bytes.erase(bytes.end() - 3, bytes.end());
    EXPECT_EQ(FontManager::LoadFontsFromBytes(bytes.data(), bytes.size()), 1);
    EXPECT_TRUE(FontManager::IsFontLoaded(0));
    EXPECT_FALSE(FontManager::IsFontLoaded(2));
    EXPECT_TRUE(reports.contains("font 2 is cut off"));
    FontManager::SetPartialHueFlags();
    EXPECT_EQ(FontManager::GetFont(0)->partialHue, 1);

    std::vector<std::optional<mkdata::Font8>> one(1);
    one[0] = TestFont();
    auto patch = mkdata::EncodeFontsMul(one);
    patch.erase(patch.begin());  // a patch has no header byte
    EXPECT_TRUE(FontManager::ReplaceFont(0, patch.data(), patch.size()));
    // The flag was 1 just before, so replacing a font clears it, and partial hueing needs the flag
    // set again.
    EXPECT_EQ(FontManager::GetFont(0)->partialHue, 0);
    EXPECT_FALSE(FontManager::ReplaceFont(25, patch.data(), patch.size()));
    // The same patch cut to 100 bytes is refused, and so is slot 25 above.
    EXPECT_FALSE(FontManager::ReplaceFont(1, patch.data(), 100));
    // There is no fixture here, so the test unloads the fonts itself.
    FontManager::LoadFontsFromBytes(nullptr, 0);
}

TEST(LinePrimitives, FillRectUsesPixelPairs) {
    // A block is two header values, width and height, followed by the pixels row by row: pixel (x,
    // y) is at 2 + y * width + x.
    std::vector<uint16_t> block(2 + 12 * 8, 0);
    block[0] = 12;
    block[1] = 8;
    // Columns are filled in whole pairs: 3 goes down to 2 and the last pair is 8 and 9, so column
    // 10 stays empty. Rows 5 and 6 are both filled.
    FillRect16(3, 5, 10, 6, 0x1234, block.data());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            bool in = (y == 5 || y == 6) && x >= 2 && x <= 9;
            EXPECT_EQ(block[2 + y * 12 + x], in ? 0x1234 : 0) << x << "," << y;
        }
    FillRect16(-4, -4, 100, 100, 7, block.data());  // stays inside the block
    EXPECT_EQ(block[2 + 7 * 12 + 11], 7);
}

TEST(LinePrimitives, LinesAndShading) {
    std::vector<uint16_t> block(2 + 10 * 10, 0);
    block[0] = 10;
    block[1] = 10;
    block[2 + 1 * 10 + 1] = 0x7fff;
    // Black goes from 0 to 15 per channel (0x3def) and white from 31 to 30 (0x7bde), which is half
    // the old value, rounded down, plus 15.
    DrawLineShaded16(0, 0, 9, 9, block.data());
    EXPECT_EQ(block[2], 0x3def) << "black";
    EXPECT_EQ(block[2 + 11], 0x7bde) << "white";
    DrawLine16(0, 9, 9, 0, 5, block.data());
    EXPECT_EQ(block[2 + 9 * 10], 5);
    EXPECT_EQ(block[2 + 9], 5);
    // The line goes further across than down, so it takes one pixel in each of its ten columns.
    DrawLine16(0, 0, 9, 3, 6, block.data());
    int set = 0;
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y) set += block[2 + y * 10 + x] == 6;
    EXPECT_EQ(set, 10) << "one pixel per column on a flat line";
    DrawLine16(-20, 5, 40, 5, 9, block.data());  // never outside the block
    std::vector<uint16_t> src(2 + 10 * 10, 0x4444);
    // The fill put 0x4444 into the header as well, so the size has to be written afterwards.
    src[0] = src[1] = 10;
    // Pixels are copied from the same places in src, so column 2 takes its colour.
    CopyLine16(2, 0, 2, 9, block.data(), src.data());
    EXPECT_EQ(block[2 + 4 * 10 + 2], 0x4444);
}

}  // namespace

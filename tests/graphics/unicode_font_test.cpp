/*
 * Builds a small Unicode font in memory and checks how text in it is measured, broken into lines,
 * drawn and searched for a caret place. The tests share one set of numbers: a letter advances 7
 * and lights 45 pixels, a blank advances 8 and a line is 18 high. Font, style, colour codes,
 * smoothing and blank width are global settings that the routines read at each call, so a test
 * sets them before measuring or drawing. Measuring and drawing have to break a text at the same
 * places, and much of the file compares the two.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "graphics/hue_manager.h"
#include "graphics/unicode_font.h"
#include "graphics_test_support.h"
#include "mkdata/graphics_encode.h"

namespace {

using qxtest::Surface;

// Rows are padded to whole bytes with the leftmost pixel in the high bit. Width 14 takes two
// bytes, 0xff and then 0xfc for the remaining 6 pixels.
mkdata::UniGlyph Solid(int8_t xo, int8_t yo, int8_t w, int8_t h) {
    mkdata::UniGlyph g{xo, yo, w, h, {}};
    int bytes = (w + 7) / 8;
    for (int r = 0; r < h; ++r)
        for (int b = 0; b < bytes; ++b) {
            int bits = std::min(8, w - 8 * b);
            g.rows.push_back(static_cast<uint8_t>(0xff << (8 - bits)));
        }
    return g;
}

// Letters (both cases, except Z): x offset 1, width 5, 9 rows from row 2: advance 7.
// 'W': x offset 1, width 6. '.': width 2, rows 9-10: advance 3. '^': width 3.
// Two ideographs: width 14: advance 15.
// With another letter width the file keeps its size (up to 8 pixels a row is one byte).
std::vector<uint8_t> TestFontBytes(int8_t letterWidth = 5) {
    std::map<uint16_t, mkdata::UniGlyph> g;
    for (char16_t c = u'a'; c <= u'z'; ++c) g[c] = Solid(1, 2, letterWidth, 9);
    // The loop stops before Z, which stays without a glyph so that the tests have a missing
    // letter.
    for (char16_t c = u'A'; c < u'Z'; ++c) g[c] = Solid(1, 2, letterWidth, 9);
    // This replaces the W from the loop above, so it has to come after it.
    g[u'W'] = Solid(1, 2, 6, 9);
    g[u'.'] = Solid(0, 9, 2, 2);
    g[u'^'] = Solid(0, 2, 3, 2);
    g[0x4e00] = Solid(0, 1, 14, 14);
    g[0x4e8c] = Solid(0, 1, 14, 14);
    return mkdata::EncodeUnifont(g);
}

// Each test starts with the built font as font 0 and no other. The destructor also clears the
// hues, since one test loads a table that would change how colour codes are read.
struct UnicodeFixture : testing::Test {
    std::vector<uint8_t> font = TestFontBytes();
    UnicodeFixture() {
        UnicodeResetFonts();
        UnicodeSetFontData(0, font.data(), font.size());
    }
    ~UnicodeFixture() override {
        UnicodeResetFonts();
        HueManager::Clear();
    }
    // Counts pixels of exactly this colour. A letter gives 5 x 9 = 45, a dot 4 and a caret 6, so a
    // sum tells which characters were drawn.
    static int32_t Count(const Surface& s, uint16_t colour) {
        int32_t n = 0;
        for (uint16_t p : s.px) n += p == colour;
        return n;
    }
};

TEST_F(UnicodeFixture, Advances) {
    // The advance is x offset, width and one column of space: 1 + 5 + 1.
    EXPECT_EQ(UnicodeCharWidth(u'a'), 7);
    EXPECT_EQ(UnicodeCharWidth(u' '), 8);
    EXPECT_EQ(UnicodeCharWidth(u'Z'), 1) << "no glyph";
    EXPECT_EQ(UnicodeCharWidth(0x4e00), 15);
    UnicodeSetAntiAlias(true);
    UnicodeSetStyle(0x10 | 0x40);  // bold and italic
    EXPECT_EQ(UnicodeCharWidth(u'W'), 9) << "1 + 6 + 1 - 1 + 1 + 1";
    EXPECT_EQ(UnicodeCharWidth(u'Z'), 2);
    UnicodeRestoreStyle();
    UnicodeSetAntiAlias(false);
    EXPECT_EQ(UnicodeStringWidth(u"ab c"), 7 + 7 + 8 + 7);
    EXPECT_EQ(UnicodeCharsWidth(2, u"ab c"), 14);
    EXPECT_EQ(UnicodeCharsWidth(0, u"ab c"), 0);
    // third starts at 5 so that the 0 expected below proves it was written.
    int32_t w = 0, h = 0, third = 5;
    // The missing Z adds nothing here, although UnicodeCharWidth gives it 1.
    UnicodeCalcInfo(u"aZ b", &w, &h, &third);
    EXPECT_EQ(w, 7 + 8 + 7) << "characters without a glyph count 0";
    EXPECT_EQ(h, 18);
    EXPECT_EQ(third, 0);
    UnicodeSetSpaceWidth(4);
    EXPECT_EQ(UnicodeCharWidth(u' '), 4);
}

TEST_F(UnicodeFixture, ColourCodesChangeAndRestoreTheColour) {
    UnicodeSetColorCodes(true);
    Surface s(64, 20);
    // A code is a caret and one letter and takes no room: ^M turns the text red, ^n brings the
    // first colour back, and X starts at pen 21, right after three letters.
    UnicodeDrawText(s.px.data(), 64, u"^Mred^nX", 0, 0, 0x7fff, ScreenRect{0, 0, 64, 20});
    EXPECT_EQ(Count(s, 0x7c00), 3 * 45);
    EXPECT_EQ(Count(s, 0x7fff), 45);
    EXPECT_EQ(s.at(1, 2), 0x7c00) << "no caret drawn before the word";
    EXPECT_EQ(s.at(22, 2), 0x7fff) << "X right after the word";

    Surface f(64, 20);
    // ^F names the colour the text already has. A code that changes nothing is drawn as ordinary
    // text, which gives 6 + 45 + 45 = 96 pixels.
    UnicodeDrawText(f.px.data(), 64, u"^Fa", 0, 0, 0x319b, ScreenRect{0, 0, 64, 20});
    EXPECT_EQ(Count(f, 0x319b), 6 + 45 + 45) << "the colour did not change: caret and F drawn";

    Surface off(64, 20);
    UnicodeSetColorCodes(false);
    UnicodeDrawText(off.px.data(), 64, u"^Ma", 0, 0, 0x7fff, ScreenRect{0, 0, 64, 20});
    EXPECT_EQ(Count(off, 0x7fff), 6 + 45 + 45);

    Surface end(64, 20);
    UnicodeSetColorCodes(true);
    UnicodeDrawText(end.px.data(), 64, u"a^", 0, 0, 0x7fff, ScreenRect{0, 0, 64, 20});
    EXPECT_EQ(Count(end, 0x7fff), 45 + 6) << "a caret at the end is drawn";
}

TEST_F(UnicodeFixture, CodesAreIgnoredWhileTheColourIsTheGuardColour) {
    // A hue table is 375 blocks of 708 bytes, each a 4-byte header and 8 records of 88 bytes.
    std::vector<uint8_t> hues(375 * 708, 0);
    // Record 53 is in block 6, so 7 headers and 53 records come before it: 28 + 4664 = 4692. Its
    // colour 30 is at byte 60, low byte first.
    size_t entry53 = 4 * (53 / 8 + 1) + 53 * 88;
    hues[entry53 + 60] = 0x34;  // colour 30 = 0x1234
    hues[entry53 + 61] = 0x12;
    HueManager::LoadFromBytes(hues.data(), hues.size());
    UnicodeSetColorCodes(true);
    Surface s(64, 20);
    UnicodeDrawText(s.px.data(), 64, u"^Ma", 0, 0, 0x1234, ScreenRect{0, 0, 64, 20});
    EXPECT_EQ(Count(s, 0x1234), 6 + 45 + 45);
}

TEST_F(UnicodeFixture, LineBreaks) {
    // The result is the index of the line's last character, so the line feed itself is left for
    // the next step to skip. -2 means that the whole text is one line, and -1 that the line is
    // empty.
    EXPECT_EQ(UnicodeFindLineBreak(u"a\nb", 1000), 0) << "a line feed breaks even when the text fits";
    int32_t widest = 0, height = 0, third = 0;
    UnicodeCalcInfoWrapped(u"a\nb", 1000, &widest, &height, &third);
    EXPECT_EQ(height, 36);
    EXPECT_EQ(widest, 7);
    EXPECT_EQ(UnicodeFindLineBreak(u"Wab", 5), -2) << "first character wider than the width";
    EXPECT_EQ(UnicodeFindLineBreak(u"ab cd", 1000), -2);
    // "ab " is 22 wide and c would make it 29, so the line ends with the blank at index 2.
    EXPECT_EQ(UnicodeFindLineBreak(u"ab cd", 25), 2) << "a break may fall after a blank: the line keeps it";
    EXPECT_EQ(UnicodeFindLineBreak(u"abcd", 15), 1) << "no candidate: before the overflowing character";
    // Two ideographs are exactly 30 wide: a line may fill the width completely.
    EXPECT_EQ(UnicodeFindLineBreak(u"\x4e00\x4e00\x4e00", 30), 1) << "ideographs break between each other";
    EXPECT_EQ(UnicodeFindLineBreak(u"\ra", 30), -1);
    // Each leading line feed makes an empty line, so there are three lines of 18.
    UnicodeCalcInfoWrapped(u"\n\nab", 1000, &widest, &height, &third);
    EXPECT_EQ(height, 54);
}

// A text is broken into lines once for measuring and drawing it at one width: the lines are
// worked out again whenever the text, the width, the font's bytes, the style or the blank's
// width differ from the last time.
TEST_F(UnicodeFixture, WrappingFollowsEveryChangeOfWhatItReads) {
    // Gives the widest line and the number of lines, from the fixed height of 18 a line.
    auto wrapped = [](const char16_t* text, int32_t width) {
        int32_t widest = 0, height = 0, third = 0;
        UnicodeCalcInfoWrapped(text, width, &widest, &height, &third);
        return std::pair{widest, height / 18};
    };
    using Lines = std::pair<int32_t, int32_t>;  // widest line, number of lines
    std::u16string text = u"ab cd ef";
    EXPECT_EQ(wrapped(text.c_str(), 25), (Lines{22, 3})) << "\"ab \", \"cd \", \"ef\"";
    EXPECT_EQ(wrapped(text.c_str(), 25), (Lines{22, 3}));
    EXPECT_EQ(wrapped(text.c_str(), 1000), (Lines{58, 1}));

    // The same buffer with another character.
    text[0] = u'W';
    EXPECT_EQ(wrapped(text.c_str(), 25), (Lines{23, 3}));
    text[0] = u'a';
    EXPECT_EQ(wrapped(text.c_str(), 25), (Lines{22, 3}));

    UnicodeSetSpaceWidth(1);
    // "ab " is now 14 + 1 = 15. The break stays where it was, because "ab cd" would still need 29.
    EXPECT_EQ(wrapped(text.c_str(), 25), (Lines{15, 3})) << "the line keeps its one-pixel blank";
    UnicodeSetSpaceWidth(8);
    UnicodeSetStyle(0x10);  // bold: every letter's advance one wider
    EXPECT_EQ(wrapped(text.c_str(), 25), (Lines{24, 3}));
    UnicodeRestoreStyle();
    EXPECT_EQ(wrapped(text.c_str(), 25), (Lines{22, 3}));

    // New bytes in the font's own storage, given again: letters 2 wide (advance 4), so
    // "ab cd" fits.
    const std::vector<uint8_t> narrow = TestFontBytes(2);
    // Equal sizes let the new bytes go over the old ones, so address and size stay the same and
    // only the contents differ.
    ASSERT_EQ(narrow.size(), font.size());
    std::copy(narrow.begin(), narrow.end(), font.begin());
    UnicodeSetFontData(0, font.data(), font.size());
    // "ab cd" is 8 + 8 + 8 = 24. The blank after it would pass 25, so it is dropped at the break
    // and not counted.
    EXPECT_EQ(wrapped(text.c_str(), 25), (Lines{24, 2}));

    // Measured at one width, drawn at another: the drawing breaks at its own width.
    EXPECT_EQ(wrapped(text.c_str(), 1000), (Lines{40, 1}));
    Surface s(40, 40);
    UnicodeDrawTextWrapped(s.px.data(), 25, 40, text.c_str(), 0, 0, 0x7fff, ScreenRect{0, 0, 40, 40}, TextAlign::Left);
    EXPECT_EQ(s.at(1, 18 + 5), 0x7fff) << "\"ef\" on the second line";
    // On a single line e would start at pen 32, and its x offset of 1 puts its first pixel at
    // column 33.
    EXPECT_EQ(s.at(33, 5), 0) << "nothing after \"ab cd\" on the first";
}

// What measuring a text reports is what drawing it covers: every drawn pixel lies inside the
// measured box, the last measured line holds pixels, and each line is drawn as the same
// characters drawn on their own at that line's place would be.
TEST_F(UnicodeFixture, MeasuredAndDrawnWrappedTextAgree) {
    struct Case {
        const char16_t* text;
        int32_t width;
        TextAlign align;
        bool codes;
    } cases[] = {
        {u"ab cd ef", 25, TextAlign::Left, false},
        {u"ab cd ef", 25, TextAlign::Centre, false},
        {u"abcdefghij", 30, TextAlign::Left, false},
        {u"a\nbb\r\nccc", 1000, TextAlign::Centre, false},
        {u"\x4e00\x4e00\x4e00 W.W", 32, TextAlign::Left, false},
        {u"^Mred^n and ^Lyellow^n words", 60, TextAlign::Left, true},
        {u"aZ Zb ZZ cd", 20, TextAlign::Centre, false},
    };
    constexpr int32_t kX = 3, kY = 2, kPitch = 128, kRows = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", text of " << std::u16string(c.text).size());
        UnicodeSetColorCodes(c.codes);
        int32_t widest = 0, height = 0, third = 0;
        UnicodeCalcInfoWrapped(c.text, c.width, &widest, &height, &third);
        // Centring in a width of 1000 would move the text off the 128-pixel surface. The short
        // lines of that case break the same way in the narrower box.
        const int32_t boxWidth = std::min(c.width, kPitch - kX);
        Surface drawn(kPitch, kRows);
        UnicodeDrawTextWrapped(drawn.px.data(), boxWidth, kPitch, c.text, kX, kY, 0x7fff,
                               ScreenRect{0, 0, kPitch, kRows}, c.align);

        // The same lines, found and drawn one by one.
        Surface alone(kPitch, kRows);
        std::u16string rest = c.text;
        int32_t lines = 0;
        // Repeats the wrapping by hand: take characters up to the break, draw them, then go on
        // with the rest until no break is left.
        for (;;) {
            const int32_t end = UnicodeFindLineBreak(rest.c_str(), boxWidth);
            const std::u16string line = end == -2 ? rest : rest.substr(0, size_t(end + 1));
            int32_t lineWidth = 0, lineHeight = 0, lineThird = 0;
            UnicodeCalcInfo(line.c_str(), &lineWidth, &lineHeight, &lineThird);
            // Each line is centred by its own width, not by that of the widest line.
            const int32_t lx = c.align == TextAlign::Centre ? kX + (boxWidth - lineWidth) / 2 : kX;
            UnicodeDrawText(alone.px.data(), kPitch, line.c_str(), lx, kY + 18 * lines, 0x7fff,
                            ScreenRect{0, 0, kPitch, kRows});
            ++lines;
            if (end == -2) break;
            size_t next = size_t(end + 1);
            // Just one blank, line feed or carriage return after the break is swallowed; a second
            // one belongs to the next line. This also gets past a break at -1, where the line is
            // empty and nothing else would be removed.
            if (next < rest.size() && (rest[next] == u' ' || rest[next] == 10 || rest[next] == 13)) ++next;
            rest.erase(0, next);
        }
        EXPECT_EQ(drawn.px, alone.px);
        ASSERT_EQ(height, 18 * lines);

        int32_t lowest = -1;
        for (int32_t y = 0; y < kRows; ++y)
            for (int32_t x = 0; x < kPitch; ++x) {
                if (drawn.at(x, y) == 0) continue;
                lowest = std::max(lowest, y);
                EXPECT_LT(y, kY + height) << "below the measured lines at " << x;
                // Centred lines are moved right by half the free space, so the widest line sets a
                // right edge only for left-aligned text.
                if (c.align == TextAlign::Left) {
                    EXPECT_LT(x, kX + widest) << "right of the widest line at " << y;
                }
            }
        // The lowest lit row must be in the last 18 measured rows, so an extra empty line at the
        // end would be noticed.
        EXPECT_GE(lowest, kY + height - 18) << "the last measured line is drawn";
    }
    UnicodeSetColorCodes(false);
}

TEST_F(UnicodeFixture, LongLinesHaveNoFixedLimit) {
    std::u16string text(500, u'a');
    int32_t widest = 0, height = 0, third = 0;
    UnicodeCalcInfoWrapped(text.c_str(), 100000, &widest, &height, &third);
    EXPECT_EQ(widest, 3500);
    EXPECT_EQ(height, 18);
    Surface s(3600, 20);
    UnicodeDrawTextWrapped(s.px.data(), 100000, 3600, text.c_str(), 0, 0, 0x7fff, ScreenRect{0, 0, 3600, 20},
                           TextAlign::Left);
    EXPECT_EQ(s.at(499 * 7 + 1, 2), 0x7fff);
    // "a" 250 times and the blank take 1758 pixels. Six more letters would fit into 1800, but the
    // break goes back to the blank.
    text[250] = u' ';
    UnicodeCalcInfoWrapped(text.c_str(), 1800, &widest, &height, &third);
    EXPECT_EQ(height, 36);
    EXPECT_EQ(widest, 250 * 7 + 8) << "the first line keeps its trailing blank";
}

TEST_F(UnicodeFixture, EllipsisOnePixelTooWideEndsInDots) {
    Surface s(64, 20);
    // "abc" is 21 wide; the clip leaves 20.
    UnicodeDrawTextEllipsis(s.px.data(), 64, u"abc", 0, 0, 0x7fff, ScreenRect{0, 0, 20, 20});
    EXPECT_EQ(s.at(1, 5), 0x7fff) << "a";
    EXPECT_EQ(s.at(9, 5), 0) << "no b";
    EXPECT_EQ(s.at(7, 9), 0x7fff) << "first dot after a";
    EXPECT_EQ(s.at(13, 10), 0x7fff) << "third dot";
    EXPECT_EQ(Count(s, 0x7fff), 45 + 3 * 4);
    Surface t(64, 20);
    UnicodeDrawTextEllipsis(t.px.data(), 64, u"abc", 0, 0, 0x7fff, ScreenRect{0, 0, 21, 20});
    EXPECT_EQ(Count(t, 0x7fff), 3 * 45) << "fits: drawn whole";
}

TEST_F(UnicodeFixture, StylesOnThePixels) {
    Surface s(32, 20);
    UnicodeSetStyle(0x20);  // underline
    UnicodeDrawText(s.px.data(), 32, u"a", 0, 0, 0x7fff, ScreenRect{0, 0, 32, 20});
    UnicodeRestoreStyle();
    // The underline spans the whole advance of 7, including the empty columns on both sides of the
    // letter.
    for (int x = 0; x < 7; ++x) EXPECT_EQ(s.at(x, 14), 0x7fff) << x;
    EXPECT_EQ(s.at(7, 14), 0);

    Surface soft(32, 20);
    UnicodeSetAntiAlias(true);
    UnicodeDrawText(soft.px.data(), 32, u"a", 0, 0, 0x7fff, ScreenRect{0, 0, 32, 20});
    UnicodeSetAntiAlias(false);
    EXPECT_EQ(soft.at(1, 2), 0x3def) << "first lit pixel of a row at half brightness";
    EXPECT_EQ(soft.at(2, 2), 0x7fff);

    Surface it(32, 20);
    UnicodeSetStyle(0x8);  // italic
    UnicodeDrawText(it.px.data(), 32, u"a", 0, 0, 0x7fff, ScreenRect{0, 0, 32, 20});
    UnicodeRestoreStyle();
    // A row is shifted by half its distance from the glyph's last row, so the slant runs from 4
    // columns at the top to 0 at the bottom.
    EXPECT_EQ(it.at(1 + 4, 2), 0x7fff) << "top row shifted by (9 - 1) / 2";
    EXPECT_EQ(it.at(1, 10), 0x7fff) << "last row not shifted";
    EXPECT_EQ(it.at(1, 2), 0);
}

TEST_F(UnicodeFixture, DrawingStaysInsideTheClipAndTheDestination) {
    // The target is rows 10..19 of an 8-wide buffer; the clip reaches far past it on the
    // left, top and right, and the text starts above and left of the target.
    Surface s(8, 40, 0x5555);
    for (int y = 10; y < 20; ++y)
        for (int x = 0; x < 8; ++x) s.at(x, y) = 0;
    UnicodeSetStyle(0x10 | 0x8 | 0x100);  // bold, italic, underline
    // The routine gets a start and a row length but no height, so the clip's bottom has to end at
    // the target's last row. The other three sides reach far outside, and the routine must narrow
    // them itself.
    UnicodeDrawText(&s.at(0, 10), 8, u"abcabc", -3, -4, 0x7fff, ScreenRect{-100, -100, 100, 10});
    UnicodeDrawTextEllipsis(&s.at(0, 10), 8, u"abcabc", -3, -4, 0x7fff, ScreenRect{-100, -100, 100, 10});
    UnicodeRestoreStyle();
    int inside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 8; ++x) {
            if (y >= 10 && y < 20)
                inside += s.at(x, y) == 0x7fff;
            else
                ASSERT_EQ(s.at(x, y), 0x5555) << x << "," << y;
        }
    // Without this the test would also pass if nothing at all were drawn.
    EXPECT_GT(inside, 0);
}

TEST_F(UnicodeFixture, SelectionColours) {
    Surface s(64, 20);
    // Both ends of the selection are included, so 1 to 1 colours just b, whose first pixel is at 7
    // + 1.
    UnicodeDrawTextSelected(s.px.data(), 64, u"abc", 0, 0, 0x7fff, ScreenRect{0, 0, 64, 20}, 0x001f, 1, 1);
    EXPECT_EQ(s.at(1, 2), 0x7fff);
    EXPECT_EQ(s.at(8, 2), 0x001f);
    EXPECT_EQ(s.at(15, 2), 0x7fff);
    Surface w(64, 40);
    // Lines "ab " and "cd": the selection of character 4 is "d" on the second line.
    UnicodeDrawTextWrappedSelected(w.px.data(), 25, 64, u"ab cd", 0, 0, 0x7fff, ScreenRect{0, 0, 64, 40}, 0x001f, 4, 4);
    EXPECT_EQ(w.at(1, 20), 0x7fff) << "c";
    EXPECT_EQ(w.at(8, 20), 0x001f) << "d";
}

TEST_F(UnicodeFixture, CaretQueries) {
    int32_t x = -1, y = -1;
    // Character 4 is the second on its line, so its place is one advance across and one line of 18
    // down.
    UnicodeGetCharPos(4, u"ab cd", 25, &x, &y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 18);
    UnicodeGetCharPos(1, u"ab cd", 25, &x, &y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(UnicodeCharIndexAtPoint(u"ab cd", 25, 8, 19), 4);
    // A point beyond the text gives its length, the place after the last character.
    EXPECT_EQ(UnicodeCharIndexAtPoint(u"ab cd", 25, 100, 100), 5);
    // Two letters take 14, and they fit into 15 but not into 14: the width has to be larger than
    // their sum.
    EXPECT_EQ(UnicodeCharsThatFit(u"abc", 15), 2);
    EXPECT_EQ(UnicodeCharsThatFit(u"abc", 14), 1);
    EXPECT_EQ(UnicodeCharsThatFit(u"Wbc", 5), 0);
}

TEST_F(UnicodeFixture, DamagedGlyphsAreIgnored) {
    std::vector<uint8_t> bad = font;
    // The font starts with a 4-byte offset for each character, low byte first. A glyph is a header
    // of x offset, y offset, width and height, followed by its rows.
    auto setOffset = [&](char16_t c, uint32_t off) {
        for (int i = 0; i < 4; ++i) bad[c * 4u + i] = uint8_t(off >> (8 * i));
    };
    // This offset is close to the 32-bit limit, so adding a header size to it could wrap round to
    // a small number and seem to be in range.
    setOffset(u'c', 0xfffffff0u);
    uint32_t aOff = bad['a' * 4] | bad['a' * 4 + 1] << 8 | bad['a' * 4 + 2] << 16 | uint32_t(bad['a' * 4 + 3]) << 24;
    bad.push_back(0);
    bad.push_back(0);
    bad.push_back(0x90);  // width -112
    bad.push_back(1);
    // The header was just added at the end, so it starts 4 bytes before the current size.
    setOffset(u'd', static_cast<uint32_t>(bad.size()) - 4);
    bad.push_back(0);
    bad.push_back(0);
    bad.push_back(16);
    bad.push_back(100);  // 100 rows of 2 bytes: past the end
    setOffset(u'e', static_cast<uint32_t>(bad.size()) - 4);
    (void)aOff;
    // This has to follow the last push_back: bytes added later would complete the header, which
    // now has only 2 of its 4 bytes.
    setOffset(u'b', static_cast<uint32_t>(bad.size()) - 2);  // header past the end
    UnicodeSetFontData(0, bad.data(), bad.size());
    for (char16_t c : {u'b', u'c', u'd', u'e'}) {
        EXPECT_FALSE(UnicodeHasGlyph(c)) << char(c);
        EXPECT_EQ(UnicodeCharWidth(c), 1);
    }
    Surface s(64, 20);
    // The four damaged letters draw nothing and do not stop the text, so the 45 pixels are those
    // of the final a.
    UnicodeDrawText(s.px.data(), 64, u"bcdea", 0, 0, 0x7fff, ScreenRect{0, 0, 64, 20});
    EXPECT_EQ(Count(s, 0x7fff), 45);
    UnicodeSetFontData(0, bad.data(), 1000);  // shorter than the offset table
    EXPECT_EQ(UnicodeGetFont(), 0);
}

TEST_F(UnicodeFixture, FontSelectionFallsBackToFontZero) {
    UnicodeSetFont(2);
    EXPECT_EQ(UnicodeGetFont(), 0);
    UnicodeSetFontData(2, font.data(), font.size());
    // The low bits of a style name a font, and they win over the font chosen with UnicodeSetFont
    // while that style is set.
    UnicodeSetStyle(0x2);
    EXPECT_EQ(UnicodeGetFont(), 2);
    UnicodeSetStyle(0x1);
    EXPECT_EQ(UnicodeGetFont(), 0) << "font 1 is not there";
    // Restoring goes back to the style set before this one, 0x2, and not to no style.
    UnicodeRestoreStyle();
    EXPECT_EQ(UnicodeGetFont(), 2);
    EXPECT_EQ(UnicodeGetStyle(), 0x2);
    UnicodeSetStyle(0x4000);
    EXPECT_TRUE(UnicodeStyleFlag14());
    EXPECT_FALSE(UnicodeStyleFlag15());
}

TEST(UnicodeColourValues, NamesAndNumbers) {
    EXPECT_EQ(ParseColorName(u"grey"), 0x3def);
    EXPECT_EQ(ParseColorName(u"GRAY"), 0x3def);
    // A name matches when the text begins with it, in either case, so PURPLE1 and rEdish are
    // accepted. RE is only part of a name and gives -1.
    EXPECT_EQ(ParseColorName(u"PURPLE1"), 0x3c0f);
    EXPECT_EQ(ParseColorName(u"rEdish"), 0x7c00);
    EXPECT_EQ(ParseColorName(u"darkred"), 0x3c00) << "DARKRED before RED would not match DARK...";
    EXPECT_EQ(ParseColorName(u"chartreuse"), -1);
    EXPECT_EQ(ParseColorName(u"RE"), -1);
    EXPECT_EQ(ParseColorName(nullptr), -1);
    // Each pair of hex digits is cut from 8 bits to 5, so ff becomes 31 and full red is 31 << 10.
    EXPECT_EQ(ParseColorValue(u"#ff0000"), 0x7c00);
    EXPECT_EQ(ParseColorValue(u"#FFFFFF"), 0x7fff);
    // Digits are gathered across signs, and a minus anywhere makes the number negative.
    EXPECT_EQ(ParseColorValue(u"12-3"), -123);
    EXPECT_EQ(ParseColorValue(u"4+2"), 42);
    EXPECT_EQ(ParseColorValue(u"red"), -1);
    EXPECT_EQ(ParseColorValue(u""), -1);
}

}  // namespace

// The text drawing's record: one run per drawn line with the pixels it wrote, the glyph cells
// it was laid out in and the box it had to stay inside; cut lines are marked; the record costs
// nothing while it is off.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "graphics/font_manager.h"
#include "graphics/text_record.h"
#include "graphics/unicode_font.h"
#include "graphics_test_support.h"
#include "mkdata/graphics_encode.h"

namespace {

using qxtest::Surface;

// Every pixel of the glyph is lit. A row is one byte with its leftmost pixel in the high bit, so w
// may be at most 8: width 5 gives 0xf8.
mkdata::UniGlyph Solid(int8_t xo, int8_t yo, int8_t w, int8_t h) {
    mkdata::UniGlyph g{xo, yo, w, h, {}};
    for (int r = 0; r < h; ++r) g.rows.push_back(static_cast<uint8_t>(0xff << (8 - w)));
    return g;
}

// Letters: x offset 1, width 5, 9 rows from row 2: advance 7; '.' advance 3.
std::vector<uint8_t> UnicodeBytes() {
    std::map<uint16_t, mkdata::UniGlyph> g;
    for (char16_t c = u'a'; c <= u'z'; ++c) g[c] = Solid(1, 2, 5, 9);
    g[u'.'] = Solid(0, 9, 2, 2);
    return mkdata::EncodeUnifont(g);
}

// Letters 5 wide, 7 high, baseline 6.
std::vector<uint8_t> Font8Bytes() {
    // Glyphs are stored from character 32 on, so a character's index is its code minus 32, and 224
    // of them reach code 255.
    mkdata::Font8 f(224);
    for (int c = 'a'; c <= 'z'; ++c) {
        mkdata::FontGlyph& g = f[size_t(c - 32)];
        g.width = 5;
        g.height = 7;
        g.baseline = 6;
        // 35 is 5 x 7: the pixel list has to hold exactly width times height entries.
        g.px.assign(35, 0x7fff);
    }
    f[size_t('.' - 32)] = mkdata::FontGlyph{2, 2, 6, std::vector<uint16_t>(4, 0x7fff)};
    // The blank has a width but only zero pixels, so it moves the pen and shows nothing.
    f[0].width = 3;  // space
    f[0].height = 1;
    f[0].baseline = 6;
    f[0].px.assign(3, 0);
    std::vector<std::optional<mkdata::Font8>> fonts(1);
    fonts[0] = f;
    return mkdata::EncodeFontsMul(fonts);
}

// Gives each test one Unicode font, one 8-bit font and a 200 x 100 target, with recording already
// on. The destructor's body runs before the members are destroyed, so both fonts are dropped while
// their bytes still exist.
struct TextRecordFixture : testing::Test {
    std::vector<uint8_t> uni = UnicodeBytes();
    std::vector<uint8_t> f8 = Font8Bytes();
    Surface s{200, 100};
    ScreenRect all{0, 0, 200, 100};
    TextRecordFixture() {
        UnicodeResetFonts();
        UnicodeSetFontData(0, uni.data(), uni.size());
        EXPECT_EQ(FontManager::LoadFontsFromBytes(f8.data(), f8.size()), 1);
        textrec::Start();
    }
    ~TextRecordFixture() override {
        textrec::Stop();
        UnicodeResetFonts();
        FontManager::LoadFontsFromBytes(nullptr, 0);
    }
};

TEST_F(TextRecordFixture, AUnicodeLineRecordsItsCellsPixelsColourAndClip) {
    UnicodeDrawText(s.px.data(), s.width, u"ab", 10, 20, 0x7c00, all);
    ASSERT_EQ(textrec::Runs().size(), 1u);
    const textrec::TextRun& r = textrec::Runs()[0];
    EXPECT_EQ(r.text, u"ab");
    EXPECT_EQ(r.target, s.px.data());
    EXPECT_EQ(r.colour, 0x7c00);
    EXPECT_FALSE(r.cut);
    // The cells start at the first glyph's own offset, not at the pen: 10 + 1 across and 20 + 2
    // down. The bottom is 22 + 9 = 31, and right and bottom lie one past the last pixel.
    EXPECT_EQ(r.layout.left, 11);
    EXPECT_EQ(r.layout.top, 22);
    EXPECT_EQ(r.layout.right, 23);  // second glyph at pen 17, x offset 1, width 5
    EXPECT_EQ(r.layout.bottom, 31);
    EXPECT_EQ(r.box.right, 200);
    EXPECT_EQ(r.pixels.size(), 2u * 5u * 9u);
    // Pixel offsets count from the run's target, which here is the start of the surface, so they
    // index it directly.
    for (const auto& [off, value] : r.pixels) EXPECT_EQ(s.px[off], value);
}

// An outline drawn around lines already in a target joins the line whose glyph cells, one
// pixel wider all round, hold each of its pixels; pixels elsewhere join none.
TEST_F(TextRecordFixture, OutlinePixelsJoinTheLineTheySurround) {
    // Two lines in a 200-pixel target: cells (11,22)-(23,31) and (11,52)-(23,61).
    UnicodeDrawText(s.px.data(), s.width, u"ab", 10, 20, 0x7c00, all);
    UnicodeDrawText(s.px.data(), s.width, u"cd", 10, 50, 0x7c00, all);
    ASSERT_EQ(textrec::Runs().size(), 2u);
    const size_t before0 = textrec::Runs()[0].pixels.size(), before1 = textrec::Runs()[1].pixels.size();
    auto at = [&](int32_t x, int32_t y) { return uint32_t(y * s.width + x); };
    // The first line's cells widened by one cover columns 10 to 23 and rows 21 to 31, both ends
    // included, which makes (23,31) a hit and (24,26) a miss.
    struct Case {
        int32_t x, y;
        int line;  // -1: none
    } cases[] = {
        {10, 21, 0},   // the corner just outside the first line's cells
        {23, 31, 0},   // the far corner, one pixel out
        {24, 26, -1},  // two pixels right of the cells
        {15, 40, -1},  // between the lines
        {15, 51, 1},   // just above the second line
        {9, 55, -1},   // two pixels left of the second line
    };
    std::vector<std::pair<uint32_t, uint16_t>> added;
    for (const Case& c : cases) added.emplace_back(at(c.x, c.y), 1);
    textrec::OutlinePixels(s.px.data(), s.width, s.height, added);
    const textrec::TextRun& first = textrec::Runs()[0];
    const textrec::TextRun& second = textrec::Runs()[1];
    // The value 1 tells outline pixels from the text's own, which are 0x7c00.
    auto holds = [](const textrec::TextRun& r, uint32_t offset) {
        for (const auto& [off, value] : r.pixels)
            if (off == offset && value == 1) return true;
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // A run counts its offsets from its own target, so the distance from the surface's start
        // to that target is taken off first.
        EXPECT_EQ(holds(first, at(c.x, c.y) - uint32_t(first.target - s.px.data())), c.line == 0);
        EXPECT_EQ(holds(second, at(c.x, c.y) - uint32_t(second.target - s.px.data())), c.line == 1);
    }
    // Two of the six pixels touch the first line and one the second; the other three are in
    // neither run.
    EXPECT_EQ(first.pixels.size(), before0 + 2);
    EXPECT_EQ(second.pixels.size(), before1 + 1);
    // Another target's outline adds nothing to these lines.
    Surface other{200, 100};
    // The same offsets and size are passed for different memory, so only the target's address can
    // keep these pixels out of the two lines.
    textrec::OutlinePixels(other.px.data(), other.width, other.height, added);
    EXPECT_EQ(textrec::Runs()[0].pixels.size(), before0 + 2);
    EXPECT_EQ(textrec::Runs()[1].pixels.size(), before1 + 1);
}

// Draws one line per case through both fonts and checks its cut mark. A clipped line keeps the
// cells of its full layout, while a line shortened with dots is laid out again inside the clip;
// both count as cut.
TEST_F(TextRecordFixture, CutLinesAreMarkedWhateverTheRoutine) {
    struct Case {
        const char* name;
        std::function<void()> draw;
        bool cut;
    };
    // In 20 columns "ab" ends at 13 and fits, while "abcd" ends at 27. With 25 rows, text drawn at
    // row 20 has cells from 22 to 31 and loses its lower part.
    const ScreenRect narrow{0, 0, 20, 100};
    const ScreenRect low{0, 0, 200, 25};
    const Case cases[] = {
        {"unicode fits", [&] { UnicodeDrawText(s.px.data(), s.width, u"ab", 0, 0, 1, narrow); }, false},
        {"unicode past the right", [&] { UnicodeDrawText(s.px.data(), s.width, u"abcd", 0, 0, 1, narrow); }, true},
        {"unicode past the bottom", [&] { UnicodeDrawText(s.px.data(), s.width, u"ab", 0, 20, 1, low); }, true},
        {"unicode ellipsis", [&] { UnicodeDrawTextEllipsis(s.px.data(), s.width, u"abcdef", 0, 0, 1, narrow); }, true},
        {"8-bit fits", [&] { FontManager::DrawString(0, 10, 0, 0, "ab", s.px.data(), s.width, narrow); }, false},
        {"8-bit past the right", [&] { FontManager::DrawString(0, 10, 0, 0, "abcde", s.px.data(), s.width, narrow); },
         true},
        {"8-bit ellipsis",
         [&] { FontManager::DrawStringBufEllips(0, 10, 0, 0, "abcdef", s.px.data(), s.width, narrow); }, true},
    };
    for (const Case& c : cases) {
        // Without this the runs of earlier cases would stay, and index 0 would not be the line
        // just drawn.
        textrec::Clear();
        s.px.assign(s.px.size(), 0);
        c.draw();
        ASSERT_EQ(textrec::Runs().size(), 1u) << c.name;
        EXPECT_EQ(textrec::Runs()[0].cut, c.cut) << c.name;
        const ScreenRect& cells = textrec::Runs()[0].layout;
        const ScreenRect& box = textrec::Runs()[0].box;
        const bool outside =
            cells.left < box.left || cells.top < box.top || cells.right > box.right || cells.bottom > box.bottom;
        // Only the clipped lines may reach outside. The ellipsis cases are cut too, but their
        // cells must end inside the box.
        EXPECT_EQ(outside, c.cut && std::string(c.name).find("ellipsis") == std::string::npos)
            << c.name << ": the cells of a clipped line reach past the clip";
    }
}

TEST_F(TextRecordFixture, WrappedTextIsOneRunPerLineInsideTheWrapBox) {
    // The words need 21 + 8 + 21 = 50 pixels and the wrap width is 30, so the text breaks at the
    // blank.
    UnicodeDrawTextWrapped(s.px.data(), 30, s.width, u"abc def", 5, 0, 1, all, TextAlign::Left);
    ASSERT_EQ(textrec::Runs().size(), 2u);
    // Only the first three characters are compared, because a wrapped line may keep the blank it
    // broke after.
    EXPECT_EQ(textrec::Runs()[0].text.substr(0, 3), u"abc");
    EXPECT_EQ(textrec::Runs()[1].text, u"def");
    // Lines are 18 rows apart and the letters start 2 rows down.
    EXPECT_EQ(textrec::Runs()[1].layout.top, 18 + 2);
    for (const textrec::TextRun& r : textrec::Runs()) {
        // The box runs from the text's x to x plus the wrap width, 5 + 30 = 35, and not to the
        // edge of the clip.
        EXPECT_EQ(r.box.left, 5);
        EXPECT_EQ(r.box.right, 35);
        EXPECT_EQ(r.paragraph, u"abc def");
    }
    textrec::Clear();
    // The 8-bit letters are 5 wide and the blank 3, so the text needs 33 pixels and breaks at the
    // same place.
    FontManager::DrawstringBuf(5, 0, 0, 0, "abc def", 30, s.px.data(), s.width, all, 0, 0, TextAlign::Left);
    ASSERT_EQ(textrec::Runs().size(), 2u);
    EXPECT_EQ(textrec::Runs()[1].text, u"def");
    EXPECT_EQ(textrec::Runs()[1].box.right, 35);
    EXPECT_EQ(textrec::Runs()[1].paragraph, u"abc def");
    // A line drawn on its own belongs to no paragraph.
    textrec::Clear();
    UnicodeDrawText(s.px.data(), s.width, u"abc", 5, 0, 1, all);
    ASSERT_EQ(textrec::Runs().size(), 1u);
    EXPECT_TRUE(textrec::Runs()[0].paragraph.empty());
}

TEST_F(TextRecordFixture, ADeclaredBoxNarrowsTheClip) {
    {
        // The box holds only until the closing brace. "ab" ends at column 13 and so passes the
        // box's edge at 10, while the line drawn afterwards has the whole clip again.
        textrec::BoxScope box(ScreenRect{0, 0, 10, 100});
        UnicodeDrawText(s.px.data(), s.width, u"ab", 0, 0, 1, all);
    }
    UnicodeDrawText(s.px.data(), s.width, u"cd", 0, 40, 1, all);
    ASSERT_EQ(textrec::Runs().size(), 2u);
    EXPECT_EQ(textrec::Runs()[0].box.right, 10);
    EXPECT_GT(textrec::Runs()[0].layout.right, 10) << "the line is wider than its box; a check sees it";
    EXPECT_EQ(textrec::Runs()[1].box.right, 200);
}

TEST_F(TextRecordFixture, RedrawnLinesReplaceTheirRecordAndAForgottenTargetTakesItsRuns) {
    // The same text at the same place in the same target counts as a redraw, so three draws leave
    // one run.
    for (int i = 0; i < 3; ++i) UnicodeDrawText(s.px.data(), s.width, u"ab", 0, 0, 1, all);
    Surface other(50, 50);
    UnicodeDrawText(other.px.data(), other.width, u"ab", 0, 0, 1, ScreenRect{0, 0, 50, 50});
    EXPECT_EQ(textrec::Runs().size(), 2u);
    // The target is named by its first pixel and its size in pixels. Runs must go with their
    // target, since a later buffer could be given the same address.
    textrec::ForgetTarget(s.px.data(), s.px.size());
    ASSERT_EQ(textrec::Runs().size(), 1u);
    EXPECT_EQ(textrec::Runs()[0].target, other.px.data());
}

TEST_F(TextRecordFixture, NothingIsKeptWhileOff) {
    // The fixture's destructor calls Stop again, so stopping twice has to work.
    textrec::Stop();
    UnicodeDrawText(s.px.data(), s.width, u"ab", 0, 0, 1, all);
    FontManager::DrawString(0, 10, 0, 0, "ab", s.px.data(), s.width, all);
    EXPECT_TRUE(textrec::Runs().empty());
}

TEST(TextContrast, RelativeLuminanceAndRatio) {
    EXPECT_NEAR(textrec::Luminance555(0x7fff), 1.0, 1e-9);
    EXPECT_NEAR(textrec::Luminance555(0x0000), 0.0, 1e-9);
    // The ratio is (lighter + 0.05) / (darker + 0.05), here 1.05 / 0.05 = 21. The brighter value
    // goes on top, so the order of the arguments does not matter.
    EXPECT_NEAR(textrec::ContrastRatio(1.0, 0.0), 21.0, 1e-9);
    EXPECT_NEAR(textrec::ContrastRatio(0.0, 1.0), 21.0, 1e-9);
    // Mid grey (16 of 31) against black: about 5.5:1; against white about 3.8:1.
    const double grey = textrec::Luminance555(0x4210);
    EXPECT_GT(textrec::ContrastRatio(grey, 0.0), 4.5);
    EXPECT_LT(textrec::ContrastRatio(grey, 1.0), 4.5);
}

}  // namespace

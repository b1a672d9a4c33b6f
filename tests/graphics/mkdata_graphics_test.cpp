// The install's graphics files, as the writers make them, read back through the client's
// own decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/hue_manager.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/text_record.h"
#include "graphics/unicode_font.h"
#include "mkdata/graphics_encode.h"
#include "mkdata/graphics_ids.h"
#include "mkdata/button_labels.h"
#include "mkdata/status_labels.h"

namespace {

TEST(MkdataGraphics, EveryArtRecordDecodes) {
    int items = 0, land = 0;
    for (const auto& [id, bytes] : mkdata::MakeArtRecords()) {
        if (id < mkdata::gfx::kItemArtBase) {
            EXPECT_EQ(bytes.size(), 2024u) << id;
            ++land;
            continue;
        }
        RleImage img;
        EXPECT_TRUE(img.Assign(bytes.data(), bytes.size())) << id;
        EXPECT_GT(img.Width(), 0);
        ++items;
    }
    EXPECT_GE(land, 8);
    EXPECT_GE(items, 15);
}

TEST(MkdataGraphics, EveryGumpArtDecodes) {
    for (const auto& [id, pic] : mkdata::MakeGumpPictures()) {
        auto bytes = mkdata::EncodeGumpArt(pic);
        GumpArtImage img;
        ASSERT_TRUE(img.Assign(bytes.data(), bytes.size(), pic.width, pic.height)) << id;
        for (int y = 0; y < pic.height; y += 7)
            for (int x = 0; x < pic.width; x += 5) ASSERT_EQ(img.Pixel(x, y), pic.get(x, y)) << id;
    }
}

TEST(MkdataGraphics, EveryGumpArtIdHasOneMaker) {
    std::string list;
    for (const std::string& t : mkdata::GumpArtWrittenTwice()) list += "  " + t + "\n";
    EXPECT_TRUE(list.empty()) << "ids written by two makers:\n" << list;
}

// The messenger windows stand their buttons and the check box label the box frame's top-right
// corner height above their bottom, so that corner is a whole unicode line tall; it reaches down
// the right edge, and a frame laid from the pieces (corner on top, edge repeated under it) shows
// a right column whose shading runs on with no seam: below the top-left corner (the top rim),
// every row repeats five rows further down, through the corner's foot and the edge's repeats.
TEST(MkdataGraphics, TheBoxFramesTallCornerContinuesItsRightEdge) {
    auto pictures = mkdata::MakeGumpPictures();
    const int base = mkdata::gfx::kGumpBoxFrame;
    const mkdata::Picture& corner = pictures[base + 2];
    const mkdata::Picture& edge = pictures[base + 5];
    const int belowRim = pictures[base + 0].height;
    ASSERT_GT(belowRim, 0);
    ASSERT_GT(edge.height, 0);
    EXPECT_GE(corner.height, kUnicodeLineHeight);
    EXPECT_GT(corner.height, belowRim);
    ASSERT_EQ(corner.width, edge.width);
    for (int frameHeight : {60, 157, 400}) {
        const int bottom = frameHeight - pictures[base + 8].height;
        auto drawn = [&](int x, int y) {
            return y < corner.height ? corner.get(x, y) : edge.get(x, (y - corner.height) % edge.height);
        };
        for (int y = belowRim; y + 5 < bottom; ++y)
            for (int x = 0; x < corner.width; ++x)
                ASSERT_EQ(drawn(x, y), drawn(x, y + 5)) << "frame " << frameHeight << " at " << x << "," << y;
    }
}

double MeanLuminance(const mkdata::Picture& p) {
    double sum = 0;
    for (uint16_t v : p.px) sum += textrec::Luminance555(v);
    return p.px.empty() ? 0 : sum / double(p.px.size());
}

// The box frame carries dark text on its middle (the dialogs) and the messenger reply's check
// box label, in the chat input's light colour, on its bottom edge: both read at 4.5:1.
TEST(MkdataGraphics, TheBoxFramesMiddleReadsBlackAndItsBottomEdgeTheChatInputColour) {
    auto pictures = mkdata::MakeGumpPictures();
    const int base = mkdata::gfx::kGumpBoxFrame;
    const double black = textrec::Luminance555(0x0001);
    const double chatInput = textrec::Luminance555(0x7BDE);  // the chat input colour, f0f0f0
    EXPECT_GE(textrec::ContrastRatio(black, MeanLuminance(pictures[base + 4])), 4.5);
    for (int piece : {6, 7, 8})
        EXPECT_GE(textrec::ContrastRatio(chatInput, MeanLuminance(pictures[base + piece])), 4.5) << piece;
}

// Font 9 labels a control 14 rows below the label's top, whose own text starts two rows into
// it; the label's line starts a row below its top. Drawn from its cell's top, no glyph of the
// printable range reaches that text, and the cell's first row stays blank.
TEST(MkdataGraphics, FontNineEndsAboveTheControlItLabels) {
    auto fonts = mkdata::MakeFontsMul();
    ASSERT_FALSE(fonts.empty()) << "needs the unifont package";
    ASSERT_EQ(FontManager::LoadFontsFromBytes(fonts.data(), fonts.size()), mkdata::gfx::kFontCount);
    std::string printable;
    for (char c = 33; c < 127; ++c) printable.push_back(c);
    int32_t w = 0, h = 0, top = 0;
    ASSERT_TRUE(FontManager::GetStringExtent(9, printable.c_str(), &w, &h, &top));
    EXPECT_LT(1 + h, 14 + 2);
    EXPECT_EQ(top, -1) << "no glyph on the cell's first row";
    // Still the glyphs' own size: a capital and a descender take 12 rows.
    ASSERT_TRUE(FontManager::GetStringExtent(9, "Hy", &w, &h, &top));
    EXPECT_GE(h, 12);
    FontManager::LoadFontsFromBytes(nullptr, 0);
}

// Font 9's descenders end one row below the capitals' foot, not two: a label's tail then stays
// clear of the control under it. The folded row still counts in the glyph's measures, so lines
// spaced by them keep their distance.
TEST(MkdataGraphics, FontNineFoldsItsDescendersButKeepsTheirMeasure) {
    auto fonts = mkdata::MakeFontsMul();
    ASSERT_FALSE(fonts.empty()) << "needs the unifont package";
    ASSERT_EQ(FontManager::LoadFontsFromBytes(fonts.data(), fonts.size()), mkdata::gfx::kFontCount);
    constexpr int32_t kW = 64, kH = 48;
    for (const char* pair : {"Hy", "Hg", "Hp", "Hq", "Hj"}) {
        SCOPED_TRACE(pair);
        int32_t capW = 0, capH = 0, w = 0, h = 0, top = 0;
        ASSERT_TRUE(FontManager::GetStringExtent(9, "H", &capW, &capH, &top));
        ASSERT_TRUE(FontManager::GetStringExtent(9, pair, &w, &h, &top));
        EXPECT_EQ(h - capH, 2) << "the descender's two rows still count in the line's measure";
        std::vector<uint16_t> px(size_t(kW) * kH, 0);
        FontManager::DrawString(2, 16, 9, 0, pair, px.data(), kW, ScreenRect{0, 0, kW, kH});
        auto lowest = [&](int32_t from, int32_t to) {
            int32_t row = -1;
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = from; x < to; ++x)
                    if (px[size_t(y) * kW + size_t(x)] != 0) row = y;
            return row;
        };
        const int32_t capFoot = lowest(0, 2 + capW), tail = lowest(2 + capW, kW);
        ASSERT_GE(capFoot, 0);
        EXPECT_EQ(tail - capFoot, 1) << "the descender ends one row below the capital's foot";
    }
    FontManager::LoadFontsFromBytes(nullptr, 0);
}

// Font 3 is read over the world, on the creation map and on paper: its light fill is outlined
// all round, so no stroke meets the ground, and it keeps the measures of a shadowed font (one
// column and one row more than the plain font 0), so what is laid out in it stays in place.
TEST(MkdataGraphics, FontThreeOutlinesEveryStrokeAllRoundAndKeepsItsMeasures) {
    auto fonts = mkdata::MakeFontsMul();
    ASSERT_FALSE(fonts.empty()) << "needs the unifont package";
    ASSERT_EQ(FontManager::LoadFontsFromBytes(fonts.data(), fonts.size()), mkdata::gfx::kFontCount);
    for (int code = 33; code < 256; ++code) {
        SCOPED_TRACE(code);
        if (!FontManager::HasGlyph(0, code)) continue;
        EXPECT_EQ(FontManager::GetGlyphWidth(3, code), FontManager::GetGlyphWidth(0, code) + 1);
    }
    EXPECT_EQ(FontManager::GetGlyphWidth(3, ' '), FontManager::GetGlyphWidth(0, ' '));
    std::string ascii;
    for (char c = 32; c < 127; ++c) ascii += c;
    int32_t w0 = 0, h0 = 0, top0 = 0, w3 = 0, h3 = 0, top3 = 0;
    ASSERT_TRUE(FontManager::GetStringExtent(0, ascii.c_str(), &w0, &h0, &top0));
    ASSERT_TRUE(FontManager::GetStringExtent(3, ascii.c_str(), &w3, &h3, &top3));
    EXPECT_EQ(h3, h0 + 1);
    EXPECT_EQ(top3, top0);

    // Drawn unhued and with a hue: every fill pixel has ink on all eight sides, and the outline
    // is black.
    constexpr int32_t kW = 1200, kH = 40;
    auto hues = mkdata::MakeHuesMul();
    ASSERT_EQ(HueManager::LoadFromBytes(hues.data(), hues.size()), 3000);
    FontManager::SetPartialHueFlags();  // as at start-up: a hue colours font 3's grey fill only
    for (int32_t hue : {0, 89}) {
        SCOPED_TRACE(hue);
        std::vector<uint16_t> px(size_t(kW) * kH, 0);
        FontManager::DrawString(2, 18, 3, hue, ascii.c_str(), px.data(), kW, ScreenRect{0, 0, kW, kH});
        size_t fill = 0;
        for (int32_t y = 1; y + 1 < kH; ++y)
            for (int32_t x = 1; x + 1 < kW; ++x) {
                const uint16_t p = px[size_t(y) * kW + size_t(x)];
                if (p == 0 || p == 1) continue;
                ++fill;
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx)
                        EXPECT_NE(px[size_t(y + dy) * kW + size_t(x + dx)], 0) << x << "," << y;
            }
        EXPECT_GT(fill, 200u);
    }
    HueManager::Clear();
    FontManager::LoadFontsFromBytes(nullptr, 0);
}

TEST(MkdataGraphics, HuesLoadWithoutFixes) {
    auto bytes = mkdata::MakeHuesMul();
    EXPECT_EQ(bytes.size(), 375u * HueManager::kBlockBytes);
    EXPECT_EQ(HueManager::LoadFromBytes(bytes.data(), bytes.size()), 3000);
    EXPECT_STREQ(HueManager::GetHue(38).name, "Hue 38");
    HueManager::Clear();
}

// The hues the shard speaks in are read over the world inside a black outline (a UTF-16 line
// takes colour 31, an outlined 8-bit font its upper colours) and in the journal on its paper
// (an 8-bit line the ramp's middle, a UTF-16 line colour 30 of the table entry numbered by its
// hue); the city map's names and the skills total are outlined too.
TEST(MkdataGraphics, SpeechAndCityHuesReadWhereTheyAreDrawn) {
    auto bytes = mkdata::MakeHuesMul();
    ASSERT_EQ(HueManager::LoadFromBytes(bytes.data(), bytes.size()), 3000);
    // The journal's paper: the commonest colour of the scroll's pieces.
    std::map<uint16_t, int> counts;
    const auto pictures = mkdata::MakeGumpPictures();
    for (int32_t art = 2080; art <= 2083; ++art)
        if (auto it = pictures.find(art); it != pictures.end())
            for (uint16_t c : it->second.px)
                if (c != 0) ++counts[c];
    ASSERT_FALSE(counts.empty());
    uint16_t paper = 0;
    int most = 0;
    for (const auto& [c, n] : counts)
        if (n > most) paper = c, most = n;
    const double black = textrec::Luminance555(1), onPaper = textrec::Luminance555(paper);
    auto contrast = [](double a, double b) { return textrec::ContrastRatio(a, b); };
    for (int32_t hue : {89, 946, 43, 995, 690}) {
        SCOPED_TRACE(testing::Message() << "hue " << hue);
        const HueEntry& ramp = HueManager::GetHue(hue);
        for (int i = 20; i < 32; ++i)
            EXPECT_GE(contrast(textrec::Luminance555(ramp.colors[i]), black), 4.5) << "over the world, colour " << i;
        EXPECT_GE(contrast(textrec::Luminance555(ramp.colors[14]), onPaper), 4.5) << "an 8-bit journal line";
        EXPECT_GE(contrast(textrec::Luminance555(HueManager::GetEntry(hue).colors[30]), onPaper), 4.5)
            << "a UTF-16 journal line";
    }
    // The city names and the skills total (hue 101, on paper) are font 3's fill inside its outline.
    for (int32_t hue : {88, 153, 1153, 101}) {
        SCOPED_TRACE(testing::Message() << "outlined hue " << hue);
        for (int i = 20; i < 32; ++i)
            EXPECT_GE(contrast(textrec::Luminance555(HueManager::GetHue(hue).colors[i]), black), 4.5) << i;
    }
    HueManager::Clear();
}

TEST(MkdataGraphics, FontsFromUnifont) {
    auto fonts = mkdata::MakeFontsMul();
    ASSERT_FALSE(fonts.empty()) << "needs the unifont package";
    EXPECT_EQ(FontManager::LoadFontsFromBytes(fonts.data(), fonts.size()), mkdata::gfx::kFontCount);
    for (int f = 0; f < mkdata::gfx::kFontCount; ++f) {
        EXPECT_TRUE(FontManager::HasGlyph(f, 'A')) << f;
        EXPECT_TRUE(FontManager::HasGlyph(f, ' ')) << f;
        EXPECT_TRUE(FontManager::HasGlyph(f, 0xe9)) << f;
    }
    // Fonts 6 and 9 are written on paper in rows of about 17 pixels: the glyphs' own size in
    // a dark ink; font 6, the book hand, sets its letters one blank column apart, not two.
    for (int f : {6, 9}) {
        EXPECT_EQ(FontManager::GetGlyphWidth(f, 'M'), FontManager::GetGlyphWidth(0, 'M') - (f == 6 ? 1 : 0)) << f;
        const CFont::Glyph* m = FontManager::GetFont(f)->GetGlyph('M');
        ASSERT_NE(m, nullptr) << f;
        uint16_t ink = 0;
        for (uint16_t p : m->pixels)
            if (p != 0) ink = p;
        EXPECT_LT(textrec::Luminance555(ink), 0.1) << f;
    }
    // Font 1 labels check boxes and list lines 12 rows apart: a line of any text of codes 32
    // to 126 measures at most 12 rows, descenders and outline included.
    std::string ascii;
    for (char c = 32; c < 127; ++c) ascii += c;
    for (const char* line : {"- Show Real", "- Show Caps", "(new)", "Facial Hair Style", ascii.c_str()}) {
        int32_t w = 0, h = 0, top = 0;
        ASSERT_EQ(FontManager::GetStringExtent(1, line, &w, &h, &top), 1);
        EXPECT_LE(h, 12) << line;
        EXPECT_GE(h, 9) << line;
    }
    FontManager::LoadFontsFromBytes(nullptr, 0);

    auto uni = mkdata::MakeUnifont(1);
    ASSERT_FALSE(uni.empty());
    UnicodeResetFonts();
    UnicodeSetFontData(0, uni.data(), uni.size());
    EXPECT_TRUE(UnicodeHasGlyph(u'A'));
    EXPECT_TRUE(UnicodeHasGlyph(0x4e2d));
    EXPECT_TRUE(UnicodeHasGlyph(0x0416));
    EXPECT_GT(UnicodeCharWidth(0x4e2d), UnicodeCharWidth(u'A')) << "ideographs are double width";
    UnicodeResetFonts();
}

// The status windows carry the names of their numbers and bars in their art. Each name fits its
// room, is in its art letter for letter (in the ink the art writer chose), reads at 4.5:1 on the
// face right around it, and keeps off what the client draws there: the sheet's lock arrows and
// the name's line, its minimise corner, the other names; on the bars, the bars themselves and
// another's name above them.
TEST(MkdataGraphics, TheStatusWindowsNameTheirNumbersInTheirArt) {
    auto pictures = mkdata::MakeGumpPictures();
    struct Keep {
        int32_t art;
        const char* what;
        int32_t left, top, right, bottom;
    };
    const Keep keep[] = {
        {10860, "the lock arrows", 40, 66, 57, 156},
        {10860, "the name's line", 40, 50, 390, 62},
        {10860, "the minimise corner", 385, 146, 409, 169},
        {10860, "the pairs' separators", 147, 66, 180, 152},
        {2051, "the bars", 34, 12, 143, 49},
        {2055, "the bars", 34, 12, 143, 49},
        {2052, "the health bar", 34, 38, 143, 49},
        {2052, "the name", 16, 4, 150, 25},
    };
    auto overlaps = [](const mkdata::LabelInk& a, int32_t l, int32_t t, int32_t r, int32_t b) {
        return a.left < r && l < a.right && a.top < b && t < a.bottom + mkdata::kSmallDescenderRows;
    };
    std::vector<std::pair<int32_t, mkdata::LabelInk>> placed;
    for (const mkdata::StatusLabel& label : mkdata::StatusLabelTable()) {
        SCOPED_TRACE(std::to_string(label.art) + " \"" + label.text + "\"");
        mkdata::LabelInk ink;
        ASSERT_TRUE(mkdata::PlaceStatusLabel(label, ink)) << "fits its room";
        EXPECT_GE(ink.left, label.left);
        EXPECT_LT(ink.right, label.right) << "a blank column before what it names";
        ASSERT_TRUE(pictures.count(label.art));
        const mkdata::Picture& art = pictures[label.art];
        ASSERT_LE(label.right, art.width);
        ASSERT_LE(label.bottom, art.height);
        // The letters' pixels, from the same writer on a blank face.
        mkdata::Picture blank(art.width, art.height);
        for (uint16_t& p : blank.px) p = 0x4210;
        ASSERT_TRUE(mkdata::DrawStatusLabel(blank, label));
        int32_t letters = 0;
        uint16_t colour = 0;
        double worst = 21;
        for (int32_t y = label.top; y < label.bottom; ++y)
            for (int32_t x = label.left; x < label.right; ++x) {
                if (blank.get(x, y) == 0x4210) continue;
                if (colour == 0) colour = art.get(x, y);
                EXPECT_EQ(art.get(x, y), colour) << "letter pixel (" << x << ", " << y << ")";
                ++letters;
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx)
                        if (blank.get(x + dx, y + dy) == 0x4210)
                            worst = std::min(worst, mkdata::ContrastRatio(colour, art.get(x + dx, y + dy)));
            }
        EXPECT_GE(letters, 12);
        EXPECT_GE(worst, 4.5) << "reads on its face";
        for (const Keep& k : keep) {
            if (k.art == label.art) {
                EXPECT_FALSE(overlaps(ink, k.left, k.top, k.right, k.bottom)) << k.what;
            }
        }
        for (const auto& [other, o] : placed) {
            if (other == label.art) {
                EXPECT_FALSE(overlaps(ink, o.left, o.top - 1, o.right + 1, o.bottom + 1));
            }
        }
        placed.emplace_back(label.art, ink);
    }
    EXPECT_EQ(placed.size(), 24u);
}

// The small letter is cut for the names and nothing else: a character it lacks is reported, not
// drawn as a gap.
TEST(MkdataGraphics, TheStatusNamesSmallLetterMeasuresWhatItHas) {
    struct Case {
        const char* text;
        int32_t width;
    };
    const Case cases[] = {{"Mana", 20}, {"Hits", 15}, {"HP", 9}, {"Fi", 6}, {"Str", 13}, {"Q", -1}, {"a b", -1}};
    for (const Case& c : cases) EXPECT_EQ(mkdata::SmallTextWidth(c.text), c.width) << c.text;
    mkdata::Picture face(40, 20);
    for (uint16_t& p : face.px) p = 0x4210;
    const mkdata::Picture before = face;
    EXPECT_FALSE(mkdata::DrawStatusLabel(face, {0, "Mana", 0, 0, 20, 20})) << "no blank column left";
    EXPECT_FALSE(mkdata::DrawStatusLabel(face, {0, "Cap", 0, 0, 40, 8})) << "the descender has no room";
    EXPECT_FALSE(mkdata::DrawStatusLabel(face, {0, "Hits", 0, 0, 60, 20})) << "the room leaves the picture";
    EXPECT_EQ(face.px, before.px);
}

// Minimise and close stand side by side on the chat, GM chat and messenger windows' title rows
// and use the same square face; only close carries a cross. Minimise's sign is a bar: its
// pixels lie on at most two rows in the face's lower half, at least six columns long.
TEST(MkdataGraphics, TheMinimiseButtonShowsABarBesideTheClosingCross) {
    auto pictures = mkdata::MakeGumpPictures();
    for (int32_t art : {2710, 2711}) {
        SCOPED_TRACE(art);
        ASSERT_TRUE(pictures.count(art));
        const mkdata::Picture& face = pictures[art];
        const mkdata::Picture& close = pictures[art - 2];
        ASSERT_EQ(face.width, close.width);
        ASSERT_EQ(face.height, close.height);
        const uint16_t plain = face.get(face.width / 2, 3);
        int32_t top = face.height, bottom = -1, left = face.width, right = -1, crossRows = 0;
        for (int32_t y = 2; y < face.height - 2; ++y) {
            bool closeSign = false;
            for (int32_t x = 2; x < face.width - 2; ++x) {
                closeSign = closeSign || close.get(x, y) != close.get(close.width / 2, 2);
                if (face.get(x, y) == plain) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
            crossRows += closeSign;
        }
        EXPECT_GE(crossRows, 6) << "close is the cross";
        ASSERT_GE(bottom, 0) << "minimise has a sign";
        EXPECT_LE(bottom - top, 1);
        EXPECT_GE(top, face.height / 2);
        EXPECT_GE(right - left, 5);
    }
}

}  // namespace

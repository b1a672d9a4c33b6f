// The install's fonts and art against the fixed places the spellbook, shop, party and options
// windows give their texts: what the windows draw there reads whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "graphics/font_manager.h"
#include "graphics/text_record.h"
#include "graphics/unicode_font.h"
#include "mkdata/graphics_encode.h"
#include "world/spell_table.h"

namespace {

struct InstallFonts {
    InstallFonts() {
        bytes = mkdata::MakeFontsMul();
        loaded = !bytes.empty() && FontManager::LoadFontsFromBytes(bytes.data(), bytes.size()) > 0;
    }
    ~InstallFonts() { FontManager::LoadFontsFromBytes(nullptr, 0); }
    std::vector<uint8_t> bytes;
    bool loaded = false;
};

struct SpellTableRunning {
    SpellTableRunning() { SpellTable::startup(); }
    ~SpellTableRunning() { SpellTable::shutdown(); }
};

int32_t Width8(int32_t font, const std::string& text) {
    return FontManager::GetStringWidth(font, int32_t(text.size()), text.c_str());
}

// The spellbook wraps a mage spell's name (font 6) beside its icon to 137 - (w + 4) pixels on
// the left page and 127 - (w + 4) on the right, w the width of icon 2240: every word of every
// name fits the narrower column, so no name is broken inside a word.
TEST(WindowTextArt, EveryMageSpellNameFitsTheColumnBesideItsIconWordByWord) {
    InstallFonts fonts;
    ASSERT_TRUE(fonts.loaded) << "needs the unifont package";
    SpellTableRunning spells;
    const std::map<int32_t, mkdata::Picture> art = mkdata::MakeGumpPictures();
    ASSERT_TRUE(art.count(2240));
    const int32_t w = art.at(2240).width;
    const int32_t column = 127 - (w + 4);
    for (int32_t id = 1; id <= 64; ++id) {
        // Every icon ends before the name column and the rule under the icons.
        const mkdata::Picture& icon = art.at(GetSpellIconGump(id));
        EXPECT_LE(icon.width, w + 6) << id;
        EXPECT_LE(icon.height, art.at(2240).height + 4) << id;
        std::istringstream words(GetSpellName(id));
        for (std::string word; words >> word;)
            EXPECT_LE(Width8(6, word), column) << "\"" << word << "\" of spell " << id << " in " << column << " pixels";
    }
}

// The party window labels its Tell buttons with "Tell" (font 1) at x 40 and its Kick buttons
// with "Kick" at x 80: the first word ends more than a blank before the second begins.
TEST(WindowTextArt, ThePartyWindowsTellEndsWellBeforeItsKick) {
    InstallFonts fonts;
    ASSERT_TRUE(fonts.loaded) << "needs the unifont package";
    EXPECT_LE(40 + Width8(1, "Tell"), 80 - Width8(1, " ")) << "\"Tell\" is " << Width8(1, "Tell") << " pixels";
}

// Both forms of the shop carry words on the sign board over the list (40, 18)-(220, 40), in
// an ink that reads on the board, and the two forms say different things.
TEST(WindowTextArt, TheShopSignSaysWhichWayTheGoodsGo) {
    const std::map<int32_t, mkdata::Picture> art = mkdata::MakeGumpPictures();
    std::vector<uint16_t> signs[2];
    for (int32_t form = 0; form < 2; ++form) {
        const int32_t id = form == 0 ? 2160 : 2162;
        ASSERT_TRUE(art.count(id));
        const mkdata::Picture& shop = art.at(id);
        ASSERT_GE(shop.width, 220);
        std::map<uint16_t, int> counts;
        for (int32_t y = 18; y < 40; ++y)
            for (int32_t x = 40; x < 220; ++x) {
                counts[shop.get(x, y)]++;
                signs[form].push_back(shop.get(x, y));
            }
        uint16_t board = 0;
        int most = 0;
        for (const auto& [c, n] : counts)
            if (n > most) {
                board = c;
                most = n;
            }
        int ink = 0;
        for (const auto& [c, n] : counts)
            if (c != board) {
                ink += n;
                EXPECT_GE(textrec::ContrastRatio(textrec::Luminance555(c), textrec::Luminance555(board)), 4.5) << id;
            }
        EXPECT_GT(ink, 60) << "words on the sign of art " << id;
    }
    EXPECT_NE(signs[0], signs[1]) << "the buy and the sell form say different things";
}

// The options window offers the three unicode fonts as three rows of "This Font", each in
// its own font: the three pictures differ in shape, not only in where they stand.
TEST(WindowTextArt, TheThreeUnicodeFontsShowThisFontEachInItsOwnShape) {
    std::vector<std::vector<uint8_t>> shapes;
    for (int32_t font = 0; font < 3; ++font) {
        const std::vector<uint8_t> data = mkdata::MakeUnifont(font);
        ASSERT_FALSE(data.empty()) << "needs the unifont package";
        UnicodeResetFonts();
        UnicodeSetFontData(0, data.data(), data.size());
        const int32_t w = 120, h = 24;
        std::vector<uint16_t> px(size_t(w) * h, 0);
        UnicodeDrawText(px.data(), w, u"This Font", 2, 2, 0x7fff, ScreenRect{0, 0, w, h});
        // The ink cropped to its own box.
        int32_t left = w, top = h, right = -1, bottom = -1;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (px[size_t(y) * w + x]) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, left) << font;
        std::vector<uint8_t> shape{uint8_t(right - left), uint8_t(bottom - top)};
        for (int32_t y = top; y <= bottom; ++y)
            for (int32_t x = left; x <= right; ++x) shape.push_back(px[size_t(y) * w + x] ? 1 : 0);
        shapes.push_back(std::move(shape));
    }
    // The leaning font sets every text as wide as the plain one: the windows that use it keep
    // their layout.
    std::vector<int32_t> advances[2];
    for (int32_t font = 1; font < 3; ++font) {
        const std::vector<uint8_t> data = mkdata::MakeUnifont(font);
        UnicodeResetFonts();
        UnicodeSetFontData(0, data.data(), data.size());
        for (char16_t c = 0x21; c < 0x17f; ++c) advances[font - 1].push_back(UnicodeCharWidth(c));
    }
    EXPECT_EQ(advances[0], advances[1]);
    UnicodeResetFonts();
    EXPECT_NE(shapes[0], shapes[1]);
    EXPECT_NE(shapes[0], shapes[2]);
    EXPECT_NE(shapes[1], shapes[2]);
}

}  // namespace

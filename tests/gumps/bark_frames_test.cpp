// The frames of speech gumps: held in the gump itself, and a redraw at the same size clears
// and reuses the pixel block it already has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../chat/chat_fixture.h"
#include "../graphics/plain_text_layout.h"
#include "core/option_tables.h"
#include "graphics/unicode_font.h"
#include "gumps/bark_gump.h"
#include "gumps/text_manager.h"
#include "support/outline_rule.h"

namespace {

class BarkFrames : public chattest::SpeechWorld {
protected:
    static std::vector<uint16_t> Pixels(CGump* g) {
        const uint16_t* px = g->GetPixels();
        return px ? std::vector<uint16_t>(px, px + size_t(g->width) * size_t(g->height)) : std::vector<uint16_t>{};
    }
    static bool FrameTableInside(const CGump* g, size_t size) {
        const auto* table = reinterpret_cast<const char*>(g->frames);
        const auto* self = reinterpret_cast<const char*>(g);
        return table >= self && table < self + size;
    }
};

TEST_F(BarkFrames, ARedrawAtTheSameSizeClearsAndKeepsItsBlock) {
    struct Case {
        const char* name;
        std::function<CBarkGump*(CObj*)> make;
        size_t size;
    };
    const Case cases[] = {
        {"8-bit system line", [](CObj*) { return TextManager::SystemMessage(0, 3, "a system line"); },
         sizeof(CBarkGump)},
        {"UTF-16 system line",
         [](CObj*) { return TextManager::SystemMessageUnicode(0x22, 3, u"a wide system line", nullptr); },
         sizeof(CUnicodeBarkGump)},
        {"UTF-16 speech",
         [](CObj* who) { return MakeUnicodeBarkGump(who, u"spoken words", 0x40, 3, nullptr, nullptr); },
         sizeof(CUnicodeBarkGump)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBarkGump* g = c.make(player);
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->frameCount, 1);
        EXPECT_TRUE(FrameTableInside(g, c.size)) << "the one-entry frame table is the gump's own";
        const std::vector<uint16_t> first = Pixels(g);
        ASSERT_FALSE(first.empty());
        size_t lit = 0;
        for (uint16_t p : first) lit += p != 0;
        ASSERT_GT(lit, 0u) << "the text was drawn";
        uint16_t* const block = g->frames[0];
        const int32_t w = g->width, h = g->height;

        // Another hue and back: the same block, and the first picture exactly.
        g->RenderText(53);
        EXPECT_EQ(g->frames[0], block);
        EXPECT_NE(Pixels(g), first) << "the highlight hue shows";
        // Stale pixels everywhere: a redraw that did not clear its block would keep them.
        std::memset(g->GetPixels(), 0x5A, size_t(w) * size_t(h) * sizeof(uint16_t));
        g->RenderText(g->hue);
        EXPECT_EQ(g->frames[0], block);
        EXPECT_EQ(g->width, w);
        EXPECT_EQ(g->height, h);
        EXPECT_EQ(Pixels(g), first);
    }
    // The gumps and their frames go with the stack (the sanitizer build checks nothing leaks).
    DeleteAllBarkGumps();
    EXPECT_EQ(SystemBarkList(), nullptr);
}

// The hue of the newest journal line.
uint32_t NewestJournalHue() {
    const JournalLine* last = TextManager::Oldest();
    while (last != nullptr && last->next != nullptr) last = last->next;
    return last != nullptr ? last->hue : 0xFFFFFFFFu;
}

// The picture of a speech text, made the plain way from its text: an 8-bit text wrapped at the
// width of its stack (200 over a speaker, 320 for a system line), the block as large as the
// wrapped text, drawn at the width it measured; a UTF-16 text drawn a pixel in from the corner
// and outlined by the plain rule. Every text in every hue the texts take (its own, the
// highlight), and a system line drawn in the hue it is shown in over the world while the journal
// keeps the hue asked.
TEST_F(BarkFrames, ASpeechTextIsThePlainPictureOfItsText) {
    const std::string narrow[] = {
        "",
        "x",
        "a few words that wrap over more than one line of the speech text, at the stack's wrap width",
        "averyveryverylongwordwithoutanyspaceatallthatmustbebrokeninsideitselfsomewhereortwo",
        "Tab\tand high \xe9\xe8 characters",
        std::string(300, 'm'),
    };
    const std::u16string wide[] = {
        u"",
        u"y",
        u"words spoken over a mobile, long enough to be broken into two or three lines",
        u"\u00e9t\u00e9 \u00fcber stra\u00dfe",
        u"averyveryverylongwordwithoutanyspaceatallthatmustbebrokeninsideitself",
    };
    const uint16_t hues[] = {0, 0x22, 53, 1153};
    auto plainNarrow = [](CBarkGump* g, const std::string& text, int32_t wrap, uint16_t hue) {
        const char* shown = text.empty() ? " " : text.c_str();
        int32_t w = 0, h = 0, t = 0;
        qxtest::PlainMeasure(g->font, shown, wrap, 0, w, h, t);
        EXPECT_EQ(g->width, std::max(w, 1));
        EXPECT_EQ(g->height, std::max(h, 1));
        std::vector<uint16_t> px(size_t(g->width) * size_t(g->height), 0);
        qxtest::PlainDraw(0, 0, g->font, hue, shown, g->width, px.data(), g->width,
                          ScreenRect{0, 0, g->width, g->height}, 0, 0, TextAlign::Left);
        return px;
    };
    auto plainWide = [](CBarkGump* g, const std::u16string& text, int32_t wrap, uint16_t hue) {
        std::vector<uint16_t> px(size_t(g->width) * size_t(g->height), 0);
        const int32_t saved = UnicodeGetFont();
        UnicodeSetFont(Options().barkFontNumber);
        UnicodeDrawTextWrapped(px.data(), wrap, g->width, text.empty() ? u" " : text.c_str(), 1, 1, BarkHueColour(hue),
                               ScreenRect{0, 0, g->width, g->height}, TextAlign::Left);
        UnicodeSetFont(saved);
        qxtest::PlainOutline(px, g->width, g->height, 1);
        return px;
    };
    for (uint16_t hue : hues) {
        SCOPED_TRACE(testing::Message() << "hue " << hue);
        const uint16_t shownHue = TextManager::SystemLineHue(hue);
        for (const std::string& text : narrow) {
            SCOPED_TRACE("'" + text.substr(0, 30) + "'");
            CBarkGump* spoken = MakeBarkGump(player, text.c_str(), hue, 3, nullptr, 0);
            ASSERT_NE(spoken, nullptr);
            EXPECT_EQ(Pixels(spoken), plainNarrow(spoken, text, 200, hue));
            spoken->RenderText(53);
            EXPECT_EQ(Pixels(spoken), plainNarrow(spoken, text, 200, 53)) << "the highlight";
            CBarkGump* line = TextManager::SystemMessage(hue, 3, text.c_str());
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(NewestJournalHue(), hue) << "the journal keeps the hue asked";
            EXPECT_EQ(line->hue, shownHue);
            EXPECT_EQ(Pixels(line), plainNarrow(line, text, 320, shownHue));
            DeleteAllBarkGumps();
        }
        for (const std::u16string& text : wide) {
            SCOPED_TRACE(testing::Message() << "UTF-16 text of " << text.size());
            CBarkGump* spoken = MakeUnicodeBarkGump(player, text.c_str(), hue, 3, nullptr, nullptr);
            ASSERT_NE(spoken, nullptr);
            EXPECT_EQ(Pixels(spoken), plainWide(spoken, text, 200, hue));
            spoken->RenderText(53);
            EXPECT_EQ(Pixels(spoken), plainWide(spoken, text, 200, 53)) << "the highlight";
            CBarkGump* line = TextManager::SystemMessageUnicode(hue, 3, text.c_str(), nullptr);
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(NewestJournalHue(), hue) << "the journal keeps the hue asked";
            EXPECT_EQ(line->hue, shownHue);
            EXPECT_EQ(Pixels(line), plainWide(line, text, 320, shownHue));
            DeleteAllBarkGumps();
        }
    }
}

// The outline on blocks as wide as system lines and wider (several words of bits a row), with
// lit pixels on the columns next to each word's edges and the block's border.
TEST_F(BarkFrames, TheOutlineOfBlocksSeveralWordsWideMatchesThePlainRule) {
    uint32_t seed = 4242;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int32_t width : {62, 63, 64, 65, 66, 127, 128, 129, 130, 191, 193, 322, 700}) {
        for (int round = 0; round < 6; ++round) {
            const int32_t height = 3 + int32_t(next() % 40);
            std::vector<uint16_t> px(size_t(width) * size_t(height), 0);
            for (int32_t y = 0; y < height; ++y) {
                for (uint32_t k = next() % 4; k > 0; --k) {
                    const int32_t from = int32_t(next() % uint32_t(width));
                    const int32_t to = std::min(width, from + 1 + int32_t(next() % 6));
                    for (int32_t x = from; x < to; ++x) px[size_t(y) * size_t(width) + size_t(x)] = 0x7FFF;
                }
                // The columns either side of every 64-column word edge, and the border columns.
                for (int32_t x : {0, 1, width - 2, width - 1, 62, 63, 64, 65, 127, 128})
                    if (x >= 0 && x < width && next() % 3 == 0)
                        px[size_t(y) * size_t(width) + size_t(x)] = next() % 5 == 0 ? 1 : 0x4210;
            }
            std::vector<uint16_t> expected = px;
            qxtest::PlainOutline(expected, width, height, 1);
            DrawPixelOutline(px.data(), width, height, 1);
            ASSERT_EQ(px, expected) << width << " x " << height << ", round " << round;
        }
    }
}

TEST_F(BarkFrames, ADamageNumberHoldsItsFrameInItself) {
    CDamageNumbersGump* n = ShowDamageNumber(chattest::kPlayer, 27);
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->frameCount, 1);
    EXPECT_TRUE(FrameTableInside(n, sizeof(CDamageNumbersGump)));
    EXPECT_EQ(PixelBlockWidth(n->frames[0]), n->width);
    EXPECT_EQ(PixelBlockHeight(n->frames[0]), n->height);
    delete n;
    EXPECT_EQ(FirstDamageNumber(), nullptr);
}

// The outline of a text block against the plain rule (every empty neighbour of a lit pixel that
// is not the outline colour takes it, in reading order), on blocks as wide as texts are, with
// lit runs as letters make them: the long empty stretches passed over at once start and end at
// every column, right up to the last pixel before the edge.
TEST_F(BarkFrames, TheOutlineOfAWideTextBlockMatchesThePlainRule) {
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int32_t width = 17; width <= 90; width += 7) {
        for (int round = 0; round < 12; ++round) {
            const int32_t height = 3 + int32_t(next() % 14);
            std::vector<uint16_t> px(size_t(width) * size_t(height), 0);
            // A few runs of lit pixels per row, some at the block's last columns.
            for (int32_t y = 0; y < height; ++y)
                for (uint32_t k = next() % 3; k > 0; --k) {
                    const int32_t from = int32_t(next() % uint32_t(width));
                    const int32_t to = std::min(width, from + 1 + int32_t(next() % 5));
                    for (int32_t x = from; x < to; ++x) px[size_t(y) * size_t(width) + size_t(x)] = 0x7FFF;
                }
            std::vector<uint16_t> expected = px;
            qxtest::PlainOutline(expected, width, height, 1);
            DrawPixelOutline(px.data(), width, height, 1);
            ASSERT_EQ(px, expected) << width << " x " << height << ", round " << round;
        }
    }
}

}  // namespace

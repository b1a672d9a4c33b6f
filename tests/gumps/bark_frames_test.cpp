// The frames of speech gumps: held in the gump itself, and a redraw at the same size clears
// and reuses the pixel block it already has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "../chat/chat_fixture.h"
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

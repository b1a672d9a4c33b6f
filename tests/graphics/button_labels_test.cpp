// The words the install writes into the art of buttons and tabs that carry their label: every
// look of each such button shows its word, in an ink that reads on the face, as the client's
// own gump art decoder gives the picture back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "graphics/gump_art.h"
#include "mkdata/button_labels.h"
#include "mkdata/graphics_encode.h"

namespace {

constexpr uint16_t kWhite = 0x7fff, kBlack = 0x0001;

// The most common colour of a picture: the face the words stand on.
uint16_t FaceColour(const mkdata::Picture& p) {
    std::map<uint16_t, int> counts;
    for (uint16_t c : p.px) ++counts[c];
    uint16_t best = 0;
    int most = -1;
    for (const auto& [c, n] : counts)
        if (n > most) {
            best = c;
            most = n;
        }
    return best;
}

// The pixels of `ink` inside the face, three pixels in from each side.
int InkPixels(const mkdata::Picture& p, uint16_t ink) {
    int n = 0;
    for (int y = 1; y + 1 < p.height; ++y)
        for (int x = 3; x + 3 < p.width; ++x) n += p.get(x, y) == ink ? 1 : 0;
    return n;
}

TEST(ButtonLabels, EveryLabelledButtonShowsItsWordInEveryLookReadably) {
    const std::map<int32_t, mkdata::Picture> pictures = mkdata::MakeGumpPictures();
    ASSERT_FALSE(mkdata::ButtonLabelTable().empty());
    for (const mkdata::ButtonLabel& label : mkdata::ButtonLabelTable()) {
        int firstInk = -1;
        for (int32_t art : label.arts) {
            SCOPED_TRACE(label.text + " in art " + std::to_string(art));
            auto it = pictures.find(art);
            ASSERT_NE(it, pictures.end()) << "the button's face is in the install";
            // Read back through the client's decoder, as the window draws it.
            const mkdata::Picture& written = it->second;
            // The options window's tabs are all tab-shaped, the selected ones too (their arts
            // are also the item properties' minimised icons).
            if (art >= 217 && art <= 237) {
                EXPECT_EQ(written.width, 47);
                EXPECT_EQ(written.height, 60);
            }
            const std::vector<uint8_t> bytes = mkdata::EncodeGumpArt(written);
            GumpArtImage image;
            ASSERT_TRUE(image.Assign(bytes.data(), bytes.size(), written.width, written.height));
            mkdata::Picture shown(written.width, written.height);
            for (int y = 0; y < shown.height; ++y)
                for (int x = 0; x < shown.width; ++x) shown.at(x, y) = image.Pixel(x, y);

            const uint16_t face = FaceColour(shown);
            const int white = InkPixels(shown, kWhite), black = InkPixels(shown, kBlack);
            const uint16_t ink = white >= black ? kWhite : kBlack;
            const int inked = std::max(white, black);
            // A word of three letters or more leaves well over twenty pixels of ink.
            EXPECT_GE(inked, 20);
            EXPECT_GE(mkdata::ContrastRatio(ink, face), 4.5) << "face " << face;
            // Normal, pressed and hover carry the same word.
            if (firstInk < 0) firstInk = inked;
            EXPECT_EQ(inked, firstInk);
        }
    }
}

// The options window's open tabs carry no word but a lined sheet: their faces are also the item
// properties' minimised icons (225, 227, 236), which stand in the world.
TEST(ButtonLabels, OpenTabsShowASheetAndNoWord) {
    const std::map<int32_t, mkdata::Picture> pictures = mkdata::MakeGumpPictures();
    for (int32_t art : {217, 219, 221, 223, 236, 225, 227, 229, 231, 234}) {
        SCOPED_TRACE("art " + std::to_string(art));
        auto it = pictures.find(art);
        ASSERT_NE(it, pictures.end());
        const mkdata::Picture& tab = it->second;
        EXPECT_EQ(tab.width, 47);
        EXPECT_EQ(tab.height, 60);
        for (const mkdata::ButtonLabel& label : mkdata::ButtonLabelTable())
            for (int32_t labelled : label.arts) EXPECT_NE(labelled, art) << "\"" << label.text << "\" on an open tab";
        // The sheet: a white page with black lines, read on its own black edge.
        EXPECT_GE(InkPixels(tab, kWhite), 15 * 20 - 4 * 9 * 2);
        EXPECT_GE(InkPixels(tab, kBlack), 4 * 9 * 2);
    }
    // Drawn on a face of another size, the sheet leaves it alone.
    mkdata::Picture narrow(40, 60);
    for (uint16_t& p : narrow.px) p = 0x2108;
    const mkdata::Picture before = narrow;
    mkdata::MarkOpenTab(narrow);
    EXPECT_EQ(narrow.px, before.px);
}

// The pixels where `text` lies when written centred in a w x h face.
std::vector<std::pair<int, int>> LetterPixels(const std::string& text, int w, int h) {
    mkdata::Picture face(w, h);
    for (uint16_t& p : face.px) p = 0x2108;
    std::vector<std::pair<int, int>> out;
    if (!mkdata::DrawButtonLabel(face, text)) return out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (face.get(x, y) == kWhite) out.emplace_back(x, y);
    return out;
}

// Marks too small for a word have it on the art beside them, in black on the paper: the bill's
// accept and clear marks (buy and sell form alike) under their words, the board's note that
// starts a new post with its words on it.
TEST(ButtonLabels, WordsOfMarksTooSmallForThemStandOnTheArt) {
    const std::map<int32_t, mkdata::Picture> pictures = mkdata::MakeGumpPictures();
    struct Place {
        int32_t art;
        const char* text;
        int left, top, right, bottom;  // where the words are centred
        int markLeft, markRight;       // the mark they belong to (its columns)
    } places[] = {
        {2161, "Accept", 8, 181, 60, 196, 34, 55},     {2161, "Clear", 196, 187, 236, 200, 207, 224},
        {2163, "Accept", 8, 181, 60, 196, 34, 55},     {2163, "Clear", 196, 187, 236, 200, 207, 224},
        {2170, "New\npost", 21, 178, 93, 210, 21, 93},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(std::string(p.text) + " on art " + std::to_string(p.art));
        auto it = pictures.find(p.art);
        ASSERT_NE(it, pictures.end());
        const mkdata::Picture& art = it->second;
        const auto letters = LetterPixels(p.text, p.right - p.left, p.bottom - p.top);
        ASSERT_GE(letters.size(), 20u);
        int right = 0, left = 1 << 20;
        for (const auto& [x, y] : letters) {
            EXPECT_EQ(art.get(p.left + x, p.top + y), kBlack) << x << ", " << y;
            left = std::min(left, p.left + x);
            right = std::max(right, p.left + x + 1);
        }
        // With its mark: the words and the mark share columns.
        EXPECT_LT(left, p.markRight);
        EXPECT_GT(right, p.markLeft);
    }
}

// The yes/no box's OK look under the mouse is the amount box's: the amount box's OK is as large
// as the box's buttons, and its window holds it.
TEST(ButtonLabels, TheSharedOkLooksAreOneSize) {
    const std::map<int32_t, mkdata::Picture> pictures = mkdata::MakeGumpPictures();
    auto size = [&](int32_t art) {
        auto it = pictures.find(art);
        return it == pictures.end() ? std::pair<int, int>{0, 0}
                                    : std::pair<int, int>{it->second.width, it->second.height};
    };
    for (int32_t art : {2071, 2072, 2073, 2075, 2076, 2141, 2142}) EXPECT_EQ(size(art), size(2074)) << "art " << art;
    const auto [w, h] = size(2141);
    const auto [windowW, windowH] = size(2140);
    EXPECT_LE(102 + w, windowW) << "the OK at (102, 37) inside the amount box";
    EXPECT_LE(37 + h, windowH);
}

// The ratings card is no blank: "Ages" in white on its black band, the age in black figures on
// its white face.
TEST(ButtonLabels, TheRatingsCardShowsItsRating) {
    const std::map<int32_t, mkdata::Picture> pictures = mkdata::MakeGumpPictures();
    auto it = pictures.find(9013);
    ASSERT_NE(it, pictures.end());
    const mkdata::Picture& card = it->second;
    ASSERT_EQ(card.width, 40);
    ASSERT_EQ(card.height, 52);
    const uint16_t white = 0x7fff, black = 0x0421;
    const auto letters = LetterPixels("Ages", card.width - 4, 15);
    ASSERT_GE(letters.size(), 20u);
    for (const auto& [x, y] : letters) EXPECT_EQ(card.get(2 + x, 2 + y), white) << x << ", " << y;
    // The figures: black on the white face below the band, well over a word's ink at twice the
    // size.
    int figures = 0, face = 0;
    for (int y = 19; y < card.height - 2; ++y)
        for (int x = 2; x < card.width - 2; ++x) {
            figures += card.get(x, y) == black ? 1 : 0;
            face += card.get(x, y) == white ? 1 : 0;
        }
    EXPECT_GE(figures, 120);
    EXPECT_GE(face, 500);
}

TEST(ButtonLabels, WordsAreWrittenOnlyWhereTheyFit) {
    struct Case {
        const char* text;
        int width, height;
        bool fits;
    } cases[] = {
        {"Okay", 62, 22, true},
        {"Options", 62, 22, true},
        {"Options and more", 62, 22, false},  // wider than the face
        {"Okay", 62, 10, false},              // taller than the face
        {"Inter-\nface", 47, 60, true},       // two lines on a tab
        {"Inter-\nface", 47, 20, false},      // two lines need the height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        mkdata::Picture face(c.width, c.height);
        for (uint16_t& p : face.px) p = 0x2108;  // a dark grey
        const mkdata::Picture before = face;
        EXPECT_EQ(mkdata::DrawButtonLabel(face, c.text), c.fits);
        if (!c.fits) {
            EXPECT_EQ(face.px, before.px) << "a word that does not fit leaves the face alone";
            continue;
        }
        // On a dark face the ink is white.
        EXPECT_GT(InkPixels(face, kWhite), 10);
        EXPECT_EQ(InkPixels(face, kBlack), 0);
    }
    // On a light face the ink is black.
    mkdata::Picture light(62, 22);
    for (uint16_t& p : light.px) p = 0x6318;
    ASSERT_TRUE(mkdata::DrawButtonLabel(light, "Okay"));
    EXPECT_GT(InkPixels(light, kBlack), 10);
    EXPECT_EQ(InkPixels(light, kWhite), 0);
}

TEST(ButtonLabels, ContrastRatioFollowsTheLuminanceFormula) {
    // The visible black keeps one step of blue (0 is transparent): just under 21.
    EXPECT_NEAR(mkdata::ContrastRatio(kWhite, kBlack), 21.0, 0.1);
    EXPECT_NEAR(mkdata::ContrastRatio(kWhite, 0x0000), 21.0, 1e-9);
    EXPECT_NEAR(mkdata::ContrastRatio(0x2108, 0x2108), 1.0, 1e-9);
    EXPECT_NEAR(mkdata::ContrastRatio(kBlack, kWhite), mkdata::ContrastRatio(kWhite, kBlack), 1e-9);
}

}  // namespace

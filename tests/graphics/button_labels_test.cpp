// The words the install writes into the art of buttons and tabs that carry their label: every
// look of each such button shows its word, in an ink that reads on the face, as the client's
// own gump art decoder gives the picture back.
#include <gtest/gtest.h>

#include <map>
#include <string>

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

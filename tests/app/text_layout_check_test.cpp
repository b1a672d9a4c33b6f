// The layout check itself, on a window whose picture the test paints: a shadowed font is read
// against the ground beyond its shadow, an outlined one against its outline; lines a window draws
// side by side into one picture are each read, and a field redrawn as the user types counts
// only its last text; a child drawn later is read in front of the older children it covers, and
// hides or cuts the lines whose glyph cells it paints over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/font_manager.h"
#include "graphics/hue_manager.h"
#include "graphics/text_record.h"
#include "gumps/gump.h"
#include "support/gump_fixture.h"
#include "gumps/gump_manager.h"
#include "gumps/text_manager.h"
#include "mkdata/graphics_encode.h"
#include "mkdata/paint.h"
#include "text_layout_check.h"

namespace {

constexpr int32_t kX = 10, kY = 10, kW = 200, kH = 30;

class LayoutCheck : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<uint8_t> hues = mkdata::MakeHuesMul();
        HueManager::LoadFromBytes(hues.data(), hues.size());
        fonts_ = mkdata::MakeFontsMul();
        ASSERT_FALSE(fonts_.empty()) << "needs the unifont package";
        FontManager::LoadFontsFromBytes(fonts_.data(), fonts_.size());
        window_ = new CGump(kX, kY, nullptr, nullptr, 1, kW, kH);
        window_->frames[0] = AllocPixelBlock(kW, kH, "layout check frame");
        textrec::Start();
    }
    void TearDown() override {
        textrec::Stop();
        delete window_;
        FontManager::LoadFontsFromBytes(nullptr, 0);
        HueManager::Clear();
    }

    void Paint(uint16_t ground) {
        uint16_t* px = PixelBlockPixels(window_->frames[0]);
        std::fill(px, px + kW * kH, ground);
    }
    void Text(int32_t x, int32_t font, int32_t hue, const char* text) {
        FontManager::DrawString(x, 8, font, hue, text, PixelBlockPixels(window_->frames[0]), kW,
                                ScreenRect{0, 0, kW, kH});
    }
    // The presented frame: the window's picture at its place on a black screen.
    qxtest::Frame Shown() const {
        qxtest::Frame f;
        f.width = 240;
        f.height = 60;
        f.pixels.assign(size_t(f.width) * size_t(f.height), 0);
        const uint16_t* px = PixelBlockPixels(window_->frames[0]);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                f.pixels[size_t(kY + y) * size_t(f.width) + size_t(kX + x)] = px[y * kW + x];
        return f;
    }
    std::vector<std::string> Faults() const {
        std::vector<std::string> out;
        for (const qxtest::TextFault& f : qxtest::CheckWindowTexts(window_, Shown()))
            out.push_back(f.text + ": " + f.what);
        return out;
    }

    gumptest::GumpLayer layer_;
    std::vector<uint8_t> fonts_;
    CGump* window_ = nullptr;
};

TEST_F(LayoutCheck, AShadowedFontIsReadAgainstTheGroundBeyondItsShadowAnOutlinedOneAgainstItsOutline) {
    const uint16_t lightStone = mkdata::Rgb(26, 26, 27), darkStone = mkdata::Rgb(4, 4, 5);
    // A grey ramp from black to white: the light strokes take its light end, their shadow its
    // black end.
    constexpr int32_t kGreyHue = 51;
    struct Case {
        const char* name;
        int32_t font, hue;
        uint16_t ground;
        bool readable;
    };
    const Case cases[] = {
        {"light shadowed strokes on light stone", 1, kGreyHue, lightStone, false},
        {"dark shadowed strokes on light stone", 1, 902, lightStone, true},
        {"light shadowed strokes on dark stone", 1, kGreyHue, darkStone, true},
        {"gold outlined strokes on light stone", 7, 0, lightStone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        textrec::Clear();
        Paint(c.ground);
        Text(5, c.font, c.hue, "60");
        const std::vector<qxtest::ShownText> shown = qxtest::ShownTexts(window_, Shown());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_GT(shown[0].contrast, 0);
        const std::vector<std::string> faults = Faults();
        if (c.readable) {
            EXPECT_TRUE(faults.empty()) << faults.front();
        } else {
            ASSERT_EQ(faults.size(), 1u);
            EXPECT_EQ(faults[0].rfind("60: contrast", 0), 0u) << faults[0];
        }
    }
}

TEST_F(LayoutCheck, LinesSideBySideInOnePictureAreEachReadAndARetypedFieldOnlyByItsLastText) {
    Paint(mkdata::Rgb(26, 26, 27));
    Text(5, 1, 51, "Strength");
    Text(120, 1, 51, "60");
    std::vector<std::string> faults = Faults();
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0].rfind("Strength: contrast", 0), 0u) << faults[0];
    EXPECT_EQ(faults[1].rfind("60: contrast", 0), 0u) << faults[1];

    textrec::Clear();
    Paint(mkdata::Rgb(26, 26, 27));
    for (const char* typed : {"O", "Od", "Odo"}) Text(5, 1, 902, typed);
    const std::vector<qxtest::ShownText> shown = qxtest::ShownTexts(window_, Shown());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Odo");
    faults = Faults();
    EXPECT_TRUE(faults.empty()) << faults.front();
}

// A system line is written over the world in its hue's light colours inside a black outline:
// asked for in a deep blue (the waiting-calls notice), its strokes would hardly stand apart from
// that outline over dark cobbles, so such a line takes the font's own light fill; a light hue
// (the shard's grey) is kept.
TEST_F(LayoutCheck, ASystemLineReadsOverDarkCobblesWhateverHueItIsAskedIn) {
    constexpr uint16_t kDeepBlue = 33, kShardGrey = 946;
    EXPECT_EQ(TextManager::SystemLineHue(kDeepBlue), 0);
    EXPECT_EQ(TextManager::SystemLineHue(kShardGrey), kShardGrey);
    EXPECT_EQ(TextManager::SystemLineHue(0), 0);
    struct Case {
        const char* name;
        uint16_t hue;
        bool readable;
    };
    const Case cases[] = {
        {"the deep blue as asked", kDeepBlue, false},
        {"the deep blue as a system line takes it", TextManager::SystemLineHue(kDeepBlue), true},
        {"the shard's grey as a system line takes it", TextManager::SystemLineHue(kShardGrey), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        textrec::Clear();
        Paint(mkdata::Rgb(6, 6, 7));
        Text(5, 3, c.hue, "Calls");
        const std::vector<std::string> faults = Faults();
        if (c.readable) {
            EXPECT_TRUE(faults.empty()) << faults.front();
        } else {
            ASSERT_EQ(faults.size(), 1u);
            EXPECT_EQ(faults[0].rfind("Calls: contrast", 0), 0u) << faults[0];
        }
    }
}

// A child drawn later lies in front of the ones drawn before it: a line written on its ground
// is read on that ground, not on an edge of an older child it covers.
TEST_F(LayoutCheck, ALineOnAChildsGroundIsReadInFrontOfTheOlderChildrenItCovers) {
    const uint16_t lightStone = mkdata::Rgb(26, 26, 27), darkStone = mkdata::Rgb(4, 4, 5);
    constexpr int32_t kOlderW = 100;
    Paint(lightStone);
    // The older child: light stone with a dark band from x 20 to 30, an edge under the letters.
    auto* older = new CGump(0, 0, nullptr, nullptr, 1, kOlderW, kH);
    older->frames[0] = AllocPixelBlock(kOlderW, kH, "older child");
    uint16_t* olderPx = PixelBlockPixels(older->frames[0]);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kOlderW; ++x) olderPx[y * kOlderW + x] = x >= 20 && x < 30 ? darkStone : lightStone;
    CGumpManager::AddGump(older, window_, 0);
    // The newer child: even light stone over the whole window, the line written on it.
    auto* newer = new CGump(0, 0, nullptr, nullptr, 1, kW, kH);
    newer->frames[0] = AllocPixelBlock(kW, kH, "newer child");
    uint16_t* newerPx = PixelBlockPixels(newer->frames[0]);
    std::fill(newerPx, newerPx + kW * kH, lightStone);
    CGumpManager::AddGump(newer, window_, 0);
    FontManager::DrawString(5, 8, 1, 902, "Strength", newerPx, kW, ScreenRect{0, 0, kW, kH});
    // On screen the window, then its children oldest first: the newer child covers it all.
    auto shown = [&](const uint16_t* px, int32_t w) {
        qxtest::Frame f = Shown();
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < w; ++x) f.pixels[size_t(kY + y) * size_t(f.width) + size_t(kX + x)] = px[y * w + x];
        return f;
    };
    auto faults = [&](const qxtest::Frame& f) {
        std::vector<std::string> out;
        for (const qxtest::TextFault& fault : qxtest::CheckWindowTexts(window_, f))
            out.push_back(fault.text + ": " + fault.what);
        return out;
    };
    std::vector<std::string> found = faults(shown(newerPx, kW));
    EXPECT_TRUE(found.empty()) << found.front();

    // Without the newer child, the same line on the older one stands on its band's edges.
    delete newer;
    textrec::Clear();
    FontManager::DrawString(5, 8, 1, 902, "Strength", olderPx, kOlderW, ScreenRect{0, 0, kOlderW, kH});
    found = faults(shown(olderPx, kOlderW));
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const std::string& f) {
        return f.find("edge of the ground") != std::string::npos;
    })) << ::testing::PrintToString(found);
}

// A control of the window with pixels of its own, drawn after a line, hides or cuts it where it
// paints over the line's glyph cells: over all of it (the line no longer reaches the frame), over
// a part, or over the cells between the strokes in the strokes' own colour. A control beside the
// line, one transparent over it, and a window in front (the user's choice) are no fault.
TEST_F(LayoutCheck, AControlWithItsOwnPixelsDrawnOverALineHidesOrCutsIt) {
    const uint16_t lightStone = mkdata::Rgb(26, 26, 27);
    struct Case {
        const char* name;
        int32_t x, y, w, h;
        enum { Solid, InkColour, Clear } paint;
        bool inFront;  // a window of its own in front instead of a control
        const char* fault;
    };
    // "Strength" in font 1 at (5, 8) takes about x 5..60, y 8..22.
    const Case cases[] = {
        {"over the whole line", 0, 0, 120, kH, Case::Solid, false, "hidden under a control"},
        {"over its right half", 40, 0, 60, kH, Case::Solid, false, "partly under a control"},
        // (x, y, w, h) taken from the line: its glyph cells' rows below (or above) its strokes.
        {"over its cells beside the strokes, in the strokes' own colour", -1, -1, 0, 0, Case::InkColour, false,
         "cut by a control"},
        {"beside it", 120, 0, 40, kH, Case::Solid, false, nullptr},
        {"transparent over it", 0, 0, 120, kH, Case::Clear, false, nullptr},
        {"a window in front over it", 0, 0, 120, kH, Case::Solid, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        textrec::Clear();
        Paint(lightStone);
        Text(5, 1, 902, "Strength");
        ASSERT_EQ(textrec::Runs().size(), 1u);
        const textrec::TextRun& run = textrec::Runs().front();
        uint16_t ink = 0;
        std::vector<bool> inkColumn(kW, false);
        for (const auto& [off, value] : run.pixels) {
            ink = std::max(ink, value);
            inkColumn[off % uint32_t(kW)] = true;
        }
        ASSERT_NE(ink, 0);
        Case at = c;
        if (at.x < 0) {
            // A column of the glyph cells between two letters, where no stroke lies.
            for (int32_t x = run.layout.left + 1; x < run.layout.right - 1 && at.x < 0; ++x)
                if (!inkColumn[size_t(x)] && inkColumn[size_t(x - 1)]) at.x = x;
            ASSERT_GE(at.x, 0) << "the glyph cells hold a column without strokes";
            at.w = 1;
            at.y = run.layout.top;
            at.h = run.layout.Height();
        }
        auto* over =
            new CGump(c.inFront ? kX + at.x : at.x, c.inFront ? kY + at.y : at.y, nullptr, nullptr, 1, at.w, at.h);
        over->nameTag = "cover";
        over->frames[0] = AllocPixelBlock(at.w, at.h, "cover");
        uint16_t* px = PixelBlockPixels(over->frames[0]);
        const uint16_t fill = c.paint == Case::Solid ? mkdata::Rgb(10, 12, 20) : c.paint == Case::InkColour ? ink : 0;
        std::fill(px, px + at.w * at.h, fill);
        CGumpManager::AddGump(over, c.inFront ? nullptr : window_, 0);
        // On screen: the window, then the cover over it where it paints.
        qxtest::Frame f = Shown();
        for (int32_t y = 0; y < at.h; ++y)
            for (int32_t x = 0; x < at.w; ++x)
                if (const uint16_t v = px[y * at.w + x]; v != 0)
                    f.pixels[size_t(kY + at.y + y) * size_t(f.width) + size_t(kX + at.x + x)] = v;
        std::vector<std::string> found;
        for (const qxtest::TextFault& fault : qxtest::CheckWindowTexts(window_, f))
            found.push_back(fault.text + ": " + fault.what);
        if (c.fault == nullptr) {
            EXPECT_TRUE(found.empty()) << found.front();
        } else {
            EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const std::string& s) {
                return s.rfind(std::string("Strength: ") + c.fault, 0) == 0;
            })) << ::testing::PrintToString(found);
        }
        delete over;
    }
}

}  // namespace

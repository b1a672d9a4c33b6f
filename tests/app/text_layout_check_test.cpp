// The layout check itself, on a window whose picture the test paints: a shadowed font is read
// against the ground beyond its shadow, an outlined one against its outline; lines a window draws
// side by side into one picture are each read, and a field redrawn as the user types counts
// only its last text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/font_manager.h"
#include "graphics/hue_manager.h"
#include "graphics/text_record.h"
#include "gumps/gump.h"
#include "gumps/gump_fixture.h"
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

}  // namespace

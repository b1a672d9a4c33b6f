// The hover tooltip: its text wrapping, the width search and the built gump.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/control_fixture.h"
#include "core/option_tables.h"
#include "graphics/back_buffer.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/html_box.h"
#include "gumps/mouse_manager.h"
#include "gumps/tooltip_gump.h"
#include "support/fake_clock.h"

namespace {

// Length decides the form: a text below 1000 characters is wrapped in tags, one of 1000 or more
// comes back untouched.
TEST(TooltipText, ShortTextsAreCentredInTheFontSizeLongOnesKeptAsTheyAre) {
    struct Case {
        int32_t font;
        std::u16string expected;
    };
    // The font index runs against the size in the tag: index 0 gives 7, index 1 gives 4 and index
    // 2 gives 1.
    const Case cases[] = {{0, u"<CENTER><BASEFONT SIZE 7>hi</CENTER>"},
                          {1, u"<CENTER><BASEFONT SIZE 4>hi</CENTER>"},
                          {2, u"<CENTER><BASEFONT SIZE 1>hi</CENTER>"}};
    for (const Case& c : cases) EXPECT_EQ(CTooltipGump::WrapText(u"hi", c.font), c.expected) << c.font;
    const std::u16string long1000(1000, u'x');
    EXPECT_EQ(CTooltipGump::WrapText(long1000, 1), long1000);
    // One character below the limit the tags are still added: 25 characters in front and 9 behind,
    // so 999 becomes 1033.
    const std::u16string long999(999, u'x');
    EXPECT_EQ(CTooltipGump::WrapText(long999, 1).size(), 999u + 34u);
}

TEST(TooltipWidth, TheSearchStepsBy16UntilTheBoxIsTwiceAsWideAsHigh) {
    struct Case {
        const char* what;
        // A plain function pointer that maps a tried width to the text's height there, so the
        // lambdas below must not capture anything.
        int32_t (*height)(int32_t);
        int32_t screen;
        int32_t width;
        int32_t height_at;
    };
    // The search stops once width / height, in whole numbers, reaches 2. For a fixed height of 54
    // the widths 65, 81 and 97 all give 1, and 113 gives 2. A step that would pass the screen is
    // not taken: 625 + 16 is 641, over 640, so 625 stays even though the box is far too high.
    const Case cases[] = {
        {"one line keeps 65 (65 / 18 = 3)", [](int32_t) { return 18; }, 640, 65, 18},
        {"40 high at 65 is tried again at 81", [](int32_t b) { return b < 81 ? 40 : 36; }, 640, 81, 36},
        {"54 high needs 113", [](int32_t) { return 54; }, 640, 113, 54},
        {"wrapping less as it widens", [](int32_t b) { return 18 * std::max(1, 400 / b); }, 640, 113, 54},
        {"no height ends the search", [](int32_t) { return 0; }, 640, 65, 0},
        {"the screen's width ends it", [](int32_t) { return 1000; }, 640, 625, 1000},
        {"a screen narrower than the start", [](int32_t) { return 1000; }, 40, 65, 1000},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a height that was never written shows up, also
        // where the answer is 0.
        int32_t h = -1;
        EXPECT_EQ(CTooltipGump::FindWidth(c.height, c.screen, h), c.width) << c.what;
        EXPECT_EQ(h, c.height_at) << c.what;
    }
}

TEST(TooltipGump, TheGumpFramesTheTextOnAHalfSeeThroughBackground) {
    gumptest::ControlLayer layer;
    // The art has to be in place before the gump is built, and its colour is not 0, so a covered
    // pixel can be told from an empty one below.
    layer.PutArt(CTooltipGump::kBackgroundArt, 16, 16, 0x4210);
    auto* tip = new CTooltipGump(10, 20, CWideString(u"A short tip"));
    EXPECT_TRUE(tip->IsTooltipGump());
    EXPECT_EQ(tip->parent, nullptr) << "a top-level gump";
    EXPECT_EQ(tip->x, 10);
    EXPECT_EQ(tip->y, 20);
    EXPECT_GE(tip->textWidth, CTooltipGump::kStartWidth);
    // The width comes out of the stepping search, so it is the start width plus a whole number of
    // steps, whatever the font measures.
    EXPECT_EQ((tip->textWidth - CTooltipGump::kStartWidth) % CTooltipGump::kWidthStep, 0);
    EXPECT_GT(tip->textHeight, 0);
    EXPECT_EQ(tip->width, tip->textWidth + 6);
    EXPECT_EQ(tip->height, tip->textHeight + 2);
    ASSERT_NE(tip->box, nullptr);
    EXPECT_EQ(tip->box->flags, 0x8086);
    EXPECT_EQ(tip->box->x, 2);
    EXPECT_EQ(tip->box->y, 2);
    EXPECT_EQ(tip->box->width, tip->width - 4);
    // Half see-through: the background art lands on every other pixel (how the pattern carries
    // from one row to the next is the blitter's).
    const uint16_t* px = PixelBlockPixels(tip->frames[0]);
    const int32_t w = tip->width;
    // Checked along the first 16 pixels of the top row, the width of one art tile: of two
    // neighbours exactly one is set.
    for (int32_t k = 0; k + 1 < 16; ++k) EXPECT_NE(px[k] != 0, px[k + 1] != 0) << k;
    size_t set = 0;
    const size_t all = size_t(w) * size_t(tip->height);
    for (size_t i = 0; i < all; ++i) set += px[i] != 0 ? 1 : 0;
    // An exact half is not asked for. Of 2000 pixels, for example, 801 to 1199 may be set.
    EXPECT_GT(set, all * 2 / 5);
    EXPECT_LT(set, all * 3 / 5);
    // A right click closes it.
    tip->OnRButtonUp(1, 1);
    // Looked up by name, because tip must not be used once the gump has closed.
    EXPECT_EQ(CGumpManager::FindGumpByName("tooltip gump"), nullptr);
}

// A window whose tooltip text the test changes while the pointer rests on it.
class TipGump : public gumptest::TestGump {
public:
    // Covers 100 to 159 both ways, so the pointer at 120, 120 rests on it and at 600, 400 does
    // not.
    TipGump() : TestGump(100, 100, 60, 60) {}
    void GetTooltipText(CWideString& result, int32_t, int32_t) override { result = CWideString(tip.c_str()); }
    std::u16string tip = u"Open the door";
};

TEST(TooltipDelay, AChangeOfCaseAloneKeepsTheWaitAnotherTextStartsItAgain) {
    gumptest::ControlLayer layer;
    qxtest::FakeClock clock{5000};
    TheBackBuffer().Create(640, 480);
    Options().useToolTips = 1;
    // At least 2, so that wait / 2 below is a real part of the wait and not 0.
    const uint32_t wait = uint32_t(std::max(Options().toolTipPreDelay, 2));
    auto* g = new TipGump;
    CGumpManager::AddGump(g, nullptr, 1);
    MouseManager::SetPosition(600, 400);  // on nothing: whatever was followed before is let go
    EXPECT_EQ(gumpdraw::MakeTooltip(), nullptr);
    MouseManager::SetPosition(120, 120);
    EXPECT_EQ(gumpdraw::MakeTooltip(), nullptr) << "first seen now";
    clock.advance(wait / 2);
    g->tip = u"OPEN THE DOOR";
    EXPECT_EQ(gumpdraw::MakeTooltip(), nullptr);
    // Together with the first advance this makes wait + 1 since the first sight. With a wait of
    // 1000 that is 500 + 501 = 1001; had the change of case started the wait again, only 501 would
    // have passed and no tooltip would come.
    clock.advance(wait - wait / 2 + 1);
    CGump* shown = gumpdraw::MakeTooltip();
    EXPECT_NE(shown, nullptr) << "the wait counts from the first sight of the text in any case";
    // The tooltip belongs to the caller here and is removed before the next text is tried.
    delete shown;
    g->tip = u"Close the door";
    EXPECT_EQ(gumpdraw::MakeTooltip(), nullptr) << "another text waits again";
    clock.advance(wait + 1);
    shown = gumpdraw::MakeTooltip();
    EXPECT_NE(shown, nullptr);
    delete shown;
    delete g;
}

}  // namespace

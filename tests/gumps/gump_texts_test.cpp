// Gump texts by number from the language sections and the localized messages, and the tooltip
// they give the menu bar, read from language files written into a temporary install.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/file_manager.h"
#include "support/install_fixture.h"
#include "core/language_manager.h"
#include "support/gump_fixture.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_menubar.h"
#include "support/window_as.h"
#include "windows/skill_gump.h"
#include "mkdata/write_language.h"
#include "support/fake_clock.h"
#include "graphics/gump_art.h"

namespace {

std::u16string Text(const CWideString* s) {
    return s && s->GetText() ? std::u16string(s->GetText()) : std::u16string(u"<null>");
}

std::u16string Entry(const char* section, int32_t i) {
    const std::string s = std::string(section) + ":" + std::to_string(i);
    return std::u16string(s.begin(), s.end());
}

class GumpTexts : public testing::Test {
protected:
    void SetUp() override {
        install.write("language/langcode.iff", mkdata::BuildLanguageCodes({{"enu", 101, "English", "United States"}}));
        // Entry counts chosen so 5399 misses "gt_5000" (300 entries) and lands in "gt_4000".
        Section("gt_5000", 300);
        Section("gt_4000", 1400);
        Section("gt_2400", 46);
        Section("gt_0000", 20);
        Section("tooltips", 80);
        install.write("cliloc.enu", mkdata::BuildCliloc({{500123, "A localized gump text"}}));
        FileManager::startup();
        install.write("qx.cfg", "UserLanguageCodeString=enu\r\n");
        LanguageManager::startup();
        LanguageManager::preLoad();
    }
    void TearDown() override {
        LanguageManager::shutdown();
        FileManager::shutdown();
    }
    void Section(const char* name, int32_t count) {
        mkdata::LanguageSectionData d;
        d.name = name;
        for (int32_t i = 0; i < count; ++i) d.strings.push_back(Entry(name, i));
        install.write(std::string("language/") + name + ".enu", mkdata::BuildLanguageSection(d));
    }

    qxtest::CoreInstall core;
    qxtest::TempInstall& install = core.install;
    gumptest::GumpLayer layer;
};

TEST_F(GumpTexts, NumbersMapToTheirSectionByRange) {
    struct Case {
        int32_t number;
        std::u16string want;
    };
    const Case cases[] = {
        {5100, Entry("gt_5000", 100)},
        {5399, Entry("gt_4000", 1399)},  // beyond "gt_5000"'s entries: the next lower range
        {2443, Entry("gt_2400", 43)},
        {5, Entry("gt_0000", 5)},
        {100005, Entry("tooltips", 5)},
        {500123, u"A localized gump text"},
        {100090, u"<null>"},  // beyond the tooltips
        {500124, u"<null>"},  // no such localized message
        {2000, u"<null>"},    // "gt_2000" is missing and "gt_0000" is short
        {-1, u"<null>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(GetGumpText(c.number)), c.want) << c.number;
}

TEST_F(GumpTexts, TheMenuBarButtonsHaveTooltipsOfTheirOwnThatAPressSendsAway) {
    qxtest::FakeClock clock{1000};
    TheBackBuffer().Create(640, 480);
    CApp::session().inWorld = true;
    Options().disableMenubar = 0;
    // Opaque art for the bar's frame and its buttons.
    GumpArtTestSeam().size = [](int32_t id, int32_t& w, int32_t& h) {
        if (id == 2443 || id == 2445) {
            w = 60;
            h = 20;
            return true;
        }
        if (id >= 5054 && id <= 5062) {
            w = 10;
            h = 9;
            return true;
        }
        return false;
    };
    GumpArtTestSeam().pixel = [](int32_t, int32_t, int32_t) { return uint16_t(0x1234); };
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, false);
    CMenuBarGump* bar = CMenuBarGump::Current();
    ASSERT_NE(bar, nullptr);
    // The face the frame art would paint (the test install has no gump art).
    uint16_t* face = PixelBlockPixels(bar->frames[0]);
    std::fill(face, face + size_t(PixelBlockWidth(bar->frames[0])) * PixelBlockHeight(bar->frames[0]), uint16_t(1));
    // The radar button is the first one after the toggle, at x 30; its art is 2443, which it
    // shares with three other buttons, so its tooltip is a text of its own.
    MouseManager::SetPosition(40, 10);
    CGump* button = CGumpManager::GetGumpAt(40, 10, nullptr, false);
    ASSERT_NE(button, nullptr);
    CWideString tip;
    button->GetTooltipText(tip, 40, 10);
    EXPECT_EQ(Text(&tip), Entry("tooltips", CMenuBarGump::kFirstTooltip - 100000));
    // Every button has its own.
    std::vector<std::u16string> tips;
    for (CGump* g = bar->lastChild; g != nullptr; g = g->prevSibling) {
        if (g == bar->expand) continue;
        CWideString t;
        g->GetTooltipText(t, 0, 0);
        tips.push_back(Text(&t));
    }
    ASSERT_EQ(tips.size(), 7u);
    for (size_t i = 0; i < tips.size(); ++i)
        EXPECT_EQ(tips[i], Entry("tooltips", CMenuBarGump::kFirstTooltip - 100000 + int32_t(i)));

    EXPECT_EQ(gumpdraw::MakeTooltip(), nullptr);  // first seen now
    clock.advance(Options().toolTipPreDelay + 1);
    CGump* shown = gumpdraw::MakeTooltip();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->IsTooltipGump());
    EXPECT_GE(shown->x, 40) << "right of the pointer, past the cursor";
    EXPECT_EQ(shown->y, 10);
    delete shown;
    EXPECT_EQ(Text(&gumpdraw::ShownTooltipText()), Entry("tooltips", CMenuBarGump::kFirstTooltip - 100000));

    // A press sends it away for as long as the pointer stays on the button, however long.
    gumpdraw::DismissTooltip();
    clock.advance(10 * (Options().toolTipPreDelay + 1));
    EXPECT_EQ(gumpdraw::MakeTooltip(), nullptr);
    EXPECT_TRUE(gumpdraw::ShownTooltipText().isEmpty());
    MouseManager::SetPosition(50, 12);  // still the same button
    clock.advance(Options().toolTipPreDelay + 1);
    EXPECT_EQ(gumpdraw::MakeTooltip(), nullptr);
    // Off the bar and back: it comes again after the wait.
    MouseManager::SetPosition(300, 300);
    EXPECT_EQ(gumpdraw::MakeTooltip(), nullptr);
    MouseManager::SetPosition(40, 10);
    EXPECT_EQ(gumpdraw::MakeTooltip(), nullptr);
    clock.advance(Options().toolTipPreDelay + 1);
    CGump* again = gumpdraw::MakeTooltip();
    ASSERT_NE(again, nullptr);
    delete again;
    // Moved onto another button and pressed before any frame followed the pointer there: the
    // press counts for that button too.
    MouseManager::SetPosition(300, 300);
    EXPECT_EQ(gumpdraw::MakeTooltip(), nullptr);
    MouseManager::SetPosition(40, 10);
    gumpdraw::DismissTooltip();
    EXPECT_EQ(gumpdraw::MakeTooltip(), nullptr);
    clock.advance(10 * (Options().toolTipPreDelay + 1));
    EXPECT_EQ(gumpdraw::MakeTooltip(), nullptr);
    CApp::session().inWorld = false;
}

// The bar's buttons in the order they stand, left to right.
std::vector<CButtonGump*> BarButtons(CMenuBarGump* bar) {
    std::vector<CButtonGump*> out;
    for (CGump* g = bar->lastChild; g != nullptr; g = g->prevSibling)
        if (g != bar->expand) out.push_back(qxtest::WindowAs<CButtonGump>(g));
    return out;
}

TEST(MenuBarActions, ButtonsSendTheirRequestsForThePlayer) {
    gumptest::GumpLayer layer;
    gumptest::SentMessages sent;
    gumptest::ScopedPlayer player(0x1000);
    auto* pack = new CContainerObj(0x40000500, 0x0e75, 0);
    player->layers[21] = pack;
    CApp::session().inWorld = true;
    Options().disableMenubar = 0;
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, false);
    ASSERT_NE(CMenuBarGump::Current(), nullptr);
    const std::vector<CButtonGump*> buttons = BarButtons(CMenuBarGump::Current());
    ASSERT_EQ(buttons.size(), 7u);
    for (size_t i : {1u, 2u, 4u, 5u}) {
        buttons[i]->OnLButtonDown(1, 1);
        buttons[i]->OnLButtonUp(1, 1);
    }
    const auto all = sent.All();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], (std::vector<uint8_t>{0x06, 0x80, 0, 0x10, 0}));  // own paperdoll
    EXPECT_EQ(all[1], (std::vector<uint8_t>{0x06, 0x40, 0, 0x05, 0}));  // the backpack
    EXPECT_EQ(all[2][0], 0x34);                                         // skills of the player
    EXPECT_EQ(all[2][5], 5);
    EXPECT_EQ(all[2].back(), 0x00);
    EXPECT_TRUE(IsSkillGumpRequested());
    SetSkillGumpRequested(false);
    EXPECT_EQ(all[3][0], 0x9B);  // the help request
    player->layers[21] = nullptr;
    delete pack;
    CApp::session().inWorld = false;
}

}  // namespace

// The object help popup: whether help popups are wanted (the client's language), the server's
// help text 0xB7 shown at the pointer, the persistent and sticky settings, dragging, and the
// mouse manager keeping a dragged popup open.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/install_fixture.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "core/language_manager.h"
#include "graphics/unicode_font.h"
#include "support/control_fixture.h"
#include "support/gump_fixture.h"
#include "mkdata/graphics_encode.h"
#include "gumps/text_popup_gump.h"
#include "mkdata/write_language.h"
#include "app/handlers/help_text_handler.h"
#include "net/packet_buffer.h"
#include "support/report_capture.h"
#include "windows/desktop_layout.h"

namespace {

// 0xB7 for `serial` with the text (UTF-16, network order, terminated), cut to `cut` bytes when
// that is not 0.
std::vector<uint8_t> HelpText(uint32_t serial, const std::u16string& text, size_t cut = 0) {
    std::vector<uint8_t> m = {0xB7,           0, 0, uint8_t(serial >> 24), uint8_t(serial >> 16), uint8_t(serial >> 8),
                              uint8_t(serial)};
    for (char16_t c : text) {
        m.push_back(uint8_t(c >> 8));
        m.push_back(uint8_t(c));
    }
    m.push_back(0);
    m.push_back(0);
    if (cut != 0) m.resize(cut);
    // Handlers get the length in host order, as the receive path leaves it.
    WriteHostWord(m.data() + 1, uint16_t(m.size()));
    return m;
}

// Unicode fonts whose every printable character is a solid block.
std::vector<uint8_t> BlockFont() {
    std::map<uint16_t, mkdata::UniGlyph> glyphs;
    for (char16_t c = u'!'; c <= u'~'; ++c) {
        mkdata::UniGlyph g{1, 2, 5, 9, {}};
        for (int r = 0; r < 9; ++r) g.rows.push_back(0xF8);
        glyphs[c] = g;
    }
    return mkdata::EncodeUnifont(glyphs);
}

struct PopupFixture : testing::Test {
    std::vector<uint8_t> font = BlockFont();
    qxtest::CoreInstall core;
    gumptest::ControlLayer layer;  // the install's gump art: the edges and the scroll bar have their sizes
    gumptest::ScopedPlayer player{0x1000};

    PopupFixture() {
        core.install.write("language/langcode.iff",
                           mkdata::BuildLanguageCodes({{"enu", 101, "English", "United States"},
                                                       {"eng", 102, "eNGLISH", "United Kingdom"},
                                                       {"fra", 103, "French", "France"}}));
        FileManager::startup();
        UnicodeResetFonts();
        for (int f = 0; f <= 2; ++f) UnicodeSetFontData(f, font.data(), font.size());
        PopupHelp::Reset();
        Config().popupHelpActive = 0;
    }
    ~PopupFixture() override {
        LanguageManager::shutdown();
        FileManager::shutdown();
        UnicodeResetFonts();
        PopupHelp::Reset();
        Config().popupHelpActive = 0;
    }
    // The language the configuration file asks for; the next start of the language manager reads it.
    void Language(const char* code) {
        LanguageManager::shutdown();
        core.install.write("qx.cfg", std::string("UserLanguageCodeString=") + code + "\r\n");
        ResetLanguageCheck();
    }
    static CTextPopupGump* Popup() { return GumpCast<CTextPopupGump>(CGumpManager::GetHelpTextGump()); }
};

TEST_F(PopupFixture, TheLanguageDecidesOnceWhetherHelpPopupsAreWanted) {
    struct Case {
        const char* code;
        bool configured;  // the configuration's PopupHelpEnabled directive was read
        uint8_t before, after;
    };
    const Case cases[] = {
        {"enu", false, 1, 0}, {"eng", false, 1, 0},  // "English" in any case
        {"fra", false, 0, 1}, {"enu", true, 0, 0},  {"fra", true, 0, 0},
    };
    for (const Case& c : cases) {
        Language(c.code);
        Config().popupHelpActive = c.configured ? 1 : 0;
        Options().popupHelpEnabled = c.before;
        CheckLanguageIsEnglish();
        EXPECT_EQ(Options().popupHelpEnabled, c.after) << c.code << (c.configured ? " configured" : "");
        Options().popupHelpEnabled = 7;
        CheckLanguageIsEnglish();
        EXPECT_EQ(Options().popupHelpEnabled, 7) << "later calls do nothing";
    }
}

TEST_F(PopupFixture, HelpTextOpensAPopupCentredOnThePointer) {
    Language("fra");
    MouseManager::SetPosition(300, 200);
    HandleHelpText(HelpText(0x1000, u"A fine hat").data());
    CTextPopupGump* popup = Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Text(), u"A fine hat");
    EXPECT_EQ(popup->width, 160);
    EXPECT_EQ(popup->height, 100);
    EXPECT_EQ(popup->x, 300 - 80);
    EXPECT_EQ(popup->y, 200 - 50);
    EXPECT_TRUE(popup->IsChatWidget());
    EXPECT_FALSE(popup->HasTransparency());

    // Persistent: a second text leaves the open popup alone; otherwise it replaces it.
    HandleHelpText(HelpText(0x1000, u"Another").data());
    EXPECT_EQ(Popup(), popup);
    EXPECT_EQ(popup->Text(), u"A fine hat");
    Options().popupHelpPersistant = 0;
    HandleHelpText(HelpText(0x1000, u"Another").data());
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->Text(), u"Another");
    delete Popup();
    EXPECT_EQ(CGumpManager::GetHelpTextGump(), nullptr) << "the destructor forgets it";
}

TEST_F(PopupFixture, NothingIsShownForUnknownObjectsMalformedMessagesOrEnglish) {
    Language("fra");
    HandleHelpText(HelpText(0x2222, u"who").data());
    EXPECT_EQ(Popup(), nullptr);
    {
        qxtest::ReportCapture reports;
        HandleHelpText(HelpText(0x1000, u"", 6).data());
        EXPECT_EQ(Popup(), nullptr);
        EXPECT_TRUE(reports.contains("HandleHelpText: malformed message"));
    }
    // An odd last byte is left; a text without terminator runs to the end.
    HelpTextMsg::HelpText decoded;
    std::vector<uint8_t> odd = HelpText(0x1000, u"ab", 11);
    odd.push_back(0x41);
    WriteHostWord(odd.data() + 1, uint16_t(odd.size()));
    ASSERT_TRUE(HelpTextMsg::DecodeHelpText(odd.data(), decoded));
    EXPECT_EQ(decoded.text, u"ab");
    Language("enu");
    HandleHelpText(HelpText(0x1000, u"hello").data());
    EXPECT_EQ(Popup(), nullptr);
}

TEST_F(PopupFixture, AStickyPopupOpensWhereTheLastOneWasDragged) {
    Language("fra");
    Options().popupHelpPersistant = 0;
    Options().popupHelpSticky = 1;
    MouseManager::SetPosition(300, 200);
    HandleHelpText(HelpText(0x1000, u"first").data());
    CTextPopupGump* popup = Popup();
    ASSERT_NE(popup, nullptr);
    popup->OnLButtonDown(10, 10);
    popup->HandleMouseDrag(-30, 40);  // moved by (-40, 30)
    popup->OnLButtonUp(-30, 40);
    const int32_t x = popup->x, y = popup->y;
    HandleHelpText(HelpText(0x1000, u"second").data());
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->Text(), u"second");
    EXPECT_EQ(Popup()->x, x);
    EXPECT_EQ(Popup()->y, y);
    int32_t rx = 0, ry = 0;
    PopupHelp::GetRememberedPosition(rx, ry);
    EXPECT_EQ(rx, x);
    EXPECT_EQ(ry, y);
    // The options window's side effects reach the popup's own settings.
    PopupHelp::SetSticky(0);
    EXPECT_EQ(Options().popupHelpSticky, 0);
    PopupHelp::SetTextColour(0x801F);
    EXPECT_EQ(PopupHelp::TextColour(), 0x001F);
    PopupHelp::SetFont(9);
    EXPECT_EQ(PopupHelp::Font(), 2);
}

TEST_F(PopupFixture, TheStickyPlaceIsTheOneTheDesktopFileKeeps) {
    Language("fra");
    Options().popupHelpPersistant = 0;
    Options().popupHelpSticky = 1;
    DesktopLayout::Reset();
    // The player's desktop file from the last session: its one record is the popup's place.
    std::vector<uint8_t> file = {0x00, 0x10, 0x00, 0x00, 9, 70, 0, 0, 0, 80, 0, 0, 0};
    DesktopLayout::LoadDesktop(file);
    MouseManager::SetPosition(300, 200);
    HandleHelpText(HelpText(0x1000, u"first").data());
    CTextPopupGump* popup = Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->x, 70);
    EXPECT_EQ(popup->y, 80);

    // Dragged elsewhere, the new place is what the next desktop file holds, as its last record.
    popup->OnLButtonDown(10, 10);
    popup->HandleMouseDrag(50, 30);  // moved by (40, 20)
    popup->OnLButtonUp(50, 30);
    EXPECT_EQ(popup->x, 110);
    EXPECT_EQ(popup->y, 100);
    const std::vector<uint8_t> saved = DesktopLayout::BuildDesktop();
    ASSERT_GE(saved.size(), 9u);
    const std::vector<uint8_t> last(saved.end() - 9, saved.end());
    EXPECT_EQ(last, (std::vector<uint8_t>{9, 110, 0, 0, 0, 100, 0, 0, 0}));
    DesktopLayout::Reset();
}

TEST_F(PopupFixture, TheMouseManagerKeepsADraggedPopupOpen) {
    Language("fra");
    MouseManager::SetPosition(300, 200);
    HandleHelpText(HelpText(0x1000, u"drag me").data());
    CTextPopupGump* popup = Popup();
    ASSERT_NE(popup, nullptr);
    popup->OnLButtonDown(5, 5);
    MouseManager::SetPosition(10, 10);  // outside, while dragging
    MouseManager::UpdateHelpHovering();
    EXPECT_EQ(Popup(), popup);
    popup->OnLButtonUp(5, 5);
    MouseManager::UpdateHelpHovering();
    EXPECT_EQ(Popup(), nullptr);
}

TEST_F(PopupFixture, ScrollingStaysWithinTheText) {
    Language("fra");
    std::u16string longText;
    for (int i = 0; i < 40; ++i) longText += u"many words of help ";
    HandleHelpText(HelpText(0x1000, longText).data());
    CTextPopupGump* popup = Popup();
    ASSERT_NE(popup, nullptr);
    ChatTextBox* box = popup->textBox;
    ASSERT_GT(box->scrollRange, 0) << "the text is taller than the box";
    EXPECT_EQ(box->scrollPos, 0) << "opens at the top";
    popup->ScrollStep(0, popup->scrollBar);  // up, already at the top
    EXPECT_EQ(box->scrollPos, 0);
    popup->ScrollStep(1, popup->scrollBar);
    EXPECT_EQ(box->scrollPos, std::min(ChatTextBox::kScrollStep, box->scrollRange));
    popup->ThumbMoved(5, 0, popup->scrollBar);  // no range: ignored
    EXPECT_EQ(box->scrollPos, std::min(ChatTextBox::kScrollStep, box->scrollRange));
    popup->ThumbMoved(10, 10, popup->scrollBar);
    EXPECT_EQ(box->scrollPos, box->scrollRange);
    for (int i = 0; i < 200; ++i) popup->ScrollStep(1, popup->scrollBar);
    EXPECT_EQ(box->scrollPos, box->scrollRange);
}

// The popup is made of the chat widgets: the text box, the scroll bar and the four edges lie
// inside it as the edge and scroll-bar art measure, and a press on any of them starts a drag.
TEST_F(PopupFixture, ThePopupIsBuiltFromTheChatWidgets) {
    Language("fra");
    MouseManager::SetPosition(300, 200);
    HandleHelpText(HelpText(0x1000, u"A fine hat").data());
    CTextPopupGump* popup = Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(GumpCast<ChatWidget>(static_cast<CGump*>(popup)), nullptr);
    int count = 0;
    for (CGump* child = popup->firstChild; child != nullptr; child = child->nextSibling) {
        ++count;
        EXPECT_NE(GumpCast<ChatWidget>(child), nullptr);
        EXPECT_EQ(GumpCast<ChatWidget>(child)->OwnerWidget(), popup);
        EXPECT_GE(child->x, 0);
        EXPECT_GE(child->y, 0);
        EXPECT_LE(child->x + child->width, popup->width) << child->nameTag;
        EXPECT_LE(child->y + child->height, popup->height) << child->nameTag;
    }
    EXPECT_EQ(count, 6);
    ASSERT_NE(popup->textBox, nullptr);
    EXPECT_EQ(popup->textBox->Lines().size(), 1u);
    EXPECT_EQ(popup->textBox->Lines().front().colour, PopupHelp::TextColour());
    EXPECT_EQ(popup->textBox->x, popup->scrollBar->x + popup->scrollBar->width);
    EXPECT_EQ(popup->topEdge->y, 0);
    EXPECT_EQ(popup->bottomEdge->y + popup->bottomEdge->height, popup->height);
    EXPECT_EQ(popup->rightEdge->x + popup->rightEdge->width, popup->width);

    // A press on the text box reaches the popup (in its coordinates) and drags it.
    const int32_t x0 = popup->x, y0 = popup->y;
    ChatTextBox* box = popup->textBox;
    box->OnLButtonDown(4, 4);
    EXPECT_EQ(popup->dragging, 1);
    box->HandleMouseDrag(14, 24);
    box->OnLButtonUp(14, 24);
    EXPECT_EQ(popup->dragging, 0);
    EXPECT_EQ(popup->x, x0 + 10);
    EXPECT_EQ(popup->y, y0 + 20);
    delete popup;
    EXPECT_EQ(CGumpManager::GetHelpTextGump(), nullptr);
}

}  // namespace

// The UTF-16 text field: typing, limits, editing keys, scrolling, the fixed-width refusal, the
// caret that follows the keyboard focus and the notices to the owner.
#include <gtest/gtest.h>

#include <string>

#include "support/control_fixture.h"
#include "graphics/unicode_font.h"
#include "gumps/unicode_input.h"

namespace {

using gumptest::AddParent;
using gumptest::ControlLayer;
using gumptest::RecordingParent;

struct UnicodeInputTest : ::testing::Test {
    ControlLayer layer;
    RecordingParent* parent = nullptr;
    void SetUp() override { parent = AddParent(50, 50, 300, 100); }

    // Builds a field 22 high without art, hangs it under the shared parent and, unless told
    // otherwise, gives it the focus. The focus is set only after the gump manager has the field.
    CUnicodeInputControlGump* Add(int32_t maxLength, int32_t width = 200, bool focus = true) {
        auto* c = new CUnicodeInputControlGump(CUnicodeInputControlGump::NoArt{}, 10, 10, parent, width, 22, maxLength,
                                               902, true);
        CGumpManager::AddGump(c, parent, 1);
        if (focus) CGumpManager::SetFocus(c);
        return c;
    }
    // Hands the keys straight to the control, so the text arrives whether or not the field has the
    // focus.
    static void Type(CGump* c, const std::u16string& keys) {
        for (char16_t k : keys) c->HandleKey(k);
    }
    // Counts the notices the parent has recorded under this name. The fields of one test share the
    // parent, so the tests compare counts before and after a key.
    size_t Count(const char* what) const { return parent->Count(what); }
    // Counts the pixels of the first frame that are not 0. A caret or other glyphs change the
    // number, which lets a test see a redraw without knowing the font's shapes.
    static int32_t Ink(CUnicodeInputControlGump* c) {
        uint16_t* px = PixelBlockPixels(c->frames[0]);
        int32_t n = 0;
        for (int32_t i = 0; i < c->width * c->height; ++i) n += px[i] != 0;
        return n;
    }
};

TEST_F(UnicodeInputTest, TypingEditsAtTheCaretWithinTheLimit) {
    CUnicodeInputControlGump* c = Add(5);
    Type(c, u"abc");
    // The caret goes from 3 to 2, so the X lands between b and c and the caret follows it back to
    // 3.
    c->HandleKey(0xE025);  // Left
    Type(c, u"X");
    EXPECT_EQ(std::u16string(c->GetText()), u"abXc");
    EXPECT_EQ(c->caret, 3);
    Type(c, u"Y");
    // Taken when the text already holds its five characters, so a notice for the refused Z would
    // show as one more.
    const size_t before = Count("changed");
    Type(c, u"Z");
    EXPECT_EQ(std::u16string(c->GetText()), u"abXYc") << "full: refused";
    EXPECT_EQ(Count("changed"), before) << "and the owner hears nothing";
    c->HandleKey(0xE024);  // Home
    EXPECT_EQ(c->caret, 0);
    c->HandleKey(0xE02E);  // Delete removes the character after the caret
    EXPECT_EQ(std::u16string(c->GetText()), u"bXYc");
    EXPECT_EQ(c->caret, 0);
    // The text is not empty but the caret stands at its start. This differs from the empty field
    // at the end of the test, where the same key sends no notice.
    const size_t beforeBack = Count("changed");
    c->HandleKey(8);
    EXPECT_EQ(std::u16string(c->GetText()), u"bXYc") << "Backspace at 0 removes nothing";
    EXPECT_EQ(Count("changed"), beforeBack + 1) << "but still tells the owner";
    c->HandleKey(0xE023);  // End
    EXPECT_EQ(c->caret, 4);
    c->HandleKey(8);
    EXPECT_EQ(std::u16string(c->GetText()), u"bXY");

    CUnicodeInputControlGump* empty = Add(5);
    const size_t none = Count("changed");
    empty->HandleKey(8);
    empty->HandleKey(0xE02E);
    EXPECT_EQ(Count("changed"), none) << "an empty text: nothing at all";
}

TEST_F(UnicodeInputTest, FiltersAndNoticeKeys) {
    CUnicodeInputControlGump* c = Add(20);
    c->HandleKey(1);
    // Cut down to 16 bits this would be 0x41, the letter A, so the length of 0 below shows that it
    // is refused and not shortened.
    c->HandleKey(0x10041);  // beyond 16 bits
    c->HandleKey(0xE099);   // an unknown navigation key
    EXPECT_EQ(c->TextLength(), 0);
    c->alphanumericOnly = 1;
    Type(c, u"a-1 B!");
    EXPECT_EQ(std::u16string(c->GetText()), u"a1B");
    // Tab, Enter and Escape become notices and leave the text alone. They get through even while
    // only letters and digits are accepted.
    c->HandleKey(9);
    c->HandleKey(13);
    c->HandleKey(27);
    EXPECT_EQ(Count("tab"), 1u);
    EXPECT_EQ(Count("enter"), 1u);
    EXPECT_EQ(Count("escape"), 1u);
    // A disabled field drops the typed letters and the Enter notice alike, so the count stays at
    // the 1 from before.
    c->disabled = 1;
    Type(c, u"zz");
    c->HandleKey(13);
    EXPECT_EQ(std::u16string(c->GetText()), u"a1B");
    EXPECT_EQ(Count("enter"), 1u);
    // Text written by the owner is cut to the limit.
    CUnicodeInputControlGump* d = Add(4);
    d->SetText(u"abcdefgh");
    EXPECT_EQ(std::u16string(d->GetText()), u"abcd");
    // The limit asked for is beyond what a field can hold, so the 500 characters are cut at
    // kMaxText instead.
    CUnicodeInputControlGump* big = Add(100000);
    const std::u16string longText(500, u'q');
    big->SetText(longText.c_str());
    EXPECT_EQ(big->TextLength(), CUnicodeInputControlGump::kMaxText);
}

TEST_F(UnicodeInputTest, NarrowFieldScrollsToKeepTheCaretVisible) {
    CUnicodeInputControlGump* c = Add(100, 60);
    Type(c, std::u16string(40, u'm'));
    EXPECT_GT(c->firstVisible, 0);
    const int32_t first = c->firstVisible;
    // Left is pressed until the view moves. The bound of 100, more than the 40 characters typed,
    // ends the loop if it never does.
    for (int i = 0; i < 100 && c->firstVisible == first; ++i) c->HandleKey(0xE025);
    EXPECT_EQ(c->caret, first - 1);
    // If the first visible character was 30, the caret is now at 29 and the view starts at 22;
    // below 8 it stops at 0.
    EXPECT_EQ(c->firstVisible, std::max(first - 8, 0)) << "Left past the view steps back 8 at once";
    c->HandleKey(0xE024);
    EXPECT_EQ(c->firstVisible, 0);
}

TEST_F(UnicodeInputTest, FixedWidthRefusesWhatWouldNotFit) {
    CUnicodeInputControlGump* c = Add(100, 60);
    c->fixedWidth = 1;
    Type(c, std::u16string(40, u'm'));
    EXPECT_EQ(c->firstVisible, 0) << "never scrolls";
    // The underscore stands for the room that must stay free behind the text. Text and underscore
    // together have to remain under 60 - 6 = 54 pixels.
    const std::u16string probe = std::u16string(c->GetText()) + u"_";
    // The width depends on the font selected at the time, so the font is chosen before anything is
    // measured.
    UnicodeSetFont(1);
    EXPECT_LT(UnicodeStringWidth(probe.c_str()), 60 - 6);
    const std::u16string more = std::u16string(c->GetText()) + u"m_";
    EXPECT_GE(UnicodeStringWidth(more.c_str()), 60 - 6) << "one more would have reached the edge";
    EXPECT_GT(c->TextLength(), 0);
}

TEST_F(UnicodeInputTest, CaretShowsOnlyWithTheFocus) {
    CUnicodeInputControlGump* c = Add(20);
    Type(c, u"ab");
    const int32_t focused = Ink(c);
    CGumpManager::KillFocus();
    const int32_t unfocused = Ink(c);
    EXPECT_LT(unfocused, focused) << "losing the focus redraws the field without its caret";
    EXPECT_GT(unfocused, 0);
    // Setting the flag draws nothing by itself, so the field is redrawn before its pixels are
    // counted again.
    c->passwordMask = 1;
    c->Redraw();
    EXPECT_NE(Ink(c), unfocused) << "shown as asterisks";
}

TEST_F(UnicodeInputTest, ClicksFocusAndDoubleClicksReachTheOwner) {
    CUnicodeInputControlGump* c = Add(20, 200, false);
    c->SetText(u"hello");
    c->Redraw();
    // The field was added without the focus, so it is this press that brings it. At x = 1 the
    // caret goes before the first letter.
    c->OnLButtonDown(1, 5);
    EXPECT_EQ(CGumpManager::GetFocusGump(), c);
    EXPECT_EQ(c->caret, 0);
    c->OnLButtonUp(1, 5);
    c->OnLButtonDown(190, 5);
    EXPECT_EQ(c->caret, 5) << "past the text: its end";
    c->OnLButtonUp(190, 5);
    EXPECT_EQ(Count("clicked"), 2u);
    // Both presses are reported but only one of the two releases, so these notices do not come in
    // pairs.
    EXPECT_EQ(Count("released"), 1u);
}

}  // namespace

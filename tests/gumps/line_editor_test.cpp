// The editing both one-line text fields share, run as one table of cases against the 8-bit
// field and the UTF-16 field, as a user types into them: inserting, erasing, caret moves, the
// length limit and the view that follows the caret. The editor alone is checked for the view
// arithmetic with a measure of fixed widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/control_fixture.h"
#include "gumps/gump_input.h"
#include "gumps/line_editor.h"
#include "gumps/unicode_input.h"

namespace {

using gumptest::AddParent;
using gumptest::ControlLayer;
using gumptest::RecordingParent;

// What the typed tests need of a field.
struct EightBitField {
    using Control = CInputControlGump;
    static constexpr int32_t kCapacity = CInputControlGump::kMaxText;
    static Control* Make(CGump* parent, int32_t limit, int32_t width) {
        auto* c = new CInputControlGump(10, 10, parent, width, 20, kInputText, limit, 1, 0, true, false, false);
        CGumpManager::AddGump(c, parent, 1);
        return c;
    }
    static void Set(Control* c, const std::u16string& text) {
        c->SetText(std::string(text.begin(), text.end()).c_str());
    }
    static std::u16string Text(const Control* c) {
        const std::string s = c->GetText();
        return std::u16string(s.begin(), s.end());
    }
    static int32_t FirstVisible(const Control* c) { return c->scrollStart; }
};

struct UnicodeField {
    using Control = CUnicodeInputControlGump;
    static constexpr int32_t kCapacity = CUnicodeInputControlGump::kMaxText;
    static Control* Make(CGump* parent, int32_t limit, int32_t width) {
        auto* c = new CUnicodeInputControlGump(CUnicodeInputControlGump::NoArt{}, 10, 10, parent, width, 22, limit, 902,
                                               true);
        CGumpManager::AddGump(c, parent, 1);
        return c;
    }
    static void Set(Control* c, const std::u16string& text) { c->SetText(text.c_str()); }
    static std::u16string Text(const Control* c) { return c->GetText(); }
    static int32_t FirstVisible(const Control* c) { return c->firstVisible; }
};

template <class Field>
struct SharedEditingTest : ::testing::Test {
    ControlLayer layer;
    RecordingParent* parent = nullptr;
    void SetUp() override { parent = AddParent(50, 50, 300, 100); }

    typename Field::Control* Add(int32_t limit, int32_t width = 200) {
        auto* c = Field::Make(parent, limit, width);
        CGumpManager::SetFocus(c);
        return c;
    }
    size_t Changes() const { return parent->Count("changed"); }
};

using Fields = ::testing::Types<EightBitField, UnicodeField>;
TYPED_TEST_SUITE(SharedEditingTest, Fields);

constexpr uint32_t kHome = editkey::kHome, kEnd = editkey::kEnd, kLeft = editkey::kLeft, kRight = editkey::kRight,
                   kUp = editkey::kUp, kDown = editkey::kDown, kBack = editkey::kBackspace, kDel = editkey::kDelete;

struct EditCase {
    const char* what;
    const char16_t* start;  // set by the owner first: the caret stands at its end
    int32_t limit;
    std::vector<uint32_t> keys;
    const char16_t* text;
    int32_t caret;
    size_t changes;  // notices the parent hears from the keys
};

const EditCase kCases[] = {
    {"typing appends", u"", 10, {'a', 'b', 'c'}, u"abc", 3, 3},
    {"typing goes in at the caret", u"abc", 10, {kLeft, 'X'}, u"abXc", 3, 1},
    {"a full field takes nothing and says nothing", u"abcde", 5, {'Z', kHome, 'Z'}, u"abcde", 0, 0},
    {"a limit of 0 takes nothing", u"", 0, {'a'}, u"", 0, 0},
    {"a negative limit takes nothing", u"", -3, {'a'}, u"", 0, 0},
    {"Backspace takes the character before the caret", u"abcd", 10, {kLeft, kLeft, kBack}, u"acd", 1, 1},
    {"Backspace at the end", u"abcd", 10, {kBack, kBack}, u"ab", 2, 2},
    {"Backspace at the start removes nothing but is heard", u"abc", 10, {kHome, kBack}, u"abc", 0, 1},
    {"Delete takes the character after the caret", u"abc", 10, {kHome, kDel}, u"bc", 0, 1},
    {"Delete at the end does nothing at all", u"abc", 10, {kDel}, u"abc", 3, 0},
    {"an empty text erases nothing and says nothing", u"", 10, {kBack, kDel}, u"", 0, 0},
    {"Home and End", u"abc", 10, {kHome, kRight, kEnd}, u"abc", 3, 0},
    {"Left stops at the start", u"ab", 10, {kLeft, kLeft, kLeft}, u"ab", 0, 0},
    {"Right stops at the end", u"ab", 10, {kHome, kRight, kRight, kRight}, u"ab", 2, 0},
    {"Up and Down leave the caret", u"ab", 10, {kLeft, kUp, kDown}, u"ab", 1, 0},
    {"edits after moves", u"hello", 10, {kHome, kRight, kDel, 'a', kEnd, kBack, 'p'}, u"hallp", 5, 4},
    {"a deleted character frees room under the limit", u"abc", 3, {'d', kBack, 'd'}, u"abd", 3, 2},
};

TYPED_TEST(SharedEditingTest, EditingKeysOnTheTable) {
    for (const EditCase& k : kCases) {
        SCOPED_TRACE(k.what);
        auto* c = this->Add(k.limit);
        TypeParam::Set(c, k.start);
        const size_t before = this->Changes();
        for (uint32_t key : k.keys) c->HandleKey(key);
        EXPECT_EQ(TypeParam::Text(c), std::u16string(k.text));
        EXPECT_EQ(c->caret, k.caret);
        EXPECT_EQ(this->Changes() - before, k.changes);
        delete c;
    }
}

TYPED_TEST(SharedEditingTest, TheOwnersTextIsCutToTheLimitAndTheBuffer) {
    auto* c = this->Add(4);
    TypeParam::Set(c, u"abcdefgh");
    EXPECT_EQ(TypeParam::Text(c), u"abcd");
    EXPECT_EQ(c->caret, 4);
    auto* big = this->Add(100000, 5000);
    TypeParam::Set(big, std::u16string(500, u'q'));
    EXPECT_EQ(big->TextLength(), TypeParam::kCapacity);
    TypeParam::Set(big, u"");
    for (int i = 0; i < 300; ++i) big->HandleKey('a');
    EXPECT_EQ(big->TextLength(), TypeParam::kCapacity) << "typing stops at the buffer too";
}

TYPED_TEST(SharedEditingTest, ANarrowFieldScrollsToKeepTheCaretInView) {
    auto* c = this->Add(100, 60);
    for (int i = 0; i < 40; ++i) c->HandleKey('m');
    const int32_t first = TypeParam::FirstVisible(c);
    ASSERT_GT(first, 0) << "typing past the edge moved the view";
    for (int i = 0; i < 100 && TypeParam::FirstVisible(c) == first; ++i) c->HandleKey(kLeft);
    EXPECT_EQ(c->caret, first - 1);
    EXPECT_EQ(TypeParam::FirstVisible(c), std::max(first - 8, 0)) << "Left past the view steps back 8 at once";
    c->HandleKey(kEnd);
    EXPECT_GE(TypeParam::FirstVisible(c), first) << "End brings the caret back into view";
    c->HandleKey(kHome);
    EXPECT_EQ(TypeParam::FirstVisible(c), 0);
    EXPECT_EQ(c->caret, 0);
}

// Every character is ten pixels wide.
class TenPixels : public TextMeasure<char> {
public:
    int32_t CharsThatFit(const char* text, int32_t room) const override {
        int32_t n = 0;
        while (text[n] != 0 && (n + 1) * 10 <= room) ++n;
        return n;
    }
    int32_t Width(int32_t count, const char*) const override { return 10 * count; }
    int32_t CharWidth(char) const override { return 10; }
};

TEST(LineEditorTest, TheViewMovesJustFarEnoughForTheCaret) {
    struct Case {
        int32_t caret, firstVisible, room;
        int32_t expected;
    };
    const Case cases[] = {
        {8, 0, 50, 3},    // five fit, three more to show
        {5, 0, 50, 0},    // the caret just after the fifth: in view
        {4, 2, 50, 2},    // in view already
        {12, 0, 50, 7},   // the caret at the end
        {12, 0, 0, 11},   // no room: the view stops before the last character
        {3, 9, 50, 9},    // a view past the caret is left to StepBackView
        {2, 40, 50, 12},  // a view past the end is held to it
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "caret " << k.caret << " view " << k.firstVisible << " room " << k.room);
        char text[16] = "abcdefghijkl";
        int32_t caret = k.caret, firstVisible = k.firstVisible;
        LineEditor<char> editor(text, 15, caret, firstVisible);
        editor.KeepCaretInView(text, k.room, TenPixels());
        EXPECT_EQ(firstVisible, k.expected);
    }
}

TEST(LineEditorTest, TheBufferIsNeverWrittenPastItsCapacity) {
    // Room for three and the terminator; the byte after it must stay.
    char16_t text[5] = {u'a', u'b', u'c', 0, u'!'};
    int32_t caret = 1, firstVisible = 0;
    LineEditor<char16_t> editor(text, 3, caret, firstVisible);
    EXPECT_FALSE(editor.Insert(u'x', 100));
    editor.Set(u"wxyz", 100);
    EXPECT_EQ(std::u16string(text), u"wxy");
    EXPECT_EQ(caret, 3);
    EXPECT_EQ(text[4], u'!');
    editor.Set(nullptr, 100);
    EXPECT_EQ(editor.Length(), 0);
    EXPECT_EQ(caret, 0);
}

}  // namespace

// The entries of the server-described dialogs against a dialog built by the real layout parser:
// walking the element tree through its links, the fields of every element, the HTML element's
// text and box, and the reply button press that answers the server and closes the dialog.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/control_fixture.h"
#include "automation/hive_blocks.h"
#include "core/hive_handles.h"
#include "gumps/generic_gump.h"
#include "gumps/html_box.h"
#include "support/fake_clock.h"
#include "test_stubs_gumps_request.h"

namespace {

using E = GenericGumpElement;
using stubtest::Call;
using stubtest::kDone;
using stubtest::kRefused;
using stubtest::Request;
using stubtest::Word;
using stubtest::Words;

// Builds one dialog from this layout text with the real GenericGump constructor, then reads it
// back by handle through the numbered entries and compares the answers with the object's own
// fields. The fixture resets the shared handle and block tables around each test and captures what
// the dialog sends. Elements are reached from the root through their links. Pressing the reply
// button ends the dialog, and from then on handles taken earlier must be refused.
constexpr const char* kLayout =
    "{page 0}{resizepic 0 0 2100 300 260}{button 10 10 2000 2001 1 0 7}"
    "{group 4}{checkbox 10 40 2010 2011 1 31}{radio 30 40 2010 2011 0 32}{group 0}"
    "{textentry 10 70 120 20 33 5 1}"
    "{page 1}{text 10 100 55 0}{htmlgump 10 130 150 60 2 1 0}"
    "{page 2}{button 10 220 2000 2001 0 1 0}";

class GenericGumpStubs : public ::testing::Test {
protected:
    // The art is in place before the constructor parses the layout, which names it by number: 2100
    // for the background, 2000 and 2001 for the buttons, 2010 and 2011 for the checkbox and the
    // radio.
    void SetUp() override {
        HiveHandles::Reset();
        HiveBlocks::Reset();
        gumptest::MakeBackBuffer(640, 480, 0);
        layer.PutArt(2000, 20, 10, 0x001F);
        layer.PutArt(2001, 20, 10, 0x03E0);
        layer.PutArt(2010, 12, 12, 0x4210);
        layer.PutArt(2011, 12, 12, 0x7C00);
        layer.PutArt(2100, 10, 10, 0x2108);
        ResetGenericGumpMousePoint();
        // Layout numbers index these three texts: the text element takes 0, the text entry 1 and
        // the HTML element 2. No AddGump call follows, yet Open() expects to find the dialog, so
        // the constructor itself has to put it in the manager's list.
        dialog = new GenericGump(40, 50, kLayout, {u"zero", u"entry text", u"<b>Bold</b> words"}, 0x1234, 77);
    }
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        HiveHandles::Reset();
        HiveBlocks::Reset();
    }
    static uint32_t H(const CGump* g) { return HiveHandleOf(g); }
    static uint32_t H(const GenericGumpElement* e) { return HiveHandleOf(e); }
    // Compares addresses only and does not read through dialog, so it can still be asked after the
    // dialog was destroyed.
    bool Open() const {
        for (CGump* t = CGumpManager::GetFrontGump(); t != nullptr; t = t->nextSibling)
            if (t == dialog) return true;
        return false;
    }
    std::vector<std::vector<uint8_t>> Replies() const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& m : sent.All())
            if (m[0] == 0xB1) out.push_back(m);
        return out;
    }

    qxtest::FakeClock clock{50000};
    gumptest::ControlLayer layer;
    gumptest::SentMessages sent;
    GenericGump* dialog = nullptr;
};

// Pre-order through the stubs: the first child (80) when there is one, else the next (81) of
// the element or of the nearest ancestor (69) that has one.
std::vector<uint32_t> WalkThroughStubs(uint32_t root) {
    std::vector<uint32_t> out;
    uint32_t e = root;
    // The cap ends the walk if the links form a ring. It also ends one that went wrong, because
    // Word gives 0xDEADBEEF for a refused request and that is not zero.
    while (e != 0 && out.size() < 100) {
        out.push_back(e);
        if (uint32_t child = Word(80, e)) {
            e = child;
            continue;
        }
        uint32_t at = e;
        // Cleared before the climb, so the outer loop ends when no ancestor has a next. From a
        // last child the climb tries the child itself, then its parent, and takes the parent's
        // next.
        e = 0;
        while (at != 0) {
            if (uint32_t next = Word(81, at)) {
                e = next;
                break;
            }
            at = Word(69, at);
        }
    }
    return out;
}

TEST_F(GenericGumpStubs, TheTreeWalkedThroughTheLinksIsTheParsedTree) {
    const std::vector<E*> all = dialog->AllElements();
    // The layout has eight elements: a background, two buttons, a checkbox, a radio, a text entry,
    // a text and an HTML area. Without this floor two empty lists would compare equal.
    ASSERT_GE(all.size(), 8u);
    std::vector<uint32_t> expected;
    for (E* e : all) expected.push_back(H(e));
    const uint32_t root = Word(153, H(dialog));
    EXPECT_EQ(root, H(dialog->root));
    EXPECT_EQ(WalkThroughStubs(root), expected);
}

TEST_F(GenericGumpStubs, EveryElementFieldComesFromItsOwnRow) {
    struct Row {
        int32_t entry;
        std::function<uint32_t(const E&)> field;
    };
    // Each row pairs an entry with a direct read of the field it must report. The cast to uint32_t
    // turns a negative field into the word the reply carries. Entry 82 is expected to be 0 for
    // every element.
    const std::vector<Row> rows = {
        {68, [](const E& e) { return e.IsHtml() ? 1u : 0u; }},
        {69, [](const E& e) { return H(e.parent); }},
        {70, [](const E& e) { return uint32_t(e.page); }},
        {71, [](const E& e) { return uint32_t(e.ownPage); }},
        {72, [](const E& e) { return uint32_t(e.group); }},
        {73, [](const E& e) { return uint32_t(e.x); }},
        {74, [](const E& e) { return uint32_t(e.y); }},
        {75, [](const E& e) { return uint32_t(e.width); }},
        {76, [](const E& e) { return uint32_t(e.height); }},
        {77, [](const E& e) { return uint32_t(e.value1); }},
        {78, [](const E& e) { return uint32_t(e.value2); }},
        {79, [](const E& e) { return uint32_t(e.id); }},
        {80, [](const E& e) { return H(e.firstChild); }},
        {81, [](const E& e) { return H(e.next); }},
        {82, [](const E&) { return 0u; }},
        {83, [](const E& e) { return uint32_t(e.kind); }},
    };
    for (E* e : dialog->AllElements()) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message()
                         << "kind " << e->kind << " at " << e->x << "," << e->y << " entry " << row.entry);
            EXPECT_EQ(Word(row.entry, H(e)), row.field(*e));
        }
    }
    // The values are not all alike: the rows read different fields.
    const E* entry = nullptr;
    for (E* e : dialog->AllElements())
        if (e->kind == E::kTextEntry) entry = e;
    ASSERT_NE(entry, nullptr);
    // The entry was laid out as 10 70 120 20 33 5 1, so x is 10, y is 70 and the id is 5.
    EXPECT_EQ(Word(79, H(entry)), 5u);
    EXPECT_EQ(Word(73, H(entry)), 10u);
    EXPECT_EQ(Word(74, H(entry)), 70u);
}

TEST_F(GenericGumpStubs, TheDialogsOwnState) {
    const uint32_t g = H(dialog);
    EXPECT_EQ(Word(66, g), 1u);
    EXPECT_EQ(Word(67, g), 0u);
    EXPECT_EQ(Word(154, g), 0u) << "nothing pressed";
    EXPECT_EQ(Word(155, g), H(dialog->focused));
    dialog->currentPage = 2;
    dialog->mouseDown = true;
    dialog->pressed = dialog->root->next;
    EXPECT_EQ(Word(66, g), 2u);
    EXPECT_EQ(Word(67, g), 1u);
    EXPECT_EQ(Word(154, g), H(dialog->root->next));
    dialog->pressed = nullptr;
    dialog->mouseDown = false;
}

TEST_F(GenericGumpStubs, TheHtmlElementGivesItsTextAndItsBox) {
    GenericGumpHtmlElement* html = nullptr;
    E* plain = nullptr;
    for (E* e : dialog->AllElements()) {
        if (e->IsHtml()) html = static_cast<GenericGumpHtmlElement*>(e);
        if (e->kind == E::kText) plain = e;
    }
    ASSERT_NE(html, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Word(68, H(html)), 1u);
    // Entry 151 is asked in text mode, and its answer must equal the element's utf8 field. The
    // check after it matters because two empty strings would also be equal.
    EXPECT_EQ(stubtest::TextResult(Request(H(html), kHiveModeText).Serve(151)), std::string(html->utf8.c_str()));
    EXPECT_FALSE(html->utf8.empty());
    const uint32_t box = Word(152, H(html));
    EXPECT_NE(box, 0u);
    EXPECT_EQ(HiveHandles::As<CGump>(box, HiveHandleKind::HtmlBox), static_cast<CGump*>(html->box));
    EXPECT_EQ(HiveHandles::As<CGump>(box, HiveHandleKind::Gump), nullptr) << "a box handle is no gump handle";
    // Only HTML elements have either.
    EXPECT_EQ(Words(Request(H(plain), kHiveModeText).Serve(151)), kRefused);
    EXPECT_EQ(Words(Call(152, H(plain))), kRefused);
    // Once the dialog is gone, so are the box and the elements.
    const uint32_t element = H(html);
    delete dialog;
    dialog = nullptr;
    EXPECT_EQ(HiveHandles::Resolve(box, HiveHandleKind::HtmlBox), nullptr);
    EXPECT_EQ(Words(Call(152, element)), kRefused);
}

TEST_F(GenericGumpStubs, TheReplyButtonAnswersAndClosesTheDialog) {
    E* button = dialog->root->next;
    ASSERT_EQ(button->kind, E::kButton);
    // The press destroys the dialog and its elements, so the handles are read first and button is
    // not touched afterwards.
    const uint32_t g = H(dialog), b = H(button), root = H(dialog->root);
    EXPECT_EQ(Words(Call(84, b, 7, g)), kDone);
    EXPECT_FALSE(Open());
    dialog = nullptr;
    const auto replies = Replies();
    ASSERT_EQ(replies.size(), 1u);
    // The id and the length take bytes 0 to 2. The word at byte 3 is the 0x1234 given to the
    // constructor, and the one at byte 11 is the 7 passed with the press.
    EXPECT_EQ(stubtest::WordAt(std::vector<uint8_t>(replies[0].begin() + 3, replies[0].end()), 0), 0x1234u);
    EXPECT_EQ(stubtest::WordAt(std::vector<uint8_t>(replies[0].begin() + 11, replies[0].end()), 0), 7u);
    // Every handle of the closed dialog is stale now.
    for (int32_t entry : {66, 67, 153}) EXPECT_EQ(Words(Call(entry, g)), kRefused) << entry;
    for (int32_t entry : {70, 73, 83}) EXPECT_EQ(Words(Call(entry, b)), kRefused) << entry;
    EXPECT_EQ(Words(Call(73, root)), kRefused);
    EXPECT_EQ(Words(Call(84, b, 7, g)), kRefused);
    EXPECT_EQ(Replies().size(), 1u);
}

TEST_F(GenericGumpStubs, ThePressRefusesWhatIsNotAnElementAndADialog) {
    E* button = dialog->root->next;
    gumptest::TestGump* plain = gumptest::AddTestGump(0, 0, 10, 10);
    // The block is a live handle of another kind, so its case tests the kind check and not merely
    // an unknown number.
    const uint32_t block = HiveBlocks::Allocate(8);
    struct Case {
        const char* what;
        uint32_t element, gump;
    } cases[] = {
        {"a plain gump as the dialog", H(button), H(plain)},
        {"a block as the dialog", H(button), block},
        {"no dialog", H(button), 0},
        {"the dialog as the element", H(dialog), H(dialog)},
        {"no element", 0, H(dialog)},
    };
    // One dialog serves all the cases. A press wrongly accepted would close it, so Open() is
    // checked after each one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Words(Call(84, c.element, 7, c.gump)), kRefused);
        EXPECT_TRUE(Open());
    }
    EXPECT_TRUE(Replies().empty());
    // Element rows refuse gumps, and dialog rows refuse elements.
    EXPECT_EQ(Words(Call(73, H(dialog))), kRefused);
    EXPECT_EQ(Words(Call(66, H(button))), kRefused);
    EXPECT_EQ(Words(Call(66, H(plain))), kRefused);
}

}  // namespace

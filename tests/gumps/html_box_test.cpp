// The HTML box: the editor's keys over the first run, cut and paste, the length limits,
// scrolling, resizing and links routed to the browser service or the messenger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/gm_chat_socket.h"
#include "support/control_fixture.h"
#include "gumps/html_box.h"
#include "platform/process.h"
#include "graphics/display.h"
#include "graphics/gump_art.h"
#include "mkdata/graphics_encode.h"

namespace {

using gumptest::AddParent;
using gumptest::ControlLayer;
using gumptest::RecordingParent;

// Each test builds an HTMLBox under a recording parent, calls its key, mouse and scroll handlers
// directly, then reads back the first run's text, the caret, the scroll offset or the size. The
// Shift key and process launches are replaced by fixture members, so a test sets the one and
// inspects the other. Cut text, visited addresses and the chat socket are program-wide state, so
// the fixture renews them before each test.
constexpr uint32_t kLeft = 0xE025, kRight = 0xE027, kHome = 0xE024, kEnd = 0xE023, kInsert = 0xE02D, kDelete = 0xE02E;

struct HtmlBoxTest : ::testing::Test {
    ControlLayer layer;
    RecordingParent* parent = nullptr;
    bool shift = false;
    std::vector<std::vector<std::string>> launches;
    void SetUp() override {
        parent = AddParent(50, 50, 400, 300);
        // The probe reads the member when it is called, so assigning shift between two handler
        // calls is enough to press or release the key.
        HTMLBox::SetShiftProbe([this] { return shift; });
        // Keeps the argument list and reports success, so no browser is started and a refused link
        // shows as an unchanged count.
        qxp::SetProcessLauncher([this](const std::vector<std::string>& argv) {
            launches.push_back(argv);
            return true;
        });
        SetGMChatSocket(new CGMSSock);  // internal links go out on it
        HTMLBoxCutBuffer.clear();
        VisitedAddressHistory::Get().Reset();
    }
    void TearDown() override {
        ResetGMChatModule();
        // Both hooks capture this fixture, which dies after the test; left installed, they would
        // reach into a destroyed object.
        HTMLBox::SetShiftProbe(nullptr);
        qxp::SetProcessLauncher(nullptr);
    }
    HTMLBox* Make(const char16_t* text, int32_t flags = 0) {
        auto* box = new HTMLBox(parent, 7, flags | HTMLDocFlags::kNoFrame | HTMLDocFlags::kNoScrollBar, 0, true);
        box->SetRect(0, 0, 200, 100);
        box->SetHTML(text, 0x7FFF);
        // A nonzero placeholder marks the text as a hint that TakeFocus wipes, which would empty
        // the box before the first key.
        box->placeholder = 0;
        return box;
    }
    // Looks at the first run only, so it suits boxes whose whole text sits in one run. The run has
    // to exist even when the text is empty.
    static std::u16string Text(HTMLBox* box) { return box->document->runs[0]->text; }
};

// The steps are cumulative: each starts from the text and caret the one before left behind, so
// inserting or reordering a row changes what all later rows expect.
TEST_F(HtmlBoxTest, EditorKeys) {
    struct Step {
        uint32_t key;
        bool shift;
        std::u16string text;
        // With Shift held the caret stays as the anchor and selectionEnd moves: End at 3 in "abXc"
        // gives 3 and 4, Home at 7 gives 7 and 0. Equal values mean no selection, and -1 in both
        // means no caret at all.
        int32_t caret, selectionEnd;
    };
    const Step steps[] = {
        {kRight, false, u"abc", 1, 1},    {kRight, false, u"abc", 2, 2}, {'X', false, u"abXc", 3, 3},
        {kEnd, true, u"abXc", 3, 4},      {kDelete, true, u"abX", 3, 3}, {kHome, false, u"abX", 0, 0},
        {kInsert, true, u"cabX", 1, 1},   {kLeft, false, u"cabX", 0, 0}, {kLeft, false, u"cabX", 0, 0},
        {kDelete, false, u"abX", 0, 0},   {8, false, u"abX", 0, 0},      {kEnd, false, u"abX", 3, 3},
        {8, false, u"ab", 2, 2},          {13, false, u"ab\n", 3, 3},    {9, false, u"ab\n    ", 7, 7},
        {kHome, true, u"ab\n    ", 7, 0}, {'Z', false, u"Z", 1, 1},      {27, false, u"Z", -1, -1},
    };
    HTMLBox* box = Make(u"abc");
    box->TakeFocus();
    EXPECT_EQ(CGumpManager::GetFocusGump(), box);
    for (const Step& s : steps) {
        shift = s.shift;
        box->HandleKey(s.key);
        EXPECT_EQ(Text(box), s.text) << "key " << std::hex << s.key;
        EXPECT_EQ(box->caret, s.caret) << "key " << std::hex << s.key;
        EXPECT_EQ(box->selectionEnd, s.selectionEnd) << "key " << std::hex << s.key;
    }
    // Only the Shift+Delete step fills the buffer. The later Backspace over "X" and the typing of
    // "Z" over a selection leave it at "c".
    EXPECT_EQ(HTMLBoxCutBuffer, u"c");
    EXPECT_NE(CGumpManager::GetFocusGump(), box) << "Escape lets the focus go";
}

TEST_F(HtmlBoxTest, ReadOnlyAndSingleLineBoxesRefuseEdits) {
    HTMLBox* ro = Make(u"abc", HTMLDocFlags::kReadOnly);
    // This box never takes the focus, so the caret is placed by hand; kRight must then leave it at
    // 0 as well.
    ro->caret = ro->selectionEnd = 0;
    for (uint32_t k : {uint32_t('x'), uint32_t(8), kDelete, uint32_t(13), uint32_t(9), kRight}) ro->HandleKey(k);
    EXPECT_EQ(Text(ro), u"abc");
    EXPECT_EQ(ro->caret, 0);
    HTMLBox* one = Make(u"ab", HTMLDocFlags::kSingleLine);
    one->TakeFocus();
    one->HandleKey(13);
    EXPECT_EQ(Text(one), u"ab") << "no line breaks in a single-line box";
    one->HandleKey('q');
    EXPECT_EQ(Text(one), u"qab");
    // A box still showing its hint clears it on taking the focus.
    HTMLBox* hint = Make(u"type here");
    hint->placeholder = 1;
    hint->TakeFocus();
    EXPECT_EQ(Text(hint), u"");
}

// A refused insertion is dropped whole, not trimmed to fit. Three pasted characters on kMaxText -
// 1 would make kMaxText + 2, so none goes in, while the single 'c' afterwards lands exactly on the
// limit.
TEST_F(HtmlBoxTest, LengthIsCheckedAfterTheInsertion) {
    const std::u16string full(HTMLBox::kMaxText, u'a');
    HTMLBox* box = Make(full.c_str(), HTMLDocFlags::kPlainText);
    box->TakeFocus();
    box->HandleKey('b');
    EXPECT_EQ(Text(box).size(), size_t(HTMLBox::kMaxText)) << "typing into a full box changes nothing";
    box->HandleKey(kEnd);
    box->HandleKey(8);
    HTMLBoxCutBuffer = u"xyz";
    shift = true;
    box->HandleKey(kInsert);
    EXPECT_EQ(Text(box).size(), size_t(HTMLBox::kMaxText - 1)) << "a paste may not carry it past the limit";
    shift = false;
    box->HandleKey('c');
    EXPECT_EQ(Text(box).size(), size_t(HTMLBox::kMaxText));

    // A single-line box has its own limit of 100: from 99 characters "bb" would reach 101 and
    // InsertText returns false, while "b" reaches 100 and is taken.
    HTMLBox* line = Make(std::u16string(99, u'a').c_str(), HTMLDocFlags::kSingleLine | HTMLDocFlags::kPlainText);
    line->TakeFocus();
    line->HandleKey(kEnd);
    EXPECT_FALSE(line->InsertText(u"bb"));
    EXPECT_TRUE(line->InsertText(u"b"));
    EXPECT_EQ(Text(line).size(), 100u);
}

TEST_F(HtmlBoxTest, LinksOpenThroughTheirServices) {
    HTMLBox* box = Make(
        u"<A HREF=\"http://example.test/p\">web</A> <A HREF=\"http://ex\u0101.test/\">bad</A> "
        u"<A HREF=\"page\" INT>int</A>",
        HTMLDocFlags::kReadOnly);
    // Presses and releases at the top left corner of the link's first hit area. The areas must
    // already be laid out by SetHTML, and at(0) throws if a link has none.
    auto click = [&](int32_t link) {
        const ScreenRect r = box->document->links[size_t(link)]->hitAreas.at(0);
        box->OnLButtonDown(r.left, r.top);
        box->OnLButtonUp(r.left, r.top);
    };
    click(0);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0], (std::vector<std::string>{"xdg-open", "http://example.test/p"}));
    click(1);
    EXPECT_EQ(launches.size(), 1u) << "a non-ASCII address is refused";
    click(2);
    EXPECT_EQ(launches.size(), 1u);
    // The INT link launches nothing; its target is queued on the chat socket as a /g command, and
    // the terminating null is counted among the queued units.
    EXPECT_EQ(GetGMChatSocket()->QueuedUnits(), std::u16string(u"/g page\r\n") + u'\0');
    EXPECT_EQ(box->caret, -1);
}

TEST_F(HtmlBoxTest, AnchorsScrollTheBox) {
    std::u16string text = u"<A HREF=\"#end\">go</A>";
    // Thirty lines make the document far taller than the 100-pixel box, so the jump has somewhere
    // to go. Few lines follow the anchor, so its position may lie past maxScroll, hence the min in
    // the check below.
    for (int i = 0; i < 30; ++i) text += u"<BR>line";
    text += u"<A NAME=\"end\">end</A><BR>more<BR>more";
    HTMLBox* box = Make(text.c_str(), HTMLDocFlags::kReadOnly);
    EXPECT_GT(box->maxScroll, 400);
    box->OnLButtonUp(2, 2);
    EXPECT_EQ(box->scroll, std::min(box->document->links[1]->firstY, box->maxScroll));
    EXPECT_GT(box->scroll, 0);
    // Direction 0 scrolls back and 1 forward. Stepping back twice first leaves room below, so the
    // forward step of 18 can be seen even if the jump ended at maxScroll.
    box->ScrollStep(0, nullptr);
    box->ScrollStep(0, nullptr);
    const int32_t before = box->scroll;
    box->ScrollStep(1, nullptr);
    EXPECT_EQ(box->scroll, std::min(before + 18, box->maxScroll));
    box->ThumbMoved(5, 0, nullptr);
    EXPECT_EQ(box->scroll, std::min(before + 18, box->maxScroll)) << "no range: ignored";
    // Position equal to range means the very end. With maxScroll above 400, multiplying it by this
    // position in 32 bits would overflow.
    box->ThumbMoved(INT32_MAX, INT32_MAX, nullptr);
    EXPECT_EQ(box->scroll, box->maxScroll);
}

// A frame whose install lacks a side piece still tiles its rows by the pieces it has: the
// centre's second row is its own, not the first row drawn again one pixel lower each time.
TEST_F(HtmlBoxTest, AMissingFramePieceLeavesTheOthersTiled) {
    constexpr uint16_t kTop = 0x7C00, kRest = 0x03E0;
    mkdata::Picture centre(4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) centre.at(x, y) = y == 0 ? kTop : kRest;
    layer.RemoveArt(3503);
    layer.PutArt(3504, centre);
    layer.PutArt(3505, 4, 4, kRest);
    // Built without Make, which adds kNoFrame. The art is swapped beforehand, because the frame
    // pixels are read with no further draw call.
    auto* box = new HTMLBox(parent, 7, HTMLDocFlags::kNoScrollBar, 0, true);
    box->SetRect(0, 0, 80, 60);
    box->SetHTML(u"", 0x7FFF);
    int32_t unused = 0, top = 0;
    GetGumpArtSize(3501, unused, top);
    ASSERT_GT(60 - 2 * top, 8) << "the test wants two rows of the centre";
    const uint16_t* px = PixelBlockPixels(box->frames[0]);
    // Samples column 40, the middle of the 80-pixel-wide frame, where the centre piece is tiled.
    auto at = [&](int32_t y) { return px[y * 80 + 40]; };
    EXPECT_NE(at(top), at(top + 1)) << "the centre's first and second rows differ";
    EXPECT_EQ(at(top + 1), at(top + 2));
    EXPECT_EQ(at(top), at(top + 4)) << "the next row of pieces starts four pixels lower";
}

TEST_F(HtmlBoxTest, ResizingAndTheRectangleAreBounded) {
    HTMLBox* box = Make(u"x");
    box->resizable = 1;
    shift = true;
    box->OnLButtonDown(100, 50);
    // The drag is measured from the press at (100, 50): x of -80 is 180 to the left, and 200 - 180
    // gives a width of 20, under the minimum.
    box->HandleMouseDrag(-80, 50);
    EXPECT_EQ(box->width, 200) << "below 30: ignored";
    // Still relative to the press: 50 right and 20 down turn 200 by 100 into 250 by 120. The
    // ignored drag before it leaves no trace.
    box->HandleMouseDrag(150, 70);
    EXPECT_EQ(box->width, 250);
    EXPECT_EQ(box->height, 120);
    EXPECT_EQ(HTMLBoxLastRect.width, 250);
    box->OnLButtonUp(150, 70);
    // SetRect clamps instead of refusing: the huge width comes down to the window's at most, and
    // the negative height becomes 1.
    box->SetRect(0, 0, 1 << 30, -7);
    EXPECT_LE(box->width, WindowWidth());
    EXPECT_EQ(box->height, 1);
}

}  // namespace

// Message boxes, list boxes and the options scroll bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/hive_handles.h"
#include "support/control_fixture.h"
#include "support/hive_event_recorder.h"
#include "graphics/unicode_font.h"
#include "graphics/font_manager.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "gumps/gump_lists.h"
#include "gumps/gump_simple.h"
#include "graphics/gump_art.h"
#include "support/test_gump_host.h"
#include "support/window_as.h"

namespace {

using gumptest::AddParent;
using gumptest::ControlLayer;
using gumptest::RecordingParent;

// Drives message boxes, list boxes and the options scroll bar with direct calls and simulated
// mouse input, then checks their state. BoxTest gives each test a control layer, a host that
// records requests and a 640 by 480 back buffer, the size the centred box positions are worked out
// from. ListTest adds a parent window, a select input that receives the chosen entry, and a helper
// that opens a filled list. Focus, front window, mouse capture, busy count and unicode font
// settings are reached through static or free functions, so they are shared state, and several
// tests compare against a value read beforehand.
struct BoxTest : ::testing::Test {
    ControlLayer layer;
    qxtest::TestGumpHost host;
    void SetUp() override { gumptest::MakeBackBuffer(640, 480, 0); }
};

TEST_F(BoxTest, MessageBoxIsModalTakesTheFocusAndGivesItBack) {
    RecordingParent* window = AddParent(50, 50, 300, 100);
    auto* input = new CInputControlGump(10, 10, window, 200, 20, kInputText, 20, 1, 0, true, false, false);
    CGumpManager::AddGump(input, window, 1);
    // The focus has to be on the input before the box opens, because that is what the box
    // remembers and hands back on closing. Hiding the window next makes the later visibility check
    // meaningful: it starts false, so something in the closing path must have set it.
    CGumpManager::SetFocus(input);
    window->visible = false;
    CGump* box = CGumpManager::MessageBox("Connecting...", window, false, false, true);
    EXPECT_EQ(CGumpManager::GetModalGump(), box);
    EXPECT_EQ(CGumpManager::GetFocusGump(), box);
    EXPECT_EQ(CGumpManager::GetFrontGump(), box);
    EXPECT_TRUE(box->IsWaitingGump());
    // Small box: 115 + 2 x 6 wide (the install's frame's top-left corner is 6 by 14 pixels) and
    // at least 33 + 2 x 14 high: taller when its text would not end above the button.
    EXPECT_EQ(box->width, 127);
    EXPECT_GE(box->height, 61);
    // Integer division matters here: 127 / 2 is 63, so the box starts at x = 257. The vertical
    // position uses the actual height, since the text may make the box taller than its minimum of
    // 61.
    EXPECT_EQ(box->x, 320 - 127 / 2);
    EXPECT_EQ(box->y, 240 - box->height / 2);
    const CGump* button = qxtest::WindowAs<CWaitingGump>(box)->button;
    ASSERT_NE(button, nullptr);
    // The 8-bit text is set in font 1: the button lies below its line.
    int32_t widest = 0, textHeight = 0, textTop = 0;
    // Measures with the same wrap width of 115 that lies between the frame's side pieces, so the
    // height found here is the one the button has to clear, counted from the 14 pixel top edge.
    FontManager::CalcInfoWrap(1, "Connecting...", 115, &widest, &textHeight, &textTop, 0);
    EXPECT_GT(textHeight, 0);
    EXPECT_GE(button->y, 14 + textHeight);
    EXPECT_LE(button->y + button->height, box->height);
    // Enter acts like the button: the owner shows again and the focus goes back.
    box->HandleKey(13);
    EXPECT_NE(CGumpManager::GetFrontGump(), box);
    EXPECT_TRUE(window->visible);
    EXPECT_EQ(CGumpManager::GetModalGump(), nullptr);
    EXPECT_EQ(CGumpManager::GetFocusGump(), input);
}

TEST_F(BoxTest, ButtonClickClosesTheBoxAndAClosedFocusIsNotRestored) {
    RecordingParent* window = AddParent(50, 50, 300, 100);
    auto* input = new CInputControlGump(10, 10, window, 200, 20, kInputText, 20, 1, 0, true, false, false);
    CGumpManager::AddGump(input, window, 1);
    CGumpManager::SetFocus(input);
    auto* box =
        qxtest::WindowAs<CWaitingGump>(CGumpManager::MessageBox(u"Lost connection", window, true, false, false));
    // The window (and its input) goes while the box is open: the box forgets both.
    delete window;
    EXPECT_EQ(box->ownerGump, nullptr);
    EXPECT_EQ(box->previousFocus, nullptr);
    ASSERT_NE(box->button, nullptr);
    int32_t bx = 0, by = 0;
    // Starting from 0, 0 in the button's own coordinates gives its top-left corner on screen.
    // Press and release then go through MouseManager at one point inside the button, so the whole
    // click path is exercised and not just the box's handler.
    box->button->GumpToScreenCoords(bx, by);
    MouseManager::OnLButtonDown(bx + 30, by + 10);
    MouseManager::OnLButtonUp(bx + 30, by + 10);
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);
    EXPECT_EQ(CGumpManager::GetFocusGump(), nullptr);
}

// A box's wide text: hard edges whatever the caller draws with, and the caller's smoothing
// is still on afterwards.
TEST_F(BoxTest, AWideBoxDrawsHardEdgesAndLeavesTheCallersSmoothingAlone) {
    // The layer serves the install's unicode faces. Smoothing changes what the text looks like, so a box that took the caller's would show.
    auto draw = [](bool smooth) {
        std::vector<uint16_t> pixels(200 * 40, 0);
        UnicodeSetFont(0);
        UnicodeSetAntiAlias(smooth);
        UnicodeDrawText(pixels.data(), 200, u"Lost connection", 2, 2, 0x7fff, ScreenRect{0, 0, 200, 40});
        return pixels;
    };
    // Guards the comparison below: if smoothing made no difference to these glyphs, the two boxes
    // would match whether or not the caller's setting leaked in.
    ASSERT_NE(draw(false), draw(true));

    std::vector<uint16_t> shown[2];
    for (const bool smooth : {false, true}) {
        // Font 1 differs from the font 0 used in the trial drawing above, and smoothing takes both
        // values over the loop, so a box that left its own settings behind would be noticed in at
        // least one pass.
        UnicodeSetFont(1);
        UnicodeSetAntiAlias(smooth);
        auto* box =
            qxtest::WindowAs<CWaitingGump>(CGumpManager::MessageBox(u"Lost connection", nullptr, true, false, false));
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->frames, nullptr);
        uint16_t* frame = box->frames[0];
        // The pixels are copied out because the box is deleted at the end of each pass; the bool
        // indexes the array, 0 for hard edges and 1 for smooth.
        shown[smooth].assign(PixelBlockPixels(frame), PixelBlockPixels(frame) + size_t(PixelBlockWidth(frame)) *
                                                                                    size_t(PixelBlockHeight(frame)));
        EXPECT_EQ(UnicodeGetShadow(), smooth) << "the caller's smoothing comes back";
        EXPECT_EQ(UnicodeGetFont(), 1) << "and its font";
        delete box;
    }
    // Two blank frames would also compare equal, so some text pixels must be present first.
    EXPECT_GT(std::count(shown[0].begin(), shown[0].end(), uint16_t{1}), 0) << "the text is drawn in colour 1";
    EXPECT_EQ(shown[0], shown[1]) << "the box's text is the same with and without the caller's smoothing";
    // These settings outlive the test, so they are put back for whichever test runs next.
    UnicodeSetAntiAlias(false);
    UnicodeSetFont(0);
}

// The two sizes are tested as opposites. The large box claims a point well outside itself and
// ignores dragging, while the small one rejects x = -1 and follows the mouse: pressed at 20 and
// dragged to 30, it moves 10 to the right.
TEST_F(BoxTest, LargeBoxCatchesEveryClickAndStaysPut) {
    CGump* box = CGumpManager::MessageBox("Please wait", nullptr, true, false, false);
    EXPECT_TRUE(box->HitTest(-100, -100));
    const int32_t x = box->x;
    box->OnLButtonDown(20, 20);
    box->HandleMouseDrag(80, 90);
    EXPECT_EQ(box->x, x);
    box->OnLButtonUp(80, 90);
    CGump* small = CGumpManager::MessageBox("Hello", nullptr, false, false, false);
    EXPECT_FALSE(small->HitTest(-1, 5));
    const int32_t sx = small->x;
    small->OnLButtonDown(20, 20);
    small->HandleMouseDrag(30, 20);
    EXPECT_EQ(small->x, sx + 10);
}

TEST_F(BoxTest, CloseDisconnectsEndsTheConnectionsAndTheBox) {
    CGumpManager::MessageBox("Server gone", nullptr, false, true, false);
    CloseWaitingGump(CGumpManager::GetFrontGump());
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);
    EXPECT_EQ(std::count(host.requests.begin(), host.requests.end(), "DisconnectAll"), 1);
}

// Both kinds of text share one buffer and must leave room for a terminator: 511 bytes plus 1 for
// narrow text, 255 units plus 1 for wide text, which is 512 bytes either way. Both length checks
// are bounded, so a missing terminator fails the test without reading on past the limit.
TEST_F(BoxTest, OverlongTextIsCut) {
    const std::string narrow(2000, 'x');
    auto* a = qxtest::WindowAs<CWaitingGump>(CGumpManager::MessageBox(narrow.c_str(), nullptr, true, false, false));
    EXPECT_EQ(strnlen(reinterpret_cast<const char*>(a->textBuffer), sizeof a->textBuffer), 511u);
    const std::u16string wide(2000, u'y');
    auto* b = qxtest::WindowAs<CWaitingGump>(CGumpManager::MessageBox(wide.c_str(), nullptr, true, false, false));
    const auto* units = reinterpret_cast<const char16_t*>(b->textBuffer);
    size_t n = 0;
    while (n < 256 && units[n] != 0) ++n;
    EXPECT_EQ(n, 255u);
}

TEST_F(BoxTest, CancelStyleLargeBoxHoldsTheBusyCursorUntilDeleted) {
    // The count is shared, so the test works with differences from its starting value. The small
    // box is still open at the end, which shows that the drop comes from deleting the large one.
    const int32_t before = MouseManager::GetBusyCount();
    auto* large = new CWaitingGump(0, 0, "Working", nullptr, true, true, false, false);
    CGumpManager::AddGump(large, nullptr, 1);
    EXPECT_EQ(MouseManager::GetBusyCount(), before + 1);
    auto* small = new CWaitingGump(0, 0, "Working", nullptr, true, false, false, false);
    CGumpManager::AddGump(small, nullptr, 1);
    EXPECT_EQ(MouseManager::GetBusyCount(), before + 1);
    delete large;
    EXPECT_EQ(MouseManager::GetBusyCount(), before);
}

// ---------------------------------------------------------------------------------------------
// List boxes

constexpr int32_t kScroll = 0x0150;

struct ListTest : BoxTest {
    RecordingParent* window = nullptr;
    CInputControlGump* target = nullptr;
    void SetUp() override {
        BoxTest::SetUp();
        window = AddParent(0, 0, 300, 100);
        target = new CInputControlGump(10, 10, window, 150, 20, kInputSelect, 40, 1, 0, false, true, false);
        CGumpManager::AddGump(target, window, 1);
    }
    // Opens a list ready for mouse input. Entry i gets the number 100 + i and the text "Entry i",
    // so number 101 is the second row. The entries go in before the redraw, and the capture is
    // taken last, which lets the tests check that choosing an entry releases it.
    CListBoxControlGump* Open(uint8_t rows, int32_t entries) {
        auto* list = new CListBoxControlGump(100, 100, kScroll, 0, 0, 1, 0, rows);
        list->visible = true;
        for (int32_t i = 0; i < entries; ++i) list->AddEntry(100 + i, ("Entry " + std::to_string(i)).c_str());
        list->Redraw(-1);
        CGumpManager::AddGump(list, nullptr, 1);
        list->target = target;
        MouseManager::SetCapture(list);
        return list;
    }
};

TEST_F(ListTest, AHundredEntriesAtMost) {
    // The recorder has to exist before the list is filled, since the event is posted while the
    // 101st entry is being refused.
    qxtest::HiveEventRecorder hive;
    CListBoxControlGump* list = Open(0, 101);
    EXPECT_EQ(list->count, 100);
    ASSERT_EQ(hive.Count(22), 1u);
    EXPECT_EQ(HiveHandles::As<CGump>(uint32_t(hive.Of(22)[0].ints.at(0)), HiveHandleKind::Gump), list);
    const std::string longName(80, 'n');
    // Lowering the count frees the last slot, so the next entry lands at index 99 instead of being
    // refused.
    list->count = 99;
    list->AddEntry(1, longName.c_str());
    EXPECT_EQ(std::strlen(list->names[99]), 40u) << "names are cut to 40 characters";
}

TEST_F(ListTest, HoveringBelowScrollsToTheLastPageAndNoFurther) {
    CListBoxControlGump* list = Open(5, 8);
    int32_t w0 = 0, h0 = 0, w4 = 0, h4 = 0;
    GetGumpArtSize(kScroll, w0, h0);
    GetGumpArtSize(kScroll + 4, w4, h4);
    // The height is the art at kScroll, the art at kScroll + 4 and 5 x 14 = 70 pixels of rows; the
    // other three entries are reached by scrolling.
    EXPECT_EQ(list->height, h0 + h4 + 5 * 14) << "five rows high";
    int32_t sx = 0, sy = 0;
    list->GumpToScreenCoords(sx, sy);
    MouseManager::SetPosition(sx + 10, sy + list->height + 20);
    // With 8 entries and 5 rows the last page starts at entry 8 - 5 = 3. Ten ticks are more than
    // enough to get there, so a missing limit would show as a larger number.
    for (int tick = 0; tick < 10; ++tick) list->HandleMouseIdle();
    EXPECT_EQ(list->firstShown, 3);
    MouseManager::SetPosition(sx + 10, sy - 5);
    list->HandleMouseIdle();
    EXPECT_EQ(list->firstShown, 2);
    list->Scroll(1);
    EXPECT_EQ(list->firstShown, 3);
    list->Scroll(1);
    EXPECT_EQ(list->firstShown, 3);
}

TEST_F(ListTest, ChoosingWritesTheEntryAndClosesTheList) {
    CListBoxControlGump* list = Open(0, 3);
    int32_t h0 = 0, w0 = 0;
    GetGumpArtSize(kScroll, w0, h0);
    // Rows start below the top art and are 14 pixels high, so an offset of 17 falls in row 17 / 14
    // = 1.
    list->HandleMouseDrag(20, h0 + 14 + 3);  // the second row
    EXPECT_EQ(list->hovered, 1);
    list->OnLButtonUp(20, h0 + 14 + 3);
    EXPECT_EQ(target->numberValue, 101u);
    EXPECT_STREQ(target->GetText(), "Entry 1");
    EXPECT_EQ(window->log.back(), "changed");
    EXPECT_EQ(CGumpManager::GetFrontGump(), window);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
}

TEST_F(ListTest, NothingPastTheLastEntryIsEverSelected) {
    CListBoxControlGump* list = Open(5, 2);
    // A scrolling box is as high as its rows at least; the band below the two entries is empty.
    list->height += 3 * 14;
    int32_t w0 = 0, h0 = 0;
    GetGumpArtSize(kScroll, w0, h0);
    list->HandleMouseDrag(20, h0 + 3 * 14 + 2);
    EXPECT_EQ(list->hovered, -1);
    list->Redraw(-1);
    list->OnLButtonUp(20, h0 + 3 * 14 + 2);
    EXPECT_EQ(target->numberValue, 0u);
    EXPECT_STREQ(target->GetText(), "");
    EXPECT_EQ(window->Count("changed"), 0u);
}

TEST_F(ListTest, FramedListKeepsToItsEntriesAndSkipsTheSameChoice) {
    auto* list = new CFramedListBoxControlGump(100, 100, 3000, 120, 100, nullptr, 1, 0, 0);
    list->visible = true;
    list->AddEntry(7, "Seven");
    list->AddEntry(8, "Eight");
    list->Redraw(-1);
    CGumpManager::AddGump(list, nullptr, 1);
    list->target = target;
    EXPECT_EQ(window->Count("changed"), 0u) << "the framed list posts no event";
    // Unlike the scrolling list, empty space inside this one picks the last entry, so y = 90 gives
    // row 1, while y = 200 gives none.
    list->HandleMouseDrag(10, 90);  // far below the second row
    EXPECT_EQ(list->hovered, 1);
    list->HandleMouseDrag(10, 200);
    EXPECT_EQ(list->hovered, -1);
    list->HandleMouseDrag(10, 5);
    // Entry 7 is the one under the mouse at y = 5, so the target already holds the number about to
    // be chosen. This list acts on the press, not the release, and still closes.
    target->numberValue = 7;
    list->OnLButtonDown(10, 5);
    EXPECT_EQ(window->Count("changed"), 0u) << "the entry already shown changes nothing";
    EXPECT_EQ(CGumpManager::GetFrontGump(), window);
}

TEST_F(ListTest, WideNamesWidenTheBoxAroundItsCentre) {
    auto* list = new CListBoxControlGump(200, 100, kScroll, 0, 0, 1, 0, 0);
    layer.PutArt(9500, 100, 10);
    list->width = 100;
    std::string name;
    int32_t w = 0, h = 0, top = 0;
    // Grows the text until it is measurably wider than the box, so the test does not depend on the
    // width of any glyph.
    while (w < 120) {
        name += "m";
        FontManager::GetStringExtent(1, name.c_str(), &w, &h, &top);
    }
    list->AddEntry(1, name.c_str());
    EXPECT_EQ(list->width, w + 12);
    // Half of the growth goes to the left: (w + 12 - 100) / 2 is (w - 88) / 2. A text 120 wide
    // makes the box 132 wide and moves x from 200 to 184.
    EXPECT_EQ(list->x, 200 - (w - 88) / 2);
    // This list was not handed to CGumpManager, so the test deletes it itself.
    delete list;
}

// What the bar does to the options window it scrolls is tested with the window
// (tests/dialogs/options_window_test.cpp); here only its shape.
TEST_F(ListTest, OptionsScrollBarLaysOutItsArrowsAndThumb) {
    auto* bar = new OptScrollBar(window);
    bar->SetRect(200, 0, 100);
    EXPECT_EQ(bar->width, 16);
    EXPECT_EQ(bar->downButton->y, 100 - 16);
    EXPECT_EQ(bar->thumb->trackStartY, 16);
    // For a bar 100 high the thumb's top edge travels from 16 to 66.
    EXPECT_EQ(bar->thumb->trackEndY, 100 - 16 - 18);
    bar->OnLButtonDown(5, 90);  // below the thumb: the down button, which a plain parent ignores
    for (int i = 0; i < 6; ++i) bar->HandleMouseIdle();
    bar->OnLButtonUp(5, 90);
    // Position 5 is beyond a count of 1, so the thumb must stop at the end of its track instead of
    // running past it.
    bar->SetThumbPosition(5, 0);
    EXPECT_EQ(bar->thumb->y, bar->thumb->trackEndY) << "a count of 0 is taken as 1";
}

}  // namespace

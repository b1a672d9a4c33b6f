// The chat widget family: the text box's lines, scrolling and one-line editor, the notices the
// widgets send their owner, the scroll bar's buttons and thumb, the pop-up list, and the HTML
// box standing on the same base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/control_fixture.h"
#include "gumps/chat_widget.h"
#include "gumps/gump_buttons.h"
#include "gumps/html_box.h"
#include "graphics/unicode_font.h"
#include "graphics/gump_art.h"

namespace {

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

// An owner that logs every notice its widgets send.
class RecordingOwner : public ChatWidget {
public:
    RecordingOwner(int32_t px, int32_t py, int32_t w, int32_t h) {
        x = normalX = px;
        y = normalY = py;
        width = w;
        height = h;
        stride = w;
        NewBlock(w, h, "owner frame");
    }
    void ItemActivated(const std::u16string& value, CGump* child) override {
        log.push_back("item " + Narrow(value));
        activatedBy = child;
    }
    void ScrollChanged(int32_t position, int32_t range, int32_t sourceId) override {
        log.push_back("scroll " + std::to_string(position) + "/" + std::to_string(range) + " #" +
                      std::to_string(sourceId));
    }
    bool TextSubmitted(const std::u16string& text, CGump*) override {
        log.push_back("submit " + Narrow(text));
        return acceptSubmit;
    }
    void ThumbMoved(int32_t position, int32_t range, ChatScrollBar*) override {
        log.push_back("thumb " + std::to_string(position) + "/" + std::to_string(range));
    }
    void ScrollStep(int32_t direction, ChatScrollBar*) override { log.push_back("step " + std::to_string(direction)); }
    void OnLButtonDown(int32_t px, int32_t py) override { log.push_back("down " + Point(px, py)); }
    void OnLButtonUp(int32_t px, int32_t py) override { log.push_back("up " + Point(px, py)); }
    void HandleMouseDrag(int32_t px, int32_t py) override { log.push_back("drag " + Point(px, py)); }
    void OnRButtonUp(int32_t px, int32_t py) override { log.push_back("rup " + Point(px, py)); }

    static std::string Point(int32_t px, int32_t py) { return std::to_string(px) + "," + std::to_string(py); }
    std::string Last() const { return log.empty() ? "" : log.back(); }
    bool Saw(const std::string& entry) const {
        for (const std::string& l : log)
            if (l == entry) return true;
        return false;
    }
    std::vector<std::string> log;
    CGump* activatedBy = nullptr;
    bool acceptSubmit = true;
};

struct ChatWidgetTest : ::testing::Test {
    gumptest::ControlLayer layer;
    RecordingOwner* owner = nullptr;
    void SetUp() override {
        owner = new RecordingOwner(40, 30, 400, 300);
        CGumpManager::AddGump(owner, nullptr, 1);
    }
    ChatTextBox* Box(int32_t limit, bool selectable = false, bool wrap = false) {
        auto* box = new ChatTextBox(owner, wrap, selectable, limit, 7, 0x0010);
        box->SetRect(10, 20, 200, 90);
        owner->log.clear();
        return box;
    }
    static int32_t Total(const ChatTextBox* box) {
        int32_t n = 0;
        for (const ChatLine& l : box->Lines()) n += l.height;
        return n;
    }
};

TEST_F(ChatWidgetTest, LinesScrollAndTheLimit) {
    // A box that fits five 18-pixel lines: the view follows new lines while at the bottom.
    ChatTextBox* box = Box(8);
    EXPECT_EQ(box->scrollRange, -90);
    EXPECT_EQ(box->scrollPos, -90);
    for (int i = 0; i < 8; ++i) box->AddLine(u"line " + std::u16string(1, char16_t(u'0' + i)), 0x7FFF);
    ASSERT_EQ(box->Lines().size(), 8u);
    for (const ChatLine& l : box->Lines()) EXPECT_GE(l.height, ChatTextBox::kMinLineHeight);
    EXPECT_EQ(box->scrollRange, Total(box) - 90);
    EXPECT_EQ(box->scrollPos, box->scrollRange) << "at the bottom it follows";
    EXPECT_EQ(owner->Last(),
              "scroll " + std::to_string(box->scrollPos) + "/" + std::to_string(box->scrollRange) + " #7");

    // Scrolled up, it stays where it is while lines arrive; a full box still drops the oldest,
    // and the view moves up by that line's height.
    box->ScrollLine(false);
    box->ScrollLine(false);
    const int32_t reading = box->scrollPos;
    EXPECT_EQ(reading, box->scrollRange - 36);
    const int32_t oldest = box->Lines().front().height;
    box->AddLine(u"line 8", 0x7FFF);
    EXPECT_EQ(box->Lines().size(), 8u);
    EXPECT_EQ(Narrow(box->Lines().front().text), "line 1");
    EXPECT_EQ(box->scrollPos, reading - oldest);
    EXPECT_EQ(box->scrollRange, Total(box) - 90);

    // Scrolling stays within [0, range]; a ratio needs a positive range and divisor.
    for (int i = 0; i < 20; ++i) box->ScrollLine(false);
    EXPECT_EQ(box->scrollPos, 0);
    for (int i = 0; i < 20; ++i) box->ScrollLine(true);
    EXPECT_EQ(box->scrollPos, box->scrollRange);
    box->ScrollToRatio(1, 2);
    EXPECT_EQ(box->scrollPos, box->scrollRange / 2);
    box->ScrollToRatio(1, 0);
    EXPECT_EQ(box->scrollPos, box->scrollRange / 2);

    // Updating a line changes its look, not its place; an unknown text is added.
    box->UpdateLine(u"line 3", 0x001F, 0x03E0, 1, 2, "deu");
    EXPECT_EQ(box->Lines()[2].colour, 0x001F);
    EXPECT_STREQ(box->Lines()[2].tag, "deu");
    box->RemoveLine(u"line 3");
    EXPECT_EQ(box->Lines().size(), 7u);
    box->Clear();
    EXPECT_TRUE(box->Lines().empty());
    EXPECT_EQ(box->scrollRange, -90);

    // A limit of one replaces the only line every time.
    ChatTextBox* one = Box(1);
    for (const char16_t* t : {u"a", u"b", u"c"}) one->AddLine(t, 0x7FFF);
    ASSERT_EQ(one->Lines().size(), 1u);
    EXPECT_EQ(Narrow(one->Lines().front().text), "c");
    EXPECT_EQ(one->scrollRange, one->Lines().front().height - 90);
}

TEST_F(ChatWidgetTest, TheEditorOverTheNewestLine) {
    ChatTextBox* box = Box(10);
    box->ShowCaret();
    EXPECT_EQ(box->caret, 0);
    struct Step {
        uint32_t key;
        const char* text;
        int32_t caret;
    };
    const Step steps[] = {
        {'h', "h", 1},     {'e', "he", 2},    {'y', "hey", 3},          {0xE025, "hey", 2},  // left
        {8, "hy", 1},      {0xE024, "hy", 0}, {0xE02E, "y", 0},         {0xE027, "y", 1},    // home, delete, right
        {0xE025, "y", 0},  {0xE023, "y", 1},  {'!', "y!", 2},           {0xE026, "y!", 0},   // end, up
        {0xE028, "y!", 2}, {9, "y!", 2},      {0xE000 + 0x70, "y!", 2},                      // down, tab, F1
    };
    for (const Step& s : steps) {
        box->HandleKey(s.key);
        EXPECT_EQ(Narrow(box->GetNewestText()), s.text) << std::hex << s.key;
        EXPECT_EQ(box->caret, s.caret) << std::hex << s.key;
    }
    int32_t wide = 0;
    {
        ChatFontScope font;  // measured in the chat font
        wide = UnicodeStringWidth(u"y!");
    }
    EXPECT_GT(wide, 0);
    EXPECT_EQ(box->GetNewestWidth(), wide + 4);

    // Enter tells the owner; its yes starts a fresh line with the same look, its no keeps it.
    box->HandleKey(13);
    EXPECT_TRUE(owner->Saw("submit y!"));
    EXPECT_EQ(box->Lines().size(), 2u);
    EXPECT_EQ(Narrow(box->GetNewestText()), "");
    EXPECT_EQ(box->GetNewestWidth(), 0);
    owner->acceptSubmit = false;
    box->HandleKey('x');
    box->HandleKey(13);
    EXPECT_TRUE(owner->Saw("submit x"));
    EXPECT_EQ(box->Lines().size(), 2u);

    // Text ending in "$" is submitted without it.
    owner->acceptSubmit = true;
    box->SetNewestText(u"hello$");
    EXPECT_TRUE(owner->Saw("submit hello"));
    EXPECT_EQ(Narrow(box->Lines()[box->Lines().size() - 2].text), "hello");
    box->AppendToNewest(u"ab");
    box->AppendToNewest(u"cd$");
    EXPECT_TRUE(owner->Saw("submit abcd"));

    // The edited line holds at most 1023 characters, whichever way they come.
    box->SetNewestText(std::u16string(1022, u'a'));
    box->HandleKey('b');
    EXPECT_EQ(box->GetNewestText().size(), 1023u);
    box->HandleKey('c');
    EXPECT_EQ(box->GetNewestText().size(), 1023u) << "the 1024th character is refused";
    box->AppendToNewest(u"zz");
    EXPECT_EQ(box->GetNewestText().size(), 1023u);
    box->SetNewestText(std::u16string(2000, u'q'));
    EXPECT_EQ(box->GetNewestText().size(), 1023u);

    // The caret goes with the keyboard focus.
    CGumpManager::SetFocus(box);
    box->HandleKey(27);
    EXPECT_EQ(CGumpManager::GetFocusGump(), nullptr);
    EXPECT_EQ(box->caret, -1);
}

TEST_F(ChatWidgetTest, ClicksSelectLinesOrGoToTheOwner) {
    ChatTextBox* list = Box(10, true);
    list->SetScrollPos(0);  // lines from the top
    list->AddLine(u"first", 0x7FFF);
    list->AddLine(u"second", 0x7FFF);
    const int32_t firstH = list->Lines()[0].height;
    EXPECT_EQ(list->LineAt(1), 0);
    EXPECT_EQ(list->LineAt(firstH + 1), 1);
    EXPECT_EQ(list->LineAt(89), -1);
    owner->log.clear();
    list->OnLButtonDown(5, firstH + 1);
    EXPECT_TRUE(owner->log.empty()) << "a selectable box keeps its presses";
    list->OnLButtonUp(5, firstH + 1);
    EXPECT_EQ(owner->Last(), "item second");
    EXPECT_EQ(owner->activatedBy, list);
    // Below the lines the release goes to the owner, in the owner's coordinates.
    list->OnLButtonUp(5, 89);
    EXPECT_EQ(owner->Last(), "up 15,109");

    // A plain box passes everything on.
    ChatTextBox* plain = Box(10);
    plain->OnLButtonDown(3, 4);
    EXPECT_EQ(owner->Last(), "down 13,24");
    plain->HandleMouseDrag(6, 7);
    EXPECT_EQ(owner->Last(), "drag 16,27");
    plain->OnRButtonUp(1, 1);
    EXPECT_EQ(owner->Last(), "rup 11,21");
}

TEST_F(ChatWidgetTest, TheScrollBarReportsStepsAndThumbMoves) {
    auto* bar = new ChatScrollBar(owner);
    bar->SetHeight(300, 10, 200);
    ASSERT_NE(bar->upButton, nullptr);
    ASSERT_NE(bar->thumb, nullptr);
    EXPECT_EQ(bar->downButton->y, 200 - bar->downButton->height);
    EXPECT_EQ(bar->thumb->y, bar->upButton->height);
    owner->log.clear();
    bar->upButton->OnLButtonDown(1, 1);
    bar->upButton->OnLButtonUp(1, 1);
    EXPECT_EQ(owner->Last(), "step 0");
    bar->downButton->OnLButtonDown(1, 1);
    bar->downButton->OnLButtonUp(1, 1);
    EXPECT_EQ(owner->Last(), "step 1");
    // The track: above the thumb scrolls up, below it down.
    bar->SetThumbPosition(50, 100);
    const int32_t thumbY = bar->thumb->y;
    EXPECT_GT(thumbY, bar->upButton->height);
    bar->OnLButtonDown(2, thumbY - 2);
    bar->OnLButtonUp(2, thumbY - 2);
    EXPECT_EQ(owner->Last(), "step 0");
    bar->OnLButtonDown(2, thumbY + bar->thumb->height + 2);
    bar->OnLButtonUp(2, thumbY + bar->thumb->height + 2);
    EXPECT_EQ(owner->Last(), "step 1");
    // Dragging the thumb reports its position.
    bar->HandleThumbMove(30, 90, bar->thumb);
    EXPECT_EQ(owner->Last(), "thumb 30/90");
    // A range of 0 counts as 1.
    bar->SetThumbPosition(0, 0);
    EXPECT_EQ(bar->thumb->y, bar->upButton->height);
}

TEST_F(ChatWidgetTest, TheListSizesItselfAndPassesItsChoiceOn) {
    std::vector<std::pair<std::u16string, std::u16string>> items;
    for (int i = 0; i < 14; ++i)
        items.push_back(
            {u"item " + std::u16string(1, char16_t(u'a' + i)), u"/cmd" + std::u16string(1, char16_t(u'a' + i))});
    auto* list = new ChatList(owner, items, 0x0010);
    int32_t w2701 = 0, h2701 = 0, w2700 = 0, h2700 = 0, w252 = 0, h252 = 0;
    GetGumpArtSize(2701, w2701, h2701);
    GetGumpArtSize(2700, w2700, h2700);
    GetGumpArtSize(252, w252, h252);
    EXPECT_LE(list->width, owner->width);
    EXPECT_LE(list->height, owner->height - h2700 - h252);
    EXPECT_EQ(list->textBox->Lines().size(), 14u);
    EXPECT_TRUE(list->textBox->selectable);
    EXPECT_EQ(list->textBox->lineLimit, 2048);
    EXPECT_EQ(list->CommandOf(u"item c"), u"/cmdc");
    EXPECT_EQ(list->CommandOf(u"nothing"), u"");
    // Its pixels are its children's only.
    EXPECT_FALSE(list->HitTest(-1, -1));
    EXPECT_TRUE(list->HitTest(list->textBox->x + 2, list->textBox->y + 2));

    // The bar moves the box; the box moves the thumb; a click goes to the list's owner.
    const int32_t before = list->textBox->scrollPos;
    list->ScrollStep(0, list->scrollBar);
    EXPECT_EQ(list->textBox->scrollPos, std::max(before - 18, 0));
    list->ThumbMoved(0, 10, list->scrollBar);
    EXPECT_EQ(list->textBox->scrollPos, 0);
    EXPECT_EQ(list->scrollBar->thumb->y, list->scrollBar->upButton->height);
    list->textBox->OnLButtonUp(3, 2);
    EXPECT_EQ(owner->Last(), "item item a");
    EXPECT_EQ(owner->activatedBy, list);
}

TEST_F(ChatWidgetTest, TheHtmlBoxIsAChatWidgetWithItsScrollBar) {
    auto* box = new HTMLBox(owner, 7, HTMLDocFlags::kReadOnly, 0, true);
    ASSERT_NE(box->scrollBar, nullptr);
    EXPECT_TRUE(box->IsChatWidget());
    EXPECT_EQ(box->scrollBar->parent, box);
    box->SetRect(20, 10, 200, 100);
    std::u16string text;
    for (int i = 0; i < 40; ++i) text += u"line<BR>";
    box->SetHTML(text.c_str(), 0x7FFF);
    EXPECT_GE(box->scrollBar->x, box->textRect.right);  // right of the text
    EXPECT_EQ(box->scrollBar->height, 100);
    EXPECT_GT(box->maxScroll, 18);
    // The bar's down button scrolls the box, and the thumb follows.
    const int32_t thumbTop = box->scrollBar->thumb->y;
    box->scrollBar->downButton->OnLButtonDown(1, 1);
    box->scrollBar->downButton->OnLButtonUp(1, 1);
    EXPECT_EQ(box->scroll, 18);
    EXPECT_GE(box->scrollBar->thumb->y, thumbTop);
    box->scrollBar->HandleThumbMove(1, 1, box->scrollBar->thumb);
    EXPECT_EQ(box->scroll, box->maxScroll);
    // Presses and releases reach the owner in its coordinates.
    owner->log.clear();
    box->OnLButtonDown(5, 6);
    EXPECT_EQ(owner->Last(), "down 25,16");
    box->OnLButtonUp(5, 6);
    EXPECT_EQ(owner->Last(), "up 25,16");
    // Without the scroll bar flag there is none.
    auto* bare = new HTMLBox(owner, 8, HTMLDocFlags::kNoScrollBar, 0, true);
    EXPECT_EQ(bare->scrollBar, nullptr);
}

TEST_F(ChatWidgetTest, TheBoxPaintsItsBackgroundLinesCaretAndHover) {
    ChatTextBox* box = Box(10, true);
    auto count = [&](uint16_t colour) {
        const uint16_t* px = PixelBlockPixels(box->PaintedBlock());
        int n = 0;
        for (int32_t i = 0; i < box->width * box->height; ++i) n += px[i] == colour;
        return n;
    };
    EXPECT_EQ(count(0x0010), 200 * 90) << "the background colour fills an empty box";
    box->AddLine(u"abc", 0x7C00);
    const int red = count(0x7C00);
    EXPECT_GT(red, 0);
    // The line under the mouse is shown inverted: the red text turns cyan.
    box->HandleMouseMove(5, 89);
    EXPECT_EQ(count(0x7C00), 0);
    EXPECT_EQ(count(uint16_t(~0x7C00 & 0x7FFF)), red);
    box->HandleMouseMoveAway();
    EXPECT_EQ(count(0x7C00), red);
    // The caret is a white underscore after the newest line's text.
    box->ShowCaret();
    EXPECT_GT(count(0x7FFF), 0);
    box->FocusLost();
    EXPECT_EQ(count(0x7FFF), 0);
}

// A box paints when it is drawn, not at every change. Whatever happened to it in between, the
// screen must show what a box painted after every single change shows.
TEST_F(ChatWidgetTest, AChangedBoxShowsWhenDrawnWhatABoxPaintedAtEveryChangeShows) {
    gumptest::MakeBackBuffer(640, 480, 0);
    const std::u16string longLine(300, u'w');
    using Step = void (*)(ChatTextBox*, const std::u16string&);
    struct Case {
        const char* what;
        Step step;
    };
    const Case cases[] = {
        {"lines added", [](ChatTextBox*, const std::u16string&) {}},
        {"scrolled back a line", [](ChatTextBox* b, const std::u16string&) { b->ScrollLine(false); }},
        {"a row under the mouse", [](ChatTextBox* b, const std::u16string&) { b->HandleMouseMove(5, 40); }},
        {"the caret after typing",
         [](ChatTextBox* b, const std::u16string&) {
             b->ShowCaret();
             b->HandleKey(u'q');
         }},
        {"a line removed", [](ChatTextBox* b, const std::u16string& l) { b->RemoveLine(l); }},
        {"resized", [](ChatTextBox* b, const std::u16string&) { b->SetRect(10, 20, 150, 70); }},
        {"emptied", [](ChatTextBox* b, const std::u16string&) { b->Clear(); }},
    };
    for (const Case& c : cases) {
        ChatTextBox* shown = Box(12, true, true);
        ChatTextBox* eager = Box(12, true, true);
        eager->visible = false;
        for (ChatTextBox* b : {shown, eager})
            for (int32_t i = 0; i < 20; ++i) {
                b->AddLine(i % 5 == 3 ? longLine : u"line " + std::u16string(size_t(i % 7) + 1, u'x'), 0x0400 + i * 33,
                           0x7C00, 0, 2);
                if (b == eager) b->Redraw();
            }
        // Shown once before the step: the step's own change must reach the screen too.
        owner->Draw(ScreenRect{0, 0, 640, 480});
        for (ChatTextBox* b : {shown, eager}) c.step(b, longLine);
        eager->Redraw();
        owner->Draw(ScreenRect{0, 0, 640, 480});
        const uint16_t* want = PixelBlockPixels(eager->frames[0]);
        const int32_t w = PixelBlockWidth(eager->frames[0]), h = PixelBlockHeight(eager->frames[0]);
        ASSERT_EQ(w, shown->width) << c.what;
        ASSERT_EQ(h, shown->height) << c.what;
        int32_t differing = 0, text = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint16_t p = want[size_t(y) * size_t(w) + size_t(x)];
                differing += gumptest::BackPixel(owner->x + shown->x + x, owner->y + shown->y + y) != p;
                text += p != 0x0010;
            }
        EXPECT_EQ(differing, 0) << c.what;
        if (std::string(c.what) != "emptied") {
            EXPECT_GT(text, 0) << c.what << ": the lines are on the screen";
        }
        delete shown;
        delete eager;
    }
}

}  // namespace

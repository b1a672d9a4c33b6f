// The journal window: following new lines, pixel scrolling, the scroll column, the thumb, the
// follow lock, resizing, and the journal dropping the line the window shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "graphics/text_record.h"
#include "gumps/text_manager.h"
#include "support/control_fixture.h"
#include "gumps/gump_buttons.h"
#include "gumps/journal_gump.h"
#include "gumps/mouse_manager.h"
#include "support/window_as.h"

using gumptest::ControlLayer;

namespace {

struct JournalLayer {
    ControlLayer controls;
    JournalLayer() {
        gumptest::MakeBackBuffer(800, 600, 0);
        TextManager::startup();
    }
    ~JournalLayer() { TextManager::shutdown(); }
};

void AddLines(int32_t n, int32_t from = 0) {
    for (int32_t i = 0; i < n; ++i) {
        const std::string text = "line " + std::to_string(from + i) +
                                 (i % 3 == 0 ? " with some more words that wrap "
                                               "across the width of the scroll"
                                             : "");
        if (i % 2 == 0)
            TextManager::AddJournalLine(text.c_str(), 0x22);
        else
            TextManager::AddJournalLineUnicode(std::u16string(text.begin(), text.end()).c_str(), 0x35);
    }
}

CTextGump* OpenJournal() {
    CGump* g = CGumpManager::OpenGump(nullptr, 7, nullptr, false, false);
    return g != nullptr && g->IsTextGump() ? qxtest::WindowAs<CTextGump>(g) : nullptr;
}

// Pixels shown from the top line down to the newest line's bottom.
int64_t ShownToNewest(const CTextGump* t) {
    int64_t sum = 0;
    for (const JournalLine* l = t->TopLine(); l != nullptr; l = l->next) sum += t->LineHeight(l);
    return sum - t->HiddenPart();
}

int64_t Above(const CTextGump* t) {
    int64_t above = 0, total = 0;
    t->ViewPixels(above, total);
    return above;
}

}  // namespace

TEST(JournalGump, ScrollToLatestFillsTheAreaEndingAtTheNewestLine) {
    struct Case {
        int32_t lines;
    };
    const Case cases[] = {{0}, {1}, {5}, {40}, {100}, {130}};
    for (const Case& c : cases) {
        JournalLayer layer;
        AddLines(c.lines);
        CTextGump* t = OpenJournal();
        ASSERT_NE(t, nullptr);
        const int32_t space = t->AreaBottom() - t->AreaTop() - 4;
        int64_t total = 0;
        for (const JournalLine* l = TextManager::Oldest(); l != nullptr; l = l->next) total += t->LineHeight(l);
        if (c.lines == 0) {
            EXPECT_EQ(t->TopLine(), nullptr);
        } else if (total <= space + 1) {
            // Everything fits: the oldest line at the top, nothing hidden.
            EXPECT_EQ(t->TopLine(), TextManager::Oldest()) << c.lines;
            EXPECT_EQ(t->HiddenPart(), 0);
        } else {
            // The newest line's bottom sits at the bottom of the space, to the pixel.
            EXPECT_EQ(ShownToNewest(t), space + 1) << c.lines;
            EXPECT_GE(t->HiddenPart(), 0);
            EXPECT_LT(t->HiddenPart(), t->LineHeight(t->TopLine()));
        }
        EXPECT_FALSE(t->FollowLocked());
    }
}

TEST(JournalGump, NewLinesFollowUntilScrolledBackAndTheLockReleases) {
    JournalLayer layer;
    AddLines(40);
    CTextGump* t = OpenJournal();
    ASSERT_NE(t, nullptr);
    const int64_t start = Above(t);
    t->OnScrollUp();
    EXPECT_TRUE(t->FollowLocked());
    EXPECT_EQ(Above(t), start - CTextGump::kStep);
    const JournalLine* held = t->TopLine();
    const int32_t heldHidden = t->HiddenPart();
    AddLines(3, 40);
    EXPECT_EQ(t->TopLine(), held);  // the view holds while locked
    EXPECT_EQ(t->HiddenPart(), heldHidden);
    t->OnScrollDown();
    EXPECT_EQ(Above(t), start);
    // Releasing the lock (the toggle flips before its callback) jumps to the newest lines.
    t->SetFollowLock(false);
    t->OnFollowLock();
    const int32_t space = t->AreaBottom() - t->AreaTop() - 4;
    EXPECT_EQ(ShownToNewest(t), space + 1);
    AddLines(1, 43);
    EXPECT_EQ(ShownToNewest(t), space + 1);
}

TEST(JournalGump, ScrollStopsAtBothEnds) {
    JournalLayer layer;
    AddLines(3);
    CTextGump* t = OpenJournal();
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 200; ++i) t->OnScrollUp();
    EXPECT_EQ(t->TopLine(), TextManager::Oldest());
    EXPECT_EQ(t->HiddenPart(), 0);
    for (int i = 0; i < 400; ++i) t->OnScrollDown();
    EXPECT_EQ(t->TopLine(), TextManager::Newest());
    EXPECT_EQ(t->HiddenPart(), t->LineHeight(TextManager::Newest()) - 1);
}

TEST(JournalGump, ThumbFollowsTheViewAndMovesIt) {
    JournalLayer layer;
    CTextGump* t = OpenJournal();
    ASSERT_NE(t, nullptr);
    CThumbGump* thumb = t->Thumb();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->y, thumb->trackStartY);  // empty journal
    AddLines(60);
    EXPECT_GT(thumb->y, (thumb->trackStartY + thumb->trackEndY) / 2);
    EXPECT_LE(thumb->y, thumb->trackEndY + 1);
    const int32_t range = thumb->trackEndY - thumb->trackStartY;
    t->HandleThumbMove(0, range, thumb);
    EXPECT_EQ(t->TopLine(), TextManager::Oldest());
    EXPECT_EQ(t->HiddenPart(), 0);
    EXPECT_TRUE(t->FollowLocked());
    t->HandleThumbMove(range, range, thumb);
    EXPECT_EQ(t->TopLine(), TextManager::Newest());
    t->HandleThumbMove(range / 2, range, thumb);
    int64_t above = 0, total = 0;
    t->ViewPixels(above, total);
    EXPECT_EQ(above, int64_t(range / 2) * total / range);
}

// Wherever the view stands (following, scrolled a step or a few pixels, moved by the thumb,
// made lower), the journal shows only lines whole inside its text area, and every line the
// view holds whole is shown.
TEST(JournalGump, EveryLineShownIsWholeInsideTheTextArea) {
    using Step = void (*)(CTextGump*);
    struct Case {
        const char* what;
        Step step;
    };
    const Case cases[] = {
        {"following the newest lines", [](CTextGump*) {}},
        {"one step up", [](CTextGump* t) { t->OnScrollUp(); }},
        {"five steps up",
         [](CTextGump* t) {
             for (int32_t i = 0; i < 5; ++i) t->OnScrollUp();
         }},
        {"the thumb in the middle", [](CTextGump* t) { t->HandleThumbMove(37, 100, nullptr); }},
        {"at the oldest line", [](CTextGump* t) { t->HandleThumbMove(0, 100, nullptr); }},
        {"made lower", [](CTextGump* t) { t->Resize(t->width, 233, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JournalLayer layer;
        AddLines(40);
        CTextGump* t = OpenJournal();
        ASSERT_NE(t, nullptr);
        c.step(t);
        textrec::Start();
        t->Redraw();
        const uint16_t* block = t->frames[0];
        ASSERT_NE(block, nullptr);
        const uint16_t* px = PixelBlockPixels(t->frames[0]);
        const size_t pixels = size_t(PixelBlockWidth(block)) * size_t(PixelBlockHeight(block));
        // The journal lines drawn (a wrapped line draws a run per row, each naming its line).
        std::set<std::u16string> linesDrawn;
        for (const textrec::TextRun& run : textrec::Runs()) {
            if (run.target < px || run.target >= px + pixels || run.layout.IsEmpty()) continue;
            SCOPED_TRACE(std::string(run.text.begin(), run.text.end()));
            EXPECT_FALSE(run.cut);
            EXPECT_GE(run.layout.top, t->AreaTop());
            EXPECT_LE(run.layout.bottom, t->AreaBottom() + 1);
            linesDrawn.insert(run.paragraph.empty() ? run.text : run.paragraph);
        }
        // What the view holds whole, from the top line down.
        size_t linesWhole = 0;
        int32_t y = t->AreaTop() - t->HiddenPart();
        for (const JournalLine* l = t->TopLine(); l != nullptr && y <= t->AreaBottom(); l = l->next) {
            const int32_t h = t->LineHeight(l);
            if (y >= t->AreaTop() && y + h - 1 <= t->AreaBottom()) ++linesWhole;
            y += h;
        }
        EXPECT_GT(linesWhole, 0u);
        EXPECT_EQ(linesDrawn.size(), linesWhole);
        textrec::Stop();
    }
}

namespace {

int32_t LinesBetween(const JournalLine* from, const JournalLine* to) {
    int32_t n = 0;
    for (const JournalLine* l = from; l != nullptr && l != to; l = l->next) ++n;
    return n;
}

void ClickColumn(CTextGump* t, int32_t py) {
    t->OnLButtonDown(t->width - 30, py);
    t->OnLButtonUp(t->width - 30, py);
}

}  // namespace

TEST(JournalGump, ColumnClickMovesTenLinesAndStopsAtThePressedPoint) {
    JournalLayer layer;
    AddLines(100);
    CTextGump* t = OpenJournal();
    ASSERT_NE(t, nullptr);
    CThumbGump* thumb = t->Thumb();
    // Far above the thumb: ten lines back, the thumb still below the pressed point.
    const JournalLine* top = t->TopLine();
    ClickColumn(t, t->AreaTop());
    EXPECT_TRUE(t->FollowLocked());
    EXPECT_EQ(LinesBetween(t->TopLine(), top), CTextGump::kColumnLines);
    EXPECT_GT(thumb->y, t->AreaTop() - 8);
    // Just above the thumb: ten lines back would pass the point, so the view stops there.
    const int32_t c = thumb->y - 1;
    ClickColumn(t, c + 8);
    EXPECT_EQ(thumb->y, c);
    int64_t above = 0, total = 0;
    t->ViewPixels(above, total);
    const int32_t range = thumb->trackEndY - thumb->trackStartY;
    EXPECT_EQ(above, int64_t(c - thumb->trackStartY) * total / range);
    // Below the thumb: forward.
    top = t->TopLine();
    ClickColumn(t, t->AreaBottom());
    EXPECT_GT(LinesBetween(top, t->TopLine()), 0);
    EXPECT_LE(LinesBetween(top, t->TopLine()), CTextGump::kColumnLines);
}

TEST(JournalGump, DroppedTopLineMovesTheViewOn) {
    JournalLayer layer;
    AddLines(TextManager::kJournalCapacity);
    CTextGump* t = OpenJournal();
    ASSERT_NE(t, nullptr);
    CThumbGump* thumb = t->Thumb();
    t->HandleThumbMove(0, thumb->trackEndY - thumb->trackStartY, thumb);
    const JournalLine* second = TextManager::Oldest()->next;
    AddLines(1, 500);
    EXPECT_EQ(t->TopLine(), second);
    EXPECT_EQ(TextManager::Oldest(), second);
    t->Redraw();  // draws from a live line
    // The journal going away altogether leaves the window with no line.
    TextManager::shutdown();
    EXPECT_EQ(t->TopLine(), nullptr);
    t->Redraw();
    TextManager::startup();
}

TEST(JournalGump, ResizeRoundsTheWidthAndMovesTheChildren) {
    JournalLayer layer;
    AddLines(30);
    CTextGump* t = OpenJournal();
    ASSERT_NE(t, nullptr);
    CThumbGump* thumb = t->Thumb();
    const int32_t w0 = t->width, h0 = t->height;
    const int32_t trackEnd0 = thumb->trackEndY, thumbX0 = thumb->x;
    t->Resize(w0 + 3, h0 + 100, 0);
    EXPECT_EQ(t->width, w0 + 8);
    EXPECT_EQ(t->width % 8, 0);
    EXPECT_EQ(t->height, h0 + 100);
    EXPECT_EQ(thumb->trackEndY, trackEnd0 + 100);
    EXPECT_EQ(thumb->x, thumbX0 + 8);
    EXPECT_EQ(t->AreaBottom(), t->height - 78);
    EXPECT_EQ(t->AreaRight() % 2, 1);
    EXPECT_EQ(ShownToNewest(t), t->AreaBottom() - t->AreaTop() - 3);
    // A height below what the rods need is raised.
    t->Resize(w0, 10, 0);
    EXPECT_GE(t->AreaBottom(), t->AreaTop());
}

TEST(JournalGump, TheBackgroundBlockIsMadeWhenAskedForAndFollowsTheSize) {
    JournalLayer layer;
    AddLines(30);
    CTextGump* t = OpenJournal();
    ASSERT_NE(t, nullptr);
    // The background save block exists only once asked for, at the window's size.
    EXPECT_FALSE(t->HasBackgroundBlock());
    uint16_t* back = t->BackgroundBlock();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(t->BackgroundBlock(), back);
    EXPECT_EQ(PixelBlockWidth(back), t->width);
    EXPECT_EQ(PixelBlockHeight(back), t->height);
    const int32_t w0 = t->width, h0 = t->height;
    const std::vector<uint16_t> drawn(PixelBlockPixels(t->PaintedBlock()),
                                      PixelBlockPixels(t->PaintedBlock()) + size_t(w0) * size_t(h0));
    // A new size: a paper block of that size, and the background block, when next asked for,
    // has the new size too.
    t->Resize(w0, h0 + 40, 0);
    EXPECT_EQ(PixelBlockHeight(t->PaintedBlock()), h0 + 40);
    EXPECT_FALSE(t->HasBackgroundBlock());
    back = t->BackgroundBlock();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(PixelBlockWidth(back), w0);
    EXPECT_EQ(PixelBlockHeight(back), h0 + 40);
    // Drawn at the new size and back at the old one, the paper is what it was.
    t->Resize(w0, h0, 0);
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), PixelBlockPixels(t->PaintedBlock())));
}

TEST(JournalGump, OneWindowMinimiseAndReopenRestores) {
    JournalLayer layer;
    CTextGump* t = OpenJournal();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->x, 0);
    EXPECT_EQ(t->y, 0);
    t->MoveTo(100, 40, true, false);
    t->Minimize();
    EXPECT_TRUE(t->minimized);
    EXPECT_EQ(OpenJournal(), t);
    EXPECT_FALSE(t->minimized);
    EXPECT_EQ(t->x, 100);
    // Minimised, only the small form is hit.
    t->Minimize();
    EXPECT_TRUE(t->HitTest(t->minimizedWidth / 2, t->minimizedHeight / 2));
    EXPECT_FALSE(t->HitTest(t->width / 2, t->height - 10));
    // A double click on the small form restores it.
    t->OnLButtonDown(5, 5);
    t->OnLButtonUp(5, 5);
    t->OnLButtonDown(5, 5);
    t->OnLButtonUp(5, 5);
    EXPECT_FALSE(t->minimized);
    // The right button closes it.
    t->OnRButtonUp(5, 5);
    EXPECT_EQ(CTextGump::Open(), nullptr);
}

TEST(JournalGump, TheResizeButtonsOutlineResizesTheWindow) {
    JournalLayer layer;
    AddLines(40);
    CTextGump* t = OpenJournal();
    ASSERT_NE(t, nullptr);
    t->MoveTo(100, 50, true, false);
    CButtonGump* grip = nullptr;
    for (CGump* c = t->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && c->artId == CScrollPaperGump::kBottomRodArt) grip = qxtest::WindowAs<CButtonGump>(c);
    ASSERT_NE(grip, nullptr);
    grip->OnLButtonDown(1, 1);
    grip->OnLButtonUp(1, 1);
    CGump* outline = CGumpManager::GetFrontGump();
    ASSERT_NE(outline, nullptr);
    ASSERT_STREQ(outline->nameTag, "resize gump");
    EXPECT_EQ(MouseManager::GetCapture(), outline);
    // Dragged far down: the journal grows to the client's bottom less 20; the width stays.
    outline->HandleMouseDrag(t->width, 5000);
    outline->OnLButtonUp(t->width, 5000);
    EXPECT_EQ(t->height, 600 - 50 - 20);
    EXPECT_EQ(t->width % 8, 0);
    EXPECT_EQ(ShownToNewest(t), t->AreaBottom() - t->AreaTop() - 3);
    // The grip moved down with the bottom edge.
    EXPECT_EQ(grip->y, t->height - BottomRodHeight() - 3);
}

// Resizes that fit the paper block keep it; whether kept or new, and with the paper art or
// without it (the block then stays blank until text is drawn on it), the window shows exactly
// what a journal opened fresh at that size shows.
TEST(JournalGump, AResizeThatFitsKeepsThePaperBlockAndDrawsWhatAFreshWindowDraws) {
    struct Step {
        int32_t w, h;
    };
    const Step steps[] = {{400, 500}, {400, 500}, {320, 300}, {400, 600}, {200, 900}, {640, 2048}, {160, 160}};
    for (const bool paperArt : {true, false}) {
        SCOPED_TRACE(paperArt ? "with the paper art" : "without the paper art");
        JournalLayer layer;
        if (!paperArt)
            for (const int32_t art : {CScrollPaperGump::kScrollArt, CTextGump::kHeaderArt, CScrollPaperGump::kRuleArt})
                layer.controls.RemoveArt(art);
        AddLines(30);
        CTextGump* t = OpenJournal();
        ASSERT_NE(t, nullptr);
        size_t held = size_t(t->width) * size_t(t->height);
        std::vector<std::vector<uint16_t>> shown;
        for (const Step& s : steps) {
            const uint16_t* before = t->PaintedBlock();
            t->Resize(s.w, s.h, 0);
            (void)t->PaintedBlock();
            const size_t needed = size_t(t->width) * size_t(t->height);
            if (needed <= held) {
                EXPECT_EQ(t->frames[0], before) << s.w << "x" << s.h;
            }
            held = std::max(held, needed);
            ASSERT_NE(t->frames[0], nullptr);
            EXPECT_EQ(PixelBlockWidth(t->frames[0]), t->width);
            EXPECT_EQ(PixelBlockHeight(t->frames[0]), t->height);
            shown.emplace_back(PixelBlockPixels(t->frames[0]), PixelBlockPixels(t->frames[0]) + needed);
        }
        delete t;
        for (size_t i = 0; i < std::size(steps); ++i) {
            CTextGump* fresh = OpenJournal();
            ASSERT_NE(fresh, nullptr);
            fresh->Resize(steps[i].w, steps[i].h, 0);
            const size_t n = size_t(fresh->width) * size_t(fresh->height);
            ASSERT_EQ(n, shown[i].size()) << i;
            EXPECT_TRUE(std::equal(shown[i].begin(), shown[i].end(), PixelBlockPixels(fresh->PaintedBlock()))) << i;
            delete fresh;
        }
    }
}

// The window paints when it is drawn or hit, not at every change, and a resize that does not fit
// makes its new block at that paint. Whatever happened in between, the screen must show what a
// window painted after every single change shows.
TEST(JournalGump, AChangedWindowShowsWhenDrawnWhatAWindowPaintedAtEveryChangeShows) {
    using Step = void (*)(CTextGump*);
    struct Case {
        const char* what;
        Step step;
    };
    const Case cases[] = {{"lines added", [](CTextGump*) { AddLines(7, 100); }},
                          {"scrolled up", [](CTextGump* t) { t->OnScrollUp(); }},
                          {"scrolled down", [](CTextGump* t) { t->OnScrollDown(); }},
                          {"the thumb moved", [](CTextGump* t) { t->HandleThumbMove(3, 10, nullptr); }},
                          {"made larger and smaller again",
                           [](CTextGump* t) {
                               t->Resize(640, 900, 0);
                               t->Resize(400, 350, 0);
                           }},
                          {"made smaller", [](CTextGump* t) { t->Resize(280, 200, 0); }},
                          {"the follow lock released", [](CTextGump* t) {
                               for (int32_t i = 0; i < 5; ++i) t->OnScrollUp();
                               t->SetFollowLock(false);
                               t->OnFollowLock();
                           }}};
    // Each change is followed either by a frame or by a click before the next frame.
    for (const bool click : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (click ? ", then a click" : ", then a frame"));
            JournalLayer layer;
            AddLines(40);
            CTextGump* t = OpenJournal();
            ASSERT_NE(t, nullptr);
            // Shown once before the step: the step's own change must reach the screen too.
            const ScreenRect screen{0, 0, 800, 600};
            t->Draw(screen);
            c.step(t);
            const int32_t midX = t->width / 2, midY = t->height / 2;
            const bool hitMiddle = click && t->HitTest(midX, midY);
            gumptest::MakeBackBuffer(800, 600, 0);
            const std::vector<uint16_t> ground = gumptest::BackBufferStorage();
            t->Draw(screen);
            const std::vector<uint16_t> shown = gumptest::BackBufferStorage();
            // The reference: the same window painted now, as it was painted after every change.
            t->Redraw();
            gumptest::MakeBackBuffer(800, 600, 0);
            t->Draw(screen);
            EXPECT_TRUE(shown == gumptest::BackBufferStorage());
            size_t drawn = 0;
            for (size_t i = 0; i < shown.size(); ++i) drawn += shown[i] != ground[i];
            EXPECT_GT(drawn, 1000u) << "the window is on the screen";
            if (!click) continue;
            // The click found the window where its paper is (or a child is).
            const uint16_t* paper = PixelBlockPixels(t->frames[0]);
            ASSERT_NE(paper, nullptr);
            bool onChild = false;
            for (CGump* child = t->firstChild; child != nullptr; child = child->nextSibling)
                onChild |= child->visible && midX >= child->x && midY >= child->y && midX < child->x + child->width &&
                           midY < child->y + child->height;
            EXPECT_EQ(hitMiddle, paper[size_t(midY) * size_t(t->width) + size_t(midX)] != 0 || onChild);
        }
}

/*
 * Holds a journal window's view as two values, the first line in view (topLine) and how many of
 * its pixels lie above the text area (hidden), and draws downwards from there. The scroll handlers
 * change that pair, set the follow lock and mark the window stale; arrows and column clicks then
 * move the thumb to match, while a thumb drag sets the pair from the thumb. The lines belong to
 * TextManager, so topLine is borrowed and has to move on before its line goes. TextManager's
 * notifications reach the windows through the list that constructor and destructor maintain.
 */
#include "gumps/journal_gump.h"

#include <algorithm>
#include <vector>

#include "gumps/text_manager.h"
#include "core/memory_manager.h"
#include "core/qx_report.h"
#include "graphics/font_manager.h"
#include "graphics/hue_manager.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"

namespace {

std::vector<GumpRef<CTextGump>>& OpenWindows() {
    static std::vector<GumpRef<CTextGump>> open;
    return open;
}

CTextGump* AsText(CGump* g) { return g != nullptr && g->IsTextGump() ? GumpAs<CTextGump>(g) : nullptr; }

void ScrollUpCallback(CGump* g) {
    if (CTextGump* t = AsText(g)) t->OnScrollUp();
}
void ScrollDownCallback(CGump* g) {
    if (CTextGump* t = AsText(g)) t->OnScrollDown();
}
void FollowLockCallback(CGump* g) {
    if (CTextGump* t = AsText(g)) t->OnFollowLock();
}

}  // namespace

CTextGump::CTextGump(int32_t px, int32_t py) : CScrollPaperGump(px, py, 55, kMinimizedArt, "gumpbak textgump") {
    nameTag = "text gump";
    AddCommonChildren(&ScrollUpCallback, &ScrollDownCallback);
    followLock = new CButtonGump(233, height - BottomRodHeight() - 52, this, kToggleButton, 0, &FollowLockCallback, 0,
                                 kLockArt, false);
    CGumpManager::AddGump(followLock, this, 1);
    OpenWindows().push_back(this);
    // The view comes first, because the thumb is placed from it.
    ScrollToLatest();
    PlaceThumb();
    MarkStale();
}

CTextGump::~CTextGump() {
    QXReport::print("CTextGump::~CTextGump()\n");
    auto& open = OpenWindows();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

CTextGump* CTextGump::Open() {
    for (CTextGump* t : OpenWindows())
        if (CGump::IsAlive(t)) return t;
    return nullptr;
}

// The lock has no field of its own: frame 1 of the toggle means the view stays where the reader
// put it, frame 0 that it follows new lines. A dead button counts as unlocked.
bool CTextGump::FollowLocked() const { return CGump::IsAlive(followLock) && followLock->currentFrame == 1; }

void CTextGump::SetFollowLock(bool on) {
    if (CGump::IsAlive(followLock)) followLock->currentFrame = on ? 1 : 0;
}

bool CTextGump::HasLines() const { return TextManager::Oldest() != nullptr; }

int32_t CTextGump::LineHeight(const JournalLine* line) const {
    if (line == nullptr) return 1;
    int32_t widest = 0, h = 0, top = 0;
    // Redraw wraps at this same width; another one here would make scrolling disagree with the
    // drawn heights.
    const int32_t wrap = WrapWidth();
    if (line->unicode)
        UnicodeCalcInfoWrapped(line->wide.c_str(), wrap, &widest, &h, &top);
    else
        FontManager::CalcInfoWrap(kTextFont, line->text.c_str(), wrap, &widest, &h, &top, 0);
    // A line that measures nothing still takes a pixel, so scrolling always advances.
    return std::max(h, 1);
}

// Walks the whole journal from the oldest line. With heights 20, 30 and 40, the third line on top
// and hidden 5, above is 55 and total 90. Without a top line above stays 0.
void CTextGump::ViewPixels(int64_t& above, int64_t& total) const {
    above = total = 0;
    bool seenTop = topLine == nullptr;
    for (const JournalLine* l = TextManager::Oldest(); l != nullptr; l = l->next) {
        if (l == topLine) seenTop = true;
        const int32_t h = LineHeight(l);
        if (!seenTop) above += h;
        total += h;
    }
    if (topLine != nullptr) above += hidden;
}

// Walks back from the newest line until the area is filled. With space 50 and lines of 20 pixels,
// two lines use up 40, and the third covers the last 10 and stays on top with hidden 9.
void CTextGump::ScrollToLatest() {
    topLine = TextManager::Newest();
    if (topLine == nullptr) {
        hidden = 0;
        return;
    }
    hidden = LineHeight(topLine) - 1;
    int32_t space = areaBottom - areaTop - 4;
    while (space > 0) {
        if (space >= hidden + 1) {
            space -= hidden + 1;
            // The journal is shorter than the area, so it starts with its oldest line in full.
            if (topLine->prev == nullptr) {
                hidden = 0;
                break;
            }
            topLine = topLine->prev;
            hidden = LineHeight(topLine) - 1;
        } else {
            hidden -= space;
            break;
        }
    }
    if (space <= 0 && hidden < 0) hidden = 0;
}

void CTextGump::PlaceThumb() {
    if (CThumbGump* t = Thumb()) t->UpdateFromTextLines();
}

void CTextGump::Redraw() {
    DrawPaper(kHeaderArt, 111, TopRodHeight() + 10);
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    uint16_t* px = PixelBlockPixels(block);
    // The area's right and bottom edges are inclusive, hence the added one.
    const ScreenRect clip{areaLeft, areaTop, areaRight + 1, areaBottom + 1};
    const int32_t wrap = WrapWidth();
    const int32_t areaHeight = areaBottom - areaTop + 1;
    // A partly hidden top line starts above the area. With hidden 9 and height 20 it is skipped
    // but still takes its room, so the next line starts 11 pixels below areaTop.
    int32_t yy = areaTop - hidden;
    for (const JournalLine* l = topLine; l != nullptr && yy <= areaBottom; l = l->next) {
        const int32_t h = LineHeight(l);
        // Only whole lines are shown: a line the view leaves partly above or below the text area
        // would read as a cut word, so it waits until the view holds all of it. A line taller
        // than the whole area can never fit and is shown as far as it goes.
        const bool whole = yy >= areaTop && yy + h - 1 <= areaBottom;
        if (!whole && h <= areaHeight) {
            yy += h;
            continue;
        }
        if (l->unicode) {
            const uint16_t colour = HueManager::GetEntry(int32_t(l->hue)).colors[kUnicodeColour];
            UnicodeDrawTextWrapped(px, wrap, width, l->wide.c_str(), areaLeft, yy, colour, clip, TextAlign::Left);
        } else {
            FontManager::DrawstringBuf(areaLeft, yy, kTextFont, int32_t(l->hue), l->text.c_str(), wrap, px, width, clip,
                                       0, 0, TextAlign::Left);
        }
        yy += h;
        PaperDrawnOn();
    }
}

// Pixels left over carry into the next line: hidden 17 in a line of 20 becomes 23, then 3 in the
// next one. On the newest line the view stops with one pixel of it left.
void CTextGump::OnScrollDown() {
    SetFollowLock(true);
    if (topLine != nullptr) {
        hidden += kStep;
        const int32_t h = LineHeight(topLine);
        if (hidden >= h) {
            if (topLine->next != nullptr) {
                hidden -= h;
                topLine = topLine->next;
                // The next line can be shorter than the remainder, and hidden must stay below the
                // height of its line.
                hidden = std::min(hidden, LineHeight(topLine) - 1);
            } else {
                hidden = h - 1;
            }
        }
    }
    PlaceThumb();
    MarkStale();
}

void CTextGump::OnScrollUp() {
    SetFollowLock(true);
    if (topLine != nullptr) {
        hidden -= kStep;
        if (hidden < 0) {
            if (topLine->prev != nullptr) {
                topLine = topLine->prev;
                // Hidden 2 becomes -4, which is 16 in a previous line of 20 pixels; a previous
                // line under 4 pixels would leave it negative without the max.
                hidden = std::max(hidden + LineHeight(topLine), 0);
            } else {
                hidden = 0;
            }
        }
    }
    PlaceThumb();
    MarkStale();
}

void CTextGump::OnFollowLock() {
    // The toggle has already flipped: off means "follow the newest lines again".
    if (!FollowLocked()) {
        ScrollToLatest();
        PlaceThumb();
        MarkStale();
    }
}

// Moves the view ten lines towards the click, back when it lies above the thumb, and stops at
// either end of the journal. The offset into the top line is otherwise kept.
void CTextGump::ColumnClick(int32_t py) {
    CThumbGump* t = Thumb();
    if (t == nullptr || topLine == nullptr) return;
    SetFollowLock(true);
    const int32_t c = py - 8;
    const bool back = c < t->y;
    for (int32_t i = 0; i < kColumnLines; ++i) {
        if (back) {
            if (topLine->prev == nullptr) {
                hidden = 0;
                break;
            }
            topLine = topLine->prev;
        } else {
            if (topLine->next == nullptr) {
                hidden = LineHeight(topLine) - 1;
                break;
            }
            topLine = topLine->next;
        }
    }
    // The offset was measured in the old top line and may exceed the new one's height.
    hidden = std::clamp(hidden, 0, LineHeight(topLine) - 1);
    t->UpdateFromTextLines();
    // In a short journal ten lines can carry the thumb beyond the click. If the thumb was at 100,
    // c is 80 and the thumb lands at 60, it is put back to 80 and the view is taken from there.
    const bool passed = back ? (t->y < c || t->y < t->trackStartY) : t->y > c;
    if (passed) {
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow.
        t->y = std::clamp(c, t->trackStartY, std::max(t->trackEndY, t->trackStartY));
        HandleThumbMove(t->y - t->trackStartY, t->trackEndY - t->trackStartY, t);
    }
    MarkStale();
}

// Maps the thumb's share of its track to the same share of the journal's pixels. With heights 20,
// 30 and 50, position 48 of 120 gives pixel 40, which is the second line with hidden 20. The thumb
// is not placed again, since it is the source here.
void CTextGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
    SetFollowLock(true);
    const JournalLine* oldest = TextManager::Oldest();
    const JournalLine* newest = TextManager::Newest();
    if (oldest == nullptr) {
        topLine = nullptr;
        hidden = 0;
    } else if (position <= 1 || range <= 0) {
        topLine = oldest;
        hidden = 0;
    } else if (position >= range) {
        topLine = newest;
        hidden = LineHeight(newest) - 1;
    } else {
        int64_t total = 0;
        for (const JournalLine* l = oldest; l != nullptr; l = l->next) total += LineHeight(l);
        // Multiplied in 64 bits, as position times total can outgrow 32 in a long journal.
        int64_t target = int64_t(position) * total / range;
        const JournalLine* l = oldest;
        for (; l != nullptr; l = l->next) {
            const int32_t h = LineHeight(l);
            if (target < h || l->next == nullptr) break;
            target -= h;
        }
        topLine = l;
        hidden = int32_t(std::clamp<int64_t>(target, 0, LineHeight(l) - 1));
    }
    MarkStale();
}

// A nonzero pixel of the current picture counts as a hit, and so does the rectangle of a visible
// child, even over a zero pixel. Minimized, only the picture of frame 1 counts.
bool CTextGump::HitTest(int32_t px, int32_t py) {
    if (!minimized) (void)PaintedBlock();
    uint16_t* block = frames != nullptr && frameCount > 1 ? frames[minimized ? 1 : 0] : CurrentFrameBlock();
    if (block != nullptr && px >= 0 && py >= 0 && px < PixelBlockWidth(block) && py < PixelBlockHeight(block) &&
        PixelBlockPixels(block)[size_t(py) * size_t(PixelBlockWidth(block)) + size_t(px)] != 0)
        return true;
    if (minimized) return false;
    for (CGump* c = firstChild; c != nullptr; c = c->nextSibling) {
        if (!CGump::IsAlive(c)) break;
        if (c->visible && px >= c->x && py >= c->y && px < c->x + c->width && py < c->y + c->height) return true;
    }
    return false;
}

void CTextGump::AfterResize() {
    if (!FollowLocked()) ScrollToLatest();
    // A new width wraps the lines anew, so a locked view's offset may no longer fit its top line.
    if (topLine != nullptr) hidden = std::clamp(hidden, 0, LineHeight(topLine) - 1);
    PlaceThumb();
    MarkStale();
}

void CTextGump::OnJournalLineAdded() {
    // Runs over a copy, so a change to the list meanwhile cannot upset the loop.
    for (CTextGump* t : std::vector<GumpRef<CTextGump>>(OpenWindows())) {
        if (!CGump::IsAlive(t)) continue;
        if (!t->FollowLocked()) t->ScrollToLatest();
        // Placed for locked windows too, because the journal's total height has changed.
        t->PlaceThumb();
        t->MarkStale();
    }
}

// Must run while the line is still linked, as its next pointer supplies the new top line; after
// the last line that is null. The lock makes no difference here.
void CTextGump::OnJournalLineDropping(const JournalLine* line) {
    for (CTextGump* t : OpenWindows()) {
        if (!CGump::IsAlive(t) || t->topLine != line) continue;
        t->topLine = line->next;
        t->hidden = 0;
    }
}

void CTextGump::OnJournalCleared() {
    for (CTextGump* t : OpenWindows()) {
        if (!CGump::IsAlive(t)) continue;
        t->topLine = nullptr;
        t->hidden = 0;
    }
}

// Leaves out untouched when it returns false.
bool GetJournalView(CGump* parent, JournalView& out) {
    CTextGump* t = CGump::IsAlive(parent) ? AsText(parent) : nullptr;
    if (t == nullptr) return false;
    t->ViewPixels(out.above, out.total);
    return true;
}

bool CTextGump::MovesWithBoth(const CGump* child) const { return child == static_cast<const CGump*>(followLock); }

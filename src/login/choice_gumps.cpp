/*
 * Implements two lists of text rows, one with a scroll bar and optional server columns, the other
 * a bare panel. Both keep rows, scroll, hover and press state in ChoiceRows and share the helpers
 * that find a row and time a press. In the scroll list a press is recorded and then chosen once,
 * by the next GUI tick or by the release if that comes first, and the owner is told through
 * HandleChildSelect; the panel reports through HandleChildChanged. The scroll list's Fill only
 * marks its picture stale for PaintStale, while the panel's Fill paints at once. Adding rows
 * repaints neither list, so a Fill must follow.
 */
#include "login/choice_gumps.h"

#include <algorithm>
#include <cstring>

#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "login/cliloc_label.h"
#include "platform/clock.h"

namespace {

// Arts of the scroll bar and the server list's extras.
constexpr int32_t kThumbArt = 254;
constexpr int32_t kUpArt = 250, kUpPressedArt = 251;
constexpr int32_t kDownArt = 252, kDownPressedArt = 253;
constexpr int32_t kTrackTopArt = 257, kTrackMiddleArt = 256, kTrackBottomArt = 255;
constexpr int32_t kMarkerArts[3] = {2360, 2361, 2362};
constexpr int32_t kMarkerX[3] = {26, 40, 54};
struct SortButtonArts {
    int32_t x, normal, pressed, hover, tooltip;
};
// Entry i belongs to SortAction<i>, so pressing it reports kSortButtonBase + i. Reordering the
// entries changes what the owner receives.
constexpr SortButtonArts kSortButtons[3] = {
    {80, 2363, 2364, 2365, 100060},
    {188, 2366, 2367, 2368, 100059},
    {296, 2369, 2370, 2371, 100058},
};

// The buffer is zeroed and its last byte never written, so the text always ends properly. Text
// that is too long is cut by bytes: a buffer of 8 would keep the first 7. Null gives an empty
// text.
void CopyText(char (&out)[ChoiceRows::kTextBytes], const char* text) {
    std::memset(out, 0, sizeof out);
    if (!text) return;
    std::strncpy(out, text, sizeof out - 1);
}

// Measures a fixed sample with a capital and a descender, so that all rows get the same height
// whatever they say. The baseline is optional.
int32_t TextHeight(int32_t font, int32_t* baseline) {
    int32_t w = 0, h = 0, top = 0;
    FontManager::GetStringExtent(font, "Aq", &w, &h, &top);
    if (baseline) *baseline = top;
    return h;
}

// The row under a gump point of `list` (right edge given), or -1.
int32_t RowUnder(const ChoiceRows& rows, int32_t right, int32_t rowHeight, int32_t x, int32_t y,
                 bool wholeRowsOnly = false) {
    // The height test also guards the division below. With the top at 10, rows 20 high and scroll
    // 3, y = 55 is the third row shown (45 / 20 = 2) and gives row 5. The right and bottom edges
    // are outside.
    if (rowHeight <= 0 || x < rows.list.left || x >= right || y < rows.list.top || y >= rows.list.bottom) return -1;
    // Below the last whole row of a list that shows no part rows nothing is chosen.
    const int64_t shown = int64_t(y - rows.list.top) / rowHeight;
    // A list 90 high with rows of 20 has four whole rows: at shown = 4 the row would end at 100,
    // past 90, so the answer is -1. The 64-bit product cannot overflow here.
    if (wholeRowsOnly && (shown + 1) * rowHeight > int64_t(rows.list.bottom) - rows.list.top) return -1;
    const int64_t row = shown + rows.scroll;
    // Space below the last row belongs to no row.
    return row < rows.count ? int32_t(row) : -1;
}

// The press half of a choice: recorded, and the double-click state moves on.
void RecordPress(CGump* g, ChoiceRows& rows, int32_t x, int32_t y) {
    rows.pressX = x;
    rows.pressY = y;
    rows.pressed = true;
    // Starting at 1 makes the very next tick reach 2 and choose; later rounds start at 0 and need
    // two ticks.
    rows.idleCounter = 1;
    rows.choicePending = true;
    g->BringToFront(false);
    // State 1 means a first press is waiting for a second one. The second press moves it to 2 and
    // keeps the first press time; otherwise the timing starts again.
    if (rows.clickState == 1) {
        rows.clickState = 2;
    } else {
        rows.clickState = 1;
        rows.firstPressTime = qxp::TickCount();
    }
}

// State 1 survives the release on purpose, or a second press could never count as the second half
// of a double click. A long press or a finished double click goes back to 0.
void RecordRelease(ChoiceRows& rows) {
    rows.pressed = false;
    if (rows.longPress) {
        rows.longPress = false;
        rows.clickState = 0;
    } else if (rows.clickState == 2) {
        rows.clickState = 0;
    }
    MouseManager::SetCapture(nullptr);
}

// Every GUI tick while the list has the pointer or the capture: true when the row at the press
// position is to be chosen now (the tick after a press, then every second tick while held).
bool IdleChoiceDue(ChoiceRows& rows) {
    // This runs before the pressed test because a first click must also expire after the button is
    // up. The limit itself still counts: with a double-click time of 500, an elapsed 500 keeps
    // state 1 and 501 ends it.
    if (rows.clickState == 1 && qxp::TickElapsed(qxp::TickCount(), rows.firstPressTime) > GetDoubleClickTime()) {
        rows.clickState = 0;
        if (rows.pressed) rows.longPress = true;
    }
    if (!rows.pressed) return false;
    // After a press the counter goes 1 to 2 and a choice is due; reset to 0, it goes to 1 with
    // nothing due, then to 2 and due again.
    if (++rows.idleCounter < 2) return false;
    rows.idleCounter = 0;
    // Tells the release that this press has already been served, so it does not choose a second
    // time.
    rows.choicePending = false;
    return true;
}

void DrawArtInto(int32_t art, int32_t x, int32_t y, uint16_t* block, const ScreenRect& clip) {
    if (!block) return;
    // The clip is cut to the block's own size, so an art that reaches over the edge cannot write
    // outside the pixels.
    const ScreenRect bounds{0, 0, PixelBlockWidth(block), PixelBlockHeight(block)};
    DrawGumpArtClipped(SpanCopyTransparent, art, clip.Intersect(bounds), x, y, block + 2, PixelBlockWidth(block),
                       PixelBlockHeight(block));
}

void ScrollUpAction(CGump* parent) {
    if (auto* list = GumpCast<CScrollChoiceGump>(parent)) list->ScrollUp();
}
void ScrollDownAction(CGump* parent) {
    if (auto* list = GumpCast<CScrollChoiceGump>(parent)) list->ScrollDown();
}
// A button callback receives only the parent gump, so the sort index is fixed by the template
// argument. The owner is checked for validity because it can be gone before the list.
template <int32_t kSort>
void SortAction(CGump* parent) {
    auto* list = GumpCast<CScrollChoiceGump>(parent);
    if (!list || !list->ownerGump || !CGump::IsValid(list->ownerGump, "choice_gumps", __LINE__)) return;
    list->ownerGump->HandleButtonPress(CScrollChoiceGump::kSortButtonBase + kSort);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CScrollChoiceGump

CScrollChoiceGump::CScrollChoiceGump(CGump* owner, int32_t art, int32_t px, int32_t py, int32_t w, int32_t h,
                                     void* /*target*/, bool server, bool /*wide*/)
    : CGump(px, py, nullptr, nullptr, 1, w, h) {
    nameTag = "ScrollChoice gump";
    ownerGump = owner;
    frameArt = art;
    serverMode = server;
    frames[0] = AllocPixelBlock(width, height, "scrollchoice frame0 pBMP");
    blankBlock_ = true;

    if (serverMode) {
        // Server layout, shown for width 500 and height 300: names run from x 74 to 350, the
        // second column from 360 to 410, the third from 420 to 470, all from y 10 to 233. The
        // scroll bar starts at 480.
        rows.list = ScreenRect{74, 10, width - 150, height - 67};
        column2Rect = ScreenRect{width - 140, 10, width - 90, height - 67};
        column3Rect = ScreenRect{width - 80, 10, width - 30, height - 67};
    } else {
        rows.list = ScreenRect{20, 10, width - 20, height - 30};
    }

    trackX = width - 19;
    trackTop = 1;
    // Set before the thumb and the down button are made, as both take their place from it. The
    // server list stops higher to leave room for the sort row: at height 300 this is 232 instead
    // of 280.
    trackBottom = serverMode ? height - 68 : height - 20;
    thumb = new CThumbGump(width - 20, 22, true, trackBottom, this, kThumbArt);
    CGumpManager::AddGump(thumb, this, 0);
    auto* up = new CButtonGump(width - 20, 1, this, kRepeatButton, 0, &ScrollUpAction, kUpArt, kUpPressedArt, false);
    up->hoverArt = kUpArt;
    CGumpManager::AddGump(up, this, 0);
    auto* down = new CButtonGump(width - 20, trackBottom, this, kRepeatButton, 0, &ScrollDownAction, kDownArt,
                                 kDownPressedArt, false);
    down->hoverArt = kDownArt;
    CGumpManager::AddGump(down, this, 0);

    if (serverMode) {
        // The caption in front of the sort buttons, below the list's frame.
        AddClilocLabel(this, 1044580, 0, height - 40, 160, 30, 30, 0);
        ButtonCallback actions[3] = {&SortAction<0>, &SortAction<1>, &SortAction<2>};
        for (int32_t i = 0; i < 3; ++i) {
            const SortButtonArts& a = kSortButtons[i];
            auto* b = new CButtonGump(a.x, height - 40, this, kRepeatButton, 0, actions[i], a.normal, a.pressed, false);
            b->hoverArt = a.hover;
            b->tooltipTextNumber = a.tooltip;
            CGumpManager::AddGump(b, this, 0);
        }
    }
    Fill();
}

CScrollChoiceGump::~CScrollChoiceGump() {
    // The manager must not keep a modal gump that is being destroyed.
    if (CGumpManager::GetModalGump() == this) CGumpManager::SetModalGump(nullptr);
}

// A full list refuses the row and stays unchanged. Ids are not checked for duplicates, and null
// column texts become empty.
bool CScrollChoiceGump::AddRow(int32_t id, const char* text, uint16_t hue, const char* col2, const char* col3) {
    if (rows.count >= ChoiceRows::kMaxRows) return false;
    const int32_t r = rows.count++;
    rows.ids[r] = id;
    rows.hues[r] = hue;
    CopyText(rows.texts[r], text);
    CopyText(column2_[r], col2);
    CopyText(column3_[r], col3);
    return true;
}

// Scroll and hover are row indices and would point at nothing once the rows are gone. The old
// texts stay in the arrays but lie beyond the count.
void CScrollChoiceGump::Clear() {
    rows.count = 0;
    rows.scroll = 0;
    rows.hovered = -1;
}

int32_t CScrollChoiceGump::RowHeight() const { return TextHeight(kRowFont, nullptr); }

// The hover hue wins over the row's own, and an own hue of 0 means the default. In the server
// list, a row with its own hue therefore shows its other columns only while hovered.
void CScrollChoiceGump::PaintRow(uint16_t* block, int32_t row, int32_t y, int32_t baseline) {
    uint16_t* px = block + 2;
    const int32_t pitch = PixelBlockWidth(block);
    const bool hovered = row == rows.hovered;
    const uint16_t own = rows.hues[row];
    uint16_t hue = own != 0 ? own : kChoiceDefaultHue;
    if (hovered) hue = serverMode ? kChoiceServerHoverHue : kChoiceHoverHue;
    FontManager::DrawStringBufEllips(rows.list.left, y + baseline, kRowFont, hue, rows.texts[row], px, pitch,
                                     rows.list);
    if (!serverMode) return;
    // A row with a hue of its own shows only its name.
    if (!hovered && own != 0) return;
    FontManager::DrawStringBufEllips(column2Rect.left, y + baseline, kRowFont, hue, column2_[row], px, pitch,
                                     column2Rect);
    FontManager::DrawStringBufEllips(column3Rect.left, y + baseline, kRowFont, hue, column3_[row], px, pitch,
                                     column3Rect);
}

void CScrollChoiceGump::Fill() { MarkStale(); }

// Paints from back to front: frame, track, then rows. The order matters, since all of it goes into
// the same block.
void CScrollChoiceGump::PaintStale() {
    uint16_t* block = frames ? frames[0] : nullptr;
    if (!block) return;
    // The server list's block is a quarter megabyte; a new block comes zeroed, so only a later
    // painting clears it.
    if (!blankBlock_) ClearPixelBlock(block);
    blankBlock_ = false;
    // The frame leaves 20 on the right for the scroll bar and, in the server list, 45 below for
    // the caption and sort buttons, which start at height - 40.
    DrawResizeFrame(0, 0, width - 20, serverMode ? height - 45 : height, frameArt, block, FrameOrnaments::None);

    // The scroll track.
    const ScreenRect all{0, 0, width, height};
    int32_t upW = 0, upH = 0, tw = 0, th = 0, bw = 0, bh = 0;
    GetGumpArtSize(kUpArt, upW, upH);
    GetGumpArtSize(kTrackMiddleArt, tw, th);
    GetGumpArtSize(kTrackBottomArt, bw, bh);
    int32_t topW = 0, topH = 0;
    GetGumpArtSize(kTrackTopArt, topW, topH);
    DrawArtInto(kTrackTopArt, trackX - 1, upH, block, all);
    const int32_t bottomY = trackBottom - bh;
    // An art without height would never advance ty, hence the test. With the start at 40, pieces
    // of 30 and the bottom piece at 120, pieces go to 40, 70 and 100; the last reaches 130, and
    // the bottom piece is drawn over it.
    if (th > 0)
        for (int32_t ty = upH + topH; ty < bottomY; ty += th) DrawArtInto(kTrackMiddleArt, trackX - 1, ty, block, all);
    DrawArtInto(kTrackBottomArt, trackX - 1, bottomY, block, all);

    int32_t baseline = 0;
    const int32_t rowHeight = TextHeight(kRowFont, &baseline);
    if (rowHeight <= 0) return;
    int32_t y = rows.list.top;
    // Whole rows only: a row cut at the list's bottom would show half its letters.
    for (int32_t r = rows.scroll; r < rows.count && y + rowHeight <= rows.list.bottom; ++r, y += rowHeight) {
        // A mark holds a row id, not a row index, so it stays with its row when the order changes;
        // -1 means no mark.
        if (serverMode) {
            for (int32_t m = 0; m < 3; ++m)
                if (rows.marked[m] != -1 && rows.ids[r] == rows.marked[m])
                    DrawArtInto(kMarkerArts[m], kMarkerX[m], y + 10, block, rows.list);
        }
        PaintRow(block, r, y, baseline);
    }
}

// Hovering reaches to the end of the third column, further than choosing does: in the server list
// a row can light up where a click picks nothing.
int32_t CScrollChoiceGump::RowAt(int32_t px, int32_t py) const {
    const int32_t right = serverMode ? column3Rect.right : rows.list.right;
    return RowUnder(rows, right, TextHeight(kRowFont, nullptr), px, py, true);
}

void CScrollChoiceGump::Choose(int32_t px, int32_t py) {
    // Only the name rectangle picks a row.
    const int32_t row = RowUnder(rows, rows.list.right, TextHeight(kRowFont, nullptr), px, py, true);
    // A click that hits no row leaves the earlier choice alone and does not tell the owner.
    if (row < 0) return;
    cancelled = false;
    chosen_ = row;
    // chosen_ is already set when the owner is called, so the owner can read it. The owner may
    // delete this list in the call, so nothing may come after it.
    if (ownerGump && IsValid(ownerGump, "choice_gumps", __LINE__)) ownerGump->HandleChildSelect(this);
}

void CScrollChoiceGump::Draw(const ScreenRect& clip) { CGump::Draw(clip); }

bool CScrollChoiceGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CScrollChoiceGump::OnLButtonDown(int32_t px, int32_t py) { RecordPress(this, rows, px, py); }

void CScrollChoiceGump::OnLButtonUp(int32_t, int32_t) {
    // A click whose press and release came between two GUI ticks chooses on its release; a
    // press held past its tick has chosen already.
    const bool choose = rows.pressed && rows.choicePending;
    rows.choicePending = false;
    // This clears pressed, which is why choose was worked out above it.
    RecordRelease(rows);
    if (choose) Choose(rows.pressX, rows.pressY);  // last: a choice may close the list
}

void CScrollChoiceGump::OnRButtonUp(int32_t, int32_t) {
    // Lists that may not be dismissed this way ignore the button.
    if (!rightButtonCloses) return;
    MouseManager::SetCapture(nullptr);
    cancelled = true;
    delete this;
}

void CScrollChoiceGump::HandleMouseMove(int32_t px, int32_t py) {
    MouseManager::SetCursor(MouseManager::kPlainPointer);
    const int32_t row = RowAt(px, py);
    // Moving within one row changes nothing, so the picture is marked stale only when the row
    // differs.
    if (row != rows.hovered) {
        rows.hovered = row;
        Fill();
    }
}

void CScrollChoiceGump::HandleMouseMoveAway() {
    if (rows.hovered != -1) {
        rows.hovered = -1;
        Fill();
    }
    // A click made after the pointer has left and come back starts a new double click.
    rows.clickState = 0;
}

void CScrollChoiceGump::HandleMouseIdle() {
    if (IdleChoiceDue(rows)) Choose(rows.pressX, rows.pressY);
}

void CScrollChoiceGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
    if (range <= 0) return;
    // Maps the thumb to a top row: 40 rows at position 30 of 120 give row 10. The very end, 120 of
    // 120, gives 40 and is clamped to 39; an empty list gives 0. The product is 64-bit so that it
    // cannot overflow.
    const int64_t pos = int64_t(rows.count) * position / range;
    rows.scroll = int32_t(std::clamp<int64_t>(pos, 0, std::max(rows.count - 1, 0)));
    Fill();
}

void CScrollChoiceGump::ScrollUp() {
    if (rows.scroll <= 0) return;
    --rows.scroll;
    Fill();
    // The buttons move the list themselves, so the thumb has to be told; HandleThumbMove starts
    // from the thumb and does not need this.
    if (thumb) thumb->SetPosition(rows.scroll, rows.count);
}

void CScrollChoiceGump::ScrollDown() {
    // Scrolling stops when the last row is at the top. An empty list returns here too, since 0 >=
    // -1.
    if (rows.scroll >= rows.count - 1) return;
    ++rows.scroll;
    Fill();
    if (thumb) thumb->SetPosition(rows.scroll, rows.count);
}

// ---------------------------------------------------------------------------------------------
// CPanelChoiceGump

CPanelChoiceGump::CPanelChoiceGump(int32_t px, int32_t py, int32_t w, int32_t h, CGump* owner, void* /*target*/,
                                   int32_t art, bool /*wide*/)
    : CGump(px, py, nullptr, nullptr, 1, w, h) {
    nameTag = "PanelChoice gump";
    ownerGump = owner;
    artId = -1;
    (void)art;  // the panel draws no frame
    frames[0] = AllocPixelBlock(width, height, "panelchoice frame0 pBMP");
    // The rows fill the whole panel; there is no frame, scroll bar or second column to leave room
    // for.
    rows.list = ScreenRect{0, 0, width, height};
    Fill();
}

CPanelChoiceGump::~CPanelChoiceGump() = default;

bool CPanelChoiceGump::AddRow(int32_t id, const char* text, uint16_t hue) {
    if (rows.count >= ChoiceRows::kMaxRows) return false;
    const int32_t r = rows.count++;
    rows.ids[r] = id;
    rows.hues[r] = hue;
    CopyText(rows.texts[r], text);
    return true;
}

// Rows cut by the bottom edge count here, because Fill draws them as well: in a panel 50 high with
// rows of 20, y = 45 is on the third row.
int32_t CPanelChoiceGump::RowAt(int32_t px, int32_t py) const {
    return RowUnder(rows, rows.list.right, TextHeight(kRowFont, nullptr), px, py);
}

// Paints at once into the block, so every change of hover state is followed by a call.
void CPanelChoiceGump::Fill() {
    uint16_t* block = frames ? frames[0] : nullptr;
    if (!block) return;
    // Nothing is cleared: each fill draws the same texts over the old ones.
    int32_t baseline = 0;
    const int32_t rowHeight = TextHeight(kRowFont, &baseline);
    if (rowHeight <= 0) return;
    int32_t y = rows.list.top;
    for (int32_t r = rows.scroll; r < rows.count && y < rows.list.bottom; ++r, y += rowHeight) {
        uint16_t hue = rows.hues[r] != 0 ? rows.hues[r] : kChoiceDefaultHue;
        // While the pointer is anywhere on the panel all rows take the hover hue, not just the one
        // beneath it.
        if (r == rows.hovered || pointerInside) hue = kChoiceServerHoverHue;
        FontManager::DrawStringBufEllips(rows.list.left, y + baseline, kRowFont, hue, rows.texts[r], block + 2,
                                         PixelBlockWidth(block), rows.list);
    }
}

void CPanelChoiceGump::Draw(const ScreenRect& clip) {
    if (visible) CGump::Draw(clip);
}

bool CPanelChoiceGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CPanelChoiceGump::OnLButtonDown(int32_t px, int32_t py) {
    RecordPress(this, rows, px, py);
    // The owner hears of the press at once, even one below the last row. The call comes last
    // because it hands control to the owner.
    if (ownerGump && IsValid(ownerGump, "choice_gumps", __LINE__)) ownerGump->HandleChildChanged(this);
}

// Releasing chooses nothing, since the press has already been reported.
void CPanelChoiceGump::OnLButtonUp(int32_t, int32_t) { RecordRelease(rows); }

// Unlike the scroll list, the panel only records the cancel and stays alive.
void CPanelChoiceGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    cancelled = true;
}

void CPanelChoiceGump::HandleMouseMove(int32_t px, int32_t py) {
    if (!pointerInside) {
        // Set before Fill, which reads it to pick the hue.
        pointerInside = true;
        Fill();
    }
    MouseManager::SetCursor(MouseManager::kPlainPointer);
    const int32_t row = RowAt(px, py);
    if (row != rows.hovered) {
        rows.hovered = row;
        Fill();
    }
}

// Both states cause the hover hue, so both are reset. The first Fill still paints the hovered row
// lit; the second, after hovered is cleared, returns it to its normal hue.
void CPanelChoiceGump::HandleMouseMoveAway() {
    if (pointerInside) {
        pointerInside = false;
        Fill();
    }
    if (rows.hovered != -1) {
        rows.hovered = -1;
        Fill();
    }
    rows.clickState = 0;
}

// While the button is held the owner is told again on every second tick, but only if the press was
// on a row. The press point is used, not where the pointer is now.
void CPanelChoiceGump::HandleMouseIdle() {
    if (!IdleChoiceDue(rows)) return;
    if (RowAt(rows.pressX, rows.pressY) < 0) return;
    if (ownerGump && IsValid(ownerGump, "choice_gumps", __LINE__)) ownerGump->HandleChildChanged(this);
}

void CPanelChoiceGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
    if (range <= 0) return;
    const int64_t pos = int64_t(rows.count) * position / range;
    // With 10 rows, position 50 of 100 gives top row 5; the result stays between 0 and the last
    // row.
    rows.scroll = int32_t(std::clamp<int64_t>(pos, 0, std::max(rows.count - 1, 0)));
    Fill();
}

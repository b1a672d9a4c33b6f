/*
 * A text box gump that shows an HTMLDocument inside an optional frame, beside an optional scroll
 * bar, and lets the user edit, select, move, resize and follow links. Edits and scrolling are
 * followed by Redraw, which paints frame, document and highlight into one pixel block and derives
 * maxScroll from the rendered height. Editing touches only the first run of the document; caret
 * and selectionEnd are indexes into it, equal when nothing is selected and -1 once Escape or a
 * followed address has ended editing. The cut buffer, the last rectangle and the Shift probe are
 * shared by all boxes.
 */
#include "gumps/html_box.h"

#include <algorithm>

#include "gumps/text_manager.h"
#include "core/app.h"
#include "graphics/gump_art.h"
#include "graphics/pixel_format.h"
#include "graphics/span_ops.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/mouse_manager.h"
#include "gumps/target_replies.h"
#include "platform/keys.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "gumps/upper_windows.h"
#include "world/targeting.h"

// Position is stored when a move ends, size at each step of a resize, so the two halves can come
// from different drags or even different boxes.
HTMLBoxLastRectState HTMLBoxLastRect;
// Filled by Shift+Delete and pasted by Shift+Insert; the other deletions leave it as it was, and
// so does a cut with nothing selected.
std::u16string HTMLBoxCutBuffer;

namespace {

// The navigation keys arrive as codes from 0xE000 up, a range HandleKey refuses as typed text, so
// none of them can end up in the document.
constexpr uint32_t kKeyEnd = 0xE023;
constexpr uint32_t kKeyHome = 0xE024;
constexpr uint32_t kKeyLeft = 0xE025;
constexpr uint32_t kKeyUp = 0xE026;
constexpr uint32_t kKeyRight = 0xE027;
constexpr uint32_t kKeyDown = 0xE028;
constexpr uint32_t kKeyInsert = 0xE02D;
constexpr uint32_t kKeyDelete = 0xE02E;
constexpr int32_t kScrollBarArt = 252;
// Applies to dragging with the mouse only; SetRect itself accepts sizes down to 1.
constexpr int32_t kMinSize = 30;

// A static inside a function is built on first use, so the probe can be set before this file's own
// globals are ready.
std::function<bool()>& ShiftProbe() {
    static std::function<bool()> probe;
    return probe;
}

bool Down(int vk) { return (uint16_t(qxp::KeyState(vk)) & qxp::kKeyDownBit) != 0; }

}  // namespace

// Shift together with Ctrl or Alt does not count. A probe, when set, replaces the keyboard test
// completely, including those two exclusions.
bool HTMLBox::ShiftOnly() {
    if (ShiftProbe()) return ShiftProbe()();
    return Down(qxp::VK_SHIFT) && !Down(qxp::VK_CONTROL) && !Down(qxp::VK_MENU);
}

void HTMLBox::SetShiftProbe(std::function<bool()> probe) { ShiftProbe() = std::move(probe); }

HTMLBox::HTMLBox(CGump* owner, int32_t buttonCode, int32_t boxFlags, int32_t tab, bool add)
    : code(buttonCode), tabToOwner(tab), flags(boxFlags) {
    nameTag = "HTMLBox";
    x = y = 0;
    width = height = 1;
    stride = 1;
    const int32_t base = (flags & (HTMLDocFlags::kSingleLine | HTMLDocFlags::kSmallFrame)) ? 3000 : 3500;
    // Nine consecutive arts in reading order: 0 to 2 are the top row, 3 to 5 the left side, middle
    // and right side, 6 to 8 the bottom row.
    for (int32_t i = 0; i < 9; ++i) frameArts[i] = base + i;
    AllocFrameTable(1);
    // A one-pixel block stands in until SetRect gives the real size, so Redraw has something to
    // paint into even before that.
    frames[0] = AllocPixelBlock(1, 1, "HTMLBox frame0");
    if (frames[0]) PixelBlockPixels(frames[0])[0] = 0;
    // The bar is a gump of its own, which is why later uses test the pointer with IsValid as well
    // as for null.
    if (!(flags & HTMLDocFlags::kNoScrollBar)) scrollBar = new ChatScrollBar(this);
    if (add && owner != nullptr) CGumpManager::AddGump(this, owner, 1);
}

// The focus is given up first, so that the manager is not left pointing at a deleted box.
HTMLBox::~HTMLBox() {
    if (CGumpManager::GetFocusGump() == this) CGumpManager::KillFocus();
    if (document) document->Clear();
}

void HTMLBox::SetRect(int32_t px, int32_t py, int32_t w, int32_t h) {
    // The block is made from these numbers: keep them to what a screen can show.
    w = std::clamp(w, 1, std::max(1, WindowWidth()));
    h = std::clamp(h, 1, std::max(1, WindowHeight()));
    x = px;
    y = py;
    normalX = minimizedX = x;
    normalY = minimizedY = y;
    width = w;
    height = h;
    stride = w;
    // The new block is obtained before the old one is freed. If that fails the old block stays,
    // and Redraw remains within bounds because it reads the size from the block and not from width
    // and height.
    uint16_t* block = AllocPixelBlock(w, h, "HTMLBox frame0");
    if (block != nullptr) {
        if (frames[0]) FreePixelBlock(frames[0], "HTMLBox frame0");
        frames[0] = block;
    }
    if (flags & HTMLDocFlags::kNoFrame) {
        textRect = ScreenRect{0, 0, w, h};
    } else {
        const int32_t wl = GumpArtSize(frameArts[3]).w, ht = GumpArtSize(frameArts[1]).h;
        textRect = ScreenRect{wl, ht, w - wl, h - ht};
    }
    if (!(flags & HTMLDocFlags::kNoScrollBar)) textRect.right -= GumpArtSize(kScrollBarArt).w;
    if (scrollBar != nullptr && IsValid(scrollBar, "gumps", __LINE__) && textRect.bottom > textRect.top) {
        // The bar stands beyond the right border. With a width of 200, an edge of 10 and a bar of
        // 15, textRect.right is 175 and the bar starts at 185; without a frame textRect.right is
        // already 185 and nothing is added.
        const int32_t barX = textRect.right + ((flags & HTMLDocFlags::kNoFrame) ? 0 : GumpArtSize(frameArts[3]).w);
        scrollBar->SetHeight(barX, 0, h);
    }
    Redraw();
}

void HTMLBox::SetHTML(const char16_t* text, int32_t defaultColour) {
    if (document) document->Clear();
    document = std::make_unique<HTMLDocument>(text, flags, defaultColour);
    scroll = 0;
    // Only a provisional range: the Redraw below replaces it with the one measured from the new
    // text.
    maxScroll = 100;
    if (scrollBar != nullptr && IsValid(scrollBar, "gumps", __LINE__)) scrollBar->SetThumbPosition(0, 100);
    Redraw();
}

void HTMLBox::PaintFrame(uint16_t* px, int32_t w, int32_t h) {
    // The frame ends where the scroll bar begins, so its right side is placed against areaW and
    // not against w.
    const int32_t areaW = (flags & HTMLDocFlags::kNoScrollBar) ? w : w - GumpArtSize(kScrollBarArt).w;
    const ScreenRect area{0, 0, std::max(areaW, 0), h};
    auto piece = [&](int32_t art, int32_t px0, int32_t py0) {
        DrawGumpArtClipped(&SpanCopy, art, area, px0, py0, px, w, h);
    };
    // A piece the install lacks is left out, not tiled one pixel at a time: stepping by a
    // missing piece's width of 0 would ask for the art once for every pixel of the box, and
    // a missing side piece would smear the rows of the others.
    auto tile = [&](int32_t art, int32_t from, int32_t to, int32_t py0) {
        const int32_t step = GumpArtSize(art).w;
        if (step <= 0) return;
        for (int32_t cx = from; cx < to; cx += step) piece(art, cx, py0);
    };
    const int32_t wTL = GumpArtSize(frameArts[0]).w, wTR = GumpArtSize(frameArts[2]).w,
                  ht = GumpArtSize(frameArts[1]).h;
    const int32_t wL = GumpArtSize(frameArts[3]).w, wR = GumpArtSize(frameArts[5]).w;
    const int32_t wBL = GumpArtSize(frameArts[6]).w, wBR = GumpArtSize(frameArts[8]).w;
    piece(frameArts[0], 0, 0);
    tile(frameArts[1], wTL, areaW - wTR, 0);
    piece(frameArts[2], areaW - wTR, 0);
    // The middle rows advance by the shortest piece that exists, so no piece leaves a gap below
    // itself: heights of 0, 16 and 20 give a step of 16.
    int32_t rowStep = 0;
    for (int32_t i : {3, 4, 5})
        if (const int32_t rh = GumpArtSize(frameArts[i]).h; rh > 0) rowStep = rowStep > 0 ? std::min(rowStep, rh) : rh;
    if (rowStep > 0)
        for (int32_t cy = ht; cy < h - ht; cy += rowStep) {
            piece(frameArts[3], 0, cy);
            tile(frameArts[4], wL, areaW - wR, cy);
            piece(frameArts[5], areaW - wR, cy);
        }
    // The bottom row is painted last because the final middle row may run past h - ht; these
    // pieces then cover the excess.
    piece(frameArts[6], 0, h - ht);
    tile(frameArts[7], wBL, areaW - wBR, h - ht);
    piece(frameArts[8], areaW - wBR, h - ht);
}

void HTMLBox::Redraw() {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    const int32_t w = PixelBlockWidth(block), h = PixelBlockHeight(block);
    uint16_t* px = PixelBlockPixels(block);
    if (w <= 0 || h <= 0) return;
    if (!(flags & HTMLDocFlags::kNoFrame)) PaintFrame(px, w, h);
    int32_t rendered = 0;
    if (document)
        rendered =
            document->Render(px, w, h, &textRect, scroll, caret, selectionEnd, (flags & HTMLDocFlags::kNoFrame) != 0);
    // The part of the text that does not fit. A rendered height of 500 in a textRect from 20 to
    // 220 gives 300; a height of 100 gives -100, which becomes 1, so the range handed to the bar
    // is never zero.
    const int64_t m = int64_t(rendered) + textRect.top - textRect.bottom;
    maxScroll = int32_t(std::clamp<int64_t>(m, 1, INT32_MAX));
    UpdateThumb();
    // The highlight comes after everything else and relies on fresh pixels: inverting twice does
    // not restore a transparent pixel, which goes from 0 to 1 and then to a bright colour.
    if (highlight) InvertRect(block, textRect);
}

void HTMLBox::UpdateThumb() {
    if (scrollBar != nullptr && IsValid(scrollBar, "gumps", __LINE__)) scrollBar->SetThumbPosition(scroll, maxScroll);
}

void HTMLBox::InvertRect(uint16_t* block, const ScreenRect& rect) {
    if (block == nullptr) return;
    const int32_t w = PixelBlockWidth(block), h = PixelBlockHeight(block);
    const ScreenRect r = rect.Intersect(ScreenRect{0, 0, w, h});
    // A 15-bit pixel keeps its top bit clear: 0x7C00 inverts to 0x03FF, not 0x83FF.
    const uint16_t mask = PixelFormat::Is565() ? 0xFFFF : 0x7FFF;
    uint16_t* px = PixelBlockPixels(block);
    for (int32_t py = r.top; py < r.bottom; ++py)
        for (int32_t pxx = r.left; pxx < r.right; ++pxx) {
            uint16_t& p = px[int64_t(py) * w + pxx];
            // A transparent pixel becomes the darkest visible one, so the highlight covers the
            // row's empty parts too instead of letting the frame show through; white inverts to
            // that darkest value as well, not to transparent.
            const uint16_t inverted = uint16_t(~p & mask);
            p = p == 0 || inverted == 0 ? uint16_t(1) : inverted;
        }
}

void HTMLBox::Draw(const ScreenRect& clip) { DrawWithChildren(clip); }

// The whole rectangle takes the mouse, transparent pixels included.
bool HTMLBox::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

// Does not repaint; callers follow it with Redraw. The inner max keeps the upper bound from
// falling below 0, which std::clamp does not allow.
void HTMLBox::SetScroll(int32_t value) { scroll = std::clamp(value, 0, std::max(maxScroll, 0)); }

void HTMLBox::ThumbMoved(int32_t position, int32_t range, ChatScrollBar*) {
    if (maxScroll <= 0 || range <= 0) return;
    // Scales the thumb's place to the text: position 50 of 200 with a maxScroll of 300 gives 75.
    // The product is formed in 64 bits so that long texts cannot overflow it.
    SetScroll(int32_t(std::clamp<int64_t>(int64_t(position) * maxScroll / range, 0, maxScroll)));
    Redraw();
}

// A direction of 0 scrolls up, any other value down. At either end the scroll does not change and
// the repaint is skipped.
void HTMLBox::ScrollStep(int32_t direction, ChatScrollBar*) {
    const int32_t before = scroll;
    SetScroll(int32_t(std::clamp<int64_t>(int64_t(scroll) + (direction ? kScrollStep : -kScrollStep), 0, maxScroll)));
    if (scroll != before) Redraw();
}

// Follows selectionEnd, the end that moves while a selection grows, not the caret. Call it after
// Redraw, since the clamp needs the maxScroll of the current text.
void HTMLBox::ScrollToCaret() {
    if (!document) return;
    int32_t cx = 0, cy = 0;
    if (!document->CharPosition(selectionEnd, &cx, &cy, &textRect, scroll)) return;
    int64_t next = scroll;
    const int64_t top = int64_t(textRect.top) + document->marginTop;
    // How far the line reaches below the visible area, counting one scroll step as its height.
    // With a bottom of 220, a margin of 4 and a step of 20, a line at 210 gives 14, so the text
    // scrolls 14 further.
    const int64_t below = int64_t(cy) + document->marginBottom + kScrollStep - textRect.bottom;
    if (cy < top)
        next += cy - top;
    else if (below > 0)
        next += below;
    else
        return;
    SetScroll(int32_t(std::clamp<int64_t>(next, 0, maxScroll)));
    Redraw();
}

// ---------------------------------------------------------------------------------------------
// Editing

int32_t HTMLBox::FirstRunLength() const {
    return document && document->RunCount() > 0 ? int32_t(document->runs[0]->text.size()) : 0;
}

// Needs a document with at least one run; callers establish that through Editable or RunCount.
std::u16string& HTMLBox::FirstRunText() { return document->runs[0]->text; }

bool HTMLBox::Editable() const {
    return !(flags & HTMLDocFlags::kReadOnly) && document && document->RunCount() > 0 && caret >= 0;
}

bool HTMLBox::InText(int32_t px, int32_t py) const {
    return px >= textRect.left && px < textRect.right && py >= textRect.top && py < textRect.bottom;
}

// Empties the hint text once, on the first click, drag or TakeFocus. It does not repaint, so the
// caller has to.
void HTMLBox::ClearPlaceholder() {
    if (!placeholder) return;
    placeholder = 0;
    if (document && document->RunCount() > 0) FirstRunText().clear();
}

// Inserts all of the text or none of it. An existing selection is not replaced here: callers run
// DeleteSelection first, which also frees its room under the limit.
bool HTMLBox::InsertText(const std::u16string& text) {
    if (!Editable()) return false;
    const int64_t limit = (flags & HTMLDocFlags::kSingleLine) ? kMaxSingleLine : kMaxText;
    const int32_t len = FirstRunLength();
    // The limit holds for the text after the insertion, so a paste cannot carry it past.
    if (int64_t(len) + int64_t(text.size()) > limit) return false;
    caret = std::min(caret, len);
    FirstRunText().insert(size_t(caret), text);
    caret += int32_t(text.size());
    selectionEnd = caret;
    Redraw();
    ScrollToCaret();
    return true;
}

void HTMLBox::DeleteSelection(bool cut) {
    if (!Editable()) return;
    const int32_t len = FirstRunLength();
    if (caret == selectionEnd || selectionEnd < 0 || caret > len || selectionEnd > len) return;
    // The selection may have been made backwards: caret 7 and selectionEnd 3 erase units 3 to 6
    // and leave both at 3.
    const int32_t from = std::min(caret, selectionEnd), to = std::max(caret, selectionEnd);
    if (cut) HTMLBoxCutBuffer = FirstRunText().substr(size_t(from), size_t(to - from));
    FirstRunText().erase(size_t(from), size_t(to - from));
    caret = selectionEnd = from;
    Redraw();
    ScrollToCaret();
}

// Removes the one UTF-16 unit after the caret; Backspace uses it too, after stepping the caret
// back.
void HTMLBox::DeleteAtCaret() {
    if (!Editable()) return;
    if (caret >= FirstRunLength()) return;
    FirstRunText().erase(size_t(caret), 1);
    Redraw();
    ScrollToCaret();
}

void HTMLBox::TakeFocus() {
    ClearPlaceholder();
    caret = selectionEnd = 0;
    Redraw();
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(this);
}

// With Shift the caret stays as the anchor and only selectionEnd moves; without it both move
// together. Movement keys leave the switch to the shared repaint and scroll, editing keys return
// on their own, and the rest is treated as typed text.
void HTMLBox::HandleKey(uint32_t key) {
    const bool shift = ShiftOnly();
    const bool readOnly = (flags & HTMLDocFlags::kReadOnly) != 0;
    const int32_t len = FirstRunLength();
    bool moved = true;
    switch (key) {
    case kKeyUp:
    case kKeyDown: {
        if (flags & (HTMLDocFlags::kSingleLine | HTMLDocFlags::kReadOnly) || !document) return;
        const int32_t from = shift ? selectionEnd : caret;
        int32_t cx = 0, cy = 0;
        if (!document->CharPosition(from, &cx, &cy, &textRect, scroll)) return;
        // Up and Down work by position: the point one scroll step above or below the character is
        // turned back into an index, so wrapped lines are followed too. A negative index means no
        // character was found there.
        const int32_t ty = cy + (key == kKeyUp ? -kScrollStep : kScrollStep);
        const int32_t idx = document->CharIndexAt(cx, ty, &textRect, scroll);
        if (shift) {
            if (idx >= 0) selectionEnd = idx;
        } else if (idx >= 0) {
            caret = selectionEnd = idx;
        } else {
            selectionEnd = caret;
        }
        break;
    }
    case kKeyLeft:
    case kKeyRight: {
        if (readOnly || caret < 0) return;
        const int32_t step = key == kKeyLeft ? -1 : 1;
        if (shift) {
            selectionEnd = std::clamp(selectionEnd + step, 0, len);
        } else {
            caret = std::clamp(caret + step, 0, len);
            selectionEnd = caret;
        }
        break;
    }
    case kKeyHome:
    case kKeyEnd: {
        if (readOnly || caret < 0) return;
        // Goes to the start or end of the whole text, not of the current line.
        const int32_t to = key == kKeyHome ? 0 : len;
        selectionEnd = to;
        if (!shift) caret = to;
        break;
    }
    case kKeyInsert:
        if (readOnly || !shift) return;
        DeleteSelection(false);
        InsertText(HTMLBoxCutBuffer);
        return;
    case kKeyDelete:
        if (readOnly) return;
        if (caret != selectionEnd)
            DeleteSelection(shift);
        else
            DeleteAtCaret();
        return;
    case 8:
        if (readOnly) return;
        if (caret != selectionEnd) {
            DeleteSelection(false);
        } else if (caret > 0) {
            // Both indexes step back so that no selection appears: from caret 5 they become 4 and
            // unit 4 is erased.
            --caret;
            selectionEnd = caret;
            DeleteAtCaret();
        }
        return;
    case 9:
        if (readOnly) return;
        if (tabToOwner) {
            if (parent != nullptr && IsValid(parent, "gumps", __LINE__)) parent->HandleTab();
            return;
        }
        DeleteSelection(false);
        InsertText(u"    ");
        return;
    case 13:
        if (flags & (HTMLDocFlags::kSingleLine | HTMLDocFlags::kReadOnly)) return;
        DeleteSelection(false);
        InsertText(std::u16string(1, char16_t(10)));
        return;
    case 27:
        CGumpManager::KillFocus();
        // With the caret at -1 Editable refuses further changes until a click or TakeFocus sets it
        // again. The text is kept.
        caret = selectionEnd = -1;
        Redraw();
        return;
    default: moved = false; break;
    }
    if (moved) {
        Redraw();
        ScrollToCaret();
        return;
    }
    if (readOnly || key > 0xFFFF || key >= 0xE000 || key < 32) return;
    // Tested before the selection is deleted, so a character the font cannot show does not cost
    // the user the selected text.
    if (!UnicodeHasGlyph(char16_t(key))) return;
    DeleteSelection(false);
    InsertText(std::u16string(1, char16_t(key)));
}

// ---------------------------------------------------------------------------------------------
// Mouse

void HTMLBox::OnLButtonDown(int32_t px, int32_t py) {
    pressX = px;
    pressY = py;
    // The order of the cases matters: a Shift press on a resizable box starts a resize without
    // answering a pending target, and a draggable box returns before it places a caret or reports
    // the click.
    if (resizable && ShiftOnly()) {
        resizing = 1;
        return;
    }
    if (Targeting::Active() && Targeting::Receiver() != nullptr) {
        // The call window answers a pending target with the call's customer.
        if (CObj* customer = CObjectManager::FindObject(GMToolWindows::Current().MarkedCustomerSerial()))
            SendTargetResponse(customer);
    }
    if (draggable) {
        moving = 1;
        return;
    }
    if (!(flags & HTMLDocFlags::kReadOnly) && InText(px, py) && document) {
        ClearPlaceholder();
        const int32_t idx = document->CharIndexAt(px, py, &textRect, scroll);
        if (idx >= 0)
            caret = selectionEnd = idx;
        else if (caret < 0)
            caret = selectionEnd = FirstRunLength();
        Redraw();
        CGumpManager::KillFocus();
        CGumpManager::SetFocus(this);
    }
    if ((flags & HTMLDocFlags::kClickReports) && InText(px, py) && parent != nullptr &&
        IsValid(parent, "gumps", __LINE__)) {
        // The code tells the parent which box was clicked.
        parent->lastButtonParam = code;
        CallHandleButtonPress(parent);
    }
    // The parent's handler may have deleted this box, so it is checked before being used again.
    if (IsValid(this, "gumps", __LINE__)) ForwardLButtonDown(px, py);
}

void HTMLBox::OnRButtonDown(int32_t, int32_t) {
    if (menu == 0) return;
    // The menu takes the mouse from here on; the release must not come back to the box.
    MouseManager::ReleaseCaptureOf(this);
    GMToolWindows::Current().ShowGMCallMenu(this);
}

void HTMLBox::HandleMouseDrag(int32_t px, int32_t py) {
    // Pressing or releasing Shift during a drag switches between resizing and moving without a new
    // click.
    if (resizing && !ShiftOnly()) {
        resizing = 0;
        moving = 1;
    } else if (moving && resizable && ShiftOnly()) {
        moving = 0;
        resizing = 1;
    }
    if (moving) {
        MoveBy(px - pressX, py - pressY, true, true);
        return;
    }
    if (resizing) {
        const int64_t w = int64_t(width) + px - pressX, h = int64_t(height) + py - pressY;
        if (w < kMinSize || h < kMinSize) return;
        SetRect(x, y, int32_t(std::min<int64_t>(w, INT32_MAX)), int32_t(std::min<int64_t>(h, INT32_MAX)));
        // The corner grows while the origin stays, so the press point must advance or the same
        // distance would be added again. Pressed at 190 and dragged to 205, a width of 200 becomes
        // 215; a next event at 210 adds only 5.
        pressX = px;
        pressY = py;
        HTMLBoxLastRect.width = width;
        HTMLBoxLastRect.height = height;
        return;
    }
    if (!(flags & HTMLDocFlags::kReadOnly) && InText(px, py) && document) {
        ClearPlaceholder();
        if (caret >= 0) {
            const int32_t idx = document->CharIndexAt(px, py, &textRect, scroll);
            // The caret keeps the place of the press and the other end follows the mouse.
            if (idx >= 0) selectionEnd = idx;
        }
        Redraw();
        if (CGumpManager::GetFocusGump() != this) {
            CGumpManager::KillFocus();
            CGumpManager::SetFocus(this);
        }
    }
    ForwardMouseDrag(px, py);
}

void HTMLBox::OnLButtonUp(int32_t px, int32_t py) {
    MouseManager::SetCapture(nullptr);
    if (moving) {
        HTMLBoxLastRect.x = x;
        HTMLBoxLastRect.y = y;
    }
    moving = resizing = 0;
    FollowLinkAt(px, py);
    // Following a link can lead to the box being deleted, hence the check.
    if (IsValid(this, "gumps", __LINE__)) ForwardLButtonUp(px, py);
}

void HTMLBox::FollowLinkAt(int32_t px, int32_t py) {
    if ((flags & (HTMLDocFlags::kPlainText | HTMLDocFlags::kNoLinks)) || !document) return;
    std::u16string address;
    const int32_t result = document->FollowLinkAt(px, py, address);
    // -1 means no link was hit. With an empty address the result is a scroll position in this
    // document, cut to maxScroll: 400 becomes 300 when that is the limit. Otherwise the address is
    // to be opened, and 1 selects the messenger route.
    if (result == -1) return;
    if (address.empty()) {
        SetScroll(std::min(result, maxScroll));
        Redraw();
        return;
    }
    caret = selectionEnd = -1;
    if (result == 1) {
        // A link inside the messenger service: its page comes over the GM chat socket.
        GMToolWindows::Current().RequestMessengerPage(address);
    } else {
        LeaveFullScreen();
        OpenHTMLLinkAddress(address);
    }
    Redraw();
}

/*
 * Builds, paints and drives two pick lists, one on a tiled scroll and one in a resizable frame,
 * plus a vertical scroll bar made of two buttons and a thumb. Pointer positions become an entry
 * index that SetHovered stores and repaints; Choose then copies that entry's id and text into the
 * target control and deletes the list. Both lists paint into one cached pixel block, frames[0],
 * which EnsureBlock makes again when the box has changed size. The bar needs SetRect before it has
 * a face, and it passes button steps and thumb moves to its parent if that is the options window.
 */
#include "gumps/gump_lists.h"

#include <algorithm>
#include <cstring>

#include "core/hive_events.h"
#include "core/memory_manager.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_event_value.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "gumps/upper_windows.h"

namespace {

constexpr int32_t kHighlightArt = 5109;
constexpr int32_t kUpArrowArt = 2435;
constexpr int32_t kDownArrowArt = 2437;
constexpr uint16_t kFramedHoverHue = 33;

// Measures a fixed sample instead of the row's own text, so all rows of one font get the same
// vertical offset.
int32_t Baseline(uint16_t font) {
    int32_t w = 0, h = 0, top = 0;
    FontManager::GetStringExtent(font, "Aq", &w, &h, &top);
    return top;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CListBoxControlGump

CListBoxControlGump::CListBoxControlGump(int32_t px, int32_t py, int32_t art, int32_t, int32_t, uint16_t fontNumber,
                                         uint16_t textHue, uint8_t rows)
    : CListBoxControlGump(px, py, art, fontNumber, textHue, rows, AutomationEvent::Post) {}

// Shared by both list classes: the public constructor passes Post, the framed list None, so only
// the former posts the event at the end.
CListBoxControlGump::CListBoxControlGump(int32_t px, int32_t py, int32_t art, uint16_t fontNumber, uint16_t textHue,
                                         uint8_t rows, AutomationEvent event) {
    nameTag = "ListBoxControl gump";
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    artId = art;
    int32_t w = 0, h = 0, w4 = 0, h4 = 0;
    GetGumpArtSize(art, w, h);
    GetGumpArtSize(art + 4, w4, h4);
    width = w;
    // An empty list is just its two end pieces high. With pieces of 20 and 30, three shown entries
    // make 50 + 3 * 14 = 92.
    height = h + h4;
    stride = width;
    // HitTest refuses a hidden list, so it takes no hits until its owner sets visible.
    visible = false;
    visibleRows = rows;
    // Zero rows means no limit: the box grows with each entry and shows them all.
    scrolling = rows != 0;
    font = fontNumber;
    hue = textHue;
    AllocFrameTable(1);
    if (event == AutomationEvent::Post) HiveEvents::Server()->PostEvent(22, "i", HiveEvents::GumpValue(this));
}

CListBoxControlGump::~CListBoxControlGump() = default;

void CListBoxControlGump::AddEntry(int32_t id, const char* name) {
    // Further entries are dropped without a report, which keeps the writes inside ids and names.
    if (count >= kMaxEntries) return;
    ids[count] = id;
    // At most 40 bytes are copied, leaving the last one for the terminator. A null name gives an
    // empty row that still has its id.
    const size_t n = name != nullptr ? strnlen(name, kNameBytes - 1) : 0;
    std::memcpy(names[count], name != nullptr ? name : "", n);
    names[count][n] = '\0';
    ++count;
    // count already includes the new entry. With 5 visible rows the fifth entry still adds height
    // and the sixth does not.
    if (!scrolling || count <= visibleRows) height = std::min(height + kRowHeight, 0x7fff);
    if (y < 0) y = 0;
    int32_t nameW = 0, nameH = 0, top = 0;
    FontManager::GetStringExtent(font, names[count - 1], &nameW, &nameH, &top);
    if (nameW > width - 12) {
        const int32_t oldWidth = width;
        width = std::min(nameW + 12, 0x7fff);
        stride = width;
        // Moves left by half the growth, so the box stays centred. A width of 100 and a name of
        // 128 give a new width of 140 and a shift of (128 - 88) / 2 = 20.
        x -= (nameW - (oldWidth - 12)) / 2;
    }
}

// False means there is no frame table or the allocation failed, and the caller must not paint.
bool CListBoxControlGump::EnsureBlock() {
    if (frames == nullptr) return false;
    uint16_t* block = frames[0];
    // Entries added after the first paint grow the box: the face follows its size.
    if (block != nullptr && (PixelBlockWidth(block) != width || PixelBlockHeight(block) != height)) {
        FreePixelBlock(block, "ListBoxControl frame0 pBMP");
        // Cleared so that the allocation below runs and no freed pointer stays behind if it fails.
        frames[0] = nullptr;
    }
    if (frames[0] == nullptr) frames[0] = AllocPixelBlock(width, height, "listboxctrl frame0");
    return frames[0] != nullptr;
}

CListBoxControlGump::TextArea CListBoxControlGump::Area() const {
    int32_t w1 = 0, h1 = 0, w0 = 0, h0 = 0, w4 = 0, h4 = 0;
    GetGumpArtSize(artId + 1, w1, h1);
    GetGumpArtSize(artId, w0, h0);
    GetGumpArtSize(artId + 4, w4, h4);
    TextArea a;
    // A piece narrower than the box moves the text in by half the difference: 120 in a box of 140
    // gives 6 + 10 = 16.
    a.left = w1 < width ? 6 + (width - w1) / 2 : 6;
    a.right = width - 6;
    a.top = h0;
    a.bottom = height - h4;
    return a;
}

void CListBoxControlGump::DrawRowText(uint16_t* block, int32_t entry, const TextArea& a) {
    const int32_t row = entry - firstShown;
    // The text area comes from art sizes and may not fit the box, so the clip is also cut to the
    // box itself.
    const ScreenRect clip = ScreenRect{a.left, a.top, a.right, a.bottom}.Intersect(ScreenRect{0, 0, width, height});
    FontManager::DrawStringBufEllips(a.left, a.top + row * kRowHeight + Baseline(font) + 1, font, hue, names[entry],
                                     PixelBlockPixels(block), PixelBlockWidth(block), clip);
}

void CListBoxControlGump::DrawArrows(uint16_t* block, const TextArea& a) {
    if (!scrolling) return;
    uint16_t* px = PixelBlockPixels(block);
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    int32_t aw = 0, ah = 0;
    if (firstShown > 0) {
        GetGumpArtSize(kUpArrowArt, aw, ah);
        DrawGumpArt(&SpanCopyTransparent, kUpArrowArt, width - 12 - aw, a.top, px, bw, bh);
    }
    // With 8 entries and 5 rows, firstShown 2 still has one entry below (7 < 8), while 3 is the
    // end and draws no arrow.
    if (firstShown + visibleRows < count) {
        GetGumpArtSize(kDownArrowArt, aw, ah);
        DrawGumpArt(&SpanCopyTransparent, kDownArrowArt, width - 12 - aw, a.bottom - ah, px, bw, bh);
    }
}

void CListBoxControlGump::Redraw(int32_t) {
    // A single row is repainted together with the face around it: the rows share the tiled
    // background, so one repaint keeps them in step.
    if (!EnsureBlock()) return;
    uint16_t* block = frames[0];
    // Wipes the previous paint, so pixels that neither art nor text covers do not keep an old row.
    std::fill(PixelBlockPixels(block), PixelBlockPixels(block) + size_t(width) * size_t(height), uint16_t(0));
    DrawTiledScroll(artId, 3, block, 0, 0);
    const TextArea a = Area();
    // The band is painted before the names, which would otherwise be hidden under it.
    if (hovered >= 0 && hovered < count)
        DrawHighlightBand(a.left, a.top + (hovered - firstShown) * kRowHeight, width - 2 * a.left, kHighlightArt,
                          block);
    const int32_t last = scrolling ? std::min(count, firstShown + visibleRows) : count;
    for (int32_t e = scrolling ? firstShown : 0; e < last; ++e) DrawRowText(block, e, a);
    DrawArrows(block, a);
}

// A positive direction moves one entry down, zero or a negative one moves up. At either end
// nothing changes and nothing is repainted.
void CListBoxControlGump::Scroll(int32_t direction) {
    if (direction > 0 && firstShown + visibleRows < count) {
        ++firstShown;
    } else if (direction <= 0 && firstShown > 0) {
        --firstShown;
    } else {
        return;
    }
    const bool was = scrolling;
    // The scroll's Redraw starts at firstShown only while this flag is set, so it is raised for
    // one paint and then put back.
    scrolling = true;
    Redraw(-1);
    scrolling = was;
}

void CListBoxControlGump::SetHovered(int32_t entry) {
    // Only entries that exist can light up or be chosen.
    if (entry >= count) entry = -1;
    if (entry == hovered) return;
    const int32_t old = hovered;
    // Must change before the repaints, because Redraw reads it: the first call takes the mark off
    // the old row, the second puts it on the new one.
    hovered = entry;
    if (old >= 0) Redraw(old);
    if (entry >= 0) Redraw(entry);
}

// Takes coordinates relative to the list. With a.top 20, firstShown 2 and py 50 the entry is 2 +
// 30 / 14 = 4. On the end pieces or outside, the choice is cleared.
void CListBoxControlGump::HandleMouseDrag(int32_t px, int32_t py) {
    const TextArea a = Area();
    if (px >= 0 && px < width && py >= a.top && py < a.bottom)
        SetHovered(firstShown + (py - a.top) / kRowHeight);
    else
        SetHovered(-1);
}

void CListBoxControlGump::HandleMouseIdle() {
    if (!scrolling) return;
    int32_t px = 0, py = 0;
    MouseManager::GetPosition(px, py);
    // Converted in place to the list's own coordinates, so a negative py lies above the box. Each
    // call then scrolls one row at most.
    ScreenToGumpCoords(px, py);
    if (py < 0 && firstShown > 0) {
        --firstShown;
        Redraw(-1);
    } else if (py > height && firstShown + visibleRows < count) {
        ++firstShown;
        Redraw(-1);
    }
}

// The list is gone on return whether or not anything was chosen, so callers must not touch it
// afterwards.
void CListBoxControlGump::Choose(bool skipWhenSame) {
    CInputControlGump* t = target;
    if (hovered >= 0 && hovered < count && CGump::IsAlive(t) && t->IsInputControlGump()) {
        const bool same = skipWhenSame && int64_t(t->numberValue) == int64_t(uint32_t(ids[hovered]));
        if (!same) {
            t->numberValue = uint32_t(ids[hovered]);
            t->SetText(names[hovered]);
            t->Redraw();
            if (t->parent != nullptr && IsValid(t->parent, "gumps", __LINE__)) {
                t->parent->HandleChildChanged(t);
                // The parent's handler may already have deleted this list, and a second delete
                // must not follow.
                if (!CGump::IsAlive(this)) return;
            }
        }
    }
    delete this;
}

void CListBoxControlGump::OnLButtonUp(int32_t, int32_t) {
    // Capture is released first, since Choose deletes the list.
    MouseManager::SetCapture(nullptr);
    Choose(false);
}

bool CListBoxControlGump::HitTest(int32_t px, int32_t py) {
    return visible && px >= 0 && py >= 0 && px < width && py < height;
}

void CListBoxControlGump::Draw(const ScreenRect& clip) { DrawFrameZero(this, clip); }

// ---------------------------------------------------------------------------------------------
// CFramedListBoxControlGump

CFramedListBoxControlGump::CFramedListBoxControlGump(int32_t px, int32_t py, int32_t frameArt, int32_t w, int32_t h,
                                                     CGump* /*parent*/, uint16_t fontNumber, uint16_t textHue,
                                                     uint8_t rows)
    : CListBoxControlGump(px, py, frameArt, fontNumber, textHue, rows, AutomationEvent::None) {
    // Replaces the size the base constructor took from the art. AddEntry can still enlarge it.
    width = std::clamp(w, 0, 0x7fff);
    height = std::clamp(h, 0, 0x7fff);
    stride = width;
}

void CFramedListBoxControlGump::Redraw(int32_t index) {
    // Without a block there is no face to paint a single row on, so a row request becomes a whole
    // repaint.
    const bool whole = index < 0 || frames == nullptr || frames[0] == nullptr;
    if (whole) {
        if (!EnsureBlock()) return;
        uint16_t* block = frames[0];
        std::fill(PixelBlockPixels(block), PixelBlockPixels(block) + size_t(width) * size_t(height), uint16_t(0));
        DrawResizeFrameSurface(artId, block, FrameOrnaments::Draw);
        const ScreenRect all{0, 0, width, height};
        for (int32_t i = 0; i < count; ++i)
            FontManager::DrawStringBufEllips(0, i * kRowHeight + Baseline(font) + 1, font, hue, names[i],
                                             PixelBlockPixels(block), width, all);
        return;
    }
    if (index >= count) return;
    uint16_t* block = frames[0];
    // The same name is drawn over itself in another hue, so the row is not cleared first. Limits
    // come from the block, as AddEntry may have enlarged the box since it was made.
    FontManager::DrawStringBufEllips(0, index * kRowHeight + Baseline(font) + 1, font,
                                     index == hovered ? kFramedHoverHue : hue, names[index], PixelBlockPixels(block),
                                     PixelBlockWidth(block),
                                     ScreenRect{0, 0, PixelBlockWidth(block), PixelBlockHeight(block)});
}

// Rows start at the top edge here, and the space below them selects the last entry: with 3
// entries, py 100 gives min(7, 2) = 2. An empty list gives -1.
void CFramedListBoxControlGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (px >= 0 && px < width && py >= 0 && py < height)
        SetHovered(count > 0 ? std::min(firstShown + py / kRowHeight, count - 1) : -1);
    else
        SetHovered(-1);
}

// Picks on the press, as this class ignores the release. Picking the value already held closes the
// list without notifying the target's parent.
void CFramedListBoxControlGump::OnLButtonDown(int32_t, int32_t) { Choose(true); }

// ---------------------------------------------------------------------------------------------
// OptScrollBar

OptScrollBar::OptScrollBar(CGump* parentGump) {
    nameTag = "OptScrollBar";
    AllocFrameTable(1);
    upButton = new CButtonGump(0, 0, this, kRepeatButton, 0, &CallHandleButtonPress, 250, 251, false);
    upButton->parameter = 0;
    upButton->storeParameter = true;
    downButton = new CButtonGump(0, 0, this, kRepeatButton, 0, &CallHandleButtonPress, 252, 253, false);
    downButton->parameter = 1;
    downButton->storeParameter = true;
    // A placeholder that SetRect deletes and replaces once the button heights and the bar's height
    // are known.
    thumb = new CThumbGump(0, 0, true, 0, this, 254);
    CGumpManager::AddGump(upButton, this, 1);
    CGumpManager::AddGump(downButton, this, 1);
    CGumpManager::AddGump(thumb, this, 1);
    CGumpManager::AddGump(this, parentGump, 1);
}

OptScrollBar::~OptScrollBar() = default;

void OptScrollBar::SetRect(int32_t px, int32_t py, int32_t h) {
    x = normalX = px;
    y = normalY = py;
    if (frames[0] != nullptr) {
        FreePixelBlock(frames[0], "OptScrollBar frame0");
        frames[0] = nullptr;
    }
    int32_t topW = 0, topH = 0, midW = 0, midH = 0, botW = 0, botH = 0;
    GetGumpArtSize(257, topW, topH);
    GetGumpArtSize(256, midW, midH);
    GetGumpArtSize(255, botW, botH);
    width = topW;
    height = std::clamp(h, 0, 0x7fff);
    stride = width;
    frames[0] = AllocPixelBlock(width, height, "OptScrollBar frame0");
    if (frames[0] != nullptr && width > 0 && height > 0) {
        uint16_t* px0 = PixelBlockPixels(frames[0]);
        DrawGumpArt(&SpanCopy, 257, 0, 0, px0, width, height);
        const int32_t end = height - botH;
        // Stops at the bottom piece and clips the last tile there: from 10 in steps of 50 with end
        // 190, tiles start at 10, 60, 110 and 160. The midH test prevents an endless loop when the
        // art has no height.
        for (int32_t yy = topH; midH > 0 && yy < end; yy += midH)
            DrawGumpArtClipped(&SpanCopy, 256, ScreenRect{0, 0, width, end}, 0, yy, px0, width, height);
        DrawGumpArt(&SpanCopy, 255, 0, end, px0, width, height);
    }
    if (CGump::IsAlive(downButton)) downButton->y = height - downButton->height;
    // The thumb gets its limits on construction, so a new height needs a new thumb. The old
    // position is not carried over; SetThumbPosition has to be called again.
    if (CGump::IsAlive(thumb)) delete thumb;
    const int32_t upH = CGump::IsAlive(upButton) ? upButton->height : 0;
    const int32_t downH = CGump::IsAlive(downButton) ? downButton->height : 0;
    thumb = new CThumbGump(0, upH, true, height - downH, this, 254);
    CGumpManager::AddGump(thumb, this, 1);
}

void OptScrollBar::SetThumbPosition(int32_t position, int32_t count) {
    // An empty range is passed as 1, so the thumb is never given a count of zero.
    if (CGump::IsAlive(thumb)) thumb->SetPosition(position, count == 0 ? 1 : count);
}

void OptScrollBar::OnLButtonDown(int32_t px, int32_t py) {
    const int32_t thumbTop = CGump::IsAlive(thumb) ? thumb->y : 0;
    // A press on the track acts as the button on that side. With the thumb at 80, a press at 50
    // goes to the up button and one at 120 to the down button.
    routedButton = py < thumbTop ? upButton : downButton;
    if (routedButton == nullptr || !CGump::IsAlive(routedButton)) return;
    trackPressed = true;
    routedButton->OnLButtonDown(px - routedButton->x, py - routedButton->y);
}

void OptScrollBar::HandleMouseIdle() {
    // Only a press that began on the track is passed on, which lets the chosen button repeat while
    // held.
    if (trackPressed && CGump::IsAlive(routedButton)) routedButton->HandleMouseIdle();
}

void OptScrollBar::OnLButtonUp(int32_t px, int32_t py) {
    trackPressed = false;
    MouseManager::SetCapture(nullptr);
    if (CGump::IsAlive(routedButton)) routedButton->OnLButtonUp(px - routedButton->x, py - routedButton->y);
}

namespace {

// The options window the bar scrolls, or null (a bar elsewhere scrolls nothing).
CGump* ScrolledWindow(CGump* parent) {
    if (parent == nullptr || !CGump::IsValid(parent, __FILE__, __LINE__) || !parent->IsOptionsGump()) return nullptr;
    return parent;
}

}  // namespace

void OptScrollBar::HandleButtonPress(int32_t parameter) {
    // The up arrow stores 0, the down arrow 1.
    if (CGump* window = ScrolledWindow(parent)) OptionsWindows::Current().ScrollOptionsOneItem(window, parameter != 0);
}

// The buttons move by one item, while the thumb gives an absolute position together with the range
// it is measured in.
void OptScrollBar::HandleThumbMove(int32_t position, int32_t range, CGump*) {
    if (CGump* window = ScrolledWindow(parent))
        OptionsWindows::Current().SetOptionsScrollPosition(window, position, range);
}

/*
 * Shows an object's name and properties in a single display window that shrinks to a small picture
 * when idle. ShowForObject applies the rules of the current mode, then Show records the serial and
 * calls Relayout, which builds and measures the text, sizes and places the window and has it
 * redrawn. Update has to run regularly, since it finishes hover waits and ends timed displays. In
 * the two pointer modes a separate icon can hold the small form's place while the display is open.
 * All of this shares the one State object g, which the gumps' destructors also update.
 */
#include "windows/item_props.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/hive_events.h"
#include "core/memory_manager.h"
#include "core/option_tables.h"
#include "core/wide_string.h"
#include "graphics/gump_art.h"
#include "world/mobile_draw.h"
#include "graphics/span_ops.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/html_box.h"
#include "gumps/html_document.h"
#include "gumps/mouse_manager.h"
#include "gumps/feature_flags.h"
#include "net/network.h"
#include "platform/clock.h"
#include "world/item_property_cache.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

constexpr int32_t kDragSlop = 4;
constexpr int32_t kTitleStrip = 20;

// Times are tick counts in which 0 means none, and a serial of 0 means no object. savedX and
// savedY are the place of the small form, not of a display opened at the pointer.
struct State {
    int32_t mode = -1;  // -1: not set yet, read from the options on first use
    uint32_t shownSerial = 0;
    uint32_t pendingSerial = 0;
    uint32_t pendingTime = 0;
    uint32_t hideTime = 0;
    bool keepAmount = false;
    int32_t savedX = 0;
    int32_t savedY = 0;
    bool savingMode = false;
    GumpRef<CNewItemPropGump> display;
    GumpRef<CItemPropertiesIconGump> icon;
};
State g;

int32_t ModeNow() {
    // An option text that is not recognised falls back to follow mouse. The answer is kept, so
    // from then on the mode changes only through SetMode or Reset.
    if (g.mode < 0) {
        const int32_t m = ItemPropsModeFromText(Options().itemPropsMode);
        g.mode = m >= 0 ? m : ItemProps::kFollowMouse;
    }
    return g.mode;
}

// The two modes in which the display opens at the pointer, without a border or close button.
bool TopMode() { return ModeNow() == ItemProps::kFollowMouse || ModeNow() == ItemProps::kSingleClick; }
bool IconOption() { return Options().itemPropsIcon != 0; }

// Wrap-safe: true once `now` is at or past `when`.
bool Reached(uint32_t now, uint32_t when) { return int32_t(now - when) >= 0; }
// A time of 0 means "none"; a deadline that lands on 0 moves on by one tick.
uint32_t Deadline(uint32_t t) { return t == 0 ? 1 : t; }

// Unlike the plain gump art size, at least 1 by 1: the window and its minimised form keep a
// size even when their art is missing.
void ArtSizeAtLeastOne(int32_t art, int32_t& w, int32_t& h) {
    const GumpArtExtent s = GumpArtSize(art);
    w = std::max(s.w, 1);
    h = std::max(s.h, 1);
}

void MeasureHtml(const std::u16string& text, int32_t& w, int32_t& h) {
    w = h = 0;
    // Without fonts both sizes stay 0, and Relayout then works with its margins alone.
    if (!UnicodeFontsLoaded()) return;
    // Measured as drawn: without the "^" colour codes' characters.
    const UnicodeColorCodesScope codes;
    HTMLDocument doc(text.c_str(), CNewItemPropGump::kBoxFlags, 0x7FFF);
    doc.Measure(ItemProps::kLayoutWidth, &w, &h, 0, 0, false);
}

void DeleteIcon() {
    if (g.icon == nullptr) return;
    CItemPropertiesIconGump* icon = g.icon;
    // Cleared before the delete, so the destructor's ForgetIcon finds nothing to do and g never
    // names a gump that is being destroyed.
    g.icon = nullptr;
    if (CGump::IsAlive(icon)) {
        MouseManager::ReleaseCaptureOf(icon);
        delete icon;
    }
}

// The display takes the icon gump's place (also as saved position); the icon goes.
void TakeIconPlace(CNewItemPropGump* d) {
    if (g.icon == nullptr) return;
    g.savedX = g.icon->x;
    g.savedY = g.icon->y;
    // A display in its small form moves at once; an open one takes up the saved place the next
    // time it shrinks.
    if (d != nullptr && d->minimized) {
        d->x = g.savedX;
        d->y = g.savedY;
    }
    DeleteIcon();
}

void RebuildText(CNewItemPropGump* d) {
    const uint32_t serial = g.shownSerial;
    CDynamicObj* obj = serial != 0 ? CObjectManager::FindObject(serial) : nullptr;
    // Serial 0 or an object that is gone still gives a complete text. With hasBody false the
    // pointer modes show only the title, while the other modes show the body's "No Data" as well.
    if (obj == nullptr) {
        d->title = u"<CENTER>No Data</CENTER>";
        d->body = u"<CENTER>No Data</CENTER>";
        d->titleToMeasure = d->bodyToMeasure = u"No Data";
        d->hasBody = false;
        d->titleColour = 0x7FE0;
        return;
    }
    CWideString title, body;
    // Each text is built twice, with markup for drawing and without it for measuring. Both passes
    // must take the same keepAmount and TopMode values, or the size would not fit what is drawn.
    CItemPropertyCache::BuildTooltip(serial, title, true, g.keepAmount);
    CItemPropertyCache::BuildPropertyList(serial, body, true, TopMode());
    d->title = title.GetText() ? title.GetText() : u"";
    d->body = body.GetText() ? body.GetText() : u"";
    d->hasBody = !d->body.empty();
    // The size comes from the lines themselves: centred, a line reaches across the layout width.
    CItemPropertyCache::BuildTooltip(serial, title, false, g.keepAmount);
    CItemPropertyCache::BuildPropertyList(serial, body, false, TopMode());
    d->titleToMeasure = title.GetText() ? title.GetText() : u"";
    d->bodyToMeasure = body.GetText() ? body.GetText() : u"";
    // Only mobiles are coloured by notoriety; other objects get the same colour that
    // TitleColourForHue gives for an unlisted hue.
    d->titleColour = obj->IsMobile()
                         ? ItemProps::TitleColourForHue(GetNotorietyHue(static_cast<CMobile*>(obj)->GetNotoriety()))
                         : uint16_t(0x7FE0);
}

void PostShownEvent(const CNewItemPropGump* d) {
    // Title and body are cut separately, each to the byte limit.
    const std::string title = ItemProps::Utf8Cut(d->title, ItemProps::kEventTextBytes);
    const std::string body = ItemProps::Utf8Cut(d->body, ItemProps::kEventTextBytes);
    HiveEvents::Server()->PostEvent(30, "ss", title.c_str(), body.c_str());
}

// Step 4 of a request: the display shows the serial.
void Show(uint32_t serial) {
    // The constructor stores the new gump in g.display, so the result of new is not needed here.
    if (g.display == nullptr) new CNewItemPropGump(-1, -1);
    CNewItemPropGump* d = g.display;
    if (d == nullptr) return;
    d->BringToFront(false);
    // Must be set before Relayout, because RebuildText reads the serial from g.
    g.shownSerial = serial;
    ItemProps::Relayout(false);
    // A clicked display stays for a base time plus a share for each property, so longer lists can
    // be read longer.
    if (ModeNow() == ItemProps::kSingleClick)
        g.hideTime =
            Deadline(qxp::TickCount() + ItemProps::kClickShowMs +
                     ItemProps::kClickShowPerPropertyMs * uint32_t(CItemPropertyCache::CountProperties(serial)));
    // The wait is over. In the hover modes the next request for the same object starts a new one,
    // so the display is refreshed at intervals rather than on each call.
    g.pendingTime = 0;
    PostShownEvent(d);
}

void CloseButtonPressed(CGump* parent) {
    if (parent != nullptr && parent->IsItemPropGump()) GumpAs<CNewItemPropGump>(parent)->Minimize();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The display

namespace {

// The menu bar stays in front of every window, so the small form parked under it (the saved
// place starts at the screen's corner) could be neither seen whole nor clicked: it moves down to
// just below the bar, and the display opens there too.
void KeepIconClearOfMenuBar(CNewItemPropGump* d) {
    const CMenuBarGump* bar = CMenuBarGump::Current();
    if (d == nullptr || !d->minimized || bar == nullptr || !bar->visible) return;
    // Edges that only touch do not overlap. With a bar from y 0 to 25, an icon moved to y 25
    // passes the next check unchanged, so calling this on each Update does not push it further.
    const bool across = d->x < bar->x + bar->width && bar->x < d->x + d->width;
    const bool under = d->y < bar->y + bar->height && bar->y < d->y + d->height;
    if (!across || !under) return;
    d->y = bar->y + bar->height;
    g.savedX = d->x;
    g.savedY = d->y;
}

}  // namespace

CNewItemPropGump::CNewItemPropGump(int32_t px, int32_t py) {
    nameTag = "itemprop gump";
    tooltipTextNumber = kIconTooltip;
    // The pair (-1, -1) asks for the saved place; any other point becomes the saved place.
    if (px == -1 && py == -1) {
        px = g.savedX;
        py = g.savedY;
    }
    g.savedX = px;
    g.savedY = py;
    ArtSizeAtLeastOne(kIconArt, minimizedWidth, minimizedHeight);
    AllocFrameTable(2);
    // Frame 0 (the open display) is made at its size when the display opens (OpenAt): until
    // then only the icon shows, and a block made here would be dropped at the first opening
    // of any other size.
    frames[1] = AllocPixelBlock(minimizedWidth, minimizedHeight, "itemprop frame1");
    titleBox = new HTMLBox(this, 0, kBoxFlags, 0, true);
    titleBox->SetRect(4, 4, kFirstWidth - 8, 24);
    bodyBox = new HTMLBox(this, 0, kBoxFlags, 0, true);
    bodyBox->SetRect(4, 20, kFirstWidth - 8, kFirstHeight - 24);
    closeButton = new CButtonGump(kFirstWidth - 21, 4, this, kPushButton, 0, &CloseButtonPressed, kCloseArt,
                                  kClosePressedArt, false);
    CGumpManager::AddGump(closeButton, this, 1);
    // An older display is deleted while g.display still names it, so its destructor's
    // ForgetDisplay also clears the shown serial. Only then does this one take over.
    if (g.display != nullptr && CGump::IsAlive(g.display) && g.display != this) delete g.display;
    g.display = this;
    // Needs frame 1, the boxes and g.display to be in place, as it hides the children and draws
    // into that frame.
    ShrinkToIcon();
    CGumpManager::AddGump(this, nullptr, 1);
}

CNewItemPropGump::~CNewItemPropGump() {
    MouseManager::ReleaseCaptureOf(this);
    ItemProps::ForgetDisplay(this);
}

// Returns the display to its small form at the saved place, whatever place the pointer had given
// it. It leaves g.shownSerial alone; callers that want it forgotten clear it themselves.
void CNewItemPropGump::ShrinkToIcon() {
    if (titleBox) titleBox->visible = false;
    if (bodyBox) bodyBox->visible = false;
    if (closeButton) closeButton->visible = false;
    minimized = true;
    currentFrame = 1;
    width = stride = minimizedWidth;
    height = minimizedHeight;
    x = g.savedX;
    y = g.savedY;
    KeepIconClearOfMenuBar(this);
    // In the pointer modes the small form shows only if the icon option is on; in the other modes
    // the feature being enabled is enough.
    visible = ItemProps::Enabled() && (IconOption() || !TopMode());
    Redraw();
}

// Only the small form has a tooltip; the open display gives an empty text.
void CNewItemPropGump::GetTooltipText(CWideString& result, int32_t px, int32_t py) {
    if (!minimized) {
        result = CWideString();
        return;
    }
    CGump::GetTooltipText(result, px, py);
}

void CNewItemPropGump::Minimize() {
    ShrinkToIcon();
    g.shownSerial = 0;
    // Always up would open the display again at the next object, so closing it also changes the
    // saved mode to follow mouse.
    if (ModeNow() == ItemProps::kAlwaysUp) ItemProps::SetMode(ItemProps::kFollowMouse, true);
}

// Switches to frame 0 at the given size without drawing anything. Relayout has to place the boxes
// and call Redraw afterwards.
void CNewItemPropGump::OpenAt(int32_t w, int32_t h) {
    w = std::clamp(w, 1, 4096);
    h = std::clamp(h, 1, 4096);
    // A block of the right size is kept, so showing texts of equal size again needs no allocation.
    if (PixelBlockWidth(frames[0]) != w || PixelBlockHeight(frames[0]) != h) {
        uint16_t* block = AllocPixelBlock(w, h, "itemprop frame0");
        if (block != nullptr) {
            if (frames[0]) FreePixelBlock(frames[0], "itemprop frame0");
            frames[0] = block;
        }
    }
    minimized = false;
    currentFrame = 0;
    width = stride = w;
    height = h;
    visible = ItemProps::Enabled();
}

void CNewItemPropGump::Redraw() {
    uint16_t* block = frames ? frames[currentFrame] : nullptr;
    if (block == nullptr) return;
    const int32_t w = PixelBlockWidth(block), h = PixelBlockHeight(block);
    uint16_t* px = PixelBlockPixels(block);
    ClearPixelBlock(block);
    const int32_t mode = ModeNow();
    if (minimized) {
        // The picture tells the mode, so the small form has to be redrawn whenever the mode
        // changes.
        const int32_t art = mode == ItemProps::kFollowMouse   ? kIconFollowArt
                            : mode == ItemProps::kSingleClick ? kIconClickArt
                                                              : kIconArt;
        DrawGumpArt(&SpanCopyTransparent, art, 0, 0, px, w, h);
        return;
    }
    if (TopMode()) {
        DrawTiledRect(0, 0, w, kTitleStrip, kBackgroundArt, block, TileMode::Plain);
        // Without a body only the title strip is painted, and the rest of the frame stays clear.
        if (hasBody) DrawTiledRect(0, kTitleStrip, w, h - kTitleStrip, kBackgroundArt, block, TileMode::Plain);
    } else {
        // A 20 pixel title strip and 4 pixel sides and bottom surround the background. At height
        // 144 the background covers y 20 to 140, and the bottom edge fills the last 4 rows.
        DrawTiledRect(4, kTitleStrip, w - 8, h - 24, kBackgroundArt, block, TileMode::Plain);
        DrawTiledRect(0, 0, w, kTitleStrip, kEdgeArt, block, TileMode::Plain);
        DrawTiledRect(4, h - 4, w - 8, 4, kEdgeArt, block, TileMode::Plain);
        DrawTiledRect(0, kTitleStrip, 4, h - kTitleStrip, kSideArt, block, TileMode::Plain);
        DrawTiledRect(w - 4, kTitleStrip, 4, h - kTitleStrip, kSideArt, block, TileMode::Plain);
    }
    if (!UnicodeFontsLoaded()) return;
    // Property texts may carry "^" colour codes, which the boxes read while they take the text.
    const UnicodeColorCodesScope codes;
    if (titleBox) titleBox->SetHTML(title.c_str(), titleColour);
    if (bodyBox) bodyBox->SetHTML(body.c_str(), 0x7FFF);
}

bool CNewItemPropGump::HitTest(int32_t px, int32_t py) {
    if (!visible || px < 0 || py < 0 || px >= width || py >= height) return false;
    // An open display takes the mouse only in always up mode. In the others the pointer reaches
    // what lies beneath, so a display near the pointer does not get in its way.
    if (!minimized) return ModeNow() == ItemProps::kAlwaysUp;
    uint16_t* block = frames ? frames[1] : nullptr;
    if (block == nullptr || px >= PixelBlockWidth(block) || py >= PixelBlockHeight(block)) return false;
    // The small form is hit only where its picture has a pixel; 0 is transparent.
    return PixelBlockPixels(block)[size_t(py) * size_t(PixelBlockWidth(block)) + size_t(px)] != 0;
}

void CNewItemPropGump::OnLButtonDown(int32_t px, int32_t py) {
    BringToFront(false);
    MouseManager::SetCapture(this);
    pressX = px;
    pressY = py;
    pressed = true;
    dragging = false;
    const uint32_t now = qxp::TickCount();
    // The unsigned difference stays right when the tick count wraps. Here the time is checked at
    // the second press, so no idle handler is needed.
    if (clickState == 1 && now - firstClickTick <= GetDoubleClickTime()) {
        clickState = 2;
    } else {
        clickState = 1;
        firstClickTick = now;
    }
}

void CNewItemPropGump::OnLButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    pressed = false;
    // A release that ends a drag is no click, and it also forgets the earlier press.
    if (dragging) {
        dragging = false;
        clickState = 0;
        return;
    }
    if (clickState == 2) {
        clickState = 0;
        // Steps to the next mode; SetMode turns the value past the last one, 4, into kAtIcon.
        ItemProps::SetMode(ModeNow() + 1, true);
    }
}

void CNewItemPropGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    // A right click closes the open display to its small form and does nothing to the small form
    // itself.
    if (!minimized) Minimize();
}

void CNewItemPropGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (!pressed) return;
    // A move of up to 4 pixels on both axes still counts as a click; 5 on either axis starts the
    // drag. Once it has started the test is skipped, so small moves back are followed too.
    if (!dragging && std::abs(px - pressX) <= kDragSlop && std::abs(py - pressY) <= kDragSlop) return;
    dragging = true;
    clickState = 0;
    MoveBy(px - pressX, py - pressY, true, true);
    g.savedX = x;
    g.savedY = y;
}

// ---------------------------------------------------------------------------------------------
// The icon that keeps the display's place

CItemPropertiesIconGump::CItemPropertiesIconGump(int32_t px, int32_t py) : CIconGump(px, py) {
    nameTag = "ItemPropertiesIcon gump";
    // The same small picture as the display's small form, keeping its place: the same words.
    tooltipTextNumber = CNewItemPropGump::kIconTooltip;
    // Two pictures are enough, because Relayout makes this icon only in the pointer modes.
    const int32_t art =
        ModeNow() == ItemProps::kFollowMouse ? CNewItemPropGump::kIconFollowArt : CNewItemPropGump::kIconClickArt;
    int32_t w = 0, h = 0;
    ArtSizeAtLeastOne(art, w, h);
    MakeFrame(w, h);
    if (frames[0] != nullptr) DrawGumpArt(&SpanCopyTransparent, art, 0, 0, PixelBlockPixels(frames[0]), width, height);
    visible = ItemProps::Enabled();
    // This icon adds itself to the gump layer, so its maker must not add it again.
    CGumpManager::AddGump(this, nullptr, 1);
}

CItemPropertiesIconGump::~CItemPropertiesIconGump() { ItemProps::ForgetIcon(this); }

// Adds the visibility test that the base class does not make, since this icon may be hidden.
bool CItemPropertiesIconGump::HitTest(int32_t px, int32_t py) {
    return visible && px >= 0 && py >= 0 && px < width && py < height;
}

void CItemPropertiesIconGump::OnLButtonDown(int32_t px, int32_t py) {
    CIconGump::OnLButtonDown(px, py);
    MouseManager::SetCapture(this);
    moved = false;
}

void CItemPropertiesIconGump::OnLButtonUp(int32_t px, int32_t py) {
    // After a drag the base handler is passed over, so the release cannot activate the icon.
    if (moved) {
        moved = false;
        dragging = false;
        clickState = 0;
        MouseManager::SetCapture(nullptr);
        return;
    }
    CIconGump::OnLButtonUp(px, py);
}

// Replaces the base behaviour of deleting the icon; a right click leaves it in place.
void CItemPropertiesIconGump::OnRButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }

void CItemPropertiesIconGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (!dragging) return;
    if (!moved && std::abs(px - pressX) <= kDragSlop && std::abs(py - pressY) <= kDragSlop) return;
    moved = true;
    clickState = 0;
    // The saved place is not written here: TakeIconPlace reads the icon's position when the icon
    // goes.
    MoveBy(px - pressX, py - pressY, true, true);
}

// With a display present, SetMode deletes this very icon through TakeIconPlace, so nothing may use
// it after the call.
void CItemPropertiesIconGump::Activate(int32_t, int32_t) { ItemProps::SetMode(ModeNow() + 1, true); }

// ---------------------------------------------------------------------------------------------

namespace ItemProps {

bool Enabled() { return ItemPropertiesOffered(); }

int32_t GetMode() { return ModeNow(); }
uint32_t ShownSerial() { return g.shownSerial; }
uint32_t PendingSerial() { return g.pendingSerial; }
uint32_t PendingTime() { return g.pendingTime; }
uint32_t HideTime() { return g.hideTime; }
void GetSavedPosition(int32_t& x, int32_t& y) {
    x = g.savedX;
    y = g.savedY;
}

// Moves nothing by itself; the place is used the next time the display shrinks or opens at its
// saved place.
void SetSavedPosition(int32_t x, int32_t y) {
    g.savedX = x;
    g.savedY = y;
}
CNewItemPropGump* Display() { return g.display; }
CItemPropertiesIconGump* Icon() { return g.icon; }

void ForgetDisplay(CNewItemPropGump* display) {
    // Compared first, so a display that is no longer the current one cannot clear the state of its
    // successor.
    if (g.display == display) {
        g.display = nullptr;
        g.shownSerial = 0;
    }
}

void ForgetIcon(CItemPropertiesIconGump* icon) {
    if (g.icon == icon) g.icon = nullptr;
}

// SetMode stores these words as the option's value, so they are saved data as well as labels. Any
// other mode number reads as "At Icon".
const char16_t* ModeLabel(int32_t mode) {
    switch (mode) {
    case kAlwaysUp: return u"Always Up";
    case kFollowMouse: return u"Follow Mouse";
    case kSingleClick: return u"Single Click";
    default: return u"At Icon";
    }
}

// Takes a notoriety hue and returns a 5-5-5 RGB colour: 0x03E0 is full green, 0x7DE0 orange,
// 0x5AD6 a grey of 22 in each part, and the default 0x7FE0 yellow.
uint16_t TitleColourForHue(int32_t hue) {
    switch (hue) {
    case 34: return 0x5C00;
    case 63: return 0x03E0;
    case 89: return 0x03FF;
    case 144: return 0x7DE0;
    case 946: return 0x5AD6;
    default: return 0x7FE0;
    }
}

// Converts UTF-16 to at most maxBytes of UTF-8, not counting a terminator, and ends between
// characters.
std::string Utf8Cut(const std::u16string& text, size_t maxBytes) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The low half is then skipped.
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate
        }
        char buf[4];
        size_t n;
        if (c < 0x80) {
            buf[0] = char(c);
            n = 1;
        } else if (c < 0x800) {
            buf[0] = char(0xC0 | (c >> 6));
            buf[1] = char(0x80 | (c & 0x3F));
            n = 2;
        } else if (c < 0x10000) {
            buf[0] = char(0xE0 | (c >> 12));
            buf[1] = char(0x80 | ((c >> 6) & 0x3F));
            buf[2] = char(0x80 | (c & 0x3F));
            n = 3;
        } else {
            buf[0] = char(0xF0 | (c >> 18));
            buf[1] = char(0x80 | ((c >> 12) & 0x3F));
            buf[2] = char(0x80 | ((c >> 6) & 0x3F));
            buf[3] = char(0x80 | (c & 0x3F));
            n = 4;
        }
        // A character that does not fit whole ends the text: with a limit of 4, characters of 1, 2
        // and 3 bytes leave the first two, 3 bytes in all.
        if (out.size() + n > maxBytes) break;
        out.append(buf, n);
    }
    return out;
}

void OpenDisplay() {
    if (g.display == nullptr) new CNewItemPropGump(-1, -1);
}

void ShowForObject(uint32_t serial, bool click, bool keepAmount) {
    if (!Enabled()) return;
    g.keepAmount = keepAmount;
    const int32_t mode = ModeNow();
    const uint32_t now = qxp::TickCount();
    if (click) {
        if (mode != kSingleClick) return;
        // The object on which the button went down takes precedence over the one passed in.
        if (const uint32_t pressedSerial = MouseManager::GetPressedObject()) serial = pressedSerial;
    } else {
        if (mode == kSingleClick) return;
        if (mode == kAtIcon || mode == kFollowMouse) {
            // The first call for an object only starts the wait, and a different object starts it
            // again. A later call or Update shows the display once the time is reached; always up
            // mode skips the wait.
            if (g.pendingTime == 0 || serial != g.pendingSerial) {
                g.pendingSerial = serial;
                g.pendingTime = Deadline(now + kHoverDelayMs);
                return;
            }
            if (!Reached(now, g.pendingTime)) return;
        }
    }
    CDynamicObj* obj = serial != 0 ? CObjectManager::FindObject(serial) : nullptr;
    // With no object or a mouse button held, only always up mode goes on, and only to open a
    // display that is missing or small. In the hover modes the wait stays set, so Update tries
    // again after the button is released.
    if (obj == nullptr || MouseManager::IsLeftDown() || MouseManager::IsRightDown()) {
        if (mode != kAlwaysUp) return;
        if (g.display != nullptr && !g.display->minimized) return;
    }
    Show(serial);
}

void Hide() {
    g.pendingTime = 0;
    const int32_t mode = ModeNow();
    // A clicked display ignores requests to hide until its own time has run out.
    if (mode == kSingleClick && g.hideTime != 0 && !Reached(qxp::TickCount(), g.hideTime)) return;
    g.hideTime = 0;
    CNewItemPropGump* d = g.display;
    if (mode != kAlwaysUp && d != nullptr && !d->minimized) {
        d->ShrinkToIcon();
        g.shownSerial = 0;
        d->visible = Enabled() && IconOption();
    }
    // Comes after the shrinking, because TakeIconPlace moves the display only when it is already
    // in its small form.
    TakeIconPlace(d);
    g.pendingSerial = 0;
}

void SetMode(int32_t mode, bool save) {
    if (mode < 0 || mode > 3) mode = kAtIcon;
    if (!save && g.savingMode) return;  // the option store calling back with the value just saved
    g.mode = mode;
    if (save) {
        // Storing the option can call back into SetMode with save false; this flag makes that
        // inner call return at once.
        g.savingMode = true;
        SetSavedRadioConfigOption(u"ItemPropsMode", ModeLabel(mode));
        g.savingMode = false;
    }
    CNewItemPropGump* d = g.display;
    if (d != nullptr) {
        if (mode == kAlwaysUp) {
            // Opens at once with the last serial; if that is 0 the display reads "No Data".
            if (Enabled()) Show(g.shownSerial);
        } else if (d->minimized) {
            d->Redraw();
        } else {
            d->ShrinkToIcon();
        }
        TakeIconPlace(d);
    }
    if (mode == kAtIcon) g.shownSerial = 0;
}

void Update() {
    CNewItemPropGump* d = g.display;
    const int32_t mode = ModeNow();
    // Checked on each call, so a change of the icon option takes effect without a change of mode.
    if (d != nullptr && d->minimized && TopMode()) d->visible = Enabled() && IconOption();
    // The bar may come after the display (desktop start) or unfold over it.
    KeepIconClearOfMenuBar(d);
    if (!Enabled()) return;
    const uint32_t now = qxp::TickCount();
    if (mode == kSingleClick) {
        // Hide checks the same deadline, which has passed by now, so it goes through.
        if (g.hideTime != 0 && Reached(now, g.hideTime)) Hide();
    } else if (g.pendingTime != 0 && Reached(now, g.pendingTime)) {
        ShowForObject(g.pendingSerial, false, true);
    }
}

void Relayout(bool keepPosition) {
    CNewItemPropGump* d = g.display;
    if (d == nullptr) return;
    const int32_t mode = ModeNow();
    // A display in its small form that keeps its position reuses the text it already has; in all
    // other cases the text is built afresh from the shown serial.
    if (!(d->minimized && keepPosition)) RebuildText(d);

    int32_t bodyW = 0, bodyH = 0, titleW = 0, titleH = 0;
    if (d->hasBody || !TopMode()) MeasureHtml(d->bodyToMeasure, bodyW, bodyH);
    MeasureHtml(d->titleToMeasure, titleW, titleH);
    // The wider of the two texts sets the width, with 20 pixels added as a margin.
    const int32_t W = std::max(bodyW, titleW) + 20;
    int32_t H = (d->hasBody || !TopMode()) ? bodyH : 0;
    int32_t w = 0, h = 0;
    if (mode == kAlwaysUp) {
        // Always up has a least height: a body of 50 is raised to 120, giving a window 144 high.
        H = std::max(H, 120);
        w = W < CNewItemPropGump::kFirstWidth ? 278 : W + 8;
        h = H + 24;
    } else if (mode == kAtIcon) {
        // Border and title are added here: a text 150 wide and 60 high gives W 170 and a window of
        // 178 by 84. The pointer modes below make it 170 by 82, or 22 high without a body.
        w = W + 8;
        h = H + 24;
    } else {
        w = W;
        h = H + 22;
        // The display is about to leave for the pointer, so this icon keeps the saved place until
        // TakeIconPlace removes it.
        if (IconOption() && g.icon == nullptr) g.icon = new CItemPropertiesIconGump(g.savedX, g.savedY);
    }
    d->OpenAt(w, h);

    if (!keepPosition) {
        if (TopMode()) {
            int32_t mx = 0, my = 0;
            if (mode == kFollowMouse)
                MouseManager::GetPosition(mx, my);
            else
                MouseManager::GetPressPosition(mx, my);
            // Starts to the lower left of the pointer. At pointer x 100 a width of 170 gives x
            // -70; when the clamp pushes that right, the window goes to x 110, beyond the pointer.
            // At the bottom edge it goes above the pointer in the same way, so the clamp alone
            // does not lay it over the pointer. The second clamp covers the new place.
            d->x = mx - d->width;
            d->y = my + 10;
            const int32_t x0 = d->x, y0 = d->y;
            d->ClampToScreen();
            const bool pushedRight = d->x > x0, pushedUp = d->y < y0;
            if (pushedRight) d->x = mx + 10;
            if (pushedUp) d->y = my - d->height;
            if (pushedRight || pushedUp) d->ClampToScreen();
        } else {
            d->x = g.savedX;
            d->y = g.savedY;
        }
    }

    if (d->titleBox) {
        d->titleBox->SetRect(4, 4, d->width - 8, 24);
        d->titleBox->visible = true;
    }
    if (d->bodyBox) {
        d->bodyBox->SetRect(4, 20, d->width - 8, std::max(d->height - 24, 1));
        // Needs at least one row: the box is height minus 24, so a title-only window of 22 shows
        // no body.
        d->bodyBox->visible = (d->hasBody || !TopMode()) && d->height >= 25;
    }
    if (d->closeButton) {
        d->closeButton->x = d->width - 21;
        // Only always up mode lets an open display take the mouse, so only there can the button be
        // pressed.
        d->closeButton->visible = mode == kAlwaysUp;
    }
    // Last, since the boxes take their text here and need their new rectangles first.
    d->Redraw();
}

void Reset() {
    DeleteIcon();
    if (g.display != nullptr && CGump::IsAlive(g.display)) delete g.display;
    // Both gumps are gone by now, as their destructors still use g. The fresh state has mode -1,
    // so the option is read again on next use.
    g = State{};
}

}  // namespace ItemProps

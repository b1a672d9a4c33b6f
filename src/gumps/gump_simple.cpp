/*
 * Builds picture gumps that are painted once into frame 0 and afterwards copied from there to the
 * back buffer: a plain picture, a sign with text that can be dragged, and a message box with a
 * button. Building a box takes the focus, sizes and centres it, draws the bare box into frame 1,
 * sets the text over a copy in frame 0 and adds the button. Closing it shows the owner again and
 * may end the connections, while the destructor hands back the focus, the modal place and the busy
 * count. A shared list of live boxes lets a gump that goes away be struck from each box's
 * pointers.
 */
#include "gumps/gump_simple.h"
#include "core/session_view.h"
#include "gumps/unicode_input.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/app.h"
#include "core/memory_manager.h"
#include "core/option_tables.h"
#include "graphics/font_manager.h"
#include "graphics/graphic_tables.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "graphics/text_record.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/gump_host.h"
#include "gumps/gump_press.h"
#include "gumps/gump_screen.h"
#include "gumps/mouse_manager.h"
#include "gumps/upper_windows.h"

namespace {

constexpr int32_t kBoxArt = 2600;
constexpr int32_t kInnerFrameArt = 3500;
// Both button styles are laid out with the size of this one art, so the art of the other style has
// to match it to sit centred.
constexpr int32_t kButtonSizeArt = 1150;
// The text area of a waiting box lies inside the frame's border (the corner size of the frame
// art): 268 x 124 in a large box, 115 x 33 in a small one.
constexpr int32_t kLargeTextWidth = 268, kLargeTextHeight = 124;
constexpr int32_t kSmallTextWidth = 115, kSmallTextHeight = 33;
// Space kept between the last text line and the button.
constexpr int32_t kTextButtonGap = 4;

// The waiting boxes alive, so a deleted owner or focus gump is forgotten by every box.
std::vector<GumpRef<CWaitingGump>>& LiveBoxes() {
    static std::vector<GumpRef<CWaitingGump>> boxes;
    return boxes;
}

// Frame 0 at the gump's screen position, zero pixels transparent, clipped.
void BlitFrameZero(CGump* g, const ScreenRect& clip, int32_t sx, int32_t sy) {
    uint16_t* block = g->frames != nullptr && g->frameCount > 0 ? g->frames[0] : nullptr;
    if (block == nullptr) return;
    const int32_t w = PixelBlockWidth(block), h = PixelBlockHeight(block);
    // The back buffer can split the clip into several pieces. The picture keeps its position (sx,
    // sy) for each of them; only the target base and the clip change.
    ForEachScreenPiece(clip, [&](const ScreenTarget& t, const ScreenRect& piece) {
        BlitClipped(&SpanCopyTransparent, PixelBlockPixels(block), piece, w, h, sx, sy, t.base, t.pitch, t.height);
    });
}

bool FrameZeroRect(CGump* g, ScreenRect& r) {
    uint16_t* block = g->frames != nullptr && g->frameCount > 0 ? g->frames[0] : nullptr;
    if (block == nullptr) return false;
    int32_t sx = 0, sy = 0;
    // The gump's own origin (0, 0) goes in and its window position comes out. A 200 x 80 frame at
    // (100, 50) then gives right 300 and bottom 130, both exclusive.
    g->GumpToScreenCoords(sx, sy);
    r = ScreenRect{sx, sy, sx + PixelBlockWidth(block), sy + PixelBlockHeight(block)};
    return true;
}

}  // namespace

void CloseOnRightClick(CGump* gump, int32_t, int32_t) {
    // Capture is released while the gump still exists, so the mouse manager is not left capturing
    // for a deleted one.
    MouseManager::SetCapture(nullptr);
    delete gump;
}

// ---------------------------------------------------------------------------------------------
// CDumbGump

CDumbGump::CDumbGump(int32_t px, int32_t py, CGump* /*parent*/, int32_t w, int32_t h, int32_t image,
                     const uint16_t* pixels, int32_t art) {
    nameTag = "dumb gump";
    imageId = image;
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    width = std::clamp(w, 0, 0x7fff);
    height = std::clamp(h, 0, 0x7fff);
    stride = width;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "dumb frame0");
    if (frames[0] == nullptr) return;
    uint16_t* dst = PixelBlockPixels(frames[0]);
    if (pixels != nullptr) {
        // One straight run without row padding: the caller's picture must hold at least width *
        // height 16-bit pixels.
        const size_t count = size_t(width) * size_t(height);
        std::memcpy(dst, pixels, count * sizeof(uint16_t));
        // A caption drawn into a staging picture now stands in this block; the staging picture
        // goes away with its caller.
        if (textrec::On()) {
            // The records move to the new block before the old ones are dropped; the other order
            // would leave nothing to copy.
            textrec::CopyTarget(pixels, count, dst);
            textrec::ForgetTarget(pixels, count);
        }
    }
    // Drawn after the copied pixels, so art given together with a picture lies on top; -1 stands
    // for no art.
    if (art != -1) DrawGumpArt(&SpanCopy, art, 0, 0, dst, width, height);
}

void CDumbGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    ScreenRect r;
    if (!FrameZeroRect(this, r) || !RectsOverlap(r, clip)) return;
    BlitFrameZero(this, clip, r.left, r.top);
}

// ---------------------------------------------------------------------------------------------
// CSignGump

CSignGump::CSignGump(int32_t px, int32_t py, int32_t art, const char* /*firstText*/, const char* secondText,
                     CObj* ownerObj) {
    nameTag = "sign gump";
    owner = ownerObj;
    artId = art;
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    GetGumpArtSize(art, width, height);
    stride = width;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "dumb frame0");
    if (frames[0] == nullptr) return;
    uint16_t* dst = PixelBlockPixels(frames[0]);
    DrawGumpArt(&SpanCopyTransparent, art, 0, 0, dst, width, height);
    if (secondText == nullptr) return;
    ScreenRect area;
    GetContainerItemArea(art, area);
    // The item area's right and bottom are inclusive, hence the + 1: left 20 and right 119 give a
    // clip ending at 120 and a text width of 100. The cut to the picture keeps text from being
    // written outside the block.
    const ScreenRect clip =
        ScreenRect{area.left, area.top, area.right + 1, area.bottom + 1}.Intersect(ScreenRect{0, 0, width, height});
    FontManager::DrawstringBuf(area.left, area.top, 1, 902, secondText, area.right - area.left + 1, dst, width, clip, 0,
                               0, TextAlign::Left);
}

void CSignGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    ScreenRect r;
    if (!FrameZeroRect(this, r) || !RectsOverlap(r, clip)) return;
    BlitFrameZero(this, clip, r.left, r.top);
}

bool CSignGump::HitTest(int32_t px, int32_t py) { return SharedPixelHitTest(this, px, py); }

void CSignGump::OnLButtonDown(int32_t px, int32_t py) {
    BringToFront(false);
    dragging = true;
    pressX = px;
    pressY = py;
}

void CSignGump::OnLButtonUp(int32_t, int32_t) {
    dragging = false;
    MouseManager::SetCapture(nullptr);
}

void CSignGump::HandleMouseDrag(int32_t px, int32_t py) {
    // The press point stays as stored during the drag; each move is the pointer's distance from
    // it.
    if (dragging) MoveBy(px - pressX, py - pressY, true, true);
}

// ---------------------------------------------------------------------------------------------
// CWaitingGump

CWaitingGump::CWaitingGump(int32_t, int32_t, const char* text, CGump* ownerWindow, bool cancelStyle, bool isLarge,
                           bool disconnects, bool innerFrame) {
    large = isLarge;
    closeDisconnects = disconnects;
    wide = false;
    const size_t n = text != nullptr ? strnlen(text, kTextBytes - 1) : 0;
    // Null text copies zero bytes, but memcpy still needs a valid source pointer, which the empty
    // literal supplies. Longer text is cut so that the terminator fits.
    std::memcpy(textBuffer, text != nullptr ? text : "", n);
    textBuffer[n] = 0;
    ownerGump = ownerWindow;
    // Build measures and draws the text, so the size, the text kind and the buffer must all be set
    // before it runs.
    Build(cancelStyle, innerFrame);
}

CWaitingGump::CWaitingGump(int32_t, int32_t, const char16_t* text, CGump* ownerWindow, bool cancelStyle, bool isLarge,
                           bool disconnects, bool innerFrame) {
    large = isLarge;
    closeDisconnects = disconnects;
    wide = true;
    // The buffer is counted in bytes and a char16_t takes two, so it holds half as many units, the
    // last kept for the terminator.
    constexpr size_t kUnits = kTextBytes / 2;
    size_t n = 0;
    while (text != nullptr && n < kUnits - 1 && text[n] != 0) ++n;
    std::memcpy(textBuffer, text, n * sizeof(char16_t));
    std::memset(textBuffer + n * sizeof(char16_t), 0, sizeof(char16_t));
    ownerGump = ownerWindow;
    Build(cancelStyle, innerFrame);
}

void CWaitingGump::Build(bool cancelStyle, bool innerFrame) {
    nameTag = "waiting gump";
    artId = kBoxArt;
    LiveBoxes().push_back(this);
    int32_t w0 = 0, h0 = 0;
    GetGumpArtSize(kBoxArt, w0, h0);

    // Remembered before this box takes the focus, because the destructor gives the focus back to
    // this gump.
    previousFocus = CGumpManager::GetFocusGump();
    if (previousFocus != this) {
        CGumpManager::KillFocus();
        CGumpManager::SetFocus(this);
        GetGumpHost().RedrawInputLine();
    }

    // The text area plus one frame corner on each side: with a 16-pixel corner a large box is 268
    // + 32 = 300 wide.
    width = (large ? kLargeTextWidth : kSmallTextWidth) + 2 * w0;
    height = (large ? kLargeTextHeight : kSmallTextHeight) + 2 * h0;
    // A text taller than the room above the button makes the box taller (never wider, so the
    // lines keep their wrap), so the text always stays inside the frame and above the button.
    int32_t bw = 0, bh = 0;
    GetGumpArtSize(kButtonSizeArt, bw, bh);
    // The button's top edge lies 2 * bh above the bottom. With a 16-pixel corner, 150 pixels of
    // text and a 20-pixel button this is 16 + 150 + 4 + 40 = 210, more than a large box's 124 + 32
    // = 156, so the box grows.
    const int32_t needed = h0 + TextHeight() + kTextButtonGap + 2 * bh;
    const int32_t baseHeight = height;
    // Growth stops at the window height, yet a window lower than the normal box does not shrink
    // it; text beyond that is clipped in ComposeText.
    if (needed > height) height = std::min(needed, std::max(baseHeight, WindowHeight()));
    stride = width;
    if (CurrentSession().InWorld()) {
        x = GraphicManager::GetScreenCenterX() - width / 2;
        y = GraphicManager::GetScreenCenterY() - height / 2;
    } else {
        x = 320 - width / 2;
        y = 240 - height / 2;
    }
    normalX = minimizedX = x;
    normalY = minimizedY = y;

    AllocFrameTable(2);
    // Frame 0 is what gets shown; frame 1 keeps the box without text, from which ComposeText
    // starts.
    frames[0] = AllocPixelBlock(width, height, "dumb frame0");
    frames[1] = AllocPixelBlock(width, height, "dumb frame0");
    if (frames[1] != nullptr) {
        DrawResizeFrameSurface(kBoxArt, frames[1], FrameOrnaments::Draw);
        if (innerFrame) {
            // The inner frame reaches 15 pixels beyond the text area on each side: 268 + 30 = 298
            // by 124 + 30 = 154 when large, 115 + 30 = 145 by 33 + 30 = 63 when small. Its height
            // takes on whatever the box has grown.
            DrawResizeFrame(w0 - 15, h0 - 15, (large ? 298 : 145), (large ? 154 : 63) + height - baseHeight,
                            kInnerFrameArt, frames[1], FrameOrnaments::Draw);
        }
    }
    ComposeText();

    CButtonGump* b;
    if (cancelStyle) {
        if (large) {
            // Remembered so that the destructor ends exactly the busy count begun here; small
            // boxes and boxes without the cancel style begin none.
            busy = true;
            MouseManager::BeginBusy();
            // The busy count decides the shape: the busy cursor while it stands, in the world or not.
            MouseManager::SetCursor(MouseManager::kPlainPointer);
        }
        b = new CButtonGump((width - bw) / 2, height - 2 * bh, nullptr, kPushButton, 0, &CloseWaitingGump, 1150, 1152,
                            false);
        b->hoverArt = 1151;
    } else {
        b = new CButtonGump((width - bw) / 2, height - 2 * bh, nullptr, kPushButton, 0, &CloseWaitingGump, 1153, 1155,
                            false);
        b->hoverArt = 1154;
    }
    button = b;
    // The button becomes a child of the box, which is how Draw reaches it.
    CGumpManager::AddGump(b, this, 1);
}

CWaitingGump::~CWaitingGump() {
    auto& boxes = LiveBoxes();
    // Off the list first, so ForgetReferencesTo no longer visits a box that is being destroyed.
    boxes.erase(std::remove(boxes.begin(), boxes.end(), this), boxes.end());
    if (busy) {
        MouseManager::EndBusy();
        MouseManager::SetCursor(MouseManager::kPlainPointer);
    }
    // Another gump may have become modal since, and its place must not be cleared.
    if (CGumpManager::GetModalGump() == this) CGumpManager::SetModalGump(nullptr);
    CGump* previous = previousFocus;
    previousFocus = nullptr;
    if (CGump::IsAlive(previous)) {
        if (CGumpManager::GetFocusGump() != previous) {
            CGumpManager::KillFocus();
            CGumpManager::SetFocus(previous);
            GetGumpHost().RedrawInputLine();
        }
        // An input control is redrawn even when it already had the focus back.
        if (previous->IsInputControlGump())
            GumpAs<CInputControlGump>(previous)->Redraw();
        else if (previous->IsUnicodeInputControlGump())
            GumpAs<CUnicodeInputControlGump>(previous)->Redraw();
    } else if (CGumpManager::GetFocusGump() == this) {
        // With no live gump to return to, the focus is just dropped so that it does not stay on
        // this box.
        CGumpManager::KillFocus();
    }
}

// Has to run when a gump goes away: the owner and previous focus are looked at again when a box
// closes, perhaps long after those gumps were deleted.
void CWaitingGump::ForgetReferencesTo(CGump* gump) {
    for (CWaitingGump* box : LiveBoxes()) {
        if (box->ownerGump == gump) box->ownerGump = nullptr;
        if (box->previousFocus == gump) box->previousFocus = nullptr;
        if (box->button == gump) box->button = nullptr;
    }
}

namespace {
// A box's wide text is set in unicode font 0 with 6-pixel spaces and hard edges, measured and
// drawn alike; the caller's font settings come back afterwards.
struct BoxUnicodeFont {
    // The initialisers read the current settings before the body changes them, so the destructor
    // can restore them on any way out of the scope.
    BoxUnicodeFont() : font(UnicodeGetFont()), space(UnicodeGetSpaceWidth()), antiAlias(UnicodeGetShadow()) {
        UnicodeSetFont(0);
        UnicodeSetSpaceWidth(6);
        UnicodeSetAntiAlias(false);
    }
    ~BoxUnicodeFont() {
        UnicodeSetFont(font);
        UnicodeSetSpaceWidth(space);
        UnicodeSetAntiAlias(antiAlias);
    }
    BoxUnicodeFont(const BoxUnicodeFont&) = delete;
    BoxUnicodeFont& operator=(const BoxUnicodeFont&) = delete;
    const int32_t font;
    const int32_t space;
    const bool antiAlias;
};
}  // namespace

// Uses the same wrap width, font and settings as ComposeText. The two must change together, or the
// height reserved by Build no longer fits the text drawn.
int32_t CWaitingGump::TextHeight() const {
    const int32_t wrapWidth = large ? kLargeTextWidth : kSmallTextWidth;
    int32_t widest = 0, total = 0, top = 0;
    if (wide) {
        // Height 0 leaves the box at its normal size; ComposeText then draws no text either.
        if (!UnicodeFontsLoaded()) return 0;
        char16_t units[kTextBytes / 2];
        // The text is kept as raw bytes, so it is copied into a real char16_t array, and the last
        // unit is forced to zero so that reading always ends.
        std::memcpy(units, textBuffer, sizeof units);
        units[kTextBytes / 2 - 1] = 0;
        const BoxUnicodeFont font;
        UnicodeCalcInfoWrapped(units, wrapWidth, &widest, &total, &top);
        return total;
    }
    char narrow[kTextBytes];
    std::memcpy(narrow, textBuffer, sizeof narrow);
    narrow[kTextBytes - 1] = 0;
    FontManager::CalcInfoWrap(large ? 2 : 1, narrow, wrapWidth, &widest, &total, &top, 0);
    return total;
}

void CWaitingGump::ComposeText() {
    if (frames == nullptr || frames[0] == nullptr || frames[1] == nullptr) return;
    uint16_t* dst = PixelBlockPixels(frames[0]);
    // Starting again from the bare box means a repeated call does not draw over older text.
    std::memcpy(dst, PixelBlockPixels(frames[1]), size_t(width) * size_t(height) * sizeof(uint16_t));
    // The text starts at the inner corner of the frame and ends above the button.
    int32_t w0 = 0, h0 = 0, bw = 0, bh = 0;
    GetGumpArtSize(kBoxArt, w0, h0);
    GetGumpArtSize(kButtonSizeArt, bw, bh);
    const int32_t wrapWidth = large ? kLargeTextWidth : kSmallTextWidth;
    // The clip ends above the button: in a box of height 210 with a 20-pixel button it is 210 - 40
    // - 4 = 166, just where 150 pixels of text starting at 16 end.
    const ScreenRect textRect = ScreenRect{w0, h0, w0 + wrapWidth, height - 2 * bh - kTextButtonGap}.Intersect(
        ScreenRect{0, 0, width - w0, height - h0});
    if (wide) {
        if (!UnicodeFontsLoaded()) return;
        char16_t units[kTextBytes / 2];
        std::memcpy(units, textBuffer, sizeof units);
        units[kTextBytes / 2 - 1] = 0;
        const BoxUnicodeFont font;
        UnicodeDrawTextWrapped(dst, wrapWidth, width, units, w0, h0, 1, textRect, TextAlign::Centre);
    } else {
        char narrow[kTextBytes];
        std::memcpy(narrow, textBuffer, sizeof narrow);
        narrow[kTextBytes - 1] = 0;
        FontManager::DrawstringBuf(w0, h0, large ? 2 : 1, 902, narrow, wrapWidth, dst, width, textRect, 0, 0,
                                   TextAlign::Centre);
    }
}

void CWaitingGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    ScreenRect r;
    if (!FrameZeroRect(this, r) || !RectsOverlap(r, clip)) return;
    ScreenRect narrowed;
    // Children get the clip cut to the box, so the button cannot paint outside it.
    IntersectRects(clip, r, narrowed);
    BlitFrameZero(this, narrowed, r.left, r.top);
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* child = walk.Next()) {
        // The rest of the children are skipped for this draw, since the walk cannot go on from a
        // gump that fails the check.
        if (!IsValid(child, "gumps", __LINE__)) break;
        child->Draw(narrowed);
    }
}

// A large box claims every point, even outside its picture; a small one only its non-zero pixels.
bool CWaitingGump::HitTest(int32_t px, int32_t py) { return large ? true : SharedPixelHitTest(this, px, py); }

void CWaitingGump::OnLButtonDown(int32_t px, int32_t py) {
    if (CGumpManager::GetModalGump() != this) BringToFront(false);
    dragging = true;
    pressX = px;
    pressY = py;
}

void CWaitingGump::OnLButtonUp(int32_t, int32_t) {
    dragging = false;
    MouseManager::SetCapture(nullptr);
}

void CWaitingGump::HandleMouseDrag(int32_t px, int32_t py) {
    // A large box records the press but stays where it is.
    if (dragging && !large) MoveBy(px - pressX, py - pressY, true, true);
}

void CWaitingGump::HandleKey(uint32_t key) {
    // Key 13 closes the box by the same route as its button.
    if (key == 13) CloseWaitingGump(this);
}

void CloseWaitingGump(CGump* gump) {
    if (gump == nullptr || !gump->IsWaitingGump()) return;
    auto* box = GumpAs<CWaitingGump>(gump);
    // Done while the box still exists, as the owner is known only through it.
    if (CGump::IsAlive(box->ownerGump)) box->ownerGump->visible = true;
    // The login road's box: the road forgets it and decides what follows (its owner shown
    // again, or every connection ended and a fresh main menu).
    if (SessionWindows::Current().CloseRoadBox(box)) return;
    if (box->closeDisconnects) {
        // This may already have deleted the box, so afterwards the pointer is only passed to
        // IsAlive until that confirms it.
        GetGumpHost().DisconnectAll();
        if (CGump::IsAlive(box)) delete box;  // in case nothing else removed it
    } else {
        delete box;
    }
}

// ---------------------------------------------------------------------------------------------
// CGumpManager::MessageBox

CGump* CGumpManager::MessageBox(const char* text, CGump* owner, bool large, bool closeDisconnects, bool innerFrame) {
    // The constructor ignores the two position arguments, because Build centres the box. The owner
    // is only remembered for closing; the box is added below without a parent.
    auto* box = new CWaitingGump(-1, -1, text, owner, false, large, closeDisconnects, innerFrame);
    SetModalGump(box);
    AddGump(box, nullptr, 1);
    return box;
}

CGump* CGumpManager::MessageBox(const char16_t* text, CGump* owner, bool large, bool closeDisconnects,
                                bool innerFrame) {
    auto* box = new CWaitingGump(-1, -1, text, owner, false, large, closeDisconnects, innerFrame);
    SetModalGump(box);
    AddGump(box, nullptr, 1);
    // The pointer is good only until the box is closed, since closing deletes it.
    return box;
}

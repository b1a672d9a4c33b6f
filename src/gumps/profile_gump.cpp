/*
 * Shows a character's profile as a scrolling window and lets the player edit their own.
 * HandleCharacterProfile decodes the message and creates the window; the constructor cuts the
 * texts to size, adds the child gumps and lets Resize draw the first picture. From then on the
 * texts, the caret and scrollOffset are the state: keys, the thumb and resizing change them, and
 * Redraw paints the whole frame again from them. Edits stay local until the destructor compares
 * the body with the received one and sends it if it differs.
 */
#include "gumps/profile_gump.h"

#include <algorithm>

#include "core/byte_reader.h"
#include "core/config.h"
#include "core/qx_report.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_frames.h"
#include "gumps/mouse_manager.h"
#include "gumps/resize_gump.h"
#include "net/dropped_message.h"
#include "net/message_length_table.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "platform/clock.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

// Special keys arrive as 0xE000 plus the Windows virtual-key code, so they cannot collide with the
// ordinary characters HandleKey inserts.
constexpr uint32_t kKeyEnd = 0xE023;
constexpr uint32_t kKeyHome = 0xE024;
constexpr uint32_t kKeyLeft = 0xE025;
constexpr uint32_t kKeyUp = 0xE026;
constexpr uint32_t kKeyRight = 0xE027;
constexpr uint32_t kKeyDown = 0xE028;
constexpr uint32_t kKeyDelete = 0xE02E;
constexpr int32_t kTextFont = 1;
constexpr int32_t kInitialHeight = 300;
constexpr int32_t kMinHeight = 220;
constexpr uint16_t kDefaultTextColour = 0x0860;

// Selects the profile's font for one scope. The member initialiser reads the old font before the
// constructor body changes it, and the destructor puts it back on every return path.
struct TextFont {
    int32_t saved = UnicodeGetFont();
    TextFont() { UnicodeSetFont(kTextFont); }
    ~TextFont() { UnicodeSetFont(saved); }
};

// The configured colour; 0 (unset) is the default.
uint16_t ConfigColour(int32_t v) { return v > 0 && v <= 0xFFFF ? uint16_t(v) : kDefaultTextColour; }

std::u16string Bounded(std::u16string_view s) { return std::u16string(s.substr(0, CProfileGump::kTextChars)); }

// An empty text takes no height at all, so what follows it moves up. The width is raised to at
// least 1 before it is used for wrapping.
int32_t WrappedHeight(const std::u16string& text, int32_t w) {
    if (text.empty()) return 0;
    int32_t widest = 0, h = 0, third = 0;
    UnicodeCalcInfoWrapped(text.c_str(), std::max(w, 1), &widest, &h, &third);
    return h;
}

void OnMinimise(CGump* g) {
    if (g == nullptr) return;
    g->Minimize();
    g->currentFrame = 1;
}

// The outline keeps the width and lets the height run from 220 to the client's bottom less 20.
void OnResizeCorner(CGump* g) { ResizeCallbacks::OnResizeTall(g); }

// The bar under the title and over the lower text: a left end, middle pieces, a right end.
void DrawBar(uint16_t* block, int32_t art, ScreenRect clip, int32_t x, int32_t y, int32_t length, int32_t middleDy) {
    uint16_t* pixels = PixelBlockPixels(block);
    const int32_t pitch = PixelBlockWidth(block), rows = PixelBlockHeight(block);
    const int32_t endW = std::max(1, GumpArtSize(art).w);
    // The right end is placed by the width of the left end. With x 40, length 215 and an end 30
    // wide it starts at 227, and the middle pieces are clipped there so the last one does not run
    // under it.
    const int32_t rightEnd = x + length - endW + 2;
    DrawGumpArtClipped(&SpanCopyTransparent, art, clip, x, y, pixels, pitch, rows);
    // At least 1, or the loop below would not advance when the art has no width.
    const int32_t midW = std::max(1, GumpArtSize(art + 1).w);
    ScreenRect middle = clip;
    middle.right = std::min(clip.right, rightEnd);
    for (int32_t mx = x + endW; mx < rightEnd; mx += midW)
        DrawGumpArtClipped(&SpanCopyTransparent, art + 1, middle, mx, y + middleDy, pixels, pitch, rows);
    DrawGumpArtClipped(&SpanCopyTransparent, art + 2, clip, rightEnd, y, pixels, pitch, rows);
}

}  // namespace

CProfileGump::CProfileGump(std::u16string_view titleText, std::u16string_view lowerText, std::u16string_view bodyText,
                           bool editableFlag, uint32_t who) {
    nameTag = "profile gump";
    serial = who;
    ownerSerial = who;
    editable = editableFlag;
    title = Bounded(titleText);
    lower = lowerReceived = Bounded(lowerText);
    body = bodyReceived = Bounded(bodyText);
    // Needs editable and both texts set first, since EditText chooses between them. Typing then
    // starts at the end of the text.
    caret = int32_t(EditText().size());
    x = normalX = 170;
    y = normalY = 90;
    width = std::max(1, GumpArtSize(kScrollArt).w);
    height = kInitialHeight;
    stride = width;
    minimizedWidth = std::max(1, GumpArtSize(kMinimisedArt).w);
    minimizedHeight = std::max(1, GumpArtSize(kMinimisedArt).h);
    minimizedX = x;
    minimizedY = y;
    AllocFrameTable(2);
    frames[0] = AllocPixelBlock(width, height, "profile frame0");
    frames[1] = AllocPixelBlock(minimizedWidth, minimizedHeight, "profile frame1");
    if (frames[1] != nullptr)
        DrawGumpArt(&SpanCopyTransparent, kMinimisedArt, 0, 0, PixelBlockPixels(frames[1]), minimizedWidth,
                    minimizedHeight);

    // The thumb's track and the resize grip are laid out from the initial height; Resize later
    // shifts them by the change in height.
    const int32_t h94 = GumpArtSize(kResizeArt).h;
    thumb = new CThumbGump(256, 72, true, height - h94 - 56, this, kThumbArt);
    CGumpManager::AddGump(thumb, this, 1);
    auto* minimise = new CButtonGump(137, 0, this, kPushButton, 0, &OnMinimise, kMinimiseArt, kMinimiseArt, false);
    minimise->nameTag = "profile minimise";
    CGumpManager::AddGump(minimise, this, 1);
    auto* grip = new CButtonGump(137, height - h94 - 3, this, kPushButton, 0, &OnResizeCorner, kResizeArt, 2095, false);
    grip->nameTag = "profile resize";
    CGumpManager::AddGump(grip, this, 1);
    // The size is unchanged here, so no child moves; the call serves to make the first Redraw, now
    // that the thumb exists.
    Resize(width, kInitialHeight, 0);
    CGumpManager::AddGump(this, nullptr, 0);
}

CProfileGump::~CProfileGump() {
    MouseManager::ReleaseCaptureOf(this);
    // The received copy was cut by the same bound as body, so an overlong text does not count as a
    // change by itself. Without a connection the edit is dropped.
    if (editable && body != bodyReceived && Net().mainConnection != nullptr) {
        PacketBuffer msg;
        BuildProfileUpdate(msg, serial, body);
        SendPacket(msg);
    }
    thumb = nullptr;
}

CProfileGump* ProfileGumpOf(uint32_t who) {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        // Stops at an invalid gump rather than following its sibling link.
        if (!CGump::IsValid(g, "profile_gump.cpp", __LINE__)) return nullptr;
        if (g->IsProfileGump() && GumpAs<CProfileGump>(g)->Serial() == who) return GumpAs<CProfileGump>(g);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CProfileGump::Redraw() {
    // Bringing the caret into view moves the text by exactly the overflow, so the second pass
    // fits; the bound only guards against a font that measures differently on each call.
    lastPasses = 0;
    // A pass that had to change scrollOffset returns false, and the next one paints from the new
    // offset.
    while (lastPasses < 4) {
        ++lastPasses;
        if (RedrawOnce()) break;
    }
}

// Lays out title, bar, body, second bar and lower text from top to bottom, measuring as it goes.
// Returns false if scrollOffset was changed midway, which leaves a half-painted frame that Redraw
// must paint again; a missing frame counts as done.
bool CProfileGump::RedrawOnce() {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return true;
    const TextFont font;
    const int32_t w = PixelBlockWidth(block), h = PixelBlockHeight(block);
    uint16_t* pixels = PixelBlockPixels(block);
    std::fill(pixels, pixels + size_t(w) * size_t(h), uint16_t{0});
    DrawTiledScroll(kScrollArt, 2, block, GumpArtSize(kMinimiseArt).h - 1, GumpArtSize(kResizeArt).h);

    // Everything but the scroll background hangs on this running y, so scrolling moves it all
    // together. Unscrolled, with a title 20 high, the title is drawn at 56 and the body starts at
    // 94.
    int32_t top = 30 - scrollOffset;
    const ScreenRect titleClip{90, 60, width - 70, height - 70};
    UnicodeDrawTextWrapped(pixels, width - 160, w, title.c_str(), 90, top + 26, kTitleColour, titleClip,
                           TextAlign::Left);
    top += WrappedHeight(title, width - 160);
    ScreenRect clip{40, 60, width, height - 70};
    DrawBar(block, 92, clip, 40, top, width - 85, 0);

    const ScreenRect bodyClip{40, 60, width - 50, height - 70};
    const int32_t textWidth = width - 90;
    auto drawText = [&](const std::u16string& text, int32_t at, uint16_t colour, bool withCaret) {
        UnicodeDrawTextWrapped(pixels, textWidth, w, text.c_str(), 40, at, colour, bodyClip, TextAlign::Left);
        if (!withCaret) return true;
        int32_t cx = 0, cy = 0;
        UnicodeGetCharPos(std::min<int32_t>(caret, int32_t(text.size())), text.c_str(), textWidth, &cx, &cy);
        // In a window 300 high the text area ends at 230. A caret whose bottom is at 250 adds 20
        // to scrollOffset, and on the next pass it ends exactly at 230.
        const int32_t caretBottom = at + cy + kUnicodeLineHeight;
        if (caretBottom > bodyClip.bottom) {
            scrollOffset += caretBottom - bodyClip.bottom;
            return false;
        }
        UnicodeDrawText(pixels, w, u"_", 40 + cx, at + cy, ConfigColour(Config().profileColor2), bodyClip);
        return true;
    };
    const int32_t bodyTop = top + 44;
    if (!drawText(body, bodyTop, ConfigColour(Config().profileColor2), editing && editable)) return false;
    int32_t bottom = bodyTop + WrappedHeight(body, textWidth);
    if (!lower.empty()) {
        top = bottom;
        DrawBar(block, 95, clip, 40, top, width - 85, 9);
        if (!drawText(lower, top + 26, ConfigColour(Config().profileColor1), editing && !editable)) return false;
        bottom = top + 26 + WrappedHeight(lower, textWidth);
    }
    // bottom was measured with the scroll applied, so adding scrollOffset gives the unscrolled end
    // of the text. An end at 400 in a window 300 high allows 180, whatever the current offset is.
    maxScrollOffset = std::max(0, bottom + scrollOffset - height + 80);
    // Reached when text was deleted or the window grew while scrolled far down: pull the offset
    // back and paint again.
    if (maxScrollOffset < scrollOffset) {
        scrollOffset = maxScrollOffset;
        return false;
    }
    // A range of at least 1 is kept even when nothing can scroll; HandleThumbMove refuses a range
    // of 0.
    if (thumb != nullptr) thumb->SetPosition(scrollOffset, std::max(1, maxScrollOffset));
    return true;
}

bool CProfileGump::HitTest(int32_t px, int32_t py) {
    const int32_t w = minimized ? minimizedWidth : width, h = minimized ? minimizedHeight : height;
    return px >= 0 && py >= 0 && px < w && py < h;
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys

void CProfileGump::OnLButtonDown(int32_t px, int32_t py) {
    BringToFront(true);
    pressX = px;
    pressY = py;
    pressed = true;
    // clickState is 0 with no click pending, 1 after a first press and 2 on a second press.
    // HandleMouseIdle drops 1 back to 0 once the system's double-click time has passed.
    if (clickState == 1) {
        clickState = 2;
    } else {
        clickState = 1;
        firstClickTick = qxp::TickCount();
    }
}

void CProfileGump::HandleMouseIdle() {
    if (clickState == 1 && qxp::TickElapsed(qxp::TickCount(), firstClickTick) > GetDoubleClickTime()) clickState = 0;
}

void CProfileGump::OnLButtonUp(int32_t, int32_t) {
    pressed = false;
    // A double click restores the minimised window and has no other effect on an open one. A
    // single click on the open own profile starts editing.
    if (clickState == 2) {
        clickState = 0;
        if (minimized) {
            Restore();
            currentFrame = 0;
        }
    } else if (editable && !minimized && !editing) {
        CGumpManager::KillFocus();
        CGumpManager::SetFocus(this);
        // Set after the focus calls, because this window's own KillFocus would clear it again.
        editing = true;
        Redraw();
    }
    MouseManager::ReleaseCaptureOf(this);
}

void CProfileGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (pressed) MoveBy(px - pressX, py - pressY, true, true);
}

void CProfileGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    // Closing is also saving: the destructor sends a changed body. No member may be touched after
    // this.
    delete this;
}

void CProfileGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
    if (range <= 0) return;
    // Scales the thumb's position to the scroll range: position 30 of 120 with a maximum of 240
    // gives 60. The product is formed in 64 bits so it cannot overflow.
    const int32_t offset = int32_t(int64_t(position) * maxScrollOffset / range);
    if (offset == scrollOffset) return;
    scrollOffset = offset;
    Redraw();
}

// The width asked for is ignored; the scroll art decides it. Children past the old middle follow
// the right or lower edge and the others stay, so the grip moves down while the minimise button
// remains on top. The old width and height are therefore needed until the loop is done.
void CProfileGump::Resize(int32_t, int32_t newHeight, int32_t) {
    newHeight = std::max(newHeight, kMinHeight);
    const int32_t newWidth = std::max(1, GumpArtSize(kScrollArt).w);
    const int32_t dx = newWidth - width, dy = newHeight - height;
    const int32_t midX = width / 2, midY = height / 2;
    for (CGump* c = firstChild; c != nullptr; c = c->nextSibling) {
        if (c->x > midX) c->x += dx;
        if (c->y > midY) c->y += dy;
    }
    if (thumb != nullptr) {
        thumb->trackEndY += dy;
        thumb->trackStartX = thumb->trackEndX = thumb->x;
    }
    width = newWidth;
    height = newHeight;
    stride = width;
    // The block must match width and height, which RedrawOnce and the clips rely on. If none can
    // be allocated, RedrawOnce returns without drawing.
    FreePixelBlock(frames[0], "profile frame0");
    frames[0] = AllocPixelBlock(width, height, "profile frame0");
    Redraw();
}

void CProfileGump::KillFocus() {
    editing = false;
    // Repaints without the caret, which is drawn only while editing.
    Redraw();
}

void CProfileGump::HandleKey(uint32_t key) {
    if (!editing) return;
    std::u16string& text = EditText();
    const int32_t n = int32_t(text.size());
    // Backspace takes the character before the caret, Delete the one at it: in "abc" with the
    // caret at 2, Backspace leaves "ac" and caret 1. Cases that return skip the repaint because
    // nothing changed.
    caret = std::clamp(caret, 0, n);
    switch (key) {
    case 8:
        if (caret == 0) return;
        --caret;
        text.erase(size_t(caret), 1);
        break;
    case 9: return;
    case 27: CGumpManager::KillFocus(); return;
    case kKeyHome:
    case kKeyUp: caret = 0; break;
    case kKeyEnd:
    case kKeyDown: caret = n; break;
    case kKeyLeft:
        if (caret > 0) --caret;
        break;
    case kKeyRight:
        if (caret < n) ++caret;
        break;
    case kKeyDelete:
        if (caret < n) text.erase(size_t(caret), 1);
        break;
    default: {
        // Drops control characters except 13, the line break, and the whole special-key range, so
        // an unhandled special key is not typed as text.
        if (key > 0xFFFF || (key != 13 && key < 32) || (key >= 0xE000 && key <= 0xE0FF)) return;
        const TextFont font;
        if (key != 13 && !UnicodeHasGlyph(char16_t(key))) return;
        // A received text may already be longer than this, up to 1023 characters. It can be
        // shortened, but takes no new characters until it is below 511.
        if (n >= kEditChars) return;
        text.insert(size_t(caret), 1, char16_t(key));
        ++caret;
        break;
    }
    }
    Redraw();
}

// ---------------------------------------------------------------------------------------------
// Message 0xB8

void BuildProfileUpdate(PacketBuffer& msg, uint32_t who, std::u16string_view text) {
    // The text is sent with its length in front and no terminator, unlike the zero-terminated
    // texts DecodeProfile reads, so the count and the loop must use the same n.
    const size_t n = std::min<size_t>(text.size(), CProfileGump::kTextChars);
    PacketBegin(msg, 0xB8);
    PacketWriteByte(msg, 1);
    PacketWriteDword(msg, who);
    PacketWriteWord(msg, 1);
    PacketWriteWord(msg, uint32_t(n));
    for (size_t i = 0; i < n; ++i) PacketWriteWord(msg, text[i]);
}

namespace ProfileMsg {

bool DecodeProfile(const uint8_t* msg, Profile& out) {
    ByteReader r = PacketPayload(msg);
    if (!r.tryReadU32BE(out.serial)) return false;
    out.title.clear();
    out.lower.clear();
    out.body.clear();
    uint8_t b = 0;
    // Reading goes on past the limit up to the terminator, so the next text starts in the right
    // place: of a title of 1100 bytes, 1023 are kept and 77 skipped.
    while (r.tryReadU8(b) && b != 0)
        if (out.title.size() < size_t(CProfileGump::kTextChars)) out.title += char16_t(b);
    // The order of this list is the order on the wire: the lower text comes before the body.
    for (std::u16string* text : {&out.lower, &out.body}) {
        uint16_t c = 0;
        while (r.tryReadU16BE(c) && c != 0)
            if (text->size() < size_t(CProfileGump::kTextChars)) *text += char16_t(c);
    }
    // Texts that end at the message's end are whole as far as they go.
    return true;
}

}  // namespace ProfileMsg

void HandleCharacterProfile(const uint8_t* msg) {
    ProfileMsg::Profile m;
    if (!ProfileMsg::DecodeProfile(msg, m)) {
        ReportDroppedMessage("HandleCharacterProfile", msg);
        return;
    }
    // An open window keeps its texts and the new ones are discarded, so an edit in progress is not
    // overwritten.
    if (CProfileGump* open = ProfileGumpOf(m.serial)) {
        open->ClampToScreen();
        return;
    }
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    // Only the player's own profile is editable, which also decides whether closing it may send an
    // update. The constructor registers the window with the gump manager, so the pointer is not
    // kept here.
    const bool own = player != nullptr && player->serial == m.serial;
    new CProfileGump(m.title, m.lower, m.body, own, m.serial);
}

/*
 * Turns mouse events into state changes and parent notifications for the small controls of a
 * window: buttons, captioned buttons, slider thumbs and labelled toggle boxes. A press or drag
 * alters a few fields such as the current frame, the thumb position or the checked flag, and the
 * parent then hears of it through a callback or one of its Handle methods. Releasing the left
 * button drops the mouse capture before the parent is told. Plain buttons and thumbs choose their
 * art when drawn, while captioned buttons and toggle boxes keep a painted pixel block and repaint
 * it when their look changes. Drawing is done in screen coordinates and cut to the caller's clip
 * rectangle.
 */
#include "gumps/gump_buttons.h"

#include <algorithm>
#include <cstring>

#include "core/language_manager.h"
#include "core/main_window_ops.h"
#include "core/memory_manager.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_screen.h"
#include "gumps/mouse_manager.h"
#include "gumps/window_openers.h"

namespace {

// Hues are counted from 1 here: DrawGumpArtOnScreen subtracts 1, so this one selects index 959.
constexpr int32_t kDisabledHue = 960;

// Right and bottom are exclusive, one past the last pixel. The sums are made in 64 bits because
// signed 32-bit overflow is undefined.
ScreenRect ScreenRectOf(CGump* g, int32_t w, int32_t h) {
    int32_t sx = 0, sy = 0;
    g->GumpToScreenCoords(sx, sy);
    return ScreenRect{sx, sy, int32_t(int64_t(sx) + w), int32_t(int64_t(sy) + h)};
}

// A selected unicode font for the length of a scope.
// Nothing is switched (and no text is measured or drawn) while the unicode fonts are not
// loaded: asking the font code then would load them on the spot.
class UnicodeFontScope {
public:
    // The loaded state is remembered, not asked again at the end, so the destructor restores a
    // font only if this constructor saved one.
    explicit UnicodeFontScope(int32_t font) : ready_(UnicodeFontsLoaded()) {
        if (!ready_) return;
        saved_ = UnicodeGetFont();
        UnicodeSetFont(font);
    }
    ~UnicodeFontScope() {
        if (ready_) UnicodeSetFont(saved_);
    }
    bool ready() const { return ready_; }
    // A copy would put the saved font back a second time, at the end of its own scope.
    UnicodeFontScope(const UnicodeFontScope&) = delete;
    UnicodeFontScope& operator=(const UnicodeFontScope&) = delete;

private:
    bool ready_;
    int32_t saved_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared helpers

void CallHandleButtonPress(CGump* parent) {
    // Has the shape of a button callback. With storeParameter set, RunCallback writes
    // lastButtonParam just before calling it, so the parent learns which button was pressed;
    // without it the parent gets the value left there earlier.
    if (parent != nullptr) parent->HandleButtonPress(parent->lastButtonParam);
}

void ForwardRButtonToParent(CGump* g, int32_t x, int32_t y, bool down) {
    CGump* p = g->parent;
    if (p == nullptr || !CGump::IsValid(p, "gumps", __LINE__)) return;
    if (down)
        p->OnRButtonDown(x, y);
    else
        p->OnRButtonUp(x, y);
}

void ReleaseAndForwardRButtonUp(CGump* g, int32_t x, int32_t y) {
    // The capture goes first, so the parent's handler runs with the mouse already released.
    MouseManager::SetCapture(nullptr);
    ForwardRButtonToParent(g, x, y, false);
}

// A negative art number draws nothing. Zero is not filtered here, so callers for whom 0 means "no
// art" must test for it themselves.
void DrawGumpArtOnScreen(int32_t art, int32_t sx, int32_t sy, const ScreenRect& clip, bool hued, int32_t hue) {
    if (art < 0) return;
    ForEachScreenPiece(clip, [&](const ScreenTarget& t, const ScreenRect& piece) {
        // The hue index is shared state outside this function, so it is set right before the blit
        // that needs it.
        if (hued) SpanHueIndex = hue - 1;
        DrawGumpArtClipped(hued ? &SpanHueTransparent : &SpanCopyTransparent, art, piece, sx, sy, t.base, t.pitch,
                           t.height);
    });
}

namespace {
// The block keeps the same origin for each screen piece and only the clip changes, so a picture
// that spans several pieces stays aligned.
void BlitBlockOnScreen(uint16_t* block, int32_t sx, int32_t sy, const ScreenRect& clip,
                       SpanOp op = &SpanCopyTransparent) {
    if (block == nullptr) return;
    const int32_t w = PixelBlockWidth(block), h = PixelBlockHeight(block);
    const uint16_t* px = PixelBlockPixels(block);
    ForEachScreenPiece(clip, [&](const ScreenTarget& t, const ScreenRect& piece) {
        BlitClipped(op, px, piece, w, h, sx, sy, t.base, t.pitch, t.height);
    });
}
}  // namespace

void DrawFrameZeroOpaque(CGump* g, const ScreenRect& clip) {
    if (!g->visible) return;
    uint16_t* block = g->FrameBlock(0);
    if (block == nullptr) return;
    // The extent comes from the block, not from the gump's own width and height, which may differ
    // from it.
    const ScreenRect r = ScreenRectOf(g, PixelBlockWidth(block), PixelBlockHeight(block));
    if (!RectsOverlap(r, clip)) return;
    // SpanCopy replaces the default operation, so pixels that the transparent copy would skip are
    // written too.
    BlitBlockOnScreen(block, r.left, r.top, clip, &SpanCopy);
}

void DrawFrameZero(CGump* g, const ScreenRect& clip) {
    if (g->visible) DrawFrameBlock(g, g->FrameBlock(0), clip);
}

// Visibility is not tested here; DrawFrameZero does that before calling, and other callers must do
// the same. A null block is accepted and draws nothing.
void DrawFrameBlock(CGump* g, uint16_t* block, const ScreenRect& clip) {
    if (block == nullptr) return;
    const ScreenRect r = ScreenRectOf(g, PixelBlockWidth(block), PixelBlockHeight(block));
    if (!RectsOverlap(r, clip)) return;
    BlitBlockOnScreen(block, r.left, r.top, clip);
}

// ---------------------------------------------------------------------------------------------
// CButtonGump

CButtonGump::CButtonGump(int32_t px, int32_t py, CGump* /*parent*/, ButtonType buttonType, int32_t state,
                         ButtonCallback cb, int32_t normalArt, int32_t pressed, bool whileMinimized) {
    nameTag = "Button gump";
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    AllocFrameTable(2);
    type = buttonType;
    // Only state 1 starts the button pressed; other values give the normal face.
    currentFrame = state == 1 ? 1 : 0;
    callback = cb;
    artId = normalArt;
    pressedArt = pressed;
    shownWhileMinimized = whileMinimized;
    // The normal art sets the size, and the pressed art does so only when there is no normal art.
    // The size is not taken again when the face changes.
    GetGumpArtSize(normalArt != 0 ? normalArt : pressed, width, height);
    stride = width;
}

// Makes a hot area without normal art from two inclusive corners. Left 10 and right 20 cover 11
// pixels, rounded up to a width of 12.
CButtonGump::CButtonGump(int32_t left, int32_t top, int32_t right, int32_t bottom, CGump* /*parent*/,
                         ButtonType buttonType, int32_t state, ButtonCallback cb, bool whileMinimized) {
    nameTag = "Button gump";
    x = normalX = minimizedX = left;
    y = normalY = minimizedY = top;
    AllocFrameTable(2);
    type = buttonType;
    currentFrame = state == 1 ? 1 : 0;
    callback = cb;
    artId = 0;
    shownWhileMinimized = whileMinimized;
    // Widths are even.
    const int64_t w = std::clamp<int64_t>(int64_t(right) - left + 1, 0, 0x7ffe);
    // The upper limit 0x7ffe is itself even, so rounding up cannot pass it. Swapped corners have
    // been clamped to 0 and stay 0.
    width = int32_t(w + (w & 1));
    height = int32_t(std::clamp<int64_t>(int64_t(bottom) - top + 1, 0, 0x7fff));
    stride = width;
}

CButtonGump::~CButtonGump() = default;

void CButtonGump::RunCallback() {
    CGump* p = parent;
    if (p == nullptr || !IsValid(p, "gumps", __LINE__)) return;
    // Stored before the call because the callback receives only the parent and has to read the
    // parameter from there.
    if (storeParameter) p->lastButtonParam = parameter;
    // The callback may close the window and destroy this button, so nothing here may touch a
    // member afterwards.
    if (callback != nullptr) callback(p);
}

bool CButtonGump::HitTest(int32_t px, int32_t py) {
    if (!visible || px < 0 || py < 0 || px >= width || py >= height) return false;
    // A hot area has no art to test against: its whole rectangle counts.
    if (!pixelHitTest || ownFaces || artId <= 0) return true;
    // A zero pixel is a hole in the art and does not count as a hit. The normal art decides this
    // even while another face is showing.
    return GetGumpArtPixel(artId, px, py) != 0;
}

// A disabled button still brings its window to the front and counts as held, but it changes no
// frame and runs no callback.
void CButtonGump::OnLButtonDown(int32_t, int32_t) {
    if (parent != nullptr && IsValid(parent, "gumps", __LINE__)) parent->BringToFront(false);
    held = true;
    if (disabled) return;
    if (type == kPushButton) {
        currentFrame = 1;
    } else if (type == kRepeatButton) {
        currentFrame = 1;
        // The first callback comes at once with the press. The next five idle calls count 5 down
        // to 0, the sixth runs the callback again, and so does each idle call after it until
        // release.
        repeatCountdown = 5;
        RunCallback();
    }
}

void CButtonGump::OnLButtonUp(int32_t, int32_t) {
    held = false;
    MouseManager::SetCapture(nullptr);
    if (disabled) return;
    if (type == kPushButton) {
        // The face is reset before the callback, since the button may be gone after it.
        currentFrame = 0;
        RunCallback();
    } else if (type == kToggleButton) {
        // Flipped before the callback, so both the callback and HandleChildChanged see the new
        // state.
        currentFrame = currentFrame == 0 ? 1 : 0;
        // Copied now because the parent field cannot be read once the callback has destroyed this
        // button.
        CGump* p = parent;
        RunCallback();
        // The callback may have closed the window and this button with it.
        if (CGump::IsAlive(this) && CGump::IsAlive(p)) p->HandleChildChanged(this);
    } else {
        // A repeat button has already run its callback on the press and while held, so release
        // only restores its face.
        currentFrame = 0;
    }
}

void CButtonGump::HandleMouseIdle() {
    if (!held || type != kRepeatButton || disabled) return;
    if (repeatCountdown > 0) {
        --repeatCountdown;
        return;
    }
    RunCallback();
}

void CButtonGump::HandleMouseMove(int32_t, int32_t) {
    hover = true;
    ::ResetGameCursor(0);
}

// One flash cycle lasts flashPeriod + flashLength + 1 calls. With a period of 10 and a length of
// 5, counts 1 to 10 are off and 11 to 16 are on; the count returns to 0 at 16.
void CButtonGump::Update() {
    ++flashCounter;
    flashPhase = false;
    if (flashCounter > flashPeriod) {
        flashPhase = true;
        if (flashCounter > flashPeriod + flashLength) flashCounter = 0;
    }
}

// The first face that applies wins: own frames, pressed, hover, flash, then normal. A pressed
// button without pressed art draws nothing instead of falling back to the normal art.
void CButtonGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    if (parent != nullptr && parent->minimized && !shownWhileMinimized) return;
    const ScreenRect r = ScreenRectOf(this, width, height);
    if (!RectsOverlap(r, clip)) return;
    if (ownFaces) {
        if (uint16_t* block = CurrentFrameBlock()) BlitBlockOnScreen(block, r.left, r.top, clip);
        return;
    }
    if (currentFrame == 1) {
        if (pressedArt != 0) DrawGumpArtOnScreen(pressedArt, r.left, r.top, clip, disabled, kDisabledHue);
        return;
    }
    // A disabled button skips the hover art and goes on to the faces below.
    if (hover && hoverArt != 0 && !disabled) {
        DrawGumpArtOnScreen(hoverArt, r.left, r.top, clip, false, 0);
        return;
    }
    if (artId == 0) return;
    if (flashPhase && flashArt != 0) {
        DrawGumpArtOnScreen(flashArt, r.left, r.top, clip, false, 0);
        return;
    }
    DrawGumpArtOnScreen(artId, r.left, r.top, clip, disabled, kDisabledHue);
}

// ---------------------------------------------------------------------------------------------
// CTextButtonGump

CTextButtonGump::CTextButtonGump(int32_t px, int32_t py, CGump* parentGump, ButtonType buttonType, int32_t state,
                                 ButtonCallback cb, int32_t normalArt, int32_t pressed, bool whileMinimized)
    : CButtonGump(px, py, parentGump, buttonType, state, cb, normalArt, pressed, whileMinimized) {
    flashLength = 5;
    int32_t w = 0, h = 0;
    GetGumpArtSize(normalArt, w, h);
    // This block is the canvas on which Draw combines art and caption. If the normal art has no
    // size there is no canvas, and Draw returns early.
    if (w > 0 && h > 0) frames[0] = AllocPixelBlock(w, h, "CButtonGump frame");
}

CTextButtonGump::~CTextButtonGump() = default;

void CTextButtonGump::CentreCaption() {
    UnicodeFontScope font(1);
    const int32_t textWidth = font.ready() && caption.GetText() ? UnicodeStringWidth(caption.GetText()) : 0;
    // For a button 100 wide and 24 high with a caption 60 wide this gives x = 20 and y = (24 - 16)
    // / 2 - 1 = 3. A caption wider than the button starts at 0.
    captionX = (width - textWidth) / 2;
    captionY = (height - 16) / 2 - 1;
    if (captionX <= 0) captionX = 0;
    if (captionY <= 0) captionY = 0;
    lastLook = 0;  // repaint with the new caption
}

void CTextButtonGump::SetText(const CWideString& text) {
    caption = text;
    if (caption.GetText() == nullptr) caption = CWideString(u"");
    CentreCaption();
}

void CTextButtonGump::SetTextFromCliloc(int32_t number) { SetText(LanguageManager::GetClilocString(number, 0, 1)); }

void CTextButtonGump::Update() {
    if (flashArt == 0) {
        flashPhase = false;
        // Parking the counter at the period makes the first update after flashArt is set begin a
        // flash at once.
        flashCounter = flashPeriod;
        return;
    }
    ++flashCounter;
    // Unlike the base class, the counter restarts at each change of phase. With a length of 5 the
    // flash stays on for the call that starts it and five more.
    if (!flashPhase && flashCounter > flashPeriod) {
        flashPhase = true;
        flashCounter = 0;
    } else if (flashPhase && flashCounter > flashLength) {
        flashPhase = false;
        flashCounter = 0;
    }
}

void CTextButtonGump::Draw(const ScreenRect& clip) {
    if (!visible || frames == nullptr || frames[0] == nullptr) return;
    UnicodeFontScope font(1);
    // The flash advances here, before the overlap test, so its speed follows the number of draw
    // calls even when the button lies outside the clip.
    Update();
    uint16_t* block = frames[0];
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    const ScreenRect r = ScreenRectOf(this, bw, bh);
    if (!RectsOverlap(r, clip)) return;
    // Looks run from 1 to 3, so the 0 set by CentreCaption matches none and forces a repaint. Here
    // flashArt only switches flashing on; the picture shown during a flash is hoverArt.
    const uint8_t look = currentFrame == 1 ? 3 : ((hover || flashPhase) && hoverArt != 0) ? 2 : 1;
    // The canvas is reused while the look stays the same. Code that changes the art or the caption
    // colour must also reset lastLook to 0 for it to show at once.
    if (look != lastLook) {
        lastLook = look;
        const int32_t art = look == 3 ? pressedArt : look == 2 ? hoverArt : artId;
        if (art != 0) {
            uint16_t* px = PixelBlockPixels(block);
            // The art is copied with transparency, so without clearing, the old face and caption
            // would show through its holes.
            ClearPixelBlock(block);
            DrawGumpArt(&SpanCopyTransparent, art, 0, 0, px, bw, bh);
            const ScreenRect inside{0, 0, bw, bh};
            if (const char16_t* text = font.ready() ? caption.GetText() : nullptr) {
                // The pressed caption sits two pixels lower, so it appears to sink with the
                // button.
                if (look == 3)
                    UnicodeDrawText(px, bw, text, captionX, captionY + 2, kLitCaptionColour, inside);
                else
                    UnicodeDrawText(px, bw, text, captionX, captionY, look == 2 ? kLitCaptionColour : captionColour,
                                    inside);
            }
        }
    }
    BlitBlockOnScreen(block, r.left, r.top, clip);
}

// ---------------------------------------------------------------------------------------------
// CThumbGump

CThumbGump::CThumbGump(int32_t px, int32_t py, bool isVertical, int32_t trackEnd, CGump* /*parent*/, int32_t art) {
    nameTag = "Thumb gump";
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    AllocFrameTable(1);
    artId = art;
    GetGumpArtSize(art, width, height);
    stride = width;
    vertical = isVertical;
    trackStartX = px;
    trackStartY = py;
    // The track end is given as its far edge, but the stored end is the last place for the thumb's
    // top or left side. A track from 20 to 120 with a thumb 15 high ends at 105. On the other axis
    // start and end are equal, which keeps a drag on its line.
    if (vertical) {
        trackEndX = px;
        trackEndY = trackEnd - height;
    } else {
        trackEndY = py;
        trackEndX = trackEnd - width;
    }
    // A track shorter than the thumb leaves it standing at its start.
    trackEndX = std::max(trackEndX, trackStartX);
    trackEndY = std::max(trackEndY, trackStartY);
}

// The range is 0 when the track has no room to move, so receivers must check it before dividing.
void CThumbGump::Position(int32_t& position, int32_t& range) const {
    if (vertical) {
        position = y - trackStartY;
        range = trackEndY - trackStartY;
    } else {
        position = x - trackStartX;
        range = trackEndX - trackStartX;
    }
}

void CThumbGump::OnLButtonDown(int32_t px, int32_t py) {
    dragging = true;
    pressX = px;
    pressY = py;
}

void CThumbGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (!dragging) return;
    // The mouse position is relative to the thumb, so adding x and taking off the grab point keeps
    // that point under the cursor. Grabbed at 4 with x = 50, a mouse at 10 moves the thumb to 56.
    const int64_t nx = std::clamp<int64_t>(int64_t(px) + x - pressX, trackStartX, trackEndX);
    const int64_t ny = std::clamp<int64_t>(int64_t(py) + y - pressY, trackStartY, trackEndY);
    MoveBy(int32_t(nx - x), int32_t(ny - y), true, true);
    // Read after the move, so the parent gets the clamped position and not the raw mouse position.
    int32_t position = 0, range = 0;
    Position(position, range);
    if (parent != nullptr && IsValid(parent, "gumps", __LINE__)) parent->HandleThumbMove(position, range, this);
}

void CThumbGump::OnLButtonUp(int32_t, int32_t) {
    dragging = false;
    MouseManager::SetCapture(nullptr);
    int32_t position = 0, range = 0;
    Position(position, range);
    // The final position goes out through a separate call, so a parent can treat the end of a drag
    // differently from the steps within it.
    if (parent != nullptr && IsValid(parent, "gumps", __LINE__)) parent->HandleThumbRelease(position, range, this);
}

void CThumbGump::SetPosition(int32_t position, int32_t range) {
    // Callers pass a positive range; anything else leaves the thumb where it is.
    if (range <= 0) return;
    if (vertical) {
        // Scales over the travel plus one pixel. With a track of 20 to 105, position 5 of 10 gives
        // 20 + 5 * 86 / 10 = 63; position 10 gives 106, which the clamp brings back to 105.
        const int64_t ny = trackStartY + int64_t(position) * (int64_t(trackEndY) - trackStartY + 1) / range;
        y = int32_t(std::clamp<int64_t>(ny, INT32_MIN / 2, trackEndY));
    } else {
        const int64_t nx = trackStartX + int64_t(position) * (int64_t(trackEndX) - trackStartX + 1) / range;
        x = int32_t(std::clamp<int64_t>(nx, INT32_MIN / 2, trackEndX));
    }
}

void CThumbGump::UpdateFromTextLines() {
    int64_t above = 0, total = 0;
    // An empty journal, or a parent that is no journal window, leaves the thumb at the start.
    if (!GetWindowOpeners().JournalViewOf(parent, above, total) || total <= 0) {
        y = trackStartY;
        return;
    }
    // The same scaling as SetPosition, with the share of text above the view as the fraction: 30
    // above out of 60 on a track of 20 to 105 gives 63. Only y is set, so this suits vertical
    // thumbs.
    y = int32_t(trackStartY + (int64_t(trackEndY) - trackStartY + 1) * above / total);
}

void CThumbGump::HandleMouseMove(int32_t, int32_t) {
    hover = true;
    ::ResetGameCursor(0);
}

// The whole rectangle can be grabbed, including any holes in the art.
bool CThumbGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CThumbGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    const ScreenRect r = ScreenRectOf(this, width, height);
    if (!RectsOverlap(r, clip)) return;
    const int32_t art = hover && hoverArt != 0 ? int32_t(hoverArt) : artId;
    // The art is drawn one pixel to the right of x; hit testing and track positions use x without
    // that shift.
    DrawGumpArtOnScreen(art, r.left + 1, r.top, clip, false, 0);
}

// ---------------------------------------------------------------------------------------------
// CToggleControlGump

CToggleControlGump::CToggleControlGump(int32_t px, int32_t py, CGump* /*parent*/, int32_t boxArt, int32_t checkedBox,
                                       uint16_t font, uint16_t hue, const char* text, bool isChecked,
                                       int32_t disabledBox, int32_t disabledCheckedBox) {
    nameTag = "ToggleControl gump";
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    AllocFrameTable(1);
    artId = boxArt;
    checkedArt = checkedBox;
    disabledArt = disabledBox;
    disabledCheckedArt = disabledCheckedBox;
    int32_t boxW = 0, boxH = 0;
    GetGumpArtSize(boxArt, boxW, boxH);
    int32_t textW = 0, textH = 0, textTop = 0;
    const char* label = text != nullptr ? text : "";
    FontManager::GetStringExtent(font, label, &textW, &textH, &textTop);
    // Box, a gap of 4 pixels, then the label. A box 21 wide with 50 of text needs 75, which
    // becomes 76.
    const int64_t w = int64_t(boxW) + textW + 4;
    width = int32_t(std::min<int64_t>(w + (w & 1), 0x7ffe));
    height = boxH;
    stride = width;
    frames[0] = AllocPixelBlock(width, height, "togglectrl frame0");
    // The label is painted only once, here. Redraw later touches just the box area, so the label
    // has to stay clear of it.
    if (frames[0] != nullptr && label[0] != '\0') {
        FontManager::DrawString(boxW + 4, (boxH - textH) / 2 + textTop + 2, font, hue, label,
                                PixelBlockPixels(frames[0]), width, ScreenRect{0, 0, width, height});
    }
    checked = isChecked;
    Redraw();
}

CToggleControlGump::~CToggleControlGump() = default;

void CToggleControlGump::Redraw() {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    int32_t boxW = 0, boxH = 0;
    GetGumpArtSize(artId, boxW, boxH);
    // Clears the box up to an even width, still within the gap before the label. For a box 21 wide
    // the last column is 21, while the label starts at 25.
    FillRect16(0, 0, ((boxW + 1) & ~1) - 1, boxH - 1, 0, block);
    int32_t art;
    // Hover art, when there is any, takes precedence over the disabled art.
    if (hoverArt != 0 && hover)
        art = checked ? hoverCheckedArt : hoverArt;
    else if (disabled)
        art = checked ? disabledCheckedArt : disabledArt;
    else
        art = checked ? checkedArt : artId;
    DrawGumpArt(&SpanCopyTransparent, art, 0, 0, PixelBlockPixels(block), PixelBlockWidth(block),
                PixelBlockHeight(block));
}

// The block includes the label, so a click on the text works like a click on the box.
bool CToggleControlGump::HitTest(int32_t px, int32_t py) {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    return block != nullptr && px >= 0 && py >= 0 && px < PixelBlockWidth(block) && py < PixelBlockHeight(block);
}

void CToggleControlGump::OnLButtonDown(int32_t px, int32_t py) {
    if (parent != nullptr && IsValid(parent, "gumps", __LINE__)) parent->BringToFront(false);
    pressed = true;
    pressX = px;
    pressY = py;
}

void CToggleControlGump::OnLButtonUp(int32_t, int32_t) {
    pressed = false;
    MouseManager::SetCapture(nullptr);
    if (disabled) return;
    checked = !checked;
    // The block is repainted before the parent is told, so picture and checked flag already agree.
    // The parent call comes last because its handler may do away with this control.
    Redraw();
    if (parent != nullptr && IsValid(parent, "gumps", __LINE__)) parent->HandleChildChanged(this);
}

void CToggleControlGump::HandleMouseMove(int32_t, int32_t) {
    // Moves arrive repeatedly while the mouse is over the control, so the box is repainted only on
    // the first one.
    if (!hover) {
        hover = true;
        if (hoverArt != 0) Redraw();
    }
    if (!disabled) ::ResetGameCursor(0);
}

void CToggleControlGump::HandleMouseMoveAway() {
    if (hover) {
        hover = false;
        if (hoverArt != 0) Redraw();
    }
}

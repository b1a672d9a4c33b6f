/*
 * Keeps an editable UTF-16 string and paints it into frame 0, so Draw has only a finished picture
 * to show. Mouse and key handlers change the text, caret or flags, partly through a LineEditor;
 * Redraw then repaints and Changed tells the parent. A parent may delete the field during such a
 * call, so the code tests IsAlive or returns straight after. Measuring and drawing both use
 * TextFont and the text as shown, so that caret positions agree with the picture.
 */
#include "gumps/unicode_input.h"

#include <algorithm>
#include <cstring>

#include "core/main_window_ops.h"
#include "core/memory_manager.h"
#include "graphics/gump_art.h"
#include "graphics/hue_manager.h"
#include "graphics/span_ops.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/line_editor.h"
#include "gumps/mouse_manager.h"
#include "platform/clock.h"

namespace {

constexpr int32_t kTextFont = 1;

bool IsAlnum(uint32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Text is set and measured in unicode font 1; the caller's font comes back afterwards.
struct TextFont {
    // The initializer runs before the constructor's body, so it reads the caller's font before
    // font 1 replaces it.
    int32_t saved = UnicodeGetFont();
    TextFont() { UnicodeSetFont(kTextFont); }
    ~TextFont() { UnicodeSetFont(saved); }
};

// The field's text measured in the font a TextFont in force has set.
class UnicodeMeasure : public TextMeasure<char16_t> {
public:
    int32_t CharsThatFit(const char16_t* text, int32_t room) const override { return UnicodeCharsThatFit(text, room); }
    int32_t Width(int32_t count, const char16_t* text) const override { return UnicodeCharsWidth(count, text); }
    int32_t CharWidth(char16_t c) const override { return UnicodeCharWidth(c); }
};

}  // namespace

LineEditor<char16_t> CUnicodeInputControlGump::Editor() {
    return LineEditor<char16_t>(text, kMaxText, caret, firstVisible);
}

CUnicodeInputControlGump::CUnicodeInputControlGump(int32_t px, int32_t py, CGump* /*owner*/, int32_t artId_,
                                                   int32_t disabled_, int32_t max, int32_t hue, bool onClick) {
    x = px;
    y = py;
    art = artId_;
    artId = artId_;
    disabledArt = disabled_;
    maxLength = max;
    focusOnClick = onClick ? 1 : 0;
    int32_t w = 0, h = 0;
    GetGumpArtSize(artId_, w, h);
    // An art of 100 by 20 gives a field of 100 by 21. If the lookup leaves both sizes at 0, the
    // clamps still give 1 by 1.
    width = std::clamp(w, 1, 0x7fff);
    height = std::clamp(h + 1, 1, 0x7fff);
    nameTag = "UnicodeInputControl gump";
    Setup(hue);
}

CUnicodeInputControlGump::CUnicodeInputControlGump(NoArt, int32_t px, int32_t py, CGump* /*owner*/, int32_t w,
                                                   int32_t h, int32_t max, int32_t hue, bool onClick) {
    x = px;
    y = py;
    maxLength = max;
    focusOnClick = onClick ? 1 : 0;
    clearBackground = 1;
    width = std::clamp(w, 1, 0x7fff);
    height = std::clamp(h, 1, 0x7fff);
    nameTag = "InputControl gump";
    Setup(hue);
}

// Runs last in both constructors: it reads the position, size and art they have set, and Redraw
// needs the frame allocated just before it.
void CUnicodeInputControlGump::Setup(int32_t hue) {
    normalX = minimizedX = x;
    normalY = minimizedY = y;
    stride = width;
    text[0] = 0;
    const uint16_t ramp = HueManager::GetHue(hue).colors[1];
    textColour = ramp != 0 ? ramp : 1;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "uinpctrl frame0");
    Redraw();
}

CUnicodeInputControlGump::~CUnicodeInputControlGump() {
    if (CGumpManager::GetFocusGump() == this) CGumpManager::KillFocus();
}

int32_t CUnicodeInputControlGump::TextLength() const {
    int32_t n = 0;
    while (n < kMaxText && text[n]) ++n;
    return n;
}

void CUnicodeInputControlGump::SetText(const char16_t* value) { Editor().Set(value, maxLength); }

// The buffer needs kMaxText + 1 places. Masking keeps the length, so an index into the shown text
// is also an index into the real one.
void CUnicodeInputControlGump::Shown(char16_t* out) const {
    const int32_t len = TextLength();
    for (int32_t i = 0; i < len; ++i) out[i] = passwordMask ? u'*' : text[i];
    out[len] = 0;
}

// The parent may react by deleting this field, so callers make this their last step.
void CUnicodeInputControlGump::Changed() {
    if (parent != nullptr && IsValid(parent, "gumps", __LINE__)) parent->HandleChildChanged(this);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void CUnicodeInputControlGump::OnLButtonDown(int32_t px, int32_t py) {
    if (parent != nullptr && IsValid(parent, "gumps", __LINE__)) {
        CGump* p = parent;
        p->BringToFront(false);
        p->HandleChildClicked(this);
        if (!CGump::IsAlive(this)) return;
    }
    if (focusOnClick && !disabled) {
        // The former holder loses the focus first. This field must hold it before the Redraw
        // below, which paints the caret for the focus holder alone.
        CGumpManager::KillFocus();
        CGumpManager::SetFocus(this);
        TextFont font;
        char16_t shown[kMaxText + 1];
        Shown(shown);
        const int32_t len = TextLength();
        // Owners can shorten the text directly, and firstVisible is an offset into it below. The
        // fitted count starts there: scrolled by 10 with 4 characters left of the pointer, the
        // caret goes to 14.
        firstVisible = std::clamp(firstVisible, 0, len);
        int32_t k;
        if (multiLine)
            k = UnicodeCharIndexAtPoint(shown, width - 6, px - 1, py);
        else
            k = firstVisible + UnicodeCharsThatFit(shown + firstVisible, px - 1);
        caret = std::clamp(k, 0, len);
        Redraw();
    }
    pressed = 1;
    // A second press while the first is still pending makes a double click; the parent is told of
    // it on release.
    if (clickState == 1) {
        clickState = 2;
    } else {
        clickState = 1;
        clickTime = qxp::TickCount();
    }
    pressX = px;
    pressY = py;
}

void CUnicodeInputControlGump::HandleMouseIdle() {
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
    // 32. Past the limit the click is forgotten, and a button still held becomes a drag.
    if (clickState == 1 && uint32_t(qxp::TickCount() - clickTime) > GetDoubleClickTime()) {
        clickState = 0;
        if (pressed) dragging = 1;
    }
}

void CUnicodeInputControlGump::OnLButtonUp(int32_t, int32_t) {
    pressed = 0;
    // After a drag the click state is cleared. A plain single click leaves it at 1, waiting for
    // the second press.
    if (dragging) {
        dragging = 0;
        clickState = 0;
    }
    if (clickState == 2) {
        clickState = 0;
        if (parent != nullptr && IsValid(parent, "gumps", __LINE__)) {
            parent->HandleChildReleased(this);
            if (!CGump::IsAlive(this)) return;
        }
    }
    MouseManager::SetCapture(nullptr);
}

void CUnicodeInputControlGump::OnRButtonUp(int32_t px, int32_t py) { ReleaseAndForwardRButtonUp(this, px, py); }

void CUnicodeInputControlGump::HandleMouseMove(int32_t, int32_t) {
    ::ResetGameCursor(0);
    if (!hovering) {
        hovering = 1;
        if (hoverArt != 0) Redraw();
    }
}

void CUnicodeInputControlGump::HandleMouseMoveAway() {
    if (hovering) {
        hovering = 0;
        if (hoverArt != 0) Redraw();
    }
    clickState = 0;
}

bool CUnicodeInputControlGump::HitTest(int32_t px, int32_t py) {
    return px >= 0 && py >= 0 && px < width && py < height;
}

void CUnicodeInputControlGump::Draw(const ScreenRect& clip) { DrawFrameZero(this, clip); }

// ---------------------------------------------------------------------------------------------
// Keys

void CUnicodeInputControlGump::HandleKey(uint32_t key) {
    // A disabled field swallows Tab, Enter and Escape too, so its parent does not hear them.
    if (disabled) return;
    CGump* p = parent != nullptr && IsValid(parent, "gumps", __LINE__) ? parent : nullptr;
    LineEditor<char16_t> editor = Editor();
    const int32_t len = editor.Length();
    // Owners can change the text without moving the caret, so it is brought within 0 to len before
    // the editor steps from it.
    caret = std::clamp(caret, 0, len);
    // The caret keys repaint the field only when the caret moved.
    switch (key) {
    case 9:
        if (p) p->HandleTab();
        return;
    case 13:
        if (p) p->HandleEnter();
        return;
    case 27:
        if (p) p->HandleEscape();
        return;
    case editkey::kHome:
        if (editor.Home()) Redraw();
        return;
    case editkey::kEnd:
        if (editor.End(len)) {
            KeepCaretVisible();
            Redraw();
        }
        return;
    case editkey::kUp:
    case editkey::kDown: return;
    case editkey::kLeft:
        if (editor.Left()) Redraw();
        return;
    case editkey::kRight:
        if (editor.Right(len)) {
            KeepCaretVisible();
            Redraw();
        }
        return;
    case editkey::kBackspace:
    case editkey::kDelete: Erase(key == editkey::kDelete); return;
    default: break;
    }
    // The range test comes before the cast to 16 bits: 0x10041 would otherwise be cut to 0x41 and
    // typed as an A.
    if (key > 0xFFFF || key < 32) return;
    {
        TextFont font;
        if (!UnicodeHasGlyph(char16_t(key))) return;
    }
    Insert(char16_t(key));
}

void CUnicodeInputControlGump::Erase(bool isDelete) {
    if (!Editor().Erase(isDelete)) return;
    Redraw();
    Changed();
}

// The character goes in first and is tested for room afterwards, because the fit is measured on
// the whole text.
void CUnicodeInputControlGump::Insert(char16_t c) {
    if (alphanumericOnly && !IsAlnum(c)) return;
    if (!Editor().Insert(c, maxLength)) return;
    KeepCaretVisible();
    if (fixedWidth) {
        TextFont font;
        // Room for 181 characters, the caret's underscore and the terminator. The underscore is
        // measured along with the text: a single-line field 106 wide accepts up to 99 pixels for
        // both.
        char16_t probe[kMaxText + 2];
        Shown(probe);
        const int32_t n = TextLength();
        probe[n] = u'_';
        probe[n + 1] = 0;
        bool fits;
        if (multiLine) {
            int32_t widest = 0, h = 0, third = 0;
            UnicodeCalcInfoWrapped(probe, width - 6, &widest, &h, &third);
            fits = h < height;
        } else {
            fits = UnicodeStringWidth(probe) < width - 6;
        }
        if (!fits) {
            Erase(false);  // takes the character back; the owner hears of this change only
            return;
        }
    }
    Redraw();
    Changed();
}

void CUnicodeInputControlGump::KeepCaretVisible() {
    // A fixed-width field refuses typed text that does not fit, so it does not scroll.
    if (fixedWidth) return;
    TextFont font;
    char16_t shown[kMaxText + 1];
    Shown(shown);
    Editor().KeepCaretInView(shown, width - 12, UnicodeMeasure());
}

// ---------------------------------------------------------------------------------------------
// Painting

void CUnicodeInputControlGump::Redraw() {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    uint16_t* px = PixelBlockPixels(block);
    if (bw <= 0 || bh <= 0) return;
    int32_t background;
    // The first match wins, so an empty field with emptyArt shows that art even when it is
    // disabled.
    if (showPressedArt && pressedArt != 0)
        background = pressedArt;
    else if (hovering && hoverArt != 0)
        background = hoverArt;
    else if (text[0] == 0 && emptyArt != 0)
        background = emptyArt;
    else
        background = disabled ? disabledArt : art;
    // The text is painted into this same block, and transparent parts of the art leave pixels as
    // they were, so the old letters and caret must go first.
    ClearPixelBlock(block);
    if (!clearBackground) DrawGumpArt(&SpanCopyTransparent, background, 0, 0, px, bw, bh);

    TextFont font;
    int32_t lineW = 0, lineH = 0, offset = 0;
    UnicodeCalcInfo(u"Aq", &lineW, &lineH, &offset);
    const ScreenRect clip{leftMargin, topMargin, bw - leftMargin, bh - topMargin};
    const int32_t textY = topMargin + offset;
    char16_t shown[kMaxText + 1];
    Shown(shown);
    const int32_t len = TextLength();
    firstVisible = std::clamp(firstVisible, 0, len);
    // Not left of firstVisible, so the character count for the caret below cannot be negative:
    // with firstVisible 2 and caret 5 the underscore stands three characters in.
    const int32_t shownCaret = std::clamp(caret, firstVisible, len);
    const bool focused = CGumpManager::GetFocusGump() == this;
    if (multiLine) {
        // With the default margin of 3 this is width - 6, the wrap width used for clicks and the
        // fit test; if they differed, a click would land on another character.
        const int32_t inner = bw - 2 * leftMargin;
        UnicodeDrawTextWrapped(px, inner, bw, shown, leftMargin, topMargin, textColour, clip, TextAlign::Left);
        if (focused) {
            int32_t cx = 0, cy = 0;
            UnicodeGetCharPos(shownCaret, shown, inner, &cx, &cy);
            UnicodeDrawText(px, bw, u"_", leftMargin + cx, topMargin + cy, textColour, clip);
        }
    } else {
        UnicodeDrawText(px, bw, shown + firstVisible, leftMargin, textY, textColour, clip);
        if (focused) {
            const int32_t cx = UnicodeCharsWidth(shownCaret - firstVisible, shown + firstVisible);
            UnicodeDrawText(px, bw, u"_", leftMargin + cx, textY, textColour, clip);
        }
    }
}

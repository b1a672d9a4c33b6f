/*
 * Runs an entry field from key press to pixels. The input handlers change the text or number, the
 * caret and scrollStart, then call Redraw, which repaints the block in frames[0]; Draw composes
 * nothing itself, so a state change without a Redraw stays invisible. Text edits go through a
 * LineEditor over the control's own members, while a number lives in numberValue and becomes
 * digits when it is measured or painted. The parent hears of an edit after the repaint. A player
 * pick spans two calls, linked by PendingPickControl and the targeting receiver.
 */
#include "gumps/gump_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/main_window_ops.h"
#include "core/app.h"
#include "core/memory_manager.h"
#include "core/system_messages.h"
#include "core/word_lists.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/pixel_format.h"
#include "graphics/span_ops.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/line_editor.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "gumps/target_replies.h"
#include "platform/clock.h"
#include "world/objects.h"
#include "world/targeting.h"

// StartPick sets it and the control's destructor clears it; the callback leaves it set, so a value
// here does not prove that a pick is still under way.
GumpRef<CInputControlGump> PendingPickControl;

namespace {

// 199 bytes: the longest text (183) with its terminator fits, and so do the digits of a number, at
// most 11 characters with the sign.
constexpr int32_t kShownSize = CInputControlGump::kMaxText + 16;

bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }
bool IsAlnum(uint32_t c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The field's text measured in its 8-bit font.
class FontMeasure : public TextMeasure<char> {
public:
    explicit FontMeasure(uint16_t font) : font_(font) {}
    int32_t CharsThatFit(const char* text, int32_t room) const override {
        return FontManager::CharsThatFit(font_, text, room);
    }
    int32_t Width(int32_t count, const char* text) const override {
        return FontManager::GetStringWidth(font_, count, text);
    }
    // Where char is signed, a character from 128 up would be passed as a negative number without
    // the cast.
    int32_t CharWidth(char c) const override { return FontManager::GetGlyphWidth(font_, uint8_t(c)); }

private:
    uint16_t font_;
};

// Halves every pixel of the rectangle [left, right) x [top, bottom) of a picture `stride`
// pixels wide towards white.
void LiftFieldPixels(uint16_t* px, int32_t stride, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     uint16_t mask, uint16_t halfWhite) {
    for (int32_t y = top; y < bottom; ++y) {
        uint16_t* row = px + size_t(y) * size_t(stride);
        // The shift lets each channel's lowest bit fall into its neighbour, and the mask removes
        // it. With the 565 values black 0x0000 becomes 0x7bef and white 0xffff becomes 0xf7de, so
        // no channel overflows into the next.
        for (int32_t x = left; x < right; ++x) row[x] = uint16_t(((row[x] >> 1) & mask) + halfWhite);
    }
}

}  // namespace

// Built anew for each edit; it works on the control's own buffer, caret and scrollStart, so
// callers copy nothing back.
LineEditor<char> CInputControlGump::Editor() { return LineEditor<char>(text, kMaxText, caret, scrollStart); }

// ---------------------------------------------------------------------------------------------
// Construction

CInputControlGump::CInputControlGump(int32_t px, int32_t py, CGump* /*parent*/, int32_t art, int32_t second,
                                     InputControlMode inputMode, int32_t max, uint16_t fontNumber, uint16_t textHue,
                                     bool isEditable, bool isCentred, int32_t explicitWidth) {
    x = px;
    y = py;
    artId = art;
    secondArt = second;
    mode = inputMode;
    maximum = max;
    font = fontNumber;
    hue = textHue;
    editable = isEditable;
    centred = isCentred;
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    width = w;
    // One row more than the art, capped so that it fits the block's 16-bit height.
    height = std::min(h + 1, 0x7fff);
    // Zero keeps the art's width. Another value switches to the bar face; a negative one is
    // clamped to width 0.
    if (explicitWidth != 0) {
        width = std::clamp(explicitWidth, 0, 0x7fff);
        barBackground = true;
    }
    Setup();
}

CInputControlGump::CInputControlGump(int32_t px, int32_t py, CGump* /*parent*/, int32_t w, int32_t h,
                                     InputControlMode inputMode, int32_t max, uint16_t fontNumber, uint16_t textHue,
                                     bool isEditable, bool isCentred, bool bar) {
    x = px;
    y = py;
    artId = 0;
    secondArt = 0;
    mode = inputMode;
    maximum = max;
    font = fontNumber;
    hue = textHue;
    editable = isEditable;
    centred = isCentred;
    width = std::clamp(w, 0, 0xffff);
    height = std::clamp(h, 0, 0xffff);
    // Together with the clamps above this leaves 0 to 32767: a width of 40000 passes the first
    // step and is cut here.
    width = std::min(width, 0x7fff);
    height = std::min(height, 0x7fff);
    plainBackground = true;
    barBackground = bar;
    Setup();
}

// Both constructors call this last, because the block is allocated from width and height and the
// first paint reads the mode, font, hue and background flags.
void CInputControlGump::Setup() {
    nameTag = "InputControl gump";
    normalX = minimizedX = x;
    normalY = minimizedY = y;
    stride = width;
    text[0] = '\0';
    numberValue = 0;
    // An empty number field shows "0", so its caret starts behind that digit; a text field starts
    // with nothing before the caret.
    caret = mode == kInputNumber ? 1 : 0;
    scrollStart = 0;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "inpctrl frame0");
    // Redraw is virtual: the derived part is not built yet, so the framed variant paints again
    // at the end of its own constructor.
    CInputControlGump::Redraw();
}

// Gives up the pending pick and the keyboard focus if this control holds them, so that neither
// goes on naming it once it is gone.
CInputControlGump::~CInputControlGump() {
    if (PendingPickControl == this) PendingPickControl = nullptr;
    if (CGumpManager::GetFocusGump() == this) CGumpManager::KillFocus();
}

int32_t CInputControlGump::TextLength() const { return int32_t(strnlen(text, sizeof text)); }

void CInputControlGump::SetText(const char* value) {
    // In a number field `maximum` limits the value, not the length, so only the buffer limits the
    // text there; a negative maximum does the same for the other modes.
    Editor().Set(value, mode != kInputNumber && maximum >= 0 ? maximum : kMaxText);
}

// The result is terminated and cut to size - 1 characters, so `size` must be at least 1. A
// password gives one star per character, which lets caret and scrollStart index the shown string
// as they do the text.
void CInputControlGump::Shown(char* out, int32_t size) const {
    if (mode == kInputNumber) {
        std::snprintf(out, size_t(size), "%d", int32_t(numberValue));
        return;
    }
    const int32_t len = std::min(TextLength(), size - 1);
    if (password) {
        std::memset(out, '*', size_t(len));
        out[len] = '\0';
    } else {
        std::memcpy(out, text, size_t(len));
        out[len] = '\0';
    }
}

// Runs after the value is stored and repainted, so the parent reads the new state. The parent's
// handler might destroy the control, hence callers touch none of its members afterwards.
void CInputControlGump::Changed() {
    if (parent != nullptr && IsValid(parent, "gumps", __LINE__)) parent->HandleChildChanged(this);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void CInputControlGump::OnLButtonDown(int32_t px, int32_t py) {
    if (parent != nullptr && IsValid(parent, "gumps", __LINE__)) {
        CGump* p = parent;
        p->BringToFront(false);
        p->HandleChildClicked(this);
        // The click handler may have destroyed this control; from here on its members may be read
        // only if it is still alive.
        if (!CGump::IsAlive(this)) return;
    }
    if (editable && !readOnly) {
        // The focus has to move before the Redraw below, which paints the caret only for the
        // control that holds it.
        CGumpManager::KillFocus();
        CGumpManager::SetFocus(this);
        if (mode == kInputNumber) {
            // In a number field a click puts the caret behind the last digit wherever it lands, as
            // digits are added and removed only at the end.
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", int32_t(numberValue));
            caret = int32_t(std::strlen(digits));
        } else {
            char shown[kShownSize];
            Shown(shown, sizeof shown);
            const int32_t len = int32_t(std::strlen(shown));
            // The text may have become shorter since the last scroll; an offset past its end would
            // make shown + scrollStart point outside the string.
            scrollStart = std::clamp(scrollStart, 0, len);
            int32_t k;
            // k counts from scrollStart, which is added back below: scrolled by 5 with 3
            // characters left of the pointer, the caret goes to 8. The 6 equals the two side
            // margins of Redraw at the default leftMargin of 3.
            if (wrap)
                k = FontManager::CharIndexAtPoint(font, shown + scrollStart, width - 6, px - 1, py);
            else
                k = FontManager::CharsThatFit(font, shown + scrollStart, px - 1);
            caret = std::clamp(scrollStart + k, 0, len);
        }
        Redraw();
    } else if (mode == kInputSelect && !readOnly) {
        // A selection box that is not editable takes no focus; the press itself asks the parent to
        // select.
        if (parent != nullptr && IsValid(parent, "gumps", __LINE__)) {
            parent->HandleChildSelect(this);
            if (!CGump::IsAlive(this)) return;
        }
    }
    pressed = true;
    // The first press sets 1 and starts the clock; a second press while it is still 1 makes 2,
    // which the next release treats as a double click. HandleMouseIdle lets a late 1 expire, and
    // leaving the field resets the count.
    if (clickCount == 1) {
        clickCount = 2;
    } else {
        clickCount = 1;
        pressTime = qxp::TickCount();
    }
    pressX = px;
    pressY = py;
}

void CInputControlGump::HandleMouseIdle() {
    // The unsigned difference stays right when the tick counter wraps: from 0xfffffff0 to 0x10 it
    // gives 32. A count of 2 is left for the release to consume.
    if (clickCount == 1 && uint32_t(qxp::TickCount() - pressTime) > GetDoubleClickTime()) clickCount = 0;
}

void CInputControlGump::OnLButtonUp(int32_t, int32_t) {
    pressed = false;
    // A release that ends a single click is not reported to the parent; only the second one is.
    if (clickCount == 2) {
        clickCount = 0;
        // A pick is not started while another targeting is active, since it would replace that
        // one's receiver.
        if (playerPick && !Targeting::Active()) StartPick();
        if (parent != nullptr && IsValid(parent, "gumps", __LINE__)) {
            parent->HandleChildReleased(this);
            if (!CGump::IsAlive(this)) return;
        }
    }
    MouseManager::SetCapture(nullptr);
}

void CInputControlGump::OnRButtonUp(int32_t px, int32_t py) { ReleaseAndForwardRButtonUp(this, px, py); }

void CInputControlGump::HandleMouseMove(int32_t, int32_t) {
    ::ResetGameCursor(0);
    // The flag limits the repaint to the first move over the field, and then only if the look
    // depends on hovering.
    if (!hover) {
        hover = true;
        if (RedrawsOnHover()) Redraw();
    }
}

void CInputControlGump::HandleMouseMoveAway() {
    if (hover) {
        hover = false;
        if (RedrawsOnHover()) Redraw();
    }
    // Press, leave, return and press again therefore counts as a first click, not as a double
    // click.
    clickCount = 0;
}

// The whole rectangle of the block reacts, including pixels that show nothing; without a block
// nothing is hit.
bool CInputControlGump::HitTest(int32_t px, int32_t py) {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    return block != nullptr && px >= 0 && py >= 0 && px < PixelBlockWidth(block) && py < PixelBlockHeight(block);
}

void CInputControlGump::Draw(const ScreenRect& clip) { DrawFrameZero(this, clip); }

// ---------------------------------------------------------------------------------------------
// Player pick

void CInputControlGump::StartPick() {
    PostSystemMessage(0, 3, "Select a player.");
    // Set before the receiver is installed, because the callback gets only the picked object and
    // finds its control through this reference.
    PendingPickControl = this;
    Targeting::Begin();
    Targeting::Request().kind = 2;
    Targeting::SetReceiver(&InputControlTargetPicked);
}

void InputControlTargetPicked(CDrawItem* picked) {
    CInputControlGump* control = PendingPickControl;
    // The control may have been destroyed while the player was choosing, so it is checked before
    // use. IsMobile must hold before the cast below.
    if (picked != nullptr && picked->IsMobile() && CGump::IsAlive(control)) {
        const uint32_t serial = static_cast<CMobile*>(picked)->serial;
        // The field carries the serial as its value while the text is only a placeholder; the
        // parent is told once both are stored.
        control->numberValue = serial;
        control->SetText("(mobile)");
        control->Redraw();
        if (control->parent != nullptr && CGump::IsValid(control->parent, "gumps", __LINE__))
            control->parent->HandleChildChanged(control);
        // Uses the local copy of the serial, since the parent's handler above may have destroyed
        // the control.
        SendNameRequest(serial);
    } else {
        PostSystemMessage(0, 3, "Not a mobile.");
    }
    // Reached on success and on failure alike: one pick gives one answer, and a wrong choice needs
    // a new double click.
    Targeting::SetReceiver(nullptr);
    Targeting::Cancel();
    Targeting::Request().flags = 0;
}

// ---------------------------------------------------------------------------------------------
// Keys

void CInputControlGump::HandleKey(uint32_t key) {
    // A read-only field drops every key, so even Tab, Enter and Escape do not reach the parent.
    if (readOnly) return;
    CGump* p = parent != nullptr && IsValid(parent, "gumps", __LINE__) ? parent : nullptr;
    // These three belong to the parent in every mode. Each case returns at once, since the parent
    // may close the window and the control with it.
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
    default: break;
    }
    LineEditor<char> editor = Editor();
    // The caret keys repaint the field whether or not the caret moved.
    switch (key) {
    case editkey::kHome:
        if (mode == kInputText) {
            editor.Home();
            Redraw();
        }
        return;
    case editkey::kEnd: {
        // A number's digits are not in `text`, so the end is counted from the printed value: 250
        // gives 3.
        int32_t end = editor.Length();
        if (mode == kInputNumber) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", int32_t(numberValue));
            end = int32_t(std::strlen(digits));
        }
        editor.End(end);
        ScrollToCaret();
        Redraw();
        return;
    }
    // Swallowed even in a wrapped field: the caret does not move between lines.
    case editkey::kUp:
    case editkey::kDown: return;
    case editkey::kLeft:
        if (mode != kInputText) return;
        editor.Left();
        Redraw();
        return;
    case editkey::kRight:
        if (mode != kInputText) return;
        editor.Right(editor.Length());
        ScrollToCaret();
        Redraw();
        return;
    case editkey::kBackspace:
    case editkey::kDelete: EraseKey(key == editkey::kDelete); return;
    default: break;
    }
    if (mode == kInputNumber) {
        if (!IsDigit(key)) return;
        // Computed in 64 bits so that a large value cannot wrap round below the limit. With
        // maximum 500 and value 50, key 7 gives 507 and is refused, leaving 50. A negative maximum
        // refuses every digit.
        const uint64_t next = uint64_t(numberValue) * 10 + (key - '0');
        if (maximum < 0 || next > uint64_t(maximum)) return;
        numberValue = uint32_t(next);
        ++caret;
        Redraw();
        Changed();
        return;
    }
    TextKey(key);
}

void CInputControlGump::EraseKey(bool isDelete) {
    if (mode == kInputNumber) {
        // Backspace and Delete both drop the last digit: 257 becomes 25, and 7 becomes 0. At 0
        // there is nothing to remove, so no change is reported.
        if (numberValue == 0) return;
        numberValue /= 10;
        // Stops at 1, because the value 0 is still shown as one digit.
        if (caret > 1) --caret;
        Editor().StepBackView();
        Redraw();
        Changed();
        return;
    }
    // When nothing was erased there is neither a repaint nor a report to the parent.
    if (!Editor().Erase(isDelete)) return;
    Redraw();
    Changed();
}

void CInputControlGump::TextKey(uint32_t key) {
    // Only 8-bit characters reach the font.
    if (key < 32 || key > 255 || !FontManager::HasGlyph(font, int32_t(key))) return;
    const int32_t c = int32_t(key);
    // A character the name test rejects still passes if it is name punctuation or a digit.
    if (nameCharactersOnly && ::IsInvalidNameChar(c) && !::IsNamePunctuation(c) && !IsDigit(key)) return;
    // Plain ASCII letters and digits only; accented letters are refused although the font may have
    // them.
    if (alphanumericOnly && !IsAlnum(key)) return;
    if (!Editor().Insert(char(uint8_t(key)), maximum)) return;
    ScrollToCaret();
    // The character is already in the text and is now tested in place, with an underscore added as
    // room for the caret mark.
    std::string probe(text);
    probe += "_";
    // Stays true when neither limit is set; such a field scrolls instead of refusing characters.
    bool fits = true;
    if (wrap) {
        int32_t widest = 0, h = 0, top = 0;
        FontManager::CalcInfoWrap(font, probe.c_str(), width - 6, &widest, &h, &top, 0);
        fits = h < height;
    } else if (keepWithinWidth) {
        int32_t w = 0, h = 0, top = 0;
        FontManager::GetStringExtent(font, probe.c_str(), &w, &h, &top);
        // Strictly less: in a field 100 wide, text and underscore may take 93 pixels, and 94 is
        // refused.
        fits = w < width - 6;
    }
    if (!fits) {
        EraseKey(false);  // takes the character back; the parent hears this one change
        return;
    }
    Redraw();
    Changed();
}

bool CInputControlGump::ScrollToCaret() {
    // TextKey refuses what would overflow such a field, so its view does not need to scroll.
    if (keepWithinWidth) return true;
    // The text as typed (a number field: its digits) is measured.
    char shown[kShownSize];
    if (mode == kInputNumber)
        std::snprintf(shown, sizeof shown, "%d", int32_t(numberValue));
    else
        std::snprintf(shown, sizeof shown, "%s", text);
    // Keeps 6 pixels more free than Redraw's inner width at the default margin, so the underscore
    // behind the last character has room.
    Editor().KeepCaretInView(shown, width - 12, FontMeasure(font));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Painting

void CInputControlGump::PaintBackground(uint16_t* block, int32_t art) {
    uint16_t* px = PixelBlockPixels(block);
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    // Plain is tested before bar. The constructor that takes a width and a height sets
    // plainBackground, so with the flag left on, the bar setting and `art` have no effect here.
    if (plainBackground)
        ClearPixelBlock(block);
    else if (barBackground)
        DrawThreePieceBar(art, block);
    else
        DrawGumpArt(&SpanCopyTransparent, art, 0, 0, px, bw, bh);
}

void CInputControlGump::Redraw() {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    const bool label = mode == kInputSelect && !editable;
    if (label) FitLabelHeight();
    // FitLabelHeight may have freed the old block and put a taller one in its place, so the
    // pointer is read again.
    block = frames[0];
    if (block == nullptr) return;
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    uint16_t* px = PixelBlockPixels(block);
    if (bw <= 0 || bh <= 0) return;

    int32_t art;
    // Highlight beats hover, hover beats empty, and an id of 0 means that state has no art of its
    // own. Only when none applies does readOnly choose between the two base arts.
    if (highlight && highlightArt != 0)
        art = highlightArt;
    else if (hover && hoverArt != 0)
        art = hoverArt;
    else if (text[0] == '\0' && emptyTextArt != 0)
        art = emptyTextArt;
    else
        art = readOnly ? secondArt : artId;

    int32_t lineW = 0, lineH = 0, baseline = 0;
    // Measured on a fixed sample with a capital and a descender, so the line does not move up or
    // down as the text changes.
    FontManager::GetStringExtent(font, "Aq", &lineW, &lineH, &baseline);

    PaintBackground(block, art);

    const ScreenRect clip{leftMargin, topMargin, bw - leftMargin, bh - topMargin};
    const uint16_t textHue = TextHue();
    const int32_t textY = topMargin + baseline;
    const bool focused = CGumpManager::GetFocusGump() == this;
    char shown[kShownSize];
    Shown(shown, sizeof shown);
    const int32_t len = int32_t(std::strlen(shown));
    // Later calls start at shown + scrollStart, so the offset must not pass the terminator.
    scrollStart = std::clamp(scrollStart, 0, len);
    // The stored caret may lie past the end: typing 5 over the initial 0 raises it from 1 to 2
    // while one digit is shown. The clamped copy still puts the mark behind the 5.
    const int32_t shownCaret = std::clamp(caret, scrollStart, len);
    const int32_t innerWidth = bw - 2 * leftMargin;

    // The caret is an underscore set 2 pixels below the text line; extraY moves it down to the
    // right line of a wrapped text.
    auto drawCaret = [&](int32_t extraX, int32_t extraY) {
        const int32_t cx = leftMargin + extraX;
        FontManager::DrawString(cx, textY + 2 + extraY, font, caretHue, "_", px, bw, clip);
    };

    if (mode == kInputNumber) {
        // While focused, even a centred number starts at the left margin, so that the caret's
        // place is simply the width of the digits before it.
        if (focused) {
            FontManager::DrawString(leftMargin, textY, font, textHue, shown + scrollStart, px, bw, clip);
            drawCaret(FontManager::GetStringWidth(font, shownCaret - scrollStart, shown + scrollStart), 0);
        } else if (centred) {
            const int32_t w = FontManager::GetStringWidth(font, len, shown);
            FontManager::DrawString((bw - w) / 2, textY, font, textHue, shown, px, bw, clip);
        } else {
            FontManager::DrawString(leftMargin, textY, font, textHue, shown + scrollStart, px, bw, clip);
        }
    } else if (focused) {
        if (wrap) {
            FontManager::DrawstringBuf(leftMargin, topMargin, font, textHue, shown, innerWidth, px, bw, clip, 0, 0,
                                       TextAlign::Left);
            // The wrap width must be the one used for drawing above, or the lines would break
            // elsewhere and the caret would land beside its character.
            int32_t ex = 0, ey = 0;
            FontManager::GetStringWrapEndXY(font, shownCaret, shown, innerWidth, &ex, &ey);
            drawCaret(ex, ey);
        } else {
            FontManager::DrawString(leftMargin, textY, font, textHue, shown + scrollStart, px, bw, clip);
            drawCaret(FontManager::GetStringWidth(font, shownCaret - scrollStart, shown + scrollStart), 0);
        }
    } else if (password) {
        // Tested before centred and wrap, so an unfocused password stays on one line at the left
        // margin.
        FontManager::DrawString(leftMargin, textY, font, textHue, shown + scrollStart, px, bw, clip);
    } else if (centred) {
        int32_t w = 0, h = 0, top = 0;
        FontManager::GetStringExtent(font, shown, &w, &h, &top);
        // Text that fits is centred: 40 pixels in a block 100 wide start at x 30. Longer text
        // starts at the left margin and is shortened.
        if (w < innerWidth)
            FontManager::DrawString((bw - w) / 2, textY, font, textHue, shown, px, bw, clip);
        else
            FontManager::DrawStringBufEllips(leftMargin, textY, font, textHue, shown, px, bw, clip);
        if (!readOnly) {
            // The piece at the right edge depends on the face chosen above. In a block 100 wide
            // with margin 3, face 2445 puts it at x 86, face 2446 at 82 and others at 88.
            if (art == 2445)
                DrawGumpArt(&SpanCopyTransparent, 2437, bw - leftMargin - 11, topMargin + 2, px, bw, bh);
            else if (art == 2446)
                DrawGumpArt(&SpanCopyTransparent, 2437, bw - leftMargin - 15, topMargin + 2, px, bw, bh);
            else
                DrawGumpArt(&SpanCopyTransparent, 5009, bw - leftMargin - 9, 1, px, bw, bh);
        }
    } else if (wrap) {
        FontManager::DrawstringBuf(leftMargin, topMargin, font, textHue, shown, innerWidth, px, bw, clip, 0, 0,
                                   TextAlign::Left);
    } else if (label && FontManager::GetStringWidth(font, len - scrollStart, shown + scrollStart) > innerWidth) {
        // A label too long for its field is cut at a whole character, with an ellipsis.
        FontManager::DrawStringBufEllips(leftMargin, textY, font, textHue, shown + scrollStart, px, bw, clip);
    } else {
        FontManager::DrawString(leftMargin, textY, font, textHue, shown + scrollStart, px, bw, clip);
    }
    // Painted last, so the extras lie over the text.
    PaintExtras(block);
}

void CInputControlGump::FitLabelHeight() {
    // A label set in a font taller than its field grows to the font's height, so its glyphs are
    // never cut at the bottom. Nobody types into a label, so nothing else depends on its size.
    int32_t w = 0, lineH = 0, top = 0, textH = 0;
    FontManager::GetStringExtent(font, "Aq", &w, &lineH, &top);
    FontManager::GetStringExtent(font, text, &w, &textH, &top);
    // The taller of sample and text counts: 18 and 20 with a margin of 2 need 24 rows. The block
    // only grows here, it never shrinks.
    const int32_t needed = std::max(lineH, textH) + 2 * topMargin;
    if (frames == nullptr || frames[0] == nullptr || needed <= PixelBlockHeight(frames[0])) return;
    // Never more than a screen's height, whatever the font claims.
    if (needed > 480) return;
    uint16_t* grown = AllocPixelBlock(PixelBlockWidth(frames[0]), needed, "inpctrl frame0");
    // The new block is allocated before the old one is freed, so a failed allocation leaves the
    // label with its old, usable face.
    if (grown == nullptr) return;
    FreePixelBlock(frames[0], "inpctrl frame0");
    frames[0] = grown;
    height = needed;
}

// ---------------------------------------------------------------------------------------------
// The framed variant

CFramedInputControlGump::CFramedInputControlGump(int32_t px, int32_t py, CGump* parentGump, int32_t w, int32_t h,
                                                 InputControlMode inputMode, int32_t max, uint16_t fontNumber,
                                                 uint16_t textHue, bool isEditable, bool isCentred, bool bar)
    : CInputControlGump(px, py, parentGump, w, h, inputMode, max, fontNumber, textHue, isEditable, isCentred, bar) {
    // Virtual calls now reach this class, and its icon and hue members have their defaults.
    Redraw();
}

// Same precedence as the art in Redraw; a hue of 0 means none is set for that state.
uint16_t CFramedInputControlGump::TextHue() const {
    if (highlight && highlightHue != 0) return highlightHue;
    if (hover && hoverHue != 0) return hoverHue;
    return hue;
}

void CFramedInputControlGump::PaintBackground(uint16_t* block, int32_t) {
    ClearPixelBlock(block);
    DrawResizeFrameSurface(3000, block, FrameOrnaments::Draw);
    // Same condition as in TextHue, so the lifted ground and the highlight hue appear together.
    if (highlight && highlightHue != 0) LightenField(block);
}

void CFramedInputControlGump::LightenField(uint16_t* block) {
    // The selected field is lifted from its dark frame (half-way to white, as list rows are
    // highlighted), so its text in the highlight hue stays readable on any frame art.
    int32_t cw = 0, ch = 0;
    // The size of the frame's top-left piece serves as the border's thickness.
    GetGumpArtSize(3000, cw, ch);
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    // With a corner 5 wide in a field 100 wide, columns 5 to 94 are lifted. The upper bound keeps
    // the insets from crossing when the pieces are larger than the field.
    const int32_t insetX = std::clamp(cw, 1, bw / 2), insetY = std::clamp(ch, 1, bh / 2);
    const bool is565 = PixelFormat::Is565();
    // The mask must match the pixel layout: 0xf7de lacks the lowest bit of each 565 channel, and
    // shifted it becomes 0x7bef.
    const uint16_t mask = is565 ? uint16_t(0xf7de >> 1) : uint16_t(PixelFormat::kHalfMask >> 1);
    const uint16_t halfWhite = is565 ? uint16_t(0x7bef) : PixelFormat::kHalfMaskShifted;
    LiftFieldPixels(PixelBlockPixels(block), bw, insetX, insetY, bw - insetX, bh - insetY, mask, halfWhite);
}

void CFramedInputControlGump::PaintExtras(uint16_t* block) {
    // Here a negative id means no icon, unlike the other art fields, where 0 does.
    if (iconArt < 0) return;
    int32_t iw = 0, ih = 0;
    GetGumpArtSize(iconArt, iw, ih);
    // Aligned to the right edge with 3 pixels to spare: an icon 16 wide in a block 100 wide starts
    // at x 81.
    DrawGumpArt(&SpanCopyTransparent, iconArt, PixelBlockWidth(block) - iw - 3, 2, PixelBlockPixels(block),
                PixelBlockWidth(block), PixelBlockHeight(block));
}

/*
 * Paints, lays out and runs the frame shared by the mail windows, and implements the question and
 * notice boxes built on it. A subclass constructor creates its buttons and boxes first and calls
 * `Finish` last, which sizes the window to its text, places the children and registers it. Frame
 * slot 0 holds the full window and slot 1 the minimised icon; a layout marks the frame stale, and
 * `DrawFrame` paints it later. Bar buttons carry their kind as the command, and a box passes its
 * answer to its parent's `HandleCommand`, whose result decides whether the box closes itself.
 */
#include "chat/messenger_gump.h"

#include <algorithm>
#include <cstring>

#include "audio/sound_manager.h"
#include "chat/chat_system.h"
#include "chat/gm_chat_gump.h"
#include "chat/gm_chat_socket.h"
#include "chat/message_list_box.h"
#include "chat/message_store.h"
#include "core/memory_manager.h"
#include "core/option_tables.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_manager.h"
#include "gumps/html_box.h"
#include "gumps/mouse_manager.h"
#include "gumps/resize_gump.h"
#include "platform/clock.h"

namespace {

// The members run normal, pressed, hover, while the command art runs normal, hover, pressed. An
// initialiser has to swap the last two.
struct ButtonArt {
    int32_t normal, pressed, hover;
};

// The default branch indexes the table by `kind - 3`, so it covers kinds 3 to 13; `AddButton` has
// already refused anything outside 0 to 14, and 14 has its own case. Kind 3, for example, gives
// 4023 normal, 4025 pressed and 4024 under the mouse.
ButtonArt ArtOfKind(int32_t kind) {
    static constexpr int32_t kCommandArt[] = {4023, 4020, 4014, 4029, 4014, 4017, 4002, 4005, 4026, 4011, 4008};
    switch (kind) {
    case kMessengerResize: return {2703, 2703, 2703};
    case kMessengerMinimize: return {2710, 2711, 2710};
    case kMessengerClose: return {2708, 2709, 2708};
    case kMessengerCheck: return {211, 210, 211};
    default: {
        const int32_t n = kCommandArt[kind - kMessengerAnswer];
        return {n, n + 2, n + 1};
    }
    }
}

void OnMinimizeWindow(CGump* window) {
    if (CGump::IsAlive(window)) window->Minimize();
}

void OnCloseWindow(CGump* window) {
    if (!CGump::IsAlive(window)) return;
    // The mouse capture is given up before the delete, so the mouse manager keeps no capture on a
    // window that is gone.
    MouseManager::ReleaseCaptureOf(window);
    delete window;
}

// The close button belongs to a messenger window, which decides how it closes.
void OnCloseButton(CGump* window) {
    if (CGump::IsAlive(window) && window->IsMessengerGump()) GumpAs<CMessengerGump>(window)->CloseWindow();
}

// Title, message text and headers are drawn in the unicode font's styles; the style the rest
// of the client uses comes back afterwards.
class StyleScope {
public:
    explicit StyleScope(int32_t style) { UnicodeSetStyle(style); }
    ~StyleScope() { UnicodeRestoreStyle(); }
    // Copying is forbidden because each copy's destructor would restore the style once more.
    StyleScope(const StyleScope&) = delete;
    StyleScope& operator=(const StyleScope&) = delete;
};

constexpr uint16_t kTextPixel = 1;

}  // namespace

// ---------------------------------------------------------------------------------------------
// CMessengerGump

CMessengerGump::CMessengerGump() { nameTag = "MessengerGump"; }

// Repeated here because a window can also be deleted without passing through `OnCloseWindow`.
CMessengerGump::~CMessengerGump() { MouseManager::ReleaseCaptureOf(this); }

// The size is raised to the minimum before `asked` is taken, so that growth goes right and down,
// while growth for the text is split over both sides. A box put at x 100 with width 260 that grows
// to 300 ends up at x 80. The children must exist by now, since `LayoutChildren` places just those
// it finds.
void CMessengerGump::Finish(CGump* owner, int32_t px, int32_t py, int32_t w, int32_t h) {
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    minimizedWidth = std::max(1, GumpArtSize(kIconArt).w);
    minimizedHeight = std::max(1, GumpArtSize(kIconArt).h);
    // Slot 0 is for the window and slot 1 for the icon. `PaintIcon` does nothing without this
    // table, so it has to come first.
    AllocFrameTable(2);
    PaintIcon(kIconArt);
    width = std::max(w, minWidth);
    height = std::max(h, minHeight);
    // A box grown for its text stays centred where it was put.
    const int32_t asked = width, askedHeight = height;
    FitMessageText();
    x = normalX = minimizedX = px - (width - asked) / 2;
    y = normalY = minimizedY = py - (height - askedHeight) / 2;
    stride = width;
    LayoutChildren();
    CGumpManager::AddGump(this, CGump::IsAlive(owner) ? owner : nullptr, 0);
}

void CMessengerGump::PaintIcon(int32_t art) {
    if (frames == nullptr) return;
    // The icon block is allocated once and reused, as `Draw` repaints it on every pass while the
    // window is minimised.
    if (frames[1] == nullptr) frames[1] = AllocPixelBlock(minimizedWidth, minimizedHeight, "messenger icon");
    uint16_t* block = frames[1];
    if (block == nullptr) return;
    // The art is copied with its transparent pixels left out, so without this clearing the
    // previous icon would show through the new one.
    std::fill_n(PixelBlockPixels(block), size_t(PixelBlockWidth(block)) * size_t(PixelBlockHeight(block)), uint16_t(0));
    DrawGumpArt(&SpanCopyTransparent, art, 0, 0, PixelBlockPixels(block), PixelBlockWidth(block),
                PixelBlockHeight(block));
}

// The kind serves as index into `buttons` and `placements`, as the command the button sends and as
// the offset of its tooltip. The position is not set here; `LayoutChildren` works it out later
// from the placement code.
void CMessengerGump::AddButton(int32_t kind, int32_t where) {
    if (kind < 0 || kind >= kButtonKinds || buttons[kind] != nullptr) return;
    const ButtonArt art = ArtOfKind(kind);
    // Kinds with no callback of their own end up in the window's `HandleButtonPress`, which
    // compares the command with the kinds.
    ButtonCallback callback = &CallHandleButtonPress;
    if (kind == kMessengerResize) callback = &ResizeCallbacks::OnResizeMessenger;
    if (kind == kMessengerMinimize) callback = &OnMinimizeWindow;
    if (kind == kMessengerClose) callback = &OnCloseButton;
    CButtonGump* b = nullptr;
    if (kind == kMessengerMinimize || kind == kMessengerClose)
        b = new ChatCaptionButton(
            this, callback, art.normal, art.pressed,
            kind == kMessengerMinimize ? ChatCaptionButton::kMinimizeTip : ChatCaptionButton::kCloseTip);
    else
        b = new CButtonGump(0, 0, this, kind == kMessengerCheck ? kToggleButton : kPushButton, 0, callback, art.normal,
                            art.pressed, false);
    b->hoverArt = art.hover;
    b->parameter = kind;
    b->storeParameter = true;
    b->nameTag = "messenger button";
    // Kind 3 gets tooltip 100103. Minimise and close take theirs from the caption button class
    // instead.
    if (kind >= kMessengerAnswer) b->tooltipTextNumber = kFirstButtonTooltip + kind;
    CGumpManager::AddGump(b, this, 0);
    buttons[kind] = b;
    placements[kind] = where;
}

// Unlike `Resize`, this does not apply the minimum size. The text is fitted before the layout
// because it may enlarge the width and height from which the children are placed.
void CMessengerGump::Relayout(int32_t w, int32_t h) {
    if (w > 0) width = w;
    if (h > 0) height = h;
    FitMessageText();
    stride = width;
    LayoutChildren();
}

// Width and height can grow here but not shrink, as both clamps start at the present value. The
// margins must match those `DrawFrame` uses for the text, or the measured line breaks would differ
// from the drawn ones.
void CMessengerGump::FitMessageText() {
    if (messageText.empty()) return;
    const int32_t leftColumn = GumpArtSize(kFrameArt + 3).w;
    const int32_t sides = leftColumn + GumpArtSize(kFrameArt + 5).w + 2 * kTextMargin;
    // Below the text a margin, the row of buttons and the bottom rim.
    const int32_t below = kTextMargin + GumpArtSize(kFrameArt + 2).h;
    const int32_t top = GumpArtSize(kFrameArt + 1).h + 2;
    StyleScope style(0);
    int32_t widest = 0, textHeight = 0, third = 0;
    UnicodeCalcInfoWrapped(messageText.c_str(), std::max(width - sides, 1), &widest, &textHeight, &third);
    // The text is broken into lines as it would be across the whole box less half of each side
    // (a question box's words are chosen for that); when the margins would take a line more,
    // the box widens to keep those lines instead. The widest of them then fits between the
    // margins, and so the breaks stay where they were.
    int32_t wholeWidest = 0, wholeHeight = 0;
    UnicodeCalcInfoWrapped(messageText.c_str(), std::max(width - 2 * (leftColumn / 2), 1), &wholeWidest, &wholeHeight,
                           &third);
    // Suppose the sides take 60, the left column is 40 and the box is 260 wide. The text is
    // measured at 200 and again at 220; if 200 needs three lines, 220 needs two and the widest of
    // these is 215, the box becomes 275 wide, which leaves 215 for the text.
    if (textHeight > wholeHeight) {
        width = std::clamp(wholeWidest + sides, width, 0x7fff);
        UnicodeCalcInfoWrapped(messageText.c_str(), std::max(width - sides, 1), &widest, &textHeight, &third);
    }
    height = std::clamp(top + textHeight + below, height, 0x7fff);
}

void CMessengerGump::Resize(int32_t w, int32_t h, int32_t) { Relayout(std::max(w, minWidth), std::max(h, minHeight)); }

void CMessengerGump::DrawFrame() {
    MarkPainted();
    if (frames == nullptr) AllocFrameTable(2);
    // The block is replaced on each paint, because the window may have changed its size since the
    // last one.
    if (frames[0] != nullptr) FreePixelBlock(frames[0], "messenger frame");
    frames[0] = AllocPixelBlock(std::clamp(width, 1, 0x7fff), std::clamp(height, 1, 0x7fff), "messenger frame");
    uint16_t* block = frames[0];
    if (block == nullptr) return;
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    // A new block's pixels are all 0 already: the frame is drawn on it as it comes.
    uint16_t* px = PixelBlockPixels(block);
    DrawResizeFrameSurface(kFrameArt, block, FrameOrnaments::None);

    const int32_t topRow = GumpArtSize(kFrameArt + 1).h;
    const int32_t leftColumn = GumpArtSize(kFrameArt + 3).w;
    if (!title.empty()) {
        StyleScope style(20);
        const ScreenRect clip{0, 0, bw, std::min(bh, topRow)};
        // A centred title 100 wide in a 320 wide window starts at 110.
        const int32_t tx = titleCentred ? (bw - UnicodeStringWidth(title.c_str())) / 2 : leftColumn + 2;
        UnicodeDrawText(px, bw, title.c_str(), tx, 16, kTextPixel, clip);
    }
    if (!messageText.empty()) {
        StyleScope style(0);
        const int32_t left = leftColumn + kTextMargin;
        const int32_t right = bw - GumpArtSize(kFrameArt + 5).w - kTextMargin;
        // A window narrower than its two side columns and margins has no room for the text, so it
        // is left out.
        if (right > left) {
            const ScreenRect clip{left, 0, right, bh};
            UnicodeDrawTextWrapped(px, right - left, bw, messageText.c_str(), left, topRow + 2, kTextPixel, clip,
                                   TextAlign::Left);
        }
    }
    StyleScope style(4);
    const ScreenRect clip{0, 0, bw, bh};
    int32_t ly = topRow + 5;
    // Headers that are not shown take up no row, so the later ones move up. `LayoutChildren`
    // counts rows by the same flags and in the same order, and the two must stay in step for the
    // edit boxes to sit beside their labels.
    const struct {
        bool shown;
        const char16_t* label;
        const std::u16string* value;
    } headers[] = {{showTo, u"TO: ", &toText},
                   {showFrom, u"FROM: ", &fromText},
                   {showDate, u"DATE: ", &dateText},
                   {showSubject, u"SUBJECT: ", &subjectText}};
    for (const auto& header : headers) {
        if (!header.shown) continue;
        // Labels end at x 120 and values begin there: a label 50 wide is drawn from x 70. An empty
        // value leaves the place free for an edit box laid out at the same x.
        UnicodeDrawText(px, bw, header.label, kLabelRight - UnicodeStringWidth(header.label), ly, kTextPixel, clip);
        if (!header.value->empty()) UnicodeDrawText(px, bw, header.value->c_str(), kLabelRight, ly, kTextPixel, clip);
        ly += kHeaderStep;
    }
    CButtonGump* check = buttons[kMessengerCheck];
    if (!checkLabel.empty() && CGump::IsAlive(check))
        UnicodeDrawText(px, bw, checkLabel.c_str(), check->x + check->width + 5, check->y,
                        uint16_t(Options().chatColorInput & 0x7FFF), clip);
}

// Placement codes 1 and 5 are the ends of the button row and 2 its middle; 3 and 4 fill a row of
// four, 6 to 9 a row of six. Code 0 puts the resize grip and the caption buttons at places fixed
// by their kind.
void CMessengerGump::LayoutChildren() {
    const int32_t e = GumpArtSize(kFrameArt + 2).w, h = GumpArtSize(kFrameArt + 2).h;
    const int32_t W = width, H = height;
    const int32_t closeW = CGump::IsAlive(buttons[kMessengerClose]) ? buttons[kMessengerClose]->width : 0;
    for (int32_t kind = 0; kind < kButtonKinds; ++kind) {
        CButtonGump* b = buttons[kind];
        if (!CGump::IsAlive(b)) continue;
        const int32_t bw = b->width;
        int32_t bx = 0, by = H - h;
        // This is the space left between four buttons, shared by three gaps. With W 400, e 30 and
        // buttons 30 wide it is 210, so codes 1, 3, 4 and 5 stand at 35, 135, 235 and 335, each 70
        // apart.
        const int32_t d4 = W - 2 * e - 4 * bw - 10;
        const int32_t d6 = W - 2 * e - 6 * bw - 10;
        switch (placements[kind]) {
        case 1: bx = e + 5; break;
        case 2: bx = (W - bw) / 2; break;
        case 5: bx = W - bw - e - 5; break;
        case 3: bx = e + 5 + bw + d4 / 3; break;
        case 4: bx = W - (e + 5 + 2 * bw + d4 / 3); break;
        case 6:
        case 7:
        case 8:
        case 9: {
            // Codes 6 to 9 become steps 1 to 4 between the two ends. With the same numbers `d6` is
            // 150, each gap is 30, and the buttons stand at 95, 155, 215 and 275.
            const int32_t k = placements[kind] - 5;
            bx = e + 5 + k * bw + (k * d6) / 5;
            break;
        }
        default:
            if (kind == kMessengerResize) {
                bx = W - bw;
                by = H - b->height;
            } else if (kind == kMessengerClose) {
                bx = W - bw - e;
                by = 12;
            } else if (kind == kMessengerMinimize) {
                // Minimise sits directly left of close, or takes its place when there is no close
                // button, as `closeW` is then 0.
                bx = W - bw - e - closeW;
                by = 12;
            } else {
                bx = (W - bw) / 2;
            }
            break;
        }
        b->x = b->normalX = bx;
        b->y = b->normalY = by;
    }

    const int32_t a = W - e / 2 - kLabelRight;
    const int32_t d = 2 * GumpArtSize(2700).h + 18;
    int32_t boxY = h + 5;
    if (a > 0 && d > 0 && CGump::IsAlive(recipientBox)) recipientBox->SetRect(kLabelRight, boxY, a, d);
    boxY = h + 5;
    if (showTo) boxY = h + 28;
    if (showFrom) boxY += kHeaderStep;
    if (showDate) boxY += kHeaderStep;
    // The subject box is placed before its own row is added, so it lies in that row. With all four
    // headers shown it sits at h + 74 and the main area starts at h + 97.
    if (a > 0 && d > 0 && CGump::IsAlive(subjectBox)) subjectBox->SetRect(kLabelRight, boxY, a, d);
    if (showSubject) boxY += kHeaderStep;

    const int32_t areaX = e / 2, areaW = W - e / 2 - areaX, areaH = H - h - 5 - boxY;
    if (areaW > 0 && areaH > 0) {
        const ScreenRect area{areaX, boxY, areaX + areaW, boxY + areaH};
        // One main box is laid out: an address list goes before a message list, and that before a
        // body box.
        if (CGump::IsAlive(addressList)) {
            addressList->SetRect(area);
        } else if (CGump::IsAlive(messageList)) {
            messageList->SetRect(area);
        } else if (CGump::IsAlive(bodyBox)) {
            if (bodyBelowText)
                bodyBox->SetRect(areaX, boxY + 31, areaW, d);
            else
                bodyBox->SetRect(areaX, boxY + 4, areaW, areaH);
        }
    }

    // The frame shows the new places (the check box's label follows its box).
    MarkStale();
}

CGump* CMessengerGump::GetGumpAt(int32_t px, int32_t py, CGump* exclude) {
    // A minimised window is just its icon, so the children are not offered the mouse.
    if (minimized) return HitTest(px, py) ? this : nullptr;
    return CGump::GetGumpAt(px, py, exclude);
}

void CMessengerGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    UpdateButtons();
    // `UpdateButtons` runs subclass code, so the window is checked again before its members are
    // used.
    if (!CGump::IsAlive(this)) return;
    if (minimized) {
        PaintIcon(MessageStore::CountUnread() > 0 ? kUnreadIconArt : kIconArt);
        currentFrame = 1;
        DrawFrameBlock(this, frames[1], clip);
        return;
    }
    currentFrame = 0;
    DrawWithChildren(clip);
}

// The children are asked first, in coordinates relative to each of them, because they may lie over
// pixels the frame leaves at 0. Otherwise the point counts if the painted pixel is not 0.
bool CMessengerGump::HitTest(int32_t px, int32_t py) {
    const uint16_t* block = FrameBlock(minimized ? 1 : 0);
    if (!minimized) {
        for (CGump* child = firstChild; child != nullptr; child = child->nextSibling) {
            if (!CGump::IsAlive(child)) break;
            if (child->visible && child->HitTest(px - child->x, py - child->y)) return true;
        }
    }
    if (block == nullptr || px < 0 || py < 0 || px >= PixelBlockWidth(block) || py >= PixelBlockHeight(block))
        return false;
    // Two leading words come before the pixels, which follow row by row. In a block 100 wide the
    // point (5, 2) is element 207.
    return block[2 + size_t(py) * size_t(PixelBlockWidth(block)) + size_t(px)] != 0;
}

void CMessengerGump::OnLButtonDown(int32_t px, int32_t py) {
    BringToFront(false);
    // The press point is kept because a drag moves the window by the distance from it.
    pressX = px;
    pressY = py;
    clicks.Press(minimized);
}

void CMessengerGump::HandleMouseIdle() { clicks.Idle(); }

void CMessengerGump::HandleMouseDrag(int32_t px, int32_t py) {
    // The boxes have no resize grip and stay where they were put.
    if (clicks.dragging && buttons[kMessengerResize] != nullptr) MoveBy(px - pressX, py - pressY, true, true);
}

void CMessengerGump::OnLButtonUp(int32_t, int32_t) {
    if (clicks.OnRelease() == WindowClicks::Release::DoubleClick) {
        // A double click has an effect on the icon alone; on an open window it ends like a single
        // click.
        if (minimized) {
            Restore();
            currentFrame = 0;
            SoundManager::PlaySound(kRestoreSound, 0, 0, 0, 0, 0);
            PaintIcon(kIconArt);
        }
    }
    MouseManager::ReleaseCaptureOf(this);
}

void CMessengerGump::OnRButtonUp(int32_t, int32_t) { CloseWindow(); }

// The window is deleted here, so a caller must not touch it afterwards. The compose windows
// override this to ask about unsent text.
void CMessengerGump::CloseWindow() { OnCloseWindow(this); }

void CMessengerGump::EnableButton(int32_t kind, bool enabled) {
    CButtonGump* b = button(kind);
    if (CGump::IsAlive(b)) b->disabled = !enabled;
}

void CMessengerGump::HandleKey(uint32_t key) {
    if (CGump::IsAlive(bodyBox)) bodyBox->HandleKey(key);
}

// ---------------------------------------------------------------------------------------------
// The boxes

CMessengerConfirmGump::CMessengerConfirmGump(CGump* parentGump, int32_t px, int32_t py, int32_t w, int32_t h,
                                             int32_t commandCode, const std::u16string& text)
    : code(commandCode) {
    nameTag = "MessengerConfirm";
    minWidth = 150;
    minHeight = 100;
    messageText = text.substr(0, 255);
    // The buttons are created before `Finish`, which lays them out and adds the box.
    AddButton(kMessengerAnswer, 1);
    AddButton(kMessengerCancel, 5);
    Finish(parentGump, px, py, w, h);
}

void CMessengerConfirmGump::HandleButtonPress(int32_t command) {
    if (command == kMessengerAnswer) {
        if (CGump::IsAlive(parent) && parent->IsMessengerGump()) {
            // A parent that closes itself returns false. This box is its child, so it must not be
            // touched after that answer; on true it closes itself.
            if (GumpAs<CMessengerGump>(parent)->HandleCommand(code, 0, 0)) OnCloseWindow(this);
            return;
        }
        // `code` is copied because the box is deleted before the answer is acted on.
        const int32_t answered = code;
        OnCloseWindow(this);
        // The user accepted the GM's chat to talk in it: what is typed next goes to the GM, never
        // out aloud to everyone around the player.
        if (answered == kOpenGMChat)
            if (CGump* opened = CGumpManager::OpenGMChatGump(); opened != nullptr && !opened->minimized)
                if (CGMChatGump* chat = CGMChatGump::Instance(); chat == opened) chat->TakeKeyboard();
    } else if (command == kMessengerCancel) {
        OnCloseWindow(this);
    }
}

CMessengerNoticeGump::CMessengerNoticeGump(CGump* parentGump, int32_t px, int32_t py, int32_t w, int32_t h,
                                           int32_t commandCode, const std::u16string& text)
    : code(commandCode) {
    nameTag = "MessengerNotice";
    minWidth = 150;
    minHeight = 100;
    messageText = text.substr(0, 255);
    AddButton(kMessengerAnswer, 2);
    Finish(parentGump, px, py, w, h);
}

// Without a live messenger parent there is nobody to ask, and the notice simply closes. With one,
// it closes when `HandleCommand` returns true.
void CMessengerNoticeGump::HandleButtonPress(int32_t command) {
    if (command != kMessengerAnswer) return;
    if (!CGump::IsAlive(parent) || !parent->IsMessengerGump() ||
        GumpAs<CMessengerGump>(parent)->HandleCommand(code, 0, 0))
        OnCloseWindow(this);
}

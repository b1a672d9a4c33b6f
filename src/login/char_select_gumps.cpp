/*
 * Draws the character selection screen and its two dialogs and turns clicks and keys into play,
 * create, delete and back requests. The screen registers itself in g_current while it lives, and
 * the dialogs reach it through CLoginGump::Current(). Decisions come from slots_, the list behind
 * the name controls; entering the world, creation and leaving go out through the hooks in
 * CharacterSelectionScreenActions. The screen hides while a dialog or wait is up, and a closing
 * dialog shows it again, so code that wants it hidden must hide it after deleting the dialog.
 */
#include "login/char_select_gumps.h"

#include <algorithm>

#include "core/qx_report.h"
#include "core/settings_files.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "graphics/text_align.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_simple.h"
#include "gumps/mouse_manager.h"
#include "login/cliloc_label.h"
#include "login/main_menu_gump.h"
#include "graphics/graphic_tables.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "platform/sockets.h"

namespace {

// Set by the screen's constructor and cleared by its destructor; the dialogs hold no pointer to
// the screen and look it up here on each use.
GumpRef<CLoginGump> g_current;

constexpr int32_t kFrameArt = 2600;
constexpr uint32_t kEndKey = 0xE023;

// Gives null when the gump is of another kind or fails the validity check, so the button callbacks
// then do nothing.
CLoginGump* ScreenOf(CGump* g) {
    auto* s = GumpCast<CLoginGump>(g);
    return s && CGump::IsValid(s, "char_select_gumps", __LINE__) ? s : nullptr;
}

void OnPlayButton(CGump* p) {
    if (auto* s = ScreenOf(p)) s->PlayCharacter();
}
void OnNewButton(CGump* p) {
    if (auto* s = ScreenOf(p)) s->NewCharacter();
}
void OnDeleteButton(CGump* p) {
    if (auto* s = ScreenOf(p)) s->OpenDeleteCharacterDialog();
}
// The gump is ignored: leaving needs no state of the screen, and an unset hook makes the button do
// nothing.
void OnBackButton(CGump*) {
    if (auto back = CharacterSelectionScreenActions().back) back();
}
void OnPasswordOk(CGump* p) {
    if (auto* d = GumpCast<CPlayCharGump>(p)) d->PlayWithPassword();
}
// The dialog is gone on return by either branch, so a caller must not touch p afterwards. Without
// a screen there is nothing to delete a character from, and the dialog only closes.
void OnDeleteOk(CGump* p) {
    if (GumpCast<CDeleteCharGump>(p) == nullptr) return;
    if (CLoginGump* s = CLoginGump::Current()) {
        s->ConfirmDeleteCharacter();  // deletes the dialog
    } else {
        delete p;
    }
}
void OnDialogCancel(CGump* p) { delete p; }

// Creates a button and adds it to its parent. A negative tooltip keeps the button's own default,
// which the dialogs use by passing -1.
CButtonGump* PushButton(CGump* parent, int32_t x, int32_t y, int32_t normal, int32_t pressed, int32_t hover,
                        ButtonCallback action, int32_t tooltip) {
    auto* b = new CButtonGump(x, y, parent, kPushButton, 0, action, normal, pressed, false);
    b->hoverArt = hover;
    if (tooltip >= 0) b->tooltipTextNumber = tooltip;
    CGumpManager::AddGump(b, parent, 0);
    return b;
}

// An unset hook reads as an empty password, the same as a character that has none.
std::string PasswordOf(int32_t serverIndex) {
    auto fn = CharacterSelectionScreenActions().passwordOf;
    return fn ? fn(serverIndex) : std::string();
}

}  // namespace

// The one shared set of hooks, built on the first call with every hook null. It is returned by
// reference so that the login road can fill it in; users here test a hook before calling it.
CharacterSelectionActions& CharacterSelectionScreenActions() {
    static CharacterSelectionActions actions;
    return actions;
}

// ---------------------------------------------------------------------------------------------
// CLoginGump

CLoginGump* CLoginGump::Current() { return g_current; }

// The gump is 640 by 480 although its frame is smaller, so it covers the ground around the frame
// too. singleSlot and selected go straight to the slot list, which is therefore ready before any
// control is made.
CLoginGump::CLoginGump(bool singleSlot, int32_t selected)
    : CGump(0, 0, nullptr, nullptr, 1, 640, 480), slots_(singleSlot, selected) {
    nameTag = "Login gump";
    artId = 1100;
    tooltipTextNumber = -1;
    g_current = this;
    // One frame art is counted on each side: the frame is 320 by 255 plus two arts, and the
    // controls inside are shifted by cw so that they keep their place if the art's size changes.
    const int32_t cw = GumpArtSize(kFrameArt).w, ch = GumpArtSize(kFrameArt).h;

    frames[0] = AllocPixelBlock(width, height, "framedata for CLoginGump");
    DrawResizeFrame(160, 70, 2 * cw + 320, 2 * ch + 255, kFrameArt, frames[0], FrameOrnaments::None);
    // The gump is hit where its frame is; the art id only names it.
    artId = -1;

    auto* title =
        new CInputControlGump(cw + 220, ch + 60, this, 320, 30, kInputSelect, 16, 2, 847, false, false, false);
    title->SetText("Character Selection");
    CGumpManager::AddGump(title, this, 0);
    title->Redraw();

    // Slot i sits at y = 150 + 40 * i and is 30 high: slot 0 covers 150 to 180 and slot 4 covers
    // 310 to 340, just above the new and delete buttons at 350. A change of pitch or height must
    // keep that gap.
    for (int32_t i = 0; i < CharacterSlotList::kSlots; ++i) {
        auto* slot = new CFramedInputControlGump(cw + 180, 150 + 40 * i, this, 280, 30, kInputText, 30, 5, 902, true,
                                                 false, false);
        slot->centred = true;
        slot->highlightHue = 35;
        slot->hoverHue = 696;
        slot->leftMargin = i == 3 ? 11 : 22;
        slot->topMargin = 0;
        slot->readOnly = true;
        slot->tooltipTextNumber = 100023;
        // A slot stays hidden until ShowSlot finds a character for it.
        slot->visible = false;
        CGumpManager::AddGump(slot, this, 0);
        slotControls_[i] = slot;
    }
    if (CFramedInputControlGump* s = slotControls_[slots_.Selected()]) {
        s->highlight = true;
        s->Redraw();
    }

    newButton = PushButton(this, cw + 180, 350, 5533, 5535, 5534, &OnNewButton, 100025);
    deleteButton = PushButton(this, cw + 398, 350, 5530, 5532, 5531, &OnDeleteButton, 100024);
    playButton = PushButton(this, 610, 445, 5540, 5542, 5541, &OnPlayButton, 100027);
    backButton = PushButton(this, 586, 445, 5537, 5539, 5538, &OnBackButton, 100026);
    // Without server-stored settings the box is never made and its reference stays null, which
    // HandleChildReleased tests before reading it.
    if (CServerConfigFiles::IsEnabled()) {
        storedSettingsBox =
            new CToggleControlGump(200, 420, this, 210, 211, 1, 902, "", CServerConfigFiles::GetWillUse() != 0, 0, 0);
        CGumpManager::AddGump(storedSettingsBox, this, 0);
        DrawClilocLabel(this, 1043323, 230, 420, 1, 0x7BDE);
    }
    // The main menu's row (web pages, credits, quit): the list covers the whole screen, so the
    // menu's own row beneath it cannot be reached.
    AddMainMenuButtons(this);
}

CLoginGump::~CLoginGump() {
    storedSettingsBox = nullptr;  // a child: it goes with the window
    // If a newer screen has registered itself since, its entry must survive the end of this one.
    if (g_current == this) g_current = nullptr;
}

// Copies one list entry to its control. It is also called for a slot that has just been emptied:
// when the count falls from 3 to 2, slot 2 fails i < Count() and disappears.
void CLoginGump::ShowSlot(int32_t i) {
    CFramedInputControlGump* c = slotControls_[i];
    if (!c) return;
    const CharacterSlotList::Slot& s = slots_.At(i);
    c->SetText(s.name.c_str());
    c->visible = i < slots_.Count();
    c->Redraw();
}

void CLoginGump::AddCharacter(const char* name, int32_t serverIndex) {
    // Taken before the add, because the new character lands at the old count: with two characters
    // present it goes to slot 2. If the list refuses the character, no control changes.
    const int32_t position = slots_.Count();
    if (!slots_.AddCharacter(name ? name : "", serverIndex)) return;
    CFramedInputControlGump* c = slotControls_[position];
    ShowSlot(position);
    c->tooltipTextNumber = 100022;
    if (CGumpManager::GetFocusGump() == c) c->HandleKey(kEndKey);
    if (!slots_.NewAllowed() && newButton) newButton->visible = false;
}

// The loop runs to the old count so that the vacated slot is refreshed as well. Going from 4 to 3
// characters, slots 0 to 2 are rewritten with tooltip 100022, and slot 3 is hidden and gets
// 100023. If the list refuses the index nothing changes, the delete wait included.
void CLoginGump::RemoveCharacter(int32_t serverIndex) {
    const int32_t before = slots_.Count();
    if (!slots_.RemoveCharacter(serverIndex)) return;
    for (int32_t i = 0; i < before; ++i) {
        ShowSlot(i);
        if (slotControls_[i]) slotControls_[i]->tooltipTextNumber = i < slots_.Count() ? 100022 : 100023;
    }
    // A successful removal means before was at least 1, so before - 1 is a valid index.
    if (CFramedInputControlGump* last = slotControls_[before - 1]) last->readOnly = true;
    if (slots_.NewAllowed() && newButton) newButton->visible = true;
    // The server has answered the delete request.
    EndDeleteWait();
}

void CLoginGump::RemoveSelectedCharacter() {
    if (!slots_.SelectedFilled()) return;
    // Read before the removal, since the list may alter its selection then. Position 2 moves to 1;
    // position 0 stays where it is.
    const int32_t at = slots_.Selected();
    RemoveCharacter(slots_.SelectedSlot().serverIndex);
    const int32_t up = at > 0 ? at - 1 : 0;
    if (up != at && slotControls_[up]) SelectSlot(slotControls_[up]);
}

void CLoginGump::SetCharacters(const std::vector<CharacterSlotList::Slot>& characters) {
    // The new list is built apart from the old one because it takes over the single-slot setting
    // and the selection from it. Characters that the fresh list refuses are dropped.
    CharacterSlotList fresh(slots_.Maximum() == 1, slots_.Selected());
    for (const CharacterSlotList::Slot& c : characters) fresh.AddCharacter(c.name, c.serverIndex);
    slots_ = fresh;
    for (int32_t i = 0; i < CharacterSlotList::kSlots; ++i) {
        ShowSlot(i);
        if (slotControls_[i]) slotControls_[i]->tooltipTextNumber = i < slots_.Count() ? 100022 : 100023;
    }
    if (newButton) newButton->visible = slots_.NewAllowed();
    EndDeleteWait();
}

// May be called with no wait running: it then only shows the screen. The reference is cleared even
// if the box has already gone.
void CLoginGump::EndDeleteWait() {
    if (waitingBox && IsValid(waitingBox, "char_select_gumps", __LINE__)) delete waitingBox;
    waitingBox = nullptr;
    visible = true;
}

// A child that is not one of the name slots matches nothing and is ignored, so the click handlers
// can pass on whatever child they get.
void CLoginGump::SelectSlot(CGump* child) {
    for (int32_t i = 0; i < CharacterSlotList::kSlots; ++i) {
        if (slotControls_[i] != child) continue;
        // The old position has to be read before Select changes it, or the previous slot would
        // keep its highlight. When Select refuses, the highlight stays as it was.
        const int32_t old = slots_.Selected();
        if (!slots_.Select(i)) return;
        if (CFramedInputControlGump* o = slotControls_[old]) {
            o->highlight = false;
            o->Redraw();
        }
        slotControls_[i]->highlight = true;
        slotControls_[i]->Redraw();
        return;
    }
}

void CLoginGump::Play(const std::string& password) {
    const CharacterSlotList::Slot& s = slots_.SelectedSlot();
    visible = false;
    if (auto play = CharacterSelectionScreenActions().play) {
        play(slots_.Selected(), s.serverIndex, s.name.c_str(), password.c_str());
    } else {
        QXReport::warning("CLoginGump::PlayCharacter: no login road to play %s with\n", s.name.c_str());
    }
}

// The stored password only helps PlayAction decide whether to ask; it is not sent. Without a
// question the play hook gets an empty password, and with one the typed text goes out from
// CPlayCharGump::PlayWithPassword.
void CLoginGump::PlayCharacter() {
    const std::string password =
        slots_.SelectedFilled() ? PasswordOf(slots_.SelectedSlot().serverIndex) : std::string();
    switch (PlayAction(slots_, password)) {
    case CharacterAction::NoCharacterToPlay:
        visible = false;
        CGumpManager::MessageBox(kNoCharacterToPlayText, this, false, false, false);
        return;
    case CharacterAction::AskPassword: {
        // Added without a parent, so it is not a child of the screen that is about to be hidden.
        auto* dialog = new CPlayCharGump(slots_.SelectedSlot().name.c_str());
        CGumpManager::AddGump(dialog, nullptr, 0);
        visible = false;
        return;
    }
    default: Play(std::string()); return;
    }
}

void CLoginGump::NewCharacter() {
    if (NewAction(slots_) == CharacterAction::TooManyCharacters) {
        CGumpManager::MessageBox(kTooManyCharactersText, nullptr, false, false, false);
        return;
    }
    // Tested before the screen is hidden, as nothing would show it again if no creation screens
    // opened.
    auto create = CharacterSelectionScreenActions().newCharacter;
    if (!create) {
        // The screen stays as it is: there is nothing to go to.
        QXReport::warning("CLoginGump::NewCharacter: no creation screens to open\n");
        return;
    }
    visible = false;
    create();
}

void CLoginGump::OpenDeleteCharacterDialog() {
    // Both outcomes below leave the screen hidden, so this comes before the choice between them.
    visible = false;
    if (DeleteAction(slots_) == CharacterAction::NoCharacterToDelete) {
        CGumpManager::MessageBox(kNoCharacterToDeleteText, this, false, false, false);
        return;
    }
    auto* dialog = new CDeleteCharGump(slots_.SelectedSlot().name.c_str());
    CGumpManager::AddGump(dialog, nullptr, 0);
}

void CLoginGump::ConfirmDeleteCharacter() {
    // The dialog goes first; its destructor shows this screen, which the wait then hides again.
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        if (auto* d = GumpCast<CDeleteCharGump>(g)) {
            // The loop must end here: g is the gump just deleted, and stepping on would read its
            // nextSibling.
            delete d;
            break;
        }
    }
    // The selection is checked again because the dialog does not hold it; the list may have
    // changed since the question was asked. The dialog's destructor has already shown the screen,
    // and on this path it stays shown.
    if (!slots_.SelectedFilled()) {
        CGumpManager::MessageBox(kNoCharacterToDeleteText, nullptr, false, false, false);
        return;
    }
    // A box left from an earlier confirmation goes first, because waitingBox can refer to one box
    // only.
    if (waitingBox && IsValid(waitingBox, "char_select_gumps", __LINE__)) delete waitingBox;
    auto* box = new CWaitingGump(-1, -1, kDeletingCharacterText, this, true, true, false, false);
    // With its button hidden the box cannot be dismissed by a click on it; EndDeleteWait removes
    // it.
    if (box->button) box->button->visible = false;
    waitingBox = box;
    CGumpManager::AddGump(box, nullptr, 0);

    const CharacterSelectionActions& actions = CharacterSelectionScreenActions();
    PacketBuffer msg;
    // The character is taken from the current selection in slots_, so nothing may change the
    // selection before this call.
    BuildDeleteSelected(msg, slots_, actions.localAddress ? actions.localAddress() : qxp::LocalAddress());
    if (actions.send)
        actions.send(msg);
    else
        SendPacket(msg);
    visible = false;
}

void CLoginGump::Draw(const ScreenRect& clip) { CGump::Draw(clip); }

// The whole rectangle takes the pointer, not just the painted frame. The far edges are outside: x
// 639 hits and x 640 misses.
bool CLoginGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CLoginGump::OnLButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }

void CLoginGump::OnRButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }

void CLoginGump::HandleMouseMove(int32_t, int32_t) {
    for (CFramedInputControlGump* c : slotControls_)
        if (c) c->Redraw();
    MouseManager::SetCursor(MouseManager::kPlainPointer);
}

void CLoginGump::HandleEnter() { PlayCharacter(); }

// Escape has a hook of its own and does not go through the back button's.
void CLoginGump::HandleEscape() {
    if (auto escape = CharacterSelectionScreenActions().escape) escape();
}

void CLoginGump::HandleChildClicked(CGump* child) { SelectSlot(child); }

void CLoginGump::HandleChildReleased(CGump* child) {
    // Selecting comes first so that the checks below apply to the slot under the pointer. An empty
    // slot leads to creation, a filled one to play.
    SelectSlot(child);
    if (!slots_.SelectedFilled()) {
        NewCharacter();
        return;
    }
    // Only this way of playing takes the stored-settings box's choice.
    if (CServerConfigFiles::IsEnabled() && storedSettingsBox != nullptr)
        CServerConfigFiles::SetWillUse(storedSettingsBox->checked ? 1 : 0);
    PlayCharacter();
}

// ---------------------------------------------------------------------------------------------
// The dialogs

CCharDialogGump::CCharDialogGump(int32_t px, int32_t py, int32_t w, int32_t h)
    : CGump(px, py, nullptr, nullptr, 1, w, h) {
    // The base constructor runs first, so the derived dialogs find this block ready and paint into
    // it.
    frames[0] = AllocPixelBlock(width, height, "framedata for CCharDialogGump");
}

// Runs however the dialog closes: OK, cancel, Escape or right button.
CCharDialogGump::~CCharDialogGump() {
    // The selection screen shows again when its dialog closes.
    if (CLoginGump* s = CLoginGump::Current()) s->visible = true;
}

void CCharDialogGump::OnLButtonDown(int32_t px, int32_t py) {
    BringToFront(false);
    dragging_ = true;
    pressX = px;
    pressY = py;
}

// The press point stays fixed during the drag and the dialog moves by the distance from it:
// pressed at (50, 40) with the pointer now at (57, 45), it moves by (7, 5).
void CCharDialogGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (dragging_) MoveBy(px - pressX, py - pressY, true, true);
}

void CCharDialogGump::OnLButtonUp(int32_t, int32_t) {
    dragging_ = false;
    MouseManager::SetCapture(nullptr);
}

void CCharDialogGump::OnRButtonUp(int32_t, int32_t) {
    // The capture is dropped before the delete so that it cannot refer to a gump that no longer
    // exists.
    MouseManager::SetCapture(nullptr);
    delete this;
}

void CCharDialogGump::HandleEscape() {
    MouseManager::SetCapture(nullptr);
    delete this;
}

CPlayCharGump::CPlayCharGump(const char* name) : CCharDialogGump(121, 102, GumpArtSize(1140).w, GumpArtSize(1140).h) {
    nameTag = "PlayChar gump";
    uint16_t* block = frames[0];
    // The pixels begin two values into the block; PixelBlockWidth and PixelBlockHeight take the
    // block's start instead.
    DrawGumpArt(SpanCopyTransparent, 1140, 0, 0, block + 2, PixelBlockWidth(block), PixelBlockHeight(block));
    const ScreenRect all{0, 0, width, height};
    FontManager::DrawString(60, 125, 2, 902, "Password", block + 2, PixelBlockWidth(block), all);
    const std::string question = PlayAsText(name ? name : "");
    // The wrapping width leaves 60 on each side and never falls below 1: a dialog 400 wide gives
    // 280, one 100 wide gives 1.
    FontManager::DrawstringBuf(60, 50, 2, 902, question.c_str(), std::max(width - 120, 1), block + 2,
                               PixelBlockWidth(block), all, 0, 0, TextAlign::Left);

    passwordControl = new CInputControlGump(60, 130, this, 1141, 1141, kInputText, 30, 1, 902, true, false, 0);
    passwordControl->hoverArt = 1142;
    passwordControl->highlightArt = 1143;
    passwordControl->leftMargin = 12;
    passwordControl->topMargin = 5;
    passwordControl->password = true;
    passwordControl->highlight = true;
    CGumpManager::AddGump(passwordControl, this, 0);
    // The field takes the focus at once, so the password can be typed without a click.
    CGumpManager::SetFocus(passwordControl);
    passwordControl->Redraw();

    PushButton(this, 117, 190, 1147, 1148, 1149, &OnPasswordOk, -1);
    PushButton(this, 204, 190, 1144, 1145, 1146, &OnDialogCancel, -1);
}

void CPlayCharGump::HandleEnter() { PlayWithPassword(); }

void CPlayCharGump::PlayWithPassword() {
    CLoginGump* screen = CLoginGump::Current();
    // The selection may have gone while the dialog was open. The dialog is then hidden, not
    // deleted, and is passed to the message box.
    if (!screen || !screen->Slots().SelectedFilled()) {
        visible = false;
        CGumpManager::MessageBox(kNoCharacterToPlayText, this, false, false, false);
        return;
    }
    // Password, slot and position are copied because the next steps delete the dialog, with its
    // password field, and hand control to the hook. From the delete on, no member of this dialog
    // may be used.
    const std::string password = passwordControl ? passwordControl->GetText() : "";
    const CharacterSlotList::Slot slot = screen->Slots().SelectedSlot();
    const int32_t position = screen->Slots().Selected();
    delete this;  // shows the screen again; playing hides it
    screen->visible = false;
    if (auto play = CharacterSelectionScreenActions().play)
        play(position, slot.serverIndex, slot.name.c_str(), password.c_str());
}

CDeleteCharGump::CDeleteCharGump(const char* name)
    : CCharDialogGump(0, 0, 2 * GumpArtSize(kFrameArt).w + 268, 2 * GumpArtSize(kFrameArt).h + 124) {
    nameTag = "DeleteChar gump";
    const int32_t cw = GumpArtSize(kFrameArt).w, ch = GumpArtSize(kFrameArt).h;
    // Centred on the screen, with the normal position set to match: a dialog 300 wide around
    // centre 320 starts at 170. This needs the final width and height, hence the 0, 0 given to the
    // base.
    x = normalX = GraphicManager::GetScreenCenterX() - width / 2;
    y = normalY = GraphicManager::GetScreenCenterY() - height / 2;
    uint16_t* block = frames[0];
    DrawResizeFrameSurface(kFrameArt, block, FrameOrnaments::None);
    const std::string question = PermanentlyDeleteText(name ? name : "");
    const ScreenRect textClip{cw, ch, cw + 268, ch + 124};
    FontManager::DrawstringBuf(60, 50, 2, 902, question.c_str(), std::max(width - 120, 1), block + 2,
                               PixelBlockWidth(block), textClip, 0, 0, TextAlign::Centre);

    const int32_t bw = GumpArtSize(1150).w, bh = GumpArtSize(1150).h;
    // Room for four button widths is centred; OK takes the first and cancel the fourth. At width
    // 348 with buttons 60 wide, o is 54, OK starts at 54 and cancel at 234, leaving 54 on the
    // right as well.
    const int32_t o = (width - 4 * bw) / 2;
    okButton = PushButton(this, o, height - 2 * bh, 1153, 1155, 1154, &OnDeleteOk, -1);
    cancelButton = PushButton(this, o + 3 * bw, height - 2 * bh, 1150, 1152, 1151, &OnDialogCancel, -1);
}

// Takes the same way as the OK button and so ends this dialog; nothing may follow the call.
void CDeleteCharGump::HandleEnter() { OnDeleteOk(this); }

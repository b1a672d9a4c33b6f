// The character selection screen (CLoginGump) with its five name slots and the new, delete, play
// and back buttons; the password dialog for a character that has one (CPlayCharGump) and the
// delete confirmation (CDeleteCharGump).
//
// Entering the world, the creation screens and going back belong to the login road; the screen
// reaches them through CharacterSelectionScreenActions. The delete request is sent from here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gumps/gump.h"
#include "gumps/gump_input.h"
#include "login/char_select.h"

class CButtonGump;
class CToggleControlGump;
class CInputControlGump;

struct CharacterSelectionActions {
    // Enter the world as the character in slot `position` (its server index, name and the
    // password typed, or empty); the screen has been hidden.
    void (*play)(int32_t position, int32_t serverIndex, const char* name, const char* password) = nullptr;
    // Open the creation screens; the screen has been hidden.
    void (*newCharacter)() = nullptr;
    // The back button and Escape.
    void (*back)() = nullptr;
    void (*escape)() = nullptr;
    // The stored password of a character (by server index); empty when it has none.
    std::string (*passwordOf)(int32_t serverIndex) = nullptr;
    // Sends a built message on the login road's connection; unset: the main connection.
    void (*send)(const class PacketBuffer& msg) = nullptr;
    // The local address the delete request carries.
    uint32_t (*localAddress)() = nullptr;
};
CharacterSelectionActions& CharacterSelectionScreenActions();

class CLoginGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Login;
    const GumpKindMark<kKind> kindMark_{this};
    // `selected`: the configuration's `DefaultChar` (0 to 4).
    CLoginGump(bool singleSlot, int32_t selected);
    ~CLoginGump() override;

    // The one screen, or null.
    static CLoginGump* Current();

    void AddCharacter(const char* name, int32_t serverIndex);
    void RemoveCharacter(int32_t serverIndex);
    // The server no longer knows the selected character: it leaves the list and the selection
    // moves one up (not above the first slot).
    void RemoveSelectedCharacter();
    // The server sent the list again (after a delete): the slots are filled anew, the delete
    // wait ends and the screen shows. The selection stays where it was.
    void SetCharacters(const std::vector<CharacterSlotList::Slot>& characters);
    // The server refused the delete: the wait ends and the screen shows again.
    void EndDeleteWait();

    // The buttons and keys.
    void PlayCharacter();
    void NewCharacter();
    void OpenDeleteCharacterDialog();
    void ConfirmDeleteCharacter();  // the delete dialog's OK

    const CharacterSlotList& Slots() const { return slots_; }
    CFramedInputControlGump* SlotControl(int32_t i) const { return i >= 0 && i < 5 ? slotControls_[i] : nullptr; }

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleEnter() override;
    void HandleEscape() override;
    void HandleChildClicked(CGump* child) override;
    void HandleChildReleased(CGump* child) override;
    bool IsInGameArea() override { return true; }
    bool IsClosable() override { return false; }

    GumpRef<CButtonGump> playButton;
    GumpRef<CButtonGump> backButton;
    GumpRef<CButtonGump> newButton;
    GumpRef<CButtonGump> deleteButton;
    // "Keep my settings on the server": shown while server-stored settings are on; a double
    // click on a character plays it with the box's choice.
    GumpRef<CToggleControlGump> storedSettingsBox;
    GumpRef<CGump> waitingBox;  // "Deleting character... " while the server answers

private:
    void SelectSlot(CGump* child);
    void ShowSlot(int32_t i);
    void Play(const std::string& password);
    CharacterSlotList slots_;
    GumpRef<CFramedInputControlGump> slotControls_[CharacterSlotList::kSlots] = {};
};

// The small dialogs of the screen share dragging and closing.
class CCharDialogGump : public CGump {
public:
    void OnLButtonDown(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleEscape() override;
    bool IsClosable() override { return false; }
    ~CCharDialogGump() override;

protected:
    CCharDialogGump(int32_t x, int32_t y, int32_t width, int32_t height);
    bool dragging_ = false;
};

class CPlayCharGump : public CCharDialogGump {
public:
    static constexpr GumpKind kKind = GumpKind::PlayChar;
    const GumpKindMark<kKind> kindMark_{this};
    explicit CPlayCharGump(const char* name);
    void HandleEnter() override;
    // The OK button.
    void PlayWithPassword();
    GumpRef<CInputControlGump> passwordControl;
};

class CDeleteCharGump : public CCharDialogGump {
public:
    static constexpr GumpKind kKind = GumpKind::DeleteChar;
    const GumpKindMark<kKind> kindMark_{this};
    explicit CDeleteCharGump(const char* name);
    bool HitTest(int32_t, int32_t) override { return true; }
    void HandleEnter() override;
    GumpRef<CButtonGump> okButton;
    GumpRef<CButtonGump> cancelButton;
};

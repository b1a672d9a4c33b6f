// Character selection: the five name slots of the selection screen with the selected slot, and
// what play, new and delete do with them. The screen shows the slots; the decisions are here so
// they can be checked without a screen.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class PacketBuffer;

// The slots of the selection screen. Slots 0 .. count - 1 hold a name and the server's index of
// that character; the others are empty with index -1. The selected slot may be empty.
class CharacterSlotList {
public:
    static constexpr int32_t kSlots = 5;

    struct Slot {
        std::string name;
        int32_t serverIndex = -1;
    };

    // Single-slot accounts show one character and can make no other.
    explicit CharacterSlotList(bool singleSlot = false, int32_t selected = 0);

    int32_t Maximum() const { return maximum_; }
    int32_t Count() const { return count_; }
    int32_t Selected() const { return selected_; }
    const Slot& At(int32_t position) const;
    bool SelectedFilled() const { return selected_ < count_; }
    const Slot& SelectedSlot() const { return At(selected_); }
    // The new button shows while another character fits.
    bool NewAllowed() const { return count_ < maximum_; }

    // Fills the next free slot; an empty name or a full list changes nothing. True when added.
    bool AddCharacter(std::string_view name, int32_t serverIndex);
    // Empties the slot of that server index and closes the gap; the selection stays where it
    // was. True when a slot held it.
    bool RemoveCharacter(int32_t serverIndex);
    // Selects a slot by position; true when the selection changed. Positions outside the five
    // slots are refused.
    bool Select(int32_t position);

private:
    std::array<Slot, kSlots> slots_{};
    int32_t count_ = 0;
    int32_t selected_ = 0;
    int32_t maximum_ = kSlots;
};

// What pressing play, new or delete leads to.
enum class CharacterAction : uint8_t {
    NoCharacterToPlay,    // message box "No character to login with."
    NoCharacterToDelete,  // message box "No character to delete."
    TooManyCharacters,    // message box "You already have 5 characters."
    AskPassword,          // the password dialog
    Play,                 // enter the world with the selected character
    ConfirmDelete,        // the delete dialog
    CreateCharacter,      // the creation screens
};
inline constexpr const char* kNoCharacterToPlayText = "No character to login with.";
inline constexpr const char* kNoCharacterToDeleteText = "No character to delete.";
inline constexpr const char* kTooManyCharactersText = "You already have 5 characters.";
inline constexpr const char* kDeletingCharacterText = "Deleting character... ";

// `password`: the stored password of the selected character's server index (empty: none).
CharacterAction PlayAction(const CharacterSlotList& slots, std::string_view password);
CharacterAction DeleteAction(const CharacterSlotList& slots);
CharacterAction NewAction(const CharacterSlotList& slots);
// A double click on a slot: the selection moves there first; an empty slot creates, a filled
// one plays (through the password dialog when the character has one).
CharacterAction DoubleClickAction(const CharacterSlotList& slots, std::string_view password);

// The texts of the dialogs, with the name in them.
std::string PlayAsText(std::string_view name);             // "Play as %s?"
std::string PermanentlyDeleteText(std::string_view name);  // "Permanently delete %s?"

// The delete request for the selected character: an empty password (30 zero bytes), its server
// index and the local address. False (and nothing built) when the selected slot is empty.
bool BuildDeleteSelected(PacketBuffer& msg, const CharacterSlotList& slots, uint32_t localAddress);

/*
 * Keeps the character slots packed from the front, so that the count alone tells filled slots from
 * empty ones, and turns a press of play, new or delete into an action value. The action functions
 * only read the list and change nothing; carrying out the result is left to the caller.
 * BuildDeleteSelected writes the request for the selected slot, while the slot itself is emptied
 * separately by RemoveCharacter.
 */
#include "login/char_select.h"

#include "net/client_builders.h"
#include "net/packet_buffer.h"

namespace {

// At returns a reference, so positions outside the array need an object that outlives the call.
const CharacterSlotList::Slot kEmptySlot{};

// The texts are cut where the fixed 30-byte name fields of the protocol end.
constexpr size_t kMaxNameLength = 29;

}  // namespace

// A start position outside 0..4 becomes 0; one inside is kept even though its slot is still empty.
CharacterSlotList::CharacterSlotList(bool singleSlot, int32_t selected)
    : selected_(selected >= 0 && selected < kSlots ? selected : 0), maximum_(singleSlot ? 1 : kSlots) {}

const CharacterSlotList::Slot& CharacterSlotList::At(int32_t position) const {
    if (position < 0 || position >= kSlots) return kEmptySlot;
    return slots_[static_cast<size_t>(position)];
}

bool CharacterSlotList::AddCharacter(std::string_view name, int32_t serverIndex) {
    if (name.empty() || count_ >= maximum_) return false;
    // count_ is the first free position, and the check above keeps it below the array's size.
    Slot& slot = slots_[static_cast<size_t>(count_)];
    slot.name.assign(name.substr(0, kMaxNameLength));
    slot.serverIndex = serverIndex;
    ++count_;
    return true;
}

bool CharacterSlotList::RemoveCharacter(int32_t serverIndex) {
    int32_t found = -1;
    for (int32_t i = 0; i < count_; ++i) {
        if (slots_[static_cast<size_t>(i)].serverIndex == serverIndex) {
            found = i;
            break;
        }
    }
    if (found < 0) return false;
    // Removing the second of three moves the third to position 1 and clears position 2. A
    // selection at 1 then means the former third character, and one at 2 an empty slot.
    for (int32_t i = found; i + 1 < count_; ++i) slots_[static_cast<size_t>(i)] = slots_[static_cast<size_t>(i + 1)];
    slots_[static_cast<size_t>(count_ - 1)] = Slot{};
    --count_;
    return true;
}

bool CharacterSlotList::Select(int32_t position) {
    // Choosing the slot already selected also returns false, so true means a real change.
    if (position < 0 || position >= kSlots || position == selected_) return false;
    selected_ = position;
    return true;
}

CharacterAction PlayAction(const CharacterSlotList& slots, std::string_view password) {
    if (!slots.SelectedFilled()) return CharacterAction::NoCharacterToPlay;
    return password.empty() ? CharacterAction::Play : CharacterAction::AskPassword;
}

CharacterAction DeleteAction(const CharacterSlotList& slots) {
    return slots.SelectedFilled() ? CharacterAction::ConfirmDelete : CharacterAction::NoCharacterToDelete;
}

CharacterAction NewAction(const CharacterSlotList& slots) {
    return slots.Count() >= CharacterSlotList::kSlots ? CharacterAction::TooManyCharacters
                                                      : CharacterAction::CreateCharacter;
}

CharacterAction DoubleClickAction(const CharacterSlotList& slots, std::string_view password) {
    // Reads the current selection, so Select must have run for the clicked slot before this call.
    if (!slots.SelectedFilled()) return NewAction(slots);
    return PlayAction(slots, password);
}

std::string PlayAsText(std::string_view name) { return "Play as " + std::string(name) + "?"; }

std::string PermanentlyDeleteText(std::string_view name) { return "Permanently delete " + std::string(name) + "?"; }

bool BuildDeleteSelected(PacketBuffer& msg, const CharacterSlotList& slots, uint32_t localAddress) {
    // Keeps the -1 of an empty slot from being sent as a character index.
    if (!slots.SelectedFilled()) return false;
    // The request never carries a password: 30 zero bytes stand in its place.
    BuildDeleteCharacter(msg, std::string_view(), static_cast<uint32_t>(slots.SelectedSlot().serverIndex),
                         localAddress);
    return true;
}

/*
 * Exercises the character slot list and the decisions built on it. Each test fills a fresh list by
 * server index and reads it back by slot position; the two differ as soon as the server's indices
 * have a gap. The selection is a slot position, and the play, delete, new and double-click
 * decisions look at the slot it points to. The last test follows that slot into the bytes of a
 * delete request.
 */
#include "login/char_select.h"

#include <gtest/gtest.h>

#include <vector>

#include "net/packet_buffer.h"

namespace {

// Empty slots are included, so entry i of the result is slot i, and a test can also check that the
// slots past the last character were cleared.
std::vector<std::pair<std::string, int32_t>> Contents(const CharacterSlotList& s) {
    std::vector<std::pair<std::string, int32_t>> out;
    for (int32_t i = 0; i < CharacterSlotList::kSlots; ++i) out.emplace_back(s.At(i).name, s.At(i).serverIndex);
    return out;
}

TEST(CharacterSlots, AddFillsInOrderUpToTheMaximum) {
    CharacterSlotList s;
    EXPECT_FALSE(s.AddCharacter("", 0));  // an empty name is ignored
    EXPECT_TRUE(s.AddCharacter("Ann", 0));
    EXPECT_TRUE(s.AddCharacter("Cid", 2));  // server index 1 was empty
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(Contents(s)[1], (std::pair<std::string, int32_t>{"Cid", 2}));
    EXPECT_EQ(Contents(s)[2], (std::pair<std::string, int32_t>{"", -1}));
    // Server indices 3 to 5 land in slots 2 to 4, which brings the count to five and turns
    // NewAllowed off.
    for (int32_t i = 3; i <= 5; ++i) EXPECT_TRUE(s.AddCharacter("X", i));
    EXPECT_FALSE(s.NewAllowed());
    EXPECT_FALSE(s.AddCharacter("Sixth", 6));
    EXPECT_EQ(s.Count(), 5);
    EXPECT_EQ(s.At(5).serverIndex, -1);  // outside the slots: an empty slot
    EXPECT_EQ(s.At(-1).name, "");

    // Long names are cut where the protocol's name field ends.
    CharacterSlotList t;
    t.AddCharacter(std::string(40, 'n'), 0);
    EXPECT_EQ(t.At(0).name.size(), 29u);
}

TEST(CharacterSlots, SingleSlotShowsOneAndHidesNew) {
    CharacterSlotList s(true);
    EXPECT_TRUE(s.NewAllowed());
    EXPECT_TRUE(s.AddCharacter("Only", 3));
    EXPECT_FALSE(s.AddCharacter("Second", 4));
    EXPECT_EQ(s.Count(), 1);
    EXPECT_FALSE(s.NewAllowed());
}

TEST(CharacterSlots, RemoveClosesTheGapAndKeepsTheSelection) {
    CharacterSlotList s(false, 1);
    s.AddCharacter("A", 0);
    s.AddCharacter("B", 1);
    s.AddCharacter("C", 4);
    // RemoveCharacter takes a server index, not a slot. No character has index 3, and index 1
    // removes B. C then moves from slot 2 to slot 1 but keeps server index 4, so the unchanged
    // selection 1 now means C.
    EXPECT_FALSE(s.RemoveCharacter(3));
    EXPECT_TRUE(s.RemoveCharacter(1));
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(Contents(s)[1], (std::pair<std::string, int32_t>{"C", 4}));
    EXPECT_EQ(Contents(s)[2], (std::pair<std::string, int32_t>{"", -1}));
    EXPECT_EQ(s.Selected(), 1);
    EXPECT_TRUE(s.RemoveCharacter(4));
    EXPECT_TRUE(s.RemoveCharacter(0));
    EXPECT_EQ(s.Count(), 0);
    EXPECT_FALSE(s.SelectedFilled());
    EXPECT_TRUE(s.NewAllowed());
}

TEST(CharacterSlots, Selection) {
    CharacterSlotList s(false, 7);  // out of range from the configuration: the first slot
    EXPECT_EQ(s.Selected(), 0);
    // Choosing the slot that is already selected answers false. Slot 4 is accepted although the
    // list is empty, so a selection may point at a slot without a character.
    EXPECT_FALSE(s.Select(0));
    EXPECT_TRUE(s.Select(4));
    EXPECT_FALSE(s.Select(5));
    EXPECT_FALSE(s.Select(-1));
    EXPECT_EQ(s.Selected(), 4);
}

TEST(CharacterActions, PlayNewDeleteAndDoubleClick) {
    CharacterSlotList s(false, 1);
    s.AddCharacter("A", 0);
    // The selected slot (1) is empty.
    EXPECT_EQ(PlayAction(s, ""), CharacterAction::NoCharacterToPlay);
    EXPECT_EQ(DeleteAction(s), CharacterAction::NoCharacterToDelete);
    EXPECT_EQ(DoubleClickAction(s, ""), CharacterAction::CreateCharacter);
    // B takes slot 1, the selected one, whatever its server index. From here the second argument
    // decides: an empty password plays at once, any other asks for it first.
    s.AddCharacter("B", 3);
    EXPECT_EQ(PlayAction(s, ""), CharacterAction::Play);
    EXPECT_EQ(PlayAction(s, "secret"), CharacterAction::AskPassword);
    EXPECT_EQ(DoubleClickAction(s, "secret"), CharacterAction::AskPassword);
    EXPECT_EQ(DeleteAction(s), CharacterAction::ConfirmDelete);
    EXPECT_EQ(NewAction(s), CharacterAction::CreateCharacter);
    // Two characters plus these three fill all five slots.
    for (int32_t i = 0; i < 3; ++i) s.AddCharacter("C", 10 + i);
    EXPECT_EQ(NewAction(s), CharacterAction::TooManyCharacters);

    EXPECT_EQ(PlayAsText("Ann"), "Play as Ann?");
    EXPECT_EQ(PermanentlyDeleteText("Ann"), "Permanently delete Ann?");
}

TEST(CharacterActions, DeleteRequestCarriesTheServerIndexAndNoPassword) {
    CharacterSlotList s(false, 1);
    s.AddCharacter("A", 0);
    PacketBuffer none;
    // With slot 1 selected and empty the builder refuses and must leave the buffer untouched.
    EXPECT_FALSE(BuildDeleteSelected(none, s, 0x0A000001));
    EXPECT_TRUE(none.empty());
    s.AddCharacter("B", 3);
    PacketBuffer msg;
    ASSERT_TRUE(BuildDeleteSelected(msg, s, 0x0A000001));
    // The 39 bytes are the message id, 30 zero bytes where a password would go, a four-byte server
    // index at 31 to 34 and a four-byte address at 35 to 38.
    ASSERT_EQ(msg.length(), 39u);
    EXPECT_EQ(msg.data()[0], 0x83);
    for (int i = 1; i <= 30; ++i) EXPECT_EQ(msg.data()[i], 0) << i;
    EXPECT_EQ(msg.data()[34], 3);  // the server index, big-endian, not the slot position
    EXPECT_EQ(msg.data()[35], 0x0A);
    EXPECT_EQ(msg.data()[38], 0x01);
}

}  // namespace

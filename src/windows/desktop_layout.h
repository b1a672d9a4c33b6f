// The desktop layout: which windows the player had open, where, in which size and whether
// minimised, kept from one login to the next in one binary file per character (or one shared
// file while the server stores the settings).
//
// The file: a u32 player serial, then records of a u8 tag and the tag's payload (numbers
// little-endian). Reading a layout opens some windows at once, asks the server for the others
// (own paperdoll, skill list, containers, spellbooks) and hands each its saved placement when it
// arrives. The module also remembers the geometry of the chat, GM chat and messenger windows.
// A layout may come from the server: every size, position, page and icon number is checked,
// and a cut record ends the reading. Main thread only.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gumps/desktop_state.h"

class CGump;

namespace DesktopLayout {

// Back to a fresh process (tests).
void Reset();

// The path of the character's layout ("" when the shard or character name is missing), and
// the numbered file of the character slot played ("" outside slots 0-4).
std::string CharacterLayoutPath();
std::string SlotLayoutPath();

// Chooses and reads the layout of the character entering the world, with the settings that
// live beside it (macros, skill groups and names, character data, multi cache).
void LoadDesktopFile();
// Reads the records of a layout.
void LoadDesktop(std::span<const uint8_t> bytes);
// Writes the layout and its companions; false when it could not be written (reported, the old
// file kept) or nothing was to be written.
bool SaveDesktop();
// The layout's bytes as SaveDesktop writes them (the current gumps and remembered values).
std::vector<uint8_t> BuildDesktop();

// Once per world step while the reopen list is not done.
void ReopenSavedContainers();
// A container or spellbook window opened: true when its serial was waiting in the reopen
// list; the window then takes its saved placement.
bool PlaceReopenedContainer(uint32_t serial, CGump* container, CGump* spellbook);
void ClearReopenList();

// The GM chat, messenger and message list windows.
CGump* OpenGMChatGump();
CGump* OpenMessengerGump();
CGump* OpenMessageListGump();
CGump* FindMessengerGump();

}  // namespace DesktopLayout

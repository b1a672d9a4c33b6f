// The test shard's item properties and spells: on the word "props" (or on request) a spellbook
// appears beside the player with its property list (0xD6) and its content (0xBF 0x1B); the
// client's casts (0x12 types 0x27 and 0x56, 0xBF 0x1C), book requests (0x12 type 0x43),
// property requests (0xBF 0x10) and encoded commands (0xD7) are logged.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testshard {

constexpr uint32_t kPropsBook = 0x40000900;
constexpr uint16_t kPropsBookGraphic = 0x0EFA;  // a book of spells 1-64
constexpr uint32_t kPropsBookRevision = 1;
// The spells the book holds: 1, 3, 4 and 29.
constexpr uint8_t kPropsBookBits[8] = {0x0D, 0, 0, 0x10, 0, 0, 0, 0};

// 0x1A (the book on the ground at x, y, z), 0xD6 (its name, weight and strength requirement),
// 0xBF 0x1B (its spells).
std::vector<std::vector<uint8_t>> PropsShow(int32_t x, int32_t y, int32_t z);
// A double click on the book: 0x24 with the spellbook window id 0xFFFF and its spells again;
// nothing for other serials.
std::vector<std::vector<uint8_t>> PropsOpen(uint32_t serial);
// The log note of 0x12, 0xD7 or a 0xBF of sub-command 0x10 or 0x1C; empty for anything else.
std::string PropsNote(const std::vector<uint8_t>& msg);

}  // namespace testshard

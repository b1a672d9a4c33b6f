// The test shard's party: an add request (0xBF 6 action 1) makes a party of the player (the
// leader) and the guard; a party line (actions 3 and 4) comes back to the party from the
// player; a leave (action 2) ends the party. The spoken word "pointer" shows the pointer 0xBA
// toward a place near the player and "web" sends the web page 0xA5.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testshard {

// The answers to a client party message (0xBF sub-command 6), and its log note in `note`
// ("party add 0x...", "party line 'text'", ...). Empty for anything else.
std::vector<std::vector<uint8_t>> PartyAnswer(const std::vector<uint8_t>& msg, uint32_t player, uint32_t guard,
                                              std::string& note);
// The log note of a pointer click (0xBF sub-command 7): "pointer click N"; empty otherwise.
std::string PointerClickNote(const std::vector<uint8_t>& msg);

// 0xBA: show (or hide) the pointer at (x, y).
std::vector<uint8_t> PointerMessage(bool show, uint16_t x, uint16_t y);
// 0xA5 with the address.
std::vector<uint8_t> WebPageMessage(const std::string& address);

constexpr const char* kPointerWord = "pointer";
constexpr const char* kWebWord = "web";
constexpr const char* kWebAddress = "https://example.test/qx";
// Where the pointer points, from the player.
constexpr int32_t kPointerOffsetX = 4;
constexpr int32_t kPointerOffsetY = -2;

}  // namespace testshard

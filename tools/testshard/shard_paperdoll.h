// What the test shard makes of the paperdoll and status messages: the stat locks (0xBF 0x1A)
// and renames (0x75) it logs, and the wear request (0x13) it grants with 0x2E.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testshard {

class ShardWorld;

// A note for the log of a 0xBF message ("stat lock S -> N" for sub-command 0x1A).
std::string GeneralInfoNote(const std::vector<uint8_t>& msg);
// 0xBF 0x19 (form 2): the mobile's stat locks, all "up", so its status sheet shows its lock buttons.
std::vector<uint8_t> StatLocksMessage(uint32_t serial);
// 0x8B: a sign's two texts, each zero-terminated and counted in its length.
std::vector<uint8_t> SignMessage(uint32_t serial, uint16_t art, const std::string& first, const std::string& second);
// "rename SERIAL to 'NAME'".
std::string RenameNote(const std::vector<uint8_t>& msg);

}  // namespace testshard

// What the test shard makes of the skill messages: the skill list it answers to the skills
// request (0x34 type 5), the lock (0x3A) it takes and echoes, and the use of a skill (0x12 type
// 0x24) it answers with a gain.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testshard {

class ShardSkills {
public:
    static constexpr int kSkills = 52;
    static constexpr uint16_t kGain = 15;  // tenths added by every use

    ShardSkills();
    // 0x3A type 2: every skill with value, base, lock and cap, ended by number 0.
    std::vector<uint8_t> FullList() const;
    // A client 0x3A (skill lock): the note for the log, and the echo (type 0xDF) when it names a
    // skill.
    std::string OnLock(const std::vector<uint8_t>& msg, std::vector<uint8_t>& echo);
    // A client 0x12 of type 0x24 "N 0": the gain (type 0xFF) when N names a skill.
    bool OnUse(const std::vector<uint8_t>& msg, std::vector<uint8_t>& gain);
    uint16_t Value(int skill) const { return skill >= 0 && skill < kSkills ? value_[skill] : 0; }

private:
    std::vector<uint8_t> Single(uint8_t type, int skill) const;
    uint16_t value_[kSkills] = {};
    uint8_t lock_[kSkills] = {};
};

// 0xAA: the shard's mobile fights the player (the word "aa" names the walker).
std::vector<uint8_t> CurrentOpponentMessage(uint32_t serial);
// 0x2E: the player holds the install's one-handed blade (mkdata/weapon_tiles.h).
constexpr uint32_t kBladeSerial = 0x40000320;
std::vector<uint8_t> ArmMessage(uint32_t player);

}  // namespace testshard

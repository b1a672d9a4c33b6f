/*
 * Keeps a value and a lock for each skill and builds the skill messages from them. OnLock and
 * OnUse check the client's message, change the state and then fill the reply through Single, so
 * the reply carries the new numbers.
 */
#include "testshard/shard_skills.h"

#include <cstdlib>

#include "mkdata/weapon_tiles.h"
#include "testshard/shard_message.h"

namespace testshard {

ShardSkills::ShardSkills() {
    // Values run from 100 to 100 + 17 * 51 = 967, under the cap of 1000 that is sent.
    for (int i = 0; i < kSkills; ++i) value_[i] = uint16_t(100 + 17 * i);
}

std::vector<uint8_t> ShardSkills::FullList() const {
    ShardMessage m(0x3A);
    m.u8(2);
    // Numbers start at 1 here because 0 ends the list; Single sends the index from 0.
    for (int i = 0; i < kSkills; ++i) m.u16(i + 1).u16(value_[i]).u16(value_[i]).u8(lock_[i]).u16(1000);
    m.u16(0);
    return m.done();
}

std::vector<uint8_t> ShardSkills::Single(uint8_t type, int skill) const {
    ShardMessage m(0x3A);
    m.u8(type).u16(skill).u16(value_[skill]).u16(value_[skill]).u8(lock_[skill]);
    // Only the lock echo carries the cap.
    if (type == 0xDF) m.u16(1000);
    return m.done();
}

std::string ShardSkills::OnLock(const std::vector<uint8_t>& msg, std::vector<uint8_t>& echo) {
    if (msg.size() < 6) return "short skill lock";
    const int skill = (msg[3] << 8) | msg[4];
    const uint8_t lock = msg[5];
    const std::string note = "skill lock " + std::to_string(skill) + " -> " + std::to_string(lock);
    // A refused lock leaves the state and the caller's echo unchanged.
    if (skill >= kSkills || lock > 2) return note + " refused";
    lock_[skill] = lock;
    echo = Single(0xDF, skill);
    return note;
}

bool ShardSkills::OnUse(const std::vector<uint8_t>& msg, std::vector<uint8_t>& gain) {
    if (msg.size() < 5 || msg[3] != 0x24) return false;
    const std::string text(msg.begin() + 4, msg.end());
    char* end = nullptr;
    const long skill = std::strtol(text.c_str(), &end, 10);
    // No digits leave end at the start of the text. "7 0" gives 7, as parsing stops at the space.
    if (end == text.c_str() || skill < 0 || skill >= kSkills) return false;
    value_[skill] = uint16_t(value_[skill] + kGain);
    gain = Single(0xFF, int(skill));
    return true;
}

std::vector<uint8_t> CurrentOpponentMessage(uint32_t serial) { return ShardMessage(0xAA).u32(serial).done(); }

std::vector<uint8_t> ArmMessage(uint32_t player) {
    const mkdata::WeaponTile& blade = mkdata::kWeaponTiles[0];
    return ShardMessage(0x2E).u32(kBladeSerial).u16(blade.graphic).u8(0).u8(blade.layer).u32(player).u16(0).done();
}

}  // namespace testshard

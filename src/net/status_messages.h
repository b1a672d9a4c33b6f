// The status, skill and death messages: the mobile status (0x11), the mobile attributes
// (0x2D), hits, mana and stamina (0xA1, 0xA2, 0xA3), the skills (0x3A), the player's death
// (0x2C), the group texts (0x39) and the current opponent (0xAA). They keep the numbers of
// mobiles and of the player current and tell the windows that show them.
//
// Each message is decoded whole into a local record first; a bad one is dropped with a report.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// `MobileStatusRecord`: filled by 0x11, copied whole by every status bar of the mobile.
struct MobileStatusRecord {
    uint32_t reserved[2] = {};  // the status bars' own use while a bar is pulled off
    char name[30] = {};         // at most 29 characters and a zero
    uint8_t sex = 0;
    uint16_t strength = 0, dexterity = 0, intelligence = 0;
    uint16_t hits = 0, maxHits = 0, stamina = 0, maxStamina = 0, mana = 0, maxMana = 0;
    uint32_t gold = 0;
    uint16_t weight = 0;
    uint16_t armor = 0;
    uint16_t statCap = 0;
    uint8_t followers = 0;
    uint8_t maxFollowers = 0;
    uint16_t fireResist = 0, coldResist = 0, poisonResist = 0, energyResist = 0;
    uint16_t luck = 0;
    uint16_t damageB = 0;
    uint16_t damageA = 0;
    uint32_t tithingPoints = 0;
};
MobileStatusRecord& StatusRecord();

namespace StatusMsg {

constexpr int32_t kSkillCount = 52;
constexpr int32_t kSkillNameCapacity = 100;
constexpr size_t kSkillNameLength = 79;

struct MobileStatus {  // 0x11
    uint32_t serial = 0;
    uint8_t renameAllowed = 0;
    uint8_t form = 0;
    MobileStatusRecord record;  // fields of the form, the others at their defaults
};

struct StatPair {  // 0xA1, 0xA2, 0xA3: maximum then current
    uint32_t serial = 0;
    uint16_t maximum = 0;
    uint16_t current = 0;
};

struct Attributes {  // 0x2D
    uint32_t serial = 0;
    uint16_t maxHits = 0, hits = 0, maxMana = 0, mana = 0, maxStamina = 0, stamina = 0;
};

struct SkillEntry {
    int32_t index = 0;  // 0-based
    uint16_t value = 0;
    uint16_t base = 0;
    uint8_t lock = 0;
    uint16_t cap = 1000;
};

struct SkillName {
    uint8_t usable = 0;
    std::string name;
};

struct Skills {  // 0x3A
    uint8_t form = 0;
    std::vector<SkillEntry> entries;  // one for 0xFF/0xDF, the list for the others
    std::vector<SkillName> names;     // form 0xFE (at most kSkillNameCapacity kept)
};

struct GroupText {  // 0x39
    uint32_t a = 0;
    uint32_t b = 0;
};

[[nodiscard]] bool DecodeMobileStatus(const uint8_t* msg, MobileStatus& out);
[[nodiscard]] bool DecodeAttributes(const uint8_t* msg, Attributes& out);
[[nodiscard]] bool DecodeStatPair(const uint8_t* msg, StatPair& out);
[[nodiscard]] bool DecodeSkills(const uint8_t* msg, Skills& out);
[[nodiscard]] bool DecodeDeath(const uint8_t* msg, uint8_t& action);
[[nodiscard]] bool DecodeGroupText(const uint8_t* msg, GroupText& out);
[[nodiscard]] bool DecodeCurrentOpponent(const uint8_t* msg, uint32_t& serial);

}  // namespace StatusMsg

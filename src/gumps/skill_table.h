// SkillTable: the 52 skills the client knows by number (0..51 here, 1..52 on the wire): their
// names and whether each can be used actively, a display order sorted by name, and the player's
// values, caps and locks as the server last reported them.
//
// SkillGroups: the player's own arrangement of the skills into at most 12 named groups for the
// skill window, kept per character in "skillgrp.mul".
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class SkillTable {
public:
    static constexpr int32_t kSkills = 52;
    static constexpr int32_t kNameBytes = 80;  // 79 characters and the terminator

    struct Data {
        int32_t count = 0;
        uint8_t usable[kSkills] = {};
        char name[kSkills][kNameBytes] = {};
        uint8_t order[kSkills] = {};
        uint16_t value[kSkills] = {};
        uint16_t base[kSkills] = {};
        uint8_t lock[kSkills] = {};
        uint16_t cap[kSkills] = {};
        // The names came from the server: the skill window keeps them rather than reading the
        // data files again.
        bool namesFromServer = false;
    };

    // The one table of the program.
    static Data& Get();

    // Start-up: the names from the skills data files (LoadSkillNames).
    static void Load();
    // Back to a fresh process: no names, no values.
    static void Free();
    static bool IsLoaded();

    // The server's own names (the 0xFE form of the skills message): names past the table's
    // 52 places are dropped, each name is cut to 79 bytes; the display order is sorted again.
    struct NameEntry {
        uint8_t usable = 0;
        std::string name;
    };
    static void ReplaceNames(const std::vector<NameEntry>& names);

    // One skill's numbers; numbers outside 0..51 are ignored.
    static void SetSkill(int32_t skill, uint16_t value, uint16_t base, uint8_t lock, uint16_t cap);
    // Values, bases, locks and caps back to 0 (a full list replaces them).
    static void ClearValues();

    // The name of a skill ("" for numbers outside the table).
    static const char* Name(int32_t skill);
    // True when the skill has a use button (first usable bit).
    static bool IsUsable(int32_t skill);

    // Sorts `order` by the names, byte by byte (a capital sorts before any small letter), equal
    // names keeping their skill order.
    static void SortDisplayOrder();
};

// Fills the names from the skills data records and sorts the display order.
void LoadSkillNames();

namespace SkillGroups {

constexpr int32_t kMaxGroups = 12;
constexpr int32_t kNameBytes = 17;  // 16 characters and the terminator
constexpr const char* kFileName = "skillgrp.mul";

struct Data {
    int32_t count = 1;
    char name[kMaxGroups][kNameBytes] = {};
    int32_t groupOf[SkillTable::kSkills] = {};
};

// The one arrangement of the program.
Data& Get();
// One group "Miscellaneous" holding every skill.
void SetDefaults(Data& d);

// Reads a groups file of either layout into `out`; false (and `out` left alone) for a file that
// is cut short, holds a group count outside 1..12 or a group number outside the count.
bool Parse(std::span<const uint8_t> bytes, Data& out, std::string& why);
// The first layout: count, the names of groups 1..count - 1 in 17-byte fields, 52 group numbers.
std::vector<uint8_t> Serialize(const Data& d);

// Where the groups file lives for the character that plays now: the shared copy while the
// server stores the settings, else the character's own; empty before the names are known.
std::string CharacterPath();

}  // namespace SkillGroups

// Sets the defaults, then reads the character's groups file, else the plain one; 0 when no file
// could be read (a refused file counts as none: the defaults stand).
int32_t LoadSkillGroups();
// The settings files' skill groups loader (core/settings_files.h) reloads them with LoadSkillGroups.
void InstallClientSkillGroupsLoader();
// Writes the character's groups file, else the plain one; 0 (with a report) when neither can be
// written, which leaves the groups in memory as they are.
int32_t SaveSkillGroups();

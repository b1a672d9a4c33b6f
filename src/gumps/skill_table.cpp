/*
 * Keeps two process-wide tables, the skills with their names and numbers, and the grouping of
 * those skills, and moves the grouping to and from disk. Names come either from the data file
 * records or from a list handed to ReplaceNames; both routes overwrite every slot and then sort
 * the display order again. The numbers are set separately, one skill at a time, so reloading names
 * leaves them alone. A groups file is decoded into a local copy and replaces the current
 * arrangement only once every field has passed its check.
 */
#include "gumps/skill_table.h"

#include "core/settings_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/byte_reader.h"
#include "core/char_data.h"
#include "core/data_cache.h"
#include "core/data_file_table.h"
#include "core/qx_report.h"
#include "core/settings_io.h"

namespace {

SkillTable::Data g_table;
bool g_loaded = false;

// The source needs no terminator, since the length decides how much is copied. A 100-byte name
// keeps its first 79 bytes, and the last byte of the field stays free for the zero.
void CopyName(char (&dst)[SkillTable::kNameBytes], const char* src, size_t length) {
    const size_t n = std::min<size_t>(length, SkillTable::kNameBytes - 1);
    std::memcpy(dst, src, n);
    dst[n] = 0;
    // A name with a zero inside ends there.
    dst[strnlen(dst, n)] = 0;
}

}  // namespace

SkillTable::Data& SkillTable::Get() { return g_table; }

void SkillTable::Load() {
    LoadSkillNames();
    g_loaded = true;
}

void SkillTable::Free() {
    g_table = Data{};
    g_loaded = false;
}

bool SkillTable::IsLoaded() { return g_loaded; }

void SkillTable::ReplaceNames(const std::vector<NameEntry>& names) {
    Data& t = g_table;
    const size_t n = std::min<size_t>(names.size(), kSkills);
    // The loop runs over all 52 slots, not just the names given, so a shorter list leaves no old
    // name behind: with 3 names, slots 3 to 51 become empty and unusable.
    for (size_t i = 0; i < size_t(kSkills); ++i) {
        if (i < n) {
            t.usable[i] = names[i].usable;
            CopyName(t.name[i], names[i].name.data(), names[i].name.size());
        } else {
            t.usable[i] = 0;
            t.name[i][0] = 0;
        }
    }
    t.count = int32_t(n);
    t.namesFromServer = true;
    SortDisplayOrder();
}

void SkillTable::SetSkill(int32_t skill, uint16_t value, uint16_t base, uint8_t lock, uint16_t cap) {
    if (skill < 0 || skill >= kSkills) return;
    g_table.value[skill] = value;
    g_table.base[skill] = base;
    g_table.lock[skill] = lock;
    g_table.cap[skill] = cap;
}

void SkillTable::ClearValues() {
    std::fill(std::begin(g_table.value), std::end(g_table.value), uint16_t(0));
    std::fill(std::begin(g_table.base), std::end(g_table.base), uint16_t(0));
    std::fill(std::begin(g_table.lock), std::end(g_table.lock), uint8_t(0));
    std::fill(std::begin(g_table.cap), std::end(g_table.cap), uint16_t(0));
}

const char* SkillTable::Name(int32_t skill) {
    if (skill < 0 || skill >= kSkills) return "";
    return g_table.name[skill];
}

bool SkillTable::IsUsable(int32_t skill) { return skill >= 0 && skill < kSkills && (g_table.usable[skill] & 1) != 0; }

void SkillTable::SortDisplayOrder() {
    Data& t = g_table;
    const int32_t count = std::clamp(t.count, 0, kSkills);
    // The order is rebuilt from the identity before sorting, and only the first count entries are
    // sorted. With a count of 3, positions 3 to 51 simply hold their own skill numbers.
    for (int32_t k = 0; k < kSkills; ++k) t.order[k] = uint8_t(k);
    // A stable sort by unsigned byte comparison: equal names keep their skill order.
    std::stable_sort(t.order, t.order + count, [&](uint8_t a, uint8_t b) {
        return std::strcmp(t.name[a], t.name[b]) < 0;  // strcmp compares as unsigned char
    });
}

void LoadSkillNames() {
    SkillTable::Data& t = SkillTable::Get();
    for (int32_t i = 0; i < SkillTable::kSkills; ++i) {
        int32_t length = 0, extra = 0;
        const uint8_t* record = CDHDCache::GetCacheItem(DF_SKILLSIDX, DF_SKILLS, i, &length, &extra);
        // A record without data leaves an empty name but still counts as a skill, because count is
        // set to the full 52 below. Empty names sort ahead of all others in the display order.
        if (record == nullptr || length <= 0) {
            t.usable[i] = 0;
            t.name[i][0] = 0;
            continue;
        }
        t.usable[i] = record[0];
        // The first byte of the record holds the flags, so the name is one byte shorter than the
        // record; a one-byte record gives an empty name.
        CopyName(t.name[i], reinterpret_cast<const char*>(record + 1), size_t(length - 1));
    }
    t.count = SkillTable::kSkills;
    t.namesFromServer = false;
    SkillTable::SortDisplayOrder();
}

// ---------------------------------------------------------------------------------------------

namespace SkillGroups {

namespace {
Data g_groups;
constexpr int32_t kWideLayout = -1;
constexpr size_t kWideNameBytes = 34;  // 17 UTF-16 characters
}  // namespace

Data& Get() { return g_groups; }

void SetDefaults(Data& d) {
    d = Data{};
    d.count = 1;
    std::snprintf(d.name[0], kNameBytes, "%s", "Miscellaneous");
}

// A first value of 0xFFFFFFFF reads as -1 and marks the wide layout, whose real count follows.
// With 3 groups the plain layout takes 4 + 2 * 17 + 52 * 4 = 246 bytes, the wide one 8 + 2 * 34 +
// 208 = 284. Bytes beyond that are not looked at.
bool Parse(std::span<const uint8_t> bytes, Data& out, std::string& why) {
    ByteReader r(bytes);
    int32_t count = int32_t(r.readU32LE());
    const bool wide = r.ok() && count == kWideLayout;
    if (wide) count = int32_t(r.readU32LE());
    if (!r.ok()) {
        why = "no group count";
        return false;
    }
    // This must come before the names are read, as count bounds the writes into the 12 name
    // fields.
    if (count < 1 || count > kMaxGroups) {
        why = "group count " + std::to_string(count) + " outside 1..12";
        return false;
    }
    Data d;
    // Group 0 has no name in the file, so its name comes from the defaults; the loop below starts
    // at 1.
    SetDefaults(d);
    d.count = count;
    for (int32_t g = 1; g < count; ++g) {
        std::span<const uint8_t> field;
        if (!r.tryReadBytes(wide ? kWideNameBytes : size_t(kNameBytes), field)) {
            why = "cut short in the group names";
            return false;
        }
        for (int32_t c = 0; c < kNameBytes - 1; ++c)
            d.name[g][c] = char(wide ? field[size_t(c) * 2] : field[size_t(c)]);
        d.name[g][kNameBytes - 1] = 0;
        d.name[g][strnlen(d.name[g], kNameBytes - 1)] = 0;
    }
    for (int32_t s = 0; s < SkillTable::kSkills; ++s) {
        const int32_t group = int32_t(r.readU32LE());
        if (!r.ok()) {
            why = "cut short in the group numbers";
            return false;
        }
        // A stored number above 0x7FFFFFFF turns negative in the conversion, which the first test
        // catches.
        if (group < 0 || group >= count) {
            why = "skill " + std::to_string(s) + " in group " + std::to_string(group) + " of " + std::to_string(count);
            return false;
        }
        d.groupOf[s] = group;
    }
    out = d;
    return true;
}

std::vector<uint8_t> Serialize(const Data& d) {
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    // Keeps the written count within the range Parse accepts and the loop inside the name array.
    const int32_t count = std::clamp(d.count, 1, kMaxGroups);
    u32(uint32_t(count));
    for (int32_t g = 1; g < count; ++g) {
        const size_t n = strnlen(d.name[g], kNameBytes - 1);
        // Pads with zeros after the name's end, so leftover bytes behind the terminator do not
        // reach the file.
        for (size_t c = 0; c < size_t(kNameBytes); ++c) out.push_back(c < n ? uint8_t(d.name[g][c]) : 0);
    }
    for (int32_t s = 0; s < SkillTable::kSkills; ++s) u32(uint32_t(d.groupOf[s]));
    return out;
}

std::string CharacterPath() { return CharacterCopyPath(kFileName); }

}  // namespace SkillGroups

namespace {

// Reads one candidate file; true when it was read and accepted.
bool ReadGroupsFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (path.empty() || !settings_io::Load(path, bytes)) return false;
    std::string why;
    if (!SkillGroups::Parse(bytes, SkillGroups::Get(), why)) {
        QXReport::warning("LoadSkillGroups: '%s' refused (%s); the default groups stand.\n", path.c_str(), why.c_str());
        // Parse leaves its output alone on failure, so the defaults are set here explicitly.
        SkillGroups::SetDefaults(SkillGroups::Get());
        return false;
    }
    return true;
}

}  // namespace

int32_t LoadSkillGroups() {
    SkillGroups::SetDefaults(SkillGroups::Get());
    const std::string own = SkillGroups::CharacterPath();
    // The character's own file when it can be opened; the plain one when it cannot.
    if (!own.empty() && settings_io::Exists(own)) return ReadGroupsFile(own) ? 1 : 0;
    return ReadGroupsFile(SkillGroups::kFileName) ? 1 : 0;
}

int32_t SaveSkillGroups() {
    const std::vector<uint8_t> bytes = SkillGroups::Serialize(SkillGroups::Get());
    const std::string own = SkillGroups::CharacterPath();
    // A failed write to the character's file falls through to the plain one, so 1 means that
    // either of them was written.
    if (!own.empty() && settings_io::FolderOfExists(own) && settings_io::WriteAtomic(own, bytes.data(), bytes.size()))
        return 1;
    if (settings_io::WriteAtomic(SkillGroups::kFileName, bytes.data(), bytes.size())) return 1;
    // The groups stay as they are in memory; the next save tries again.
    QXReport::warning("SaveSkillGroups: cannot open file '%s' for writing.\n", SkillGroups::kFileName);
    return 0;
}

namespace {

class ClientSkillGroupsLoader final : public SkillGroupsLoader {
public:
    void Load() override { LoadSkillGroups(); }
};

ClientSkillGroupsLoader g_skillGroupsLoader;

}  // namespace

void InstallClientSkillGroupsLoader() { SkillGroupsLoader::Install(g_skillGroupsLoader); }

/*
 * Holds the spell data and answers questions about a spell by its id, and sends the client's spell
 * requests to the server. Names, words and reagents come from a map that startup fills, while
 * circle, mana, skill, icon and text numbers are worked out from the id ranges and so do not
 * depend on it. Casting takes one of two message forms, chosen by the content features. In the
 * other direction, a spellbook content message is unpacked into the book object and the open book
 * windows are refreshed.
 */
#include "world/spell_table.h"

#include <cstdio>
#include <map>

#include "core/qx_report.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/content_features.h"
#include "world/world_windows.h"
#include "world/world_wire.h"

namespace {

// One spell as written in the source table. The ids fall into three blocks, 1..64, 101..116 and
// 201..210, and reagents are separated by line breaks within one string.
struct Row {
    int32_t id;
    const char* name;
    const char* reagents;
    const char* words;
};

// clang-format off
constexpr Row kRows[] = {
    {1, "Clumsy", "Bloodmoss\nNightshade", "Uus Jux"},
    {2, "Create Food", "Garlic\nGinseng\nMandrake Root", "In Mani Ylem"},
    {3, "Feeblemind", "Ginseng\nNightshade", "Rel Wis"},
    {4, "Heal", "Garlic\nGinseng\nSpiders' Silk", "In Mani"},
    {5, "Magic Arrow", "Sulfurous Ash", "In Por Ylem"},
    {6, "Night Sight", "Spiders' Silk\nSulfurous Ash", "In Lor"},
    {7, "Reactive Armor", "Garlic\nSpiders' Silk\nSulfurous Ash", "Flam Sanct"},
    {8, "Weaken", "Garlic\nNightshade", "Des Mani"},
    {9, "Agility", "Bloodmoss\nMandrake Root", "Ex Uus"},
    {10, "Cunning", "Mandrake Root\nNightshade", "Uus Wis"},
    {11, "Cure", "Garlic\nGinseng", "An Nox"},
    {12, "Harm", "Nightshade\nSpiders' Silk", "An Mani"},
    {13, "Magic Trap", "Garlic\nSpiders' Silk\nSulfurous Ash", "In Jux"},
    {14, "Magic Untrap", "Bloodmoss\nSulfurous Ash", "An Jux"},
    {15, "Protection", "Garlic\nGinseng\nSulfurous Ash", "Uus Sanct"},
    {16, "Strength", "Mandrake Root\nNightshade", "Uus Mani"},
    {17, "Bless", "Garlic\nMandrake Root", "Rel Sanct"},
    {18, "Fireball", "Black Pearl", "Vas Flam"},
    {19, "Magic Lock", "Bloodmoss\nGarlic\nSulfurous Ash", "An Por"},
    {20, "Poison", "Nightshade", "In Nox"},
    {21, "Telekinesis", "Bloodmoss\nMandrake Root", "Ort Por Ylem"},
    {22, "Teleport", "Bloodmoss\nMandrake Root", "Rel Por"},
    {23, "Unlock", "Bloodmoss\nSulfurous Ash", "Ex Por"},
    {24, "Wall of Stone", "Bloodmoss\nGarlic", "In Sanct Ylem"},
    {25, "Arch Cure", "Garlic\nGinseng\nMandrake Root", "Vas An Nox"},
    {26, "Arch Protection", "Garlic\nGinseng\nMandrake Root\nSulfurous Ash", "Vas Uus Sanct"},
    {27, "Curse", "Garlic\nNightshade\nSulfurous Ash", "Des Sanct"},
    {28, "Fire Field", "Black Pearl\nSpiders' Silk\nSulfurous Ash", "In Flam Grav"},
    {29, "Greater Heal", "Garlic\nGinseng\nMandrake Root\nSpiders' Silk", "In Vas Mani"},
    {30, "Lightning", "Mandrake Root\nSulfurous Ash", "Por Ort Grav"},
    {31, "Mana Drain", "Black Pearl\nMandrake Root\nSpiders' Silk", "Ort Rel"},
    {32, "Recall", "Black Pearl\nBloodmoss\nMandrake Root", "Kal Ort Por"},
    {33, "Blade Spirits", "Black Pearl\nMandrake Root\nNightshade", "In Jux Hur Ylem"},
    {34, "Dispel Field", "Black Pearl\nGarlic\nSpiders' Silk\nSulfurous Ash", "An Grav"},
    {35, "Incognito", "Bloodmoss\nGarlic\nNightshade", "Kal In Ex"},
    {36, "Magic Reflection", "Garlic\nMandrake Root\nSpiders' Silk", "In Jux Sanct"},
    {37, "Mind Blast", "Black Pearl\nMandrake Root\nNightshade\nSulfurous Ash", "Por Corp Wis"},
    {38, "Paralyze", "Garlic\nMandrake Root\nSpiders' Silk", "An Ex Por"},
    {39, "Poison Field", "Black Pearl\nNightshade\nSpiders' Silk", "In Nox Grav"},
    {40, "Summ. Creature", "Bloodmoss\nMandrake Root\nSpiders' Silk", "Kal Xen"},
    {41, "Dispel", "Garlic\nMandrake Root\nSulfurous Ash", "An Ort"},
    {42, "Energy Bolt", "Black Pearl\nNightshade", "Corp Por"},
    {43, "Explosion", "Bloodmoss\nMandrake Root", "Vas Ort Flam"},
    {44, "Invisibility", "Bloodmoss\nNightshade", "An Lor Xen"},
    {45, "Mark", "Black Pearl\nBloodmoss\nMandrake Root", "Kal Por Ylem"},
    {46, "Mass Curse", "Garlic\nMandrake Root\nNightshade\nSulfurous Ash", "Vas Des Sanct"},
    {47, "Paralyze Field", "Black Pearl\nGinseng\nSpiders' Silk", "In Ex Grav"},
    {48, "Reveal", "Bloodmoss\nSulfurous Ash", "Wis Quas"},
    {49, "Chain Lightning", "Black Pearl\nBloodmoss\nMandrake Root\nSulfurous Ash", "Vas Ort Grav"},
    {50, "Energy Field", "Black Pearl\nMandrake Root\nSpiders' Silk\nSulfurous Ash", "In Sanct Grav"},
    {51, "Flame Strike", "Spiders' Silk\nSulfurous Ash", "Kal Vas Flam"},
    {52, "Gate Travel", "Black Pearl\nMandrake Root\nSulfurous Ash", "Vas Rel Por"},
    {53, "Mana Vampire", "Black Pearl\nBloodmoss\nMandrake Root\nSpiders' Silk", "Ort Sanct"},
    {54, "Mass Dispel", "Black Pearl\nGarlic\nMandrake Root\nSulfurous Ash", "Vas An Ort"},
    {55, "Meteor Swarm", "Bloodmoss\nMandrake Root\nSpiders' Silk\nSulfurous Ash", "Flam Kal Des Ylem"},
    {56, "Polymorph", "Bloodmoss\nMandrake Root\nSpiders' Silk", "Vas Ylem Rel"},
    {57, "Earthquake", "Bloodmoss\nGinseng\nMandrake Root\nSulfurous Ash", "In Vas Por"},
    {58, "Energy Vortex", "Black Pearl\nBloodmoss\nMandrake Root\nNightshade", "Vas Corp Por"},
    {59, "Resurrection", "Bloodmoss\nGarlic\nGinseng", "An Corp"},
    {60, "Air Elemental", "Bloodmoss\nMandrake Root\nSpiders' Silk", "Kal Vas Xen Hur"},
    {61, "Summon Daemon", "Bloodmoss\nMandrake Root\nSpiders' Silk\nSulfurous Ash", "Kal Vas Xen Corp"},
    {62, "Earth Elemental", "Bloodmoss\nMandrake Root\nSpiders' Silk", "Kal Vas Xen Ylem"},
    {63, "Fire Elemental", "Bloodmoss\nMandrake Root\nSpiders' Silk\nSulfurous Ash", "Kal Vas Xen Flam"},
    {64, "Water Elemental", "Bloodmoss\nMandrake Root\nSpiders' Silk", "Kal Vas Xen Aqua"},
    {101, "Animate Dead", "Daemon Blood\nGrave Dust", "Uus Corp"},
    {102, "Blood Oath", "Daemon Blood", "In Jux Mani Xen"},
    {103, "Corpse Skin", "Batwing\nGrave Dust", "In Agle Corp Ylem"},
    {104, "Curse Weapon", "Pig Iron", "An Sanct Gra Char"},
    {105, "Evil Omen", "Batwing\nNox Crystal", "Pas Tym An Sanct"},
    {106, "Horrific Beast", "Batwing\nDaemon Blood", "Rel Xen Vas Bal"},
    {107, "Lich Form", "Daemon Blood\nGrave Dust\nNox Crystal", "Rel Xen Corp Ort"},
    {108, "Mind Rot", "Batwing\nDaemon Blood\nPig Iron", "Wis An Ben"},
    {109, "Pain Spike", "Grave Dust\nPig Iron", "In Sar"},
    {110, "Poison Strike", "Nox Crystal", "In Vas Nox"},
    {111, "Strangle", "Daemon Blood\nNox Crystal", "In Bal Nox"},
    {112, "Summon Familiar", "Batwing\nDaemon Blood\nGrave Dust", "Kal Xen Bal"},
    {113, "Vampiric Embrace", "Batwing\nNox Crystal\nPig Iron", "Rel Xen An Sanct"},
    {114, "Vengeful Spirit", "Batwing\nGrave Dust\nPig Iron", "Kal Xen Bal Beh"},
    {115, "Wither", "Grave Dust\nNox Crystal\nPig Iron", "Kal Vas An Flam"},
    {116, "Wraith Form", "Nox Crystal\nPig Iron", "Rel Xen Um"},
    {201, "Cleanse by Fire", "", "Expor Flamus"},
    {202, "Close Wounds", "", "Obsu Vulni"},
    {203, "Consecrate Weapon", "", "Consecrus Arma"},
    {204, "Dispel Evil", "", "Dispiro Veskar"},
    {205, "Divine Fury", "", "Divinum Furis"},
    {206, "Enemy of One", "", "Forul Solum"},
    {207, "Holy Light", "", "Augus Luminos"},
    {208, "Noble Sacrifice", "", "Dium Prostra"},
    {209, "Remove Curse", "", "Extermo Vomica"},
    {210, "Sacred Journey", "", "Sanctum Viatas"},
};
// clang-format on
static_assert(std::size(kRows) == SpellTable::kSpellCount);

// Created on first use and ordered by id, which is what gives GetSpellIdByIndex its order. An
// empty map also means that startup has not run.
std::map<int32_t, SpellInfo>& Table() {
    static std::map<int32_t, SpellInfo> table;
    return table;
}

// -1 means that no cast has been remembered.
int32_t g_lastSpell = -1;

// The pointer refers into the map and is good until shutdown clears it.
const SpellInfo* Find(int32_t id) {
    auto it = Table().find(id);
    return it == Table().end() ? nullptr : &it->second;
}

// These three range tests guard the array lookups below: each array has exactly one value per id
// in its range, so widening a range means extending its arrays too.
bool IsMagery(int32_t id) { return id >= 1 && id <= 64; }
bool IsNecromancy(int32_t id) { return id >= 101 && id <= 116; }
bool IsChivalry(int32_t id) { return id >= 201 && id <= 210; }

void SendTextCommand(uint8_t type, const char* text) { GetWorldWire().TextCommand(type, text); }

}  // namespace

namespace SpellTable {

void startup() {
    // A second call changes nothing, so startup can be repeated without a shutdown in between.
    if (!Table().empty()) return;
    for (const Row& r : kRows) Table().emplace(r.id, SpellInfo{r.name, r.reagents, r.words});
}

void shutdown() { Table().clear(); }

bool isStarted() { return !Table().empty(); }

}  // namespace SpellTable

int32_t GetSpellCount() { return static_cast<int32_t>(Table().size()); }

int32_t GetSpellIdByIndex(int32_t n) {
    // Before startup the count is 0, so every index gives 0, which is no spell's id.
    if (n < 0 || n >= GetSpellCount()) return 0;
    auto it = Table().begin();
    // A map iterator moves one step at a time, so the cost grows with n. Index 0 is spell 1, index
    // 64 is 101 because the ids jump after 64, and index 80 is 201.
    std::advance(it, n);
    return it->first;
}

// An unknown id, or any id before startup, yields the text "Bad Spell" rather than an empty
// result. The words and reagents lookups do the same.
std::string GetSpellName(int32_t id) {
    const SpellInfo* s = Find(id);
    return s ? s->name : "Bad Spell";
}

std::string GetSpellWords(int32_t id) {
    const SpellInfo* s = Find(id);
    return s ? s->words : "Bad Spell";
}

std::string GetSpellReagents(int32_t id) {
    const SpellInfo* s = Find(id);
    return s ? s->reagents : "Bad Spell";
}

int32_t GetSpellCircle(int32_t id) {
    // Eight spells to a circle: 8 gives 7 / 8 + 1 = 1, 9 gives 2 and 64 gives 8.
    if (IsMagery(id)) return (id - 1) / 8 + 1;
    if (IsNecromancy(id)) return (id - 101) / 8 + 1;
    // Groups of five here, so 201..205 give 1 and 206..210 give 2. The 101 block above is split by
    // eight, with 109 starting its second group.
    if (IsChivalry(id)) return (id - 201) / 5 + 1;
    return 1;
}

// Each block of ids maps to a run of consecutive gumps: 1 gives 2240, 101 gives 20480 and 201
// gives 20736. An id outside the blocks gives 0.
int32_t GetSpellIconGump(int32_t id) {
    if (IsMagery(id)) return id + 2239;
    if (IsNecromancy(id)) return id + 20379;
    if (IsChivalry(id)) return id + 20535;
    return 0;
}

// Offsets work as for the icons, with another base for each block: 1 gives 3002011, 101 gives
// 1060509 and 201 gives 1060585.
int32_t GetSpellNameCliloc(int32_t id) {
    if (IsMagery(id)) return id + 3002010;
    if (IsNecromancy(id)) return id + 1060408;
    if (IsChivalry(id)) return id + 1060384;
    return 0;
}

int32_t GetSpellMana(int32_t id) {
    if (IsMagery(id)) {
        // Mana depends only on the circle: spell 29 is in circle 28 / 8 + 1 = 4 and costs 11. The
        // circle is 1..8 for these ids, so the index stays within the array.
        static constexpr int32_t kByCircle[8] = {4, 6, 9, 11, 14, 20, 40, 50};
        return kByCircle[GetSpellCircle(id) - 1];
    }
    if (IsNecromancy(id)) {
        // One cost per spell, in id order: 111 reads index 10 and costs 29.
        static constexpr int32_t kMana[16] = {23, 13, 11, 7, 11, 11, 23, 17, 5, 17, 29, 17, 23, 41, 23, 17};
        return kMana[id - 101];
    }
    if (IsChivalry(id)) {
        static constexpr int32_t kMana[10] = {10, 10, 10, 15, 15, 20, 15, 20, 20, 20};
        return kMana[id - 201];
    }
    return 0;
}

// Only ids 201..210 have a tithing cost; 208 and 210 differ from the usual 10.
int32_t GetSpellTithing(int32_t id) {
    if (!IsChivalry(id)) return 0;
    if (id == 208) return 30;
    if (id == 210) return 20;
    return 10;
}

// Ids 1..64 give 0 here, the same as unknown ids, so 0 does not tell a caller that the spell
// exists. Spell 113 reads index 12 and gives 99.
int32_t GetSpellMinSkill(int32_t id) {
    if (IsNecromancy(id)) {
        static constexpr int32_t kSkill[16] = {40, 20, 20, 0, 20, 40, 70, 30, 20, 50, 65, 30, 99, 80, 60, 20};
        return kSkill[id - 101];
    }
    if (IsChivalry(id)) {
        static constexpr int32_t kSkill[10] = {5, 0, 15, 35, 25, 45, 55, 65, 5, 15};
        return kSkill[id - 201];
    }
    return 0;
}

// Two graphics share type 1. Types 2 and 3 run against the graphic numbers, 8787 before 8786, so
// the type cannot be had by subtraction. 0 means the graphic is not a known spellbook.
int32_t GetSpellbookType(uint16_t graphic) {
    switch (graphic) {
    case 3643:
    case 3834: return 1;
    case 8787: return 2;
    case 8786: return 3;
    default: return 0;
    }
}

// Every type other than 1, including 0, gets 2.
int32_t GetSpellbookPageSize(int32_t type) { return type == 1 ? 8 : 2; }

// A plain offset from a base number; n is not checked, so the caller keeps it within the range of
// texts that exist.
int32_t GetSpellbookTooltipCliloc(int32_t n) { return 1061289 + n; }

void CastSpell(int32_t id, uint32_t spellbook, int32_t remember) {
    // With newer content the id and book go out as numbers in their own message, and the spell is
    // remembered if asked. Older content uses the text commands below.
    if (GetContentFeatures().NewerContent()) {
        GetWorldWire().CastSpell(id, spellbook);
        if (remember) g_lastSpell = id;
        return;
    }
    // Two 32-bit numbers take at most 11 characters each, so with the space and the terminator the
    // longest text needs 24 of the 32 bytes.
    char text[32];
    if (spellbook != 0) {
        // The book is printed as a signed decimal number: spell 29 from book 0x40000001 gives "29
        // 1073741825". Without a book a different command carries the id alone.
        std::snprintf(text, sizeof text, "%d %d", id, static_cast<int32_t>(spellbook));
        SendTextCommand(0x27, text);
    } else {
        std::snprintf(text, sizeof text, "%d", id);
        SendTextCommand(0x56, text);
    }
}

int32_t GetLastSpell() { return g_lastSpell; }

// Puts back the starting value, so that a cast remembered earlier is no longer reported.
void ResetLastSpell() { g_lastSpell = -1; }

void RequestOpenSpellbook(int32_t type) {
    static const char* const kTexts[3] = {"1", "2", "3"};
    // The accepted types are the non-zero results of GetSpellbookType; anything else sends nothing
    // and keeps the array index within 0..2.
    if (type < 1 || type > 3) return;
    SendTextCommand(0x43, kTexts[type - 1]);
}

// `bits` must point to 8 readable bytes, one flag per spell and 64 in all, counted from
// `firstSpell` with the lowest bit of each byte first.
void HandleSpellbookContent(uint32_t serial, uint16_t firstSpell, const uint8_t bits[8]) {
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    // The kind check has to come before the cast below, which does no checking of its own. Content
    // for an unknown serial or another kind of object is dropped.
    if (!obj || !obj->IsSpellbook()) return;
    auto* book = static_cast<CSpellbookObj*>(obj);
    // The message carries the whole content, so the old list is replaced and not added to. With
    // firstSpell 101, bit 2 of byte 1 gives 101 + 8 + 2 = 111, and the ids end up in rising order.
    book->spellIds.clear();
    for (int32_t i = 0; i < 8; ++i)
        for (int32_t j = 0; j < 8; ++j)
            if (bits[i] & (1u << j)) book->spellIds.push_back(int32_t{firstSpell} + 8 * i + j);
    // Done last, so that the windows are refreshed with the finished list.
    ContainerWindows::Current().RefreshSpellbooks();
}

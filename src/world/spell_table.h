// The spells the client knows by number: names, reagents and words of power from a table built
// at start-up, and the circle, mana, tithing, minimum skill, icon and text numbers by fixed rules
// over three id ranges (1-64 in eight circles of eight, 101-116, 201-210). Also the spellbook
// types by item graphic, and the cast and open-book requests to the server.
#pragma once
#include <cstdint>
#include <string>

class CSpellbookObj;

struct SpellInfo {
    std::string name;
    std::string reagents;  // one per line, separated by line feeds; may be empty
    std::string words;     // words of power
};

namespace SpellTable {
constexpr int32_t kSpellCount = 90;
// Fills the table (once; a second call changes nothing) and empties it.
void startup();
void shutdown();
bool isStarted();
}  // namespace SpellTable

int32_t GetSpellCount();
// The n-th id in ascending order; 0 when n is not below the count.
int32_t GetSpellIdByIndex(int32_t n);
// The row's field, or "Bad Spell" for an id the table lacks.
std::string GetSpellName(int32_t id);
std::string GetSpellWords(int32_t id);
std::string GetSpellReagents(int32_t id);

int32_t GetSpellCircle(int32_t id);
int32_t GetSpellIconGump(int32_t id);
int32_t GetSpellNameCliloc(int32_t id);
int32_t GetSpellMana(int32_t id);
int32_t GetSpellTithing(int32_t id);
int32_t GetSpellMinSkill(int32_t id);

// 1 (spells 1-64), 2 (101-116), 3 (201-210) or 0: not a spellbook.
int32_t GetSpellbookType(uint16_t graphic);
int32_t GetSpellbookPageSize(int32_t type);
int32_t GetSpellbookTooltipCliloc(int32_t n);

// Sends the cast request; with `remember` (newer form only) the id becomes the last spell.
void CastSpell(int32_t id, uint32_t spellbook, int32_t remember);
// The last spell cast, -1 when none.
int32_t GetLastSpell();
void ResetLastSpell();
// Asks the server to open the book of a type 1-3; other types send nothing.
void RequestOpenSpellbook(int32_t type);

// The spellbook content sub-command of 0xBF: the book's spells from a first id and 64 bits.
void HandleSpellbookContent(uint32_t serial, uint16_t firstSpell, const uint8_t bits[8]);

/*
 * Maps weapon graphics to their primary and secondary abilities and holds two pieces of state: the
 * graphic of the weapon in hand and the selected ability. UpdateCurrentWeapon refreshes the first
 * from the player's layers and redraws the ability books and icons when it changes; the
 * current-ability getters look the answer up from it on each call. SetWeaponAbility changes the
 * selection, redraws the icons and informs the server, while ClearWeaponAbility changes it without
 * sending. Ability numbers run from 1 to 13, so array access subtracts one and 0 is free to mean
 * none.
 */
#include "windows/weapon_ability.h"

#include <algorithm>
#include <initializer_list>

#include "net/network.h"
#include "net/property_messages.h"
#include "windows/icon_gump.h"
#include "windows/spellbook_gump.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using WeaponAbility::kAbilityCount;

constexpr const char* kNames[kAbilityCount] = {"Armor Ignore",    "Bleed Attack", "Concussion Blow", "Crushing Blow",
                                               "Disarm",          "Dismount",     "Double Strike",   "Infecting",
                                               "Mortal Strike",   "Moving Shot",  "Paralyzing Blow", "Shadow Strike",
                                               "Whirlwind Attack"};
// These three bases lie one below the entry of ability 1, so the ability number is added
// unchanged: the icon of ability 1 is 20991 + 1 = 20992.
constexpr int32_t kNameCliloc = 1028837;
constexpr int32_t kPageCliloc = 1061692;
constexpr int32_t kIconBase = 20991;
// Used for graphics that no table row covers, including 0 for empty hands: Disarm as primary,
// Paralyzing Blow as secondary.
constexpr int32_t kDefaultPrimary = 5;
constexpr int32_t kDefaultSecondary = 11;
constexpr uint16_t kAbilityCommand = 0x19;

// Both ends belong to the range; a single graphic has first equal to last.
struct Range {
    uint16_t first, last;
};
// An initializer_list does not own its elements. The rows work because the tables live at
// namespace scope, so their element arrays last as long as the program.
struct AbilityRanges {
    int32_t ability;
    std::initializer_list<Range> ranges;
};

// Abilities 5 and 9 have no row here. Ability 5 is still reached as the fallback, so a graphic
// missing from this table silently becomes Disarm.
const AbilityRanges kPrimary[] = {
    {1,
     {{3907, 3908},
      {3936, 3939},
      {5039, 5040},
      {5047, 5048},
      {5120, 5121},
      {5180, 5181},
      {9917, 9917},
      {9922, 9922},
      {9927, 9927},
      {9932, 9932}}},
    {2, {{3719, 3720}, {3778, 3779}, {3909, 3912}, {5124, 5125}, {5184, 5185}, {9914, 9914}, {9924, 9924}}},
    {3, {{3919, 3920}, {3932, 3933}, {5112, 5113}}},
    {4,
     {{3713, 3714},
      {3913, 3914},
      {3934, 3935},
      {4020, 4021},
      {5049, 5050},
      {5091, 5092},
      {5126, 5127},
      {5178, 5179},
      {9916, 9916},
      {9926, 9926}}},
    {6, {{3570, 3573}, {9920, 9920}, {9930, 9930}}},
    {7,
     {{3717, 3718},
      {3721, 3722},
      {3915, 3916},
      {5045, 5046},
      {5118, 5119},
      {5186, 5187},
      {9919, 9919},
      {9921, 9921},
      {9923, 9923},
      {9929, 9929},
      {9931, 9931},
      {9933, 9933}}},
    {8, {{3921, 3922}, {5110, 5111}}},
    {10, {{5116, 5117}}},
    {11, {{3917, 3918}, {5041, 5042}, {9915, 9915}, {9918, 9918}, {9925, 9925}, {9928, 9928}}},
    {12, {{3780, 3781}, {5043, 5044}, {5122, 5123}}},
    {13, {{3568, 3569}, {5114, 5115}, {5176, 5177}, {5182, 5183}}},
};

// Read independently of the primary table, so a weapon needs an entry in each: 3935 is in row 4
// there and in row 1 here, giving Crushing Blow and Armor Ignore. Abilities 7 and 11 have no row,
// 11 being the fallback.
const AbilityRanges kSecondary[] = {
    {1, {{3934, 3935}, {5118, 5119}}},
    {2, {{5039, 5040}, {5114, 5115}, {5126, 5127}}},
    {3,
     {{3721, 3722}, {3911, 3912}, {3936, 3937}, {5047, 5048}, {5178, 5179}, {5182, 5183}, {9920, 9920}, {9930, 9930}}},
    {4, {{5176, 5177}}},
    {5,
     {{3570, 3573}, {3713, 3714}, {3717, 3718}, {3780, 3781}, {3907, 3908}, {3932, 3933}, {5110, 5111}, {5124, 5125}}},
    {6, {{3719, 3720}, {3913, 3914}, {3917, 3918}, {5043, 5044}, {5116, 5117}, {9917, 9917}, {9927, 9927}}},
    {8, {{3778, 3779}, {5120, 5121}, {9918, 9919}, {9928, 9929}}},
    {9,
     {{3909, 3910},
      {3919, 3920},
      {5041, 5042},
      {5122, 5123},
      {5180, 5181},
      {9915, 9916},
      {9921, 9921},
      {9925, 9926},
      {9931, 9931}}},
    {10, {{9922, 9923}, {9932, 9933}}},
    {12, {{3921, 3922}, {4020, 4021}, {5091, 5092}, {5184, 5187}}},
    {13, {{3915, 3916}}},
};

// Only the first `count` entries are meant; the rest of the array is zero filled.
struct Examples {
    int32_t count;
    uint16_t weapons[11];
};
// Indexed by ability number minus one. The 0 that ends the rows of abilities 5 and 11 is counted
// as an entry: it is the graphic used for empty hands, and these two are the fallback abilities.
const Examples kExamples[kAbilityCount] = {
    {10, {3908, 5048, 3935, 5119, 9927, 5181, 5040, 5121, 3939, 9932}},
    {10, {3779, 5115, 3912, 3910, 5185, 9924, 5127, 5040, 3720, 5125}},
    {9, {5048, 3912, 5183, 5179, 3933, 5113, 3722, 9930, 3920}},
    {10, {5050, 3914, 3935, 3714, 5092, 5179, 5127, 5177, 9926, 4021}},
    {9, {5111, 3718, 3781, 3908, 3573, 3714, 3933, 5125, 0}},
    {8, {3918, 3914, 9927, 3573, 5044, 3720, 9930, 5117}},
    {9, {3718, 5187, 3916, 5046, 5119, 9931, 3722, 9929, 9933}},
    {6, {5111, 3779, 3922, 9928, 5121, 9929}},
    {8, {3910, 9925, 9931, 5181, 9926, 5123, 3920, 5042}},
    {3, {5117, 9932, 9933}},
    {11, {5050, 3918, 5046, 9924, 9925, 5113, 3569, 9928, 3939, 5042, 0}},
    {8, {3781, 5187, 5185, 5092, 5044, 3922, 5123, 4021}},
    {5, {5115, 5183, 3916, 5177, 3569}},
};

// The first matching row wins, so if ranges of two rows overlapped, the row order would decide.
int32_t Lookup(const AbilityRanges* table, size_t n, uint16_t graphic, int32_t fallback) {
    for (size_t i = 0; i < n; ++i)
        for (const Range& r : table[i].ranges)
            if (graphic >= r.first && graphic <= r.last) return table[i].ability;
    return fallback;
}

// 0 stands for no weapon here and for no selection below.
uint16_t g_weapon = 0;
int32_t g_selected = 0;

bool InRange(int32_t n) { return n >= 1 && n <= kAbilityCount; }

// Only the icons; UpdateCurrentWeapon redraws the books itself.
void RedrawShows() { RedrawAbilityIcons(); }

}  // namespace

namespace WeaponAbility {

const char* GetAbilityName(int32_t n) { return InRange(n) ? kNames[n - 1] : "Invalid"; }
// A number out of range gets the text of ability 1, and GetAbilityIcon does the same, so callers
// receive a usable id in either case.
int32_t GetAbilityCliloc(int32_t n) { return kNameCliloc + (InRange(n) ? n : 1); }
int32_t GetAbilityIcon(int32_t n) { return kIconBase + (InRange(n) ? n : 1); }
// Unlike its neighbours this adds the number unchecked, so the caller must pass 1 to 13.
int32_t GetAbilityPageCliloc(int32_t n) { return kPageCliloc + n; }
int32_t GetPrimaryAbility(uint16_t g) { return Lookup(kPrimary, std::size(kPrimary), g, kDefaultPrimary); }
int32_t GetSecondaryAbility(uint16_t g) { return Lookup(kSecondary, std::size(kSecondary), g, kDefaultSecondary); }

int32_t GetAbilityWeapons(int32_t ability, uint16_t* out, int32_t room) {
    if (!InRange(ability) || out == nullptr) return 0;
    const Examples& e = kExamples[ability - 1];
    // A smaller `room` shortens the list, and the result is the number of entries written, not the
    // number known.
    const int32_t n = std::min(e.count, room);
    std::copy(e.weapons, e.weapons + n, out);
    return n;
}

void UpdateCurrentWeapon() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player == nullptr) return;
    const CDynamicObj* weapon = player->GetLayerItem(1);
    // Layer 2 counts only when layer 1 is empty. With both empty the graphic is 0, which leads to
    // the two default abilities.
    if (weapon == nullptr) weapon = player->GetLayerItem(2);
    const uint16_t graphic = weapon != nullptr ? weapon->graphic : 0;
    // This runs every world step, so the redraws below must happen on a real change only.
    if (graphic == g_weapon) return;
    // Stored before the redraws, so that code asking for the current abilities meanwhile gets
    // those of the new weapon. The selection is left alone.
    g_weapon = graphic;
    RedrawAbilityBooks();
    RedrawShows();
}

uint16_t GetCurrentWeapon() { return g_weapon; }
int32_t GetCurrentPrimaryAbility() { return GetPrimaryAbility(g_weapon); }
int32_t GetCurrentSecondaryAbility() { return GetSecondaryAbility(g_weapon); }
// Needs no range check, since the tables and the fallbacks only yield 1 to 13.
int32_t GetCurrentPrimaryAbilityIcon() { return kIconBase + GetCurrentPrimaryAbility(); }
int32_t GetCurrentSecondaryAbilityIcon() { return kIconBase + GetCurrentSecondaryAbility(); }
int32_t GetSelectedAbility() { return g_selected; }

bool SetWeaponAbility(int32_t n) {
    if (!InRange(n)) return false;
    // Choosing the selected ability again switches it off: with 5 selected, a call with 5 stores 0
    // and sends 0. The range check comes first, so a caller cannot deselect by passing 0.
    if (n == g_selected) n = 0;
    g_selected = n;
    RedrawShows();
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    PacketBuffer msg;
    // The selection has already changed locally; no reply is awaited. Without a player the command
    // goes out with serial 0.
    BuildEncodedCommand(msg, player != nullptr ? player->serial : 0, kAbilityCommand,
                        {EncodedArg::Integer(uint32_t(n))});
    SendPacket(msg);
    return true;
}

void ClearWeaponAbility() {
    // Sends nothing, as the server already knows.
    g_selected = 0;
    RedrawShows();
}

void ResetWeaponAbility() {
    // Neither redraws nor sends, so open books and icons keep their picture until something else
    // redraws them.
    g_weapon = 0;
    g_selected = 0;
}

}  // namespace WeaponAbility

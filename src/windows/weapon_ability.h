// The weapon special abilities: 13 abilities, a primary and a secondary one for every weapon
// graphic (and for fighting without a weapon), the weapon the player holds (rechecked every
// world step) and the ability selected for the next attack, which the server is told of.
#pragma once
#include <cstdint>

namespace WeaponAbility {

constexpr int32_t kAbilityCount = 13;

const char* GetAbilityName(int32_t n);
int32_t GetAbilityCliloc(int32_t n);
int32_t GetAbilityIcon(int32_t n);
int32_t GetAbilityPageCliloc(int32_t n);
int32_t GetPrimaryAbility(uint16_t weaponGraphic);
int32_t GetSecondaryAbility(uint16_t weaponGraphic);
// Fills `out` (room for at least 11) with the example weapons of the ability; the count, 0 for
// numbers outside 1..13.
int32_t GetAbilityWeapons(int32_t ability, uint16_t* out, int32_t room);

// Once per world step: the weapon of the player's layer 1, else layer 2.
void UpdateCurrentWeapon();
uint16_t GetCurrentWeapon();
int32_t GetCurrentPrimaryAbility();
int32_t GetCurrentSecondaryAbility();
int32_t GetCurrentPrimaryAbilityIcon();
int32_t GetCurrentSecondaryAbilityIcon();
// The selected ability (0 none).
int32_t GetSelectedAbility();
// Selects (or, when already selected, deselects) the ability and tells the server (0xD7 0x19);
// false and nothing sent for numbers outside 1..13.
bool SetWeaponAbility(int32_t n);
// The server cleared the selection: nothing is sent.
void ClearWeaponAbility();
// Back to a fresh process (tests).
void ResetWeaponAbility();

}  // namespace WeaponAbility

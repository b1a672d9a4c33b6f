// The two flag words the server sends to switch features of the client: the character-list
// flags (`CharacterListFlags`, the last word of the character list) and the feature word
// (`FeatureFlags`, message 0xB9). Both live for the whole process; nothing resets them at a
// disconnect.
#pragma once
#include <cstdint>

struct CharacterListFlagValues {
    uint8_t bit0 = 0;                      // read by nothing
    uint8_t serverSettings = 0;            // bit 1: settings files stored by the server
    uint8_t notorietyQueryEverywhere = 0;  // bit 2
    uint8_t contextMenus = 0;              // bit 3
    uint8_t singleSlot = 0;                // bit 4: one character slot
    uint8_t newerContent = 0;              // bit 5
};
CharacterListFlagValues& CharacterListFlags();

void SetCharacterListFlags(uint32_t word);
void SetFeatureFlags(uint32_t word);
uint32_t GetFeatureFlags();
// True when any bit of the mask is set in the feature word.
bool HasFeature(uint32_t mask);
// `IsFeatureAvailable` as the body and art tables read it (installed at start-up as their feature
// query; before the server's first feature word none is available): kind 1 when the second animation file set (anim2.idx and anim2.mul) is in the
// install and bit 0x08 of the feature word is set, kind 2 the same with the third set and bit
// 0x10; any other kind false.
bool AnimationFileSetAvailable(int kind);
// The world's feature query (world/body_tables.h) answers with AnimationFileSetAvailable.
void InstallClientFeatureQuery();
// Newer content: bit 5 of the character-list flags, or a development server configured.
bool IsNewerContent();
// Context menus: bit 3, or a development server configured.
bool AreContextMenusOn();
// Whether character creation may offer the skill of this name (case-blind).
bool IsSkillSelectableByName(const char* skillName);
// The same for a skill index, by the skill table's name of it; false for an index the table
// does not hold.
bool IsSkillSelectable(int32_t skill);
// The maximum number of characters the selection screen lists.
int32_t CharacterSlotMaximum();
// Back to a fresh process (tests).
void ResetFeatureFlags();

/*
 * Holds the character list flags and the feature word, and answers from them what the client may
 * offer. The first word is split into 0 or 1 fields, the second is kept whole and tested by mask.
 * A development server counts as having newer content and context menus whatever the flags say.
 */
#include "login/feature_flags.h"

#include "core/config.h"
#include "core/settings_files.h"

namespace {

CharacterListFlagValues g_listFlags;
uint32_t g_features = 1;

int LowerAscii(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Both texts must end together, so "focus" does not match "focused".
bool EqualCaseBlind(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (LowerAscii(static_cast<unsigned char>(*a)) != LowerAscii(static_cast<unsigned char>(*b))) return false;
    return *a == 0 && *b == 0;
}

bool DevelopmentServer() { return Config().haveEditServer; }

}  // namespace

CharacterListFlagValues& CharacterListFlags() { return g_listFlags; }

void SetCharacterListFlags(uint32_t word) {
    g_listFlags.bit0 = word & 0x01 ? 1 : 0;
    g_listFlags.serverSettings = word & 0x02 ? 1 : 0;
    g_listFlags.notorietyQueryEverywhere = word & 0x04 ? 1 : 0;
    g_listFlags.contextMenus = word & 0x08 ? 1 : 0;
    g_listFlags.singleSlot = word & 0x10 ? 1 : 0;
    g_listFlags.newerContent = word & 0x20 ? 1 : 0;
    CServerConfigFiles::SetEnabled(g_listFlags.serverSettings);
}

void SetFeatureFlags(uint32_t word) { g_features = word; }
uint32_t GetFeatureFlags() { return g_features; }

// One shared bit is enough; the mask need not be covered in full.
bool HasFeature(uint32_t mask) { return (g_features & mask) != 0; }

bool IsNewerContent() { return g_listFlags.newerContent || DevelopmentServer(); }
bool AreContextMenusOn() { return g_listFlags.contextMenus || DevelopmentServer(); }

// The order matters: "stealth" and "remove trap" are refused before any flag is looked at.
// "necromancy" and "chivalry" need both feature bit 0x10 and newer content, "focus" only newer
// content.
bool IsSkillSelectableByName(const char* skillName) {
    if (!skillName) return false;
    if (EqualCaseBlind(skillName, "stealth") || EqualCaseBlind(skillName, "remove trap")) return false;
    const bool newer = IsNewerContent();
    if (HasFeature(0x10) && newer) return true;
    if (EqualCaseBlind(skillName, "necromancy") || EqualCaseBlind(skillName, "chivalry")) return false;
    if (EqualCaseBlind(skillName, "focus")) return newer;
    return true;
}

int32_t CharacterSlotMaximum() { return g_listFlags.singleSlot ? 1 : 5; }

void ResetFeatureFlags() {
    g_listFlags = CharacterListFlagValues{};
    g_features = 1;
}

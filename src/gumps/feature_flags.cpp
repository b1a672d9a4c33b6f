/*
 * Splits the character-list word into separate bytes, keeps the feature word whole, and answers
 * from them which content the client may offer. Animation sets also need their files on disk, and
 * a configured edit server switches newer content and context menus on by itself. The skill and
 * animation checks read the current words on each call, so a new word takes effect at once.
 */
#include "gumps/feature_flags.h"

#include "core/config.h"
#include "core/file_manager.h"
#include "core/settings_files.h"
#include "core/settings_io.h"
#include "gumps/skill_table.h"
#include "world/body_tables.h"

namespace {

CharacterListFlagValues g_listFlags;
// The starting value has neither 0x08 nor 0x10 set, so both animation sets are off until a word
// arrives.
uint32_t g_features = 1;

int LowerAscii(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// The final test needs both strings to end together, so "focus" does not match "focused".
bool EqualCaseBlind(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (LowerAscii(static_cast<unsigned char>(*a)) != LowerAscii(static_cast<unsigned char>(*b))) return false;
    return *a == 0 && *b == 0;
}

bool DevelopmentServer() { return Config().haveEditServer; }

// Whether both files of an animation file set are in the install: looked up once per set while
// the file manager runs (the install does not change under a running client).
enum class SetPresence : uint8_t { Unknown, Present, Absent };
SetPresence g_setPresence[2] = {SetPresence::Unknown, SetPresence::Unknown};

// The set is an unchecked index and must be 0 or 1.
bool AnimationSetPresent(int set) {
    static const char* const kFiles[2][2] = {{"anim2.idx", "anim2.mul"}, {"anim3.idx", "anim3.mul"}};
    SetPresence& known = g_setPresence[set];
    if (known == SetPresence::Unknown) {
        // The state stays Unknown here, so a question asked too early is not remembered as Absent.
        if (!FileManager::isStarted()) return false;
        known = settings_io::Exists(kFiles[set][0]) && settings_io::Exists(kFiles[set][1]) ? SetPresence::Present
                                                                                           : SetPresence::Absent;
    }
    return known == SetPresence::Present;
}

}  // namespace

CharacterListFlagValues& CharacterListFlags() { return g_listFlags; }

// A word of 0x28 sets contextMenus and newerContent and clears the other four.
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

bool HasFeature(uint32_t mask) { return (g_features & mask) != 0; }

bool AnimationFileSetAvailable(int kind) {
    switch (kind) {
    // The feature bit is tested first, so the disk is not searched for a set the server has not
    // enabled.
    case 1: return HasFeature(0x08) && AnimationSetPresent(0);
    case 2: return HasFeature(0x10) && AnimationSetPresent(1);
    default: return false;
    }
}

namespace {

class ClientFeatureQuery final : public FeatureQuery {
public:
    bool Available(int feature) override { return AnimationFileSetAvailable(feature); }
};

ClientFeatureQuery g_featureQuery;

}  // namespace

void InstallClientFeatureQuery() { FeatureQuery::Install(g_featureQuery); }

bool IsNewerContent() { return g_listFlags.newerContent || DevelopmentServer(); }
bool AreContextMenusOn() { return g_listFlags.contextMenus || DevelopmentServer(); }

// The order matters: the first two names are refused under any flags, then 0x10 with newer content
// admits everything else. With newer content alone, focus passes but chivalry does not.
bool IsSkillSelectableByName(const char* skillName) {
    if (!skillName) return false;
    if (EqualCaseBlind(skillName, "stealth") || EqualCaseBlind(skillName, "remove trap")) return false;
    const bool newer = IsNewerContent();
    if (HasFeature(0x10) && newer) return true;
    if (EqualCaseBlind(skillName, "necromancy") || EqualCaseBlind(skillName, "chivalry")) return false;
    if (EqualCaseBlind(skillName, "focus")) return newer;
    return true;
}

bool IsSkillSelectable(int32_t skill) {
    if (skill < 0 || skill >= SkillTable::kSkills) return false;
    return IsSkillSelectableByName(SkillTable::Name(skill));
}

int32_t CharacterSlotMaximum() { return g_listFlags.singleSlot ? 1 : 5; }

void ResetFeatureFlags() {
    g_listFlags = CharacterListFlagValues{};
    g_features = 1;
    // Forgetting the presence makes the next query look at the files again.
    g_setPresence[0] = g_setPresence[1] = SetPresence::Unknown;
}

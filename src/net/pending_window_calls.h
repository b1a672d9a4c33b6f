// FIXME: the windows and session services that the world, movement and status messages tell
// about, while their owners are not built yet: target gumps, skill window,
// shop and spellbook windows, modal gumps,
// the automation events, and the session values the core will keep (follow
// flag, last speaker, player-dead flag). Each call has the least body its callers need and
// notes itself in a log; the records the windows will show (skill tables and skill names) are
// kept here so the windows can read them when they arrive. Replace each entry with its owner's
// interface as it lands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>


namespace PendingWindows {

// ---- the call log (tests) ----
const std::vector<std::string>& Calls();
bool WasCalled(const std::string& prefix);
size_t CountCalls(const std::string& prefix);
void Note(const std::string& call);
// Back to a fresh start: empty log, empty tables, session values cleared.
void Reset();

// ---- records the windows will show ----
constexpr int32_t kSkills = 52;
struct SkillTables {
    uint16_t value[kSkills] = {};
    uint16_t base[kSkills] = {};
    uint8_t lock[kSkills] = {};
    uint16_t cap[kSkills] = {};
};
SkillTables& Skills();
struct SkillNameRow {
    uint8_t usable = 0;
    std::string name;
};
std::vector<SkillNameRow>& SkillNames();

// ---- session values of the core ----
struct Session {
    // Following, the dead flag and the current opponent are the player object's.
    std::string lastSpeakerName;
    uint32_t lastFightSerial = 0;     // `LastFightSerial`
    bool skillGumpRequested = false;
    bool showIncomingNames = true;
    bool statReport = true;
};
Session& SessionValues();

// ---- target gumps, shops, spellbooks and party (character windows) ----
void SetTargetGumpHits(uint32_t serial, uint32_t maxHits, uint32_t hits);
void DeleteAllTargetGumps();
void RedrawTithingSpellbooks();
void OpenAttackTargetGump(uint32_t serial);
void CloseTargetGumps();

// ---- skill window ----
void ReportSkillChange(int32_t index, uint16_t value);
void SkillListArrived(uint8_t form);

// ---- gumps ----
void CloseGumpsOnDeath();
void DeleteModalGump();


// ---- automation ----
void PostEvent(int32_t number, const char* signature, std::vector<int64_t> values);

}  // namespace PendingWindows

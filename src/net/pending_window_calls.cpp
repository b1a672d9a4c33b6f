#include "net/pending_window_calls.h"

#include <cstdio>

namespace PendingWindows {
namespace {

struct State {
    std::vector<std::string> calls;
    SkillTables skills;
    std::vector<SkillNameRow> names;
    Session session;
};

State& S() {
    static State s;
    return s;
}

constexpr size_t kLogLimit = 1000;

std::string Num(int64_t v) { return std::to_string(v); }

}  // namespace

const std::vector<std::string>& Calls() { return S().calls; }

bool WasCalled(const std::string& prefix) { return CountCalls(prefix) > 0; }

size_t CountCalls(const std::string& prefix) {
    size_t n = 0;
    for (const std::string& c : S().calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

void Note(const std::string& call) {
    if (S().calls.size() < kLogLimit) S().calls.push_back(call);
}

void Reset() { S() = State{}; }

SkillTables& Skills() { return S().skills; }
std::vector<SkillNameRow>& SkillNames() { return S().names; }
Session& SessionValues() { return S().session; }

void RefreshStatusGumps(uint32_t serial, bool anyMax, bool hits, bool mana, bool stamina) {
    Note("RefreshStatusGumps(" + Num(serial) + "," + Num(anyMax) + "," + Num(hits) + "," + Num(mana) + "," +
         Num(stamina) + ")");
}
void CopyStatusRecord(uint32_t serial, const MobileStatusRecord&, bool beginRename) {
    Note("CopyStatusRecord(" + Num(serial) + "," + Num(beginRename) + ")");
}
void SetTargetGumpHits(uint32_t serial, uint32_t maxHits, uint32_t hits) {
    Note("SetTargetGumpHits(" + Num(serial) + "," + Num(maxHits) + "," + Num(hits) + ")");
}
void DeleteAllTargetGumps() { Note("DeleteAllTargetGumps()"); }
void SetShopGold(uint16_t gold) { Note("SetShopGold(" + Num(gold) + ")"); }
void RedrawTithingSpellbooks() { Note("RedrawTithingSpellbooks()"); }
bool PartyIsMember(uint32_t) { return false; }
void PartySetMemberName(uint32_t serial, const char*) { Note("PartySetMemberName(" + Num(serial) + ")"); }
void OpenAttackTargetGump(uint32_t serial) { Note("OpenAttackTargetGump(" + Num(serial) + ")"); }
void CloseTargetGumps() { Note("CloseTargetGumps()"); }
bool HasStatusGump(uint32_t) { return false; }

void ReportSkillChange(int32_t index, uint16_t value) {
    Note("ReportSkillChange(" + Num(index) + "," + Num(value) + ")");
}
void SkillListArrived(uint8_t form) { Note("SkillListArrived(" + Num(form) + ")"); }

void CloseGumpsOnDeath() { Note("CloseGumpsOnDeath()"); }
void DeleteModalGump() { Note("DeleteModalGump()"); }
void DeleteDragGump() { Note("DeleteDragGump()"); }
void DeleteAllSpeechGumps() { Note("DeleteAllSpeechGumps()"); }
void RedrawContainerGump(uint32_t container) { Note("RedrawContainerGump(" + Num(container) + ")"); }
void CloseLayer29ContainerGump() { Note("CloseLayer29ContainerGump()"); }

void PlaySong(int32_t song) { Note("PlaySong(" + Num(song) + ")"); }
void ClearWeather() { Note("ClearWeather()"); }
void ApplyWarMode(bool war) {
    S().session.warMode = war;
    Note("ApplyWarMode(" + Num(war) + ")");
}

void PostEvent(int32_t number, const char* signature, std::vector<int64_t> values) {
    std::string call = "PostEvent(" + Num(number) + "," + signature;
    for (int64_t v : values) call += "," + Num(v);
    Note(call + ")");
}

void SystemLine(const char* text, uint16_t hue, uint16_t font) {
    Note(std::string("SystemLine(") + text + "," + Num(hue) + "," + Num(font) + ")");
}

}  // namespace PendingWindows

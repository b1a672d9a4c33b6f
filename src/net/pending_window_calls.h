// FIXME: the windows and session services that the world, movement and status messages tell
// about, while their owners are not built yet: shop windows, modal gumps,
// and the session values the core will keep (follow
// flag, last speaker, player-dead flag). Each call has the least body its callers need and
// notes itself in a log. Replace each entry with its owner's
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

// ---- session values of the core ----
struct Session {
    // Following, the dead flag and the current opponent are the player object's.
    std::string lastSpeakerName;
    uint32_t lastFightSerial = 0;     // `LastFightSerial`
    bool showIncomingNames = true;
    bool statReport = true;
};
Session& SessionValues();

// ---- gumps ----
void CloseGumpsOnDeath();
void DeleteModalGump();

}  // namespace PendingWindows

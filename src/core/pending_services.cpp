// FIXME: stand-ins, see pending_services.h. Nothing here is the real service.
#include "core/pending_services.h"

#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/wide_text.h"

namespace PendingServices {
namespace {

constexpr size_t kMaxCalls = 1000;

struct StandInState {
    std::vector<std::string> calls;
};
StandInState g;

void Note(const std::string& call) {
    // Calls past the 1000th are dropped, so the log keeps the earliest ones.
    if (g.calls.size() < kMaxCalls) g.calls.push_back(call);
}

}  // namespace

const std::vector<std::string>& Calls() { return g.calls; }

// Compares only the start of an entry: "Send" finds "SendConfigFile(5)".
bool WasCalled(const std::string& prefix) {
    for (const std::string& c : g.calls)
        if (c.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

void NoteCall(const std::string& call) { Note(call); }

void Reset() {
    g = StandInState{};
    // The sent files live outside g, so resetting g alone would leave them.
    SentConfigFiles().clear();
}




}  // namespace PendingServices

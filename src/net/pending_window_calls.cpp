/*
 * Records window calls as text in one shared in-memory log, which can be searched by prefix and is
 * cleared, with the session values, by Reset.
 */
#include "net/pending_window_calls.h"

#include <cstdio>

#include "core/app.h"

namespace PendingWindows {
namespace {

struct State {
    std::vector<std::string> calls;
    Session session;
};

State& S() {
    static State s;
    return s;
}

constexpr size_t kLogLimit = 1000;

}  // namespace

const std::vector<std::string>& Calls() { return S().calls; }

bool WasCalled(const std::string& prefix) { return CountCalls(prefix) > 0; }

size_t CountCalls(const std::string& prefix) {
    size_t n = 0;
    // Matches only at the start: "BulletinBoard(" does not count "BulletinBoardLine(5)".
    for (const std::string& c : S().calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

void Note(const std::string& call) {
    // Once 1000 calls are held, later ones are dropped and the oldest stay.
    if (S().calls.size() < kLogLimit) S().calls.push_back(call);
}

void Reset() { S() = State{}; }

Session& SessionValues() { return S().session; }

void CloseGumpsOnDeath() { Note("CloseGumpsOnDeath()"); }
void DeleteModalGump() { Note("DeleteModalGump()"); }

}  // namespace PendingWindows

/*
 * Keeps named shutdown routines on a last-in, first-out stack inside one function-local static,
 * beside a log that outlasts the entries. Registering pushes, and the first push also arranges for
 * process exit to drain whatever is still pending.
 */
#include "app/exit_list.h"

#include <cstdlib>

namespace {

struct Entry {
    std::string name;
    ExitList::Routine routine;
};

struct ExitListState {
    std::vector<Entry> entries;
    std::vector<std::string> log;
    bool hooked = false;
};

ExitListState& State() {
    static ExitListState state;
    return state;
}

void RunAtProcessExit() { ExitList::Run(); }

}  // namespace

namespace ExitList {

void Register(const char* name, Routine routine) {
    if (!routine) return;
    ExitListState& s = State();
    if (!s.hooked) {
        // The state above is built before this hook is set, so it outlives the hook's call.
        s.hooked = true;
        std::atexit(&RunAtProcessExit);
    }
    s.entries.push_back(Entry{name ? name : "", routine});
    s.log.push_back("register " + s.entries.back().name);
}

void Run() {
    ExitListState& s = State();
    while (!s.entries.empty()) {
        // The entry is copied and popped before its routine is called, since that routine may
        // register another or call Run itself; neither can then make it run twice.
        Entry e = s.entries.back();
        s.entries.pop_back();
        s.log.push_back("run " + e.name);
        e.routine();
    }
}

std::vector<std::string> Pending() {
    std::vector<std::string> names;
    for (const Entry& e : State().entries) names.push_back(e.name);
    return names;
}

const std::vector<std::string>& CallLog() { return State().log; }
void ClearCallLog() { State().log.clear(); }
// The hook flag stays set, so a later Register does not hook the exit again.
void ResetForTests() { State().entries.clear(); }

}  // namespace ExitList

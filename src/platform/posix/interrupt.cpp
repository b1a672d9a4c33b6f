#include "platform/interrupt.h"

#include <signal.h>

#include <atomic>
#include <cstddef>

namespace qxp {
namespace {

// Only a lock-free store may happen inside a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> gInterrupted{false};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// A hangup that was ignored when the program started (nohup) stays ignored: the user asked for
// the program to outlive its terminal.
constexpr bool kKeepIgnored[] = {false, false, true};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

struct Saved {
    struct sigaction before[kSignalCount];
    bool installed[kSignalCount] = {};
};
Saved gSaved;

extern "C" void NoteInterrupt(int) { gInterrupted.store(true, std::memory_order_relaxed); }

}  // namespace

bool InstallInterruptHandlers() {
    bool all = true;
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (gSaved.installed[i]) continue;
        struct sigaction now = {};
        if (kKeepIgnored[i] && sigaction(kSignals[i], nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = &NoteInterrupt;
        sigemptyset(&action.sa_mask);
        // A system call the signal lands in goes on: the note is read at the next pump.
        action.sa_flags = SA_RESTART;
        if (sigaction(kSignals[i], &action, &gSaved.before[i]) == 0)
            gSaved.installed[i] = true;
        else
            all = false;
    }
    return all;
}

void RemoveInterruptHandlers() {
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (!gSaved.installed[i]) continue;
        sigaction(kSignals[i], &gSaved.before[i], nullptr);
        gSaved.installed[i] = false;
    }
    gInterrupted.store(false, std::memory_order_relaxed);
}

bool TakeInterrupt() {
    if (!gInterrupted.load(std::memory_order_relaxed)) return false;
    return gInterrupted.exchange(false, std::memory_order_relaxed);
}

}  // namespace qxp

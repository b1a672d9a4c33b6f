#include "audio/sound_manager.h"

#include <atomic>

#include "core/qx_report.h"
#include "core/running_managers.h"
#include "platform/sync.h"

namespace {

struct SoundState {
    bool started = false;
    bool deviceOpen = false;
    bool enabled = true;
};

SoundState g;

// The busy flag is shared with the mouse timer's thread.
qxp::CriticalSection gBusySection;
std::atomic<bool> gBusy{false};

}  // namespace

void SoundManager::startup() {
    QXReport::print("SoundManager::startup(): begin.\n");
    if (g.started) return;
    g = SoundState{};
    g.started = true;
    RunningManagers::Mark("SoundManager");
}

void SoundManager::shutdown() {
    if (!g.started) return;
    g = SoundState{};
    RunningManagers::Unmark("SoundManager");
}

bool SoundManager::isStarted() { return g.started; }

void SoundManager::OpenDevice() {
    // FIXME: opens no device yet; the software mixer comes with the audio work.
    if (g.started) g.deviceOpen = true;
}

bool SoundManager::IsDeviceOpen() { return g.deviceOpen; }

void SoundManager::Update() {
    // FIXME: nothing to refill until sounds play.
}

void SoundManager::SetEnabled(bool enabled) { g.enabled = enabled; }
bool SoundManager::IsEnabled() { return g.enabled; }

bool SoundManager::TryTakeBusy() {
    if (!gBusySection.tryEnter()) return false;
    const bool wasBusy = gBusy.exchange(true);
    gBusySection.leave();
    return !wasBusy;
}

void SoundManager::ReleaseBusy() {
    qxp::CriticalSectionLock lock(gBusySection);
    gBusy = false;
}

#include "audio/music_manager.h"

#include "core/qx_report.h"
#include "core/running_managers.h"

namespace {

struct MusicState {
    bool started = false;
    bool enabled = true;
};

MusicState g;

}  // namespace

void MusicManager::startup() {
    QXReport::print("MusicManager::startup(): begin.\n");
    if (g.started) return;
    g = MusicState{};
    g.started = true;
    RunningManagers::Mark("MusicManager");
}

void MusicManager::shutdown() {
    if (!g.started) return;
    g = MusicState{};
    RunningManagers::Unmark("MusicManager");
}

bool MusicManager::isStarted() { return g.started; }

void MusicManager::Step() {
    // FIXME: no song plays yet.
}

void MusicManager::SetEnabled(bool enabled) { g.enabled = enabled; }
bool MusicManager::IsEnabled() { return g.enabled; }

void MusicManager::OnSongEnd() {
    // FIXME: the next song is chosen once songs play.
}

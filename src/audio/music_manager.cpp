/*
 * Chooses and starts background music, keeping one song current at a time across two players: the
 * digital player is offered each song first, and a MIDI file is opened when it declines. Server
 * requests, end notices and the war-mode check all pass through PlaySong, which decides whether
 * the running song may be replaced. They share one state record, which startup fills and shutdown
 * resets, so startup has to come first. Update is meant to be called repeatedly, since it counts
 * its own calls to pace the war-mode check.
 */
#include "audio/music_manager.h"

#include <algorithm>
#include <string>

#include "audio/audio_world.h"
#include "audio/digital_music_player.h"
#include "audio/sound_manager.h"
#include "core/app.h"
#include "core/file_manager.h"
#include "core/main_window_ops.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/random.h"
#include "core/running_managers.h"
#include "core/session_view.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/midi.h"

static_assert(qxp::kMidiNotifyMessage == MM_MCINOTIFY, "the MIDI layer posts the window's end notice");

namespace {

// The song table. The generic names are the ones the music folder has always used; the songs
// of places carry names of our own.
constexpr const char* kSongs[MusicManager::kSongCount] = {
    "oldtsy01.mid", "create1.mid",  "dragflit.mid", "oldtsy02.mid", "oldtsy03.mid", "oldtsy04.mid", "oldtsy05.mid",
    "oldtsy06.mid", "stones2.mid",  "citadel1.mid", "citadel2.mid", "harbor01.mid", "hillvale.mid", "kgcastle.mid",
    "brookton.mid", "eastmrch.mid", "fenwick.mid",  "glenmoor.mid", "highrock.mid", "ironford.mid", "lakeside.mid",
    "millbrok.mid", "northgat.mid", "oakhaven.mid", "riverbnd.mid", "cave01.mid",   "dungeon9.mid", "forest_a.mid",
    "intown01.mid", "jungle_a.mid", "mountn_a.mid", "plains_a.mid", "sailing.mid",  "swamp_a.mid",  "tavern01.mid",
    "tavern02.mid", "tavern03.mid", "tavern04.mid", "combat1.mid",  "combat2.mid",  "combat3.mid",  "approach.mid",
    "death.mid",    "victory.mid",  "gwcastle.mid", "stonebrg.mid", "dungeon2.mid", "westfld.mid",  "willowdl.mid",
};

// A device of 0 means no MIDI song is open, and kNoSong marks an empty current or requested song.
// The counter holds the song that the next end notice will ask for, not the one playing.
struct MusicState {
    bool started = false;
    bool enabled = true;
    int volume = 255;
    uint32_t device = 0;
    uint16_t current = MusicManager::kNoSong;
    uint16_t requested = MusicManager::kNoSong;
    uint16_t counter = 0;
    uint32_t lastStart = 0;
    bool savedVolumeRead = false;
    uint32_t savedVolume = 0;
    bool volumeInitialized = false;
    int warCountdown = 0;
    // Set when the music was stopped on purpose: the notice of the song that stop closed
    // must not start the next one.
    bool silenced = false;
};

MusicState g;
// Kept outside MusicState, so the reset in shutdown leaves it set and late song requests are still
// refused; only startup or the setter clears it.
bool gShutdownStarted = false;
MusicManager::SongCall gLastCall;

void CloseDevice() {
    if (g.device != 0) qxp::MidiClose(g.device);
    g.device = 0;
}

bool MidiPlaying() {
    uint32_t mode = 0;
    return g.device != 0 && qxp::MidiMode(g.device, &mode) && mode == qxp::kMidiModePlaying;
}

void ApplyVolume() {
    const int w = std::clamp(g.volume, 0, 255);
    if (qxp::MidiHasVolumeControl()) {
        // The level goes into the high byte of a 16-bit value, repeated in both halves of the
        // word: 128 becomes 0x8000, then 0x80008000.
        const uint32_t word = static_cast<uint32_t>(w) << 8;
        qxp::MidiSetVolume(word | (word << 16));
    }
    DigitalMusicPlayer::SetVolume(w);
}

// Replaces whatever SetVolume last stored with the level from the options.
void RereadVolume() { g.volume = std::clamp<int>(Options().musicVol, 0, 255); }

// "music\<name>" under the install folder, else under the CD folder; "" when neither has it.
std::string FindSongFile(const char* name) {
    const std::string relative = std::string("music/") + name;
    for (const char* folder : {FileManager::getHDPath(), FileManager::getCDPath()}) {
        if (!folder || !*folder) continue;
        std::string resolved;
        if (qxp::ResolveCaseBlind(qxp::JoinPath(folder, relative), resolved) && qxp::FileExists(resolved))
            return resolved;
    }
    return "";
}

// Returns 1 without opening anything when music is off. The handle reaches the shared state only
// once playback has begun, so each failure after opening must close it here.
int StartMidi(const char* name) {
    if (!g.enabled) return 1;
    CloseDevice();
    const std::string path = FindSongFile(name);
    const uint32_t device = qxp::MidiOpen(path);
    if (device == 0) return 0;
    int32_t port = 0;
    if (!qxp::MidiPortStatus(device, &port)) {
        qxp::MidiClose(device);
        return 0;
    }
    if (!qxp::MidiPlay(device, true)) {
        qxp::MidiClose(device);
        return 0;
    }
    g.device = device;
    return 1;
}

// The player in the world; false on the login screens.
bool WorldPlayer(AudioPlayer* player) { return GetAudioWorld().Player(player) && CurrentSession().InWorld(); }

}  // namespace

void MusicManager::startup() {
    QXReport::print("MusicManager::CMusicManager(): begin.\n");
    if (g.started) return;
    g = MusicState{};
    gShutdownStarted = false;
    gLastCall = SongCall{};
    g.started = true;
    g.volume = std::clamp<int>(Options().musicVol, 0, 255);
    g.enabled = Options().music != 0;
    SeedRandom(static_cast<uint32_t>(qxp::WallTimeMillis() / 1000));
    std::string why;
    // Songs play only into an open sound device; without one the sound manager has already
    // said that the client runs silent.
    if (!qxp::StartMidi(SoundManager::IsDeviceOpen() ? nullptr : "null", &why))
        QXReport::message("MusicManager::CMusicManager: MIDI songs stay silent (%s).\n", why.c_str());
    // Read before the first PlaySong below, which may change the volume that shutdown has to put
    // back.
    if (qxp::MidiHasVolumeControl()) g.savedVolumeRead = qxp::MidiGetVolume(&g.savedVolume);
    DigitalMusicPlayer::Start();
    RunningManagers::Mark("MusicManager");
    if (g.enabled) PlaySong(0, 1, 0);
}

// The song is closed and the saved volume restored while the MIDI layer is still running; the
// state is cleared last because both steps read it.
void MusicManager::shutdown() {
    if (!g.started) return;
    DigitalMusicPlayer::Shutdown();
    CloseDevice();
    if (g.savedVolumeRead && qxp::MidiHasVolumeControl()) qxp::MidiSetVolume(g.savedVolume);
    qxp::StopMidi();
    g = MusicState{};
    RunningManagers::Unmark("MusicManager");
}

bool MusicManager::isStarted() { return g.started; }

// The order of the checks decides the answer. An unforced request 4 seconds into a playing song
// returns 1 and changes nothing, even for a number outside the table. Force skips only that
// 10-second hold: asking for the current song again returns 1 without restarting it.
int MusicManager::PlaySong(int song, int, int force) {
    gLastCall = SongCall{song, force};
    if (gShutdownStarted) {
        QXReport::error(
            "MusicManager::PlaySong: 'shutdownSequenceStarted'. program would probably crash if we did not 'return FALSE'!");
        return 0;
    }
    if (!g.started) return 0;
    const bool playing = DigitalMusicPlayer::IsPlaying() || MidiPlaying();
    if (playing && !force && qxp::TickElapsed(qxp::TickCount(), g.lastStart) < kKeepMillis) return 1;
    if (song < 0 || song >= kSongCount) return 0;
    if (!g.enabled) return 1;
    if (song == g.current) return 1;

    // No return may be added between here and the unlock, or the busy lock would stay held.
    LockSoundBusy();
    DigitalMusicPlayer::StopAll();
    CloseDevice();
    // Cleared before the attempt, so that after a failed start the same song can be asked for
    // again instead of counting as already current.
    g.current = kNoSong;
    int result = 0;
    if (DigitalMusicPlayer::PlaySong(song)) {
        RereadVolume();
        ApplyVolume();
        result = 1;
    } else {
        // Song 0 over MIDI stands for one of the first nine files, chosen by the clock: at second
        // 1000, 1000 % 9 = 1 gives create1.mid. The chosen number, not 0, becomes the current
        // song.
        if (song == 0) song = static_cast<int>((qxp::WallTimeMillis() / 1000) % 9);
        result = StartMidi(kSongs[song]);
    }
    UnlockSoundBusy();
    if (result == 0) return 0;
    if (!g.volumeInitialized) {
        RereadVolume();
        ApplyVolume();
        g.volumeInitialized = true;
    }
    g.current = static_cast<uint16_t>(song);
    g.lastStart = qxp::TickCount();
    g.silenced = false;
    return 1;
}

// The number is stored even if PlaySong refuses it, so Update can return to it after combat.
int MusicManager::PlayRequestedSong(int song) {
    g.requested = static_cast<uint16_t>(song);
    return PlaySong(song, 1, 0);
}

void MusicManager::Stop() {
    DigitalMusicPlayer::StopAll();
    CloseDevice();
    g.current = kNoSong;
    g.silenced = true;
}

// The counter's song is requested first and the counter then moves on and wraps, so a failed start
// leaves it unchanged. In the world outside war mode, 8 advances to 9 and wraps to 0; with combat
// music in war mode, 41 wraps to 38.
void MusicManager::OnSongEnded() {
    if (!g.started || g.silenced) return;
    if (PlaySong(g.counter, 0, 0) == 0) return;
    ++g.counter;
    if (AudioPlayer player; WorldPlayer(&player)) {
        if (player.warMode && Options().combatMusic) {
            if (g.counter >= 41) g.counter = kFirstCombatSong;
        } else if (g.counter >= 9) {
            g.counter = 0;
        }
    } else if (g.counter >= kSongCount) {
        g.counter = 0;
    }
}

MusicManager::SongCall MusicManager::LastSongCall() { return gLastCall; }

int MusicManager::GetCurrentSong() { return g.current; }
int MusicManager::GetRequestedSong() { return g.requested; }
int MusicManager::GetSequenceCounter() { return g.counter; }
bool MusicManager::IsPlaying() { return DigitalMusicPlayer::IsPlaying() || MidiPlaying(); }

void MusicManager::SetEnabled(bool on) {
    g.enabled = on;
    if (on) return;
    CloseDevice();
    DigitalMusicPlayer::StopAll();
}

bool MusicManager::IsEnabled() { return g.enabled; }

void MusicManager::SetVolume(int volume) {
    g.volume = std::clamp(volume, 0, 255);
    ApplyVolume();
}

int MusicManager::GetVolume() { return g.volume; }

void MusicManager::Update() {
    if (!g.started) return;
    // The countdown starts at 0, so the first call after startup already checks; later checks come
    // 36 calls apart.
    if (--g.warCountdown <= 0) {
        g.warCountdown = kWarCheckCalls;
        AudioPlayer player;
        if (g.enabled && WorldPlayer(&player)) {
            const bool combatPlaying =
                IsPlaying() && g.current >= kFirstCombatSong && g.current <= kFirstCombatSong + 2;
            if (combatPlaying && !player.warMode) {
                if (g.requested != kNoSong) {
                    // Unforced, so a combat song less than 10 seconds old plays on and a later
                    // check tries again. Entering war mode below forces the change instead.
                    PlaySong(g.requested, 1, 0);
                } else {
                    Stop();
                }
            } else if (!combatPlaying && player.warMode && Options().combatMusic) {
                PlaySong(kFirstCombatSong + RandomInt(3), 1, 1);
            }
        }
    }
    ApplyVolume();
}

void MusicManager::SetShutdownSequenceStarted(bool started) { gShutdownStarted = started; }

const char* MusicManager::SongFileName(int song) { return song >= 0 && song < kSongCount ? kSongs[song] : nullptr; }

/*
 * Plays one MIDI song at a time by rendering a FluidSynth synthesiser into the sound device's mix.
 * StartMidi builds the synthesiser, MidiOpen attaches a player and registers Render as a mix
 * source, and MidiPlay sets the player going. From then on the mix's pulls move the song forward,
 * and Render notices its end. The state sits in one global struct, which the song calls and Render
 * share under the sound device's lock. Device ids tie a call to the open song, so a stale id is
 * refused.
 */
#include "platform/midi.h"

#include <fluidsynth.h>

#include <cstdlib>
#include <vector>

#include "platform/events.h"
#include "platform/files.h"
#include "platform/sound_device.h"

namespace qxp {

namespace {

// The General MIDI soundfonts a Debian system installs, smallest first.
constexpr const char* kSoundfonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

// The synthesiser's gain at full volume (its own default is quiet for whole songs).
constexpr float kFullGain = 0.5f;

enum class Backend { None, Null, Fluid };

struct Midi {
    Backend backend = Backend::None;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    // Id of the registered mix source; 0 means Render is not registered.
    int source = 0;
    uint32_t volume = 0xFFFFFFFFu;
    // The one open song.
    uint32_t device = 0;
    // StopMidi leaves this alone, so an id from before a restart does not match the first song
    // opened after it.
    uint32_t nextDevice = 1;
    fluid_player_t* player = nullptr;
    bool started = false;
    bool notify = false;
    // Scratch channels for Render, kept between calls so that a block no larger than an earlier
    // one allocates nothing.
    std::vector<float> left, right;
};

Midi g;

void QuietLog(int, const char*, void*) {}

// False before MidiPlay as well as after the end; `started` lets CheckEnd tell those two apart.
bool Playing() {
    if (!g.player || !g.started) return false;
    const int status = fluid_player_get_status(g.player);
    return status == FLUID_PLAYER_PLAYING;
}

// Device lock held: the song's end posts its notice once.
void CheckEnd() {
    if (g.player && g.started && g.notify && !Playing()) {
        // Cleared so the next rendered block does not post again, and so a later CloseSong does
        // not add an aborted notice.
        g.notify = false;
        PostMessage(kMidiNotifyMessage, kMidiNotifySuccessful, static_cast<int64_t>(g.device));
    }
}

// Mix callback: adds `frames` stereo frames to what other sources have already put in `mix`.
void Render(void*, float* mix, uint32_t frames) {
    if (!g.synth) return;
    if (g.left.size() < frames) {
        g.left.resize(frames);
        g.right.resize(frames);
    }
    // FluidSynth writes two separate channels here; the loop below interleaves them, so frame 3
    // lands in mix[6] and mix[7].
    fluid_synth_write_float(g.synth, static_cast<int>(frames), g.left.data(), 0, 1, g.right.data(), 0, 1);
    for (uint32_t i = 0; i < frames; ++i) {
        mix[2 * i] += g.left[i];
        mix[2 * i + 1] += g.right[i];
    }
    // The player's clock is the rendered samples, so the end can first show after a block has been
    // written.
    CheckEnd();
}

// The low word sets the gain for both channels: 0x80008000 gives 32768 / 65535, about 0.5, and so
// a gain of about 0.25.
void ApplyGain() {
    if (!g.synth) return;
    const float level = static_cast<float>(g.volume & 0xFFFF) / 65535.0f;
    fluid_synth_set_gain(g.synth, kFullGain * level);
}

// Device lock held.
void CloseSong() {
    if (!g.player) return;
    // Read before the stop below, after which the player no longer reports that it is playing.
    const bool aborted = Playing() && g.notify;
    fluid_player_stop(g.player);
    delete_fluid_player(g.player);
    g.player = nullptr;
    if (g.synth) fluid_synth_system_reset(g.synth);
    // The reset silenced the synthesiser: it is rendered again only for the next song.
    if (g.source) RemoveMixSource(g.source);
    g.source = 0;
    // Posted before the id is cleared, since the notice carries it.
    if (aborted) PostMessage(kMidiNotifyMessage, kMidiNotifyAborted, static_cast<int64_t>(g.device));
    g.device = 0;
    g.started = false;
    g.notify = false;
}

// A non-empty QX_SOUNDFONT decides alone: if its file is missing the result is empty, and the
// installed fonts are not tried.
std::string FindSoundfont() {
    if (const char* env = std::getenv("QX_SOUNDFONT"); env && *env)
        return FileExists(env, CaseLookup::Exact) ? env : "";
    for (const char* path : kSoundfonts)
        if (FileExists(path, CaseLookup::Exact)) return path;
    return "";
}

}  // namespace

bool StartMidi(const char* backendName, std::string* why) {
    StopMidi();
    std::string name = backendName ? backendName : "";
    if (name.empty()) {
        const char* env = std::getenv("QX_MIDI");
        name = env && *env ? env : "fluidsynth";
    }
    // Set ahead of the checks, so each early return below leaves the null backend running.
    g.backend = Backend::Null;
    if (name == "null") return true;
    if (name != "fluidsynth") {
        if (why) *why = "unknown MIDI backend '" + name.substr(0, 32) + "'";
        return false;
    }
    if (!SoundDeviceOpen()) {
        if (why) *why = "no sound device to render songs into";
        return false;
    }
    const std::string font = FindSoundfont();
    if (font.empty()) {
        if (why) *why = "no General MIDI soundfont (install timgm6mb-soundfont or set QX_SOUNDFONT)";
        return false;
    }
    // The log functions belong to the library, not to one synthesiser, so they are replaced before
    // the first object is made.
    fluid_set_log_function(FLUID_WARN, &QuietLog, nullptr);
    fluid_set_log_function(FLUID_INFO, &QuietLog, nullptr);
    fluid_set_log_function(FLUID_DBG, &QuietLog, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) {
        if (why) *why = "the synthesiser's settings could not be made";
        return false;
    }
    fluid_settings_setnum(settings, "synth.sample-rate", static_cast<double>(SoundDeviceMixRate()));
    // Ties the song's tempo to the samples rendered instead of the system clock.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_settings_setint(settings, "synth.polyphony", 64);
    // Only the instruments a song uses are read into memory, not the whole soundfont (most of
    // a General MIDI font is never played by one song).
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth || fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) {
        // The synthesiser uses the settings, so it is deleted before them, here and in StopMidi.
        if (synth) delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        if (why) *why = "the soundfont " + font + " did not load";
        return false;
    }
    // Taken after the soundfont has loaded, so the slow part does not hold up the mix.
    SoundDeviceLock lock;
    g.settings = settings;
    g.synth = synth;
    g.volume = 0xFFFFFFFFu;
    ApplyGain();
    g.backend = Backend::Fluid;
    return true;
}

// Closes the song and drops the mix source under the lock, so Render is out of the mix before the
// synthesiser is deleted. Does nothing harmful when nothing was started, which is why StartMidi
// can call it first.
void StopMidi() {
    {
        SoundDeviceLock lock;
        CloseSong();
        if (g.source) RemoveMixSource(g.source);
        g.source = 0;
    }
    if (g.synth) delete_fluid_synth(g.synth);
    if (g.settings) delete_fluid_settings(g.settings);
    g.synth = nullptr;
    g.settings = nullptr;
    g.backend = Backend::None;
    g.volume = 0xFFFFFFFFu;
}

const char* MidiBackendName() {
    switch (g.backend) {
    case Backend::Fluid: return "fluidsynth";
    case Backend::Null: return "null";
    case Backend::None: break;
    }
    return "";
}

uint32_t MidiOpen(const std::string& path) {
    if (g.backend != Backend::Fluid || path.empty()) return 0;
    // Checked before CloseSong, so a bad path leaves the current song open.
    if (!FileExists(path, CaseLookup::Exact) || !fluid_is_midifile(path.c_str())) return 0;
    SoundDeviceLock lock;
    CloseSong();
    fluid_player_t* player = new_fluid_player(g.synth);
    if (!player) return 0;
    if (fluid_player_add(player, path.c_str()) != FLUID_OK) {
        delete_fluid_player(player);
        return 0;
    }
    g.player = player;
    // The synthesiser is rendered into the mix only while a song is open (it is silent
    // otherwise), so the mix stays idle between songs.
    if (!g.source) g.source = AddMixSource(&Render, nullptr);
    g.device = g.nextDevice++;
    // After id 0xFFFFFFFF the counter wraps to 0, which means failure, so it moves on to 1.
    if (g.nextDevice == 0) g.nextDevice = 1;
    return g.device;
}

bool MidiPortStatus(uint32_t device, int32_t* port) {
    SoundDeviceLock lock;
    if (device == 0 || device != g.device || !g.player) return false;
    if (port) *port = 0;
    return true;
}

bool MidiPlay(uint32_t device, bool notify) {
    SoundDeviceLock lock;
    if (device == 0 || device != g.device || !g.player) return false;
    // If the player refuses to start, `started` and `notify` keep their earlier values.
    if (fluid_player_play(g.player) != FLUID_OK) return false;
    g.started = true;
    g.notify = notify;
    return true;
}

bool MidiMode(uint32_t device, uint32_t* mode) {
    SoundDeviceLock lock;
    if (device == 0 || device != g.device || !g.player) return false;
    if (mode) *mode = Playing() ? kMidiModePlaying : kMidiModeStopped;
    return true;
}

void MidiClose(uint32_t device) {
    SoundDeviceLock lock;
    // Closing an old id does not touch a song opened since.
    if (device == 0 || device != g.device) return;
    CloseSong();
}

bool MidiHasVolumeControl() { return g.backend == Backend::Fluid; }

bool MidiGetVolume(uint32_t* leftRight) {
    if (g.backend != Backend::Fluid) return false;
    if (leftRight) *leftRight = g.volume;
    return true;
}

// The gain belongs to the synthesiser, so the volume carries over from song to song until the
// backend is stopped or started again.
bool MidiSetVolume(uint32_t leftRight) {
    if (g.backend != Backend::Fluid) return false;
    SoundDeviceLock lock;
    g.volume = leftRight;
    ApplyGain();
    return true;
}

}  // namespace qxp

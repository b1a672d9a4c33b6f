// MIDI songs: open a song file as a device, ask its port, play it with an end notice posted
// to the window's message queue, ask its mode, close it, and the output volume.
//
// Backends, chosen by name: "fluidsynth" renders the song with a General MIDI soundfont into a
// source of the sound device's mix, its timing driven by the samples rendered (a song advances
// exactly as fast as the mix is pulled); "null" opens nothing. Without an open sound device or
// without a soundfont the null backend is used.
#pragma once
#include <cstdint>
#include <string>

namespace qxp {

// The end notice: posted with wParam = kMidiNotifySuccessful when the song ran to its end, or
// kMidiNotifyAborted when it was closed while playing; lParam = the device id.
inline constexpr uint32_t kMidiNotifyMessage = 0x03B9;
inline constexpr uint64_t kMidiNotifySuccessful = 1;
inline constexpr uint64_t kMidiNotifyAborted = 4;

// The mode of an open song.
inline constexpr uint32_t kMidiModeStopped = 525;
inline constexpr uint32_t kMidiModePlaying = 526;

// Starts the backend "fluidsynth" or "null"; nullptr or "" takes $QX_MIDI, and "fluidsynth"
// when that is unset. The soundfont is $QX_SOUNDFONT, else the distribution's General MIDI
// soundfont. False (the null backend then runs, `why` says why) when the synthesiser cannot
// start. Starting again stops the old backend first.
bool StartMidi(const char* backendName = nullptr, std::string* why = nullptr);
void StopMidi();
// "fluidsynth", "null", or "" when stopped.
const char* MidiBackendName();

// Opens the song file at `path` (a full path); the device id, 0 on failure.
uint32_t MidiOpen(const std::string& path);
// The output port of the open song's sequencer; false when the id is not open.
bool MidiPortStatus(uint32_t device, int32_t* port);
// Starts the song from its beginning; with `notify` its end notice is posted. False when the
// id is not open.
bool MidiPlay(uint32_t device, bool notify);
// kMidiModePlaying while it plays, else kMidiModeStopped; false when the id is not open.
bool MidiMode(uint32_t device, uint32_t* mode);
// Stops and closes the song; a song still playing with a notice pending posts it as aborted.
void MidiClose(uint32_t device);

// The output volume as two 16-bit words (left low, right high). It is the synthesiser's own
// gain: nothing outside the client changes. False without volume control (the null backend).
bool MidiHasVolumeControl();
bool MidiGetVolume(uint32_t* leftRight);
bool MidiSetVolume(uint32_t leftRight);

}  // namespace qxp

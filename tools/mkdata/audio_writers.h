// The sound effects ("soundidx.mul", "sound.mul") and the songs of the "music" folder: small
// synthetic samples and MIDI files the client plays like real ones.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

// One sound record: the 40-byte header (its name, the rest zero) and `samples` as 16-bit
// little-endian mono PCM at 22048 Hz.
std::vector<uint8_t> SoundRecord(const std::string& name, const std::vector<int16_t>& samples);
// The samples of a sound id the generated install carries (empty for an id it leaves out).
std::vector<int16_t> SoundSamples(int soundId);
// The ids the generated install carries, in order.
const std::vector<int>& SoundIds();
// Sound 16 loops: a tone longer than a stream buffer's ring (65536 bytes).
constexpr int kLongLoopSound = 16;
bool WriteSounds(const std::string& folder);

// A format-0 MIDI file of a few short notes that differs by song number; about a second long.
std::vector<uint8_t> SongMidi(int song);
// The 49 songs under "music/" by the client's song table.
bool WriteMusic(const std::string& folder);

// The song the install's "music/digital/CONFIG.TXT" maps to an MP3 file (it loops), and that
// file's name without its extension.
constexpr int kDigitalSong = 31;
constexpr const char* kDigitalSongFile = "stream";
// `frames` layer I frames (22050 Hz stereo, 384 samples each) of a seeded sound.
std::vector<uint8_t> DigitalSongFile(int frames, uint32_t seed);
bool WriteDigitalMusic(const std::string& folder);

}  // namespace mkdata

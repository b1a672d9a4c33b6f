// Sound effects and songs. Samples are made of tones and a seeded noise so every install is
// the same byte for byte: footsteps are short noise bursts, the switch and the page turn short
// clicks and sweeps, the weather wind noise and thunder rumbles, the ambient loops steady tones
// that join end to start.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "audio/music_manager.h"
#include "audio/sound_manager.h"
#include "mkdata/audio_writers.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata {
namespace {

constexpr int kRate = 22048;
constexpr double kPi = 3.14159265358979323846;

struct Noise {
    uint32_t state;
    int16_t next(int amplitude) {
        state = state * 1103515245u + 12345u;
        return static_cast<int16_t>(static_cast<int>((state >> 16) % (2u * amplitude + 1)) - amplitude);
    }
};

std::vector<int16_t> Burst(int ms, int amplitude, uint32_t seed) {
    const int n = kRate * ms / 1000;
    std::vector<int16_t> s(static_cast<size_t>(n));
    Noise noise{seed};
    for (int i = 0; i < n; ++i) {
        const double envelope = 1.0 - static_cast<double>(i) / n;
        s[static_cast<size_t>(i)] = static_cast<int16_t>(noise.next(amplitude) * envelope);
    }
    return s;
}

// A tone of whole periods, so a looping sample joins without a click.
std::vector<int16_t> Tone(int periods, int samplesPerPeriod, int amplitude) {
    const int n = periods * samplesPerPeriod;
    std::vector<int16_t> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        s[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * i / samplesPerPeriod)));
    return s;
}

std::vector<int16_t> Sweep(int ms, double fromHz, double toHz, int amplitude) {
    const int n = kRate * ms / 1000;
    std::vector<int16_t> s(static_cast<size_t>(n));
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double f = fromHz + (toHz - fromHz) * i / n;
        phase += 2 * kPi * f / kRate;
        s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amplitude * std::sin(phase)));
    }
    return s;
}

}  // namespace

const std::vector<int>& SoundIds() {
    // Ambient loops 0 and 16..17, the weather 20..22, thunder 40 and 41, a chest window's
    // close and open sounds 44 and 45, the switch 81, the
    // page turn 85, the footsteps 297..300, a hit 309 and a weapon's swing 562, and 1201 and 1203 (the remap table's stand-ins
    // for 1200 and 1202, which the install leaves out).
    static const std::vector<int> ids = {0,  16, 17,  20,  21,  22,  40,  41,  44,   45,
                                         81, 85, 297, 298, 299, 300, 309, 562, 1201, 1203};
    return ids;
}

std::vector<int16_t> SoundSamples(int id) {
    switch (id) {
    case 0: return Tone(300, 147, 6000);              // 2 s
    case kLongLoopSound: return Tone(600, 98, 8000);  // 2.7 s, 117600 bytes
    case 17: return Tone(400, 73, 7000);
    case 20:
    case 21:
    case 22: return Burst(1000, 5000 + 1000 * (id - 20), 0x5EED0000u + id);
    case 40:
    case 41: return Burst(800, 12000, 0x7417u + id);
    case 44:
    case 45: return Burst(150, 6000, 0xC4E5u + id);
    case 81: return Sweep(120, 1800, 900, 9000);
    case 85: return Burst(200, 7000, 0x85u);
    case 297:
    case 298:
    case 299:
    case 300: return Burst(90, 9000, 0xF007u + id);
    case 309: return Burst(120, 10000, 0x309u);
    case 562: return Sweep(150, 1400, 500, 8000);
    case 1201: return Sweep(300, 400, 800, 8000);
    case 1203: return Sweep(300, 800, 400, 8000);
    default: return {};
    }
}

std::vector<uint8_t> SoundRecord(const std::string& name, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out(40, 0);
    for (size_t i = 0; i < name.size() && i < 16; ++i) out[i] = static_cast<uint8_t>(name[i]);
    for (int16_t s : samples) PutU16(out, static_cast<uint16_t>(s));
    return out;
}

bool WriteSounds(const std::string& folder) {
    IdxMulWriter writer(SoundManager::kSoundIdCount + 1);
    for (int id : SoundIds()) {
        const char* name = SoundNameTable::Name(id);
        writer.set(static_cast<uint32_t>(id), SoundRecord(name ? name : "", SoundSamples(id)));
    }
    return writer.write(folder + "/soundidx.mul", folder + "/sound.mul");
}

std::vector<uint8_t> SongMidi(int song) {
    std::vector<uint8_t> track;
    auto delta = [&](uint32_t ticks) {
        uint8_t bytes[4];
        int n = 0;
        bytes[n++] = ticks & 0x7F;
        while (ticks >>= 7) bytes[n++] = static_cast<uint8_t>(0x80 | (ticks & 0x7F));
        while (n) track.push_back(bytes[--n]);
    };
    // 120 beats a minute (500000 microseconds a beat), 96 ticks a beat.
    delta(0);
    track.insert(track.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    delta(0);
    // One of the eight pianos: they fall silent soon after the last note, so a song ends
    // about a second after it starts.
    track.insert(track.end(), {0xC0, static_cast<uint8_t>(song % 8)});
    const int root = 48 + song % 24;
    const int steps[4] = {0, 4, 7, 12};
    for (int i = 0; i < 4; ++i) {
        const uint8_t note = static_cast<uint8_t>(root + steps[(i + song) % 4]);
        delta(0);
        track.insert(track.end(), {0x90, note, 100});
        delta(48);  // an eighth note
        track.insert(track.end(), {0x80, note, 0});
    }
    delta(0);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    const uint32_t n = static_cast<uint32_t>(track.size());
    out.insert(out.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                           static_cast<uint8_t>(n)});
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

bool WriteMusic(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder + "/music", ec);
    if (ec) {
        std::fprintf(stderr, "mkdata: cannot create '%s/music'\n", folder.c_str());
        return false;
    }
    for (int song = 0; song < MusicManager::kSongCount; ++song)
        if (!WriteFile(folder + "/music/" + MusicManager::SongFileName(song), SongMidi(song))) return false;
    return true;
}

}  // namespace mkdata

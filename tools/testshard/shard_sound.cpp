// The test shard's sounds and music: 0x54 (a sound at a place, or the ambient loop with mode 0)
// and 0x6D (a song), sent to every player in the world when a test asks or a player says
// "sound", "ambient" or "music".
#include <cstdio>
#include <mutex>

#include "testshard/test_shard.h"

namespace testshard {
namespace {

std::vector<uint8_t> SoundMessage(uint8_t mode, uint16_t id, int32_t x, int32_t y, int32_t z) {
    auto u16 = [](std::vector<uint8_t>& m, int32_t v) {
        m.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        m.push_back(static_cast<uint8_t>(v & 0xFF));
    };
    std::vector<uint8_t> m = {0x54, mode};
    u16(m, id);
    u16(m, 0);
    u16(m, x);
    u16(m, y);
    u16(m, z);
    return m;
}

std::vector<uint8_t> MusicMessage(uint16_t song) {
    return {0x6D, static_cast<uint8_t>(song >> 8), static_cast<uint8_t>(song)};
}

}  // namespace

void TestShard::RequestSound(uint8_t mode, uint16_t id, int32_t x, int32_t y, int32_t z) {
    std::lock_guard<std::mutex> lock(audioMutex_);
    audioOut_.push_back(SoundMessage(mode, id, x, y, z));
}

void TestShard::RequestMusic(uint16_t song) {
    std::lock_guard<std::mutex> lock(audioMutex_);
    audioOut_.push_back(MusicMessage(song));
}

std::vector<std::vector<uint8_t>> TestShard::TakeAudio() {
    std::vector<std::vector<uint8_t>> pending;
    std::lock_guard<std::mutex> lock(audioMutex_);
    pending.swap(audioOut_);
    return pending;
}

bool TestShard::AudioForWord(const std::string& word, int32_t x, int32_t y, int32_t z, std::vector<uint8_t>& out) {
    if (word == "sound") {
        // The switch sound, ten tiles east of the player.
        out = SoundMessage(1, kSpokenSound, x + 10, y, z);
    } else if (word == "ambient") {
        out = SoundMessage(0, kSpokenAmbient, 0, 0, 0);
    } else if (word == "quiet") {
        out = SoundMessage(0, 0, 0, 0, 0);
    } else if (word == "music") {
        out = MusicMessage(spokenSong_);
        spokenSong_ = static_cast<uint16_t>((spokenSong_ + 1) % 49);
    } else {
        return false;
    }
    std::printf("testshard: %s\n", out[0] == 0x54 ? "sound" : "music");
    return true;
}

}  // namespace testshard

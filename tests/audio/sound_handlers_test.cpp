// The sound (0x54) and music (0x6D) messages through their handlers into the real managers.
#include <gtest/gtest.h>

#include <vector>

#include "audio/music_manager.h"
#include "audio/sound_manager.h"
#include "audio_rig.h"
#include "app/handlers/audio_handlers.h"
#include "net/audio_messages.h"

namespace qxaudio {
namespace {

// Builds the 12-byte message with its 16-bit fields high byte first: id 1238 is 0x04D6 and goes
// out as 04 D6 in bytes 2 and 3. The place is in bytes 6 to 9, and the remaining bytes stay 0.
std::vector<uint8_t> SoundMessage(uint8_t mode, uint16_t id, uint16_t x = 0, uint16_t y = 0) {
    return {0x54,
            mode,
            static_cast<uint8_t>(id >> 8),
            static_cast<uint8_t>(id),
            0,
            0,
            static_cast<uint8_t>(x >> 8),
            static_cast<uint8_t>(x),
            static_cast<uint8_t>(y >> 8),
            static_cast<uint8_t>(y),
            0,
            0};
}

using SoundMessages = AudioRig;

TEST_F(SoundMessages, ModesIdsAndRemapping) {
    StartSound();
    struct Case {
        const char* what;
        uint8_t mode;
        uint16_t id;
        int ambient;    // the current ambient id afterwards
        int playingAs;  // a slot carries this id afterwards; -1: no slot is busy
    } const cases[] = {
        {"mode 0: the ambient loop", 0, kLoopA, kLoopA, kLoopA},
        {"mode 1: a sound at a place", 1, kShort, 0, kShort},
        {"an id past the highest a server may name", 1, 1238, 0, -1},
        {"the last id: refused by the sound table", 1, 1237, 0, -1},
        {"an id the remap table sends elsewhere", 1, kRemapped, 0, kRemapTarget},
    };
    // Each case starts on a fresh manager; otherwise the ambient loop of the first case would
    // still be current, and its slot busy, in the ones after it.
    for (const Case& c : cases) {
        SoundManager::shutdown();
        StartSound();
        const std::vector<uint8_t> msg = SoundMessage(c.mode, c.id);
        HandleSound(msg.data());
        EXPECT_EQ(SoundManager::CurrentAmbient().id, c.ambient) << c.what;
        int busy = -1;
        // Keeps the id of the last busy slot, which is enough because a case starts one sound at
        // most.
        for (int i = 0; i < SoundManager::kSlotCount; ++i)
            if (!SoundManager::Slot(i)->IsFree()) busy = static_cast<int>(SoundManager::Slot(i)->soundId);
        EXPECT_EQ(busy, c.playingAs) << c.what;
    }
}

TEST_F(SoundMessages, MusicIsTheRequestedSong) {
    StartSound();
    StartMusic();
    // The song number is big-endian too: 00 21 is song 33.
    const std::vector<uint8_t> msg = {0x6D, 0x00, 0x21};
    HandleMusic(msg.data());
    EXPECT_EQ(MusicManager::GetRequestedSong(), 0x21);
    // Decodes the same bytes directly, so a failure shows whether the decoding or the handler is
    // at fault.
    uint16_t song = 0;
    EXPECT_TRUE(AudioMsg::DecodeMusic(msg.data(), song));
    EXPECT_EQ(song, 0x21);
}

}  // namespace
}  // namespace qxaudio

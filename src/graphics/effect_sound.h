// The sounds the effects, sequences and weather play, through the sound manager. The last
// requests are kept so a test can see what a show asked for even on a silent machine.
#pragma once
#include <cstdint>
#include <vector>

namespace EffectSound {

struct Played {
    int32_t soundId = 0;
    bool positioned = false;
    int16_t x = 0, y = 0, z = 0;
};

// A sound at a map location, panned and attenuated by its distance from the player.
void PlayAt(int32_t soundId, int16_t x, int16_t y, int16_t z);
// A sound at full level in the middle.
void Play(int32_t soundId);

// What was asked so far (tests); Reset forgets it.
const std::vector<Played>& History();
void Reset();

}  // namespace EffectSound

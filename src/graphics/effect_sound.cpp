#include "graphics/effect_sound.h"

#include <cstddef>

#include "audio/sound_manager.h"

namespace EffectSound {
namespace {
// Only the last few are kept: nothing reads further back, and a long session must not grow it.
constexpr size_t kKept = 256;
std::vector<Played> g_history;

void Keep(const Played& p) {
    if (g_history.size() >= kKept) g_history.erase(g_history.begin());
    g_history.push_back(p);
}
}  // namespace

void PlayAt(int32_t soundId, int16_t x, int16_t y, int16_t z) {
    Keep(Played{soundId, true, x, y, z});
    SoundManager::PlaySoundAt(soundId, SoundPosition{x, y, z}, 1.0f, 0, 0, 0);
}

void Play(int32_t soundId) {
    Keep(Played{soundId, false, 0, 0, 0});
    SoundManager::PlaySound(soundId, 0, 0, 0, 0, 0);
}
const std::vector<Played>& History() { return g_history; }
void Reset() { g_history.clear(); }

}  // namespace EffectSound

#include "audio/audio_world.h"

#include <algorithm>
#include <cstdlib>

int32_t AudioWorld::MapDistance(int16_t ax, int16_t ay, int16_t bx, int16_t by) {
    return std::max(std::abs(ax - bx), std::abs(ay - by));
}

namespace {

AudioWorld g_noWorld;
AudioWorld* g_world = &g_noWorld;

}  // namespace

void AudioWorld::Install(AudioWorld& world) { g_world = &world; }
void AudioWorld::Uninstall() { g_world = &g_noWorld; }
bool AudioWorld::Installed() { return g_world != &g_noWorld; }

AudioWorld& GetAudioWorld() { return *g_world; }

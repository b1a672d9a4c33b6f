#include "audio/audio_world.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool NoPlayer(AudioPlayer*) { return false; }

int32_t AxisDistance(int16_t ax, int16_t ay, int16_t bx, int16_t by) {
    return std::max(std::abs(ax - bx), std::abs(ay - by));
}

uint16_t SameId(uint16_t id) { return id; }

bool NoFeature(uint32_t) { return false; }

bool Is555() { return false; }

constexpr AudioWorld kNoWorld{&NoPlayer, &AxisDistance, &SameId, &NoFeature, &Is555};

AudioWorld g_installed = kNoWorld;

}  // namespace

const AudioWorld& GetAudioWorld() { return g_installed; }

bool AudioWorldInstalled() {
    const AudioWorld& w = g_installed;
    return w.player != kNoWorld.player || w.mapDistance != kNoWorld.mapDistance ||
           w.remapSoundId != kNoWorld.remapSoundId || w.hasFeature != kNoWorld.hasFeature ||
           w.backBuffer565 != kNoWorld.backBuffer565;
}

void InstallAudioWorld(const AudioWorld& port) {
    g_installed = AudioWorld{
        port.player ? port.player : kNoWorld.player,
        port.mapDistance ? port.mapDistance : kNoWorld.mapDistance,
        port.remapSoundId ? port.remapSoundId : kNoWorld.remapSoundId,
        port.hasFeature ? port.hasFeature : kNoWorld.hasFeature,
        port.backBuffer565 ? port.backBuffer565 : kNoWorld.backBuffer565,
    };
}

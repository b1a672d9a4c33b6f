#include "world/world_ports.h"

#include "audio/audio_world.h"
#include "graphics/display.h"
#include "graphics/pixel_format.h"
#include "world/art_table.h"
#include "world/content_features.h"
#include "world/map_manager.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/transparency_circle.h"

namespace {

bool Player(AudioPlayer* out) {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (!player) return false;
    out->x = player->x;
    out->y = player->y;
    out->warMode = player->warMode != 0;
    return true;
}

int32_t MapDistance(int16_t ax, int16_t ay, int16_t bx, int16_t by) {
    return MapManager::GetDistance(MapPoint{ax, ay}, MapPoint{bx, by});
}

uint16_t RemapSoundId(uint16_t id) { return RemapId(ArtTableId::Sound, id); }

bool HasFeature(uint32_t mask) { return GetContentFeatures().HasFeature(mask); }

bool BackBuffer565() { return PixelFormat::Is565(); }

void PlacePlayerView(int32_t screenWidth, int32_t screenHeight) {
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) player->UpdateStepZ();
    TransparencyCircle::SetCentre(screenWidth / 2, screenHeight / 2 - 5);
}

}  // namespace

void InstallWorldAudioPort() {
    InstallAudioWorld({
        .player = &Player,
        .mapDistance = &MapDistance,
        .remapSoundId = &RemapSoundId,
        .hasFeature = &HasFeature,
        .backBuffer565 = &BackBuffer565,
    });
}

void InstallWorldDisplayPort() { InstallDisplayWorld({.placePlayerView = &PlacePlayerView}); }

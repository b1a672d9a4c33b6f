/*
 * Answers the sound's and the display's questions by forwarding them to the object manager, the
 * map, the art tables, the feature switches and the pixel format. The two classes keep no state of
 * their own, so each answer reflects the world at the moment of the call. The install functions at
 * the end hand the two file-level instances to their ports.
 */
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

class ClientAudioWorld final : public AudioWorld {
public:
    bool Player(AudioPlayer* out) override {
        const CPlayerMobile* player = CObjectManager::GetPlayer();
        // Without a player, out is left untouched.
        if (!player) return false;
        out->x = player->x;
        out->y = player->y;
        out->warMode = player->warMode != 0;
        return true;
    }

    int32_t MapDistance(int16_t ax, int16_t ay, int16_t bx, int16_t by) override {
        return MapManager::GetDistance(MapPoint{ax, ay}, MapPoint{bx, by});
    }

    uint16_t RemapSoundId(uint16_t id) override { return RemapId(ArtTableId::Sound, id); }

    bool HasFeature(uint32_t mask) override { return GetContentFeatures().HasFeature(mask); }

    bool BackBuffer565() override { return PixelFormat::Is565(); }
};

class ClientDisplayWorld final : public DisplayWorld {
public:
    void PlacePlayerView(int32_t screenWidth, int32_t screenHeight) override {
        if (CPlayerMobile* player = CObjectManager::GetPlayer()) player->UpdateStepZ();
        // Set even without a player, five pixels above the middle: 800 by 600 gives (400, 295).
        TransparencyCircle::SetCentre(screenWidth / 2, screenHeight / 2 - 5);
    }
};

ClientAudioWorld g_audioWorld;
ClientDisplayWorld g_displayWorld;

}  // namespace

void InstallClientAudioWorld() { AudioWorld::Install(g_audioWorld); }

void InstallClientDisplayWorld() { DisplayWorld::Install(g_displayWorld); }

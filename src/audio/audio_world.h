// What the sound, the music and the video read of the floors above them: the player's tile
// and war mode, distances on the map (which wraps), the sound ids the art tables remap, the
// server's feature switches and the back buffer's pixel layout. The world installs its answers
// at start-up (InstallClientPorts, app/client_ports.h). Until then there is no player, a
// distance is the larger of the two axis distances, no id is remapped, no feature is on and
// the back buffer is 555.
//
// Installed at start-up before anything plays; nothing changes it while sound plays.
#pragma once
#include <cstdint>

struct AudioPlayer {
    int32_t x = 0;
    int32_t y = 0;
    bool warMode = false;
};

struct AudioWorld {
    // The player's character; false (and `player` untouched) while there is none.
    bool (*player)(AudioPlayer* player);
    // Tiles between two map positions.
    int32_t (*mapDistance)(int16_t ax, int16_t ay, int16_t bx, int16_t by);
    // The sound id the art tables put in place of `id`.
    uint16_t (*remapSoundId)(uint16_t id);
    // True when any bit of `mask` is set in the server's feature word.
    bool (*hasFeature)(uint32_t mask);
    // True when the back buffer is 565 (else 555).
    bool (*backBuffer565)();
};

// The answers in use (never a null entry).
const AudioWorld& GetAudioWorld();
// Installs `port`; a null entry keeps the answer of a client without a world.
void InstallAudioWorld(const AudioWorld& port);
// Whether any entry other than a world-less client's is installed.
bool AudioWorldInstalled();

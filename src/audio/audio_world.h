// What the sound, the music and the video read of the floors above them: the player's tile
// and war mode, distances on the map (which wraps), the sound ids the art tables remap, the
// server's feature switches and the back buffer's pixel layout. The world installs its answers
// at start-up (InstallClientPorts, app/client_ports.h; the world's answer is
// InstallClientAudioWorld, world/world_ports.h). Until then there is no player, a
// distance is the larger of the two axis distances, no id is remapped, no feature is on and
// the back buffer is 555.
//
// Installed at start-up before anything plays; nothing changes it while sound plays.
#pragma once
#include <cstdint>

#include "core/port_slot.h"

struct AudioPlayer {
    int32_t x = 0;
    int32_t y = 0;
    bool warMode = false;
};

class AudioWorld : public PortSlot<AudioWorld> {
public:
    virtual ~AudioWorld() = default;

    // The player's character; false (and `player` untouched) while there is none.
    virtual bool Player(AudioPlayer* /*player*/) { return false; }
    // Tiles between two map positions.
    virtual int32_t MapDistance(int16_t ax, int16_t ay, int16_t bx, int16_t by);
    // The sound id the art tables put in place of `id`.
    virtual uint16_t RemapSoundId(uint16_t id) { return id; }
    // True when any bit of `mask` is set in the server's feature word.
    virtual bool HasFeature(uint32_t /*mask*/) { return false; }
    // True when the back buffer is 565 (else 555).
    virtual bool BackBuffer565() { return false; }
};

// The answers in use (a world-less client's while none is installed).
inline AudioWorld& GetAudioWorld() { return AudioWorld::Current(); }

// The sound (0x54) and music (0x6D) messages: a sound effect at a place or the ambient loop,
// and the song the server picks. Each is decoded whole first; a short one is dropped with a
// report.
#pragma once
#include <cstdint>

namespace AudioMsg {

struct Sound {         // 0x54
    uint8_t mode = 0;  // 0: the ambient loop
    uint16_t id = 0;
    uint16_t unused = 0;
    uint16_t x = 0, y = 0, z = 0;
};
[[nodiscard]] bool DecodeSound(const uint8_t* msg, Sound& out);

[[nodiscard]] bool DecodeMusic(const uint8_t* msg, uint16_t& song);  // 0x6D

}  // namespace AudioMsg

// The server's open-gump message 0x24: a container window, a paperdoll, a shop, the radar or a
// plain gump, decoded and bounded before anything opens.
#pragma once
#include <cstdint>

namespace WindowMsg {

struct OpenGump {
    uint32_t serial = 0;
    uint16_t gumpId = 0;
};
// False for a message that is not whole.
[[nodiscard]] bool DecodeOpenGump(const uint8_t* msg, OpenGump& out);

}  // namespace WindowMsg

void HandleOpenContainer(const uint8_t* msg);

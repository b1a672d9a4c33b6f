// The pointer 0xBA (the arrow that points the player toward a world place) and the web page
// 0xA5 (an address for the desktop's browser), decoded whole before anything is applied.
#pragma once
#include <cstdint>
#include <string>

namespace PointerWebMsg {

struct Pointer {
    uint8_t show = 0;
    uint16_t x = 0, y = 0;
};
// False for a message too short for its fields.
[[nodiscard]] bool DecodePointer(const uint8_t* msg, Pointer& out);

// The address from after the header up to its first zero or the end of the message; false
// when the message has no room for one.
[[nodiscard]] bool DecodeWebPage(const uint8_t* msg, std::string& address);

}  // namespace PointerWebMsg

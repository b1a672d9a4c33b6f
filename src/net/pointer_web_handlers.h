// Two small window-opening messages: the pointer 0xBA (the arrow that points the player toward
// a world place) and the web page 0xA5 (an address for the desktop's browser).
#pragma once
#include <cstdint>
#include <string>

class CPointerGump;

namespace PointerWebMsg {

struct Pointer {
    uint8_t show = 0;
    uint16_t x = 0, y = 0;
};
// False for a message too short for its fields.
bool DecodePointer(const uint8_t* msg, Pointer& out);

// The address from after the header up to its first zero or the end of the message; false
// when the message has no room for one.
bool DecodeWebPage(const uint8_t* msg, std::string& address);

}  // namespace PointerWebMsg

// The single pointer gump: made at the front on first use, afterwards shown at the new place
// (show) or hidden.
void ShowPointerGump(int32_t x, int32_t y, int32_t show);
// The pointer gump while it exists, else null.
CPointerGump* GetPointerGump();

// `HandlePointer`: 0xBA.
void HandlePointer(const uint8_t* msg);
// `HandleOpenWebPage`: 0xA5. Only http and https addresses open, as one argument to the
// desktop's opener; nothing goes through a shell.
void HandleOpenWebPage(const uint8_t* msg);

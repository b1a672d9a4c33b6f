// The server's object help text 0xB7: the answer to the help request 0xB6 that the pointer
// resting on an object sends. It is shown in the object help popup (CTextPopupGump).
#pragma once
#include <cstdint>
#include <string>

namespace HelpTextMsg {

struct HelpText {
    uint32_t serial = 0;
    std::u16string text;
};
// False for a message too short for its serial. The text runs from after the serial to the
// end of the message (UTF-16, network order) or its first zero unit; an odd last byte is left.
[[nodiscard]] bool DecodeHelpText(const uint8_t* msg, HelpText& out);

}  // namespace HelpTextMsg

void HandleHelpText(const uint8_t* msg);

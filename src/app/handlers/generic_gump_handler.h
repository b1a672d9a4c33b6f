// The server-described dialog (0xB0): decoded whole into a record, then made a GenericGump.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace GenericGumpMsg {

struct Dialog {
    uint32_t serial = 0;
    uint32_t gumpId = 0;
    int32_t x = 0, y = 0;
    std::string layout;                 // up to its first zero byte
    std::vector<std::u16string> texts;  // each up to its first zero character
};

// Reads a whole received 0xB0 (id byte first); false when it is malformed.
[[nodiscard]] bool DecodeDialog(const uint8_t* msg, Dialog& out);

}  // namespace GenericGumpMsg

void HandleGenericGump(const uint8_t* msg);

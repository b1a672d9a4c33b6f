// The server's secure trade message 0x6F: a trade opens, closes, or its two accept boxes change.
// The message is decoded whole into a record first; a bad one is dropped with a report.
#pragma once
#include <cstdint>
#include <string>

namespace TradeMsg {

struct SecureTrade {
    uint8_t action = 0;  // 0 open, 1 close, 2 accept boxes
    uint32_t a = 0;      // open: the partner mobile; else a trade container
    uint32_t b = 0;      // open: the own container; boxes: the own box
    uint32_t c = 0;      // open: the partner's container; boxes: the partner's box
    bool hasName = false;
    std::string name;  // at most 30 bytes
};
// False for a message that is not whole (a name flag without its 30 bytes included).
[[nodiscard]] bool DecodeSecureTrade(const uint8_t* msg, SecureTrade& out);

}  // namespace TradeMsg

void HandleSecureTrade(const uint8_t* msg);

// The client messages a test's code queued on the main game connection: an unconnected
// connection keeps plain bytes, which the message length table splits into messages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/game_sock.h"
#include "net/message_length_table.h"
#include "net/network.h"

namespace qxtest {

inline std::vector<std::vector<uint8_t>> QueuedMainConnectionMessages() {
    std::vector<std::vector<uint8_t>> out;
    CGameSock* m = Net().mainConnection;
    if (!m) return out;
    const uint8_t* p = m->sendBuffer();
    size_t left = m->sendLength();
    while (left > 0) {
        const size_t len = IsVariableLengthId(p[0]) ? ((size_t{p[1]} << 8) | p[2]) : GetMessageLength(p[0]);
        if (len == 0 || len > left) break;
        out.emplace_back(p, p + len);
        p += len;
        left -= len;
    }
    return out;
}

}  // namespace qxtest

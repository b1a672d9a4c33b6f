/*
 * Answers the client's party messages and builds the pointer and web page messages. PartyAnswer
 * checks the header, switches on the action byte, and for an add, a remove or a line assembles one
 * reply from PartyHeader, the body and a final SetLength; the other actions leave a log note and
 * no reply. No party is stored between calls, so each answer follows from the arguments alone.
 */
#include "testshard/shard_party.h"

#include "testshard/shard_message.h"

#include <cstdio>

namespace testshard {
namespace {

// A read past the end gives 0, so the cases below can take fields from a short message without
// their own checks.
uint16_t U16(const std::vector<uint8_t>& m, size_t at) {
    return at + 2 <= m.size() ? uint16_t(m[at] << 8 | m[at + 1]) : 0;
}

uint32_t U32(const std::vector<uint8_t>& m, size_t at) {
    return at + 4 <= m.size() ? uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3]
                              : 0;
}

void Put32(std::vector<uint8_t>& m, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) m.push_back(uint8_t(v >> shift));
}

// Call this last, on a message that already has its three leading bytes, since later bytes would
// not be counted.
void SetLength(std::vector<uint8_t>& m) {
    m[1] = uint8_t(m.size() >> 8);
    m[2] = uint8_t(m.size());
}

std::vector<uint8_t> PartyHeader(uint8_t action) { return {0xBF, 0, 0, 0x00, 0x06, action}; }

std::string Hex(uint32_t v) {
    char buf[16];
    // The longest result, "0xFFFFFFFF", takes 11 bytes with its zero.
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

}  // namespace

std::vector<std::vector<uint8_t>> PartyAnswer(const std::vector<uint8_t>& msg, uint32_t player, uint32_t guard,
                                              std::string& note) {
    // On this return the caller's note is left as it was.
    if (msg.size() < 6 || msg[0] != 0xBF || U16(msg, 3) != 6) return {};
    const uint8_t action = msg[5];
    std::vector<std::vector<uint8_t>> answers;
    switch (action) {
    case 1: {  // add: the shard's party is the player (leading) and the guard
        note = "party add " + Hex(U32(msg, 6));
        std::vector<uint8_t> list = PartyHeader(1);
        // The member count comes before the serials, and the player goes first as leader.
        list.push_back(2);
        Put32(list, player);
        Put32(list, guard);
        SetLength(list);
        answers.push_back(list);
        break;
    }
    case 2: {  // remove: the party is over for the player
        note = "party remove " + Hex(U32(msg, 6));
        std::vector<uint8_t> over = PartyHeader(2);
        // No members remain; the serial after the count is the one removed.
        over.push_back(0);
        Put32(over, player);
        SetLength(over);
        answers.push_back(over);
        break;
    }
    case 3:
    case 4: {  // a line: back to the party from the player
        // Action 3 has four more bytes ahead of its text than action 4.
        const size_t from = action == 3 ? 10 : 6;
        std::vector<uint8_t> line = PartyHeader(4);
        Put32(line, player);
        std::string text;
        // Stops at a zero unit or the end; an odd last byte is ignored.
        for (size_t at = from; at + 1 < msg.size(); at += 2) {
            const uint16_t unit = U16(msg, at);
            if (unit == 0) break;
            // Only the log text is reduced to printable ASCII; the reply keeps the original unit.
            text.push_back(unit >= 32 && unit < 127 ? char(unit) : '?');
            line.push_back(uint8_t(unit >> 8));
            line.push_back(uint8_t(unit));
        }
        // The loop stops before copying a zero unit, so the terminator is added here, also for an
        // empty line.
        line.push_back(0);
        line.push_back(0);
        SetLength(line);
        note = "party line '" + text + "'";
        answers.push_back(line);
        break;
    }
    case 6: note = "party can loot " + std::to_string(msg.size() > 6 ? msg[6] : 0); break;
    case 8: note = "party accept " + Hex(U32(msg, 6)); break;
    case 9: note = "party decline " + Hex(U32(msg, 6)); break;
    default: note = "party action " + std::to_string(action); break;
    }
    return answers;
}

std::string PointerClickNote(const std::vector<uint8_t>& msg) {
    if (msg.size() < 6 || msg[0] != 0xBF || U16(msg, 3) != 7) return "";
    return "pointer click " + std::to_string(msg[5]);
}

std::vector<uint8_t> PointerMessage(bool show, uint16_t x, uint16_t y) {
    return ShardMessage(0xBA).u8(show ? 1 : 0).u16(x).u16(y).done();
}

std::vector<uint8_t> WebPageMessage(const std::string& address) { return ShardMessage(0xA5).cstr(address).done(); }

}  // namespace testshard

/*
 * Tells how long a network message is and how many bytes its header takes, starting from its id
 * byte. One constant table, indexed by id, holds either a fixed total or a mark meaning that the
 * message carries its own length. The other lookups go through GetMessageLength, so its bounds
 * check covers them too.
 */
#include "net/message_length_table.h"

#include "net/packet_buffer.h"

namespace {

// Tested as a bit mask below, so no fixed length in the table may share a bit with it.
constexpr uint16_t kVar = kVariableLengthMark;

// Total length of each message id (id byte included), or the variable-length mark.
constexpr uint16_t MessageLengthTable[kMessageIdCount] = {
    104,  5,    7,    kVar, 2,    5,    5,    7,     // 0x00
    14,   5,    11,   266,  kVar, 3,    kVar, 61,    // 0x08
    215,  kVar, kVar, 10,   6,    9,    1,    kVar,  // 0x10
    kVar, kVar, kVar, 37,   kVar, 5,    4,    8,     // 0x18
    19,   8,    3,    26,   7,    20,   5,    2,     // 0x20
    5,    1,    5,    2,    2,    17,   15,   10,    // 0x28
    5,    1,    2,    2,    10,   653,  kVar, 8,     // 0x30
    7,    9,    kVar, kVar, kVar, 2,    37,   kVar,  // 0x38
    201,  kVar, kVar, 553,  713,  5,    kVar, 11,    // 0x40
    73,   93,   5,    9,    kVar, kVar, 6,    2,     // 0x48
    kVar, kVar, kVar, 2,    12,   1,    11,   110,   // 0x50
    106,  kVar, kVar, 4,    2,    73,   kVar, 49,    // 0x58
    5,    9,    15,   13,   1,    4,    kVar, 21,    // 0x60
    kVar, kVar, 3,    9,    19,   3,    14,   kVar,  // 0x68
    28,   kVar, 5,    2,    kVar, 35,   16,   17,    // 0x70
    kVar, 9,    kVar, 2,    kVar, 13,   2,    kVar,  // 0x78
    62,   kVar, 2,    39,   69,   2,    kVar, kVar,  // 0x80
    66,   kVar, kVar, kVar, 11,   kVar, kVar, kVar,  // 0x88
    19,   65,   kVar, 99,   kVar, 9,    kVar, 2,     // 0x90
    kVar, 26,   kVar, 258,  309,  51,   kVar, kVar,  // 0x98
    3,    9,    9,    9,    149,  kVar, kVar, 4,     // 0xA0
    kVar, kVar, 5,    kVar, kVar, kVar, kVar, 13,    // 0xA8
    kVar, kVar, kVar, kVar, kVar, 64,   9,    kVar,  // 0xB0
    kVar, 3,    6,    9,    3,    kVar, kVar, kVar,  // 0xB8
    36,   kVar, kVar, kVar, 6,    203,  1,    49,    // 0xC0
    2,    6,    6,    7,    kVar, 1,    kVar, 78,    // 0xC8
    kVar, 2,    25,   kVar, kVar, kVar, kVar, kVar,  // 0xD0
    kVar,                                            // 0xD8
};

}  // namespace

// An id past the table gives 0, which callers can tell from every listed length.
uint16_t GetMessageLength(uint8_t id) { return id < kMessageIdCount ? MessageLengthTable[id] : 0; }

int GetMessageIdCount() { return kMessageIdCount; }

bool IsKnownMessageId(uint8_t id) { return id < kMessageIdCount; }

// An unknown id counts as fixed, because its length 0 has no mark bit.
bool IsVariableLengthId(uint8_t id) { return (GetMessageLength(id) & kVariableLengthMark) != 0; }

// The id byte alone, or the id and a 16-bit length: 0xBF gives 3, 0x02 gives 1.
uint32_t PacketHeaderSize(uint8_t id) { return IsVariableLengthId(id) ? 3 : 1; }

// For a variable-length id, bytes 1-2 must be readable and already in host order; an unknown id
// gives 0.
uint32_t GetPacketLength(const uint8_t* msg) {
    const uint8_t id = msg[0];
    if (IsVariableLengthId(id)) return ReadHostWord(msg + 1);
    return GetMessageLength(id);
}

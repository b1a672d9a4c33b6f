// The message length table: for every message id of the server protocol, the total length of a
// fixed-length message (id byte included) or the variable-length mark, in which case bytes 1-2
// of the message carry its total length.
#pragma once
#include <cstdint>

inline constexpr uint16_t kVariableLengthMark = 0x8000;  // `VariableLengthMark`
inline constexpr int kMessageIdCount = 217;              // ids 0x00 to 0xD8

// The table word of an id: the fixed total length, or kVariableLengthMark. 0 for an id with no
// row (0xD9 and above), which cannot be delimited.
uint16_t GetMessageLength(uint8_t id);
int GetMessageIdCount();
bool IsKnownMessageId(uint8_t id);
bool IsVariableLengthId(uint8_t id);
// 3 for a variable-length id (id and length word), else 1.
uint32_t PacketHeaderSize(uint8_t id);

// Total length of a message in memory: bytes 1-2 in host order for a variable-length id, the
// table length otherwise. The message must be a whole one (the splitter and the builders make
// sure of that).
uint32_t GetPacketLength(const uint8_t* msg);

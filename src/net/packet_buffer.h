// The field codec over PacketBuffer (core/packet_buffer.h): how every client message is written
// and every server message is read.
//
// A message in memory begins with its id byte. For a variable-length id, bytes 1-2 hold the
// total length in host byte order while the message is in memory (the socket layer writes
// network order on the wire, the receive path converts back before a handler sees it). All
// fields are big-endian on the wire unless a writer says otherwise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "core/byte_reader.h"
#include "core/packet_buffer.h"
#include "net/message_length_table.h"

// --- writers ----------------------------------------------------------------------------
void PacketBegin(PacketBuffer& msg, uint8_t id);
void PacketWriteByte(PacketBuffer& msg, uint32_t value);
void PacketWriteWord(PacketBuffer& msg, uint32_t value);
void PacketWriteDword(PacketBuffer& msg, uint32_t value);
void PacketWriteBytes(PacketBuffer& msg, const void* bytes, size_t n);
// n UTF-16 units as little-endian pairs, no terminator.
void PacketWriteUnicode(PacketBuffer& msg, const char16_t* text, size_t n);
// n UTF-16 units as big-endian pairs, no terminator.
void PacketWriteUnicodeBE(PacketBuffer& msg, const char16_t* text, size_t n);
// A fixed text field of exactly `width` bytes: the text's bytes up to its first zero (at most
// `width`), then zeros. A text of `width` or more bytes is cut without a terminator.
void PacketWriteFixedText(PacketBuffer& msg, std::string_view text, size_t width);
// A zero-padded field of `width` bytes filled with zeros.
void PacketWriteZeros(PacketBuffer& msg, size_t width);

// --- readers ----------------------------------------------------------------------------
// `pos` counts from the first payload byte (the byte after the header). Every reader is bounded
// by the message's total length (`GetPacketLength`); a failed read stores 0 or null, leaves
// `pos` unchanged and returns false (or 0).
bool PacketReadByte(const uint8_t* msg, uint32_t& pos, uint8_t& out);
bool PacketReadWord(const uint8_t* msg, uint32_t& pos, uint16_t& out);
bool PacketReadDword(const uint8_t* msg, uint32_t& pos, uint32_t& out);
// Points `out` at n bytes of the message; returns n, or 0 (and null) when they pass its end.
uint32_t PacketReadBytes(const uint8_t* msg, uint32_t& pos, const uint8_t*& out, uint32_t n);
// A zero-terminated text inside the message; false and null when it has no terminator there.
bool PacketReadString(const uint8_t* msg, uint32_t& pos, const char*& out);
bool PacketFindString(const uint8_t* msg, uint32_t& pos, const char*& out);

// A bounded reader over a received message's payload (header skipped), for handlers that
// decode a whole message into a local record before they act.
ByteReader PacketPayload(const uint8_t* msg);

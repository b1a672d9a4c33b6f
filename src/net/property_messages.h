// The item property list (0xD6) and the encoded command (0xD7, both directions).
//
// 0xD6 replaces an object's property list in the item property cache. The whole message is
// read into a local list first; a malformed one is dropped with a report and leaves the cache
// as it was.
//
// 0xD7 carries a serial, a command word and a typed value list. From the server the list is a
// run of typed items ended by type 7, with nested lists (type 5); the client writes its own
// lists with `BuildEncodedCommand` or `BuildEncodedCommandRaw`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/encoded_value.h"

class ByteReader;
class PacketBuffer;

// Lists nest at most this deep; a deeper list ends the reading there.
constexpr int32_t kMaxEncodedDepth = 16;

// Reads a server value list at the reader's position into `list`. A list that runs into the
// end of the message ends there, keeping the items read so far; an unknown type byte is
// skipped on its own.
void ReadEncodedValues(ByteReader& r, std::vector<CEncodedValue>& list, int32_t depth = 0);

// One (type, value) pair of a client value list.
struct EncodedArg {
    int32_t type = -1;
    uint32_t integer = 0;   // type 0
    std::u16string text;    // type 2
    uint16_t a = 0, b = 0;  // type 3
    uint8_t c = 0;          // type 3

    static EncodedArg Integer(uint32_t v) { return EncodedArg{0, v, {}, 0, 0, 0}; }
    static EncodedArg Text(std::u16string t) { return EncodedArg{2, 0, std::move(t), 0, 0, 0}; }
    static EncodedArg Triple(uint16_t x, uint16_t y, uint8_t z) { return EncodedArg{3, 0, {}, x, y, z}; }
};

// A client 0xD7: serial, command, the pairs' values (types other than 0, 2 and 3 write
// nothing), then the end byte 7.
void BuildEncodedCommand(PacketBuffer& msg, uint32_t serial, uint16_t command, std::initializer_list<EncodedArg> args);
// A client 0xD7 whose value list is the caller's bytes as they are, then the end byte 7.
void BuildEncodedCommandRaw(PacketBuffer& msg, uint32_t serial, uint16_t command, const uint8_t* bytes, size_t n);

// A decoded 0xD6.
struct PropertyListEntry {
    uint32_t cliloc = 0;
    std::u16string text;
};
struct PropertyListRecord {
    uint16_t version = 0;
    uint32_t serial = 0;
    uint32_t revision = 0;
    std::vector<PropertyListEntry> entries;
};
enum class PropertyListDecode { Ok, Ignored, Malformed };
// Argument texts keep at most this many characters.
constexpr size_t kPropertyTextMax = 511;
[[nodiscard]] PropertyListDecode DecodePropertyList(const uint8_t* msg, PropertyListRecord& out);

// The custom house message (0xD8): the component list of a customised house, plain or
// zlib-compressed, into the multi cache, and the house rebuilt from it.
#pragma once
#include <cstdint>
#include <vector>

#include "world/multis.h"

class PacketBuffer;

namespace CustomHouse {

// The house's box in tile offsets, for the grid planes.
struct Box {
    int32_t minX = 0;
    int32_t minY = 0;
    int32_t maxX = 0;
    int32_t maxY = 0;
};

// The parts a message carries after the house's own component {1, 0, 0, 0, 0}, at most
// `count` - 1 of them (count is the message's count + 1). False for a malformed message
// (header or data length past the message) or an unknown data form.
struct Decoded {
    uint8_t form = 0;
    uint8_t reply = 0;
    uint32_t serial = 0;
    uint32_t revision = 0;
    int32_t count = 0;
    std::vector<MultiCacheComponent> components;  // including the house's own first
};
[[nodiscard]] bool Decode(const uint8_t* msg, const Box& box, Decoded& out);
// Same header, for the box lookup before the body is read.
[[nodiscard]] bool DecodeSerial(const uint8_t* msg, uint32_t& serial);

// zlib data of `compressedLength` bytes into at most `length` bytes; after an error only the
// bytes decoded before it.
std::vector<uint8_t> Inflate(const uint8_t* data, uint32_t compressedLength, uint32_t length);

// The z of a floor type of the plane data.
int16_t FloorZ(int32_t floorType);

}  // namespace CustomHouse

// 0xD7 with the player's serial, a command and an empty value list.
bool BuildEmptyEncodedCommand(PacketBuffer& msg, uint32_t serial, uint16_t command);

void HandleCustomHouse(const uint8_t* msg);
void RegisterCustomHouseHandler();

// The shard's customised house: the stone house (shard_multis.h) carries a design of its own.
// At the world entry the shard tells the design's revision (0xBF 0x1D); a client without that
// revision in its multi cache asks for it (0xBF 0x1E) and gets the component list (0xD8).
#pragma once
#include <cstdint>
#include <vector>

namespace testshard {

inline constexpr uint32_t kHouseDesignRevision = 3;

struct DesignPart {
    uint16_t graphic;
    int8_t x, y, z;
};
// The design's parts, offsets from the house's point.
const std::vector<DesignPart>& HouseDesignParts();

// 0xBF 0x1D: the house's serial and design revision.
std::vector<uint8_t> HouseDesignRevision();
// 0xD8 (plain records) with the design, for the house's serial.
std::vector<uint8_t> HouseDesignMessage();

}  // namespace testshard

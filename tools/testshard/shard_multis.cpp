/*
 * Builds two shard messages around the same house id, one that puts the house in the world as an
 * item and one that asks the player for a place.
 */
#include "testshard/shard_multis.h"

#include "mkdata/multi_ids.h"
#include "testshard/shard_message.h"

namespace testshard {

std::vector<uint8_t> StartHouseItem(int32_t startX, int32_t startY, int32_t z) {
    // A start x of 100 gives 94. The masks below keep 15 bits of x and 14 of y, so higher bits
    // never reach the message.
    const uint32_t x = static_cast<uint32_t>(startX + kStartHouseDx);
    const uint32_t y = static_cast<uint32_t>(startY + kStartHouseDy);
    return ShardMessage(0x1A)
        .u32(kStartHouseSerial)
        .u16(0x4000u + mkdata::multis::kHouseId)
        .u16(x & 0x7fff)
        .u16(y & 0x3fff)
        .u8(static_cast<uint32_t>(static_cast<int8_t>(z)))
        .done();
}

std::vector<uint8_t> HousePlacementRequest() {
    // A location is wanted; the house's own point is its base (offsets 0).
    return ShardMessage(0x99)
        .u8(1)
        .u32(kHousePlacementId)
        .text("", 12)
        .u16(mkdata::multis::kHouseId)
        .text("", 6)
        .done();
}

}  // namespace testshard

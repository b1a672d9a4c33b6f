/*
 * Fills one tile-data group with 32 identical records and one land picture with a single colour.
 */
#include "testshard/shard_edit.h"

#include "testshard/shard_message.h"

namespace testshard {

std::vector<std::vector<uint8_t>> EditMessages() {
    ShardMessage tiles(0x41);
    tiles.u32(kEditedItemGroup).u32(0);  // group index, group header
    for (int n = 0; n < 32; ++n)
        tiles.u32(0).u8(1).u8(0).u32(0).u16(0).u16(0).u16(0).u8(kEditedHeight).text(kEditedName, 20);
    // A record is 37 bytes, so header and records take 4 + 32 * 37 = 1188, and 96 zero bytes fill
    // up to 1284.
    for (int pad = 4 + 32 * 37; pad < 1284; ++pad) tiles.u8(0);
    ShardMessage art(0x42);
    art.u32(kEditedArt).u32(0).u32(kEditedArtBytes);
    for (uint32_t i = 0; i < kEditedArtBytes / 2; ++i) art.u8(kEditedArtPixel & 0xFF).u8(kEditedArtPixel >> 8);
    return {tiles.done(), art.done()};
}

}  // namespace testshard

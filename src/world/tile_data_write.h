// Writing tile-data groups back into the install's "tiledata.mul" (privileged editing
// clients only; the network layer decides that). Each call rewrites one group of 32 records
// in the file and in the tables, then brings the world in line: changed land textures are
// redrawn, items whose flags or hue changed are re-sorted, and a changed light-source or
// animated bit rebuilds those two lists.
#pragma once
#include <cstdint>

namespace CObjectManager {

// `data` holds the group in file layout (little-endian): a 4-byte group header and 32 item
// records of 37 bytes (1188 bytes). Groups 512..1023. False (with a report) for a group out
// of range or a file that cannot be opened or written; the tables then stay as they were.
bool SetItemTileData(int32_t group, const uint8_t* data);
// The same for a land group 0..511: a 4-byte header and 32 land records of 26 bytes (836).
bool SetLandTileData(int32_t group, const uint8_t* data);

}  // namespace CObjectManager

// House customisation data of the synthetic install: the piece lists ("walls.txt",
// "floors.txt", "doors.txt", "misc.txt", "stairs.txt", "teleprts.txt"), the support table
// ("suppinfo.txt"), the foundations and staircases among the multis, the pieces' item art
// and tile data, and the tool bar's gump art. Shared by the writers, the test shard and the
// tests.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mkdata/graphics_encode.h"

namespace mkdata {
class IdxMulWriter;
}

namespace mkdata::house {

// Item graphics (art id 0x4000 + graphic).
inline constexpr uint16_t kItemFloorMarker = 1174;   // the marker of an empty upper floor tile
inline constexpr uint16_t kItemBareFloor = 12788;    // the floor left where a floor piece was erased
inline constexpr uint16_t kItemFloorPlank = 0x0497;  // floor pieces: flat
inline constexpr uint16_t kItemFloorStone = 0x0498;
inline constexpr uint16_t kItemStairBlock = 0x0499;  // stairs: the block and the four directions
inline constexpr uint16_t kItemStairNorth = 0x049A;
inline constexpr uint16_t kItemStairEast = 0x049B;
inline constexpr uint16_t kItemStairSouth = 0x049C;
inline constexpr uint16_t kItemStairWest = 0x049D;
inline constexpr uint16_t kItemTeleporter = 0x049E;
// Further floor and teleporter pieces, so that the tool bar's pages are full: floors
// 0x04A0..0x04B3 (20), teleporters 0x04B4..0x04C2 (15).
inline constexpr uint16_t kItemFloorFirstExtra = 0x04A0;
inline constexpr int32_t kExtraFloors = 20;
inline constexpr uint16_t kItemTeleporterFirstExtra = 0x04B4;
inline constexpr int32_t kExtraTeleporters = 15;

// Multi ids (multi item graphic 0x4000 + id).
inline constexpr uint16_t kFoundation7 = 120;     // 7 x 7 tiles, offsets -3..3
inline constexpr uint16_t kFoundation14 = 121;    // 14 x 8 tiles, offsets -7..6 and -4..3
inline constexpr uint16_t kStaircaseNorth = 122;  // 122..125: rising north, east, south, west
inline constexpr int32_t kFoundation7Half = 3;

// The pieces of the lists (walls, doors and misc are the install's own items).
std::vector<uint16_t> WallPieces();

void AddHouseItemArt(std::map<int32_t, std::vector<uint8_t>>& art);
std::vector<ContainerItemTile> HouseItemTiles();
void AddHouseGumpPictures(std::map<int32_t, Picture>& pictures);
void AddHouseMultis(IdxMulWriter& multis);
// The six piece lists and "suppinfo.txt".
bool WriteHouseDesignFiles(const std::string& folder);

}  // namespace mkdata::house

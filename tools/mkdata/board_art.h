// The bulletin board's art: the board window, its subject lines' icons, the message window's
// paper scroll and buttons, and the board item that stands in the world. Shared by the
// writers, the test shard and the tests.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "mkdata/graphics_encode.h"

namespace mkdata::board {

// Gump art.
inline constexpr uint16_t kGumpFolded = 55;    // a thread with folded replies
inline constexpr uint16_t kGumpUnfolded = 56;  // a thread with its replies shown
inline constexpr uint16_t kGumpBodyUp = 2084;
inline constexpr uint16_t kGumpBodyDown = 2085;
inline constexpr uint16_t kGumpThumb = 2088;
inline constexpr uint16_t kGumpSeparator = 2091;
inline constexpr uint16_t kGumpGrip = 2094;  // 2095 hover
inline constexpr uint16_t kGumpRule = 2101;
inline constexpr uint16_t kGumpBoard = 2170;
inline constexpr uint16_t kGumpComposeHeader = 2179;
inline constexpr uint16_t kGumpReply = 2180;
inline constexpr uint16_t kGumpPost = 2182;
inline constexpr uint16_t kGumpIconArea = 5401;
inline constexpr uint16_t kGumpLinePin = 5411;

// Item graphics (art id = 0x4000 + graphic): the board (a container) and the posted message.
inline constexpr uint16_t kItemBoard = 0x0B40;
inline constexpr uint16_t kItemBoardMessage = 0x0B41;

}  // namespace mkdata::board

namespace mkdata {

void AddBoardGumpPictures(std::map<int32_t, Picture>& pictures);
void AddBoardItemArt(std::map<int32_t, std::vector<uint8_t>>& art);
std::vector<ContainerItemTile> BoardItemTiles();

}  // namespace mkdata

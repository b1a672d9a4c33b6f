// The book window's art and the two book items that lie in the world: one the shard lets the
// player write in, one it only lets them read. Shared by the writers, the test shard and the
// tests.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "mkdata/graphics_encode.h"

namespace mkdata::book {

// Gump art.
inline constexpr uint16_t kGumpBook = 510;           // the open book
inline constexpr uint16_t kGumpBackCorner = 511;     // top left: turn back
inline constexpr uint16_t kGumpNextCorner = 512;     // top right: turn forward
inline constexpr uint16_t kGumpProfileSmall = 2516;  // the profile scroll minimised
inline constexpr uint16_t kGumpProfileThumb = 31;
inline constexpr uint16_t kGumpTitleBar = 92;  // 92, 93, 94: the bar under a profile's title
inline constexpr uint16_t kGumpLowerBar = 95;  // 95, 96, 97: the bar over its lower text

// Item graphics (art id = 0x4000 + graphic).
inline constexpr uint16_t kItemBook = 0x0FEF;
inline constexpr uint16_t kItemReadOnlyBook = 0x0FF2;

}  // namespace mkdata::book

namespace mkdata {

void AddBookGumpPictures(std::map<int32_t, Picture>& pictures);
void AddBookItemArt(std::map<int32_t, std::vector<uint8_t>>& art);
std::vector<ContainerItemTile> BookItemTiles();

}  // namespace mkdata

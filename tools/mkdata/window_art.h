// The gump art of the scroll windows (journal and tips), the radar frames and the course map,
// and the two overview files: the radar colours and the world overview runs.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mkdata/graphics_encode.h"

namespace mkdata {

// The map item: a rolled parchment whose tile data marks it as a map (item id 0x0060).
inline constexpr uint16_t kItemCourseMap = 0x0060;

// The tub of dye the options' colour picker shows in the hue being chosen (item id 4011): a
// wooden tub whose grey contents take the hue (its tile data has the partial-hue flag).
inline constexpr uint16_t kItemDyeTub = 4011;

// The radar frames' window pixels: RGB 1/1/1.
inline constexpr uint16_t kRadarWindowPixel = 0x0421;

// Gump art ids: 31 (scroll thumb), 2080..2096 (scroll and journal), 2506..2515 (tips), 5010/5011 (radar frames),
// 5016..5018, 5020, 5021 (course map controls, pin, compass), 5170..5178 (course map frame).
// Ids another writer already made are left as they are.
void AddWindowGumpPictures(std::map<int32_t, Picture>& pictures);

// "radarcol.mul": 65536 little-endian colours, land ids first, then 0x4000 + item graphic.
std::vector<uint8_t> MakeRadarColours();
// "mzorovap.rle" for a world of `worldW` x `worldH` tiles where `isLand(x, y)` says what is
// land, at one file pixel per `scale` tiles.
std::vector<uint8_t> MakeOverviewRuns(int32_t fileW, int32_t fileH, const std::vector<uint8_t>& landMask);

bool WriteWindowFiles(const std::string& folder);

// The map item's art and tile data.
void AddWindowItemArt(std::map<int32_t, std::vector<uint8_t>>& art);
std::vector<ContainerItemTile> WindowItemTiles();

}  // namespace mkdata

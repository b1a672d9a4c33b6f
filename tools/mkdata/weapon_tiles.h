// Weapons of the synthetic install whose graphics the weapon special abilities know: their item
// art and tile data (worn on layer 1 or 2, drawn with the install's sword animations).
#pragma once
#include <cstdint>
#include <map>
#include <vector>

namespace mkdata {

struct WeaponTile {
    uint16_t graphic;
    uint8_t layer;
    const char* name;
};
// A one-handed blade (abilities 1 and 3) and a two-handed axe (13 and 4).
inline constexpr WeaponTile kWeaponTiles[] = {{3937, 1, "war blade"}, {5176, 2, "great axe"}};

// Adds the weapons' item art (art id = 0x4000 + graphic) to the art records.
void AddWeaponArt(std::map<int32_t, std::vector<uint8_t>>& art);

}  // namespace mkdata

// The spellbook and ability book art: the open books of the three kinds and the ability book,
// their minimised pictures, page corners, ribbons, circle tabs, the icons of the second and
// third spell ranges, and the three spellbook items that lie in the world or in a pack.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "mkdata/graphics_encode.h"

namespace mkdata::spellbook {

inline constexpr uint16_t kItemMageBook = 3834;
inline constexpr uint16_t kItemPaladinBook = 8786;
inline constexpr uint16_t kItemNecroBook = 8787;

void AddSpellbookGumpPictures(std::map<int32_t, Picture>& pictures);
void AddSpellbookItemArt(std::map<int32_t, std::vector<uint8_t>>& art);
std::vector<ContainerItemTile> SpellbookItemTiles();

}  // namespace mkdata::spellbook

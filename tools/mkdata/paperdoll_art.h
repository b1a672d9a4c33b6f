// The art and texts of the paperdoll and the status windows: the paperdoll backgrounds, the
// body pictures and the paperdoll pictures (50000 + animation) of the clothes, hair, weapons
// and backpack the test shard dresses and arms its mobiles with, the paperdoll's button
// column, the status sheet and bars with their lock buttons, and the status sheet's region
// tooltips.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "mkdata/graphics_encode.h"
#include "mkdata/write_language.h"

namespace mkdata {

// The animation number the backpack's tile data carries (its paperdoll picture is 50000 + it);
// outside the equipment animations, as the figure in the world never draws the backpack.
inline constexpr uint16_t kAnimBackpack = 1422;

void AddPaperdollGumpPictures(std::map<int32_t, Picture>& pictures);
void AddPaperdollClilocs(std::vector<ClilocRow>& rows);

}  // namespace mkdata

// The options window's install data: its gump art and its "options" language section (the
// tabs and rows, each row bound to a real configuration key).
//
// Gump art ids: 202, 203 (width parts), 208-216 (radio, check box, swatch, slider), 217-237
// (tabs), 238-249 (bottom buttons), 2151-2154 (page check boxes), 2430, 2431 (word list),
// 2433, 2434 (ignore list), 2440 (password field), 2450-2455 (password buttons), 2472-2474
// (change password), 2460-2471 (macro buttons), 2485-2489 (the rows' drop-down), 5000, 5001
// (the window's presence marks), 5031 (line step).
// Ids another writer already made are left as they are.
#pragma once
#include <cstdint>
#include <map>

#include "mkdata/graphics_encode.h"
#include "mkdata/write_language.h"

namespace mkdata {

void AddOptionsGumpPictures(std::map<int32_t, Picture>& pictures);
LanguageSectionData OptionsSection();

}  // namespace mkdata

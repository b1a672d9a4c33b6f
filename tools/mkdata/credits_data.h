// The credits roll's data: "credits.dat" (directives, lines and two songs) and its
// full-screen background, gump art 1280.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "mkdata/graphics_encode.h"

namespace mkdata {

inline constexpr int32_t kGumpCreditsBackground = 1280;  // 640 x 480
// The two songs "credits.dat" lists, in order.
inline constexpr int32_t kCreditsSongs[2] = {8, 9};

// The text of "credits.dat" (CR LF line ends).
std::string CreditsText();
bool WriteCredits(const std::string& folder);
void AddCreditsGumpPictures(std::map<int32_t, Picture>& pictures);

}  // namespace mkdata

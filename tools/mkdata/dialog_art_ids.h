// Gump art of the test shard's server-described dialog.
#pragma once
#include <cstdint>

namespace mkdata::dialog {

inline constexpr int32_t kFrameFirst = 9300;   // 9 pieces: 9300 .. 9308
inline constexpr int32_t kReplyButton = 9310;  // 9311 pressed
inline constexpr int32_t kPageButton = 9312;   // 9313 pressed
inline constexpr int32_t kCheckOff = 9314;     // 9315 checked
inline constexpr int32_t kRadioOff = 9316;     // 9317 checked
inline constexpr int32_t kTile = 9318;         // the entry's tiled background
inline constexpr int32_t kPicture = 9319;      // a small emblem

}  // namespace mkdata::dialog

// The shard's multi: the install's stone house stands as one server item on the town square,
// west of the start in view of the player, clear of the walker's loop and the shard's items.
#pragma once
#include <cstdint>
#include <vector>

namespace testshard {

inline constexpr uint32_t kStartHouseSerial = 0x40000A00;
inline constexpr int32_t kStartHouseDx = -6;
inline constexpr int32_t kStartHouseDy = 3;

// 0x1A with the house's serial, graphic 0x4000 + its multi id, at the start plus the offsets.
std::vector<uint8_t> StartHouseItem(int32_t startX, int32_t startY, int32_t z);

// 0x99: the player is asked where the stone house should stand (answered with 0x6C).
inline constexpr uint32_t kHousePlacementId = 0x0000B055;
std::vector<uint8_t> HousePlacementRequest();

}  // namespace testshard

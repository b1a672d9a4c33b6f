// The shard's multi: the install's stone house stands as one server item on the town square,
// south-west of the start, where the generated town has free ground.
#pragma once
#include <cstdint>
#include <vector>

namespace testshard {

inline constexpr uint32_t kStartHouseSerial = 0x40000A00;
inline constexpr int32_t kStartHouseDx = -8;
inline constexpr int32_t kStartHouseDy = 8;

// 0x1A with the house's serial, graphic 0x4000 + its multi id, at the start plus the offsets.
std::vector<uint8_t> StartHouseItem(int32_t startX, int32_t startY, int32_t z);

}  // namespace testshard

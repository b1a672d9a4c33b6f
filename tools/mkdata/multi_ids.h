// The multis of the synthetic install ("multi.idx" / "multi.mul"): a small stone house and a
// boat. A multi item's graphic is 0x4000 + its id. The house's records include one of flags
// 0 and one of flags 2 (they make no part of the placed house) beside its parts of flags 1.
#pragma once
#include <cstdint>

namespace mkdata::multis {

inline constexpr uint16_t kHouseId = 100;
inline constexpr uint16_t kBoatId = 16;
inline constexpr uint16_t kHouseHalfSize = 2;  // walls on offsets -2..2

}  // namespace mkdata::multis

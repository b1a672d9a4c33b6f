// Little-endian loads from byte data that may sit at any alignment (mapped files, cache
// blocks). Callers have checked the bounds; these only avoid misaligned access.
#pragma once
#include <cstdint>
#include <cstring>

namespace qxgfx {

inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline int8_t LoadI8(const uint8_t* p) { return static_cast<int8_t>(p[0]); }

}  // namespace qxgfx

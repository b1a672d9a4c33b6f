// Little-endian field access for the world's data-file parsers. Callers check the bytes
// left before reading; these helpers only assemble the values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace worldbytes {

inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t S16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
inline uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Copies a fixed-width name field of `width` bytes into `out` (width + 1 bytes): the copy
// stops at the first zero byte and is always terminated, whatever the file holds.
inline void CopyName(char* out, const uint8_t* field, size_t width) {
    size_t n = 0;
    while (n < width && field[n] != 0) ++n;
    std::memcpy(out, field, n);
    out[n] = '\0';
}

}  // namespace worldbytes

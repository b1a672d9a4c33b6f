// Constant tables shared by the parts of the MPEG audio decoder.
#pragma once
#include <cstdint>

namespace mpeg_tables {

// The synthesis window's prototype for taps 0..256, in units of 2^-16, with its natural signs;
// the other taps follow by symmetry, and the window the synthesis uses flips the sign of every
// odd block of 64 taps, which matches the two halves of the matrixed vectors it reads (see
// WindowTap).
extern const int32_t kWindowPrototype[257];

// Tap `i` (0..511) of the synthesis window, in units of 2^-16.
inline int32_t WindowTap(int i) {
    const int32_t v = kWindowPrototype[i <= 256 ? i : 512 - i];
    return ((i >> 6) & 1) ? -v : v;
}

// Bit rates in kbit/s by [MPEG-2][layer - 1][index]; 0 where there is none.
extern const int16_t kBitRates[2][3][16];
// Sample rates by sample-rate index (0..2 MPEG-1, 3..5 MPEG-2).
extern const int32_t kSampleRates[6];

}  // namespace mpeg_tables

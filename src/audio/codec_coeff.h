// The two coefficient decoders of the codec routines library: each fills one 8x8 block of
// dequantised transform coefficients from a bit stream.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "audio/codec_bits.h"

namespace qxcodec {

using CoefficientBlock = std::array<int32_t, 64>;
using DequantTable = std::array<int32_t, 64>;

// The coefficient positions in column-wise zigzag order, from the last (63) to the first (0):
// 63, 55, 62, 61, 54, 47, 39, 46, ...
extern const std::array<uint8_t, 64> kScanOrder;

// Decoder 1 (bits least significant first from a byte stream). The first 8 bits are a signed
// DC level, stored at position 0 times the first factor. Then the scan order's entries from
// position 63 down to 1 are filled by 3-bit codes, the first bit read as the lowest:
//   0 one zero, 1 two zeros, 2 level +1, 3 level -1,
//   4 / 5 (8 bits) 2 * N / 1 + 2 * N zeros with N the code's top 5 bits,
//   6 / 7 (8 bits) the code's top 6 bits as a signed level; when they are all ones, the next
//         8 bits are the signed level instead.
// Each level is stored times its position's factor. False when the bits run out or a run of
// zeros goes past the last position; the block then holds what was decoded so far.
[[nodiscard]] bool DecodeCoefficients1(LsbBitReader& in, const DequantTable& dequant, CoefficientBlock& block);

// One entry of decoder 2's run-level table.
struct RunLevelEntry {
    uint8_t run = 0;         // positions skipped; kRunEndOfBlock or kRunEscape and above
    uint8_t level = 0;       // unsigned level; the sign follows the code
    uint8_t codeLength = 0;  // bits of the code, 1..indexBits
    uint8_t unused = 0;
};
inline constexpr uint8_t kRunEndOfBlock = 0x41;
inline constexpr uint8_t kRunEscape = 0x42;

// The table is indexed by the next `indexBits` bits of the stream (most significant first);
// the entry tells how many of them the code really takes.
struct RunLevelTable {
    std::span<const RunLevelEntry> entries;  // 1 << indexBits of them
    int indexBits = 0;                       // 1..16
};

// Decoder 2 (bits most significant first from 32-bit words). Clears the block and stores `dc`
// times the first factor at position 0. Then each code is looked up in the table: a normal
// code skips its run of positions and stores sign * level * factor at the next one, the sign
// being the bit after the code (1 negative); an escape is followed by a 6-bit run and an 8-bit
// level byte (0: an 8-bit level follows; 0x80: an 8-bit level minus 256 follows; above 0x80:
// the byte minus 256); the end-of-block entry ends the block. Positions advance through the
// scan order from position 1 upwards. False when the table is malformed, the bits run out
// before the end of block or a run goes past position 63.
[[nodiscard]] bool DecodeCoefficients2(MsbBitReader& in, int32_t dc, const DequantTable& dequant,
                                       const RunLevelTable& table, CoefficientBlock& block);

}  // namespace qxcodec

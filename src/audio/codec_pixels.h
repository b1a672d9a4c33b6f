// Picture routines of the codec routines library: the 4x4 block copier of vector-quantised
// frames, the colour conversion of decoded rows and the pixel doubler.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace qxcodec {

// One frame of 8-bit pixels made of 4x4 blocks, and what fills it.
struct BlockCopy {
    std::span<const uint8_t> indices;   // one per block, row by row
    std::span<uint8_t> destination;     // the frame being made
    std::span<const uint8_t> previous;  // the frame before, laid out like the destination
    // Byte displacement in the previous frame for each index below codebookBase.
    std::span<const int32_t> offsets;
    // 16 bytes (4 rows of 4) per entry, for the indices from codebookBase on.
    std::span<const uint8_t> codebook;
    int codebookBase = 0;
    int pitch = 0;  // bytes from one row of pixels to the next, in both frames
    int blocksPerRow = 0;
    int blockRows = 0;
};

// Fills the destination block by block: an index below the base copies the 4x4 block of the
// previous frame at the same place displaced by its offset; an index of the base or more copies
// codebook entry (index - base). False when the layout does not fit the frames, there are too
// few indices, or an index has no offset or codebook entry or displaces the block outside the
// previous frame; the blocks before the bad one are filled.
bool CopyBlocks(const BlockCopy& job);

// Colour conversion of 16 pixels of a decoded row: pixel i is lumaTable[luma[i] & 0x7F] plus
// the two chroma terms of its pair (i / 2), as packed pixel values in the table's format (the
// 16-bit sums wrap).
void ConvertRow(std::span<const uint8_t, 16> luma, std::span<const uint32_t, 8> chromaA,
                std::span<const uint32_t, 8> chromaB, std::span<const uint32_t, 128> lumaTable,
                std::span<uint32_t, 16> out);
void ConvertRow(std::span<const uint8_t, 16> luma, std::span<const uint16_t, 8> chromaA,
                std::span<const uint16_t, 8> chromaB, std::span<const uint16_t, 128> lumaTable,
                std::span<uint16_t, 16> out);

// Doubles `count` (even) bytes: each pair a, b becomes one word holding the bytes a, a, b, b in
// memory order. False, with nothing written, when the count is odd or either span is short.
bool DoublePixels(std::span<const uint8_t> bytes, size_t count, std::span<uint32_t> out);

}  // namespace qxcodec

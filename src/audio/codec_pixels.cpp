#include "audio/codec_pixels.h"

#include <cstring>

namespace qxcodec {
namespace {

constexpr int64_t kBlockSize = 4;

// Bytes a frame of this layout must hold: the last block row's last pixel row, to the end of
// its last block.
int64_t FrameBytes(const BlockCopy& j) {
    if (j.blockRows == 0 || j.blocksPerRow == 0) return 0;
    return (static_cast<int64_t>(j.blockRows) * kBlockSize - 1) * j.pitch +
           static_cast<int64_t>(j.blocksPerRow) * kBlockSize;
}

// Copies a 4x4 block between places that were checked; memmove, since a caller may hand the
// same frame as both destination and previous.
void CopyBlock(uint8_t* to, int64_t toPitch, const uint8_t* from, int64_t fromPitch) {
    for (int64_t row = 0; row < kBlockSize; ++row) {
        std::memmove(to + row * toPitch, from + row * fromPitch, kBlockSize);
    }
}

}  // namespace

bool CopyBlocks(const BlockCopy& j) {
    if (j.pitch <= 0 || j.blocksPerRow < 0 || j.blockRows < 0 || j.codebookBase < 0) return false;
    if (static_cast<int64_t>(j.blocksPerRow) * kBlockSize > j.pitch) return false;
    const int64_t frame = FrameBytes(j);
    if (static_cast<int64_t>(j.destination.size()) < frame || static_cast<int64_t>(j.previous.size()) < frame) {
        return false;
    }
    const int64_t blocks = static_cast<int64_t>(j.blocksPerRow) * j.blockRows;
    if (static_cast<int64_t>(j.indices.size()) < blocks) return false;

    const int64_t pitch = j.pitch;
    const int64_t codebookEntries = static_cast<int64_t>(j.codebook.size()) / 16;
    // The span of the previous frame a displaced block may start in: all four of its rows
    // must lie inside.
    const int64_t lastStart = static_cast<int64_t>(j.previous.size()) - 3 * pitch - kBlockSize;
    size_t next = 0;
    for (int64_t by = 0; by < j.blockRows; ++by) {
        for (int64_t bx = 0; bx < j.blocksPerRow; ++bx) {
            const int64_t at = by * kBlockSize * pitch + bx * kBlockSize;
            const int index = j.indices[next++];
            uint8_t* to = j.destination.data() + at;
            if (index < j.codebookBase) {
                if (static_cast<size_t>(index) >= j.offsets.size()) return false;
                const int64_t from = at + j.offsets[static_cast<size_t>(index)];
                if (from < 0 || from > lastStart) return false;
                CopyBlock(to, pitch, j.previous.data() + from, pitch);
            } else {
                const int64_t entry = index - j.codebookBase;
                if (entry >= codebookEntries) return false;
                CopyBlock(to, pitch, j.codebook.data() + entry * 16, kBlockSize);
            }
        }
    }
    return true;
}

namespace {

template <typename Pixel>
void Convert(std::span<const uint8_t, 16> luma, std::span<const Pixel, 8> a, std::span<const Pixel, 8> b,
             std::span<const Pixel, 128> table, std::span<Pixel, 16> out) {
    for (size_t i = 0; i < 16; ++i) {
        // Unsigned arithmetic: the sum of packed values wraps instead of overflowing.
        const uint32_t v = static_cast<uint32_t>(table[luma[i] & 0x7Fu]) + a[i / 2] + b[i / 2];
        out[i] = static_cast<Pixel>(v);
    }
}

}  // namespace

void ConvertRow(std::span<const uint8_t, 16> luma, std::span<const uint32_t, 8> chromaA,
                std::span<const uint32_t, 8> chromaB, std::span<const uint32_t, 128> lumaTable,
                std::span<uint32_t, 16> out) {
    Convert<uint32_t>(luma, chromaA, chromaB, lumaTable, out);
}

void ConvertRow(std::span<const uint8_t, 16> luma, std::span<const uint16_t, 8> chromaA,
                std::span<const uint16_t, 8> chromaB, std::span<const uint16_t, 128> lumaTable,
                std::span<uint16_t, 16> out) {
    Convert<uint16_t>(luma, chromaA, chromaB, lumaTable, out);
}

bool DoublePixels(std::span<const uint8_t> bytes, size_t count, std::span<uint32_t> out) {
    if (count % 2 != 0 || bytes.size() < count || out.size() < count / 2) return false;
    for (size_t i = 0; i < count / 2; ++i) {
        const uint8_t a = bytes[2 * i];
        const uint8_t b = bytes[2 * i + 1];
        const uint8_t word[4] = {a, a, b, b};
        std::memcpy(&out[i], word, sizeof word);
    }
    return true;
}

}  // namespace qxcodec

// Gump queries for the automation interface: compare a gump's pixels with a reference picture.
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/qx_report.h"
#include "graphics/pixel_format.h"
#include "gumps/gump.h"

namespace {

// Reference pictures are small; anything larger is refused before it is read.
constexpr std::streamoff kMaxBitmapFile = 64 * 1024 * 1024;

uint32_t ReadU32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace

bool CGump::CompareWithBitmap(const char* fileName) {
    if (fileName == nullptr) return false;
    std::ifstream in(fileName, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 26 || size > kMaxBitmapFile) return false;
    std::vector<unsigned char> file(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(file.data()), size)) return false;

    const uint32_t dataOffset = ReadU32(file, 10);
    const int32_t bmpWidth = int32_t(ReadU32(file, 18));
    const int32_t bmpHeight = int32_t(ReadU32(file, 22));
    const uint16_t* pixels = GetPixels();
    if (pixels == nullptr) return false;
    if (height != bmpHeight || height <= 0 || width <= 0) return false;
    const bool widthMatches = bmpWidth == width || (width % 4 != 0 && bmpWidth == ((width + 3) & ~3));
    if (!widthMatches) return false;
    // A 24-bit bitmap stores each row padded to a multiple of four bytes.
    const uint64_t rowBytes = (uint64_t(bmpWidth) * 3u + 3u) & ~uint64_t(3);
    // The picture must hold every row the comparison reads, and the gump's first frame every pixel.
    const uint64_t needed = uint64_t(dataOffset) + rowBytes * uint64_t(bmpHeight);
    if (needed > file.size()) {
        QXReport::warning("CGump::CompareWithBitmap: '%s' is shorter than its header says\n", fileName);
        return false;
    }
    const uint16_t* block = FrameBlock(0);
    if (PixelBlockWidth(block) < width || PixelBlockHeight(block) < height) return false;

    // Gump frames hold display pixels: 565 when the display is, else 555. Either widens to
    // eight bits a channel the same way, so one picture matches the gump in both modes.
    const bool is565 = PixelFormat::Is565();
    for (int32_t i = 0; i < height; ++i) {
        const size_t row = size_t(dataOffset) + size_t(height - 1 - i) * size_t(rowBytes);
        for (int32_t j = 0; j < width; ++j) {
            const size_t at = row + size_t(j) * 3;
            const uint32_t value = uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 1]) << 8 | file[at];
            if (value == 0) continue;
            const uint16_t p = pixels[size_t(i) * size_t(width) + size_t(j)];
            const uint32_t wide = is565
                                      ? (((p >> 11) & 31u) * 8u) << 16 | (((p >> 5) & 63u) * 4u) << 8 | (p & 31u) * 8u
                                      : (((p >> 10) & 31u) * 8u) << 16 | (((p >> 5) & 31u) * 8u) << 8 | (p & 31u) * 8u;
            if (wide != value) return false;
        }
    }
    return true;
}

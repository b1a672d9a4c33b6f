// mkicon <file.png> [size]: draws the program's icon, a tile of grass in the isometric view
// with a stone tower on it, as an RGBA PNG of size x size pixels (128 unless given; 16 to
// 512). The desktop entry and the install use it; nothing else of the program reads it.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

class Canvas {
public:
    explicit Canvas(int size) : size_(size), pixels_(static_cast<size_t>(size) * size) {}
    int size() const { return size_; }
    void put(int x, int y, Rgba c) {
        if (x >= 0 && y >= 0 && x < size_ && y < size_) pixels_[static_cast<size_t>(y) * size_ + x] = c;
    }
    const Rgba& at(int x, int y) const { return pixels_[static_cast<size_t>(y) * size_ + x]; }

private:
    int size_;
    std::vector<Rgba> pixels_;
};

Rgba Shade(int r, int g, int b, double f) {
    auto c = [f](int v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v * f)), 0, 255)); };
    return {c(r), c(g), c(b), 255};
}

// A value in [0, 1) that depends only on the point: the grass and stone grain.
double Grain(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u ^ seed * 97u;
    h = (h ^ (h >> 15)) * 2246822519u;
    h ^= h >> 13;
    return (h & 0xffff) / 65536.0;
}

// Every point is drawn in units of a 128-pixel icon and scaled, so each size shows the same
// picture.
void Draw(Canvas& canvas) {
    const double unit = canvas.size() / 128.0;
    for (int py = 0; py < canvas.size(); ++py) {
        for (int px = 0; px < canvas.size(); ++px) {
            const double x = (px + 0.5) / unit;
            const double y = (py + 0.5) / unit;
            // The grass tile: a diamond 120 wide and 60 high, centred at (64, 92).
            const double dx = std::fabs(x - 64) / 60.0;
            const double dy = std::fabs(y - 92) / 30.0;
            const bool onTile = dx + dy <= 1.0;
            // The tower: a box 36 wide seen corner-on, its base on the tile's centre. Its left
            // face runs from x 46 to 64, its right face from 64 to 82; the faces' bottom edges
            // follow the diamond's slope (half a pixel down per pixel towards the middle).
            const double slope = 0.5;
            const double baseLeft = 92 + (x - 46) * slope - 9;
            const double baseRight = 92 + (82 - x) * slope - 9;
            const double top = 30;
            const double roofLeft = top + (x - 46) * slope;
            const double roofRight = top + (82 - x) * slope;
            Rgba c;
            if (x >= 46 && x < 64 && y >= roofLeft && y <= baseLeft) {
                c = Shade(168, 160, 150, 0.95 + 0.1 * Grain(px / 3, py / 2, 1));
                if (std::fmod(y - roofLeft, 9.0) < 1.2) c = Shade(110, 104, 96, 1.0);  // mortar lines
            } else if (x >= 64 && x < 82 && y >= roofRight && y <= baseRight) {
                c = Shade(120, 112, 104, 0.95 + 0.1 * Grain(px / 3, py / 2, 2));
                if (std::fmod(y - roofRight, 9.0) < 1.2) c = Shade(78, 72, 66, 1.0);
            } else if (std::fabs(x - 64) / 18.0 + std::fabs(y - top) / 9.0 <= 1.0) {
                c = Shade(200, 70, 50, 1.0);  // the roof
            } else if (onTile) {
                // Lighter towards the top-left edge, as the world's light falls.
                const double light = 0.8 + 0.25 * (1.0 - (y - 62) / 60.0);
                c = Shade(70, 150, 60, light * (0.9 + 0.2 * Grain(px, py, 3)));
            } else {
                continue;
            }
            canvas.put(px, py, c);
        }
    }
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutU32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    PutU32(out, static_cast<uint32_t>(crc));
}

bool EncodePng(const Canvas& canvas, std::vector<uint8_t>& png) {
    const int size = canvas.size();
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(size) * (size * 4 + 1));
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < size; ++x) {
            const Rgba& c = canvas.at(x, y);
            raw.insert(raw.end(), {c.r, c.g, c.b, c.a});
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;
    packed.resize(packedSize);

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png.assign(kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    PutU32(header, static_cast<uint32_t>(size));
    PutU32(header, static_cast<uint32_t>(size));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: mkicon <file.png> [size]\n");
        return 2;
    }
    int size = 128;
    if (argc == 3) {
        char* end = nullptr;
        const long asked = std::strtol(argv[2], &end, 10);
        if (!end || *end != 0 || asked < 16 || asked > 512) {
            std::fprintf(stderr, "mkicon: the size must be 16 to 512\n");
            return 2;
        }
        size = static_cast<int>(asked);
    }
    Canvas canvas(size);
    Draw(canvas);
    std::vector<uint8_t> png;
    if (!EncodePng(canvas, png)) {
        std::fprintf(stderr, "mkicon: compression failed\n");
        return 1;
    }
    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::fprintf(stderr, "mkicon: cannot write %s\n", argv[1]);
        return 1;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "mkicon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// Textures of sloped ground: square 64 x 64 (or 128 x 128) 15-bit images in "texmaps.mul"
// with the index "texidx.mul" (4096 entries; the extra word is 0 for 64 x 64 and 1 for
// 128 x 128). A land graphic's texture id is the land id itself in this install.
#include <algorithm>
#include <cstdint>

#include "mkdata/graphics_ids.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata {

namespace {

constexpr uint32_t kTextureCount = 4096;

uint16_t Rgb(int r, int g, int b) {
    auto c = [](int v) { return std::clamp(v, 0, 31); };
    return static_cast<uint16_t>((c(r) << 10) | (c(g) << 5) | c(b));
}

// Deterministic noise in 0..n-1.
int Noise(int x, int y, int seed, int n) {
    // Unsigned arithmetic makes the products wrap, where signed ones would overflow with undefined
    // behaviour.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Folds the high bits into the low ones, on which the remainder depends; n must be above 0.
    h ^= h >> 16;
    return static_cast<int>(h % static_cast<uint32_t>(n));
}

using TexelFn = uint16_t (*)(int x, int y, int side);

uint16_t Grass(int x, int y, int) {
    int n = Noise(x, y, 1, 5);
    // Halving x gives two neighbouring texels the same draw, so a blade is two wide; about one
    // pair in seven is lit.
    int blade = (Noise(x / 2, y, 2, 7) == 0) ? 4 : 0;
    return Rgb(4 + n / 2, 14 + n + blade, 3);
}

uint16_t Dirt(int x, int y, int) {
    int n = Noise(x, y, 3, 4);
    int pebble = Noise(x / 3, y / 3, 4, 11) == 0 ? 5 : 0;
    return Rgb(15 + n + pebble, 10 + n + pebble, 5 + pebble);
}

uint16_t Sand(int x, int y, int) {
    int n = Noise(x, y, 5, 3);
    return Rgb(26 + n, 23 + n, 14 + n);
}

// With side 128 the pattern repeats every 16 texels along x and every 8 along y, so copies laid
// side by side join without a seam. A side below 8 would divide by zero.
uint16_t Water(int x, int y, int side) {
    // Soft diagonal ripples.
    int ripple = ((x + 2 * y) % (side / 8)) < 2 ? 4 : 0;
    return Rgb(2, 8 + ripple, 20 + ripple);
}

uint16_t Stone(int x, int y, int) {
    int n = Noise(x, y, 6, 4);
    // About one 4 x 4 block in nine is cracked, and only its four texels with x + y divisible by 4
    // turn dark.
    bool crack = Noise(x / 4, y / 4, 7, 9) == 0 && ((x + y) % 4) == 0;
    int v = crack ? 8 : 17 + n;
    return Rgb(v, v, v + 1);
}

uint16_t Cobbles(int x, int y, int side) {
    int cell = side / 8;
    // Odd rows shift by half a stone: at side 128 the upright joints fall on x 0, 16, 32 in even
    // rows and on 8, 24, 40 in odd ones. Eight rows, an even number, keep the bond going across
    // the texture's edge.
    int cx = (x + ((y / cell) % 2) * (cell / 2)) % cell;
    int cy = y % cell;
    bool mortar = cx == 0 || cy == 0;
    int n = Noise(x, y, 8, 3);
    return mortar ? Rgb(9, 8, 7) : Rgb(20 + n, 19 + n, 17 + n);
}

std::vector<uint8_t> Texture(TexelFn fn, int side) {
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(side) * side * 2);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) PutU16(out, fn(x, y, side));
    return out;
}

}  // namespace

bool WriteTexmaps(const std::string& folder) {
    namespace g = gfx;
    IdxMulWriter tex(kTextureCount);
    tex.set(g::kLandGrass, Texture(Grass, 64), 0);
    tex.set(g::kLandDirt, Texture(Dirt, 64), 0);
    tex.set(g::kLandSand, Texture(Sand, 64), 0);
    // The texels carry no size of their own, so the side and the extra word must change together.
    tex.set(g::kLandWater, Texture(Water, 128), 1);
    tex.set(g::kLandStone, Texture(Stone, 64), 0);
    tex.set(g::kLandCobbles, Texture(Cobbles, 128), 1);
    return tex.write(folder + "/" + g::kTexIndexFile, folder + "/" + g::kTexmapsFile);
}

}  // namespace mkdata

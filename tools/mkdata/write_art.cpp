// Art: land tiles (raw 44x44 diamonds, art ids 0..0x3fff) and item art (run-length images,
// art id 0x4000 + graphic), made procedurally, with the art index.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "mkdata/graphics_encode.h"
#include "mkdata/graphics_ids.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata {

namespace {

uint16_t Rgb(int r, int g, int b) {
    auto c = [](int v) { return std::clamp(v, 0, 31); };
    uint16_t p = static_cast<uint16_t>((c(r) << 10) | (c(g) << 5) | c(b));
    return p ? p : 1;  // 0 is transparent
}

// Deterministic noise in [0, 1).
double Noise(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffff) / 65536.0;
}

uint16_t Shade(int r, int g, int b, double f) {
    return Rgb(static_cast<int>(r * f), static_cast<int>(g * f), static_cast<int>(b * f));
}

// ------------------------------------------------------------------ land tiles

using LandFn = uint16_t (*)(int x, int y);

Picture LandSquare(LandFn fn) {
    Picture p(44, 44);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x) p.at(x, y) = fn(x, y);
    return p;
}

uint16_t LandVoid(int x, int y) { return ((x + y) % 8 == 0 || (x - y + 64) % 8 == 0) ? Rgb(4, 4, 5) : Rgb(2, 2, 3); }
uint16_t LandGrass(int x, int y) {
    double n = Noise(x, y, 1);
    return Shade(6, 20 + static_cast<int>(n * 6), 5, 0.85 + 0.2 * Noise(x / 3, y / 3, 2));
}
uint16_t LandDirt(int x, int y) {
    double n = Noise(x, y, 3);
    return Shade(17, 12, 7, 0.8 + 0.25 * n);
}
uint16_t LandSand(int x, int y) { return Shade(28, 25, 16, 0.9 + 0.1 * Noise(x, y, 4)); }
uint16_t LandWater(int x, int y) {
    double wave = std::sin((x + 2 * y) * 0.45) * 0.5 + 0.5;
    return Rgb(3, 9 + static_cast<int>(wave * 4), 20 + static_cast<int>(wave * 6));
}
uint16_t LandStone(int x, int y) {
    bool joint = (x % 11 == 0) || (y % 11 == 0);
    return joint ? Rgb(9, 9, 9) : Shade(19, 19, 18, 0.85 + 0.15 * Noise(x / 11, y / 11, 5));
}
uint16_t LandCobbles(int x, int y) {
    int cx = x % 6, cy = y % 6;
    bool gap = cx == 0 || cy == 0;
    return gap ? Rgb(7, 6, 5) : Shade(16, 15, 13, 0.8 + 0.3 * Noise(x / 6, y / 6, 6));
}
uint16_t LandFloorBoards(int x, int y) {
    int board = (x + y) / 7;
    bool seam = (x + y) % 7 == 0;
    return seam ? Rgb(8, 5, 2) : Shade(21, 14, 7, 0.85 + 0.15 * Noise(board, 0, 7));
}

// ------------------------------------------------------------------ item art

void Disc(Picture& p, double cx, double cy, double r, int cr, int cg, int cb, int seed) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            double dx = x - cx, dy = y - cy;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d > r) continue;
            // Lit from the upper left.
            double light = 0.75 + 0.35 * (-(dx + dy) / (2 * r)) + 0.15 * Noise(x, y, seed);
            p.at(x, y) = Shade(cr, cg, cb, std::clamp(light, 0.35, 1.2));
        }
}

void Rect(Picture& p, int x0, int y0, int x1, int y1, uint16_t c) {
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) p.at(x, y) = c;
}

// A wall slab along one diagonal of the tile: `east` walls rise along the left half of the
// diamond, the others along the right half.
Picture Wall(bool east, int r, int g, int b, bool bricks) {
    const int w = 22, h = 22 + 80;
    Picture p(w + 2, h + 2);
    for (int x = 0; x < w; ++x) {
        int top = east ? (w - 1 - x) : x;  // the slab's top edge slopes with the tile edge
        for (int y = top; y < top + 80; ++y) {
            int along = y - top;
            bool mortar = bricks ? (along % 10 == 0 || ((x + (along / 10) % 2 * 5) % 11 == 0))
                                 : (x % 6 == 0);
            double f = (east ? 0.75 : 0.95) * (0.9 + 0.15 * Noise(x / 3, along / 5, r));
            p.at(x + 1, y + 1) = mortar ? Shade(r, g, b, 0.45) : Shade(r, g, b, f);
        }
        p.at(x + 1, top + 1) = Shade(r, g, b, 1.2);  // lit top edge
    }
    return p;
}

Picture Tree(bool pine) {
    Picture p(80, 120);
    Rect(p, 36, 70, 44, 118, Shade(14, 9, 4, 0.9));
    Rect(p, 36, 70, 38, 118, Shade(14, 9, 4, 0.6));
    if (pine) {
        for (int layer = 0; layer < 4; ++layer) {
            int top = 8 + layer * 18, bottom = top + 34, half = 12 + layer * 7;
            for (int y = top; y < bottom; ++y) {
                int span = half * (y - top) / (bottom - top);
                for (int x = 40 - span; x <= 40 + span; ++x)
                    p.at(x, y) = Shade(4, 14, 7, 0.7 + 0.4 * Noise(x, y, 11) - (x > 40 ? 0.15 : 0));
            }
        }
    } else {
        Disc(p, 40, 40, 30, 7, 19, 6, 12);
        Disc(p, 24, 52, 18, 6, 18, 5, 13);
        Disc(p, 56, 52, 18, 6, 17, 5, 14);
        Disc(p, 40, 22, 17, 8, 21, 7, 15);
    }
    return p;
}

Picture Barrel() {
    Picture p(22, 28);
    for (int y = 0; y < 28; ++y) {
        double bulge = std::sin(y / 27.0 * 3.14159) * 2;
        int half = 9 + static_cast<int>(bulge);
        for (int x = 11 - half; x < 11 + half; ++x) {
            bool hoop = y == 4 || y == 5 || y == 22 || y == 23;
            double f = 0.7 + 0.4 * (1 - std::fabs(x - 8.0) / 11);
            p.at(x, y) = hoop ? Shade(12, 12, 12, f) : Shade(20, 12, 5, f);
        }
    }
    return p;
}

Picture Chest() {
    Picture p(32, 24);
    Rect(p, 0, 8, 32, 24, Shade(18, 10, 4, 0.85));
    Rect(p, 0, 0, 32, 8, Shade(20, 12, 5, 1.0));
    Rect(p, 0, 7, 32, 9, Shade(25, 21, 6, 1.0));   // brass band
    Rect(p, 14, 9, 18, 14, Shade(27, 23, 7, 1.0));  // lock
    return p;
}

Picture Coins() {
    Picture p(14, 9);
    for (int i = 0; i < 5; ++i) Disc(p, 3 + i * 2, 5 - (i % 2), 3, 30, 24, 4, 20 + i);
    return p;
}

Picture Sword() {
    Picture p(30, 30);
    for (int i = 0; i < 22; ++i) {
        p.at(6 + i, 23 - i) = Rgb(26, 27, 28);
        p.at(7 + i, 23 - i) = Rgb(18, 19, 20);
    }
    for (int i = -3; i <= 3; ++i) p.at(6 + i, 23 + i) = Rgb(20, 15, 4);  // cross guard
    for (int i = 0; i < 5; ++i) p.at(5 - i, 24 + i) = Rgb(12, 7, 3);      // grip
    return p;
}

Picture Bottle() {
    Picture p(10, 20);
    Rect(p, 4, 0, 6, 7, Rgb(6, 18, 8));
    Disc(p, 5, 13, 5, 5, 20, 8, 30);
    p.at(3, 10) = Rgb(24, 31, 24);
    return p;
}

Picture Bush() {
    Picture p(40, 30);
    Disc(p, 14, 18, 11, 5, 17, 5, 40);
    Disc(p, 26, 17, 12, 6, 18, 5, 41);
    Disc(p, 20, 11, 9, 7, 20, 6, 42);
    return p;
}

Picture Rock() {
    Picture p(30, 20);
    Disc(p, 15, 12, 10, 17, 17, 16, 50);
    Disc(p, 8, 14, 6, 15, 15, 14, 51);
    return p;
}

Picture Table() {
    Picture p(44, 34);
    for (int y = 0; y < 22; ++y) {
        int half = y < 11 ? 2 * y + 2 : 2 * (21 - y) + 2;
        for (int x = 22 - half; x < 22 + half; ++x) p.at(x, y) = Shade(22, 14, 7, 0.9 + 0.1 * Noise(x, y, 60));
    }
    Rect(p, 3, 11, 5, 30, Shade(16, 10, 5, 0.8));
    Rect(p, 39, 11, 41, 30, Shade(16, 10, 5, 0.8));
    Rect(p, 21, 21, 23, 34, Shade(16, 10, 5, 0.7));
    return p;
}

Picture Lamp() {
    Picture p(12, 70);
    Rect(p, 5, 12, 7, 70, Rgb(6, 6, 7));
    Disc(p, 6, 7, 5, 31, 28, 12, 70);
    return p;
}

}  // namespace

std::vector<uint8_t> EncodeRleArt(const Picture& pic) {
    std::vector<std::vector<uint16_t>> rows(static_cast<size_t>(pic.height));
    for (int y = 0; y < pic.height; ++y) {
        auto& r = rows[static_cast<size_t>(y)];
        int x = 0, last = 0;
        while (x < pic.width) {
            if (pic.get(x, y) == 0) {
                ++x;
                continue;
            }
            int start = x;
            while (x < pic.width && pic.get(x, y) != 0) ++x;
            r.push_back(static_cast<uint16_t>(start - last));
            r.push_back(static_cast<uint16_t>(x - start));
            for (int i = start; i < x; ++i) r.push_back(pic.get(i, y));
            last = x;
        }
        r.push_back(0);
        r.push_back(0);
    }
    std::vector<uint8_t> runs;
    std::vector<uint16_t> offsets;
    for (auto& r : rows) {
        offsets.push_back(static_cast<uint16_t>(runs.size() / 2));
        for (uint16_t v : r) PutU16(runs, v);
    }
    std::vector<uint8_t> out;
    PutU32(out, static_cast<uint32_t>(runs.size()));
    PutU16(out, static_cast<uint16_t>(pic.width));
    PutU16(out, static_cast<uint16_t>(pic.height));
    for (uint16_t o : offsets) PutU16(out, o);
    out.insert(out.end(), runs.begin(), runs.end());
    return out;
}

std::vector<uint8_t> EncodeLandTile(const Picture& square) {
    std::vector<uint8_t> out;
    for (int r = 0; r < 22; ++r)
        for (int i = 0; i < 2 * r + 2; ++i) PutU16(out, square.get(21 - r + i, r));
    for (int k = 0; k < 22; ++k)
        for (int i = 0; i < 44 - 2 * k; ++i) PutU16(out, square.get(k + i, 22 + k));
    return out;
}

std::map<int32_t, std::vector<uint8_t>> MakeArtRecords() {
    using namespace gfx;
    std::map<int32_t, std::vector<uint8_t>> art;
    art[kLandVoid] = EncodeLandTile(LandSquare(&LandVoid));
    art[kLandGrass] = EncodeLandTile(LandSquare(&LandGrass));
    art[kLandDirt] = EncodeLandTile(LandSquare(&LandDirt));
    art[kLandSand] = EncodeLandTile(LandSquare(&LandSand));
    art[kLandWater] = EncodeLandTile(LandSquare(&LandWater));
    art[kLandStone] = EncodeLandTile(LandSquare(&LandStone));
    art[kLandCobbles] = EncodeLandTile(LandSquare(&LandCobbles));
    art[kLandFloorBoards] = EncodeLandTile(LandSquare(&LandFloorBoards));
    auto item = [&](uint16_t graphic, const Picture& p) { art[kItemArtBase + graphic] = EncodeRleArt(p); };
    item(kItemStoneWallSouth, Wall(false, 18, 17, 15, true));
    item(kItemStoneWallEast, Wall(true, 18, 17, 15, true));
    {
        Picture corner(46, 104);
        Picture a = Wall(true, 18, 17, 15, true), b = Wall(false, 18, 17, 15, true);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                if (a.get(x, y)) corner.at(x, y) = a.get(x, y);
                if (b.get(x, y)) corner.at(x + 22, y) = b.get(x, y);
            }
        item(kItemStoneWallCorner, corner);
    }
    item(kItemWoodWallSouth, Wall(false, 20, 13, 6, false));
    item(kItemWoodWallEast, Wall(true, 20, 13, 6, false));
    item(kItemTreeOak, Tree(false));
    item(kItemTreePine, Tree(true));
    item(kItemBush, Bush());
    item(kItemRock, Rock());
    item(kItemBarrel, Barrel());
    item(kItemChest, Chest());
    item(kItemCoins, Coins());
    item(kItemSword, Sword());
    item(kItemBottle, Bottle());
    item(kItemTable, Table());
    item(kItemLamp, Lamp());
    return art;
}

bool WriteArt(const std::string& folder) {
    IdxMulWriter w(gfx::kArtIndexCount);
    for (const auto& [id, bytes] : MakeArtRecords()) w.set(static_cast<uint32_t>(id), bytes);
    return w.write(folder + "/" + gfx::kArtIndexFile, folder + "/" + gfx::kArtFile);
}

}  // namespace mkdata

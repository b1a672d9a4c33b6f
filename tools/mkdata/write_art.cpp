// Art: land tiles (raw 44x44 diamonds, art ids 0..0x3fff) and item art (run-length images,
// art id 0x4000 + graphic), made procedurally, with the art index.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "mkdata/board_art.h"
#include "mkdata/book_art.h"
#include "mkdata/spellbook_art.h"
#include "mkdata/effect_art.h"
#include "mkdata/weapon_tiles.h"
#include "mkdata/graphics_encode.h"
#include "mkdata/graphics_ids.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/window_art.h"
#include "mkdata/house_design_data.h"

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
// The ground beyond the map's unwrapped strip: a dark, faintly speckled nothing that reads
// as "no world here" and is not mistaken for the file holes' grid (land 0).
uint16_t LandOutside(int x, int y) {
    const double n = Noise(x, y, 8);
    return n < 0.025 ? Rgb(9, 9, 13) : Shade(2, 2, 5, 0.8 + 0.3 * Noise(x / 4, y / 4, 9));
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

// Paints a feature (door, window) onto a wall slab: called with the position along the
// slab (0..21) and the depth below its top edge (0..79); 0 leaves the wall as it is.
using WallPaint = std::function<uint16_t(int x, int along)>;

// A wall slab along one diagonal of the tile: `east` walls rise along the left half of the
// diamond, the others along the right half.
Picture Wall(bool east, int r, int g, int b, bool bricks, const WallPaint& paint = {}) {
    const int w = 22, h = 22 + 80;
    Picture p(w + 2, h + 2);
    for (int x = 0; x < w; ++x) {
        int top = east ? (w - 1 - x) : x;  // the slab's top edge slopes with the tile edge
        for (int y = top; y < top + 80; ++y) {
            int along = y - top;
            bool mortar = bricks ? (along % 10 == 0 || ((x + (along / 10) % 2 * 5) % 11 == 0)) : (x % 6 == 0);
            double f = (east ? 0.75 : 0.95) * (0.9 + 0.15 * Noise(x / 3, along / 5, r));
            p.at(x + 1, y + 1) = mortar ? Shade(r, g, b, 0.45) : Shade(r, g, b, f);
            if (paint)
                if (const uint16_t c = paint(x, along)) p.at(x + 1, y + 1) = c;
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
    Rect(p, 0, 7, 32, 9, Shade(25, 21, 6, 1.0));    // brass band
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
    for (int i = 0; i < 5; ++i) p.at(5 - i, 24 + i) = Rgb(12, 7, 3);     // grip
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

// ------------------------------------------------------------------ isometric blocks
//
// Pictures 44 pixels wide drawn as the item drawing places them: centred on the tile, the
// last row one above the bottom corner of the diamond. A point of the tile is named by U
// (along x, 0..44 from the north corner to the east corner) and V (along y, 0..44 to the
// west corner) and its height h in pixels above the ground (4 pixels per unit of z). The
// ground diamond a picture row r shows is the land tile's row r + 43 - height, so a block
// covering the whole tile tiles with its neighbours exactly as land tiles do.

enum class Face { Top, South, East };
using FaceColour = std::function<uint16_t(Face face, int u, int v, int h)>;

// A box from (u0, v0) to (u1, v1) and h0 to h1: its top and the two faces the viewer sees
// (south: V = v1, lower left; east: U = u1, lower right). Boxes are painted back to front.
void Block(Picture& p, int u0, int u1, int v0, int v1, int h0, int h1, const FaceColour& colour) {
    const int base = 43 - p.height;
    for (int r = 0; r < p.height; ++r) {
        const int l = r + base;  // land row of this picture row at height 0
        for (int c = 0; c < p.width; ++c) {
            const int ev = u1 - 2 * c + 43, eh = u1 - l - c + 21;
            if (ev >= v0 && ev <= v1 && eh >= h0 && eh <= h1) p.at(c, r) = colour(Face::East, u1, ev, eh);
            const int su = v1 + 2 * c - 43, sh = v1 - l + c - 22;
            if (su >= u0 && su <= u1 && sh >= h0 && sh <= h1) p.at(c, r) = colour(Face::South, su, v1, sh);
            const int tu = l + h1 + c - 21, tv = l + h1 - c + 22;
            if (tu >= u0 && tu <= u1 && tv >= v0 && tv <= v1) p.at(c, r) = colour(Face::Top, tu, tv, h1);
        }
    }
}

// Light falls from the north-west like on the walls: east faces are the darkest.
double FaceLight(Face f) { return f == Face::Top ? 1.0 : f == Face::South ? 0.8 : 0.62; }

// Picture position of ground point (u, v) raised by h.
int ColumnOf(int u, int v) { return (u - v + 43) / 2; }
int RowOf(const Picture& p, int u, int v, int h) { return (u + v - 1) / 2 - (43 - p.height) - h; }

void Put(Picture& p, int c, int r, uint16_t colour) {
    if (c >= 0 && c < p.width && r >= 0 && r < p.height) p.at(c, r) = colour;
}

// A flat roof of clay tiles with a wooden eave: courses run along x, four to a tile, the
// joints staggered course by course; the pattern repeats with the tile so a roof of any
// size shows no seams.
Picture Roof() {
    Picture p(44, 43 + 12);
    Block(p, 0, 44, 0, 44, 0, 12, [](Face f, int u, int v, int h) {
        if (f != Face::Top) {
            const bool shingleEdge = h >= 9;
            return shingleEdge ? Shade(20, 7, 4, FaceLight(f) * 0.8)
                               : Shade(13, 8, 4, FaceLight(f) * (h % 4 ? 1 : 0.8));
        }
        const int course = v / 11, inCourse = v % 11;
        const int joint = (u + (course % 2) * 5) % 11;
        if (inCourse == 0 || joint == 0) return Rgb(10, 3, 2);
        // Each tile is lit at its upper end and shadowed where the next course overlaps it.
        const double f2 = 1.1 - 0.04 * inCourse + 0.08 * Noise(u / 11 + course * 7, course, 80);
        return Shade(24, 9, 5, f2);
    });
    return p;
}

// Stone stairs of two steps rising to the north: the front (south) step's tread at z 5,
// the back step's at z 10, so a flight of these placed 5 apart climbs evenly.
Picture Stairs() {
    Picture p(44, 43 + 40);
    const FaceColour stone = [](Face f, int u, int v, int h) {
        const double n = 0.9 + 0.15 * Noise(u / 6, v / 6 + h / 5, 90);
        if (f == Face::Top) return Shade(22, 21, 19, n);
        const bool edge = h % 20 >= 18;  // the nosing of each tread
        return Shade(18, 17, 15, FaceLight(f) * (edge ? 1.15 : n));
    };
    Block(p, 0, 44, 0, 22, 0, 40, stone);
    Block(p, 0, 44, 23, 44, 0, 20, stone);
    return p;
}

// A sign post: a post at the west, an arm along x and a painted board hanging from it.
Picture SignPost() {
    Picture p(44, 43 + 52);
    const FaceColour wood = [](Face f, int, int, int h) {
        return Shade(15, 9, 4, FaceLight(f) * (h % 7 ? 1.0 : 0.85));
    };
    Block(p, 6, 10, 20, 24, 0, 52, wood);
    Block(p, 10, 42, 20, 23, 48, 51, wood);
    Block(p, 14, 42, 21, 23, 24, 44, [](Face f, int u, int, int h) {
        if (f != Face::South) return Shade(19, 12, 6, FaceLight(f));
        if (u <= 15 || u >= 41 || h <= 25 || h >= 43) return Rgb(10, 6, 2);  // rim
        // A painted mug: the inn's emblem.
        const bool mug = u >= 22 && u <= 32 && h >= 29 && h <= 39;
        const bool handle = u >= 33 && u <= 36 && h >= 31 && h <= 37 && !(u <= 34 && h >= 33 && h <= 35);
        if (mug || handle) return h >= 37 ? Rgb(29, 29, 27) : Rgb(28, 22, 6);
        return Shade(22, 15, 8, 0.9 + 0.1 * Noise(u, h / 3, 91));
    });
    // Chains from the arm to the board.
    for (int h = 44; h < 48; ++h) {
        Put(p, ColumnOf(16, 23), RowOf(p, 16, 23, h), Rgb(8, 8, 9));
        Put(p, ColumnOf(40, 23), RowOf(p, 40, 23, h), Rgb(8, 8, 9));
    }
    return p;
}

// A bed of flowers: stems with red, yellow, white and violet blossoms, painted back to front.
Picture Flowers() {
    Picture p(44, 43 + 12);
    const uint16_t blossoms[] = {Rgb(29, 5, 6), Rgb(30, 27, 4), Rgb(30, 30, 29), Rgb(20, 8, 27)};
    for (int sum = 4; sum <= 84; sum += 2) {
        for (int u = 4; u <= 40; u += 6) {
            const int v = sum - u;
            if (v < 4 || v > 40 || (v - 4) % 6 != 0) continue;
            const int du = static_cast<int>(Noise(u, v, 100) * 4) - 2, dv = static_cast<int>(Noise(v, u, 101) * 4) - 2;
            const int c = ColumnOf(u + du, v + dv), stem = 5 + static_cast<int>(Noise(u, v, 102) * 5);
            for (int h = 0; h < stem; ++h) Put(p, c, RowOf(p, u + du, v + dv, h), Rgb(5, 15 + h % 3, 4));
            Put(p, c - 1, RowOf(p, u + du, v + dv, 2), Rgb(6, 19, 5));  // a leaf
            Put(p, c + 1, RowOf(p, u + du, v + dv, 3), Rgb(6, 19, 5));
            const uint16_t bloom = blossoms[static_cast<int>(Noise(u, v, 103) * 4)];
            const int r = RowOf(p, u + du, v + dv, stem);
            for (const auto& d : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                Put(p, c + d.first, r + d.second, bloom);
            Put(p, c, r, Rgb(30, 24, 4));  // the heart
        }
    }
    return p;
}

// One frame of the town fountain: a round stone basin inside the tile with a pillar and an upper bowl;
// water falls from the bowl in eight streams whose drops, and the rings on the basin's
// water, move on from frame to frame.
Picture Fountain(int frame) {
    Picture p(44, 80);
    const double cx = 21.5, cy = p.height - 21.5;  // the tile's centre on the ground
    auto disc = [&](double radius, int h, const std::function<uint16_t(double dx, double dy)>& fn) {
        for (int r = 0; r < p.height; ++r)
            for (int c = 0; c < p.width; ++c) {
                const double dx = c - cx, dy = r + h - cy;
                if (dx * dx + dy * dy <= radius * radius) p.at(c, r) = fn(dx, dy);
            }
    };
    // The front half of a round wall from h0 to h1.
    auto wall = [&](double radius, int h0, int h1, int cr, int cg, int cb) {
        for (int c = 0; c < p.width; ++c) {
            const double dx = c - cx;
            if (std::fabs(dx) > radius) continue;
            const double front = cy + std::sqrt(radius * radius - dx * dx);
            const double light = 0.95 - 0.35 * (dx / radius);  // darker to the east
            for (int h = h0; h <= h1; ++h) {
                const int r = static_cast<int>(std::lround(front - h));
                const bool course = (h - h0) % 6 == 5;
                Put(p, c, r, Shade(cr, cg, cb, light * (course ? 0.7 : 1.0) * (0.92 + 0.1 * Noise(c / 3, h / 6, 110))));
            }
        }
    };
    const uint16_t spray = Rgb(22, 27, 31), drop = Rgb(30, 31, 31);
    // A stream from the upper bowl's rim down into the basin at angle a; the drops sit at a
    // phase along it that moves with the frame.
    auto stream = [&](double a, bool dropsOnly) {
        const double ex = std::cos(a), ey = std::sin(a);
        for (int i = 0; i <= 40; ++i) {
            const double t = i / 40.0, rad = 6 + 7 * t, h = 40 + 6 * t - 35 * t * t;
            const int c = static_cast<int>(std::lround(cx + ex * rad)),
                      r = static_cast<int>(std::lround(cy + ey * rad - h));
            const bool isDrop = ((i + 48 - 3 * frame) % 12) < 2;  // falling a quarter period a frame
            if (!dropsOnly || isDrop) Put(p, c, r, isDrop ? drop : spray);
        }
    };
    constexpr double kPi = 3.14159265358979;
    for (int k = 0; k < 8; ++k)  // the streams behind the pillar
        if (std::sin(k * kPi / 4 + kPi / 8) < 0) stream(k * kPi / 4 + kPi / 8, false);
    wall(17, 0, 12, 19, 18, 16);
    disc(17, 12, [&](double dx, double dy) {
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d > 14) return Shade(21, 20, 18, 1.05 - 0.2 * (dx / 17));             // the rim
        const double ring = std::fabs(std::fmod(d + 24 - frame * 2.0, 8.0) - 4);  // rings spread outwards
        return ring < 0.8
                   ? Rgb(14, 20, 27)
                   : Rgb(4, 11 + static_cast<int>(Noise(static_cast<int>(dx), static_cast<int>(dy), 111) * 3), 22);
    });
    wall(14, 9, 11, 3, 9, 19);  // the water's edge inside the rim
    wall(3, 12, 34, 18, 17, 15);
    disc(3, 34, [](double, double) { return Rgb(20, 19, 17); });
    wall(7, 34, 40, 19, 18, 16);
    disc(7, 40, [&](double dx, double dy) {
        return dx * dx + dy * dy > 25 ? Rgb(22, 21, 19) : Rgb(6, 14 + (frame % 2) * 2, 25);
    });
    // The jet in the middle of the bowl, alternating its height a little.
    for (int h = 40; h < 47 + frame % 2 * 2; ++h) Put(p, static_cast<int>(cx), static_cast<int>(cy) - h, spray);
    for (int k = 0; k < 8; ++k)
        if (std::sin(k * kPi / 4 + kPi / 8) >= 0) stream(k * kPi / 4 + kPi / 8, false);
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
    art[kLandOutside] = EncodeLandTile(LandSquare(&LandOutside));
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
    item(kItemRoof, Roof());
    // A plank door in the south wall: frame, planks, iron bands and a brass handle.
    item(kItemDoorWE, Wall(false, 18, 17, 15, true, [](int x, int along) -> uint16_t {
             if (x < 6 || x > 16 || along < 30) return 0;
             if (x == 6 || x == 16 || along <= 31) return Rgb(9, 5, 2);
             if ((along == 38 || along == 39 || along == 69 || along == 70) && x < 15) return Rgb(9, 9, 10);
             if ((x == 13 || x == 14) && (along == 54 || along == 55)) return Rgb(29, 24, 7);
             if ((x - 7) % 3 == 0) return Rgb(11, 6, 2);
             return Shade(19, 11, 5, 0.9 + 0.15 * Noise(x, along / 4, 120));
         }));
    // A window in the east wall: wooden frame, a cross of mullions, glass catching the sky.
    item(kItemWindowNS, Wall(true, 18, 17, 15, true, [](int x, int along) -> uint16_t {
             if (x < 6 || x > 16 || along < 20 || along > 47) return 0;
             if (along >= 46) return Rgb(23, 22, 20);  // the sill
             if (x == 6 || x == 16 || along <= 21 || along >= 44 || x == 11 || along == 32) return Rgb(17, 11, 5);
             const bool glint = (x + along) % 9 == 0 && x < 11;
             return glint ? Rgb(24, 28, 31) : Shade(7, 12, 21, 0.85 + 0.2 * (along - 20) / 24.0);
         }));
    item(kItemSign, SignPost());
    item(kItemStairs, Stairs());
    item(kItemFlowers, Flowers());
    for (int f = 0; f < kFountainFrames; ++f) item(static_cast<uint16_t>(kItemFountain + f), Fountain(f));
    fx::AddEffectArt(art);
    AddContainerItemArt(art);
    AddBoardItemArt(art);
    house::AddHouseItemArt(art);
    AddBookItemArt(art);
    spellbook::AddSpellbookItemArt(art);
    AddWeaponArt(art);
    AddWindowItemArt(art);
    return art;
}

bool WriteArt(const std::string& folder) {
    IdxMulWriter w(gfx::kArtIndexCount);
    for (const auto& [id, bytes] : MakeArtRecords()) w.set(static_cast<uint32_t>(id), bytes);
    return w.write(folder + "/" + gfx::kArtIndexFile, folder + "/" + gfx::kArtFile);
}

}  // namespace mkdata

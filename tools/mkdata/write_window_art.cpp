// The scroll windows', the radar's and the course map's gump art, and the radar colour and
// world overview files.
#include <algorithm>
#include <cstdio>

#include "mkdata/window_art.h"

#include "mkdata/graphics_ids.h"

namespace mkdata {

namespace {

uint16_t Rgb(int r, int g, int b) {
    auto c = [](int v) { return std::clamp(v, 0, 31); };
    const uint16_t p = static_cast<uint16_t>((c(r) << 10) | (c(g) << 5) | c(b));
    return p ? p : 1;
}

Picture Solid(int w, int h, uint16_t colour) {
    Picture p(w, h);
    std::fill(p.px.begin(), p.px.end(), colour);
    return p;
}

// Parchment with a darker border on the given sides.
Picture Paper(int w, int h, bool top, bool bottom) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x < 3 || x >= w - 3 || (top && y < 3) || (bottom && y >= h - 3);
            const int shade = ((x * 7 + y * 13) % 5) - 2;
            p.at(x, y) = edge ? Rgb(16, 12, 6) : Rgb(28 + shade / 2, 25 + shade / 2, 18);
        }
    return p;
}

Picture Rod(int w, int h, int r, int g, int b) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int f = y < h / 3 ? 4 : y > 2 * h / 3 ? -4 : 0;
            p.at(x, y) = Rgb(r + f, g + f, b + f);
        }
    return p;
}

Picture Triangle(int size, bool up, uint16_t colour) {
    Picture p(size, size);
    for (int y = 0; y < size; ++y) {
        const int row = up ? y : size - 1 - y;
        const int half = row / 2;
        for (int x = size / 2 - half; x <= size / 2 + half && x < size; ++x) p.at(x, y) = colour;
    }
    return p;
}

// A radar frame: a dark ring with a round window of the key colour in the middle.
Picture RadarFrame(int size) {
    Picture p(size, size);
    const double c = (size - 1) / 2.0, outer = size / 2.0, inner = outer - 8;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x - c, dy = y - c, d2 = dx * dx + dy * dy;
            if (d2 > outer * outer) continue;
            p.at(x, y) = d2 <= inner * inner ? kRadarWindowPixel : Rgb(10, 9, 7 + (x + y) % 3);
        }
    return p;
}

void Put(std::map<int32_t, Picture>& g, int32_t id, Picture pic) { g.emplace(id, std::move(pic)); }

}  // namespace

void AddWindowGumpPictures(std::map<int32_t, Picture>& g) {
    // The scroll: 304 wide, top, two middle pieces, bottom.
    Put(g, 2080, Paper(304, 40, true, false));
    Put(g, 2081, Paper(304, 30, false, false));
    Put(g, 2082, Paper(304, 30, false, false));
    Put(g, 2083, Paper(304, 40, false, true));
    // The scroll thumb (31) is the books' art; the arrows (2084, 2085), the rule (2091) and the
    // bottom rods (2094, 2095) the bulletin board's, the follow lock (2092) the paperdoll's and
    // the top rod (2093) the skill window's minimise bar.
    Put(g, 2090, Rod(80, 18, 20, 14, 6));  // journal header
    Put(g, 2096, Rod(80, 26, 20, 14, 6));  // journal minimised
    // Tips.
    Put(g, 2506, Rod(60, 18, 6, 14, 20));              // tip header
    Put(g, 2507, Rod(80, 26, 6, 14, 20));              // tip minimised
    Put(g, 2508, Triangle(16, true, Rgb(4, 8, 16)));   // previous
    Put(g, 2509, Triangle(16, false, Rgb(4, 8, 16)));  // next
    // The box sets the height its label is centred in: tall enough for font 9's lines, which
    // the label lays three rows below the box's top.
    Put(g, 2510, Solid(20, 20, Rgb(20, 20, 20)));  // box
    Put(g, 2511, Solid(20, 20, Rgb(4, 20, 4)));    // checked box
    Put(g, 2514, Rod(90, 18, 20, 6, 6));           // notice header
    Put(g, 2515, Rod(80, 26, 20, 6, 6));           // notice minimised
    // Radar frames.
    Put(g, 5010, RadarFrame(136));
    Put(g, 5011, RadarFrame(264));
    // Course map: edit toggle, clear, pin, compass, nine-piece frame.
    Put(g, 5016, Rod(40, 16, 14, 14, 18));
    Put(g, 5017, Rod(40, 16, 6, 20, 6));
    Put(g, 5018, Rod(40, 16, 17, 5, 5));
    Put(g, 5020, Solid(6, 6, Rgb(28, 2, 2)));
    Put(g, 5021, Triangle(20, true, Rgb(6, 6, 6)));
    const int pieces[9][2] = {{24, 31}, {40, 31}, {20, 31}, {24, 40}, {40, 40}, {20, 40}, {24, 30}, {40, 30}, {20, 30}};
    for (int i = 0; i < 9; ++i) Put(g, 5170 + i, Paper(pieces[i][0], pieces[i][1], i < 3, i >= 6));
}

std::vector<uint8_t> MakeRadarColours() {
    std::vector<uint8_t> out(size_t(65536) * 2, 0);
    auto set = [&](size_t i, uint16_t c) {
        out[i * 2] = uint8_t(c & 0xff);
        out[i * 2 + 1] = uint8_t(c >> 8);
    };
    for (size_t i = 0; i < 65536; ++i) {
        // Land: greens and browns by id; items: greys and reds, so statics stand out.
        const int v = int(i % 16);
        set(i, i < 0x4000 ? Rgb(6 + v / 2, 12 + v / 2, 4) : Rgb(18 + v / 2, 10, 8));
    }
    return out;
}

std::vector<uint8_t> MakeOverviewRuns(int32_t fileW, int32_t fileH, const std::vector<uint8_t>& landMask) {
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    put32(uint32_t(fileW));
    put32(uint32_t(fileH));
    const size_t n = size_t(fileW) * size_t(fileH);
    size_t i = 0;
    while (i < n) {
        const bool land = i < landMask.size() && landMask[i] != 0;
        size_t run = 0;
        while (i + run < n && run < 127 && ((i + run < landMask.size() && landMask[i + run] != 0) == land)) ++run;
        out.push_back(uint8_t((land ? 0x80 : 0) | run));
        i += run;
    }
    return out;
}

void AddWindowItemArt(std::map<int32_t, std::vector<uint8_t>>& art) {
    // A rolled map lying on the ground: a pale roll with dark ends.
    Picture p(30, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 30; ++x) {
            const int dy = y - 8;
            if (dy * dy * 6 > 40 + x % 3) continue;
            p.at(x, y) = (x < 3 || x > 26) ? Rgb(12, 8, 3) : Rgb(28 - (dy < 0 ? 0 : 3), 25 - (dy < 0 ? 0 : 3), 17);
        }
    art[gfx::kItemArtBase + kItemCourseMap] = EncodeRleArt(p);

    // The dye tub: staves with two iron hoops, the dye a grey surface inside the rim (grey, so
    // a partial hue colours it and leaves the wood).
    Picture tub(34, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 34; ++x) {
            const int dx = x - 17;
            if (y < 8) {
                // The rim seen from above: an ellipse, its inner part the dye.
                const int dy = y - 5;
                const int outer = dx * dx * 9 + dy * dy * 100, inner = dx * dx * 9 + dy * dy * 130;
                if (outer > 2700) continue;
                const int grey = 20 - (dx + dy) / 4;
                tub.at(x, y) = inner < 1900 ? Rgb(grey, grey, grey) : Rgb(14, 8, 3);
                continue;
            }
            const int half = 16 - (y - 8) / 6;  // the staves narrow toward the foot
            if (dx < -half || dx > half) continue;
            if (y == 12 || y == 13 || y == 24 || y == 25) {
                tub.at(x, y) = Rgb(8, 8, 9);
                continue;
            }
            const int light = dx < -8 ? 3 : dx > 8 ? -3 : 0;
            tub.at(x, y) = (dx + 16) % 6 == 0 ? Rgb(10, 6, 2) : Rgb(17 + light, 10 + light / 2, 4);
        }
    art[gfx::kItemArtBase + kItemDyeTub] = EncodeRleArt(tub);
}

std::vector<ContainerItemTile> WindowItemTiles() {
    // Flag 0x100000: objects of this graphic are maps; 0x4000: "a map".
    // 0x40000: partial hue (only grey pixels take a hue); 0x4000: "a dye tub".
    return {{kItemCourseMap, 0x100000 | 0x4000, 1, 0, 1, "map"}, {kItemDyeTub, 0x40000 | 0x4000, 10, 0, 2, "dye tub"}};
}

bool WriteWindowFiles(const std::string& folder) {
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
        if (f == nullptr) return false;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose(f) == 0 && ok;
    };
    // The overview: 512 x 256 pixels for the 5120 x 4096 world, land in a few blobs so the
    // density map shows shapes.
    const int32_t W = 512, H = 256;
    std::vector<uint8_t> mask(size_t(W) * H, 0);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const int dx1 = x - 150, dy1 = y - 100, dx2 = x - 350, dy2 = y - 160;
            mask[size_t(y) * W + x] =
                (dx1 * dx1 + dy1 * dy1 * 4 < 90 * 90) || (dx2 * dx2 * 2 + dy2 * dy2 < 70 * 70) ? 1 : 0;
        }
    return write("radarcol.mul", MakeRadarColours()) && write("mzorovap.rle", MakeOverviewRuns(W, H, mask));
}

}  // namespace mkdata

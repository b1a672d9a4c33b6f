// The art of the tooltip and the item properties display: the dark background tile, the edge
// strips of the always-up form, the three minimised icons (follow mouse, single click, at icon)
// and the close button with its pressed face.
#include <algorithm>

#include "mkdata/graphics_encode.h"

namespace mkdata {

namespace {

uint16_t Rgb(int r, int g, int b) {
    auto c = [](int v) { return std::clamp(v, 0, 31); };
    const uint16_t p = static_cast<uint16_t>((c(r) << 10) | (c(g) << 5) | c(b));
    return p ? p : 1;
}

void Fill(Picture& p, int x0, int y0, int x1, int y1, uint16_t c) {
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) p.at(x, y) = c;
}

// A dark violet tile of one colour (0x1469), which nothing else in the install uses.
Picture Background() {
    Picture p(16, 16);
    Fill(p, 0, 0, 16, 16, Rgb(5, 3, 9));
    return p;
}

Picture Edge(int w, int h) {
    Picture p(w, h);
    Fill(p, 0, 0, w, h, Rgb(17, 13, 6));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x + y) % 6 == 0) p.at(x, y) = Rgb(23, 18, 9);
    return p;
}

// A round badge with a letter-like mark: a page for "at icon", an arrow for "follow mouse",
// a dot for "single click".
Picture Icon(int kind) {
    Picture p(24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const int dx = x - 12, dy = y - 12;
            const int d = dx * dx + dy * dy;
            if (d < 121) p.at(x, y) = d > 90 ? Rgb(24, 20, 8) : Rgb(6, 8, 14);
        }
    const uint16_t mark = Rgb(30, 29, 22);
    if (kind == 0) {
        Fill(p, 8, 6, 16, 18, mark);
        Fill(p, 10, 9, 14, 10, Rgb(6, 8, 14));
        Fill(p, 10, 12, 14, 13, Rgb(6, 8, 14));
    } else if (kind == 1) {
        for (int i = 0; i < 9; ++i) Fill(p, 7, 7 + i, 8 + i, 8 + i, mark);
    } else {
        Fill(p, 9, 9, 15, 15, mark);
    }
    return p;
}

Picture CloseButton(bool pressed) {
    Picture p(14, 14);
    Fill(p, 0, 0, 14, 14, pressed ? Rgb(14, 4, 3) : Rgb(22, 6, 4));
    const uint16_t cross = Rgb(30, 28, 24);
    for (int i = 3; i < 11; ++i) {
        p.at(i, i) = cross;
        p.at(13 - i, i) = cross;
    }
    return p;
}

}  // namespace

void AddItemPropsGumpPictures(std::map<int32_t, Picture>& g) {
    g.emplace(9274, Background());
    g.emplace(9203, Edge(4, 16));
    g.emplace(9204, Edge(16, 4));
    g.emplace(225, Icon(1));
    g.emplace(236, Icon(2));
    g.emplace(227, Icon(0));
    g.emplace(2710, CloseButton(false));
    g.emplace(2711, CloseButton(true));
}

}  // namespace mkdata

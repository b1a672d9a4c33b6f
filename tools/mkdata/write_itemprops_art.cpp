// The art of the tooltip and the item properties display: the dark background tile and the edge
// strips of the always-up form. (Its minimised icons are the options window's selected tabs.)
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

}  // namespace

void AddItemPropsGumpPictures(std::map<int32_t, Picture>& g) {
    g.emplace(9274, Background());
    g.emplace(9203, Edge(4, 16));
    g.emplace(9204, Edge(16, 4));
    // The icon shows arts 225, 236 and 227, which are the options window's selected tabs 5, 4
    // and 6: the tab writer draws them as open tabs with a lined sheet and no word, which reads
    // as the properties' page where the icon stands in the world.
    // Its button (2710/2711) folds the display into the icon: the minimise button the chat
    // writer draws.
}

}  // namespace mkdata

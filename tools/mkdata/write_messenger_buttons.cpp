// The messenger's command buttons that no other window draws: forward (4005), new message (4011)
// and edit description (4026), each in three looks (normal, under the mouse, pressed). The
// other command buttons share their art with the party window.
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

enum class Mark { Arrow, Plus, Pen };

// A round-cornered plate with its mark; look 0 normal, 1 lighter (under the mouse), 2 darker
// (pressed).
Picture Plate(int look, int r, int g, int b, Mark mark) {
    Picture p(22, 22);
    const int lift = look == 1 ? 4 : look == 2 ? -4 : 0;
    Fill(p, 2, 0, 20, 22, Rgb(3, 3, 4));
    Fill(p, 0, 2, 22, 20, Rgb(3, 3, 4));
    Fill(p, 2, 1, 20, 21, Rgb(r + lift, g + lift, b + lift));
    Fill(p, 1, 2, 21, 20, Rgb(r + lift, g + lift, b + lift));
    const uint16_t ink = Rgb(30, 30, 28);
    switch (mark) {
    case Mark::Arrow:
        Fill(p, 5, 10, 13, 12, ink);
        for (int k = 0; k < 5; ++k) Fill(p, 12 + k, 6 + k, 14 + k, 16 - k, ink);
        break;
    case Mark::Plus:
        Fill(p, 6, 10, 16, 12, ink);
        Fill(p, 10, 6, 12, 16, ink);
        break;
    case Mark::Pen:
        for (int k = 0; k < 10; ++k) Fill(p, 6 + k, 15 - k, 8 + k, 17 - k, ink);
        break;
    }
    return p;
}

}  // namespace

void AddMessengerButtonPictures(std::map<int32_t, Picture>& g) {
    for (int look = 0; look < 3; ++look) {
        g.emplace(4005 + look, Plate(look, 8, 14, 24, Mark::Arrow));
        g.emplace(4011 + look, Plate(look, 8, 20, 10, Mark::Plus));
        g.emplace(4026 + look, Plate(look, 20, 16, 6, Mark::Pen));
    }
}

}  // namespace mkdata

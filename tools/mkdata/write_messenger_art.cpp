// The GM chat and messenger windows' art: the yes and no buttons of their boxes in three looks,
// the close button, the minimised icons (a letter, and a letter with a red seal while mail is
// unread) and the GM chat window's minimised icon. Art another window already made is kept.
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

// A square button with a rim: 0 normal, 1 hovered, 2 pressed; a tick or a cross on it.
Picture Square(int look, bool tick) {
    Picture p(26, 22);
    const int lift = look == 1 ? 5 : look == 2 ? -4 : 0;
    Fill(p, 0, 0, 26, 22, Rgb(4, 4, 5));
    Fill(p, 1, 1, 25, 21, tick ? Rgb(8 + lift, 16 + lift, 8 + lift) : Rgb(17 + lift, 8 + lift, 7 + lift));
    const uint16_t mark = Rgb(29, 29, 26);
    for (int k = 0; k < 12; ++k) {
        if (tick) {
            const int x = 7 + k, y = k < 4 ? 10 + k : 13 - (k - 4);
            Fill(p, x, y, x + 2, y + 2, mark);
        } else {
            Fill(p, 7 + k, 5 + k, 9 + k, 7 + k, mark);
            Fill(p, 18 - k, 5 + k, 20 - k, 7 + k, mark);
        }
    }
    return p;
}

// A sealed letter; the seal is red while mail waits.
Picture Letter(bool unread) {
    Picture p(40, 28);
    Fill(p, 0, 0, 40, 28, Rgb(6, 5, 3));
    Fill(p, 1, 1, 39, 27, Rgb(28, 26, 20));
    for (int x = 1; x < 39; ++x) {
        const int y = x < 20 ? x * 13 / 20 : (39 - x) * 13 / 20;
        Fill(p, x, y, x + 1, y + 2, Rgb(12, 10, 6));
    }
    Fill(p, 16, 10, 24, 18, unread ? Rgb(28, 3, 3) : Rgb(14, 12, 8));
    return p;
}

}  // namespace

void AddMessengerGumpPictures(std::map<int32_t, Picture>& g) {
    for (int look = 0; look < 3; ++look) {
        g.emplace(4023 + look, Square(look, true));
        g.emplace(4020 + look, Square(look, false));
    }
    // The close button (2708, 2709) and the bubble (2642) are the chat windows' art.
    g.emplace(4000, Letter(true));
    g.emplace(4001, Letter(false));
}

}  // namespace mkdata

// The gump art of the test shard's dialog, drawn procedurally: a nine-piece frame, reply and
// page buttons with pressed faces, a check box and a radio with their checked faces, a tile for
// the text entry and a small emblem. Ids are listed in dialog_art_ids.h.
#include <algorithm>

#include "mkdata/dialog_art_ids.h"
#include "mkdata/graphics_encode.h"

namespace mkdata {

namespace {

uint16_t Colour(int r, int g, int b) {
    auto c = [](int v) { return std::clamp(v, 0, 31); };
    const uint16_t p = static_cast<uint16_t>((c(r) << 10) | (c(g) << 5) | c(b));
    return p ? p : 1;
}

Picture Filled(int w, int h, uint16_t inside, uint16_t edge) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? edge : inside;
    return p;
}

// A round face of diameter d, with a dot in the middle when `on`.
Picture Round(int d, bool on) {
    Picture p(d, d);
    const int r = d / 2;
    for (int y = 0; y < d; ++y)
        for (int x = 0; x < d; ++x) {
            const int dx = x - r, dy = y - r, q = dx * dx + dy * dy;
            if (q <= r * r) p.at(x, y) = q >= (r - 1) * (r - 1) ? Colour(3, 3, 3) : Colour(26, 26, 22);
            if (on && q <= (r / 2) * (r / 2)) p.at(x, y) = Colour(4, 20, 6);
        }
    return p;
}

Picture Box(int side, bool on) {
    Picture p = Filled(side, side, Colour(26, 26, 22), Colour(3, 3, 3));
    if (on)
        for (int i = 2; i < side - 2; ++i) p.at(i, i) = p.at(side - 1 - i, i) = Colour(24, 4, 4);
    return p;
}

}  // namespace

void AddDialogGumpPictures(std::map<int32_t, Picture>& g) {
    using namespace dialog;
    const int sizes[9][2] = {{8, 8}, {24, 8}, {8, 8}, {8, 24}, {24, 24}, {8, 24}, {8, 8}, {24, 8}, {8, 8}};
    for (int i = 0; i < 9; ++i) {
        Picture p(sizes[i][0], sizes[i][1]);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const bool outer = (i < 3 && y == 0) || (i >= 6 && y == p.height - 1) || (i % 3 == 0 && x == 0) ||
                                   (i % 3 == 2 && x == p.width - 1);
                // HTML boxes without a background write their black words straight onto the
                // middle: a light paper.
                p.at(x, y) = outer ? Colour(2, 2, 4) : Colour(27 + (x + y) % 2, 26, 21);
            }
        g.emplace(kFrameFirst + i, std::move(p));
    }
    g.emplace(kReplyButton, Filled(60, 22, Colour(6, 18, 7), Colour(1, 6, 2)));
    g.emplace(kReplyButton + 1, Filled(60, 22, Colour(3, 11, 4), Colour(1, 6, 2)));
    g.emplace(kPageButton, Filled(22, 22, Colour(20, 16, 6), Colour(8, 6, 2)));
    g.emplace(kPageButton + 1, Filled(22, 22, Colour(12, 10, 3), Colour(8, 6, 2)));
    g.emplace(kCheckOff, Box(16, false));
    g.emplace(kCheckOff + 1, Box(16, true));
    g.emplace(kRadioOff, Round(16, false));
    g.emplace(kRadioOff + 1, Round(16, true));
    g.emplace(kTile, Filled(10, 10, Colour(2, 3, 6), Colour(2, 3, 6)));
    g.emplace(kPicture, Round(24, true));
}

}  // namespace mkdata

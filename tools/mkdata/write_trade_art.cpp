// The secure trade window's art: the window (two names, two panes, two accept boxes), the pane
// background of kind 82 and the accept box in its four looks.
#include <algorithm>

#include "mkdata/graphics_encode.h"
#include "mkdata/paint.h"

namespace mkdata {

namespace {

// A parchment sheet with a dark rim and a line between the two sides.
Picture TradeWindow() {
    Picture p(318, 202);
    Fill(p, 0, 0, p.width, p.height, Rgb(9, 6, 3));
    for (int y = 3; y < p.height - 3; ++y)
        for (int x = 3; x < p.width - 3; ++x) p.at(x, y) = Rgb(26 - (x + y) % 7 / 3, 23 - (x * 3 + y) % 5 / 2, 16);
    Fill(p, 158, 8, 160, p.height - 8, Rgb(14, 10, 6));
    return p;
}

// The inside of a pane, where the offered items lie.
Picture Pane() {
    Picture p(110, 62);
    Fill(p, 0, 0, p.width, p.height, Rgb(11, 8, 5));
    Fill(p, 2, 2, p.width - 2, p.height - 2, Rgb(17, 12, 7));
    return p;
}

// The accept box: a frame, lit when hovered, with a tick when checked.
Picture Box(bool checked, bool hover) {
    Picture p(24, 24);
    Fill(p, 0, 0, 24, 24, hover ? Rgb(30, 26, 12) : Rgb(12, 9, 5));
    Fill(p, 3, 3, 21, 21, Rgb(27, 25, 20));
    if (checked)
        for (int i = 0; i < 10; ++i) {
            Fill(p, 5 + i, 11 + (i < 4 ? i : 7 - i / 2), 7 + i, 13 + (i < 4 ? i : 7 - i / 2), Rgb(4, 18, 4));
        }
    return p;
}

}  // namespace

void AddTradeGumpPictures(std::map<int32_t, Picture>& g) {
    g[2150] = TradeWindow();
    g[82] = Pane();
    g[2151] = Box(false, false);
    g[2152] = Box(false, true);
    g[2153] = Box(true, false);
    g[2154] = Box(true, true);
}

}  // namespace mkdata

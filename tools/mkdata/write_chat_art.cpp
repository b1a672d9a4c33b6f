// The chat window's and the GM tools' art: the chat window's minimised icon (2642) and its
// new-message mark (2643), the close (2708/2709), minimise (2710/2711) and OK (2714/2715)
// buttons of the chat window and its dialogs, and the escalation window's Cancel (2071-2073) and
// Send (2074-2076) buttons, which the yes/no box (2070, its paper) uses as well.
// Arts another window already draws keep that window's picture.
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

// A speech balloon on a dark tile.
Picture Icon() {
    Picture p(40, 40);
    Fill(p, 0, 0, 40, 40, Rgb(4, 6, 10));
    Fill(p, 6, 8, 34, 26, Rgb(26, 26, 22));
    Fill(p, 10, 26, 16, 32, Rgb(26, 26, 22));
    for (int row = 12; row <= 20; row += 4) Fill(p, 10, row, 30, row + 2, Rgb(6, 6, 8));
    return p;
}

// A red dot in the icon's corner; the rest is transparent.
Picture Mark() {
    Picture p(40, 40);
    for (int y = 0; y < 10; ++y)
        for (int x = 30; x < 40; ++x)
            if ((x - 35) * (x - 35) + (y - 5) * (y - 5) <= 16) p.at(x, y) = Rgb(30, 4, 4);
    return p;
}

// A small square button with a sign: 'x' close, '_' minimise, 'v' OK; pressed looks darker.
// Minimise and close stand side by side on the windows' title rows, so minimise is a bar low
// in the face: only close carries a cross.
Picture Square(char sign, bool pressed) {
    Picture p(16, 16);
    const int lift = pressed ? -5 : 0;
    Fill(p, 0, 0, 16, 16, Rgb(5, 5, 6));
    Fill(p, 1, 1, 15, 15, Rgb(16 + lift, 16 + lift, 18 + lift));
    if (sign == '_') {
        Fill(p, 4, 10, 12, 12, Rgb(2, 2, 4));
        return p;
    }
    for (int i = 4; i < 12; ++i) {
        if (sign == 'x') {
            p.at(i, i) = Rgb(28, 4, 4);
            p.at(15 - i, i) = Rgb(28, 4, 4);
        } else {
            const int y = i < 7 ? 8 + (i - 4) : 11 - (i - 7);
            p.at(i, y) = Rgb(4, 24, 4);
        }
    }
    return p;
}

// A wide button: 0 normal, 1 pressed, 2 hovered; green for Send (the box's OK), red for Cancel.
// Its word is written over it with the other labelled buttons (write_button_labels.cpp).
Picture Wide(int look, bool send) {
    Picture p(64, 24);
    const int lift = look == 2 ? 4 : look == 1 ? -4 : 0;
    Fill(p, 0, 0, p.width, p.height, Rgb(6, 5, 3));
    Fill(p, 2, 2, p.width - 2, p.height - 2,
         send ? Rgb(5 + lift, 14 + lift, 5 + lift) : Rgb(16 + lift, 5 + lift, 4 + lift));
    return p;
}

// The yes/no box's paper: its question is written at (33, 30) to (148, 63), its No and Yes
// buttons stand at (37, 75) and (100, 75). The box takes its size from it, and a press
// anywhere on it is the box's.
Picture BoxPaper() {
    Picture p(200, 110);
    Fill(p, 0, 0, p.width, p.height, Rgb(6, 5, 3));
    Fill(p, 2, 2, p.width - 2, p.height - 2, Rgb(26, 23, 16));
    Fill(p, 26, 24, p.width - 26, 68, Rgb(28, 26, 19));
    return p;
}

}  // namespace

void AddChatGumpPictures(std::map<int32_t, Picture>& g) {
    g.emplace(2070, BoxPaper());
    // The hovered Send (2076) is the amount box's hovered OK, which the container writer makes.
    g.emplace(2642, Icon());
    g.emplace(2643, Mark());
    g.emplace(2708, Square('x', false));
    g.emplace(2709, Square('x', true));
    g.emplace(2710, Square('_', false));
    g.emplace(2711, Square('_', true));
    g.emplace(2714, Square('v', false));
    g.emplace(2715, Square('v', true));
    for (int look = 0; look < 3; ++look) {
        g.emplace(2071 + look, Wide(look, false));
        if (2074 + look != 2076) g.emplace(2074 + look, Wide(look, true));
    }
}

}  // namespace mkdata

// The party windows' and the pointer's art: the Tell, Kick, Add, Leave and OK buttons in their
// three looks, the can-loot box, the party chat window's resize corner and the pointer arrow in
// its eight directions.
#include <algorithm>
#include <cmath>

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

// A round gem button: 0 normal, 1 pressed, 2 hovered.
Picture Gem(int look, int r, int g, int b) {
    Picture p(20, 20);
    const int lift = look == 2 ? 6 : look == 1 ? -5 : 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const int dx = x - 10, dy = y - 10;
            const int d = dx * dx + dy * dy;
            if (d > 90) continue;
            const int shine = d < 20 ? 4 : 0;
            p.at(x, y) = d > 70 ? Rgb(5, 4, 3) : Rgb(r + lift + shine, g + lift + shine, b + lift + shine);
        }
    return p;
}

// A wide push button with a darker rim: 0 normal, 1 pressed, 2 hovered.
Picture Wide(int look) {
    Picture p(60, 22);
    const int lift = look == 2 ? 4 : look == 1 ? -4 : 0;
    Fill(p, 0, 0, p.width, p.height, Rgb(6, 5, 3));
    Fill(p, 2, 2, p.width - 2, p.height - 2, Rgb(18 + lift, 15 + lift, 9 + lift));
    // Its word is written over it with the other labelled buttons (write_button_labels.cpp).
    return p;
}

Picture Box(bool checked) {
    Picture p(18, 18);
    Fill(p, 0, 0, 18, 18, Rgb(8, 6, 4));
    Fill(p, 2, 2, 16, 16, Rgb(27, 25, 20));
    if (checked) Fill(p, 5, 5, 13, 13, Rgb(4, 18, 4));
    return p;
}

Picture ResizeCorner() {
    Picture p(12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            if (x + y >= 11) p.at(x, y) = (x + y) % 3 == 0 ? Rgb(6, 6, 6) : Rgb(22, 22, 24);
    return p;
}

// An arrow pointing in direction k (0 up, then clockwise by eighths).
Picture Arrow(int k) {
    Picture p(24, 24);
    const double a = k * 3.14159265358979 / 4;
    const double ux = std::sin(a), uy = -std::cos(a);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const double dx = x - 11.5, dy = y - 11.5;
            const double along = dx * ux + dy * uy;  // toward the tip
            const double across = std::abs(dx * -uy + dy * ux);
            if (along > 10 || along < -10) continue;
            const double half = along > 0 ? (10 - along) * 0.7 : 3;
            if (across <= half) p.at(x, y) = along > 0 ? Rgb(30, 24, 4) : Rgb(22, 16, 2);
        }
    return p;
}

}  // namespace

void AddPartyGumpPictures(std::map<int32_t, Picture>& g) {
    for (int look = 0; look < 3; ++look) {
        g[4029 + (look == 0 ? 0 : look == 1 ? 2 : 1)] = Gem(look, 8, 14, 24);  // Tell / message
        g[4017 + (look == 0 ? 0 : look == 1 ? 2 : 1)] = Gem(look, 24, 8, 6);   // Kick
        g[4014 + (look == 0 ? 0 : look == 1 ? 2 : 1)] = Gem(look, 18, 16, 6);  // Leave
        g[249 - look] = Wide(look);                                            // OK 249, 248, 247
    }
    // The Add button (4008, pressed 4010, hover 4009) shares 4009 with the checked can-loot
    // box; the box art wins, the button's hover look is the plain box then.
    g[4008] = Gem(0, 8, 22, 8);
    g[4010] = Gem(1, 8, 22, 8);
    g[4002] = Box(false);
    g[4009] = Box(true);
    g[2703] = ResizeCorner();
    for (int k = 0; k < 8; ++k) g[4500 + k] = Arrow(k);
}

}  // namespace mkdata

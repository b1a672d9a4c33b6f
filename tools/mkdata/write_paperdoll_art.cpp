// The paperdoll's and the status windows' gump art, drawn from simple shapes.
#include <algorithm>
#include <cmath>

#include "mkdata/anim_ids.h"
#include "mkdata/paint.h"
#include "mkdata/paperdoll_art.h"
#include "mkdata/status_labels.h"

namespace mkdata {

namespace {

// A grey: partial hues colour only these.
uint16_t Grey(int v) { return Rgb(v, v, v); }

Picture Solid(int w, int h, uint16_t colour) {
    Picture p(w, h);
    std::fill(p.px.begin(), p.px.end(), colour);
    return p;
}

// A raised panel with a dark rim.
Picture Panel(int w, int h, int r, int g, int b) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool rim = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            const bool lit = !rim && (x < 4 || y < 4);
            p.at(x, y) = rim ? Rgb(r / 3, g / 3, b / 3) : lit ? Rgb(r + 4, g + 4, b + 4) : Rgb(r, g, b);
        }
    return p;
}

void FillRect(Picture& p, int x0, int y0, int x1, int y1, uint16_t c) {
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) p.at(x, y) = c;
}

void FillEllipse(Picture& p, int cx, int cy, int rx, int ry, uint16_t c) {
    for (int y = cy - ry; y <= cy + ry; ++y)
        for (int x = cx - rx; x <= cx + rx; ++x) {
            const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
            if (dx * dx + dy * dy <= 1.0 && x >= 0 && y >= 0 && x < p.width && y < p.height) p.at(x, y) = c;
        }
}

// The figure's picture area: 170 x 240, the body centred on x 85.
constexpr int kFigureW = 170, kFigureH = 240, kCx = 85;

// The figure's half widths at the hips: the trousers of each body are cut to them, and the arms
// hang right beside the trunk, so no strip of the window shows between arm, trunk and trousers.
constexpr int kMaleHalf = 28, kFemaleHalf = 24, kArmWidth = 12;

Picture Body(bool female) {
    Picture p(kFigureW, kFigureH);
    const uint16_t skin = Grey(22);
    const int half = female ? kFemaleHalf : kMaleHalf;
    FillEllipse(p, kCx, 30, 14, 17, skin);                           // head
    FillRect(p, kCx - 5, 45, kCx + 5, 54, skin);                     // neck
    FillRect(p, kCx - half, 54, kCx + half, 130, skin);              // trunk
    FillRect(p, kCx - half - kArmWidth, 58, kCx - half, 135, skin);  // arms
    FillRect(p, kCx + half, 58, kCx + half + kArmWidth, 135, skin);
    FillRect(p, kCx - 22, 130, kCx - 3, 225, skin);  // legs
    FillRect(p, kCx + 3, 130, kCx + 22, 225, skin);
    return p;
}

Picture Hair() {
    Picture p(kFigureW, kFigureH);
    FillEllipse(p, kCx, 20, 16, 10, Grey(18));
    FillRect(p, kCx - 16, 20, kCx - 11, 40, Grey(18));
    FillRect(p, kCx + 11, 20, kCx + 16, 40, Grey(18));
    return p;
}

Picture Shirt() {
    Picture p(kFigureW, kFigureH);
    FillRect(p, kCx - 30, 54, kCx + 30, 128, Grey(26));
    FillRect(p, kCx - 42, 56, kCx - 28, 95, Grey(26));
    FillRect(p, kCx + 28, 56, kCx + 42, 95, Grey(26));
    return p;
}

// Trousers whose waist is the body's hips and whose legs cover the body's legs.
Picture Pants(int half) {
    Picture p(kFigureW, kFigureH);
    FillRect(p, kCx - half, 122, kCx + half, 140, Grey(14));
    FillRect(p, kCx - std::max(half - 3, 22), 140, kCx - 2, 205, Grey(14));
    FillRect(p, kCx + 2, 140, kCx + std::max(half - 3, 22), 205, Grey(14));
    return p;
}

Picture Boots() {
    Picture p(kFigureW, kFigureH);
    FillRect(p, kCx - 25, 200, kCx - 1, 228, Rgb(10, 6, 2));
    FillRect(p, kCx + 1, 200, kCx + 25, 228, Rgb(10, 6, 2));
    return p;
}

// The backpack hangs at the figure's right.
Picture Backpack() {
    Picture p(kFigureW, kFigureH);
    FillRect(p, 130, 80, 166, 126, Rgb(16, 10, 4));
    FillRect(p, 134, 84, 162, 92, Rgb(20, 13, 6));
    return p;
}

// The blade hangs from the figure's right hand (the viewer's left), beside the arm.
Picture Blade() {
    Picture p(kFigureW, kFigureH);
    const int x = kCx - kMaleHalf - kArmWidth - 8;
    FillRect(p, x - 2, 40, x + 3, 128, Grey(27));         // blade
    FillRect(p, x - 8, 128, x + 9, 132, Rgb(20, 16, 4));  // guard
    FillRect(p, x - 1, 132, x + 2, 146, Rgb(10, 6, 2));   // grip
    FillEllipse(p, x, 148, 3, 3, Rgb(20, 16, 4));         // pommel
    return p;
}

// The axe is held in the other hand, its head above the backpack.
Picture Axe() {
    Picture p(kFigureW, kFigureH);
    const int x = kCx + kMaleHalf + kArmWidth + 4;
    FillRect(p, x, 24, x + 4, 200, Rgb(12, 8, 3));  // haft
    FillRect(p, x + 4, 26, x + 22, 58, Grey(25));   // head
    return p;
}

Picture Background() {
    Picture p = Panel(262, 324, 27, 24, 17);
    FillRect(p, 8, 256, 180, 300, Rgb(25, 22, 15));  // the title's paper
    return p;
}

Picture Gem(int r, int g, int b) {
    Picture p(14, 14);
    FillEllipse(p, 7, 7, 6, 6, Rgb(r, g, b));
    return p;
}

Picture Bar(int r, int g, int b) { return Solid(109, 11, Rgb(r, g, b)); }

Picture StatusSheet() {
    Picture p = Panel(432, 184, 24, 22, 17);
    // The column panels the numbers stand on.
    for (int x : {56, 123, 187, 258, 332}) FillRect(p, x, 66, x + 2, 152, Rgb(12, 10, 7));
    FillRect(p, 385, 146, 409, 169, Rgb(12, 12, 16));  // the minimise corner
    return p;
}

Picture SmallBar(int r, int g, int b) {
    Picture p = Panel(150, 60, r, g, b);
    return p;
}

}  // namespace

void AddPaperdollGumpPictures(std::map<int32_t, Picture>& g) {
    g[10] = Background();
    g[11] = Background();
    g[2000] = Background();
    g[2001] = Panel(262, 324, 22, 22, 24);
    g[2002] = Gem(8, 20, 28);
    g[2030] = Panel(80, 26, 20, 18, 12);
    g[113] = [] {
        Picture p(32, 32);
        FillEllipse(p, 16, 16, 15, 15, Rgb(26, 22, 6));
        return p;
    }();
    g[12] = Body(false);
    g[13] = Body(true);
    g[50000 + anim::kAnimHair] = Hair();
    g[50000 + anim::kAnimShirt] = Shirt();
    g[50000 + anim::kAnimPants] = Pants(kMaleHalf);
    g[60000 + anim::kAnimPants] = Pants(kFemaleHalf);
    g[50000 + anim::kAnimBoots] = Boots();
    g[50000 + kAnimBackpack] = Backpack();
    g[50000 + anim::kAnimSword] = Blade();
    g[50000 + anim::kAnimTwoHanded] = Axe();
    // The button column: normal, pressed, hover of each.
    struct Face {
        int first, r, gg, b;
    };
    const Face faces[] = {{2006, 8, 12, 20}, {2009, 20, 8, 8},   {2012, 10, 16, 10},
                          {2015, 16, 14, 6}, {2018, 6, 14, 18},  {2021, 10, 20, 10},
                          {2024, 24, 6, 6},  {2027, 14, 10, 20}, {2031, 18, 18, 18}};
    for (const Face& f : faces) {
        g[f.first] = Panel(62, 22, f.r, f.gg, f.b);
        g[f.first + 1] = Panel(62, 22, f.r / 2, f.gg / 2, f.b / 2);
        g[f.first + 2] = Panel(62, 22, f.r + 6, f.gg + 6, f.b + 6);
    }
    // The status windows.
    g[10860] = StatusSheet();
    g[2051] = SmallBar(16, 16, 20);
    g[2055] = SmallBar(22, 8, 8);
    // Another's bar is drawn in its notoriety hue, which maps each pixel by its red channel:
    // a light face keeps the name and the "HP" beside its bar dark on light.
    g[2052] = SmallBar(24, 24, 24);
    // The client writes only the numbers; their names belong to the art.
    AddStatusLabels(g);
    g[2053] = Bar(6, 6, 6);
    g[2054] = Bar(6, 10, 28);
    g[2056] = Bar(4, 24, 4);
    g[2057] = Bar(26, 24, 4);
    g[40] = Bar(6, 6, 6);
    g[41] = Bar(24, 24, 24);
    g[2092] = [] {
        Picture p(16, 16);
        FillRect(p, 3, 7, 13, 15, Rgb(24, 20, 6));
        FillRect(p, 5, 2, 7, 7, Rgb(18, 18, 18));
        FillRect(p, 9, 2, 11, 7, Rgb(18, 18, 18));
        FillRect(p, 5, 2, 11, 4, Rgb(18, 18, 18));
        return p;
    }();
}

void AddPaperdollClilocs(std::vector<ClilocRow>& r) {
    const char* texts[] = {"Strength",
                           "Dexterity",
                           "Intelligence",
                           "Hit Points",
                           "Stamina",
                           "Mana",
                           "Stat Cap",
                           "Luck",
                           "Weight",
                           "Damage",
                           "Gold",
                           "Followers",
                           "Physical Resistance",
                           "Fire Resistance",
                           "Cold Resistance",
                           "Poison Resistance",
                           "Energy Resistance"};
    for (int32_t i = 0; i < 17; ++i) r.push_back({1061146 + i, texts[i]});
}

}  // namespace mkdata

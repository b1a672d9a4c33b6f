// The window controls' gump art, drawn procedurally: the 9-piece frames of message boxes,
// input fields and the menu bar, the box buttons (with their words spelled in a small block
// font), back and next buttons, list arrows and highlight band, the options scroll bar, a paper
// scroll for drop-down lists, and the pictures, button row and ratings card of the login screens.
#include <algorithm>
#include <cstring>

#include "mkdata/button_labels.h"
#include "mkdata/graphics_encode.h"
#include "mkdata/graphics_ids.h"
#include "mkdata/paint.h"

namespace mkdata {

namespace {

struct Colour {
    int r, g, b;
    uint16_t Shade(int percent) const { return Rgb(r * percent / 100, g * percent / 100, b * percent / 100); }
};

// A filled rectangle with a one- or two-pixel bevel (raised: light top-left, dark bottom-right).
Picture Bevel(int w, int h, Colour c, bool sunken, int bevel = 2) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool lit = y < bevel || x < bevel;
            bool dark = y >= h - bevel || x >= w - bevel;
            if (sunken) std::swap(lit, dark);
            int shade = 100 - ((x + 2 * y) % 7);  // a faint grain
            if (lit && !dark) shade = 135;
            if (dark) shade = 55;
            p.at(x, y) = c.Shade(shade);
        }
    return p;
}

// 9 pieces: corners of `edge` pixels, edges and centre `middle` pixels long. The outer ring is
// a dark line, then a light one, so the frame reads at any size. The rim takes the outer `rim`
// rows of the pieces (all of them when not given), its innermost a darker line; the rows inside
// it are the middle's ground, so text that windows set at the pieces' inner corner, or a little
// outside it, stands apart from the rim.
void NineFrame(std::map<int32_t, Picture>& out, int base, int edge, int middle, Colour face, Colour centre, int rim = 0,
               bool groundRepeatsWithRim = false) {
    if (rim <= 0 || rim > edge) rim = edge;
    auto piece = [&](int w, int h, bool top, bool left, bool bottom, bool right, bool isCentre) {
        Picture p(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint16_t v = isCentre ? centre.Shade(100 - ((x * 3 + y * 5) % 9)) : face.Shade(100 - ((x + y) % 5) * 3);
                const int dTop = top ? y : 99, dLeft = left ? x : 99, dBottom = bottom ? h - 1 - y : 99,
                          dRight = right ? w - 1 - x : 99;
                const int d = std::min(std::min(dTop, dLeft), std::min(dBottom, dRight));
                if (!isCentre && d >= rim)  // ground inside the rim
                    v = centre.Shade(100 - ((x * 3 + (groundRepeatsWithRim ? y % 5 : y) * 5) % 9));
                else if (d == 0)
                    v = Rgb(2, 2, 3);
                else if (d == 1)
                    v = (dTop == 1 || dLeft == 1) ? face.Shade(150) : face.Shade(60);
                else if (!isCentre && d == rim - 1)
                    v = face.Shade(45);  // inner line toward the centre
                p.at(x, y) = v;
            }
        return p;
    };
    out[base + 0] = piece(edge, edge, true, true, false, false, false);
    out[base + 1] = piece(middle, edge, true, false, false, false, false);
    out[base + 2] = piece(edge, edge, true, false, false, true, false);
    out[base + 3] = piece(edge, middle, false, true, false, false, false);
    out[base + 4] = piece(middle, middle, false, false, false, false, true);
    out[base + 5] = piece(edge, middle, false, false, false, true, false);
    out[base + 6] = piece(edge, edge, false, true, true, false, false);
    out[base + 7] = piece(middle, edge, false, false, true, false, false);
    out[base + 8] = piece(edge, edge, false, false, true, true, false);
    // The inner lines belong to the side pieces only: redraw them on the corners' inner edges.
    auto line = [&](int id, bool horizontal, int at) {
        Picture& p = out[id];
        if (horizontal)
            for (int x = 0; x < p.width; ++x) p.at(x, at) = face.Shade(45);
        else
            for (int y = 0; y < p.height; ++y) p.at(at, y) = face.Shade(45);
    };
    if (rim < 3) return;  // a two-row rim has no inner line
    line(base + 1, true, rim - 1);
    line(base + 7, true, edge - rim);
    line(base + 3, false, rim - 1);
    line(base + 5, false, edge - rim);
}

// The box frame (2600-2608): message boxes, the login screens' frames, the options, party and
// help windows, and the messenger's windows all share it. Dialogs write dark text straight onto
// its middle, so the ground is a light stone; the rim is stone with a dark outer line, a light
// one and a darker inner line. The pieces are cut from one frame painted whole, so they meet
// without seams; its ground and the rim's shading repeat every 5 rows and 3 columns.
//
// The sizes are the messenger's, whose windows place their words by the pieces:
// - Sides 6 pixels, rim 3. The messenger wraps a box's message between half the left side's
//   width and the right edge less the same: in its 150-pixel question box that is 144 pixels,
//   which holds "A GM is requesting" on one line, so the GM's request takes two lines, not
//   three, and stays above the box's buttons. The corners are as wide as the sides, or the
//   nine pieces would leave holes.
// - The top row is 33 rows: the messenger writes its titles at row 16 in the unicode font,
//   whose letters reach row 32 (with descenders), and clips them to the top row. Its rim is the
//   outer 6 rows; the rest is the middle's ground, so a title (or a message box's text set at
//   the top-left corner's inner corner, 14 rows down) stands on even ground.
// - The top-right corner is 30 rows: the messenger stands its row of buttons, and the check
//   box label beside them, that high above the window's bottom edge, and its header boxes 5
//   rows below it, level with the header labels it writes 5 rows below the top row.
// - The bottom is a band of 30 rows in the stone's dark shade: the messenger's reply writes its
//   check box label there (a unicode line, letters from its 4th row to its 17th) in the chat
//   input's light colour; the buttons stand on the band's top row.
void BoxFrame(std::map<int32_t, Picture>& out, Colour face, Colour ground, Colour band) {
    constexpr int kSide = 6, kSideRim = 3, kTopRow = 33, kTopRim = 6, kTopLeftHeight = 14, kButtonRise = 30, kBand = 30,
                  kMiddle = 30;
    constexpr int kW = 2 * kSide + kMiddle, kH = kTopRow + kMiddle + kBand;
    Picture whole(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int dTop = y, dLeft = x, dRight = kW - 1 - x, dBottom = kH - 1 - y;
            const int dSide = std::min(dLeft, dRight);
            const bool inBand = dBottom < kBand;
            const Colour c = inBand ? band : face;
            const int d = inBand ? std::min(dSide, dBottom) : std::min(dSide, dTop);
            uint16_t v = c.Shade(100 - ((x + y) % 5) * 3);
            if (d == 0)
                v = Rgb(2, 2, 3);
            else if (d == 1)
                v = (dTop == 1 || dLeft == 1) ? c.Shade(150) : c.Shade(60);
            else if (inBand ? dBottom == kBand - 1
                            : (dTop == kTopRim - 1 || (dSide == kSideRim - 1 && dTop >= kTopRim - 1)))
                v = c.Shade(45);  // the inner line
            else if (!inBand && dTop >= kTopRim && dSide >= kSideRim)
                v = ground.Shade(100 - ((x * 3 + (y % 5) * 5) % 9));
            whole.at(x, y) = v;
        }
    auto cut = [&](int id, int x0, int y0, int w, int h) {
        Picture p(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p.at(x, y) = whole.get(x0 + x, y0 + y);
        out[id] = p;
    };
    const int base = gfx::kGumpBoxFrame, right = kSide + kMiddle, bottom = kTopRow + kMiddle;
    cut(base + 0, 0, 0, kSide, kTopLeftHeight);
    cut(base + 1, kSide, 0, kMiddle, kTopRow);
    cut(base + 2, right, 0, kSide, kButtonRise);
    cut(base + 3, 0, kTopLeftHeight, kSide, kMiddle);
    cut(base + 4, kSide, kTopRow, kMiddle, kMiddle);
    cut(base + 5, right, kButtonRise, kSide, kMiddle);
    cut(base + 6, 0, bottom, kSide, kBand);
    cut(base + 7, kSide, bottom, kMiddle, kBand);
    cut(base + 8, right, bottom, kSide, kBand);
}

// A 5 x 7 block font for the words on the box buttons.
const char* Glyph(char c) {
    switch (c) {
    case 'A': return " ### #   ##   #######   ##   ##   #";
    case 'C': return " #####    #    #    #    #     ####";
    case 'E': return "######    #### #    #    #    #####";
    case 'K': return "#   ##  # # #  ##   # #  #  # #   #";
    case 'L': return "#    #    #    #    #    #    #####";
    case 'N': return "#   ###  ## # ##  ###   ##   ##   #";
    case 'O': return " ### #   ##   ##   ##   ##   # ### ";
    case 'Y': return "#   ##   # # #   #    #    #    #  ";
    case 'D': return "#### #   ##   ##   ##   ##   ##### ";
    case 'H': return "#   ##   ##   #######   ##   ##   #";
    case 'I': return " ###   #    #    #    #    #   ### ";
    case 'P': return "#### #   ##   ##### #    #    #    ";
    case 'Q': return " ### #   ##   ##   ## # ##  #  ## #";
    case 'R': return "#### #   ##   ##### # #  #  # #   #";
    case 'S': return " #####    #     ###     #    ##### ";
    case 'T': return "#####  #    #    #    #    #    #  ";
    case 'U': return "#   ##   ##   ##   ##   ##   # ### ";
    case 'W': return "#   ##   ##   ## # ## # ### ### # #";
    case 'X': return "#   ##   # # #   #   # # #   ##   #";
    default: return "                                   ";
    }
}

void Word(Picture& p, const char* word, uint16_t ink, int yOffset) {
    const int n = static_cast<int>(std::strlen(word));
    const int w = n * 6 - 1;
    int x0 = (p.width - w) / 2;
    const int y0 = (p.height - 7) / 2 + yOffset;
    for (int i = 0; i < n; ++i, x0 += 6) {
        const char* g = Glyph(word[i]);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x)
                if (g[y * 5 + x] == '#' && x0 + x >= 0 && x0 + x < p.width) p.at(x0 + x, y0 + y) = ink;
    }
}

Picture BoxButton(const char* word, Colour c, bool pressed, bool hover) {
    Picture p = Bevel(62, 22, hover ? Colour{c.r + 4, c.g + 4, c.b + 3} : c, pressed, 2);
    // Rounded corners: the outermost pixels stay transparent.
    for (int y : {0, 21})
        for (int x : {0, 61}) p.at(x, y) = 0;
    Word(p, word, hover ? Rgb(31, 31, 20) : Rgb(30, 28, 20), pressed ? 1 : 0);
    return p;
}

// The back and next buttons of the login screens: a round plate with an arrow pointing left
// (back) or right (next).
Picture RoundArrowButton(bool next, bool pressed, bool hover) {
    constexpr int kSize = 26;
    Picture p(kSize, kSize);
    const Colour plate = next ? Colour{20, 16, 6} : Colour{16, 15, 14};
    const int shift = pressed ? 1 : 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int dx = 2 * x - (kSize - 1), dy = 2 * y - (kSize - 1);
            const int d2 = dx * dx + dy * dy;
            if (d2 > (kSize - 1) * (kSize - 1)) continue;      // transparent outside the plate
            int shade = 100 - (dx + dy) * (pressed ? -1 : 1);  // lit from the top left
            if (d2 > (kSize - 5) * (kSize - 5)) shade -= 25;   // the rim
            if (hover) shade += 20;
            p.at(x, y) = plate.Shade(std::clamp(shade, 40, 160));
        }
    // The arrow: a triangle 10 pixels long.
    const uint16_t ink = hover ? Rgb(31, 31, 22) : Rgb(30, 27, 16);
    for (int i = 0; i < 10; ++i) {
        const int half = next ? (9 - i) / 2 : i / 2;
        const int x = 8 + i + shift;
        for (int y = kSize / 2 - half; y <= kSize / 2 + half; ++y) p.at(x, y + shift) = ink;
    }
    return p;
}

// A wide button of the main menu's row with its word; the outermost corners stay transparent.
Picture RowButton(const char* word, int width, Colour c, bool pressed, bool hover) {
    Picture p = Bevel(width, 20, hover ? Colour{c.r + 4, c.g + 4, c.b + 3} : c, pressed, 2);
    for (int y : {0, 19})
        for (int x : {0, width - 1}) p.at(x, y) = 0;
    Word(p, word, hover ? Rgb(31, 31, 22) : Rgb(29, 27, 20), pressed ? 1 : 0);
    return p;
}

// The ratings board's card (40 x 52) that opens its page: a white card with a black edge, "Ages"
// white on a black band, and under it "12+", the figures twice the size of a word.
Picture RatingsCard() {
    Picture p(40, 52);
    const uint16_t black = Rgb(1, 1, 1), white = Rgb(31, 31, 31);
    Fill(p, 0, 0, p.width, p.height, black);
    Fill(p, 2, 17, p.width - 2, p.height - 2, white);
    Picture band(p.width - 4, 15);
    Fill(band, 0, 0, band.width, band.height, black);
    if (DrawButtonLabel(band, "Ages"))
        for (int y = 0; y < band.height; ++y)
            for (int x = 0; x < band.width; ++x) p.at(2 + x, 2 + y) = band.get(x, y);
    // The figures, written white on black at their size, then doubled in black on the card.
    Picture figures(20, 14);
    Fill(figures, 0, 0, figures.width, figures.height, black);
    if (!DrawButtonLabel(figures, "12")) return p;
    int left = figures.width, right = 0, top = figures.height, bottom = 0;
    for (int y = 0; y < figures.height; ++y)
        for (int x = 0; x < figures.width; ++x)
            if (figures.get(x, y) == white) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    if (left >= right) return p;
    // The doubled figures and a plus of the same stroke beside them, centred on the card.
    constexpr int kPlus = 8;
    const int w = 2 * (right - left), h = 2 * (bottom - top);
    const int x0 = (p.width - w - 2 - kPlus) / 2, y0 = 17 + (p.height - 19 - h) / 2;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (figures.get(x, y) == white) {
                const int px = x0 + 2 * (x - left), py = y0 + 2 * (y - top);
                Fill(p, px, py, px + 2, py + 2, black);
            }
    const int px = x0 + w + 2;
    Fill(p, px, y0 + kPlus / 2 - 1, px + kPlus, y0 + kPlus / 2 + 1, black);
    Fill(p, px + kPlus / 2 - 1, y0, px + kPlus / 2 + 1, y0 + kPlus, black);
    return p;
}

// The main menu picture: a night sky fading to dusk over a line of dark hills, an open
// middle where the stone tiles show through, and a frame around the whole screen.
Picture MainMenuPicture() {
    constexpr int kW = 640, kH = 480;
    Picture p(kW, kH);
    for (int y = 0; y < 240; ++y) {
        const int r = 2 + y * 16 / 240, gr = 3 + y * 8 / 240, b = 10 + y * 6 / 240;
        for (int x = 0; x < kW; ++x) p.at(x, y) = Rgb(r, gr, b);
    }
    // Stars, placed by a fixed pattern.
    for (int i = 0; i < 90; ++i) {
        const int x = (i * 211 + 37) % kW, y = (i * 97 + 11) % 180;
        p.at(x, y) = Rgb(28, 28, 24 + i % 8);
    }
    // Hills: the horizon rises and falls along x; below it the ground is dark.
    for (int x = 0; x < kW; ++x) {
        const int ridge = 200 + ((x * 7) % 60 < 30 ? (x * 7) % 30 : 30 - (x * 7) % 30) + ((x / 3) % 17) / 4;
        for (int y = ridge; y < 260; ++y) p.at(x, y) = Rgb(3, 5, 4);
    }
    // The frame round the screen.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int d = std::min(std::min(x, y), std::min(kW - 1 - x, kH - 1 - y));
            if (d < 6) p.at(x, y) = d == 0 || d == 5 ? Rgb(6, 5, 2) : Rgb(22, 17, 7);
        }
    return p;
}

// The name plate drawn across the top of the main menu.
Picture TitlePlate() {
    Picture p(640, 30);
    for (int y = 6; y < 24; ++y)
        for (int x = 200; x < 440; ++x) p.at(x, y) = (y == 6 || y == 23) ? Rgb(28, 22, 8) : Rgb(10, 7, 3);
    Picture word(240, 18);
    Word(word, "QX", Rgb(30, 25, 10), 0);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 240; ++x)
            if (word.get(x, y)) p.at(200 + x, 6 + y) = word.get(x, y);
    return p;
}

// The emblem over the account login box: a gold ring round a shield.
Picture Emblem() {
    constexpr int kSize = 68;
    Picture p(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int dx = 2 * x - (kSize - 1), dy = 2 * y - (kSize - 1);
            const int d2 = dx * dx + dy * dy;
            if (d2 > (kSize - 1) * (kSize - 1)) continue;
            if (d2 > (kSize - 9) * (kSize - 9))
                p.at(x, y) = Rgb(27, 21, 6);
            else
                p.at(x, y) = (std::abs(dx) < 26 - std::max(dy, 0) / 2 && dy < 40) ? Rgb(6, 9, 20) : Rgb(3, 3, 5);
        }
    return p;
}

Picture StoneTile() {
    Picture p(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool joint = y % 32 == 0 || (x + (y / 32) * 32) % 64 == 0;
            p.at(x, y) = joint ? Rgb(3, 3, 3) : Colour{7, 7, 8}.Shade(100 - ((x * 5 + y * 3) % 13) * 2);
        }
    return p;
}

Picture Arrow(int w, int h, bool up, uint16_t ink) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y) {
        const int row = up ? y : h - 1 - y;
        const int half = row * (w / 2) / std::max(h - 1, 1);
        for (int x = w / 2 - half; x <= w / 2 + half && x < w; ++x) p.at(x, y) = ink;
    }
    return p;
}

}  // namespace

void AddControlGumpPictures(std::map<int32_t, Picture>& g) {
    using namespace gfx;
    const Colour stone{15, 15, 18}, paper{29, 26, 19}, wood{18, 12, 6};

    BoxFrame(g, stone, Colour{26, 26, 27}, Colour{10, 10, 12});
    // The inner frame holds the HTML boxes and the messenger's lists: black text, the quoted
    // mail's fixed green and the list's dark grey titles, which the light paper of the fields
    // does not lift to 4.5:1; its middle is a paler paper.
    // The list writes its column titles at the pieces' inner corner: the rim is the outer 4 of
    // the 6 rows.
    NineFrame(g, kGumpInnerFrame, 6, 20, Colour{10, 10, 12}, Colour{31, 31, 28}, 4);
    g.erase(kGumpInnerFrame + 7);  // the id is the help window's search field (write_help.cpp)
    // One art serves the input fields, the text boxes and the HTML boxes; they all write dark
    // text (the fields' hues, the HTML's black), so its middle is paper.
    // They set their text two or three rows in from the edge, so the rim is two rows and the
    // third is paper.
    NineFrame(g, kGumpTextBoxFrame, 3, 16, Colour{10, 10, 12}, paper, 2);
    // The login panel and the menu bar lay dark text on this frame's middle: a light wood.
    NineFrame(g, kGumpMenuBarFrame, 5, 24, wood, Colour{27, 22, 15});

    const Colour red{18, 5, 4}, green{5, 14, 6};
    g[kGumpBoxButtonCancel] = BoxButton("CANCEL", red, false, false);
    g[kGumpBoxButtonCancel + 1] = BoxButton("CANCEL", red, false, true);
    g[kGumpBoxButtonCancel + 2] = BoxButton("CANCEL", red, true, false);
    g[kGumpBoxButtonOkay] = BoxButton("OKAY", green, false, false);
    g[kGumpBoxButtonOkay + 1] = BoxButton("OKAY", green, false, true);
    g[kGumpBoxButtonOkay + 2] = BoxButton("OKAY", green, true, false);

    // The menu buttons carry black captions: a light wood. Laid edge to edge from x 30, the
    // bar's four narrow and three wide buttons reach its right edge (610 less the frame's 5), so
    // no stretch of the bar's face after the last one looks like a button without a word.
    g[kGumpMenuButtonNarrow] = Bevel(70, 24, Colour{28, 23, 15}, false, 2);
    g[kGumpMenuButtonWide] = Bevel(98, 24, Colour{28, 23, 15}, false, 2);
    g[kGumpSelectBar] = Bevel(120, 20, Colour{24, 22, 16}, true, 1);
    g[kGumpListArrowUp] = Arrow(11, 7, true, Rgb(8, 6, 3));
    g[kGumpListArrowDown] = Arrow(11, 7, false, Rgb(8, 6, 3));
    g[kGumpSelectArrow] = Arrow(7, 5, false, Rgb(26, 24, 16));

    // Highlight band ends: rounded caps, 14 rows.
    for (int side = 0; side < 2; ++side) {
        Picture p(6, 14);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 6; ++x) {
                const int dx = side == 0 ? 5 - x : x, dy = y < 7 ? 6 - y : y - 7;
                if (dx * dx + dy * dy <= 40) p.at(x, y) = Rgb(31, 31, 31);
            }
        g[kGumpHighlightBand + side] = p;
    }

    // 5537 back, 5540 next (hover + 1, pressed + 2); the menu bar's expand toggle uses the pair
    // as its box and its check.
    for (int next = 0; next < 2; ++next) {
        const int base = next ? kGumpNextButton : kGumpBackButton;
        g[base] = RoundArrowButton(next != 0, false, false);
        g[base + 1] = RoundArrowButton(next != 0, false, true);
        g[base + 2] = RoundArrowButton(next != 0, true, false);
    }

    // The login screens: main menu picture, its tile, the name plate and the emblem.
    g[kGumpMainMenu] = MainMenuPicture();
    g[kGumpMainMenuTile] = StoneTile();
    g[kGumpMainMenuTitle] = TitlePlate();
    g[kGumpLoginEmblem] = Emblem();
    // The main menu's row: normal, hover, pressed.
    struct Row {
        int base;
        const char* word;
        int width;
    };
    // The quit button sits in the top right corner (555, 4): it stays inside the screen. The
    // column at x 14 stays up over the city map, whose westmost name starts at x 101 level with
    // the account button: 80 wide, the column ends 7 pixels short of it.
    const Row rows[] = {{kGumpRowCredits, "CREDITS", 80}, {kGumpRowIntro, "INTRO", 80}, {kGumpRowQuit, "QUIT", 72},
                        {kGumpRowAccount, "ACCOUNT", 80}, {kGumpRowNew, "NEW", 80},     {kGumpRowHelp, "HELP", 80}};
    const Colour plank{13, 9, 4};
    for (const Row& r : rows) {
        g[r.base] = RowButton(r.word, r.width, plank, false, false);
        g[r.base + 1] = RowButton(r.word, r.width, plank, false, true);
        g[r.base + 2] = RowButton(r.word, r.width, plank, true, false);
    }
    g[kGumpRatingsBadge] = RatingsCard();

    // Options scroll bar: up and down buttons, thumb, and the track in three pieces.
    const Colour steel{17, 17, 19};
    for (int pressed = 0; pressed < 2; ++pressed) {
        Picture up = Bevel(16, 16, steel, pressed != 0, 2), down = up;
        const Picture a = Arrow(9, 5, true, Rgb(4, 4, 5)), b = Arrow(9, 5, false, Rgb(4, 4, 5));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
                if (a.get(x, y)) up.at(4 + x, 5 + y + pressed) = a.get(x, y);
                if (b.get(x, y)) down.at(4 + x, 6 + y + pressed) = b.get(x, y);
            }
        g[kGumpScrollBarUp + pressed] = up;
        g[kGumpScrollBarDown + pressed] = down;
    }
    g[kGumpScrollBarThumb] = Bevel(14, 18, Colour{22, 20, 14}, false, 2);
    g[kGumpScrollBarTrackBottom] = Bevel(16, 4, Colour{8, 8, 9}, true, 1);
    g[kGumpScrollBarTrackBottom + 1] = Bevel(16, 10, Colour{8, 8, 9}, true, 1);
    g[kGumpScrollBarTrackBottom + 2] = Bevel(16, 4, Colour{8, 8, 9}, true, 1);

    // Paper scroll for drop-down lists: rolled top and bottom, three middle pieces.
    auto roll = [&](int h) {
        Picture p(160, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 160; ++x) p.at(x, y) = paper.Shade(60 + 40 * (y < h / 2 ? y : h - 1 - y) / (h / 2));
        return p;
    };
    g[kGumpListScrollFirst] = roll(12);
    for (int i = 1; i <= 3; ++i) {
        Picture p(140, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 140; ++x) p.at(x, y) = paper.Shade(100 - ((x * 7 + y * (3 + i)) % 11));
        g[kGumpListScrollFirst + i] = p;
    }
    g[kGumpListScrollFirst + 4] = roll(12);
}

}  // namespace mkdata

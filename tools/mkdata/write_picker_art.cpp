// The gump art of the choice windows, drawn procedurally: the hue picker (background, OK
// button, slider), the object picker's background with its strip and arrows, the text query
// (background, field, OK and Cancel), the string picker's frame, check box and buttons, and the
// popup menu's frame and "more" button. An id some other writer already drew is left alone.
#include <algorithm>

#include "mkdata/graphics_encode.h"
#include "mkdata/paint.h"

namespace mkdata {

namespace {

// A filled rectangle with a bevel (raised: light top-left, dark bottom-right).
Picture Panel(int w, int h, int r, int g, int b, bool sunken = false, int bevel = 2) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool lit = y < bevel || x < bevel;
            bool dark = y >= h - bevel || x >= w - bevel;
            if (sunken) std::swap(lit, dark);
            const int grain = (x + 2 * y) % 5;
            int k = 100 - grain * 2;
            if (lit && !dark) k = 140;
            if (dark) k = 55;
            p.at(x, y) = Rgb(r * k / 100, g * k / 100, b * k / 100);
        }
    return p;
}

void Rect(Picture& p, int left, int top, int right, int bottom, uint16_t c) {  // inclusive
    for (int y = std::max(top, 0); y <= std::min(bottom, p.height - 1); ++y)
        for (int x = std::max(left, 0); x <= std::min(right, p.width - 1); ++x) p.at(x, y) = c;
}

// A small arrow inside a rectangle, pointing left or right.
void ArrowIn(Picture& p, int left, int top, int right, int bottom, bool toRight, uint16_t c) {
    const int cy = (top + bottom) / 2, half = (bottom - top) / 3;
    for (int d = 0; d <= half; ++d) {
        const int x = toRight ? left + 3 + d : right - 3 - d;
        for (int y = cy - (half - d); y <= cy + (half - d); ++y) p.at(x, y) = c;
    }
}

// 9 pieces of one face: corners `edge` square, edges and centre `middle` long.
void Nine(std::map<int32_t, Picture>& g, int base, int edge, int middle, int r, int gr, int b) {
    const int size[9][2] = {{edge, edge},   {middle, edge}, {edge, edge},   {edge, middle}, {middle, middle},
                            {edge, middle}, {edge, edge},   {middle, edge}, {edge, edge}};
    for (int i = 0; i < 9; ++i) {
        Picture p(size[i][0], size[i][1]);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const bool outer = (i < 3 && y == 0) || (i >= 6 && y == p.height - 1) || (i % 3 == 0 && x == 0) ||
                                   (i % 3 == 2 && x == p.width - 1);
                p.at(x, y) = outer ? Rgb(2, 2, 3) : Rgb(r - (x + y) % 3, gr - (x + y) % 3, b);
            }
        g.emplace(base + i, std::move(p));
    }
}

}  // namespace

void AddPickerGumpPictures(std::map<int32_t, Picture>& g) {
    // The hue picker: grid 34-193 x 34-113, preview 200-254 x 50-100, slider track 38-186 at 142.
    Picture hue = Panel(264, 172, 14, 13, 16);
    Rect(hue, 30, 30, 197, 117, Rgb(3, 3, 4));
    Rect(hue, 198, 46, 257, 104, Rgb(6, 6, 8));
    Rect(hue, 26, 148, 197, 151, Rgb(5, 5, 6));
    ArrowIn(hue, 26, 142, 39, 158, false, Rgb(28, 27, 20));
    ArrowIn(hue, 184, 142, 197, 158, true, Rgb(28, 27, 20));
    g.emplace(2310, std::move(hue));
    g.emplace(2311, Panel(44, 24, 5, 16, 6));
    g.emplace(2312, Panel(44, 24, 4, 13, 5, true));
    g.emplace(2313, Panel(44, 24, 9, 23, 10));

    // The object picker: title row, strip 40-257 x 47-91, arrows at 22-35 and 261-274, label at
    // 39, 103 (218 x 16).
    Picture obj = Panel(300, 128, 20, 16, 10);
    Rect(obj, 38, 45, 259, 93, Rgb(4, 3, 2));
    Rect(obj, 22, 61, 35, 79, Rgb(12, 9, 5));
    Rect(obj, 261, 61, 274, 79, Rgb(12, 9, 5));
    ArrowIn(obj, 22, 61, 35, 79, false, Rgb(30, 28, 18));
    ArrowIn(obj, 261, 61, 274, 79, true, Rgb(30, 28, 18));
    Rect(obj, 37, 101, 259, 120, Rgb(26, 23, 16));
    g.emplace(2320, std::move(obj));

    // The text query: field at 60, 130; OK and Cancel at 117 / 204 / 161, 190.
    g.emplace(1140, Panel(340, 230, 27, 24, 17));
    g.emplace(1141, Panel(220, 24, 30, 29, 25, true));
    g.emplace(1142, Panel(220, 24, 31, 31, 28, true));
    g.emplace(1143, Panel(220, 24, 30, 29, 25, true));
    g.emplace(1144, Panel(60, 24, 20, 6, 5));
    g.emplace(1145, Panel(60, 24, 15, 4, 3, true));
    g.emplace(1146, Panel(60, 24, 25, 9, 8));
    g.emplace(1147, Panel(60, 24, 5, 16, 6));
    g.emplace(1148, Panel(60, 24, 4, 13, 5, true));
    g.emplace(1149, Panel(60, 24, 9, 23, 10));

    // The string picker: its frame, check box, Cancel and OK.
    Nine(g, 5100, 10, 30, 22, 19, 13);
    Picture box = Panel(16, 16, 26, 25, 21, true, 1);
    g.emplace(5002, box);
    Rect(box, 4, 4, 11, 11, Rgb(3, 12, 4));
    g.emplace(5003, std::move(box));
    g.emplace(5200, Panel(60, 24, 20, 6, 5));
    g.emplace(5201, Panel(60, 24, 15, 4, 3, true));
    g.emplace(5042, Panel(60, 24, 5, 16, 6));
    g.emplace(5043, Panel(60, 24, 4, 13, 5, true));

    // The popup menu: its frame and the "more" button.
    Nine(g, 2620, 6, 20, 9, 9, 11);
    Picture more = Panel(40, 12, 14, 14, 18, false, 1);
    ArrowIn(more, 14, 0, 26, 11, true, Rgb(28, 28, 30));
    g.emplace(5602, more);
    g.emplace(5606, Panel(40, 12, 20, 20, 26, false, 1));
}

}  // namespace mkdata

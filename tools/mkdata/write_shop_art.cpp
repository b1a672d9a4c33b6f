// The vendor windows' art: the shop (buy and sell form) with its list and scroll track, the bill
// (buy and sell form) with its lines, totals, signature line, accept and clear marks with their
// words, the row separator strip in three pieces, the plus and minus buttons of a bill line and
// the list thumb.
#include <algorithm>

#include "mkdata/button_labels.h"
#include "mkdata/graphics_encode.h"
#include "mkdata/paint.h"

namespace mkdata {

namespace {

// A parchment sheet with a dark rim; `sell` tints it green so the two forms tell apart.
Picture Sheet(int w, int h, bool sell) {
    Picture p(w, h);
    Fill(p, 0, 0, w, h, Rgb(9, 6, 3));
    for (int y = 3; y < h - 3; ++y)
        for (int x = 3; x < w - 3; ++x)
            p.at(x, y) = Rgb(26 - (x + y) % 7 / 3 - (sell ? 4 : 0), 23 - (x * 3 + y) % 5 / 2, 16 - (sell ? 3 : 0));
    return p;
}

// The list area, the scroll track with its two arrow marks.
void ListAndTrack(Picture& p, int left, int top, int right, int bottom, int upY, int downY) {
    Fill(p, left, top, right + 1, bottom + 1, Rgb(12, 9, 5));
    // Light enough for the rows' dark red-brown names and the quantities' dark blue.
    Fill(p, left + 2, top + 2, right - 1, bottom - 1, Rgb(27, 25, 19));
    Fill(p, 233, upY, 251, bottom + 1, Rgb(14, 11, 7));
    Fill(p, 238, upY + 3, 246, upY + 10, Rgb(5, 5, 5));
    Fill(p, 238, downY + 3, 246, downY + 10, Rgb(5, 5, 5));
}

// The sign board over the list says which way the goods go: the window draws nothing there,
// so the words are the art's own.
Picture SignBoard(bool sell) {
    Picture board(180, 22);
    Fill(board, 0, 0, board.width, board.height, Rgb(18, 13, 8));
    DrawButtonLabel(board, sell ? "Goods Wanted" : "Goods for Sale");
    return board;
}

Picture Shop(bool sell) {
    Picture p = Sheet(260, 250, sell);
    ListAndTrack(p, 30, 58, 228, 236, 48, 192);
    const Picture board = SignBoard(sell);
    for (int y = 0; y < board.height; ++y)
        for (int x = 0; x < board.width; ++x) p.at(40 + x, 18 + y) = board.get(x, y);
    return p;
}

// Words written on the sheet itself, centred in the rectangle [left, right) x [top, bottom).
void Words(Picture& p, int left, int top, int right, int bottom, const char* text) {
    Picture part(right - left, bottom - top);
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x) part.at(x, y) = p.get(left + x, top + y);
    DrawButtonLabel(part, text);
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x) p.at(left + x, top + y) = part.get(x, y);
}

Picture Bill(bool sell) {
    Picture p = Sheet(260, 232, sell);
    ListAndTrack(p, 32, 66, 228, 156, 50, 156);
    Fill(p, 60, 168, 130, 186, Rgb(20, 17, 12));              // total
    if (!sell) Fill(p, 178, 168, 228, 186, Rgb(20, 17, 12));  // the player's gold
    Fill(p, 70, 212, 198, 214, Rgb(8, 6, 4));                 // the signature line
    Fill(p, 34, 196, 55, 219, Rgb(6, 16, 6));                 // accept
    Fill(p, 207, 200, 224, 216, Rgb(18, 5, 4));               // clear
    // The marks are too small for their words, which stand over them: clear of the total at
    // the left and of the player's gold at the right.
    Words(p, 8, 181, 60, 196, "Accept");
    Words(p, 196, 187, 236, 200, "Clear");
    return p;
}

Picture Strip(int w) {
    Picture p(w, 8);
    Fill(p, 0, 3, w, 5, Rgb(13, 9, 5));
    return p;
}

Picture Sign(bool plus) {
    Picture p(16, 16);
    Fill(p, 0, 0, 16, 16, Rgb(12, 9, 5));
    Fill(p, 2, 2, 14, 14, Rgb(26, 24, 18));
    Fill(p, 4, 7, 12, 9, Rgb(4, 4, 4));
    if (plus) Fill(p, 7, 4, 9, 12, Rgb(4, 4, 4));
    return p;
}

}  // namespace

void AddShopGumpPictures(std::map<int32_t, Picture>& g) {
    g[2160] = Shop(false);
    g[2161] = Bill(false);
    g[2162] = Shop(true);
    g[2163] = Bill(true);
    g[55] = Sign(true);
    g[56] = Sign(false);
    g[57] = Strip(8);
    g[58] = Strip(16);
    g[59] = Strip(8);
    // The list's thumb, 2088, is the one the bulletin board writes.
}

}  // namespace mkdata

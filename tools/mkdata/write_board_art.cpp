// The bulletin board's pictures: a cork board in a wooden frame with a pinned note saying "New
// post" (the new post area), a paper list and a scroll track; the folding icons; the message
// window's paper scroll in four pieces with its arrows, separators, grip and buttons; the board
// item.
#include <algorithm>
#include <cmath>

#include "mkdata/board_art.h"
#include "mkdata/button_labels.h"
#include "mkdata/paint.h"

namespace mkdata {

namespace {

// Paper: warm light grain.
void Paper(Picture& p, int x0, int y0, int x1, int y1, int seed) {
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x)
            p.at(x, y) = Shade(30, 28, 22, 0.92 + 0.08 * Noise(x / 2, y / 2, seed));
}

Picture Panel(int w, int h, int r, int g, int b, int seed) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool rim = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            p.at(x, y) = rim ? Shade(r, g, b, 0.45) : Shade(r, g, b, 0.8 + 0.2 * Noise(x, y, seed));
        }
    return p;
}

// A triangle pointing up or down inside a small panel.
Picture Arrow(bool up) {
    Picture p = Panel(14, 14, 18, 12, 6, up ? 71 : 72);
    for (int row = 0; row < 5; ++row) {
        const int y = up ? 4 + row : 9 - row;
        Fill(p, 7 - row, y, 7 + row + 1, y + 1, Rgb(28, 25, 14));
    }
    return p;
}

Picture Board() {
    Picture p(400, 360);
    // The wooden frame.
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 400; ++x) p.at(x, y) = Shade(17, 10, 4, 0.75 + 0.25 * Noise(x / 5, y, 81));
    // The cork.
    for (int y = 16; y < 344; ++y)
        for (int x = 14; x < 386; ++x) p.at(x, y) = Shade(24, 15, 7, 0.8 + 0.2 * Noise(x, y, 82));
    Paper(p, 150, 32, 330, 62, 83);  // the name plate
    Fill(p, 150, 62, 330, 64, Shade(12, 8, 4, 1.0));
    Paper(p, 21, 171, 93, 251, 84);  // the note that starts a new post, which says so
    {
        Picture words(72, 32);
        for (int y = 0; y < words.height; ++y)
            for (int x = 0; x < words.width; ++x) words.at(x, y) = p.get(21 + x, 178 + y);
        DrawButtonLabel(words, "New\npost");
        for (int y = 0; y < words.height; ++y)
            for (int x = 0; x < words.width; ++x) p.at(21 + x, 178 + y) = words.get(x, y);
    }
    for (int y = 213; y < 240; y += 9) Fill(p, 29, y, 85, y + 1, Shade(14, 14, 18, 1.0));
    Fill(p, 54, 165, 60, 177, Rgb(28, 4, 4));            // its pin
    Paper(p, 105, 155, 356, 328, 85);                    // the list of subjects
    Fill(p, 356, 144, 375, 335, Shade(10, 6, 3, 1.0));   // the scroll track
    Fill(p, 358, 145, 373, 156, Shade(19, 12, 6, 1.0));  // up
    Fill(p, 358, 321, 373, 334, Shade(19, 12, 6, 1.0));  // down
    for (int row = 0; row < 4; ++row) {
        Fill(p, 365 - row, 148 + row, 366 + row + 1, 149 + row, Rgb(28, 25, 14));
        Fill(p, 365 - row, 331 - row, 366 + row + 1, 332 - row, Rgb(28, 25, 14));
    }
    return p;
}

Picture Pin() {
    Picture p(8, 10);
    Fill(p, 1, 1, 7, 7, Rgb(26, 5, 5));
    Fill(p, 3, 7, 5, 10, Rgb(20, 20, 22));
    return p;
}

// Its word (Reply, Post) is written over it with the other labelled buttons
// (write_button_labels.cpp).
Picture Button(int r, int g, int b, int seed) { return Panel(60, 22, r, g, b, seed); }

Picture BoardItem() {
    Picture p(40, 56);
    Fill(p, 4, 20, 8, 56, Shade(14, 8, 3, 1.0));  // the posts
    Fill(p, 32, 20, 36, 56, Shade(14, 8, 3, 1.0));
    for (int y = 0; y < 34; ++y)
        for (int x = 0; x < 40; ++x) p.at(x, y) = Shade(24, 15, 7, 0.8 + 0.2 * Noise(x, y, 88));
    Fill(p, 0, 0, 40, 2, Shade(14, 8, 3, 1.0));
    Fill(p, 0, 32, 40, 34, Shade(14, 8, 3, 1.0));
    Fill(p, 6, 5, 18, 18, Rgb(30, 29, 24));  // two notes
    Fill(p, 22, 8, 34, 26, Rgb(30, 29, 24));
    return p;
}

// A posted message: a folded sheet with a pin.
Picture MessageItem() {
    Picture p(14, 12);
    Fill(p, 0, 2, 14, 12, Rgb(30, 29, 24));
    for (int y = 5; y < 11; y += 2) Fill(p, 2, y, 12, y + 1, Shade(14, 14, 18, 1.0));
    Fill(p, 6, 0, 8, 3, Rgb(26, 5, 5));
    return p;
}

}  // namespace

void AddBoardGumpPictures(std::map<int32_t, Picture>& g) {
    using namespace board;
    g[kGumpBoard] = Board();
    g[kGumpThumb] = Panel(14, 14, 20, 13, 6, 89);
    g[kGumpIconArea] = Panel(14, 14, 26, 24, 18, 90);
    // The thread marks' ids (kGumpFolded, kGumpUnfolded) are the shop's signs (write_shop_art.cpp).
    g[kGumpLinePin] = Pin();
    // The message window's paper is the shared scroll (2080-2083) the window art writes.
    g[kGumpBodyUp] = Arrow(true);
    g[kGumpBodyDown] = Arrow(false);
    Picture separator(215, 4);
    Fill(separator, 0, 1, 215, 3, Shade(14, 10, 6, 1.0));
    g[kGumpSeparator] = separator;
    g[kGumpGrip] = Panel(24, 10, 16, 12, 8, 95);
    g[kGumpGrip + 1] = Panel(24, 10, 24, 18, 10, 96);
    Picture rule(10, 2);
    Fill(rule, 0, 0, 8, 2, Shade(14, 10, 6, 1.0));
    g[kGumpRule] = rule;
    g[kGumpComposeHeader] = Panel(100, 18, 10, 14, 22, 97);
    g[kGumpReply] = Button(8, 12, 20, 98);
    g[kGumpPost] = Button(8, 18, 10, 99);
}

void AddBoardItemArt(std::map<int32_t, std::vector<uint8_t>>& art) {
    art[0x4000 + board::kItemBoard] = EncodeRleArt(BoardItem());
    art[0x4000 + board::kItemBoardMessage] = EncodeRleArt(MessageItem());
}

std::vector<ContainerItemTile> BoardItemTiles() {
    constexpr uint32_t kArticleA = 0x4000, kContainer = 0x200000;
    return {
        {board::kItemBoard, kContainer | kArticleA, 255, 0, 10, "bulletin board"},
        {board::kItemBoardMessage, kArticleA, 0, 0, 1, "message"},
    };
}

}  // namespace mkdata

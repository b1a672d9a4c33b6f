/*
 * Draws the pictures of the spellbooks from plain rectangles and triangles, with no art files
 * read. The small helpers each return one finished picture. AddSpellbookGumpPictures stores these
 * under the ids of the window art, while AddSpellbookItemArt encodes the closed books as item
 * graphics. SpellbookItemTiles describes the same three items for the tile data, so a book added
 * to one of these two needs its entry in the other.
 */
#include <algorithm>

#include "mkdata/spellbook_art.h"

namespace mkdata::spellbook {

namespace {

uint16_t Rgb(int r, int g, int b) {
    auto c = [](int v) { return std::clamp(v, 0, 31); };
    const uint16_t p = uint16_t((c(r) << 10) | (c(g) << 5) | c(b));
    // Colour 0 is transparent, so a colour that packs to 0 becomes the nearest visible black.
    return p ? p : 1;
}

// The right and bottom edges are exclusive, and the rectangle is cut to the picture, so an
// oversized or empty one is harmless.
void Fill(Picture& p, int l, int t, int r, int b, uint16_t colour) {
    for (int y = std::max(t, 0); y < std::min(b, p.height); ++y)
        for (int x = std::max(l, 0); x < std::min(r, p.width); ++x) p.at(x, y) = colour;
}

// An open book: a cover in the given colour and two parchment pages with a gutter.
Picture OpenBook(int r, int g, int b) {
    Picture p(380, 210);
    Fill(p, 0, 0, 380, 210, Rgb(r, g, b));
    Fill(p, 2, 2, 378, 4, Rgb(r + 6, g + 6, b + 6));
    for (int y = 4; y < 204; ++y)
        for (int x = 28; x < 362; ++x) {
            const int shade = (x > 200 && x < 212) ? 4 : ((x * 3 + y * 5) % 7 == 0 ? 1 : 0);
            p.at(x, y) = Rgb(29 - shade, 26 - shade, 19 - shade);
        }
    // Drawn after the pages, the gutter covers x 204 to 207 and leaves the darker paper at 201 to
    // 203 and 208 to 211 as its shadow.
    Fill(p, 204, 4, 208, 204, Rgb(r, g, b));
    // The clasp that minimises the book.
    Fill(p, 3, 100, 22, 119, Rgb(26, 22, 6));
    return p;
}

Picture Minimised(int r, int g, int b) {
    Picture p(40, 28);
    Fill(p, 0, 0, 40, 28, Rgb(r, g, b));
    Fill(p, 4, 4, 36, 6, Rgb(26, 22, 6));
    return p;
}

Picture Corner(bool back) {
    Picture p(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (back ? x + y < 20 : x >= y) p.at(x, y) = Rgb(20, 15, 8);
    return p;
}

Picture Ribbon(int h) {
    Picture p(8, h);
    Fill(p, 0, 0, 8, h, Rgb(24, 4, 4));
    // Writing colour 0 over the finished ribbon cuts a notch two wide and three high into its
    // foot.
    Fill(p, 3, h - 3, 5, h, 0);
    return p;
}

Picture Tab(int n) {
    Picture p(22, 12);
    Fill(p, 0, 0, 22, 12, Rgb(8 + n * 2, 6, 20 - n * 2));
    Fill(p, 9, 3, 13, 9, Rgb(30, 30, 30));
    return p;
}

Picture Icon(int r, int g, int b, int mark) {
    Picture p(44, 44);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x) {
            const bool edge = x < 2 || y < 2 || x > 41 || y > 41;
            p.at(x, y) = edge ? Rgb(4, 4, 4) : Rgb(r + (x + y) % 3, g, b);
        }
    // The bar's place tells neighbouring icons apart: mark 103 gives 103 % 5 = 3, so it covers x
    // 23 to 26.
    Fill(p, 8 + mark % 5 * 5, 10, 12 + mark % 5 * 5, 34, Rgb(30, 30, 24));
    return p;
}

Picture BookItem(int r, int g, int b) {
    Picture p(16, 14);
    Fill(p, 0, 0, 16, 14, Rgb(r, g, b));
    Fill(p, 2, 11, 16, 14, Rgb(29, 27, 20));
    return p;
}

}  // namespace

void AddSpellbookGumpPictures(std::map<int32_t, Picture>& g) {
    g[2220] = OpenBook(14, 4, 4);  // the mage book (and every other kind)
    g[2234] = Minimised(14, 4, 4);
    g[11008] = OpenBook(4, 4, 6);  // necro
    g[11011] = Minimised(4, 4, 6);
    g[11009] = OpenBook(18, 16, 4);  // paladin
    g[11012] = Minimised(18, 16, 4);
    g[11010] = OpenBook(6, 8, 14);  // the ability book
    g[11013] = Minimised(6, 8, 14);
    g[2235] = Corner(true);
    g[2236] = Corner(false);
    g[2221] = Ribbon(30);
    g[2222] = Ribbon(30);
    g[2223] = Ribbon(14);
    g[2224] = Ribbon(14);
    for (int n = 0; n < 8; ++n) g[2225 + n] = Tab(n);
    // Ids 101 to 116 land on 20480 to 20495. Tint and bar both follow id % 5, so the looks repeat
    // every five icons.
    for (int id = 101; id <= 116; ++id) g[20379 + id] = Icon(6, 2 + id % 5, 10, id);
    for (int id = 201; id <= 210; ++id) g[20535 + id] = Icon(24, 20, 4 + id % 5, id);
}

void AddSpellbookItemArt(std::map<int32_t, std::vector<uint8_t>>& art) {
    art[0x4000 + kItemMageBook] = EncodeRleArt(BookItem(14, 4, 4));
    art[0x4000 + kItemNecroBook] = EncodeRleArt(BookItem(4, 4, 6));
    art[0x4000 + kItemPaladinBook] = EncodeRleArt(BookItem(18, 16, 4));
}

std::vector<ContainerItemTile> SpellbookItemTiles() {
    constexpr uint32_t kArticleA = 0x4000;
    return {
        {kItemMageBook, kArticleA, 3, 0, 1, "spellbook"},
        {kItemNecroBook, kArticleA, 3, 0, 1, "necromancer spellbook"},
        {kItemPaladinBook, kArticleA, 3, 0, 1, "book of chivalry"},
    };
}

}  // namespace mkdata::spellbook

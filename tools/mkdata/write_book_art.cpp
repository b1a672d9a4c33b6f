// The book's pictures: an open book of two parchment pages in a leather cover, its two page
// corners, the profile scroll's small look, thumb and title bars; and the two book items.
#include <algorithm>

#include "mkdata/book_art.h"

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

// Two pages side by side on a cover, with a fold down the middle.
Picture OpenBook() {
    Picture p(410, 230);
    Fill(p, 0, 6, p.width, p.height, Rgb(12, 5, 3));
    for (int y = 12; y < p.height - 8; ++y)
        for (int x = 10; x < p.width - 10; ++x)
            p.at(x, y) = Rgb(28 - (x * 7 + y) % 9 / 4, 26 - (x + y * 3) % 7 / 3, 19);
    Fill(p, 203, 12, 215, p.height - 8, Rgb(17, 13, 8));
    return p;
}

// A dog-eared page corner; the forward one is the mirror of the back one.
Picture Corner(bool forward) {
    Picture p(34, 34);
    for (int y = 0; y < 34; ++y)
        for (int x = 0; x < 34; ++x) {
            const int cx = forward ? 33 - x : x;
            if (cx + y < 34) p.at(x, y) = (cx + y > 30) ? Rgb(9, 6, 3) : Rgb(24, 20, 13);
        }
    return p;
}

Picture Bar(int w, int h, uint16_t c) {
    Picture p(w, h);
    Fill(p, 0, 0, w, h, c);
    return p;
}

// A closed book lying flat; the read-only one has a clasp.
Picture BookItem(bool clasp) {
    Picture p(22, 16);
    Fill(p, 0, 2, 22, 16, Rgb(14, 4, 3));
    Fill(p, 2, 0, 20, 3, Rgb(27, 25, 19));
    Fill(p, 1, 4, 21, 14, clasp ? Rgb(6, 8, 16) : Rgb(18, 6, 4));
    if (clasp) Fill(p, 18, 6, 22, 10, Rgb(28, 24, 6));
    return p;
}

}  // namespace

void AddBookGumpPictures(std::map<int32_t, Picture>& g) {
    using namespace book;
    g[kGumpBook] = OpenBook();
    g[kGumpBackCorner] = Corner(false);
    g[kGumpNextCorner] = Corner(true);
    // The profile's pieces only where no other window drew them already.
    g.emplace(kGumpProfileSmall, Bar(60, 24, Rgb(24, 20, 13)));
    g.emplace(kGumpProfileThumb, Bar(14, 14, Rgb(14, 10, 6)));
    for (int i = 0; i < 6; ++i) {
        const bool middle = i % 3 == 1;
        g.emplace(kGumpTitleBar + i, Bar(middle ? 10 : 8, middle ? 3 : 6, Rgb(14, 10 + i, 6)));
    }
}

void AddBookItemArt(std::map<int32_t, std::vector<uint8_t>>& art) {
    art[0x4000 + book::kItemBook] = EncodeRleArt(BookItem(false));
    art[0x4000 + book::kItemReadOnlyBook] = EncodeRleArt(BookItem(true));
}

std::vector<ContainerItemTile> BookItemTiles() {
    constexpr uint32_t kArticleA = 0x4000;
    return {
        {book::kItemBook, kArticleA, 1, 0, 1, "book"},
        {book::kItemReadOnlyBook, kArticleA, 1, 0, 1, "sealed book"},
    };
}

}  // namespace mkdata

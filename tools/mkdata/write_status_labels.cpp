// The status windows' names, drawn into their art in a small letter of nine rows: seven for
// the capitals and ascenders, two more for descenders. Only the letters the names use are cut.
#include <algorithm>

#include "mkdata/button_labels.h"
#include "mkdata/status_labels.h"

namespace mkdata {

namespace {

constexpr uint16_t kWhite = 0x7fff;
constexpr uint16_t kBlack = 0x0001;  // visible black (0 is transparent)
constexpr int32_t kGlyphRows = kSmallCapRows + kSmallDescenderRows;
constexpr int32_t kGap = 1;  // blank columns between two letters

struct SmallGlyph {
    char c;
    const char* rows[kGlyphRows];  // '#' ink; every row as wide as the letter
};

// clang-format off
constexpr SmallGlyph kGlyphs[] = {
    {'A', {".##.", "#..#", "#..#", "####", "#..#", "#..#", "#..#", "....", "...."}},
    {'C', {".###", "#...", "#...", "#...", "#...", "#...", ".###", "....", "...."}},
    {'D', {"###.", "#..#", "#..#", "#..#", "#..#", "#..#", "###.", "....", "...."}},
    {'E', {"####", "#...", "#...", "###.", "#...", "#...", "####", "....", "...."}},
    {'F', {"####", "#...", "#...", "###.", "#...", "#...", "#...", "....", "...."}},
    {'G', {".###", "#...", "#...", "#.##", "#..#", "#..#", ".###", "....", "...."}},
    {'H', {"#..#", "#..#", "#..#", "####", "#..#", "#..#", "#..#", "....", "...."}},
    {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###", "...", "..."}},
    {'L', {"#...", "#...", "#...", "#...", "#...", "#...", "####", "....", "...."}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#", ".....", "....."}},
    {'P', {"###.", "#..#", "#..#", "###.", "#...", "#...", "#...", "....", "...."}},
    {'S', {".###", "#...", "#...", ".##.", "...#", "...#", "###.", "....", "...."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#", ".....", "....."}},
    {'a', {"....", "....", ".##.", "...#", ".###", "#..#", ".###", "....", "...."}},
    {'c', {"...", "...", ".##", "#..", "#..", "#..", ".##", "...", "..."}},
    {'d', {"...#", "...#", ".###", "#..#", "#..#", "#..#", ".###", "....", "...."}},
    {'e', {"....", "....", ".##.", "#..#", "####", "#...", ".###", "....", "...."}},
    {'g', {"....", "....", ".###", "#..#", "#..#", "#..#", ".###", "...#", "###."}},
    {'i', {"#", ".", "#", "#", "#", "#", "#", ".", "."}},
    {'k', {"#...", "#...", "#..#", "#.#.", "##..", "#.#.", "#..#", "....", "...."}},
    {'l', {"#.", "#.", "#.", "#.", "#.", "#.", ".#", "..", ".."}},
    {'m', {".....", ".....", "####.", "#.#.#", "#.#.#", "#.#.#", "#.#.#", ".....", "....."}},
    {'n', {"....", "....", "###.", "#..#", "#..#", "#..#", "#..#", "....", "...."}},
    {'o', {"....", "....", ".##.", "#..#", "#..#", "#..#", ".##.", "....", "...."}},
    {'p', {"....", "....", "###.", "#..#", "#..#", "#..#", "###.", "#...", "#..."}},
    {'r', {"....", "....", "#.##", "##..", "#...", "#...", "#...", "....", "...."}},
    {'s', {"....", "....", ".###", "#...", ".##.", "...#", "###.", "....", "...."}},
    {'t', {".#.", ".#.", "###", ".#.", ".#.", ".#.", "..#", "...", "..."}},
    {'u', {"....", "....", "#..#", "#..#", "#..#", "#..#", ".###", "....", "...."}},
    {'x', {"....", "....", "#..#", "#..#", ".##.", "#..#", "#..#", "....", "...."}},
};
// clang-format on

const SmallGlyph* GlyphOf(char c) {
    for (const SmallGlyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

int32_t GlyphWidth(const SmallGlyph& g) { return static_cast<int32_t>(std::char_traits<char>::length(g.rows[0])); }

// Visits every ink pixel of `text` set with its capitals' top-left at (x, y).
template <typename Visit>
void Letters(const std::string& text, int32_t x, int32_t y, Visit visit) {
    for (char c : text) {
        const SmallGlyph* g = GlyphOf(c);
        if (g == nullptr) return;
        const int32_t w = GlyphWidth(*g);
        for (int32_t r = 0; r < kGlyphRows; ++r)
            for (int32_t col = 0; col < w; ++col)
                if (g->rows[r][col] == '#') visit(x + col, y + r);
        x += w + kGap;
    }
}

}  // namespace

int32_t SmallTextWidth(const std::string& text) {
    int32_t w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const SmallGlyph* g = GlyphOf(text[i]);
        if (g == nullptr) return -1;
        w += GlyphWidth(*g) + (i + 1 < text.size() ? kGap : 0);
    }
    return w;
}

const std::vector<StatusLabel>& StatusLabelTable() {
    // The rooms are the free strips left of the numbers: the stat rows (88, 87/115/143), the
    // pairs of hits, stamina and mana centred from x 150 over separators from x 147, the cap,
    // luck and weight column from x 215, damage, gold and followers from x 283, and the
    // resistances from x 348. The lock arrows keep x 40-56 of the stat rows, the name (40, 50)
    // its line above the columns.
    static const std::vector<StatusLabel> table = {
        // A number drawn at row y has its digits' foot on row y + 9: its name's room is rows
        // y + 1 to y + 12, so the capitals stand on the same row and the descenders hang below.
        {10860, "Str", 58, 88, 86, 99},
        {10860, "Dex", 58, 116, 86, 127},
        {10860, "Int", 58, 144, 86, 155},
        // The pairs are named on the row of their upper number, above the separators.
        {10860, "Hits", 125, 71, 147, 82},
        {10860, "Stam", 125, 99, 147, 110},
        {10860, "Mana", 125, 127, 147, 138},
        {10860, "Cap", 189, 88, 217, 99},
        {10860, "Luck", 189, 116, 217, 127},
        {10860, "Wt", 189, 127, 214, 138},
        {10860, "Dmg", 260, 88, 281, 99},
        {10860, "Gold", 260, 116, 281, 127},
        {10860, "Pets", 260, 144, 281, 155},
        {10860, "Ar", 334, 85, 347, 96},
        {10860, "Fi", 334, 102, 347, 113},
        {10860, "Co", 334, 117, 347, 128},
        {10860, "Po", 334, 130, 347, 141},
        {10860, "En", 334, 144, 347, 155},
        // The player's bar, at peace and at war: the three bars start at x 34 on rows 12, 25
        // and 38, eleven rows each; the names stand in the middle of their bars' rows.
        {2051, "Hits", 3, 12, 33, 23},
        {2051, "Mana", 3, 25, 33, 36},
        {2051, "Stam", 3, 38, 33, 49},
        {2055, "Hits", 3, 12, 33, 23},
        {2055, "Mana", 3, 25, 33, 36},
        {2055, "Stam", 3, 38, 33, 49},
        // Another's bar: its one health bar on row 38; the name takes the rows above.
        {2052, "HP", 3, 38, 33, 49},
    };
    return table;
}

bool PlaceStatusLabel(const StatusLabel& label, LabelInk& ink) {
    const int32_t w = SmallTextWidth(label.text);
    if (w <= 0 || w > label.right - label.left) return false;
    // Every name keeps the descenders' two rows at the room's foot, with or without a
    // descender, so that the names of a column share one line.
    if (kSmallCapRows + kSmallDescenderRows > label.bottom - label.top) return false;
    const int32_t top = label.bottom - kSmallDescenderRows - kSmallCapRows;
    // One blank column before the room's end, so the name never touches what it names.
    ink = LabelInk{label.right - 1 - w, top, label.right - 1, top + kSmallCapRows};
    return ink.left >= label.left;
}

bool DrawStatusLabel(Picture& art, const StatusLabel& label) {
    LabelInk ink;
    if (!PlaceStatusLabel(label, ink)) return false;
    if (label.left < 0 || label.top < 0 || label.right > art.width || label.bottom > art.height) return false;
    // The worst contrast each colour has with the face under the letters decides.
    double worstWhite = 21, worstBlack = 21;
    Letters(label.text, ink.left, ink.top, [&](int32_t x, int32_t y) {
        const uint16_t under = art.get(x, y);
        worstWhite = std::min(worstWhite, ContrastRatio(kWhite, under));
        worstBlack = std::min(worstBlack, ContrastRatio(kBlack, under));
    });
    const uint16_t colour = worstWhite > worstBlack ? kWhite : kBlack;
    Letters(label.text, ink.left, ink.top, [&](int32_t x, int32_t y) { art.at(x, y) = colour; });
    return true;
}

void AddStatusLabels(std::map<int32_t, Picture>& pictures) {
    for (const StatusLabel& label : StatusLabelTable())
        if (auto it = pictures.find(label.art); it != pictures.end()) DrawStatusLabel(it->second, label);
}

}  // namespace mkdata

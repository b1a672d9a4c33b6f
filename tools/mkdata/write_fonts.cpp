// fonts.mul: font slots of {u8 header, 224 glyphs {u8 width, u8 height, u8 baseline,
// pixels}} for codes 32..255, drawn from the Latin-1 glyphs of the installed Unifont in
// several looks (plain, compact and shadowed, bold, outlined, shaded, large).
#include <algorithm>
#include <cstdio>

#include "mkdata/graphics_encode.h"
#include "mkdata/graphics_ids.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata {

namespace {

constexpr uint16_t kBlack = 0x0001;  // visible black (0 is transparent)
constexpr uint16_t Grey(int v) { return static_cast<uint16_t>((v << 10) | (v << 5) | v); }

enum class Look { Plain, Compact, Bold, Outlined, Shaded, BoldShaded, Gold, Ink, BookInk, RaisedInk, Large };

// The ink of the paper fonts: dark brown unhued; with a hue, the red channel picks the
// middle of the hue's ramp, dark enough on paper and still seen on the dark panels.
constexpr uint16_t kInk = (14 << 10) | (3 << 5) | 1;

// The glyph of one code as a cell-sized picture of ink (1) and blank (0).
Picture Ink(uint16_t code) {
    Picture p(16, 16);
    const auto& hex = UnifontHexGlyphs();
    auto it = hex.find(code);
    if (it == hex.end()) return p;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            if (it->second.rows[r] & (0x8000 >> c)) p.at(c, r) = 1;
    return p;
}

// Font 1 labels fixed rows of controls 12 pixels apart (check boxes, list lines), so its
// glyphs, shadow included, stay within 12 rows: the 16-row cell is folded to 10 by
// joining rows whose strokes survive the join (accent, ascender and cap tops, rows of the
// middle where letters run vertically, and the descender's two), which leaves 9 rows of ink
// in plain text.
constexpr int kCompactRows = 10;
constexpr int kCompactBaseline = 10;  // the capitals' last row with its shadow, under the blank row

Picture Compact(const Picture& cell) {
    static constexpr int kFrom[kCompactRows][3] = {{0, 1, 2},   {3, 4, -1},   {5, -1, -1},  {6, -1, -1},  {7, 8, -1},
                                                   {9, -1, -1}, {10, 11, -1}, {12, -1, -1}, {13, -1, -1}, {14, 15, -1}};
    Picture p(16, 16);
    for (int t = 0; t < kCompactRows; ++t)
        for (int from : kFrom[t])
            if (from >= 0)
                for (int c = 0; c < 16; ++c)
                    if (cell.get(c, from)) p.at(c, t) = 1;
    return p;
}

// Font 9 labels controls that stand 14 rows below the label's top (the creation screen's style
// labels over their selectors), so its glyphs rise two rows in their cell: the three rows above
// the capitals, which only accents use, are joined into one. The cell's first row stays blank,
// as the fields that clip their text a row below the cell's top need. The descender's two rows
// are joined too, so a label's descenders stop short of the text of a selector under it; the
// glyph keeps the descender's last row as a blank one, so that lines spaced by the font's
// measures (the board's body) stay as far apart.
constexpr int kRaisedRows = 3;
constexpr int kLastDescenderRow = 15;

bool HasDescenderTail(const Picture& cell) {
    for (int c = 0; c < 16; ++c)
        if (cell.get(c, kLastDescenderRow)) return true;
    return false;
}

Picture Raised(const Picture& cell) {
    Picture p(16, 16);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            if (cell.get(c, r)) {
                const int joined = r == kLastDescenderRow ? r - 1 : r;
                p.at(c, std::max(0, joined - (kRaisedRows - 1))) = 1;
            }
    return p;
}

FontGlyph MakeGlyph(uint16_t code, Look look) {
    Picture ink = look == Look::Compact ? Compact(Ink(code)) : look == Look::RaisedInk ? Raised(Ink(code)) : Ink(code);
    int scale = look == Look::Large ? 2 : 1;
    bool outline = look == Look::Gold || look == Look::Outlined;
    // The compact font is shadowed rather than outlined: an outline would close the few rows
    // that tell a 3 from an 8.
    const bool shadow = look == Look::Compact;
    bool bold = look == Look::Bold || look == Look::BoldShaded;
    // The folded font keeps the cell's first row blank, as the other fonts do: a line then has a
    // blank row above its ink, which parts wrapped lines (stepped by the glyphs' height) and sets
    // a field's text a row below the field's top margin. Its ink keeps to 11 rows with its shadow.
    const int rowOffset = 1;
    // Canvas with room for outline and shadow.
    Picture c(16 * scale + 3, 16 * scale + 3);
    auto put = [&](int x, int y, uint16_t v) {
        if (x >= 0 && y >= 0 && x < c.width && y < c.height) c.at(x, y) = v;
    };
    for (int r = 0; r < 16; ++r)
        for (int col = 0; col < 16; ++col) {
            if (!ink.get(col, r)) continue;
            for (int sy = 0; sy < scale; ++sy)
                for (int sx = 0; sx < scale + (bold ? 1 : 0); ++sx) {
                    int x = 1 + col * scale + sx, y = rowOffset + r * scale + sy;
                    uint16_t v = Grey(26);
                    if (look == Look::Shaded || look == Look::BoldShaded) v = Grey(31 - r);
                    if (look == Look::Gold) v = 0x7e84;
                    if (look == Look::Ink || look == Look::BookInk || look == Look::RaisedInk) v = kInk;
                    put(x, y, v);
                }
        }
    if (outline || shadow) {
        Picture base = c;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                if (!base.get(x, y) || base.get(x, y) == kBlack) continue;
                if (shadow) {
                    if (x + 1 < c.width && y + 1 < c.height && !base.get(x + 1, y + 1)) c.at(x + 1, y + 1) = kBlack;
                    continue;
                }
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx >= 0 && ny >= 0 && nx < c.width && ny < c.height && !base.get(nx, ny))
                            c.at(nx, ny) = look == Look::Gold ? Grey(6) : kBlack;
                    }
            }
    }
    int left = c.width, right = -1, top = c.height, bottom = -1;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (c.get(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The folded descender's last row stays in the glyph as a blank row.
    if (look == Look::RaisedInk && right >= 0 && HasDescenderTail(Ink(code)))
        bottom = std::max(bottom, rowOffset + kLastDescenderRow - (kRaisedRows - 1));
    FontGlyph g;
    if (right < 0) {  // blank (the space and friends): a transparent cell
        g.width = static_cast<uint8_t>(code == 0x20 ? 4 * scale : 0);
        g.height = g.width ? 1 : 0;
        g.baseline = static_cast<uint8_t>(look == Look::Compact     ? kCompactBaseline
                                          : look == Look::RaisedInk ? 12 - (kRaisedRows - 1)
                                                                    : 12 * scale);
        g.px.assign(static_cast<size_t>(g.width) * g.height, 0);
        return g;
    }
    // Keep the cell's left margin so the glyphs space like text; one blank column after. The
    // book hand sets its letters one blank column apart: the spellbook's name column beside
    // the spell's icon takes the longest one-word spell names whole. So does the compact font,
    // whose shadow already parts its letters: the party window's "Tell" then ends well before
    // "Kick" 40 pixels on.
    if (look != Look::BookInk && look != Look::Compact) left = std::min(left, 1);
    // A glyph inked from the cell's first ink row keeps the blank row above it, so a line that
    // holds one measures that row; glyphs inked lower (the underscore, small letters) keep to
    // their ink and do not reach into the line above.
    if (look == Look::Compact && top == rowOffset) top = 0;
    // The outlined light font keeps the measures of a shadowed one, so the texts laid out in it
    // stay where they were: a glyph whose outline reaches the cell's first column (the ink of a
    // few symbols starts there) gives up its blank column after, its outline meeting the next.
    const int blankAfter = look == Look::Outlined && left == 0 ? 0 : 1;
    g.width = static_cast<uint8_t>(right - left + 1 + blankAfter);
    g.height = static_cast<uint8_t>(bottom - top + 1);
    g.baseline = static_cast<uint8_t>(bottom);  // rows counted from the cell's top
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x < left + g.width; ++x) g.px.push_back(x < c.width ? c.get(x, y) : 0);
    return g;
}

Font8 MakeFont(Look look) {
    Font8 f;
    for (int code = 32; code < 256; ++code) f.push_back(MakeGlyph(static_cast<uint16_t>(code), look));
    return f;
}

}  // namespace

std::vector<uint8_t> EncodeFontsMul(const std::vector<std::optional<Font8>>& fonts) {
    std::vector<uint8_t> out;
    for (const auto& font : fonts) {
        if (!font) {
            PutU8(out, 0);
            continue;
        }
        PutU8(out, 1);
        for (size_t i = 0; i < 224; ++i) {
            FontGlyph g = i < font->size() ? (*font)[i] : FontGlyph{};
            PutU8(out, g.width);
            PutU8(out, g.height);
            PutU8(out, g.baseline);
            for (size_t k = 0; k < static_cast<size_t>(g.width) * g.height; ++k)
                PutU16(out, k < g.px.size() ? g.px[k] : 0);
        }
    }
    return out;
}

std::vector<uint8_t> MakeFontsMul() {
    if (UnifontHexGlyphs().empty()) return {};
    // Fonts 0-3 and 7 are coloured by a hue only in their grey pixels, so their black
    // outlines and gold stay; 4, 5, 6, 8 and 9 are hued whole. Font 3 is read over the world
    // (names, speech, the input line), on the creation map's land and water and on paper
    // alike: its light fill is outlined in black all round, which reads on any ground, where a
    // shadow only sets off the strokes' lower right. Fonts 6 and 9 are written on
    // paper (tips, skill and spell names, the board's field labels) unhued or hued, and font 9
    // sets lists in rows of about 17 pixels, so both keep the glyphs' own height in dark ink;
    // font 6 is the narrower book hand, font 9 is raised two rows in its cell.
    static constexpr Look kLooks[gfx::kFontCount] = {Look::Plain,  Look::Compact,    Look::Bold,    Look::Outlined,
                                                     Look::Shaded, Look::BoldShaded, Look::BookInk, Look::Gold,
                                                     Look::Shaded, Look::RaisedInk};
    std::vector<std::optional<Font8>> fonts;
    for (Look l : kLooks) fonts.emplace_back(MakeFont(l));
    return EncodeFontsMul(fonts);
}

bool WriteFonts(const std::string& folder) {
    std::vector<uint8_t> bytes = MakeFontsMul();
    if (bytes.empty()) {
        std::fprintf(stderr, "mkdata: cannot read '%s' (Debian package unifont)\n", gfx::kUnifontHex);
        return false;
    }
    return WriteFile(folder + "/" + gfx::kFontsFile, bytes);
}

}  // namespace mkdata

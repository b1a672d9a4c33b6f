// unifont.mul, unifont1.mul, unifont2.mul: 65536 u32 glyph offsets, then 1-bit glyphs
// {i8 x offset, i8 y offset, i8 width, i8 height, rows}. The glyphs of the Basic
// Multilingual Plane come from the installed Unifont's unifont.hex.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <fstream>
#include <string>

#include "mkdata/graphics_encode.h"
#include "mkdata/graphics_ids.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::map<uint16_t, HexGlyph> ReadHex(const char* path) {
    std::map<uint16_t, HexGlyph> glyphs;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon != 4) continue;  // Basic Multilingual Plane only
        std::string bits = line.substr(5);
        while (!bits.empty() && (bits.back() == '\r' || bits.back() == ' ')) bits.pop_back();
        if (bits.size() != 32 && bits.size() != 64) continue;
        uint32_t code = 0;
        bool ok = true;
        for (size_t i = 0; i < 4; ++i) {
            int v = HexValue(line[i]);
            ok = ok && v >= 0;
            code = code * 16 + static_cast<uint32_t>(v < 0 ? 0 : v);
        }
        if (!ok) continue;
        HexGlyph g;
        g.wide = bits.size() == 64;
        size_t digits = g.wide ? 4 : 2;
        for (int r = 0; r < 16 && ok; ++r) {
            uint32_t v = 0;
            for (size_t d = 0; d < digits; ++d) {
                int h = HexValue(bits[r * digits + d]);
                ok = ok && h >= 0;
                v = v * 16 + static_cast<uint32_t>(h < 0 ? 0 : h);
            }
            g.rows[r] = static_cast<uint16_t>(g.wide ? v : v << 8);
        }
        if (ok) glyphs[static_cast<uint16_t>(code)] = g;
    }
    return glyphs;
}

// Font 0 is drawn heavier (each row OR-ed with itself shifted one column), font 1 is the
// plain glyphs and font 2 leans, so the three fonts the options window offers side by side
// look different: from row 9 of the source's cell down a glyph's rows move one column left,
// from row 14 two, as far as the glyph's blank left margin allows. Its advance stays that of
// the plain glyph, so font 2 sets every text exactly as wide as font 1 does (the double-width
// glyphs stand upright). Font 2 also sits one row higher.
UniGlyph FromHex(const HexGlyph& h, int32_t font) {
    int cell = h.wide ? 16 : 8;
    // Column 0 is a row's top bit; the union of the rows holds every inked column. Every test
    // that sets up windows makes the three fonts, so this goes by whole rows, not by pixels.
    uint16_t rows[16];
    uint16_t ink = 0;
    for (int r = 0; r < 16; ++r) {
        rows[r] = h.rows[r];
        if (font == 0) rows[r] = static_cast<uint16_t>(rows[r] | (rows[r] >> 1));
        ink = static_cast<uint16_t>(ink | rows[r]);
    }
    UniGlyph g;
    if (ink == 0) {  // no ink: an empty glyph as wide as its cell
        g.xOffset = static_cast<int8_t>(cell - 1);
        return g;
    }
    const int right = 15 - std::countr_zero(ink);
    if (font == 2 && !h.wide) {
        const int margin = std::countl_zero(ink);  // the blank left margin
        ink = 0;
        for (int r = 0; r < 16; ++r) {
            rows[r] = static_cast<uint16_t>(rows[r] << std::min(margin, std::clamp((r - 4) / 5, 0, 2)));
            ink = static_cast<uint16_t>(ink | rows[r]);
        }
    }
    const int left = std::countl_zero(ink);
    int top = 0, bottom = 15;
    while (rows[top] == 0) ++top;
    while (rows[bottom] == 0) --bottom;
    g.xOffset = static_cast<int8_t>(left);
    g.yOffset = static_cast<int8_t>(top + (font == 2 ? 0 : 1));
    g.width = static_cast<int8_t>(right - left + 1);
    g.height = static_cast<int8_t>(bottom - top + 1);
    int bytes = (g.width + 7) / 8;
    for (int r = top; r <= bottom; ++r) {
        uint32_t v = static_cast<uint32_t>(rows[r] << left) & 0xffff;
        for (int b = 0; b < bytes; ++b) g.rows.push_back(static_cast<uint8_t>(v >> (8 - 8 * b)));
    }
    return g;
}

}  // namespace

const std::map<uint16_t, HexGlyph>& UnifontHexGlyphs() {
    static const std::map<uint16_t, HexGlyph> glyphs = ReadHex(gfx::kUnifontHex);
    return glyphs;
}

std::vector<uint8_t> EncodeUnifont(const std::map<uint16_t, UniGlyph>& glyphs) {
    std::vector<uint8_t> out(65536 * 4, 0);
    for (const auto& [code, g] : glyphs) {
        uint32_t offset = static_cast<uint32_t>(out.size());
        for (int i = 0; i < 4; ++i) out[code * 4u + i] = static_cast<uint8_t>(offset >> (8 * i));
        PutU8(out, static_cast<uint8_t>(g.xOffset));
        PutU8(out, static_cast<uint8_t>(g.yOffset));
        PutU8(out, static_cast<uint8_t>(g.width));
        PutU8(out, static_cast<uint8_t>(g.height));
        out.insert(out.end(), g.rows.begin(), g.rows.end());
    }
    return out;
}

std::vector<uint8_t> MakeUnifont(int32_t index) {
    const auto& hex = UnifontHexGlyphs();
    if (hex.empty()) return {};
    std::map<uint16_t, UniGlyph> glyphs;
    for (const auto& [code, h] : hex) {
        if (code == 0 || code == 0x20) continue;  // no glyph for 0; the space is not drawn
        glyphs[code] = FromHex(h, index);
    }
    return EncodeUnifont(glyphs);
}

bool WriteUnifont(const std::string& folder) {
    for (int32_t i = 0; i < 3; ++i) {
        std::vector<uint8_t> bytes = MakeUnifont(i);
        if (bytes.empty()) {
            std::fprintf(stderr, "mkdata: cannot read '%s' (Debian package unifont)\n", gfx::kUnifontHex);
            return false;
        }
        if (!WriteFile(folder + "/" + gfx::kUnifontFiles[i], bytes)) return false;
    }
    return true;
}

}  // namespace mkdata

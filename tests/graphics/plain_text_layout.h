// Wrapped 8-bit text written the plain way, for tests to hold the font layer's layout and
// drawing against: each line is copied out of the remaining text and measured by
// GetStringExtent, and the remaining text is copied again for the next line.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/font_manager.h"

namespace qxtest {

struct PlainWrappedText {
    std::vector<std::string> lines;  // indent spaces included
};

// The lines of `text` (cut to 255 characters) at `width`: a line breaks after the last space
// before the width is passed (a space at position 0 or 1 of the remaining text does not count),
// or before the character that passes it; characters 128..255 count 0 towards the width. A
// first character wider than the width takes the whole rest. `indent` spaces precede every line
// after the first, and a broken line takes at least one character of the text.
inline PlainWrappedText PlainWrap(int32_t font, const std::string& full, int32_t width, int32_t indent) {
    indent = std::clamp(indent, 0, 1024);
    auto breakWidth = [font](char c) { return FontManager::GetGlyphWidth(font, static_cast<signed char>(c)); };
    PlainWrappedText out;
    std::string r = full.substr(0, 255);
    size_t prefix = 0;
    for (;;) {
        int64_t sum = 0, candidate = -1;
        bool broken = false;
        size_t end = 0;
        for (size_t i = 0; i < r.size(); ++i) {
            if (r[i] == ' ' && i > 1) candidate = int64_t(i) - 1;
            sum += breakWidth(r[i]);
            if (sum > width) {
                if (i == 0 || r.size() <= prefix) break;
                end = candidate >= 0 ? size_t(candidate) : i - 1;
                end = std::max(end, prefix);
                broken = true;
                break;
            }
        }
        if (!broken) {
            out.lines.push_back(r);
            return out;
        }
        out.lines.push_back(r.substr(0, end + 1));
        size_t next = end + 1;
        if (next < r.size() && r[next] == ' ') ++next;
        r = std::string(size_t(indent), ' ') + r.substr(next);
        prefix = size_t(indent);
    }
}

// CalcInfoWrap's answers the plain way: the widest line, the sum of the line heights and the
// first top offset that is not 0.
inline void PlainMeasure(int32_t font, const std::string& text, int32_t width, int32_t indent, int32_t& widest,
                         int32_t& height, int32_t& top) {
    widest = height = top = 0;
    for (const std::string& line : PlainWrap(font, text, width, indent).lines) {
        int32_t w = 0, h = 0, t = 0;
        FontManager::GetStringExtent(font, line.c_str(), &w, &h, &t);
        widest = std::max(widest, w);
        height += h;
        if (top == 0) top = t;
    }
}

// DrawstringBuf the plain way: each line at its own top offset (centred in `width` when asked),
// glyph by glyph until one draws nothing; returns the height used.
inline int32_t PlainDraw(int32_t x, int32_t y, int32_t font, int32_t hue, const std::string& text, int32_t width,
                         uint16_t* dst, int32_t pitch, const ScreenRect& clip, int32_t indent, int32_t lineHeight,
                         TextAlign align) {
    const CFont* f = FontManager::GetFont(font);
    if (f == nullptr) return 0;
    int32_t offset = 0;
    for (const std::string& line : PlainWrap(font, text, width, indent).lines) {
        int32_t w = 0, h = 0, t = 0;
        FontManager::GetStringExtent(font, line.c_str(), &w, &h, &t);
        int32_t lx = align == TextAlign::Centre ? x + (width - w) / 2 : x;
        for (char c : line) {
            const int32_t advance = f->DrawGlyph(lx, y + offset + t, hue, static_cast<uint8_t>(c), dst, pitch, clip);
            if (advance == 0) break;
            lx += advance;
        }
        offset += lineHeight != 0 ? lineHeight : h;
    }
    return offset;
}

}  // namespace qxtest

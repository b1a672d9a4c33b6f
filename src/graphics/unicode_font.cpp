/*
 * Measures, breaks and draws UTF-16 text with up to three bitmap fonts, writing 16-bit pixels
 * straight into a caller's buffer. The font bytes, current style, space width and drawing switches
 * sit in one unsynchronised global state that measuring and drawing both read, so a change between
 * the two calls moves the text. Fonts load on first use, or are supplied by the caller; font 0 is
 * the fallback and must be present before anything is drawn. Wrapped measuring, caret lookup and
 * wrapped drawing share one remembered line breaking, keyed by the text, the width and the state
 * that affects widths. Two parsers at the end turn HTML colour text into 5-5-5 values.
 */
#include "graphics/unicode_font.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_manager.h"
#include "core/mmf.h"
#include "core/qx_report.h"
#include "core/wide_text.h"
#include "graphics/hue_manager.h"
#include "graphics/install_file.h"
#include "graphics/le_bytes.h"
#include "graphics/pixel_format.h"
#include "graphics/text_record.h"
#include "platform/message_box.h"

namespace {

// One 32-bit offset for each possible char16_t value. Fonts shorter than this are refused, which
// is why FindGlyph can index the table with whatever character it gets without a bounds check.
constexpr size_t kOffsetTableBytes = 65536 * 4;

// A view that owns nothing. When data is set, size is at least kOffsetTableBytes; both setters of
// this state keep that rule.
struct FontData {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

struct TextState {
    // Each entry points either into the mapping of the same index below or into memory handed to
    // UnicodeSetFontData, which the caller keeps alive.
    FontData fonts[3];
    std::unique_ptr<CMMF> mapped[3];  // the files mapped by LoadUnicodeFont
    // Means that loading was attempted or a font was supplied, not that glyphs exist: it is also
    // set after a file turned out too short. EnsureLoaded tests font 0 separately for that reason.
    bool loaded = false;
    int32_t font = 0;
    int32_t style = 0;
    // A single saved level, written by UnicodeSetStyle and read by UnicodeRestoreStyle.
    int32_t savedFont = 0;
    int32_t savedStyle = 0;
    int32_t spaceWidth = 8;
    bool softEdge = false;
    bool colourCodes = false;
    // Counts the changes of the fonts' bytes, so what was worked out from them can tell it is stale.
    uint64_t fontChanges = 0;
} g;

// The rows point into the font's bytes, one bit per pixel with the leftmost pixel in the high bit,
// each row padded to whole bytes. A Glyph must not outlive the font data it came from.
struct Glyph {
    const uint8_t* rows = nullptr;
    int32_t xOffset = 0, yOffset = 0, width = 0, height = 0;
};

bool Mapped(int32_t font) { return font >= 0 && font < 3 && g.fonts[font].data != nullptr; }

// Looks a glyph up in the current font, checking it against the file's size.
bool FindGlyph(char16_t c, Glyph* out) {
    const FontData& f = g.fonts[g.font];
    if (!f.data) return false;
    uint32_t offset = qxgfx::LoadU32(f.data + 4u * c);
    // Offset 0 marks a character without a glyph. The four bytes after the offset are the header:
    // x offset, y offset, width and height, each a signed byte. They must lie inside the file
    // before they are read.
    if (offset == 0 || size_t(offset) + 4 > f.size) return false;
    const uint8_t* p = f.data + offset;
    int32_t w = qxgfx::LoadI8(p + 2), h = qxgfx::LoadI8(p + 3);
    if (w < 0 || h < 0) return false;
    // Rows are rounded up to whole bytes: a glyph 10 wide and 12 high takes (10 + 7) / 8 = 2 bytes
    // a row, 24 in all, so 28 bytes with its header must fit behind the offset.
    size_t bytes = size_t((w + 7) / 8) * size_t(h);
    if (size_t(offset) + 4 + bytes > f.size) return false;
    *out = Glyph{p + 4, qxgfx::LoadI8(p), qxgfx::LoadI8(p + 1), w, h};
    return true;
}

// Several style bits ask for the same effect and one of them is enough. The masks overlap: 0x100
// makes text both bold and underlined, and FontForStyle also picks font 0 for it.
bool Italic() { return (g.style & 0x1048) != 0; }
bool Bold() { return (g.style & 0xb90) != 0; }
bool Underlined() { return (g.style & 0x10120) != 0; }

// Italic and bold each widen a glyph's advance by one pixel. DrawChar and CharWidth both add this,
// which keeps measured and drawn glyph widths equal.
int32_t StyleExtra() { return (Italic() ? 1 : 0) + (Bold() ? 1 : 0); }

// Bit 0x2 wins over the 0x704 group, and a style with neither takes font 1, so style 0 means font
// 1 and 0x102 means font 2. A font that is not present falls back to 0.
int32_t FontForStyle(int32_t style) {
    int32_t f = (style & 0x2) ? 2 : (style & 0x704) ? 0 : 1;
    return Mapped(f) ? f : 0;
}

// Loads at most once until UnicodeResetFonts clears the flag. Only font 0 decides the result,
// because the other two fall back to it.
bool EnsureLoaded() {
    if (!g.loaded) LoadUnicodeFont();
    return g.fonts[0].data != nullptr;
}

// The pen advance of one character. With x offset 1, width 6, bold on and the soft edge on it is 1
// + 6 + 1 - 1 + 1 = 8. A space is exactly spaceWidth, untouched by style or soft edge, and a
// character without a glyph starts from a base of 1.
int32_t CharWidth(char16_t c) {
    if (c == u' ') return g.spaceWidth;
    Glyph gl;
    int32_t base = FindGlyph(c, &gl) ? gl.xOffset + gl.width + 1 : 1;
    return base - (g.softEdge ? 1 : 0) + StyleExtra();
}

// Stops at the count or at the terminator, whichever comes first, so SIZE_MAX measures a whole
// string. The 64-bit sum keeps long texts from overflowing before the callers narrow it.
int64_t CharsWidth(const char16_t* text, size_t count) {
    int64_t w = 0;
    for (size_t i = 0; i < count && text[i]; ++i) w += CharWidth(text[i]);
    return w;
}

// Width as UnicodeCalcInfo measures it: characters without a glyph count 0.
int64_t InfoWidth(const char16_t* text, size_t count) {
    int64_t w = 0;
    for (size_t i = 0; i < count && text[i]; ++i) {
        char16_t c = text[i];
        Glyph gl;
        if (c == u' ' || FindGlyph(c, &gl)) w += CharWidth(c);
    }
    return w;
}

size_t Length(const char16_t* text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// Both members count char16_t units from the beginning of the whole text, not from the previous
// line.
struct Line {
    size_t start;
    size_t length;
};

// The last text broken into lines, with everything the breaking read: a text is most often
// measured and then drawn at the same width (an overhead text, a system line), and breaking
// it is most of either. One entry; the next text that differs in any of these replaces it,
// reusing the entry's storage, so breaking a line of a usual length allocates nothing.
struct WrapMemo {
    // The key holds what CharWidth reads. The colour code switch is left out because breaking does
    // not look at it. Anything new that affects a character's width has to be added here, in Holds
    // and in Key, or stale lines are returned.
    bool valid = false;
    std::u16string text;
    int32_t width = 0;
    int32_t font = 0;
    int32_t style = 0;
    int32_t spaceWidth = 0;
    bool softEdge = false;
    uint64_t fontChanges = 0;
    std::vector<Line> lines;

    // Compares the text by content, not by address, so a caller may reuse one buffer for different
    // texts. The length and characters are compared last, after the cheap tests.
    bool Holds(std::u16string_view t, int32_t w) const {
        return valid && width == w && font == g.font && style == g.style && spaceWidth == g.spaceWidth &&
               softEdge == g.softEdge && fontChanges == g.fontChanges && text == t;
    }
    void Key(std::u16string_view t, int32_t w) {
        valid = true;
        text.assign(t);
        width = w;
        font = g.font;
        style = g.style;
        spaceWidth = g.spaceWidth;
        softEdge = g.softEdge;
        fontChanges = g.fontChanges;
    }
} g_wrapMemo;

// Breaks the text into lines: each line's start and length; a skipped break character
// (space, line feed, carriage return) belongs to no line.
void BreakLines(const char16_t* text, int32_t width, std::vector<Line>& lines) {
    lines.clear();
    size_t pos = 0;
    for (;;) {
        // The result is the index of the line's last character, counted from pos. For "ab" line
        // feed "cd" it is 1, giving line {0, 2}; the feed is skipped and the next call starts at 3
        // and returns -2, giving {3, 2}. A result of -1 makes an empty line. Empty text still
        // yields one line of length 0.
        int32_t e = UnicodeFindLineBreak(text + pos, width);
        if (e == -2) {
            lines.push_back(Line{pos, Length(text + pos)});
            return;
        }
        size_t n = size_t(e + 1);
        lines.push_back(Line{pos, n});
        size_t next = pos + n;
        char16_t c = text[next];
        // Just one character is skipped per break, so a carriage return followed by a line feed
        // leaves an empty line between them. The skip is also what moves pos forward when the line
        // was empty; without it the loop would not end.
        if (c == u' ' || c == 10 || c == 13) ++next;
        pos = next;
    }
}

// The text's lines at the width. They stay valid until the next call: use them before
// breaking another text.
const std::vector<Line>& WrapLines(const char16_t* text, int32_t width) {
    const std::u16string_view t(text, Length(text));
    if (!g_wrapMemo.Holds(t, width)) {
        // Broken before the key is kept: the breaking reads the font state the key records.
        BreakLines(text, width, g_wrapMemo.lines);
        g_wrapMemo.Key(t, width);
    }
    return g_wrapMemo.lines;
}

// The pitch counts pixels, not bytes, since dst is a uint16_t pointer. Set does no clipping of its
// own: callers test against clip first.
struct DrawTarget {
    uint16_t* dst;
    int32_t pitch;
    ScreenRect clip;
    void Set(int32_t x, int32_t y, uint16_t colour) const {
        uint16_t* at = dst + static_cast<intptr_t>(y) * pitch + x;
        *at = colour;
        if (textrec::On()) textrec::Pixel(at, colour);
    }
};

// The buffer's height is not known here, so the caller's clip bottom has to lie within it.
DrawTarget MakeTarget(uint16_t* dst, int32_t pitch, const ScreenRect& clip) {
    // Keep every write inside the destination's columns and below its first row.
    return DrawTarget{dst, pitch, clip.Intersect(ScreenRect{0, 0, pitch, INT_MAX})};
}

// Covers from up to but not including to, on the fixed row 14 pixels below the text top, whatever
// the glyph's height.
void Underline(const DrawTarget& t, int32_t from, int32_t to, int32_t y, uint16_t colour) {
    int32_t row = y + 14;
    if (row < t.clip.top || row >= t.clip.bottom) return;
    for (int32_t x = std::max(from, t.clip.left); x < std::min(to, t.clip.right); ++x) t.Set(x, row, colour);
}

// Draws one character at pen position px, text top y; returns the new pen position.
// `soft` applies the soft edge; `advanceSoft` takes the soft-edge pixel off the advance.
int32_t DrawChar(const DrawTarget& t, char16_t c, int32_t px, int32_t y, uint16_t colour, bool soft, bool advanceSoft) {
    const bool italic = Italic(), bold = Bold();
    int32_t next;
    if (c == u' ') {
        next = px + g.spaceWidth;
    } else {
        Glyph gl;
        // A character without a glyph draws nothing, not even an underline, and leaves the pen
        // where it was.
        if (!FindGlyph(c, &gl)) return px;
        const int32_t gx = px + gl.xOffset;
        const int32_t bytesPerRow = (gl.width + 7) / 8;
        const bool recording = textrec::On();
        if (recording)
            textrec::Glyph(gx, y + gl.yOffset, gx + gl.width + (italic ? (gl.height - 1) / 2 : 0) + (bold ? 1 : 0),
                           y + gl.yOffset + gl.height);
        for (int32_t r = 0; r < gl.height; ++r) {
            const int32_t row = y + gl.yOffset + r;
            // Slants the glyph by one pixel for every two rows above the bottom. At height 9 the
            // top row moves (9 - 0 - 1) / 2 = 4 pixels right and the last two rows move 0; the
            // recorded box above allows for the same maximum.
            const int32_t shift = (gl.height - r - 1) / 2;
            const uint8_t* bits = gl.rows + r * bytesPerRow;
            bool first = true;
            if (row < t.clip.top || row >= t.clip.bottom) {
                if (recording) textrec::Cut();
                continue;
            }
            for (int32_t i = 0; i < gl.width; ++i) {
                if (!(bits[i >> 3] & (0x80 >> (i & 7)))) continue;
                int32_t col = gx + i;
                int32_t tx = italic ? col + shift : col;
                // The slant only moves pixels right, so a column at or past the left edge stays so
                // after shifting. Testing the unshifted column on the left means a pixel that
                // starts outside is dropped even if the slant would bring it in.
                if (col < t.clip.left || col >= t.clip.right || tx >= t.clip.right) {
                    if (recording) textrec::Cut();
                    continue;
                }
                uint16_t c1 = colour;
                // Halves each channel of a 5-5-5 pixel; the mask removes the bits that slide in
                // from the neighbouring channel, so 0x7fff becomes 0x3def.
                if (soft && first) c1 = static_cast<uint16_t>((colour >> 1) & 0x3def);
                // Cleared only after the clip test, so the dimmed pixel is the first one of the
                // row that is really drawn.
                first = false;
                t.Set(tx, row, c1);
                // Bold repeats the pixel one column to the right. Going left to right, a set bit
                // in that column then overwrites the copy, so with the soft edge on, only the
                // leading pixel of a solid stroke stays dim.
                if (bold && tx + 1 < t.clip.right) t.Set(tx + 1, row, c1);
            }
        }
        // Must agree with CharWidth when advanceSoft equals the soft-edge setting; otherwise text
        // runs past the place it was measured to end.
        next = px + gl.xOffset + gl.width + 1 - (advanceSoft ? 1 : 0) + StyleExtra();
        if (Underlined()) Underline(t, px, next, y, colour);
        return next;
    }
    // Reached by spaces only: glyphs have already returned with StyleExtra included.
    if (bold) ++next;
    if (italic) ++next;
    if (Underlined()) Underline(t, px, next, y, colour);
    return next;
}

// Each code has a 5-6-5 value for wide and a 5-5-5 value otherwise. Zero means the letter is no
// colour code, so black cannot be added as a code without changing UnicodeColourCode.
uint16_t CodeColour(char code, bool wide) {
    switch (code) {
    case 'F': return wide ? 0x633b : 0x319b;
    case 'L': return wide ? 0xffe0 : 0x7fe0;
    case 'M': return wide ? 0xf800 : 0x7c00;
    case 'R': return wide ? 0x94b2 : 0x4a52;
    default: return 0;
    }
}

// Takes an explicit length, so it can draw a line in the middle of a longer text. The current
// colour starts afresh on each call: a colour code opened on one wrapped line does not carry over
// to the next.
int32_t DrawLine(const DrawTarget& t, const char16_t* text, size_t len, int32_t x, int32_t y, uint16_t colour,
                 bool codes) {
    const bool wide = PixelFormat::Is565();
    uint16_t current = colour;
    int32_t px = x;
    for (size_t i = 0; i < len; ++i) {
        const char16_t c = text[i];
        if (codes && c == u'^') {
            if (const int32_t hidden = UnicodeColourCode(text, len, i, colour, current, wide)) {
                // The loop's own increment accounts for the last hidden character, hence the minus
                // one.
                i += size_t(hidden - 1);
                continue;
            }
        }
        px = DrawChar(t, c, px, y, current, g.softEdge, g.softEdge);
    }
    return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// State

int32_t LoadUnicodeFont() {
    for (int32_t i = 0; i < 3; ++i) {
        // Fonts already present are kept, so data supplied through UnicodeSetFontData is not
        // replaced by a file.
        if (g.fonts[i].data) continue;
        char name[32];
        if (i == 0)
            std::snprintf(name, sizeof(name), "unifont.mul");
        else
            std::snprintf(name, sizeof(name), "unifont%d.mul", i);
        std::string path = std::string(FileManager::getHDPath()) + name;
        // This handle is closed without being read; the glyph bytes come from the mapping made of
        // the full path below.
        FILE* f = FileManager::open(name, "rb");
        if (!f) {
            g.loaded = true;
            QXReport::fatal("LoadUnicodeFont(): cannot open file '%s'.\n", path.c_str());
        }
        FileManager::close(f);
        auto map = std::make_unique<CMMF>(path.c_str());
        const uint8_t* base = map->Open(true);
        if (!base) {
            g.loaded = true;
            QXReport::fatal("LoadUnicodeFont(): cannot open file '%s'.\n", path.c_str());
        }
        if (static_cast<size_t>(map->size()) < kOffsetTableBytes) {
            // Too short to hold the offset table: the font has no glyphs.
            QXReport::error("LoadUnicodeFont(): '%s' is too short (%d bytes); no glyphs used.\n", path.c_str(),
                            static_cast<int>(map->size()));
            continue;
        }
        g.fonts[i] = FontData{base, static_cast<size_t>(map->size())};
        // Ownership passes to the global state, which keeps base valid. Without this the mapping
        // would be destroyed at the end of the loop body and the view above would dangle.
        g.mapped[i] = std::move(map);
        ++g.fontChanges;
    }
    g.loaded = true;
    return 1;
}

bool UnicodeFontsLoaded() { return g.loaded; }

// Replaces one font with the caller's bytes, which are not copied and must stay alive while the
// font is in use. Null or too short data removes the font instead.
void UnicodeSetFontData(int32_t font, const uint8_t* data, size_t size) {
    if (font < 0 || font > 2) return;
    // Counted even when the same pointer is passed again, since the bytes behind it may have
    // changed.
    ++g.fontChanges;
    g.mapped[font].reset();
    if (!data || size < kOffsetTableBytes) {
        g.fonts[font] = FontData{};
    } else {
        g.fonts[font] = FontData{data, size};
        // Stops EnsureLoaded from reading the files later, so a caller who supplies only font 1 or
        // 2 has no font 0 and drawing returns 0.
        g.loaded = true;
    }
    if (!Mapped(g.font)) g.font = 0;
}

// Back to the initial state, with the files to be loaded again on the next use. Views and mappings
// go together, since a view must not outlive its mapping.
void UnicodeResetFonts() {
    ++g.fontChanges;
    for (int i = 0; i < 3; ++i) {
        g.fonts[i] = FontData{};
        g.mapped[i].reset();
    }
    g.loaded = false;
    g.font = g.style = g.savedFont = g.savedStyle = 0;
    g.spaceWidth = 8;
    g.softEdge = false;
    g.colourCodes = false;
}

// Drops the remembered lines but keeps their storage for the next text.
void UnicodeForgetLaidOutText() { g_wrapMemo.valid = false; }

int32_t UnicodeGetFont() { return g.font; }
void UnicodeSetFont(int32_t font) { g.font = Mapped(font) ? font : 0; }

// Saves the current font and style, then lets the style choose the font, overriding
// UnicodeSetFont. A second call before UnicodeRestoreStyle overwrites the saved pair, so calls do
// not nest. Fonts should be loaded first: until then each choice falls back to 0, and loading does
// not choose again.
int32_t UnicodeSetStyle(int32_t style) {
    g.savedFont = g.font;
    g.savedStyle = g.style;
    g.style = style;
    g.font = FontForStyle(style);
    return 0;
}

// The saved font is checked again because it may have been removed in the meantime. The saved pair
// is kept, so restoring twice gives the same state.
void UnicodeRestoreStyle() {
    g.font = Mapped(g.savedFont) ? g.savedFont : 0;
    g.style = g.savedStyle;
}

int32_t UnicodeGetStyle() { return g.style; }
bool UnicodeStyleIsItalic() { return Italic(); }
bool UnicodeStyleIsBold() { return Bold(); }
bool UnicodeStyleIsUnderlined() { return Underlined(); }
bool UnicodeStyleFlag14() { return (g.style & 0x4000) != 0; }
bool UnicodeStyleFlag15() { return (g.style & 0x8000) != 0; }
int32_t UnicodeGetSpaceWidth() { return g.spaceWidth; }

void UnicodeSetSpaceWidth(int32_t width) {
    // The warning does not reject the value: it is stored either way.
    if (width <= 0 || width > 20)
        qxp::ShowMessageBox("Unreasonable width of space character.", "UnicodeSetSpaceWidth()",
                            qxp::MessageBoxIcon::Warning);
    g.spaceWidth = width;
}

void UnicodeSetAntiAlias(bool on) { g.softEdge = on; }
bool UnicodeGetShadow() { return g.softEdge; }
void UnicodeSetColorCodes(bool on) { g.colourCodes = on; }

int32_t UnicodeColourCode(const char16_t* text, size_t length, size_t i, uint16_t start, uint16_t& current, bool wide) {
    // Returns how many characters to hide, 0 when the caret is to be drawn. A caret that is the
    // last character has no code letter and is drawn.
    if (text == nullptr || i + 1 >= length || text[i] != u'^') return 0;
    const char next = static_cast<char>(text[i + 1] & 0xff);
    // Text already in the highlight colour reads its codes as ordinary characters.
    if (current != HueManager::GetEntry(53).colors[30]) {
        if (next == 'n') {
            current = start;
            return 2;
        }
        if (const uint16_t v = CodeColour(next, wide)) current = v;
    }
    // Codes are hidden only while the colour differs from the starting one. An unknown letter
    // after a caret is therefore drawn in plain text but hidden inside a coloured stretch, and a
    // code that names the starting colour itself stays visible.
    return current != start ? 2 : 0;
}
bool UnicodeColorCodes() { return g.colourCodes; }

// ---------------------------------------------------------------------------------------
// Glyphs and measuring

const uint8_t* UnicodeGetGlyph(char16_t c, int32_t* xOffset, int32_t* yOffset, int32_t* width, int32_t* height) {
    // A space reports its width but has no rows, and a character without a glyph reports zeros, so
    // null rows alone do not mean that the character is missing. The returned pointer lasts as
    // long as the font's data.
    int32_t xo = 0, yo = 0, w = 0, h = 0;
    const uint8_t* rows = nullptr;
    if (c == u' ') {
        w = g.spaceWidth;
    } else if (EnsureLoaded()) {
        Glyph gl;
        if (FindGlyph(c, &gl)) {
            xo = gl.xOffset;
            yo = gl.yOffset;
            w = gl.width;
            h = gl.height;
            rows = gl.rows;
        }
    }
    if (xOffset) *xOffset = xo;
    if (yOffset) *yOffset = yo;
    if (width) *width = w;
    if (height) *height = h;
    return rows;
}

bool UnicodeHasGlyph(char16_t c) {
    if (c == u' ') return true;
    Glyph gl;
    return EnsureLoaded() && FindGlyph(c, &gl);
}

int32_t UnicodeCharWidth(char16_t c) {
    EnsureLoaded();
    return CharWidth(c);
}

int32_t UnicodeStringWidth(const char16_t* text) {
    if (!text) return 0;
    EnsureLoaded();
    return static_cast<int32_t>(CharsWidth(text, SIZE_MAX));
}

int32_t UnicodeCharsWidth(int32_t count, const char16_t* text) {
    if (!text || count <= 0) return 0;
    EnsureLoaded();
    return static_cast<int32_t>(CharsWidth(text, size_t(count)));
}

void UnicodeCalcInfo(const char16_t* text, int32_t* width, int32_t* height, int32_t* third) {
    // Line feeds are not honoured here: the text is measured as one line. UnicodeCalcInfoWrapped
    // handles several.
    if (height) *height = kUnicodeLineHeight;
    if (third) *third = 0;
    if (!text) {
        QXReport::error("UnicodeCalcInfo: text == 0. code may have crashed. setting width to 0.\n");
        if (width) *width = 0;
        return;
    }
    EnsureLoaded();
    if (width) *width = static_cast<int32_t>(InfoWidth(text, SIZE_MAX));
}

// Returns the index of the last character that belongs on this line, -1 if the line is empty
// because it starts with a line break, or -2 if the rest goes on one line. With all characters 8
// wide, "abc def" at width 40 reaches 48 at the "e" and goes back to the candidate 2, the "c".
int32_t UnicodeFindLineBreak(const char16_t* text, int32_t width) {
    if (!text) return -2;
    EnsureLoaded();
    int64_t sum = 0;
    int32_t candidate = -1;
    for (int32_t i = 0; text[i]; ++i) {
        char16_t c = text[i];
        // Tested before the width, so a space that itself overflows still ends the line after the
        // word before it. A break after the first character is not a candidate: "a bcd" at width
        // 32, 8 per character, splits as "a bc" and "d".
        if (i > 1 && (c == u' ' || CanBreakBetween(text[i - 1], c))) candidate = i - 1;
        if (c == 10 || c == 13) return i - 1;
        sum += CharWidth(c);
        if (sum > width) {
            if (candidate >= 0) return candidate;
            // When even the first character is too wide the rest is left on one line; returning an
            // empty line here would make BreakLines repeat without moving on.
            return i == 0 ? -2 : i - 1;
        }
    }
    return -2;
}

void UnicodeCalcInfoWrapped(const char16_t* text, int32_t width, int32_t* widest, int32_t* height, int32_t* third) {
    // Null leaves the outputs untouched, unlike UnicodeCalcInfo, which writes them.
    if (!text) return;
    EnsureLoaded();
    int64_t maxW = 0;
    const std::vector<Line>& lines = WrapLines(text, width);
    for (const Line& l : lines) maxW = std::max(maxW, InfoWidth(text + l.start, l.length));
    if (widest) *widest = static_cast<int32_t>(maxW);
    if (height) *height = kUnicodeLineHeight * static_cast<int32_t>(lines.size());
    if (third) *third = 0;
}

int32_t UnicodeCharsThatFit(const char16_t* text, int32_t width) {
    if (!text) return 0;
    EnsureLoaded();
    int32_t remaining = width, n = 0;
    for (; text[n]; ++n) {
        int32_t w = CharWidth(text[n]);
        // A character that would exactly use up the width does not fit: with 8 per character and
        // width 24, two are counted.
        if (w >= remaining) break;
        remaining -= w;
    }
    return n;
}

void UnicodeGetCharPos(int32_t index, const char16_t* text, int32_t width, int32_t* x, int32_t* y) {
    if (x) *x = 0;
    if (y) *y = 0;
    if (!text) return;
    EnsureLoaded();
    const std::vector<Line>& lines = WrapLines(text, width);
    for (size_t n = 0; n < lines.size(); ++n) {
        const Line& l = lines[n];
        bool last = n + 1 == lines.size();
        int64_t k = index;
        // The last line also accepts indices past its end, which gives the caret position after
        // the final character. An index on a skipped break character matches no line and leaves
        // (0, 0).
        if ((k >= int64_t(l.start) && k < int64_t(l.start + l.length)) || (last && k >= int64_t(l.start))) {
            size_t before = std::min<size_t>(size_t(k - int64_t(l.start)), l.length);
            if (x) *x = static_cast<int32_t>(CharsWidth(text + l.start, before));
            if (y) *y = kUnicodeLineHeight * static_cast<int32_t>(n);
            return;
        }
    }
}

int32_t UnicodeCharIndexAtPoint(const char16_t* text, int32_t width, int32_t x, int32_t y) {
    if (!text) return 0;
    int32_t len = static_cast<int32_t>(Length(text));
    // Walks back from the end to the first position that is neither right of nor below the point.
    // In "abc" at 8 per character the positions are 0, 8, 16 and 24, so x = 17 gives 2. The
    // repeated lookups share the remembered lines, so the text is broken just once.
    for (int32_t k = len; k >= 0; --k) {
        int32_t px = 0, py = 0;
        UnicodeGetCharPos(k, text, width, &px, &py);
        if (x >= px && y >= py) return k;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Drawing

int32_t UnicodeDrawText(uint16_t* dst, int32_t pitch, const char16_t* text, int32_t x, int32_t y, uint16_t colour,
                        const ScreenRect& clip) {
    if (!EnsureLoaded()) return 0;
    if (!text || !dst) return 1;
    textrec::RunScope run(dst, pitch, clip, std::u16string_view(text), colour);
    return DrawLine(MakeTarget(dst, pitch, clip), text, Length(text), x, y, colour, g.colourCodes);
}

int32_t UnicodeDrawTextSelected(uint16_t* dst, int32_t pitch, const char16_t* text, int32_t x, int32_t y,
                                uint16_t colour, const ScreenRect& clip, uint16_t selectionColour, int32_t first,
                                int32_t last) {
    if (!EnsureLoaded()) return 0;
    if (!text || !dst) return 1;
    textrec::RunScope run(dst, pitch, clip, std::u16string_view(text), colour);
    DrawTarget t = MakeTarget(dst, pitch, clip);
    int32_t px = x;
    for (int32_t i = 0; text[i]; ++i) {
        // Both ends of the selection are included, and first greater than last selects nothing.
        // Colour codes are not interpreted here: a caret is drawn like other characters.
        uint16_t c = (i >= first && i <= last) ? selectionColour : colour;
        px = DrawChar(t, text[i], px, y, c, g.softEdge, g.softEdge);
    }
    return 1;
}

int32_t UnicodeDrawTextEllipsis(uint16_t* dst, int32_t pitch, const char16_t* text, int32_t x, int32_t y,
                                uint16_t colour, const ScreenRect& clip) {
    if (!EnsureLoaded()) return 0;
    if (!text || !dst) return 1;
    int64_t total = CharsWidth(text, SIZE_MAX);
    // Text that fits goes through the ordinary path, with colour codes and soft edge; the
    // shortened form below uses neither.
    if (int64_t(clip.right) - x >= total) return UnicodeDrawText(dst, pitch, text, x, y, colour, clip);
    textrec::RunScope run(dst, pitch, clip, std::u16string_view(text), colour);
    DrawTarget t = MakeTarget(dst, pitch, clip);
    const int64_t dots = CharsWidth(u"...", 3);
    int32_t px = x;
    for (int32_t i = 0; text[i]; ++i) {
        char16_t c = text[i];
        int32_t xo = 0, w = 0;
        Glyph gl;
        if (c == u' ') {
            w = g.spaceWidth;
        } else if (FindGlyph(c, &gl)) {
            xo = gl.xOffset;
            w = gl.width;
        }
        // Room for the dots is kept before each character. With the right edge at 100, dots 9
        // wide, x offset 1 and width 6, a character at 84 ends at exactly 100 and is drawn, while
        // one at 85 gives 101 and is replaced by the dots.
        if (int64_t(px) + xo + w + dots > clip.right) {
            textrec::Cut();
            for (int d = 0; d < 3; ++d) px = DrawChar(t, u'.', px, y, colour, false, false);
            return 1;
        }
        if (c == u' ' || gl.rows || gl.width || gl.height) {
            DrawChar(t, c, px, y, colour, false, false);
        }
        // Uses its own sum instead of DrawChar's result, so a character without a glyph still
        // moves the pen.
        px += xo + w + 1 + StyleExtra();
    }
    return 1;
}

int32_t UnicodeDrawTextWrapped(uint16_t* dst, int32_t width, int32_t pitch, const char16_t* text, int32_t x, int32_t y,
                               uint16_t colour, const ScreenRect& clip, TextAlign align) {
    if (!EnsureLoaded()) return 0;
    if (!text || !dst) return 1;
    textrec::RunScope paragraph(dst, pitch, clip, std::u16string_view(text), colour);
    paragraph.NarrowBox(ScreenRect{x, clip.top, x + width, clip.bottom});
    const DrawTarget target = MakeTarget(dst, pitch, clip);
    // Drawing breaks no text, so the lines stay put while they are drawn. Each is drawn in
    // place, as UnicodeDrawText draws a text of its own: a line never holds the text's end,
    // so its length is where it stops.
    const std::vector<Line>& lines = WrapLines(text, width);
    for (size_t n = 0; n < lines.size(); ++n) {
        const Line& l = lines[n];
        const char16_t* line = text + l.start;
        int32_t lx = x;
        // A 61-pixel line in a width of 100 starts (100 - 61) / 2 = 19 pixels in. A line wider
        // than the width gets a negative offset and starts left of x.
        if (align == TextAlign::Centre) lx = x + (width - static_cast<int32_t>(InfoWidth(line, l.length))) / 2;
        textrec::RunScope run(dst, pitch, clip, std::u16string_view(line, l.length), colour);
        DrawLine(target, line, l.length, lx, y + kUnicodeLineHeight * static_cast<int32_t>(n), colour, g.colourCodes);
    }
    return 1;
}

int32_t UnicodeDrawTextWrappedSelected(uint16_t* dst, int32_t width, int32_t pitch, const char16_t* text, int32_t x,
                                       int32_t y, uint16_t colour, const ScreenRect& clip, uint16_t selectionColour,
                                       int32_t first, int32_t last) {
    if (!EnsureLoaded()) return 0;
    if (!text || !dst) return 1;
    textrec::RunScope paragraph(dst, pitch, clip, std::u16string_view(text), colour);
    paragraph.NarrowBox(ScreenRect{x, clip.top, x + width, clip.bottom});
    // Drawing breaks no text, so the lines stay put while they are drawn.
    const std::vector<Line>& lines = WrapLines(text, width);
    std::u16string line;
    for (size_t n = 0; n < lines.size(); ++n) {
        // Copied because UnicodeDrawTextSelected reads up to a terminator, which a line inside the
        // text does not have.
        line.assign(text + lines[n].start, lines[n].length);
        int32_t consumed = static_cast<int32_t>(lines[n].start);
        // The selection is moved into the line's own indices: 12 to 15 becomes 2 to 5 on a line
        // starting at 10, and -4 to -1, selecting nothing, on one starting at 16.
        UnicodeDrawTextSelected(dst, pitch, line.c_str(), x, y + kUnicodeLineHeight * static_cast<int32_t>(n), colour,
                                clip, selectionColour, first - consumed, last - consumed);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------
// HTML colour values

int32_t ParseColorName(const char16_t* text) {
    struct Named {
        const char* name;
        int32_t colour;
    };
    // Values are 5-5-5 whatever the screen's format, and none is 0. No name begins with another
    // one, which the prefix matching below relies on; a new name that broke this would make the
    // order matter.
    static constexpr Named kNames[] = {
        {"BLACK", 0x0001},    {"RED", 0x7c00},        {"LIME", 0x03e0},  {"BLUE", 0x001f},        {"YELLOW", 0x7fe0},
        {"MAGENTA", 0x7c1f},  {"FUCHSIA", 0x7c1f},    {"CYAN", 0x03ff},  {"AQUA", 0x03ff},        {"WHITE", 0x7bde},
        {"DARKRED", 0x3c00},  {"MAROON", 0x3c00},     {"GREEN", 0x01e0}, {"DARKGREEN", 0x0168},   {"DARKBLUE", 0x000f},
        {"NAVY", 0x000f},     {"DARKYELLOW", 0x3de0}, {"OLIVE", 0x3de0}, {"DARKMAGENTA", 0x3c0f}, {"PURPLE", 0x3c0f},
        {"DARKCYAN", 0x01ef}, {"TEAL", 0x01ef},       {"GRAY", 0x3def},  {"GREY", 0x3def},
    };
    if (!text) return -1;
    auto upper = [](char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; };
    for (const Named& n : kNames) {
        size_t i = 0;
        while (n.name[i] && text[i] && upper(text[i]) == char16_t(n.name[i])) ++i;
        // A match needs only the whole name at the start of the text; what follows it is ignored.
        if (!n.name[i]) return n.colour;
    }
    return -1;
}

// Handles "#rrggbb" and decimal numbers; names are left to ParseColorName and give -1 here. Hex
// channels lose their low three bits: #FF8000 has red 31, green 16 and blue 0, giving 0x7e00. A
// decimal number is returned as it stands, without conversion.
int32_t ParseColorValue(const char16_t* text) {
    if (!text) return -1;
    if (text[0] == u'#') {
        uint32_t v = static_cast<uint32_t>(WideHexToInt(text + 1));
        uint32_t r = (v >> 16) & 0xff, gr = (v >> 8) & 0xff, b = v & 0xff;
        return static_cast<int32_t>(((r >> 3) << 10) | ((gr >> 3) << 5) | (b >> 3));
    }
    if (text[0] >= u'0' && text[0] <= u'9') return WideToInt(text);
    return -1;
}

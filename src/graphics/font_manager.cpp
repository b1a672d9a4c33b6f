#include "graphics/font_manager.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/qx_report.h"
#include "core/running_managers.h"
#include "core/verdata.h"
#include "graphics/hue_manager.h"
#include "graphics/install_file.h"
#include "graphics/le_bytes.h"
#include "graphics/pixel_format.h"
#include "graphics/span_ops.h"
#include "graphics/text_record.h"
#include "platform/message_box.h"

// ---------------------------------------------------------------------------------------
// CFont

bool CFont::Load(const uint8_t* data, size_t size, size_t* consumed) {
    size_t pos = 0;
    for (int32_t i = 0; i < kGlyphCount; ++i) {
        if (!data || pos + 3 > size) return false;
        uint8_t w = data[pos], h = data[pos + 1], baseline = data[pos + 2];
        pos += 3;
        size_t bytes = 2u * w * h;
        if (pos + bytes > size) return false;
        Glyph& g = glyphs_[i];
        g.width = w;
        g.height = h;
        g.pixels.resize(static_cast<size_t>(w) * h);
        for (size_t k = 0; k < g.pixels.size(); ++k) g.pixels[k] = qxgfx::LoadU16(data + pos + 2 * k);
        g.ink.assign(h, std::pair<uint8_t, uint8_t>{0, 0});
        for (size_t r = 0; r < h; ++r) {
            const uint16_t* row = g.pixels.data() + r * w;
            size_t first = 0, end = w;
            while (first < end && row[first] == 0) ++first;
            while (end > first && row[end - 1] == 0) --end;
            g.ink[r] = {uint8_t(first), uint8_t(end)};
        }
        baselines_[i] = baseline;
        pos += bytes;
    }
    if (consumed) *consumed = pos;
    return true;
}

const CFont::Glyph* CFont::GetGlyph(int32_t c) const {
    if (c < kFirstChar || c >= kFirstChar + kGlyphCount) return nullptr;
    return &glyphs_[c - kFirstChar];
}

int32_t CFont::Baseline(int32_t c) const {
    if (c < kFirstChar || c >= kFirstChar + kGlyphCount) return 0;
    return baselines_[c - kFirstChar];
}

namespace {

bool g_shadedFonts = false;

inline bool IsGreyPixel(uint16_t p) { return (p >> 5) == (p & 0x3ff); }

}  // namespace

int32_t CFont::DrawGlyph(int32_t x, int32_t y, int32_t hue, int32_t c, uint16_t* dst, int32_t pitch,
                         const ScreenRect& clipIn) const {
    const Glyph* g = GetGlyph(c);
    if (!g || g->width == 0 || !dst) return 0;
    // The clip never reaches outside the destination's columns or above its first row.
    ScreenRect clip = clipIn.Intersect(ScreenRect{0, 0, pitch, INT_MAX});
    const int32_t w = g->width, h = g->height;
    const int32_t ty = y + Baseline(c) - h + 1;
    const bool recording = textrec::On();
    if (recording) textrec::Glyph(x, ty, x + w, ty + h);
    if (x < clip.left || int64_t(x) + w - 1 >= clip.right) {
        if (recording) textrec::Cut();
        return 0;
    }
    int32_t first = ty < clip.top ? clip.top - ty : 0;
    int32_t last = static_cast<int32_t>(std::min<int64_t>(h - 1, int64_t(clip.bottom) - ty - 1));
    if (recording && (first > 0 || last < h - 1)) textrec::Cut();
    const HueEntry& entry = HueManager::GetHue(hue);
    const bool to565 = PixelFormat::Is565();
    // A full hue colours through the span ramp (the index stays set for the drawing after).
    const uint16_t* ramp = nullptr;
    if (!g_shadedFonts && hue != 0 && !partialHue && first <= last) {
        SpanHueIndex = hue - 1;
        ramp = SpanHueRamp();
    }
    for (int32_t r = first; r <= last; ++r) {
        // Only the row's inked columns: every branch below leaves a zero pixel's target alone.
        const int32_t from = g->ink[size_t(r)].first, to = g->ink[size_t(r)].second;
        if (from >= to) continue;
        const uint16_t* src = g->pixels.data() + static_cast<size_t>(r) * w + from;
        uint16_t* out = dst + static_cast<intptr_t>(ty + r) * pitch + x + from;
        const int32_t n = to - from;
        if (g_shadedFonts) {
            int32_t u = (r - first + 1) / 2;
            for (int32_t i = 0; i < n; ++i) {
                uint16_t s = src[i];
                if (!s) continue;
                int32_t cr = std::max(((s >> 10) & 31) - u, 1);
                int32_t cg = std::max(((s >> 5) & 31) - u, 1);
                int32_t cb = std::max((s & 31) - u, 1);
                uint16_t v = static_cast<uint16_t>((cr << 10) | (cg << 5) | cb);
                if (hue != 0 && (!partialHue || IsGreyPixel(v))) v = entry.colors[cr];
                out[i] = v;
            }
        } else if (hue == 0) {
            // Glyph rows are a few pixels: copied here rather than through a span call each.
            for (int32_t i = 0; i < n; ++i)
                if (src[i]) out[i] = src[i];
        } else if (partialHue) {
            CopyRowPartialHue(out, src, n, entry);
        } else {
            for (int32_t i = 0; i < n; ++i)
                if (src[i]) out[i] = ramp[(src[i] >> 10) & 31];
        }
        if (to565)
            for (int32_t i = 0; i < n; ++i)
                if (src[i]) out[i] = PixelFormat::To565(out[i]);
        if (recording)
            for (int32_t i = 0; i < n; ++i)
                if (src[i]) textrec::Pixel(out + i, out[i]);
    }
    return w;
}

void CopyRowPartialHue(uint16_t* dst, const uint16_t* src, int32_t count, const HueEntry& hue) {
    for (int32_t i = 0; i < count; ++i) {
        uint16_t s = src[i];
        if (!s) continue;
        dst[i] = IsGreyPixel(s) ? hue.colors[(s >> 10) & 31] : s;
    }
}

// ---------------------------------------------------------------------------------------
// Font table

namespace {

std::unique_ptr<CFont> g_fonts[FontManager::kFontCount];
// One report per font number (plus one for numbers out of range) for drawing with a font
// that is not loaded; drawing goes on every frame and must not flood the log.
bool g_missingReported[FontManager::kFontCount + 1] = {};

void ReportMissingFont(const char* who, int32_t font) {
    int32_t slot = (font >= 0 && font < FontManager::kFontCount) ? font : FontManager::kFontCount;
    if (g_missingReported[slot]) return;
    g_missingReported[slot] = true;
    QXReport::error("%s: Missing Font! (font %d)\n", who, font);
    qxp::ShowMessageBox("Missing Font!", "Error", qxp::MessageBoxIcon::Error);
}

const CFont* Font(int32_t font) {
    if (font < 0 || font >= FontManager::kFontCount) return nullptr;
    return g_fonts[font].get();
}

// The wrap routines read characters as signed bytes, so codes 128..255 measure 0 there.
int32_t WrapWidth(const CFont* f, char c) {
    int32_t code = static_cast<signed char>(c);
    const CFont::Glyph* g = f->GetGlyph(code);
    return g ? g->width : 0;
}

// Bumped whenever the font table changes, so a layout worked out with the old fonts is not
// taken for one of the new.
uint64_t g_fontChanges = 0;

// Text that wraps or is cut is read up to its first 255 characters; texts of 256 bytes or
// more (terminator included) are reported, as drawn texts always were. Returns the length read.
size_t WorkLength(const char* text, const char* who) {
    size_t len = std::strlen(text);
    if (len + 1 >= 256) {
        QXReport::message("FontManager::%s - OVERFLOW: msg is %d bytes\n", who, static_cast<int>(len + 1));
        len = 255;
    }
    return len;
}

// One wrapped line: `indent` spaces put in front of it, then `length` characters of the text
// from `start`; its extent as GetStringExtent measures the whole line.
struct WrappedLine {
    int32_t indent = 0;
    size_t start = 0;
    size_t length = 0;
    int32_t width = 0, height = 0, top = 0;
};

// The last text broken into lines. A text is most often measured and then drawn (a speech
// text, a journal line): the drawing takes the lines the measuring found. One entry; the
// next text that differs replaces it, reusing its storage.
//
// Greedy breaking gives the same lines at every width from the widest line's break width (the
// sum the breaking compares, `fits`) up to the width they were broken at: a line that fits
// overflows no earlier, and a narrower width overflows no later, so each line ends at the same
// space or character. A text is drawn at the width its measuring found, so the lines are kept
// for that whole range.
struct WrapLayout {
    bool valid = false;
    std::string text;
    int32_t font = 0;
    int32_t indent = 0;
    uint64_t fontChanges = 0;
    int32_t brokenAt = 0;  // the width the lines were broken at
    int64_t fits = 0;      // the widest line's sum of break widths
    std::vector<WrappedLine> lines;

    bool Holds(std::string_view t, int32_t fontNumber, int32_t width, int32_t ind) const {
        if (!valid || font != fontNumber || indent != ind || fontChanges != g_fontChanges) return false;
        if (width != brokenAt && (width > brokenAt || width < fits)) return false;
        return text == t;
    }
} g_layout;

struct LineBreak {
    bool last;   // the remaining text is the last line
    size_t end;  // index of the line's last character in the remaining text (when not last)
};

// The character at position i of the remaining text: `prefix` indent spaces, then the text
// from `start`.
inline char RemainingAt(std::string_view text, size_t start, size_t prefix, size_t i) {
    return i < prefix ? ' ' : text[start + i - prefix];
}

// Line breaking on the remaining text R (prefix spaces, then text from start; `size` its
// length). A broken line always takes at least one character that is not part of the indent,
// so wrapping with an indent always makes progress.
LineBreak BreakLine(const CFont* f, std::string_view text, size_t start, size_t prefix, int32_t width) {
    const size_t size = prefix + (text.size() - start);
    int64_t sum = 0;
    int64_t candidate = -1;
    for (size_t i = 0; i < size; ++i) {
        const char c = RemainingAt(text, start, prefix, i);
        if (c == ' ' && i > 1) candidate = int64_t(i) - 1;
        sum += WrapWidth(f, c);
        if (sum > width) {
            if (i == 0 || size <= prefix) return LineBreak{true, 0};
            size_t end = candidate >= 0 ? size_t(candidate) : i - 1;
            if (end < prefix) end = prefix;
            return LineBreak{false, end};
        }
    }
    return LineBreak{true, 0};
}

// The extent of a line as GetStringExtent measures it, and the sum its breaking compared.
void MeasureLine(const CFont* f, std::string_view text, WrappedLine& line, int64_t& breakSum) {
    int32_t w = 0, a = 0, b = 0;
    int64_t sum = 0;
    auto add = [&](char ch) {
        sum += WrapWidth(f, ch);
        const int32_t c = static_cast<uint8_t>(ch);
        const CFont::Glyph* g = f->GetGlyph(c);
        if (!g) return;
        w += g->width;
        a = std::max(a, int32_t(g->height) - f->Baseline(c));
        b = std::max(b, f->Baseline(c));
    };
    for (int32_t i = 0; i < line.indent; ++i) add(' ');
    for (size_t i = 0; i < line.length; ++i) add(text[line.start + i]);
    line.width = w;
    line.height = a + b;
    line.top = a - 1;
    breakSum = sum;
}

// The wrapped lines of `text` (already cut to its work length). `indent` spaces precede every
// line after the first; a line's start counts only the characters of the text. The lines stay
// valid until the next call.
const WrapLayout& LayOut(const CFont* f, int32_t font, std::string_view text, int32_t width, int32_t indent) {
    indent = std::clamp(indent, 0, 1024);
    if (g_layout.Holds(text, font, width, indent)) return g_layout;
    WrapLayout& l = g_layout;
    if (l.lines.capacity() == 0) {
        // Room for the longest text at once: the entry never grows again.
        l.text.reserve(256);
        l.lines.reserve(257);
    }
    l.valid = false;
    l.lines.clear();
    l.fits = 0;
    size_t prefix = 0;
    size_t start = 0;
    for (;;) {
        const LineBreak br = BreakLine(f, text, start, prefix, width);
        WrappedLine line;
        line.indent = int32_t(prefix);
        line.start = start;
        // A broken line holds every indent space (its end is never inside the indent).
        line.length = br.last ? text.size() - start : br.end + 1 - prefix;
        int64_t sum = 0;
        MeasureLine(f, text, line, sum);
        l.fits = std::max(l.fits, sum);
        l.lines.push_back(line);
        if (br.last) break;
        size_t next = br.end + 1;
        if (next < prefix + (text.size() - start) && RemainingAt(text, start, prefix, next) == ' ') ++next;
        start += next - prefix;
        prefix = size_t(indent);
    }
    l.text.assign(text);
    l.font = font;
    l.indent = indent;
    l.fontChanges = g_fontChanges;
    l.brokenAt = width;
    l.valid = true;
    return l;
}

// The line as drawn text, for the text record: a view of the text, or the indent spaces and
// the text in `spaced`.
std::string_view LineText(std::string_view text, const WrappedLine& line, std::string& spaced) {
    if (line.indent == 0) return text.substr(line.start, line.length);
    spaced.assign(size_t(line.indent), ' ');
    spaced.append(text.substr(line.start, line.length));
    return spaced;
}

}  // namespace

void FontManager::startup() {
    QXReport::print("FontManager::startup: starting...\n");
    for (auto& f : g_fonts) f.reset();
    ++g_fontChanges;
    std::fill(std::begin(g_missingReported), std::end(g_missingReported), false);
    LoadFonts();
    SetPartialHueFlags();
    QXReport::print("FontManager::startup: started.\n");
    RunningManagers::Mark("FontManager");
}

void FontManager::shutdown() {
    QXReport::print("FontManager::shutdown: stopping...\n");
    for (auto& f : g_fonts) {
        if (!f) continue;
        QXReport::print("CFont::~CFont()\n");
        f.reset();
    }
    ++g_fontChanges;
    std::fill(std::begin(g_missingReported), std::end(g_missingReported), false);
    QXReport::print("FontManager::shutdown: stopped.\n");
    RunningManagers::Unmark("FontManager");
}

void FontManager::LoadFonts() {
    std::vector<uint8_t> bytes;
    std::string path;
    if (!qxgfx::ReadInstallFile("fonts.mul", &bytes, &path))
        QXReport::fatal("FontManager::LoadFonts: cannot open '%s'.\n", "fonts.mul");
    LoadFontsFromBytes(bytes.data(), bytes.size());
}

int32_t FontManager::LoadFontsFromBytes(const uint8_t* data, size_t size) {
    for (auto& f : g_fonts) f.reset();
    ++g_fontChanges;
    if (!data) size = 0;
    size_t pos = 0;
    int32_t loaded = 0;
    for (int32_t n = 0; n < kFontCount && pos < size; ++n) {
        uint8_t header = data[pos++];
        if (header == 0) continue;
        QXReport::message("CFont::CFont(): begin.\n");
        auto font = std::make_unique<CFont>();
        size_t used = 0;
        if (!font->Load(data + pos, size - pos, &used)) {
            QXReport::error("FontManager::LoadFonts: font %d is cut off by the end of fonts.mul; not loaded.\n", n);
            break;
        }
        pos += used;
        g_fonts[n] = std::move(font);
        ++g_fontChanges;
        ++loaded;
    }
    return loaded;
}

bool FontManager::ReplaceFont(int32_t font, const uint8_t* data, size_t size) {
    if (font < 0 || font >= kFontCount) return false;
    auto f = std::make_unique<CFont>();
    if (!f->Load(data, size, nullptr)) {
        QXReport::error("FontManager::ReplaceFont: patch for font %d is cut off; ignored.\n", font);
        return false;
    }
    g_fonts[font] = std::move(f);
    ++g_fontChanges;
    return true;
}

int32_t FontManager::ApplyVersionPatches() {
    int32_t n = 0;
    for (const auto& [font, patch] : VersionPatches::fontPatches()) {
        std::vector<uint8_t> bytes;
        for (const VersionPatches::FontGlyph& g : patch.glyphs) {
            bytes.push_back(g.width);
            bytes.push_back(g.height);
            bytes.push_back(g.baseline);
            for (size_t k = 0; k < size_t(g.width) * g.height; ++k) {
                uint16_t p = k < g.pixels.size() ? g.pixels[k] : 0;
                bytes.push_back(static_cast<uint8_t>(p));
                bytes.push_back(static_cast<uint8_t>(p >> 8));
            }
        }
        if (ReplaceFont(font, bytes.data(), bytes.size())) ++n;
    }
    return n;
}

void FontManager::SetPartialHueFlags() {
    static constexpr int32_t kPartial[9] = {1, 1, 1, 1, 0, 0, 0, 1, 0};
    for (int32_t i = 0; i < 9; ++i)
        if (g_fonts[i]) g_fonts[i]->partialHue = kPartial[i];
}

bool FontManager::IsFontLoaded(int32_t font) { return Font(font) != nullptr; }
const CFont* FontManager::GetFont(int32_t font) { return Font(font); }

bool FontManager::HasGlyph(int32_t font, int32_t c) { return GetGlyphWidth(font, c) != 0; }

int32_t FontManager::GetGlyphWidth(int32_t font, int32_t c) {
    const CFont* f = Font(font);
    if (!f) return 0;
    const CFont::Glyph* g = f->GetGlyph(c);
    return g ? g->width : 0;
}

int32_t FontManager::GetStringWidth(int32_t font, int32_t count, const char* text) {
    const CFont* f = Font(font);
    if (!f || !text) return 0;
    int32_t w = 0;
    for (int32_t i = 0; i < count && text[i]; ++i) w += WrapWidth(f, text[i]);
    return w;
}

int32_t FontManager::GetStringExtent(int32_t font, const char* text, int32_t* width, int32_t* height,
                                     int32_t* topOffset) {
    const CFont* f = Font(font);
    if (!f) return 0;
    int32_t w = 0, a = 0, b = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        int32_t c = static_cast<uint8_t>(*p);
        const CFont::Glyph* g = f->GetGlyph(c);
        if (!g) continue;
        w += g->width;
        a = std::max(a, int32_t(g->height) - f->Baseline(c));
        b = std::max(b, f->Baseline(c));
    }
    if (width) *width = w;
    if (height) *height = a + b;
    if (topOffset) *topOffset = a - 1;
    return 1;
}

int32_t FontManager::DrawString(int32_t x, int32_t y, int32_t font, int32_t hue, const char* text, uint16_t* dst,
                                int32_t pitch, const ScreenRect& clip) {
    const CFont* f = Font(font);
    if (!f) {
        ReportMissingFont("FontManager::DrawString", font);
        return 0;
    }
    textrec::RunScope run(dst, pitch, clip, std::string_view(text ? text : ""), 0);
    for (const char* p = text ? text : ""; *p; ++p) {
        int32_t adv = f->DrawGlyph(x, y, hue, static_cast<uint8_t>(*p), dst, pitch, clip);
        if (adv == 0) break;
        x += adv;
    }
    return 1;
}

int32_t FontManager::DrawstringBuf(int32_t x, int32_t y, int32_t font, int32_t hue, const char* text, int32_t width,
                                   uint16_t* dst, int32_t pitch, const ScreenRect& clip, int32_t indent,
                                   int32_t lineHeight, TextAlign align) {
    const CFont* f = Font(font);
    if (!f || !text) return 0;
    const std::string_view work(text, WorkLength(text, "DrawstringBuf"));
    textrec::RunScope paragraph(dst, pitch, clip, work, 0);
    paragraph.NarrowBox(ScreenRect{x, clip.top, x + width, clip.bottom});
    // Drawing lays out nothing, so the lines stay put while they are drawn.
    const WrapLayout& layout = LayOut(f, font, work, width, indent);
    std::string spaced;
    int32_t offset = 0;
    for (const WrappedLine& line : layout.lines) {
        const std::string_view shown = textrec::On() ? LineText(work, line, spaced) : std::string_view();
        textrec::RunScope run(dst, pitch, clip, shown, 0);
        int32_t lx = align == TextAlign::Centre ? x + (width - line.width) / 2 : x;
        const int32_t ly = y + offset + line.top;
        // The indent spaces, then the line's characters; a character that draws nothing ends
        // the line.
        bool drawing = true;
        for (int32_t i = 0; i < line.indent && drawing; ++i) {
            const int32_t adv = f->DrawGlyph(lx, ly, hue, ' ', dst, pitch, clip);
            drawing = adv != 0;
            lx += adv;
        }
        for (size_t i = 0; i < line.length && drawing; ++i) {
            const int32_t adv = f->DrawGlyph(lx, ly, hue, static_cast<uint8_t>(work[line.start + i]), dst, pitch, clip);
            drawing = adv != 0;
            lx += adv;
        }
        offset += lineHeight != 0 ? lineHeight : line.height;
    }
    return offset;
}

namespace {

// The one-line cut shared by the 8-bit and 16-bit variants: `codes` are the character
// codes as drawn (negative or out of range: measures 0, draws nothing).
int32_t DrawCut(const CFont* f, int32_t x, int32_t y, int32_t hue, std::vector<int32_t> codes, uint16_t* dst,
                int32_t pitch, const ScreenRect& clip) {
    auto widthOf = [&](int32_t c) {
        const CFont::Glyph* g = f->GetGlyph(c);
        return g ? int64_t(g->width) : 0;
    };
    int64_t total = 0;
    for (int32_t c : codes) total += widthOf(c);
    bool cut = false;
    if (x + total > clip.right) {
        cut = true;
        textrec::Cut();
        int64_t dot = widthOf('.');
        while (!codes.empty() && x + total + 3 * dot > clip.right) {
            total -= widthOf(codes.back());
            codes.pop_back();
        }
    }
    for (int32_t c : codes) x += f->DrawGlyph(x, y, hue, c, dst, pitch, clip);
    if (cut)
        for (int i = 0; i < 3; ++i) x += f->DrawGlyph(x, y, hue, '.', dst, pitch, clip);
    return 1;
}

}  // namespace

int32_t FontManager::DrawStringBufEllips(int32_t x, int32_t y, int32_t font, int32_t hue, const char* text,
                                         uint16_t* dst, int32_t pitch, const ScreenRect& clip) {
    const CFont* f = Font(font);
    if (!f) {
        ReportMissingFont("FontManager::DrawStringBufEllips", font);
        return 0;
    }
    const char* from = text ? text : "";
    std::string work(from, WorkLength(from, "DrawStringBufEllips"));
    textrec::RunScope run(dst, pitch, clip, std::string_view(work), 0);
    std::vector<int32_t> codes;
    codes.reserve(work.size());
    for (char c : work) codes.push_back(static_cast<signed char>(c));
    return DrawCut(f, x, y, hue, std::move(codes), dst, pitch, clip);
}

int32_t FontManager::DrawWideString(int32_t x, int32_t y, int32_t font, int32_t hue, const char16_t* text,
                                    uint16_t* dst, int32_t pitch, const ScreenRect& clip) {
    const CFont* f = Font(font);
    if (!f) {
        ReportMissingFont("FontManager::DrawWideString", font);
        return 0;
    }
    std::vector<int32_t> codes;
    for (const char16_t* p = text ? text : u""; *p && codes.size() < 256; ++p) codes.push_back(*p);
    textrec::RunScope run(dst, pitch, clip, std::u16string_view(text ? text : u""), 0);
    return DrawCut(f, x, y, hue, std::move(codes), dst, pitch, clip);
}

int32_t FontManager::DrawWideString2(int32_t x, int32_t y, int32_t font, int32_t hue, const char16_t* text,
                                     uint16_t* dst, int32_t pitch, const ScreenRect& clip) {
    return DrawWideString(x, y, font, hue, text, dst, pitch, clip);
}

int32_t FontManager::CalcInfoWrap(int32_t font, const char* text, int32_t width, int32_t* widest, int32_t* totalHeight,
                                  int32_t* topOffset, int32_t indent) {
    const CFont* f = Font(font);
    if (!f || !text) return 0;
    const std::string_view work(text, WorkLength(text, "CalcInfoWrap"));
    int32_t maxW = 0, sumH = 0, top = 0;
    for (const WrappedLine& line : LayOut(f, font, work, width, indent).lines) {
        maxW = std::max(maxW, line.width);
        sumH += line.height;
        if (top == 0) top = line.top;
    }
    if (widest) *widest = maxW;
    if (totalHeight) *totalHeight = sumH;
    if (topOffset) *topOffset = top;
    return 1;
}

int32_t FontManager::FindLineBreak(int32_t font, const char* text, int32_t width) {
    const CFont* f = Font(font);
    if (!f || !text) return -1;
    int64_t sum = 0;
    int32_t candidate = -1;
    for (int32_t i = 0; text[i]; ++i) {
        if (text[i] == ' ' && i > 1) candidate = i - 1;
        sum += WrapWidth(f, text[i]);
        if (sum > width) return candidate >= 0 ? candidate : i - 1;
    }
    return -1;
}

void FontManager::GetStringWrapEndXY(int32_t font, int32_t index, const char* text, int32_t width, int32_t* x,
                                     int32_t* y) {
    if (x) *x = 0;
    if (y) *y = 0;
    const CFont* f = Font(font);
    if (!f || !text) return;
    QXReport::message("FontManager::GetStringWrapEndXY - msg is %d bytes\n", static_cast<int>(std::strlen(text) + 1));
    const std::string_view work(text, WorkLength(text, "GetStringWrapEndXY"));
    const std::vector<WrappedLine>& lines = LayOut(f, font, work, width, 0).lines;
    int32_t lineTop = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        // Without an indent a line is the text's own characters.
        const WrappedLine& line = lines[n];
        const bool last = n + 1 == lines.size();
        const int64_t k = index;
        const bool inLine = k >= int64_t(line.start) && k < int64_t(line.start + line.length);
        if (inLine || (last && k >= int64_t(line.start))) {
            const size_t before = std::min<size_t>(size_t(k - int64_t(line.start)), line.length);
            int32_t w = 0;
            for (size_t i = 0; i < before; ++i) w += WrapWidth(f, work[line.start + i]);
            if (x) *x = w;
            if (y) *y = lineTop;
            return;
        }
        lineTop += line.height;
    }
}

int32_t FontManager::CharsThatFit(int32_t font, const char* text, int32_t width) {
    const CFont* f = Font(font);
    if (!f || !text) return 0;
    int32_t remaining = width, n = 0;
    for (; text[n]; ++n) {
        int32_t w = WrapWidth(f, text[n]);
        if (w >= remaining) break;
        remaining -= w;
    }
    return n;
}

int32_t FontManager::CharIndexAtPoint(int32_t font, const char* text, int32_t width, int32_t x, int32_t y) {
    if (!text) return 0;
    int32_t len = static_cast<int32_t>(std::min<size_t>(std::strlen(text), 255));
    for (int32_t k = len; k >= 0; --k) {
        int32_t px = 0, py = 0;
        GetStringWrapEndXY(font, k, text, width, &px, &py);
        if (x >= px && y >= py) return k;
    }
    return 0;
}

void FontManager::ForgetLaidOutText() { g_layout.valid = false; }

void FontManager::SetShadedFonts(bool on) { g_shadedFonts = on; }
bool FontManager::ShadedFonts() { return g_shadedFonts; }

// ---------------------------------------------------------------------------------------
// Primitives on gump pixel blocks

namespace {

struct Block {
    uint16_t* px;
    int32_t w, h;
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    uint16_t& At(int32_t x, int32_t y) { return px[static_cast<size_t>(y) * w + x]; }
};

Block BlockOf(uint16_t* block) { return Block{block + 2, block[0], block[1]}; }

// Calls fn(x, y) for every pixel of the line, both ends included, stepping the longer axis
// and keeping the other in 16.16 fixed point.
template <typename Fn>
void WalkLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Fn&& fn) {
    if (x1 == x2) {
        for (int32_t y = std::min(y1, y2); y <= std::max(y1, y2); ++y) fn(x1, y);
        return;
    }
    if (y1 == y2) {
        for (int32_t x = std::min(x1, x2); x <= std::max(x1, x2); ++x) fn(x, y1);
        return;
    }
    int64_t dx = std::abs(int64_t(x2) - x1), dy = std::abs(int64_t(y2) - y1);
    if (dy < dx) {
        int32_t step = x2 > x1 ? 1 : -1;
        int64_t fy = int64_t(y1) * 65536, inc = ((int64_t(y2) - y1) * 65536) / dx;
        for (int64_t i = 0, x = x1; i <= dx; ++i, x += step, fy += inc) fn(int32_t(x), int32_t(fy >> 16));
    } else {
        int32_t step = y2 > y1 ? 1 : -1;
        int64_t fx = int64_t(x1) * 65536, inc = ((int64_t(x2) - x1) * 65536) / dy;
        for (int64_t i = 0, y = y1; i <= dy; ++i, y += step, fx += inc) fn(int32_t(fx >> 16), int32_t(y));
    }
}

}  // namespace

int32_t FillRect16(int32_t left, int32_t top, int32_t right, int32_t bottom, uint16_t colour, uint16_t* block) {
    if (!block || bottom < top) return 1;
    Block b = BlockOf(block);
    int32_t start = left & ~1;
    int64_t pairs = (int64_t(right) - left + 1) / 2;
    for (int32_t y = top; y <= bottom; ++y) {
        if (y < 0 || y >= b.h) continue;
        for (int64_t i = 0; i < 2 * pairs; ++i) {
            int64_t x = start + i;
            if (x >= 0 && x < b.w) b.At(int32_t(x), y) = colour;
        }
    }
    return 1;
}

int32_t DrawLine16(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour, uint16_t* block) {
    if (!block) return 1;
    Block b = BlockOf(block);
    WalkLine(x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        if (b.Inside(x, y)) b.At(x, y) = colour;
    });
    return 1;
}

int32_t DrawLineShaded16(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t* block) {
    if (!block) return 1;
    Block b = BlockOf(block);
    WalkLine(x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        if (b.Inside(x, y)) b.At(x, y) = static_cast<uint16_t>(((b.At(x, y) >> 1) & 0x3def) + 0x3def);
    });
    return 1;
}

int32_t CopyLine16(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t* dstBlock, const uint16_t* srcBlock) {
    if (!dstBlock || !srcBlock) return 1;
    Block b = BlockOf(dstBlock);
    // The source is addressed with the destination's width; it must be at least as large.
    int32_t srcW = srcBlock[0], srcH = srcBlock[1];
    const uint16_t* src = srcBlock + 2;
    WalkLine(x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        if (!b.Inside(x, y)) return;
        size_t index = static_cast<size_t>(y) * b.w + x;
        if (index >= static_cast<size_t>(srcW) * srcH) return;
        b.At(x, y) = src[index];
    });
    return 1;
}

/*
 * Turns a small HTML dialect into styled text runs and lays them out for drawing, measuring, link
 * clicks and caret queries. Construction reads the header, then cuts the body at its tags, keeping
 * a stack of nested styles and writing line breaks into the text where block tags stood. One
 * layout routine serves drawing, measuring and both caret queries, so they share the same wrapping
 * rules. It also rebuilds the links' click areas, so a link can be followed only after a layout
 * has run. The current style, the star mask and the word widths are file-wide state, set up and
 * put back around a layout.
 */
#include "gumps/html_document.h"

#include <algorithm>
#include <cstring>
#include <climits>
#include <optional>

#include "core/qx_report.h"
#include "gumps/web_browser.h"
#include "core/wide_text.h"
#include "graphics/pixel_format.h"
#include "graphics/text_record.h"
#include "graphics/unicode_font.h"
#include "gumps/context_help.h"
#include "gumps/context_help_manager.h"

namespace {

// The parser writes this unit over a character of the tag itself, so a break needs no insertion
// and the positions after it stay valid.
constexpr char16_t kBreak = 10;
constexpr int32_t kMaxMargin = 1024;
// Keeps the sums of scroll, margins and line positions well inside 32 bits, whatever scroll the
// caller passes.
constexpr int32_t kMaxScroll = 1 << 24;

// Folds ASCII letters alone; other units compare as they are.
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Does text[pos..] begin with the ASCII word, without regard to case?
bool StartsWithI(const std::u16string& text, size_t pos, const char* word) {
    // The word must be given in capitals, since only the text's side is folded. This is a prefix
    // test: "B" also matches the start of "BIG", so callers must try longer names first.
    size_t i = 0;
    for (; word[i]; ++i)
        if (pos + i >= text.size() || Upper(text[pos + i]) != char16_t(word[i])) return false;
    return true;
}

bool EqualI(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// The index of the tag's '>' (quotes skipped, a backslash inside them escaping the next
// unit), or the text's end for an unclosed tag or quote.
size_t TagEnd(const std::u16string& text, size_t pos) {
    // For an unclosed tag the result equals the text's size, so callers limit "result + 1" before
    // using it as a position.
    bool quoted = false;
    for (size_t i = pos; i < text.size(); ++i) {
        char16_t c = text[i];
        if (quoted) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'>') {
            return i;
        }
    }
    return text.size();
}

// The position of the word inside [from, end) outside quotes, or npos.
size_t FindWord(const std::u16string& text, size_t from, size_t end, const char* word) {
    // `end` limits where a match may start. Quoted parts are passed over, so a word inside an
    // attribute's value is not taken for an attribute.
    bool quoted = false;
    for (size_t i = from; i < end; ++i) {
        char16_t c = text[i];
        if (quoted) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'"')
            quoted = true;
        else if (StartsWithI(text, i, word))
            return i;
    }
    return std::u16string::npos;
}

// The value after an attribute word: blanks, '=' and quotes skipped, then up to a blank,
// quote or the tag's end (at most 31 units), terminated.
void ValueAt(const std::u16string& text, size_t pos, size_t end, char16_t (&out)[32]) {
    while (pos < end && (text[pos] == u' ' || text[pos] == u'=' || text[pos] == u'"' || text[pos] == u'\'')) ++pos;
    // The limit of 31 leaves the last of the 32 places for the terminator. With the text ` =
    // "blue">` after the word, the blanks, '=' and quote are passed and "blue" is kept.
    size_t n = 0;
    while (pos < end && n < 31 && text[pos] != u' ' && text[pos] != u'"' && text[pos] != u'\'' && text[pos] != u'>')
        out[n++] = text[pos++];
    out[n] = 0;
}

// A colour value: a colour name or a number, accepted in 0..0x7FFF.
int32_t ColourOf(const char16_t* value) {
    // The name is tried first and the number second. The result -1 means "no usable colour", and
    // the callers then keep the colour they had.
    int32_t c = ParseColorName(value);
    if (c < 0) c = ParseColorValue(value);
    return (c >= 0 && c <= 0x7FFF) ? c : -1;
}

// The text between the next pair of double quotes from pos (before end): a backslash makes
// the next unit literal and is dropped; at most 255 units are kept. Returns the position
// after the closing quote (or end).
size_t QuotedValue(const std::u16string& text, size_t pos, size_t end, std::u16string& out) {
    // Without an opening quote before `end` the value stays empty and the rest of the tag counts
    // as consumed. `"a\"b"` yields a"b.
    out.clear();
    while (pos < end && text[pos] != u'"') ++pos;
    if (pos >= end) return end;
    ++pos;
    while (pos < end && text[pos] != u'"') {
        if (text[pos] == u'\\') {
            ++pos;
            if (pos >= end) break;
        }
        // Units beyond the limit are dropped, but the scan goes on to the closing quote, so the
        // caller resumes at the right place.
        if (out.size() < size_t(HTMLDocument::kMaxName)) out.push_back(text[pos]);
        ++pos;
    }
    return pos < end ? pos + 1 : end;
}

// The style in force while the layout measures: measuring another run switches for a moment.
int32_t g_activeStyle = 0;
// While set, characters are measured and drawn as '*'. Measure switches it on when asked and off
// again afterwards; the other entry points clear it before their layout.
bool g_star = false;

// Keeps the font and style of the caller across a layout.
struct FontStateGuard {
    // The member initialisers take the caller's state at construction. The destructor also brings
    // g_activeStyle back in step, because StyleSwitch compares against that copy and not against
    // the font service.
    int32_t font = UnicodeGetFont();
    int32_t style = UnicodeGetStyle();
    ~FontStateGuard() {
        UnicodeSetStyle(style);
        UnicodeSetFont(font);
        g_activeStyle = style;
    }
};

// Run styles must be changed through here: a direct UnicodeSetStyle would leave g_activeStyle
// stale, and a later StyleSwitch could then skip a change that is needed.
void SetStyle(int32_t style) {
    g_activeStyle = style;
    UnicodeSetStyle(style);
}

// `saved` is initialised before the constructor's body runs, so it holds the style from before the
// switch. Nothing is called when the style is already right, which matters as measures create one
// for each run they visit.
struct StyleSwitch {
    int32_t saved = g_activeStyle;
    explicit StyleSwitch(int32_t style) {
        if (style != saved) SetStyle(style);
    }
    ~StyleSwitch() {
        if (g_activeStyle != saved) SetStyle(saved);
    }
};

// The advance of a character in the current style: a missing glyph takes no room.
int32_t Advance(char16_t c) {
    // A break keeps its own identity under the star mask; other characters, spaces included, take
    // the star's width.
    if (g_star && c != kBreak) c = u'*';
    if (c == u' ') return UnicodeGetSpaceWidth();
    int32_t xo = 0, yo = 0, w = 0, h = 0;
    if (!UnicodeGetGlyph(c, &xo, &yo, &w, &h)) return 0;
    // One pixel of gap follows the glyph; a shadow style gives it up, while bold and italic add
    // one each. A glyph with offset 1 and width 6 in bold without shadow advances 1 + 6 + 1 + 1 =
    // 9.
    return xo + w + 1 - (UnicodeGetShadow() ? 1 : 0) + (UnicodeStyleIsBold() ? 1 : 0) +
           (UnicodeStyleIsItalic() ? 1 : 0);
}

// A plain space answers false on purpose: the layout treats it with the missing glyphs, as a place
// without ink where a line may wrap. Under the star mask a space becomes a drawn star.
bool HasGlyph(char16_t c) {
    if (g_star) c = u'*';
    if (c == u' ') return false;
    int32_t xo, yo, w, h;
    return UnicodeGetGlyph(c, &xo, &yo, &w, &h) != nullptr;
}

// Where and how one glyph of a layout is drawn: the glyph's rows (one bit a pixel, rows padded
// to whole bytes) placed at (left, top), and what the run's style and the document's flags make
// of it.
struct GlyphPlot {
    // The start of the whole block, not of the clip; rowLength is counted in pixels, and left, top
    // and clip are in the same block coordinates.
    uint16_t* pixels;
    int32_t rowLength;
    ScreenRect clip;
    const uint8_t* rows;
    int32_t width, height;
    int32_t left, top;
    // `soft` dims the first pixel of each row, and comes from the font style; `shadow` and
    // `outline` ask for the dark edge pass, and come from the document's flags.
    bool italic, bold, soft, shadow, outline;
    uint16_t ink, shade;
};

// The pixel loop of one glyph: every set bit is clipped and written a pixel at a time, with a
// first pass for the dark edge when the document asks for a shadow or an outline. Which glyph
// is drawn, where, and in which colours is decided (and traced) by the layout; this loop's
// comparisons are with glyph bits and clip edges only, so the fuzz builds leave them untraced.
void PlotGlyphPixels(const GlyphPlot& g) {
    const bool recording = textrec::On();
    auto plot = [&](int32_t px, int32_t py, uint16_t colour) {
        // Edges and slanted rows can reach outside the glyph's own cell, so the test is made for
        // each pixel and not once for the glyph.
        if (px < g.clip.left || px >= g.clip.right || py < g.clip.top || py >= g.clip.bottom) return;
        uint16_t* at = g.pixels + int64_t(py) * g.rowLength + px;
        *at = colour;
        if (recording) textrec::Pixel(at, colour);
    };
    // Whole bytes for a row: a width of 9 gives (9 + 7) / 8 = 2 bytes.
    const int32_t stride = (g.width + 7) / 8;
    // Pass 0 lays the dark edge and pass 1 the ink. The edge of one pixel falls on its neighbours,
    // so the passes cannot be merged without darkening ink already drawn.
    for (int pass = (g.shadow || g.outline) ? 0 : 1; pass < 2; ++pass)
        for (int32_t row = 0; row < g.height; ++row) {
            const uint8_t* bits = g.rows + row * stride;
            // Slants the glyph one pixel for every two rows above the bottom. In a glyph 15 rows
            // high the top row moves (15 - 1 - 0) / 2 = 7 pixels right and the bottom row none.
            const int32_t shift = g.italic ? (g.height - 1 - row) / 2 : 0;
            bool firstInRow = true;
            for (int32_t col = 0; col < g.width; ++col) {
                // The highest bit of a byte is its leftmost pixel.
                if (!((bits[col / 8] >> (7 - col % 8)) & 1)) continue;
                const int32_t gx = g.left + col + shift, gy = g.top + row;
                if (pass == 0) {
                    // Bold ink is two pixels wide, so the edge is laid around both columns.
                    for (int32_t b = 0; b <= (g.bold ? 1 : 0); ++b) {
                        // The edge is written as 1 and not 0, since a zero pixel counts as
                        // transparent in a gump's block.
                        plot(gx + b + 1, gy, 1);
                        plot(gx + b, gy + 1, 1);
                        if (g.outline) {
                            plot(gx + b - 1, gy, 1);
                            plot(gx + b, gy - 1, 1);
                        }
                    }
                } else {
                    const uint16_t colour = (g.soft && firstInRow) ? g.shade : g.ink;
                    firstInRow = false;
                    plot(gx, gy, colour);
                    if (g.bold) plot(gx + 1, gy, colour);
                }
            }
        }
}

// The word widths of the document being laid out, from every place of every run: a layout
// asks for the width of the rest of the word at each break and at each character without a
// glyph, and measuring each afresh costs the word's length every time, so that a long word of
// such characters made the layout take the square of the text's length. Made on the first
// question of a layout, in one pass from the end, and dropped when the layout ends (the runs,
// styles and fonts do not change while it runs). Main thread only.
struct WordWidthMemo {
    // Non-null while a layout of that document runs. WordWidth compares it with itself, so another
    // document would not read these widths.
    const HTMLDocument* document = nullptr;
    bool made = false;
    // Indexed by run and then by character: the width from that character to the end of its word.
    std::vector<std::vector<int32_t>> from;
};
WordWidthMemo g_wordWidths;

// Answers WordWidth from the memo while it lasts.
class WordWidthScope {
public:
    // Building the table is left to the first WordWidth call, so a layout that does not ask for a
    // word's width does not pay for it.
    explicit WordWidthScope(const HTMLDocument* document) {
        g_wordWidths.document = document;
        g_wordWidths.made = false;
    }
    ~WordWidthScope() {
        g_wordWidths.document = nullptr;
        g_wordWidths.made = false;
        // The swap gives the memory back; clear() would keep the outer vector's capacity after a
        // long document.
        std::vector<std::vector<int32_t>>().swap(g_wordWidths.from);
    }
    WordWidthScope(const WordWidthScope&) = delete;
    WordWidthScope& operator=(const WordWidthScope&) = delete;
};

}  // namespace

// ---- Visited addresses --------------------------------------------------------------------

VisitedAddressHistory& VisitedAddressHistory::Get() {
    // One history shared by the documents, so a link followed in one page shows as visited in
    // another.
    static VisitedAddressHistory history;
    return history;
}

void VisitedAddressHistory::Add(const std::u16string& address) {
    // The slot is the count modulo the ring's size, so the oldest entry is replaced once the ring
    // is full.
    int32_t slot = count % kSize;
    // The parser cuts link addresses to the same length, so a stored address still equals the link
    // it came from.
    entries[size_t(slot)] = address.substr(0, size_t(HTMLDocument::kMaxName));
    current = slot;
    ++count;
    // For a ring of K entries the count runs up to 2K - 1 and then returns to K. The slot is
    // unchanged by that, as K and 2K both give slot 0, and a count of at least K still means
    // "full".
    if (count >= 2 * kSize) count -= kSize;  // keeps count modulo the ring and "full"
}

bool VisitedAddressHistory::Contains(const std::u16string& address) const {
    // Before the ring has filled once, only the first `count` slots hold an address.
    int32_t n = std::min(count, kSize);
    for (int32_t i = 0; i < n; ++i)
        if (EqualI(entries[size_t(i)], address)) return true;
    return false;
}

void VisitedAddressHistory::Reset() {
    for (auto& e : entries) e.clear();
    count = 0;
    current = -1;
}

// ---- Parsing --------------------------------------------------------------------------------

HTMLDocument::HTMLDocument(const char16_t* text, int32_t docFlags, int32_t defaultColour)
    : textColour(defaultColour & 0x7FFF), flags(docFlags), title(u"TESSALY") {
    // A null text gives an empty document. The parsers shorten and overwrite the text, so they
    // work on this copy.
    std::u16string copy = text ? std::u16string(text) : std::u16string();
    // The header must go first: it sets the colours and margins and cuts the text down to what
    // stands between the BODY tags, which is what ParseBody then reads.
    if (!(flags & (HTMLDocFlags::kPlainText | HTMLDocFlags::kNoLinks))) ParseHeader(copy);
    ParseBody(copy);
}

void HTMLDocument::Clear() {
    runs.clear();
    links.clear();
}

void HTMLDocument::ParseHeader(std::u16string& text) {
    title = u"TESSALY";
    // Stays npos when there is no BODY tag; the text is then passed on whole.
    size_t bodyEnd = std::u16string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // A backslash makes the next character ordinary, so an escaped '<' cannot start a header
        // tag.
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (c != u'<') continue;
        if (StartsWithI(text, i + 1, "TITLE")) {
            size_t start = std::min(TagEnd(text, i + 1) + 1, text.size());
            size_t stop = start;
            while (stop < text.size() && !(text[stop] == u'<' && StartsWithI(text, stop + 1, "/TITLE"))) ++stop;
            title = text.substr(start, std::min<size_t>(stop - start, size_t(kMaxName)));
            // The loop's own increment then lands on the '<' of the closing tag, or ends the loop
            // when there is none.
            i = stop > i ? stop - 1 : i;
            continue;
        }
        if (!StartsWithI(text, i + 1, "BODY")) continue;
        size_t end = TagEnd(text, i + 1);
        // The order matters: the colours come first, up to kVLink, and the margins after them, and
        // one comparison below tells the two kinds apart.
        enum Target { kNone, kText, kBg, kLink, kVLink, kTop, kBottom, kLeft, kRight };
        struct Word {
            const char* word;
            Target target;
        };
        static constexpr Word kWords[] = {
            {"VLINK", kVLink},   {"BGCOLOR", kBg},          {"TEXT", kText},       {"LINK", kLink},
            {"TOPMARGIN", kTop}, {"BOTTOMMARGIN", kBottom}, {"LEFTMARGIN", kLeft}, {"RIGHTMARGIN", kRight},
        };
        // Starts behind "<BODY", which is five units long.
        for (size_t j = i + 5; j < end;) {
            const Word* hit = nullptr;
            for (const Word& w : kWords)
                if (StartsWithI(text, j, w.word)) {
                    hit = &w;
                    break;
                }
            if (!hit) {
                ++j;
                continue;
            }
            // Stepping over the whole word keeps the LINK inside VLINK, or the COLOR inside
            // BGCOLOR, from being looked at by itself.
            j += std::char_traits<char>::length(hit->word);
            char16_t value[32];
            ValueAt(text, j, end, value);
            if (hit->target <= kVLink) {
                int32_t colour = ColourOf(value);
                // An unreadable or out-of-range colour leaves the default in place.
                if (colour >= 0) {
                    if (hit->target == kText)
                        textColour = colour;
                    else if (hit->target == kBg)
                        backgroundColour = colour;
                    else if (hit->target == kLink)
                        linkColour = colour;
                    else
                        visitedColour = colour;
                }
            } else {
                int32_t m = ParseColorValue(value);
                if (m >= 0) {
                    // Too large a margin is cut and not refused: TOPMARGIN=5000 gives 1024. A
                    // negative result was already ignored above.
                    m = std::min(m, kMaxMargin);
                    if (hit->target == kTop)
                        marginTop = m;
                    else if (hit->target == kBottom)
                        marginBottom = m;
                    else if (hit->target == kLeft)
                        marginLeft = m;
                    else
                        marginRight = m;
                }
            }
        }
        // Only the first BODY tag counts. The limit covers a tag that is not closed, which leaves
        // an empty body.
        bodyEnd = std::min(end + 1, text.size());
        break;
    }
    if (bodyEnd == std::u16string::npos) return;
    // The tail is cut before the front is erased, because `bodyEnd` and `k` are positions in the
    // uncut text.
    for (size_t k = bodyEnd; k < text.size(); ++k) {
        if (text[k] == u'\\') {
            ++k;
            continue;
        }
        if (text[k] == u'<' && StartsWithI(text, k + 1, "/BODY")) {
            text.resize(k);
            break;
        }
    }
    text.erase(0, bodyEnd);
}

void HTMLDocument::AddRun(const std::u16string& text, size_t start, size_t end, int32_t style, int32_t colour,
                          int32_t link, int32_t indent) {
    // Text past the run limit is dropped silently; parsing goes on without it.
    if (RunCount() >= kMaxRuns) return;
    // Clamped in this order, a start beyond the end gives an empty piece and not a negative
    // length.
    end = std::min(end, text.size());
    start = std::min(start, end);
    // With both flags set, bold wins and italic is not added.
    if (flags & HTMLDocFlags::kAllBold)
        style |= HTMLStyle::kBold;
    else if (flags & HTMLDocFlags::kAllItalic)
        style |= HTMLStyle::kItalic;
    auto push = [&](std::u16string piece, int32_t pieceColour) {
        // Tested again here, since one call can push several runs when colour codes cut the text.
        if (RunCount() >= kMaxRuns) return;
        auto run = std::make_unique<HTMLRun>();
        run->text = std::move(piece);
        run->style = style;
        run->colour = pieceColour;
        run->link = link;
        run->indent = indent;
        runs.push_back(std::move(run));
    };
    std::u16string piece = text.substr(start, end - start);
    // An empty piece is pushed as well. "<B>x</B>" therefore starts with an empty run 0, and an
    // empty plain text still has a first run for the caret to stand in.
    if (!UnicodeColorCodes() || piece.find(u'^') == std::u16string::npos) {
        push(std::move(piece), colour);
        return;
    }
    // While the text service reads "^" colour codes, a code becomes a change of colour: the
    // run is cut there and the code's characters leave the text, so that they take no room in
    // the measures and the centring either. The document's colours are 15-bit, whatever the
    // screen's format.
    const uint16_t startColour = uint16_t((colour < 0 ? textColour : colour) & 0x7FFF);
    uint16_t current = startColour;
    int32_t pieceColour = colour;
    std::u16string kept;
    for (size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] == u'^') {
            // UnicodeColourCode may change `current`; the old value tells whether the code changed
            // the colour at all.
            const uint16_t before = current;
            if (const int32_t hidden = UnicodeColourCode(piece.c_str(), piece.size(), i, startColour, current, false)) {
                // The loop adds the last one: a code of 6 hidden units advances i by 5 here and by
                // 1 there.
                i += size_t(hidden - 1);
                if (current != before) {
                    if (!kept.empty()) push(std::move(kept), pieceColour);
                    // The string was moved from, so it is emptied explicitly before it is filled
                    // again.
                    kept.clear();
                    // Back at the starting colour the original value is restored, which may be -1,
                    // so the run again follows the document's text colour instead of a fixed copy
                    // of it.
                    pieceColour = current == startColour ? colour : int32_t(current);
                }
                continue;
            }
        }
        kept.push_back(piece[i]);
    }
    // Codes at the very end leave no empty run behind.
    if (!kept.empty()) push(std::move(kept), pieceColour);
}

void HTMLDocument::ParseBody(std::u16string& text) {
    if (flags & HTMLDocFlags::kPlainText) {
        // Style 0, colour -1 for the document's own text colour, and link -1 for none; tags are
        // shown as written.
        AddRun(text, 0, text.size(), 0, -1, -1, 0);
        return;
    }
    // What is in force inside one open tag. A tag starts from a copy of its parent's level, so
    // closing it needs no more than dropping the top entry.
    struct Level {
        int32_t style, colour, link, indent;
        const char* name;
    };
    // The bottom level belongs to no tag and is not popped, so levels.back() exists throughout.
    std::vector<Level> levels{{0, -1, -1, 0, ""}};
    // A text nobody edits drops the backslash that makes the next character ordinary: it is
    // how a server's or a player's '<' is kept from starting a tag, and shown it reads as noise
    // ("need \<help>"). An editable text keeps it, so caret positions stay those of the text.
    const bool dropEscapes = (flags & HTMLDocFlags::kReadOnly) != 0;
    size_t n = text.size();
    size_t start = 0;
    size_t i = 0;
    while (i < n) {
        char16_t c = text[i];
        if (c == u'\\') {
            if (dropEscapes) {
                // After the erase the escaped character stands at i, and the step below passes
                // over it, so an escaped '<' is kept as text.
                text.erase(i, 1);
                --n;
                ++i;
            } else {
                // May step past the end for a trailing backslash. The loop then stops, and the
                // last AddRun still takes the text from `start` to n.
                i += 2;
            }
            continue;
        }
        if (c != u'<') {
            ++i;
            continue;
        }
        // A copy, because the stack is popped or grown below, which would invalidate a reference.
        const Level cur = levels.back();
        bool closing = i + 1 < n && text[i + 1] == u'/';
        size_t nameAt = closing ? i + 2 : i + 1;
        if (closing && (StartsWithI(text, nameAt, "CENTER") || StartsWithI(text, nameAt, "DIV") ||
                        StartsWithI(text, nameAt, "P") || StartsWithI(text, nameAt, "BQ"))) {
            // The break replaces the '<' and goes into the block's own run, so the block's last
            // line ends under its own style. "<CENTER>Hi</CENTER>x" gives an empty run, the
            // centred run break-H-i-break, and then "x".
            text[i] = kBreak;
            AddRun(text, start, i + 1, cur.style, cur.colour, cur.link, cur.indent);
        } else {
            AddRun(text, start, i, cur.style, cur.colour, cur.link, cur.indent);
        }
        size_t end = TagEnd(text, i + 1);
        size_t after = std::min(end + 1, n);
        if (closing) {
            if (levels.size() == 1) return;  // nothing open: the rest is dropped
            // Only the innermost open tag can be closed. Another closing tag is removed from the
            // text and leaves the levels as they are.
            if (StartsWithI(text, nameAt, cur.name)) levels.pop_back();
            start = i = after;
            continue;
        }
        // The first match wins and the test is by prefix, so longer names must stand before their
        // beginnings: BASEFONT, BIG, BQ and BR all come before B.
        static constexpr const char* kNames[] = {"BASEFONT", "STRONG", "CENTER", "SMALL", "BIG", "DIV", "BQ",
                                                 "BR",       "EM",     "H1",     "H2",    "H3",  "H4",  "H5",
                                                 "H6",       "B",      "I",      "U",     "P",   "A"};
        const char* name = nullptr;
        for (const char* candidate : kNames)
            if (StartsWithI(text, nameAt, candidate)) {
                name = candidate;
                break;
            }
        std::string tag = name ? name : "";
        if (tag == "BR") {
            if (end < n) {
                // The break takes the place of the tag's '>' and becomes the first character of
                // the next run: "a<BR>b" gives "a" and break-b. No level is opened, as nothing
                // closes this tag.
                text[end] = kBreak;
                start = end;
            } else {
                start = n;
            }
            i = after;
            continue;
        }
        // The bottom level counts towards the depth. A tag that is refused here loses its effect,
        // but the text inside it is still shown.
        bool take = name != nullptr && levels.size() < size_t(kMaxDepth);
        // A link inside another link is refused, so a run belongs to one link at most.
        if (take && tag == "A") take = !(flags & HTMLDocFlags::kNoLinks) && cur.link < 0 && LinkCount() < kMaxLinks;
        if (!take) {
            start = i = after;
            continue;
        }
        // Starts from the parent's values, so nested tags add up.
        Level next = cur;
        next.name = name;
        bool breakAtEnd = false;
        const size_t attrs = nameAt + tag.size();
        if (tag == "BASEFONT") {
            size_t at = FindWord(text, attrs, end, "COLOR");
            if (at != std::u16string::npos) {
                char16_t value[32];
                ValueAt(text, at + 5, end, value);
                int32_t colour = ColourOf(value);
                // A bad colour keeps the inherited one.
                if (colour >= 0) next.colour = colour;
            }
            at = FindWord(text, attrs, end, "SIZE");
            if (at != std::u16string::npos) {
                char16_t value[32];
                ValueAt(text, at + 4, end, value);
                // The middle size, used for a value that cannot be read. Sizes up to 3 become
                // small, 5 and more big, and 4 neither.
                int32_t size = 4;
                if (IsWideDigit(value[0]))
                    size = std::min(WideToInt(value), 99);
                else if (StartsWithI(std::u16string(value), 0, "BIG"))
                    size = 7;
                else if (StartsWithI(std::u16string(value), 0, "SMALL"))
                    size = 1;
                next.style &= ~(HTMLStyle::kSmall | HTMLStyle::kBig);
                if (size <= 3)
                    next.style |= HTMLStyle::kSmall;
                else if (size >= 5)
                    next.style |= HTMLStyle::kBig;
            }
        } else if (tag == "STRONG") {
            // STRONG and EM replace one another, as do small and big, and centre and right; each
            // setter clears its opposite so that a run does not carry both.
            next.style = (next.style | HTMLStyle::kStrong) & ~HTMLStyle::kEm;
        } else if (tag == "CENTER") {
            next.style = (next.style | HTMLStyle::kCentre) & ~HTMLStyle::kRight;
            breakAtEnd = true;
        } else if (tag == "SMALL") {
            next.style = (next.style | HTMLStyle::kSmall) & ~HTMLStyle::kBig;
        } else if (tag == "BIG") {
            next.style = (next.style | HTMLStyle::kBig) & ~HTMLStyle::kSmall;
        } else if (tag == "DIV" || tag == "P") {
            size_t at = FindWord(text, attrs, end, "ALIGN");
            // Without an ALIGN word the alignment of the enclosing tag stays in force.
            if (at != std::u16string::npos) {
                char16_t value[32];
                ValueAt(text, at + 5, end, value);
                std::u16string v(value);
                next.style &= ~(HTMLStyle::kCentre | HTMLStyle::kRight);
                if (StartsWithI(v, 0, "CENTER"))
                    next.style |= HTMLStyle::kCentre;
                else if (StartsWithI(v, 0, "RIGHT"))
                    next.style |= HTMLStyle::kRight;
            }
            breakAtEnd = true;
        } else if (tag == "BQ") {
            next.colour = 480;
            // Quotes nest: two BQ levels indent by 40.
            next.indent += 20;
            breakAtEnd = true;
        } else if (tag == "EM") {
            next.style = (next.style | HTMLStyle::kEm) & ~HTMLStyle::kStrong;
        } else if (tag[0] == 'H') {
            // A heading replaces an enclosing one. The shift relies on the six heading flags being
            // consecutive bits in order: for H3 it is kH1 << 2. The table holds no other name that
            // starts with 'H'.
            next.style = (next.style & ~HTMLStyle::kHeadings) | (HTMLStyle::kH1 << (tag[1] - '1'));
        } else if (tag == "B") {
            next.style |= HTMLStyle::kBold;
        } else if (tag == "I") {
            next.style |= HTMLStyle::kItalic;
        } else if (tag == "U") {
            next.style |= HTMLStyle::kUnderline;
        } else if (tag == "A") {
            auto link = std::make_unique<HTMLLink>();
            bool quoted = false;
            // Walks the tag by hand so that attribute words inside a quoted value are not taken
            // for attributes. QuotedValue returns the place after the value, and the scan resumes
            // there.
            for (size_t j = attrs; j < end;) {
                char16_t ch = text[j];
                if (quoted) {
                    if (ch == u'\\')
                        ++j;
                    else if (ch == u'"')
                        quoted = false;
                    ++j;
                } else if (StartsWithI(text, j, "HREF")) {
                    j = QuotedValue(text, j + 4, end, link->address);
                } else if (StartsWithI(text, j, "NAME")) {
                    j = QuotedValue(text, j + 4, end, link->name);
                } else if (StartsWithI(text, j, "INT")) {
                    link->internal = 1;
                    j += 3;
                } else {
                    if (ch == u'"') quoted = true;
                    ++j;
                }
            }
            // Must be read before the push below: the count is the index the new link is about to
            // get.
            next.link = LinkCount();
            // An anchor with only a name keeps the ordinary text colours. It is still stored,
            // because a "#name" address looks for it.
            if (!link->address.empty()) next.style |= HTMLStyle::kLink;
            links.push_back(std::move(link));
        }
        levels.push_back(next);
        if (breakAtEnd && end < n) {
            // The opening tag's '>' becomes the break, so the block begins on a new line and its
            // alignment is worked out afresh there.
            text[end] = kBreak;
            start = end;
        } else {
            start = after;
        }
        i = after;
    }
    // Tags still open at the end of the text need no closing; the remainder takes the innermost
    // level.
    const Level& cur = levels.back();
    AddRun(text, start, n, cur.style, cur.colour, cur.link, cur.indent);
}

// ---- Measures -------------------------------------------------------------------------------

int32_t HTMLDocument::WordWidth(int32_t run, int32_t position) {
    // When only the first run is shown, a word must not be measured on into text that is not laid
    // out.
    int32_t last = (flags & HTMLDocFlags::kFirstRunOnly) ? std::min(RunCount(), 1) : RunCount();
    // During a layout of this document the table answers; for other calls the loop at the end
    // measures the word directly, by the same rules.
    if (g_wordWidths.document == this) {
        if (!g_wordWidths.made) {
            // The width from a place is its character's advance, and the width from the next
            // character (in this run or a later one) when the word goes on there; a space or
            // a break ends a word, and so does a place where the line may break.
            g_wordWidths.from.assign(size_t(std::max(last, 0)), {});
            // `next` and `nextChar` carry over from run to run, so a word that changes style in
            // its middle is measured as one. Empty runs leave them untouched.
            int32_t next = 0;
            char16_t nextChar = 0;
            bool hasNext = false;
            for (int32_t r = last - 1; r >= 0; --r) {
                const std::u16string& t = runs[size_t(r)]->text;
                std::vector<int32_t>& widths = g_wordWidths.from[size_t(r)];
                widths.assign(t.size(), 0);
                StyleSwitch style(runs[size_t(r)]->style);
                // The decrement sits in the condition because k is unsigned: the body sees size -
                // 1 down to 0.
                for (size_t k = t.size(); k-- > 0;) {
                    const char16_t c = t[k];
                    int32_t width = 0;
                    if (c != u' ' && c != kBreak) {
                        width = Advance(c);
                        // With 8 pixels a character, "ab cd" gives 16, 8, 0, 16, 8: a character
                        // before a space counts itself alone, and the space counts nothing.
                        if (hasNext && nextChar != u' ' && nextChar != kBreak && !CanBreakBetween(c, nextChar))
                            width += next;
                    }
                    widths[k] = width;
                    next = width;
                    nextChar = c;
                    hasNext = true;
                }
            }
            g_wordWidths.made = true;
        }
        for (int32_t r = std::max(run, 0); r < last; ++r) {
            // A place at or past a run's end falls through to the start of the next run that has
            // text, which is where the word goes on.
            const size_t k = r == run ? size_t(std::max(position, 0)) : 0;
            const std::vector<int32_t>& widths = g_wordWidths.from[size_t(r)];
            if (k < widths.size()) return widths[k];
        }
        return 0;
    }
    int32_t width = 0;
    bool first = true;
    char16_t prev = 0;
    for (int32_t r = std::max(run, 0); r < last; ++r) {
        const std::u16string& t = runs[size_t(r)]->text;
        StyleSwitch style(runs[size_t(r)]->style);
        for (size_t k = (r == run ? size_t(std::max(position, 0)) : 0); k < t.size(); ++k) {
            char16_t c = t[k];
            if (c == u' ' || c == kBreak) return width;
            // The first character is taken without a break test, because the question is how far
            // the word reaches from here.
            if (!first && CanBreakBetween(prev, c)) return width;
            width += Advance(c);
            prev = c;
            first = false;
        }
    }
    return width;
}

// The ellipsis test asks for this: the room the next three characters need, spaces counted and run
// ends ignored. A break ends the count early.
int32_t HTMLDocument::NextCharsWidth(int32_t run, int32_t position) {
    int32_t width = 0;
    int32_t count = 0;
    for (int32_t r = std::max(run, 0); r < RunCount() && count < 3; ++r) {
        const std::u16string& t = runs[size_t(r)]->text;
        StyleSwitch style(runs[size_t(r)]->style);
        for (size_t k = (r == run ? size_t(std::max(position, 0)) : 0); k < t.size() && count < 3; ++k) {
            if (t[k] == kBreak) return width;
            width += Advance(t[k]);
            ++count;
        }
    }
    return width;
}

int32_t HTMLDocument::LineStart(int32_t run, int32_t position, int32_t availableWidth) {
    // The result is an offset from the left margin, with the run's indent included.
    if (run < 0 || run >= RunCount()) return 0;
    const HTMLRun& home = *runs[size_t(run)];
    const int32_t aligned = HTMLStyle::kCentre | HTMLStyle::kRight;
    if (!(home.style & aligned)) return home.indent;
    int64_t width = 0;
    bool first = true;
    char16_t prev = 0;
    bool done = false;
    // Adds up the line as it will be filled, over following runs too, until a break, a run without
    // alignment or a word that no longer fits. Stopping later than Layout wraps would put the line
    // off centre.
    for (int32_t r = run; r < RunCount() && !done; ++r) {
        const HTMLRun& cur = *runs[size_t(r)];
        if (r != run && !(cur.style & aligned)) break;
        StyleSwitch style(cur.style);
        for (size_t k = (r == run ? size_t(std::max(position, 0)) : 0); k < cur.text.size(); ++k) {
            char16_t c = cur.text[k];
            if (c == kBreak) {
                done = true;
                break;
            }
            // The same test as in Layout, including the >=: a line that would reach the full width
            // is already too long.
            if (!first && CanBreakBetween(prev, c) &&
                home.indent + width + WordWidth(r, int32_t(k)) >= availableWidth) {
                done = true;
                break;
            }
            width += Advance(c);
            prev = c;
            first = false;
        }
    }
    // One pixel is held back. For a width of 200, no indent and a line of 99, 100 pixels are free:
    // a centred line starts at 50, a right-aligned one at 100. An overlong line gives a negative
    // number, which the clamp turns into the plain indent.
    int64_t free = int64_t(availableWidth) - home.indent - width - 1;
    if (home.style & HTMLStyle::kCentre) free /= 2;
    return home.indent + int32_t(std::clamp<int64_t>(free, 0, INT32_MAX / 4));
}

// Takes the style from the caller, so the layout can try other sizes before it settles on one.
// Lines are measured from break to break without wrapping, and one exactly as wide as the limit
// does not fit.
bool HTMLDocument::RunFitsWidth(int32_t run, int32_t style, int32_t width) {
    if (run < 0 || run >= RunCount()) return true;
    StyleSwitch use(style);
    int64_t line = 0;
    for (char16_t c : runs[size_t(run)]->text) {
        if (c == kBreak) {
            line = 0;
            continue;
        }
        line += Advance(c);
        if (line >= width) return false;
    }
    return true;
}

// ---- Layout ---------------------------------------------------------------------------------

struct HTMLDocument::LayoutOut {
    // Cells of the first run's characters (and the position after its last one).
    struct Cell {
        // The top left corner in the coordinates of the layout's clip rectangle, scroll already
        // taken off, and the width.
        int32_t x, y, w;
    };
    bool firstRunOnly = false;
    std::vector<Cell> cells;
    Cell end{0, 0, 0};
    // Measuring.
    bool measure = false;
    // A nonzero value replaces the start that the first line's alignment would give.
    int32_t firstLineStart = 0;
    // This many leading characters are passed over without taking up room.
    int32_t firstChar = 0;
    // The rightmost x reached, not a line's length: it includes the left margin and the line's
    // start.
    int32_t widest = 0;
    int32_t lastY = 0;
    int32_t firstY = 0;
    bool lastLineEmpty = true;
};

int32_t HTMLDocument::Layout(uint16_t* pixels, int32_t rowLength, const ScreenRect& clip, int32_t scrollY,
                             int32_t selStart, int32_t selEnd, LayoutOut* out) {
    // Must outlive the whole walk below, since both wrapping and alignment ask for word widths.
    WordWidthScope wordWidths(this);
    // Runs for measuring and caret queries as well, so the click areas are those of the latest
    // layout, whichever call made it.
    for (auto& link : links) {
        link->hitAreas.clear();
        link->firstY = -1;
    }
    if (runs.empty()) return 0;
    const bool noWrap = (flags & (HTMLDocFlags::kSingleLine | HTMLDocFlags::kNoWrap | HTMLDocFlags::kEllipsis)) != 0;
    const bool measuring = out && out->measure;
    // Without pixels the walk is the same but writes nothing; that is how the caret queries
    // collect their cells.
    const bool draw = pixels != nullptr && !measuring;
    const uint16_t invertMask = PixelFormat::Is565() ? 0xFFFF : 0x7FFF;
    scrollY = std::clamp(scrollY, -kMaxScroll, kMaxScroll);
    const int32_t left = clip.left + marginLeft;
    const int32_t right = clip.right - marginRight;
    const int32_t avail = right - left;
    const int32_t top = clip.top + marginTop - scrollY;
    int32_t y = top;
    int32_t x = left;
    // Counts characters over all runs from 1, so during the loop the current character's index is
    // counter - 1.
    int32_t counter = 0;
    bool skipLine = false;
    const int32_t selLow = std::min(selStart, selEnd), selHigh = std::max(selStart, selEnd);

    auto plot = [&](int32_t px, int32_t py, uint16_t colour) {
        if (!draw || px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) return;
        uint16_t* at = pixels + int64_t(py) * rowLength + px;
        *at = colour;
        if (textrec::On()) textrec::Pixel(at, colour);
    };
    auto invert = [&](int32_t cx, int32_t cy, int32_t w) {
        if (!draw) return;
        int32_t x0 = std::max(cx, clip.left), x1 = std::min(cx + w, clip.right);
        int32_t y0 = std::max(cy, clip.top), y1 = std::min(cy + kLineHeight, clip.bottom);
        for (int32_t py = y0; py < y1; ++py)
            for (int32_t px = x0; px < x1; ++px) {
                uint16_t& p = pixels[int64_t(py) * rowLength + px];
                p = uint16_t(~p & invertMask);
            }
    };
    auto select = [&](int32_t cx, int32_t cy, int32_t w) {
        // With a selection from 2 to 5 the counters 3, 4 and 5 match, which are the characters 2,
        // 3 and 4. The other branch draws the caret as a single inverted column at the left edge
        // of character selStart, unless that character is already inverted.
        if (counter > selLow && counter <= selHigh)
            invert(cx, cy, w);
        else if (selStart >= 0 && counter == selStart + 1)
            invert(cx, cy, 1);
    };
    if (measuring) {
        x = left + (out->firstLineStart != 0 ? out->firstLineStart : LineStart(0, 0, avail));
        out->firstY = y;
    }
    int32_t lineStartX = x;
    auto track = [&]() {
        if (out && measuring) {
            out->widest = std::max(out->widest, x);
            out->lastLineEmpty = x == lineStartX;
        }
    };

    const int32_t runLimit = (flags & HTMLDocFlags::kFirstRunOnly) || (out && out->firstRunOnly) ? 1 : RunCount();
    for (int32_t r = 0; r < runLimit; ++r) {
        const HTMLRun& run = *runs[size_t(r)];
        HTMLLink* link = (run.link >= 0 && run.link < LinkCount()) ? links[size_t(run.link)].get() : nullptr;
        int32_t colour = run.colour;
        if (link && (run.style & HTMLStyle::kLink)) {
            // The link's own flag covers addresses that do not enter the history, such as "#" and
            // "?" ones.
            bool visited = link->visited || VisitedAddressHistory::Get().Contains(link->address);
            colour = visited ? visitedColour : linkColour;
        }
        // -1 stands for "no colour of its own" and is resolved here, not at parsing.
        if (colour < 0) colour = textColour;
        // The document's colours are 15-bit; the block holds the screen's own format.
        const uint16_t ink = PixelFormat::ForScreen(uint16_t(colour & 0x7FFF));
        // Halves the three channels at once; the mask removes the bit that slides into the channel
        // below. In the 15-bit format 0x7FFF becomes 0x3DEF, which is 15 in place of 31 in each
        // channel.
        const uint16_t shade = uint16_t((ink >> 1) & (PixelFormat::Is565() ? 0x7BEF : 0x3DEF));
        int32_t style = run.style;
        // Big is given up first, and small is tried when that is not enough or the run was not
        // big. There is no further step, so a very long line can still be too wide.
        if ((flags & HTMLDocFlags::kShrinkToFit) && !RunFitsWidth(r, style, avail)) {
            bool big = style & HTMLStyle::kBig;
            style &= ~HTMLStyle::kBig;
            if (!big || !RunFitsWidth(r, style, avail)) style |= HTMLStyle::kSmall;
        }
        // Stays in force for the run; the measures called below switch away and come back to it.
        SetStyle(style);
        // The text record takes each line of the run as a line of its own.
        std::optional<textrec::RunScope> piece;
        size_t pieceFrom = 0;
        // The line drawn so far ends before `end`; the next one starts at `from`.
        auto openPiece = [&](size_t end, size_t from) {
            if (!draw || !textrec::On()) return;
            if (piece) {
                // The piece was opened with the whole rest of the run, because its end was not
                // known yet; now it is shortened to what the finished line really held.
                std::u16string line = run.text.substr(pieceFrom, end > pieceFrom ? end - pieceFrom : 0);
                while (!line.empty() && line.back() == u' ') line.pop_back();
                piece->SetText(std::move(line));
            }
            piece.reset();
            pieceFrom = std::min(from, run.text.size());
            piece.emplace(pixels, rowLength, clip, std::u16string_view(run.text).substr(pieceFrom), ink);
        };
        openPiece(0, 0);
        const bool bold = UnicodeStyleIsBold(), italic = UnicodeStyleIsItalic();
        const bool underline = UnicodeStyleIsUnderlined(), soft = UnicodeGetShadow();
        // Scroll is added back, so the value does not change as the box scrolls. A link made of
        // several runs keeps the first one's line.
        if (link && link->firstY == -1) link->firstY = y + scrollY;
        int32_t pieceStart = x;
        auto recordPiece = [&]() {
            // One rectangle for each line the link occupies, since a wrapped link is not one
            // rectangle. Empty stretches are left out.
            if (link && int32_t(link->hitAreas.size()) < HTMLLink::kMaxHitAreas && x > pieceStart)
                link->hitAreas.push_back(ScreenRect{pieceStart, y, x, y + kLineHeight});
        };
        auto newLine = [&](int32_t run, int32_t position) {
            y += kLineHeight;
            // Needs the position of the new line's first character, because an aligned line is
            // measured from there on.
            x = left + LineStart(run, position, avail);
            pieceStart = x;
            lineStartX = x;
            openPiece(size_t(position), size_t(position));
        };
        auto underlineAt = [&](int32_t from, int32_t w) {
            if (!underline) return;
            for (int32_t k = 0; k < w; ++k) plot(from + k, y + 14, ink);
        };
        auto drawGlyph = [&](char16_t c) {
            int32_t xo = 0, yo = 0, w = 0, h = 0;
            const uint8_t* rows = UnicodeGetGlyph(g_star ? u'*' : c, &xo, &yo, &w, &h);
            if (!draw || !rows || w <= 0 || h <= 0) return;
            if (textrec::On()) {
                // Only glyphs wholly in view: a scrolled box hides lines on purpose.
                const ScreenRect cell{x + xo, y + yo, x + xo + w + (italic ? (h - 1) / 2 : 0) + (bold ? 1 : 0),
                                      y + yo + h};
                if (cell.left >= clip.left && cell.top >= clip.top && cell.right <= clip.right &&
                    cell.bottom <= clip.bottom)
                    textrec::Glyph(cell.left, cell.top, cell.right, cell.bottom);
            }
            PlotGlyphPixels(GlyphPlot{pixels, rowLength, clip, rows, w, h, x + xo, y + yo, italic, bold, soft,
                                      (flags & HTMLDocFlags::kShadow) != 0, (flags & HTMLDocFlags::kOutline) != 0, ink,
                                      shade});
        };
        const std::u16string& text = run.text;
        // One cell a character (and no more): the cells do not grow a step at a time.
        if (r == 0 && out) out->cells.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            // Skipped and hidden characters count too; otherwise selection positions would drift
            // from the text.
            ++counter;
            const char16_t c = text[i];
            const int32_t ci = int32_t(i);
            if (out && measuring && counter <= out->firstChar) {
                // One cell is stored for each character of the first run on every path, so a
                // cell's index is the character's index. A new branch in this loop must do the
                // same.
                if (r == 0 && out) out->cells.push_back({x, y, 0});
                continue;
            }
            if (c == kBreak) {
                // A break has no glyph but gets 8 pixels, so that it can be clicked and shows when
                // selected.
                if (r == 0 && out) out->cells.push_back({x, y, 8});
                if (flags & HTMLDocFlags::kSingleLine) continue;
                select(x, y, 8);
                recordPiece();
                track();
                // A break as the very first character does not move down, so a document that opens
                // with a block tag has no blank line on top. Its alignment is still applied below.
                if (counter != 1) y += kLineHeight;
                x = left + LineStart(r, ci + 1, avail);
                pieceStart = x;
                lineStartX = x;
                skipLine = false;
                openPiece(i, i + 1);
                continue;
            }
            if (skipLine) {
                if (r == 0 && out) out->cells.push_back({x, y, 0});
                continue;
            }
            // With the right edge at 100, x at 80 and three characters of 8 to come, 104 passes
            // the edge and the dots start at 80. The rest is hidden up to the next break, later
            // runs included.
            if ((flags & HTMLDocFlags::kEllipsis) && x + NextCharsWidth(r, ci) >= right) {
                // This and the next two characters become "..." and the line ends there.
                const int32_t from = x;
                for (int dot = 0; dot < 3; ++dot) {
                    drawGlyph(u'.');
                    x += Advance(u'.');
                }
                if (r == 0 && out) out->cells.push_back({from, y, x - from});
                select(from, y, x - from);
                skipLine = true;
                track();
                continue;
            }
            if (!HasGlyph(c)) {
                const int32_t w = c == u' ' || g_star ? Advance(c) : 0;
                // Looks ahead: the wrap happens at the space when the following word will not fit.
                // With the right edge at 200, x at 150, a space of 6 and a word of 50, the sum is
                // 206. The space stays on the old line, and x is not advanced over it, so it
                // widens neither the link area nor the measure.
                if (!noWrap && int64_t(x) + w + WordWidth(r, ci + 1) >= right) {
                    if (r == 0 && out) out->cells.push_back({x, y, w});
                    select(x, y, w);
                    recordPiece();
                    track();
                    newLine(r, ci + 1);
                    continue;
                }
                if (r == 0 && out) out->cells.push_back({x, y, w});
                underlineAt(x, w);
                select(x, y, w);
                x += w;
                track();
                continue;
            }
            // Wraps between two characters without a space where CanBreakBetween allows it. The
            // test needs a previous character in the same run, hence i > 0.
            if (!noWrap && i > 0 && CanBreakBetween(text[i - 1], c) && int64_t(x) + WordWidth(r, ci) >= right) {
                recordPiece();
                newLine(r, ci);
            }
            const int32_t w = Advance(c);
            // Stored after a possible wrap, so the cell shows where the glyph really lands.
            if (r == 0 && out) out->cells.push_back({x, y, w});
            drawGlyph(c);
            underlineAt(x, w);
            select(x, y, w);
            x += w;
            track();
        }
        recordPiece();
        // The place for a caret behind the last character, which has no cell of its own.
        if (r == 0 && out) out->end = {x, y, 0};
    }
    // The loop draws a caret in front of a character; one behind the last character has none to
    // precede and is drawn here.
    if (draw && selStart >= 0 && counter == selStart) invert(x, y, 1);
    if (out) out->lastY = y;
    // Top already contains the top margin and the scroll, so y - top is the pure text height and
    // the result does not depend on scrolling. The last line is counted even when empty.
    return marginBottom + marginTop + (y - top) + kLineHeight;
}

int32_t HTMLDocument::Render(uint16_t* pixels, int32_t rowLength, int32_t height, const ScreenRect* clip,
                             int32_t scrollY, int32_t selectionStart, int32_t selectionEnd, bool fill) {
    if (!pixels || rowLength <= 0 || height <= 0) return 0;
    ScreenRect block{0, 0, rowLength, height};
    ScreenRect area = clip ? clip->Intersect(block) : block;
    // An empty area is reduced to zero size; the layout still runs, but the clip lets no pixel
    // through.
    if (area.IsEmpty()) area = ScreenRect{0, 0, 0, 0};
    // A box can be a whole screen, filled again at every redraw: the first row is filled and
    // copied to the others.
    if (fill && area.right > area.left && area.bottom > area.top) {
        const size_t n = size_t(area.right - area.left);
        uint16_t* first = pixels + int64_t(area.top) * rowLength + area.left;
        std::fill_n(first, n, PixelFormat::ForScreen(uint16_t(backgroundColour & 0x7FFF)));
        for (int32_t py = area.top + 1; py < area.bottom; ++py)
            std::memcpy(pixels + int64_t(py) * rowLength + area.left, first, n * sizeof *first);
    }
    // Loaded before the guard is made, so the guard saves the font state as the load leaves it.
    if (!UnicodeFontsLoaded()) LoadUnicodeFont();
    FontStateGuard guard;
    g_star = false;
    return Layout(pixels, rowLength, area, scrollY, selectionStart, selectionEnd, nullptr);
}

void HTMLDocument::Measure(int32_t width, int32_t* widest, int32_t* height, int32_t firstLineStart, int32_t firstChar,
                           bool star) {
    int32_t w = 0, h = 0;
    if (!runs.empty()) {
        if (!UnicodeFontsLoaded()) LoadUnicodeFont();
        FontStateGuard guard;
        g_star = star;
        LayoutOut out;
        out.measure = true;
        // The limits here and on the rectangle keep positions from overflowing when a caller
        // passes extreme values.
        out.firstLineStart = std::clamp(firstLineStart, -kMaxMargin, 1 << 20);
        out.firstChar = firstChar;
        // Placed at 0, 0 so that the widest x is also the width from the box's edge: a left margin
        // of 5 and 40 pixels of text give 45.
        ScreenRect rect{0, 0, std::clamp(width, 0, 1 << 20), 1 << 20};
        Layout(nullptr, 0, rect, 0, -1, -1, &out);
        // The mask is shared state and must not leak into later measures.
        g_star = false;
        w = out.widest;
        // Text on a single line adds one line height to the margins; a document whose runs hold no
        // characters measures its margins alone.
        h = marginTop + marginBottom + (out.lastY - out.firstY) + (out.lastLineEmpty ? 0 : kLineHeight);
    }
    if (widest) *widest = w;
    if (height) *height = h;
}

// ---- Links and the caret --------------------------------------------------------------------

int32_t HTMLDocument::FollowLinkAt(int32_t x, int32_t y, std::u16string& address) {
    // Cleared first, because the address tells the caller how to read the result: with an address,
    // 0 or 1 is the link's INT mark; without one, the result is a vertical position to scroll to,
    // or -1 for nothing.
    address.clear();
    HTMLLink* hit = nullptr;
    for (auto& link : links) {
        for (const ScreenRect& a : link->hitAreas)
            if (x >= a.left && x < a.right && y >= a.top && y < a.bottom) {
                hit = link.get();
                break;
            }
        if (hit) break;
    }
    if (!hit || hit->address.empty()) return -1;
    hit->visited = 1;
    const std::u16string& to = hit->address;
    if (to[0] == u'#') {
        std::u16string name = to.substr(1);
        for (auto& link : links)
            if (EqualI(link->name, name)) return link->firstY;
        return -1;
    }
    // Other than "#" and "?" links, an address is handed back to be opened by the caller, and it
    // alone enters the history.
    if (to[0] != u'?') {
        address = to;
        VisitedAddressHistory::Get().Add(to);
        return hit->internal ? 1 : 0;
    }
    auto number = [&](size_t from) {
        std::u16string digits = to.substr(std::min(from, to.size()));
        return WideToInt(digits.c_str());
    };
    // Each of these may give the help window a new page, destroying this document: nothing of
    // it is touched afterwards, and the window follows a copy of the address.
    if (StartsWithI(to, 1, "TOPIC")) {
        // The 6 skips "?TOPIC" and the 11 below "?FORCETOPIC", so "?TOPIC12" asks for topic 12.
        ContextHelpManager::ShowTopic(number(6), false);
    } else if (StartsWithI(to, 1, "FORCETOPIC")) {
        ContextHelpManager::ShowTopic(number(11), true);
    } else if (ContextHelpWindow != nullptr && CGump::IsValid(ContextHelpWindow, __FILE__, __LINE__)) {
        ContextHelpWindow->HandleLink(std::u16string(to));
    }
    return -1;
}

int32_t HTMLDocument::CharIndexAt(int32_t x, int32_t y, const ScreenRect* textRect, int32_t scrollY) {
    if ((flags & HTMLDocFlags::kReadOnly) || runs.empty() || !textRect) return -1;
    if (!UnicodeFontsLoaded()) LoadUnicodeFont();
    FontStateGuard guard;
    g_star = false;
    LayoutOut out;
    out.firstRunOnly = true;
    // The rectangle and scroll must be those the box was drawn with, or the cells will not lie
    // where the user sees the characters.
    Layout(nullptr, 0, *textRect, scrollY, -1, -1, &out);
    for (size_t k = 0; k < out.cells.size(); ++k) {
        const auto& c = out.cells[k];
        // Cells without width still catch one pixel. A point beyond a line's last cell hits
        // nothing and gives -1.
        if (x >= c.x && x < c.x + std::max(c.w, 1) && y >= c.y && y < c.y + kLineHeight) return int32_t(k);
    }
    return -1;
}

bool HTMLDocument::CharPosition(int32_t index, int32_t* x, int32_t* y, const ScreenRect* textRect, int32_t scrollY) {
    if ((flags & HTMLDocFlags::kReadOnly) || runs.empty() || !textRect || index < 0) return false;
    if (!UnicodeFontsLoaded()) LoadUnicodeFont();
    FontStateGuard guard;
    g_star = false;
    LayoutOut out;
    out.firstRunOnly = true;
    Layout(nullptr, 0, *textRect, scrollY, -1, -1, &out);
    LayoutOut::Cell c;
    // An index equal to the number of cells is the place behind the text; a larger one fails and
    // leaves the outputs untouched.
    if (size_t(index) < out.cells.size())
        c = out.cells[size_t(index)];
    else if (size_t(index) == out.cells.size())
        c = out.end;
    else
        return false;
    if (x) *x = c.x;
    if (y) *y = c.y;
    return true;
}

// ---- Opening addresses and help links -------------------------------------------------------

int OpenHTMLLinkAddress(const std::u16string& address) {
    if (address.empty()) return 0;
    for (char16_t c : address)
        if (c < 0x20 || c > 0x7E) {
            // Narrowing would turn such a unit into another character and open a different
            // address than the one shown.
            QXReport::warning("HTML link: the address holds a character outside printable ASCII; not opened.\n");
            return 0;
        }
    // One byte a unit is enough because the loop above let printable ASCII through and nothing
    // else; the extra byte is room for the terminator.
    std::string narrow(address.size() + 1, '\0');
    WideToNarrow(narrow.data(), address.c_str());
    return OpenWebBrowser(narrow.c_str());
}

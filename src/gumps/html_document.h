// HTMLDocument: the small HTML dialect of server gumps, help pages, tooltips and messenger
// pages, parsed from UTF-16 text into styled runs and links, laid out with word wrap in the
// unicode fonts and drawn into a 16-bit pixel block.
//
// Everything that comes from outside is bounded here: at most 2000 runs, 500 links, 50 hit
// areas per link, 255 units per title, link name and address, and 64 nested elements (an
// element opened deeper is skipped, its text staying at the level it appears in). A trailing
// backslash, an unclosed tag or an unclosed quote ends at the text's end.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/screen_rect.h"

// The flag word every creator of a document (and of an HTMLBox) passes.
namespace HTMLDocFlags {
constexpr int32_t kSingleLine = 0x1;      // line breaks ignored, no wrap; box frame arts 3000
constexpr int32_t kReadOnly = 0x2;        // no caret positions
constexpr int32_t kNoScrollBar = 0x4;     // (box) no scroll bar
constexpr int32_t kNoWrap = 0x8;          // lines never wrap
constexpr int32_t kEllipsis = 0x10;       // no wrap; text reaching the right edge ends in "..."
constexpr int32_t kPlainText = 0x20;      // tags not interpreted, no header
constexpr int32_t kNoLinks = 0x40;        // A tags ignored, no header
constexpr int32_t kNoFrame = 0x80;        // (box) no frame: the background colour fills the box
constexpr int32_t kShrinkToFit = 0x100;   // a run too wide for one line is drawn a size smaller
constexpr int32_t kClickReports = 0x200;  // (box) a click in the text reports to the parent
constexpr int32_t kFirstRunOnly = 0x400;  // only the first run is drawn
constexpr int32_t kAllBold = 0x800;
constexpr int32_t kAllItalic = 0x1000;
constexpr int32_t kSmallFrame = 0x2000;  // (box) frame arts 3000
constexpr int32_t kShadow = 0x4000;      // dark shadow right and below each glyph
constexpr int32_t kOutline = 0x8000;     // dark outline on all four sides
}  // namespace HTMLDocFlags

namespace HTMLStyle {
constexpr int32_t kSmall = 0x2;
constexpr int32_t kBig = 0x4;
constexpr int32_t kItalic = 0x8;
constexpr int32_t kBold = 0x10;
constexpr int32_t kUnderline = 0x20;
constexpr int32_t kEm = 0x40;
constexpr int32_t kStrong = 0x80;
constexpr int32_t kH1 = 0x100;
constexpr int32_t kH2 = 0x200;
constexpr int32_t kH3 = 0x400;
constexpr int32_t kH4 = 0x800;
constexpr int32_t kH5 = 0x1000;
constexpr int32_t kH6 = 0x2000;
constexpr int32_t kHeadings = 0x3F00;
constexpr int32_t kRight = 0x4000;
constexpr int32_t kCentre = 0x8000;
constexpr int32_t kLink = 0x10000;
}  // namespace HTMLStyle

struct HTMLRun {
    std::u16string text;  // may be empty, may end with a line break (10)
    int32_t colour = -1;  // -1: the document's text colour
    int32_t style = 0;    // HTMLStyle bits
    int32_t link = -1;    // -1: not in a link
    int32_t indent = 0;   // pixels
};

struct HTMLLink {
    static constexpr int32_t kMaxHitAreas = 50;
    std::u16string name;     // NAME, at most 255 units
    std::u16string address;  // HREF, at most 255 units
    uint8_t internal = 0;    // the tag held the word INT outside quotes
    uint8_t visited = 0;
    int32_t firstY = -1;               // document y of the link's first line at the last render
    std::vector<ScreenRect> hitAreas;  // one per laid-out piece, at most 50
};

// The process-wide ring of visited link addresses (shared with the messenger page view).
struct VisitedAddressHistory {
    static constexpr int32_t kSize = 500;
    std::array<std::u16string, kSize> entries;
    int32_t count = 0;
    int32_t current = -1;

    static VisitedAddressHistory& Get();
    void Add(const std::u16string& address);
    bool Contains(const std::u16string& address) const;  // without regard to ASCII case
    void Reset();
};

class HTMLDocument {
public:
    static constexpr int32_t kMaxRuns = 2000;
    static constexpr int32_t kMaxLinks = 500;
    static constexpr int32_t kMaxName = 255;
    static constexpr int32_t kMaxDepth = 64;
    static constexpr int32_t kLineHeight = 18;

    // Copies the text (null: empty), reads the header unless flags 0x20 or 0x40 and parses
    // the body.
    HTMLDocument(const char16_t* text, int32_t flags, int32_t defaultColour);

    void Clear();

    // Lays out and draws into a block of `rowLength` × `height` pixels; returns the document's
    // height in pixels. Pixels are written only inside the clip (limited to the block).
    int32_t Render(uint16_t* pixels, int32_t rowLength, int32_t height, const ScreenRect* clip, int32_t scrollY,
                   int32_t selectionStart, int32_t selectionEnd, bool fill);
    // Lays out as Render does without drawing.
    void Measure(int32_t width, int32_t* widest, int32_t* height, int32_t firstLineStart, int32_t firstChar, bool star);
    // -1 (nothing to do), a scroll target y (an anchor), or 0 / 1 (external / internal address
    // copied to `address`).
    int32_t FollowLinkAt(int32_t x, int32_t y, std::u16string& address);
    int32_t CharIndexAt(int32_t x, int32_t y, const ScreenRect* textRect, int32_t scrollY);
    bool CharPosition(int32_t index, int32_t* x, int32_t* y, const ScreenRect* textRect, int32_t scrollY);

    // Internal measures of the layout (public for the box and for tests).
    int32_t WordWidth(int32_t run, int32_t position);
    int32_t NextCharsWidth(int32_t run, int32_t position);
    int32_t LineStart(int32_t run, int32_t position, int32_t availableWidth);
    bool RunFitsWidth(int32_t run, int32_t style, int32_t width);

    int32_t RunCount() const { return static_cast<int32_t>(runs.size()); }
    int32_t LinkCount() const { return static_cast<int32_t>(links.size()); }

    int32_t marginTop = 0, marginRight = 0, marginBottom = 0, marginLeft = 0;
    int32_t textColour = 0;
    int32_t backgroundColour = 0;
    int32_t linkColour = 31;
    int32_t visitedColour = 0x7C00;
    int32_t flags = 0;
    std::u16string title;
    std::vector<std::unique_ptr<HTMLRun>> runs;
    std::vector<std::unique_ptr<HTMLLink>> links;

private:
    struct LayoutOut;
    void ParseHeader(std::u16string& text);
    void ParseBody(std::u16string& text);
    void AddRun(const std::u16string& text, size_t start, size_t end, int32_t style, int32_t colour, int32_t link,
                int32_t indent);
    int32_t Layout(uint16_t* pixels, int32_t rowLength, const ScreenRect& clip, int32_t scrollY, int32_t selStart,
                   int32_t selEnd, LayoutOut* out);
};

// Opens an external link's address in the web browser: only an address of printable ASCII
// (anything else is refused with a report) narrowed to 8 bits, and only http or https
// addresses (the browser service refuses others). 1 when the browser was started.
int OpenHTMLLinkAddress(const std::u16string& address);

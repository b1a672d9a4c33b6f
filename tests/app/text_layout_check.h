// Reads the text drawing's record against the windows on screen: for every top-level window,
// the lines of text it shows now (their pixels still in the window's pixel blocks), and what is
// wrong with them: a placeholder text, two lines drawn on each other or side by side with no
// gap between them, a wrapped line that breaks a word where its text had no blank, a line
// running over the window's edge or out of its box, a line cut off by its box (even one whose
// rows are all cut away), a line partly under a
// control of its own window or of a window in front whose face is open there, a line whose glyph
// cells a control of its own window drawn after it paints over (the line cut there, or hidden
// wholly, even where the control's pixels match the strokes or fall between them), a line partly
// under a speech label in front of its window, a line touching a control of its window, a line
// crossing or touching an edge of the ground it is written on (a panel's border, a box's rim),
// a line drawn faded with nothing in front of it, a line of a window behind that shows through the
// ground of a window with text in front of it, and too little contrast between the text's
// pixels and the pixels around them (or its own outline) in the presented frame. Not faults: a
// line of a scrolling window cut by its area's top or bottom edge (partly scrolled away), a rule
// of underscores drawn in two strokes, and the low contrast of a text the window shows as
// inactive (a disabled entry, greyed on purpose).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/screen_rect.h"

class CGump;

namespace qxtest {

// The presented frame as 15-bit pixels, screen rows top down.
struct Frame {
    int32_t width = 0, height = 0;
    std::vector<uint16_t> pixels;
    uint16_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct ShownText {
    CGump* window = nullptr;  // the top-level window
    std::u16string text;
    ScreenRect screen{};  // the line's glyph cells on screen
    double contrast = 0;  // 0: not measured (covered or no background around it)
};

struct TextFault {
    std::string window;  // the window's name tag
    std::string text;    // UTF-8
    std::string what;
};

// The lines of the window that are shown now.
std::vector<ShownText> ShownTexts(CGump* window, const Frame& frame);
// What is wrong with the texts of the window. `inactive` lists texts the window shows as
// inactive (entries that cannot be chosen now).
std::vector<TextFault> CheckWindowTexts(CGump* window, const Frame& frame,
                                        const std::vector<std::u16string>& inactive = {});
std::string Describe(const TextFault& f);

// The rules behind some of the faults, on their own:
// a wrapped line (`text`, broken from `paragraph`) that ends inside a word where the
// paragraph had no break ("Feeblemin" over "d");
bool BreaksAWord(const std::u16string& text, const std::u16string& paragraph);
// two lines side by side on one row, a word meeting a word with less room between their
// glyph cells than a blank ("Tell" and "Kick" read as "TellKick").
bool RunTogether(const ScreenRect& a, const std::u16string& first, const ScreenRect& b, const std::u16string& second);
// two lines drawn on each other that are one rule: both made only of underscores, the second
// laid a little along to close the gaps between the first one's glyphs;
bool OneRule(const std::u16string& first, const std::u16string& second);
// a line cut by the clip of the area it scrolls in: its glyphs leave `box` only across its top
// or bottom edge, in a window that scrolls (the journal's oldest line, partly scrolled away);
bool ScrolledPartlyAway(const ScreenRect& glyphs, const ScreenRect& box, bool windowScrolls);
// a line of a list or a log scrolled partly or wholly out of the area it scrolls through: its
// glyphs leave `box` only across its top or bottom edge, in a window that scrolls, and the box
// holds other lines (`othersInBox`) and is tall enough to show the line whole;
bool ScrolledOutOfItsArea(const ScreenRect& glyphs, const ScreenRect& box, bool windowScrolls, size_t othersInBox);
// a line cut by its box: rows or columns of its glyphs left out (`cut`) because its box (its
// clip, or its window's) ends inside them, unless it is scrolled out of its area as above (a
// title in a bar lower than its letters is cut, whether some of its rows show or none);
bool CutByItsBox(const ScreenRect& glyphs, const ScreenRect& box, bool cut, bool windowScrolls, size_t othersInBox);
// too little contrast: below 4.5:1 where it was measured (0: not measured), unless the text is
// shown inactive, which is read as a state and not as words;
bool ContrastFault(double contrast, bool inactive);
// a window showing text in front of another window's line, its ground letting that line show:
// how many strokes of the line behind (`behind`, screen points, and the value each was drawn
// in) show in the frame within the front window's rectangle, where its own picture (`front`,
// that rectangle's pixels, 0 where it lets through) leaves the point out but paints round it.
// Three or more read into the front window's words.
struct Stroke {
    int32_t x = 0, y = 0;
    uint16_t value = 0;
};
size_t StrokesShowingThrough(const std::vector<uint16_t>& front, const ScreenRect& frontWindow,
                             const std::vector<Stroke>& behind, const Frame& frame);
constexpr size_t kShowsThrough = 3;
// What lies over a stroke the frame does not show: a control of the line's own window, or a
// control of a window in front, whose own face is open there or not. Hidden under a control is
// a fault of the layout; under another window's face, the user chose what to look at, and so
// under a window in front that shows nothing of the line through its open face (the line lies
// wholly behind it, its controls standing for its outline there).
struct StrokeCover {
    bool ownWindow;
    bool faceOpen;                // (a window in front) its face leaves the point open
    bool lineInFrontFace = true;  // (a window in front) strokes of the line show in its open face
};
bool HiddenUnderAControl(const StrokeCover& c);
// a line's strokes (their box) not under a control but closer to its rectangle than 2 pixels.
bool TouchesAControl(const ScreenRect& ink, const ScreenRect& control);
// a line standing on an edge of its window's own picture: a straight edge between the even
// ground the line is written on and something else (a frame's rim, a panel's border), running
// past both ends of the line's strokes and crossing them, or right against them with no blank
// pixel between.
// `picture` holds `area`'s pixels, 0 where the window paints nothing or a text's stroke lies.
enum class GroundEdge { None, Touches, Crosses };
GroundEdge EdgeOfGround(const std::vector<uint16_t>& picture, const ScreenRect& area, const ScreenRect& ink);
std::string Utf8(const std::u16string& s);

}  // namespace qxtest

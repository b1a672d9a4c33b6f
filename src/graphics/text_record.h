// What the text drawing drew where: one run per drawn line of text with the pixels it wrote,
// the rectangle its glyphs were laid out in (clipped or not), the box it had to stay inside
// and whether anything of it was cut off. Layout checks read it to find texts drawn on top of
// each other, texts running over their box and texts that do not stand out from what lies
// behind them.
//
// Off unless switched on: while off, the drawing pays one test of a flag per run and per
// glyph. Main thread only, like the drawing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/screen_rect.h"

namespace textrec {

struct TextRun {
    const uint16_t* target = nullptr;  // the pixels drawn into (a window's pixel block, ...)
    int32_t pitch = 0;                 // target row length in pixels
    std::u16string text;               // the line as laid out
    std::u16string paragraph;          // a wrapped line: the whole text it was broken from
    ScreenRect layout{};               // every glyph's whole cell, in target pixels
    ScreenRect box{};                  // where the line had to stay: its clip, wrap box or declared box
    uint16_t colour = 0;               // the colour asked for (0: the glyphs' own colours)
    bool cut = false;                  // glyphs or rows left out by the clip, or an ellipsis
    uint64_t serial = 0;               // drawing order
    // Target offset and value of every pixel the run wrote.
    std::vector<std::pair<uint32_t, uint16_t>> pixels;
};

namespace detail {
extern bool g_on;
}

// Cheap test for the drawing code.
inline bool On() { return detail::g_on; }
void Start();
void Stop();  // also forgets the runs
void Clear();
const std::vector<TextRun>& Runs();
// A target's storage goes away: its runs go with it (a new target may reuse the address).
void ForgetTarget(const uint16_t* begin, size_t pixelCount);
// Pixels drawn into a staging buffer were copied whole into another target of the same size:
// its lines now stand there too.
void CopyTarget(const uint16_t* from, size_t pixelCount, const uint16_t* to);

// A line (or a paragraph of lines) being drawn. While one is open, pixels and glyph cells go
// to the innermost one. A paragraph whose lines open their own scopes keeps nothing itself;
// the lines take the paragraph's box.
class RunScope {
public:
    RunScope(const uint16_t* target, int32_t pitch, const ScreenRect& clip, std::u16string_view text, uint16_t colour);
    RunScope(const uint16_t* target, int32_t pitch, const ScreenRect& clip, std::string_view text, uint16_t colour);
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
    // Narrows the box of this run (and of the lines inside it) to a wrap box.
    void NarrowBox(const ScreenRect& box);
    // Names the line once its end is known (a wrapped paragraph opens a line before it knows
    // where the line ends).
    void SetText(std::u16string text);

private:
    void Open(const uint16_t* target, int32_t pitch, const ScreenRect& clip, std::u16string text, uint16_t colour);
    bool open_ = false;
};

// Declares the box the texts drawn while it lives were laid out in (a label's cell, a field,
// the inside of a frame), in the coordinates of the target they are drawn into.
class BoxScope {
public:
    explicit BoxScope(const ScreenRect& box);
    ~BoxScope();
    BoxScope(const BoxScope&) = delete;
    BoxScope& operator=(const BoxScope&) = delete;

private:
    bool open_ = false;
};

// An outline pass added pixels around lines already drawn into a target of `width` x `height`
// pixels: each (offset, value) joins the newest line whose glyph cells, grown by one pixel,
// hold it, so a check reads the line against its own outline.
void OutlinePixels(const uint16_t* target, int32_t width, int32_t height,
                   const std::vector<std::pair<uint32_t, uint16_t>>& added);

// From the glyph drawing: one glyph's whole cell, one written pixel, something left out.
void Glyph(int32_t left, int32_t top, int32_t right, int32_t bottom);
void Pixel(const uint16_t* at, uint16_t value);
void Cut();

// WCAG relative luminance of a 15-bit colour (0..1) and the contrast ratio of two
// luminances (1..21).
double Luminance555(uint16_t colour);
double ContrastRatio(double a, double b);

}  // namespace textrec

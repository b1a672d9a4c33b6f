/*
 * Gathers what the text drawing writes into a stack of open runs and moves each finished run into
 * a kept list when its scope closes. Glyph, Pixel and Cut name no run: they write to the top of
 * the stack, so scopes must close in the reverse order of opening. ForgetTarget, CopyTarget and
 * OutlinePixels later find kept runs by the address range of their target. Everything sits in one
 * unlocked State, which Stop resets as a whole.
 */
#include "graphics/text_record.h"

#include <algorithm>
#include <cmath>

namespace textrec {

namespace detail {
bool g_on = false;
}

namespace {

// A long session keeps drawing speech; only the newest runs matter to a check.
constexpr size_t kMaxRuns = 20000;

struct OpenRun {
    TextRun run;
    bool hasLines = false;  // a paragraph whose lines recorded themselves
};

struct State {
    std::vector<TextRun> runs;
    std::vector<OpenRun> open;
    std::vector<ScreenRect> boxes;
    uint64_t serial = 0;
} g;

// An empty rectangle counts as nothing, not as a point at 0,0; otherwise the first glyph at 100,50
// would stretch a fresh layout back to the origin.
ScreenRect Union(const ScreenRect& a, const ScreenRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return ScreenRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom)};
}

void Keep(TextRun&& run) {
    // The same line drawn again at the same place replaces its earlier record.
    for (TextRun& old : g.runs)
        if (old.target == run.target && old.pitch == run.pitch && old.layout.left == run.layout.left &&
            old.layout.top == run.layout.top && old.layout.right == run.layout.right &&
            old.layout.bottom == run.layout.bottom) {
            // The new run takes over the old slot but has a later serial, so list position and
            // serial order can differ.
            old = std::move(run);
            return;
        }
    // Drops the 5000 oldest slots at once, so the costly erase at the front is not repeated for
    // each added run.
    if (g.runs.size() >= kMaxRuns) g.runs.erase(g.runs.begin(), g.runs.begin() + kMaxRuns / 4);
    g.runs.push_back(std::move(run));
}

}  // namespace

void Start() { detail::g_on = true; }

void Stop() {
    detail::g_on = false;
    g = State{};
}

void Clear() { g.runs.clear(); }

const std::vector<TextRun>& Runs() { return g.runs; }

void ForgetTarget(const uint16_t* begin, size_t pixelCount) {
    if (g.runs.empty() || begin == nullptr) return;
    const uint16_t* end = begin + pixelCount;
    std::erase_if(g.runs, [&](const TextRun& r) { return r.target >= begin && r.target < end; });
}

// Pixel offsets are relative to the run's target, so moving the target is enough: a run at from +
// 640 lands at to + 640. The copies are collected first because Keep changes g.runs, which must
// not happen while it is being iterated.
void CopyTarget(const uint16_t* from, size_t pixelCount, const uint16_t* to) {
    if (g.runs.empty() || from == nullptr || to == nullptr || from == to) return;
    std::vector<TextRun> copies;
    for (const TextRun& r : g.runs)
        if (r.target >= from && r.target < from + pixelCount) {
            TextRun c = r;
            c.target = to + (r.target - from);
            copies.push_back(std::move(c));
        }
    for (TextRun& c : copies) {
        c.serial = ++g.serial;
        Keep(std::move(c));
    }
}

RunScope::RunScope(const uint16_t* target, int32_t pitch, const ScreenRect& clip, std::u16string_view text,
                   uint16_t colour) {
    if (On()) Open(target, pitch, clip, std::u16string(text), colour);
}

RunScope::RunScope(const uint16_t* target, int32_t pitch, const ScreenRect& clip, std::string_view text,
                   uint16_t colour) {
    if (!On()) return;
    std::u16string wide;
    wide.reserve(text.size());
    // Without the unsigned step a negative char would be sign-extended: byte 0xE9 has to become
    // 0x00E9, not 0xFFE9.
    for (char c : text) wide.push_back(char16_t(static_cast<unsigned char>(c)));
    Open(target, pitch, clip, std::move(wide), colour);
}

void RunScope::Open(const uint16_t* target, int32_t pitch, const ScreenRect& clip, std::u16string text,
                    uint16_t colour) {
    OpenRun o;
    o.run.target = target;
    o.run.pitch = pitch;
    o.run.text = std::move(text);
    o.run.colour = colour;
    ScreenRect box = clip;
    if (!g.open.empty()) {
        OpenRun& outer = g.open.back();
        outer.hasLines = true;
        // An outer run without a paragraph is the outermost one, so its own text is the paragraph;
        // deeper runs pass the same text down.
        o.run.paragraph = outer.run.paragraph.empty() ? outer.run.text : outer.run.paragraph;
        // The outer box already includes any declared box, so g.boxes is consulted only for an
        // outermost run.
        box = box.Intersect(outer.run.box);
    } else if (!g.boxes.empty()) {
        box = box.Intersect(g.boxes.back());
    }
    o.run.box = box;
    g.open.push_back(std::move(o));
    open_ = true;
}

// Acts on the innermost open run, so call it before the lines inside open; they take over the box
// at that moment.
void RunScope::NarrowBox(const ScreenRect& box) {
    if (open_ && !g.open.empty()) g.open.back().run.box = g.open.back().run.box.Intersect(box);
}

void RunScope::SetText(std::u16string text) {
    if (open_ && !g.open.empty()) g.open.back().run.text = std::move(text);
}

RunScope::~RunScope() {
    // Stop may have emptied the stack while this scope was alive.
    if (!open_ || g.open.empty()) return;
    OpenRun o = std::move(g.open.back());
    // Popped before the tests below, so that a discarded run leaves the stack balanced too.
    g.open.pop_back();
    if (!detail::g_on || o.hasLines) return;
    // A line clipped away entirely has no pixels but is marked cut, and is kept.
    if (o.run.pixels.empty() && !o.run.cut) return;  // blanks only
    o.run.serial = ++g.serial;
    Keep(std::move(o.run));
}

BoxScope::BoxScope(const ScreenRect& box) {
    if (!On()) return;
    // Only the innermost declared box applies; nested boxes are not intersected with each other.
    g.boxes.push_back(box);
    open_ = true;
}

BoxScope::~BoxScope() {
    if (open_ && !g.boxes.empty()) g.boxes.pop_back();
}

void OutlinePixels(const uint16_t* target, int32_t width, int32_t height,
                   const std::vector<std::pair<uint32_t, uint16_t>>& added) {
    if (!On() || target == nullptr || width <= 0 || height <= 0 || added.empty()) return;
    const size_t count = size_t(width) * size_t(height);
    // These pointers stay valid because nothing below adds to or removes from g.runs.
    std::vector<TextRun*> lines;  // newest first
    for (auto it = g.runs.rbegin(); it != g.runs.rend(); ++it)
        if (it->target >= target && it->target < target + count && it->pitch == width) lines.push_back(&*it);
    for (const auto& [offset, value] : added) {
        if (offset >= count) continue;
        const int32_t x = int32_t(offset % uint32_t(width)), y = int32_t(offset / uint32_t(width));
        for (TextRun* r : lines) {
            const size_t origin = size_t(r->target - target);
            // Layouts are relative to the run's own target. With width 100 and origin 205 (column
            // 5, row 2), offset 310 (column 10, row 3) becomes 5,1.
            const int32_t lx = x - int32_t(origin % size_t(width)), ly = y - int32_t(origin / size_t(width));
            // Right and bottom are exclusive, so comparing with them unreduced already allows the
            // one extra pixel.
            if (lx < r->layout.left - 1 || lx > r->layout.right || ly < r->layout.top - 1 || ly > r->layout.bottom)
                continue;
            // Stored offsets are unsigned, so a pixel before the run's origin cannot be expressed;
            // an older line may still take it.
            if (offset < origin) continue;
            r->pixels.emplace_back(uint32_t(offset - origin), value);
            break;
        }
    }
}

void Glyph(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Also covers recording being off, since scopes open only while it is on and Stop clears the
    // stack.
    if (g.open.empty()) return;
    TextRun& r = g.open.back().run;
    r.layout = Union(r.layout, ScreenRect{left, top, right, bottom});
}

void Pixel(const uint16_t* at, uint16_t value) {
    if (g.open.empty()) return;
    TextRun& r = g.open.back().run;
    if (at < r.target) return;
    r.pixels.emplace_back(uint32_t(at - r.target), value);
}

void Cut() {
    if (!g.open.empty()) g.open.back().run.cut = true;
}

double Luminance555(uint16_t colour) {
    auto channel = [](int32_t v) {
        const double c = v / 31.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((colour >> 10) & 31) + 0.7152 * channel((colour >> 5) & 31) + 0.0722 * channel(colour & 31);
}

// The arguments may come in either order. The 0.05 keeps black from dividing by zero: white on
// black is 1.05 / 0.05 = 21.
double ContrastRatio(double a, double b) {
    const double hi = std::max(a, b), lo = std::min(a, b);
    return (hi + 0.05) / (lo + 0.05);
}

}  // namespace textrec

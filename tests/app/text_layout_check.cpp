#include "text_layout_check.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "graphics/text_record.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "login/choice_gumps.h"

namespace qxtest {

namespace {

constexpr double kMinContrast = 4.5;

struct Block {
    CGump* gump;
    const uint16_t* pixels;
    size_t count;
    int32_t sx, sy;
    int32_t width, height;
    bool other = false;  // a frame besides the current one, read only where its lines show
    // The block's own pixel at a screen point, or 0 outside it or where it is transparent.
    uint16_t At(int32_t x, int32_t y) const {
        if (x < sx || y < sy || x >= sx + width || y >= sy + height) return 0;
        return pixels[size_t(y - sy) * size_t(width) + size_t(x - sx)];
    }
};

void CollectBlocks(CGump* g, std::vector<Block>& out) {
    if (g == nullptr || !g->visible) return;
    if (uint16_t* block = g->CurrentFrameBlock()) {
        int32_t sx = 0, sy = 0;
        g->GumpToScreenCoords(sx, sy);
        out.push_back(
            Block{g, PixelBlockPixels(block), size_t(block[0]) * size_t(block[1]), sx, sy, block[0], block[1]});
        // A window may lay a second frame of its own size over the first (the texts that
        // change over the background).
        for (int32_t k = 0; g->frames != nullptr && k < g->frameCount; ++k) {
            uint16_t* more = g->frames[k];
            if (more == nullptr || more == block || more[0] != block[0] || more[1] != block[1]) continue;
            out.push_back(
                Block{g, PixelBlockPixels(more), size_t(more[0]) * size_t(more[1]), sx, sy, more[0], more[1], true});
        }
    }
    // A child of another group than its parent's (a page of a tabbed window) is not shown.
    // Children come in the order they are drawn, the oldest first, so that a block later in the
    // list lies in front of the earlier ones as it does on screen.
    for (CGump* c = g->lastChild; c != nullptr; c = c->prevSibling)
        if (c->group == 0 || c->group == g->group) CollectBlocks(c, out);
}

struct Placed {
    const textrec::TextRun* run;
    const Block* block;
    ScreenRect screen;                             // glyph cells
    ScreenRect boxOnScreen;                        // the box the line had to stay inside
    std::vector<std::pair<int32_t, int32_t>> ink;  // screen points
    std::vector<uint16_t> inkValue;
};

bool Meets(const ScreenRect& a, const ScreenRect& b) { return !a.Intersect(b).IsEmpty(); }

bool SameRect(const ScreenRect& a, const ScreenRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Inside(const ScreenRect& inner, const ScreenRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The placed lines point into `blocks`, which the caller keeps. With `unshown`, the lines of
// the window cut so wholly by their box that none of their pixels was drawn go there (they
// have no strokes to place by, only the pixels they were to be drawn into).
std::vector<Placed> Place(CGump* window, std::vector<Block>& blocks, std::vector<Placed>* unshown = nullptr) {
    blocks.clear();
    CollectBlocks(window, blocks);
    std::vector<Placed> placed;
    // A line the window drew again elsewhere since (a scrolled list moves its lines) is history
    // even where its old pixels happen to be matched by what was drawn there after it.
    std::vector<const textrec::TextRun*> newestFirst;
    for (const textrec::TextRun& run : textrec::Runs()) newestFirst.push_back(&run);
    std::sort(newestFirst.begin(), newestFirst.end(),
              [](const textrec::TextRun* a, const textrec::TextRun* b) { return a->serial > b->serial; });
    // So is a line drawn again where it started with another text (a field redrawn as the
    // user types: "O" and "Od" lie under "Odo", their strokes matching its first letters).
    // Most windows draw every line into one pixel block with the line's place as offsets, so a
    // line's start is its target and the left edge of its glyphs, on the rows they take.
    std::set<std::tuple<const uint16_t*, int32_t, std::u16string>> drawnLater;
    std::map<std::tuple<const uint16_t*, int32_t, int32_t>, std::vector<ScreenRect>> startedLater;
    std::set<const textrec::TextRun*> moved;
    for (const textrec::TextRun* run : newestFirst) {
        const bool again = !drawnLater.emplace(run->target, run->pitch, run->text).second;
        std::vector<ScreenRect>& newer = startedLater[{run->target, run->pitch, run->layout.left}];
        const bool overwritten = std::any_of(newer.begin(), newer.end(), [&](const ScreenRect& n) {
            return run->layout.top < n.bottom && n.top < run->layout.bottom;
        });
        if (again || overwritten) moved.insert(run);
        newer.push_back(run->layout);
    }
    for (const textrec::TextRun& run : textrec::Runs()) {
        if (moved.count(&run)) continue;
        if (run.pitch <= 0 || run.layout.IsEmpty()) continue;
        if (run.pixels.empty()) {
            if (unshown == nullptr || !run.cut) continue;
            for (const Block& b : blocks) {
                if (b.other || run.target < b.pixels || run.target >= b.pixels + b.count) continue;
                const size_t base = size_t(run.target - b.pixels);
                const int32_t ox = b.sx + int32_t(base % size_t(run.pitch));
                const int32_t oy = b.sy + int32_t(base / size_t(run.pitch));
                unshown->push_back(
                    Placed{&run,
                           &b,
                           ScreenRect{ox + run.layout.left, oy + run.layout.top, ox + run.layout.right,
                                      oy + run.layout.bottom},
                           ScreenRect{ox + run.box.left, oy + run.box.top, ox + run.box.right, oy + run.box.bottom},
                           {},
                           {}});
                break;
            }
            continue;
        }
        for (const Block& b : blocks) {
            if (run.target < b.pixels || run.target >= b.pixels + b.count) continue;
            const size_t base = size_t(run.target - b.pixels);
            // A pixel written twice by the line (a glyph's shadow, then its face) shows its last value.
            std::map<uint32_t, uint16_t> last;
            for (const auto& [off, value] : run.pixels) last[off] = value;
            size_t live = 0;
            for (const auto& [off, value] : last)
                if (base + off < b.count && b.pixels[base + off] == value) ++live;
            // Drawn over since: the window redrew that place.
            if (live * 4 < last.size() * 3) break;
            const int32_t ox = b.sx + int32_t(base % size_t(run.pitch));
            const int32_t oy = b.sy + int32_t(base / size_t(run.pitch));
            Placed p{
                &run,
                &b,
                ScreenRect{ox + run.layout.left, oy + run.layout.top, ox + run.layout.right, oy + run.layout.bottom},
                ScreenRect{ox + run.box.left, oy + run.box.top, ox + run.box.right, oy + run.box.bottom},
                {},
                {}};
            for (const auto& [off, value] : last) {
                p.ink.emplace_back(ox + int32_t(off % uint32_t(run.pitch)), oy + int32_t(off / uint32_t(run.pitch)));
                p.inkValue.push_back(value);
            }
            placed.push_back(std::move(p));
            break;
        }
    }
    return placed;
}

// A colour of the text that lies down-right of another colour's strokes, nearly everywhere
// it is drawn, is that colour's shadow: it sets the strokes off but is not what is read, so
// the strokes are read against what lies beyond it. An outline also lies up and left of its
// strokes, so it stays a colour of the text (read against its fill); so does a row of a
// shaded fill, which has more of the fill below it where a shadow has the ground.
bool IsShadow(uint16_t colour, const std::map<std::pair<int32_t, int32_t>, uint16_t>& shownInk) {
    size_t n = 0, behind = 0, onGround = 0;
    for (const auto& [at, value] : shownInk) {
        if (value != colour) continue;
        ++n;
        const auto face = shownInk.find({at.first - 1, at.second - 1});
        if (face != shownInk.end() && face->second != colour) ++behind;
        if (shownInk.find({at.first + 1, at.second + 1}) == shownInk.end()) ++onGround;
    }
    return n > 0 && behind * 10 >= n * 9 && onGround * 2 >= n;
}

// Contrast of the line's text colour against the mean luminance of the pixels around its
// strokes in the presented frame; 0 when the line is covered or nothing lies around it.
double Contrast(const Placed& p, const Frame& frame, const ScreenRect& window) {
    std::set<std::pair<int32_t, int32_t>> ink;
    std::map<std::pair<int32_t, int32_t>, uint16_t> shownInk;
    std::map<uint16_t, size_t> colours;
    size_t shown = 0;
    for (size_t i = 0; i < p.ink.size(); ++i) {
        const auto [x, y] = p.ink[i];
        ink.insert(p.ink[i]);
        if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) continue;
        if (frame.At(x, y) != p.inkValue[i]) continue;
        ++shown;
        ++colours[p.inkValue[i]];
        shownInk[p.ink[i]] = p.inkValue[i];
    }
    if (shown * 4 < p.ink.size() * 3) return 0;
    // The text's colours: every colour of at least a fifth of its pixels (an outlined font
    // has its fill and its outline), less a shadow.
    std::vector<uint16_t> text;
    for (const auto& [c, n] : colours)
        if (n * 5 >= shown && !IsShadow(c, shownInk)) text.push_back(c);
    if (text.empty())  // every colour steps down-right of another: read them all as drawn
        for (const auto& [c, n] : colours)
            if (n * 5 >= shown) text.push_back(c);
    ScreenRect around{p.screen.left - 1, p.screen.top - 1, p.screen.right + 1, p.screen.bottom + 1};
    around = around.Intersect(window).Intersect(ScreenRect{0, 0, frame.width, frame.height});
    double sum = 0;
    size_t n = 0;
    for (int32_t y = around.top; y < around.bottom; ++y)
        for (int32_t x = around.left; x < around.right; ++x) {
            if (ink.count({x, y})) continue;
            // What another window lays over the line's surroundings is not behind the text.
            const uint16_t own = p.block->At(x, y);
            if (own != 0 && own != frame.At(x, y)) continue;
            sum += textrec::Luminance555(frame.At(x, y));
            ++n;
        }
    if (n == 0 || text.empty()) return 0;
    // Read against the background, or, when outlined, against its own outline.
    double best = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const double l = textrec::Luminance555(text[i]);
        best = std::max(best, textrec::ContrastRatio(l, sum / double(n)));
        for (size_t j = i + 1; j < text.size(); ++j)
            best = std::max(best, textrec::ContrastRatio(l, textrec::Luminance555(text[j])));
        // A shaded fill has a colour per row, none of them a fifth of the strokes: the fill
        // as a whole is read against the outline around it (a shadow is not an outline).
        double fill = 0;
        size_t fillCount = 0;
        for (const auto& [c, k] : colours)
            if (c != text[i] && !IsShadow(c, shownInk)) {
                fill += textrec::Luminance555(c) * double(k);
                fillCount += k;
            }
        if (fillCount * 5 >= shown) best = std::max(best, textrec::ContrastRatio(l, fill / double(fillCount)));
    }
    return best;
}

// A line another window or a child in front of it (an opened list) hides: fewer than a quarter
// of its strokes reach the presented frame. The user does not see it, so it meets nothing.
bool Covered(const Placed& p, const Frame& frame) {
    size_t shown = 0;
    for (size_t i = 0; i < p.ink.size(); ++i) {
        const auto [x, y] = p.ink[i];
        if (x >= 0 && y >= 0 && x < frame.width && y < frame.height && frame.At(x, y) == p.inkValue[i]) ++shown;
    }
    return shown * 4 < p.ink.size();
}

bool IsAncestor(const CGump* a, const CGump* of) {
    for (const CGump* g = of; g != nullptr; g = g->parent)
        if (g == a) return true;
    return false;
}

ScreenRect GumpRect(const CGump* g) {
    int32_t sx = 0, sy = 0;
    const_cast<CGump*>(g)->GumpToScreenCoords(sx, sy);
    return ScreenRect{sx, sy, sx + g->width, sy + g->height};
}

bool Contains(const ScreenRect& r, int32_t x, int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The controls (children at any depth) of a window that are drawn now, with their screen
// rectangles; a page of a tabbed window that is not shown is left out.
void CollectControls(CGump* g, std::vector<std::pair<CGump*, ScreenRect>>& out) {
    for (CGump* c = g->firstChild; c != nullptr; c = c->nextSibling) {
        if (!c->visible || (c->group != 0 && c->group != g->group)) continue;
        out.emplace_back(c, GumpRect(c));
        CollectControls(c, out);
    }
}

// Strokes of the line that a control drawn over it hides: a control of its own window, or a
// control of a window in front whose own face is open there (a screen's row of buttons standing
// over the map below it, the map's names seen through its face round them). The frame there does
// not show the stroke. A window's face in front is what the user chose to look at, not a fault of
// either layout; so is a window in front that shows nothing of the line through its face.
size_t HiddenByControls(const Placed& p, CGump* window, const std::vector<Block>& blocks, const Frame& frame) {
    std::vector<std::pair<CGump*, ScreenRect>> own;
    CollectControls(window, own);
    struct Front {
        std::vector<Block> faces;
        std::vector<std::pair<CGump*, ScreenRect>> controls;
        bool lineInFace = false;
    };
    std::vector<Front> front;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr && g != window; g = g->nextSibling) {
        if (!g->visible) continue;
        // A window that paints without a pixel block of its own: where its face is open is not known.
        uint16_t* block = g->CurrentFrameBlock();
        if (block == nullptr) continue;
        Front f;
        CollectControls(g, f.controls);
        if (f.controls.empty()) continue;
        const ScreenRect r = GumpRect(g);
        f.faces.push_back(
            Block{g, PixelBlockPixels(block), size_t(block[0]) * size_t(block[1]), r.left, r.top, block[0], block[1]});
        // Whether the line is seen through the window's open face at all, beside its controls:
        // a line that is not lies wholly behind the window, whose controls are then as much its
        // outline as its face (the player's words behind a window opened since, the start of
        // them under its scroll bar).
        for (size_t i = 0; i < p.ink.size() && !f.lineInFace; ++i) {
            const int32_t x = p.ink[i].first, y = p.ink[i].second;
            if (x < 0 || y < 0 || x >= frame.width || y >= frame.height || frame.At(x, y) != p.inkValue[i]) continue;
            const Block& face = f.faces.front();
            if (x < face.sx || y < face.sy || x >= face.sx + face.width || y >= face.sy + face.height) continue;
            if (face.At(x, y) != 0) continue;
            f.lineInFace = std::none_of(f.controls.begin(), f.controls.end(),
                                        [&](const auto& c) { return Contains(c.second, x, y); });
        }
        front.push_back(std::move(f));
    }
    size_t hidden = 0;
    for (size_t i = 0; i < p.ink.size(); ++i) {
        const auto [x, y] = p.ink[i];
        if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) continue;
        const uint16_t shown = frame.At(x, y);
        if (shown == p.inkValue[i]) continue;
        bool under = false;
        for (const Block& b : blocks) {
            if (&b == p.block || IsAncestor(b.gump, p.block->gump)) continue;
            const uint16_t pixel = b.At(x, y);
            if (pixel != 0 && pixel == shown && HiddenUnderAControl(StrokeCover{true, false})) under = true;
        }
        // A control drawn from art keeps no pixels of its own: its rectangle stands for it.
        for (const auto& [c, r] : own)
            if (c->CurrentFrameBlock() == nullptr && !IsAncestor(c, p.block->gump) && Contains(r, x, y) &&
                HiddenUnderAControl(StrokeCover{true, false}))
                under = true;
        for (const Front& f : front) {
            // Open: inside the window's face, which leaves the point transparent (a control
            // standing out past its window's face belongs to that window's outline).
            bool faceOpen = false;
            for (const Block& b : f.faces)
                if (x >= b.sx && y >= b.sy && x < b.sx + b.width && y < b.sy + b.height) faceOpen = b.At(x, y) == 0;
            for (const auto& [c, r] : f.controls)
                if (Contains(r, x, y) && HiddenUnderAControl(StrokeCover{false, faceOpen, f.lineInFace})) under = true;
        }
        if (under) ++hidden;
    }
    return hidden;
}

// The glyph cells of the line that a control of its own window, drawn after the line, paints
// over with pixels of its own (a button's art, a list's row, a field laid on the text): the frame
// shows the control's pixel there. The line is hidden or cut there even where the control's
// pixels match the strokes' colour or fall between them, and even when it hides all of the line.
// A choice list shown on demand over its window (a drop-down of skills).
bool OpenedList(CGump* g) { return GumpCast<CScrollChoiceGump>(g) != nullptr; }

struct Overdrawn {
    size_t points = 0;
    const CGump* control = nullptr;
};

Overdrawn OverdrawnByALaterControl(const Placed& p, const std::vector<Block>& blocks, const Frame& frame) {
    Overdrawn out;
    const ScreenRect shown = p.screen.Intersect(ScreenRect{0, 0, frame.width, frame.height});
    const size_t own = size_t(p.block - blocks.data());
    for (size_t k = own + 1; k < blocks.size(); ++k) {
        const Block& b = blocks[k];
        // Its own other frames and the windows it is drawn into lie behind the line. A list the
        // user opened over the fields it chooses for covers them while it is open, as a window
        // in front would: that is what the user is looking at.
        if (b.other || b.gump == p.block->gump || IsAncestor(b.gump, p.block->gump) || OpenedList(b.gump)) continue;
        const ScreenRect r = shown.Intersect(ScreenRect{b.sx, b.sy, b.sx + b.width, b.sy + b.height});
        size_t n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if (const uint16_t v = b.At(x, y); v != 0 && frame.At(x, y) == v) ++n;
        if (n > out.points) out = Overdrawn{n, b.gump};
    }
    return out;
}

// Strokes of a window's line that a speech label in front hides (a name over the world drawn
// over a window's text): the frame there shows the label's pixel.
size_t HiddenBySpeech(const Placed& p, CGump* window, const Frame& frame) {
    if (window->IsBarkGump()) return 0;  // speech over speech is drawn faded by design
    std::vector<Block> speech;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr && g != window; g = g->nextSibling)
        if (g->visible && g->IsBarkGump()) CollectBlocks(g, speech);
    size_t hidden = 0;
    for (size_t i = 0; i < p.ink.size() && !speech.empty(); ++i) {
        const auto [x, y] = p.ink[i];
        if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) continue;
        const uint16_t shown = frame.At(x, y);
        if (shown == p.inkValue[i]) continue;
        for (const Block& b : speech)
            if (b.At(x, y) != 0 && b.At(x, y) == shown) {
                ++hidden;
                break;
            }
    }
    return hidden;
}

ScreenRect WindowRect(CGump* window) {
    int32_t sx = 0, sy = 0;
    window->GumpToScreenCoords(sx, sy);
    return ScreenRect{sx, sy, sx + window->width, sy + window->height};
}

// Strokes of the line that the frame shows altered with nothing drawn over them: no control of
// its window and no window in front has a pixel there. The line was drawn faded, blended with
// what lies behind it.
size_t AlteredWithNothingInFront(const Placed& p, CGump* window, const std::vector<Block>& blocks, const Frame& frame) {
    // A window in front may paint without pixel blocks of its own: its rectangle is enough, as a
    // stroke it lets through shows unaltered.
    std::vector<ScreenRect> front;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr && g != window; g = g->nextSibling)
        if (g->visible) front.push_back(WindowRect(g));
    size_t altered = 0;
    for (size_t i = 0; i < p.ink.size(); ++i) {
        const auto [x, y] = p.ink[i];
        if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) continue;
        if (frame.At(x, y) == p.inkValue[i]) continue;
        bool explained = false;
        for (const Block& b : blocks)
            if (&b != p.block && b.At(x, y) != 0 && b.At(x, y) == frame.At(x, y)) explained = true;
        for (const ScreenRect& r : front)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) explained = true;
        if (!explained) ++altered;
    }
    return altered;
}

// The strokes' bounding box on screen; empty when the line has none in view.
ScreenRect InkBox(const Placed& p) {
    ScreenRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const auto& [x, y] : p.ink) {
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1);
        r.bottom = std::max(r.bottom, y + 1);
    }
    return p.ink.empty() ? ScreenRect{} : r;
}

bool Placeholder(const std::u16string& t) {
    static const std::u16string kMarks[] = {u"Gump text ", u"StringId Not Found", u"Error (MegaCliloc)"};
    for (const std::u16string& m : kMarks)
        if (t.find(m) != std::u16string::npos) return true;
    return false;
}

// A line that ends in three dots was cut to fit, unless it is a progress message
// ("Connecting...").
bool EllipsisCut(const std::u16string& t) {
    if (t.size() < 4 || t.compare(t.size() - 3, 3, u"...") != 0) return false;
    return !(t.size() >= 6 && t.compare(t.size() - 6, 6, u"ing...") == 0);
}

// A letter or digit: part of a word.
bool WordChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

}  // namespace

// Nowhere in the paragraph does the line's text stand followed by anything but more of the
// same word.
bool BreaksAWord(const std::u16string& text, const std::u16string& paragraph) {
    if (paragraph.empty()) return false;
    std::u16string line = text;
    while (!line.empty() && line.front() == u' ') line.erase(line.begin());  // an indent
    while (!line.empty() && line.back() == u' ') line.pop_back();
    if (line.empty() || !WordChar(line.back())) return false;
    for (size_t at = paragraph.find(line); at != std::u16string::npos; at = paragraph.find(line, at + 1)) {
        const size_t end = at + line.size();
        if (end == paragraph.size() || !WordChar(paragraph[end])) return false;
    }
    return true;
}

namespace {
// Two lines side by side on one row with less room between them than a blank leaves between
// two words read as one phrase ("Tell" and "Kick" as "TellKick").
constexpr int32_t kMinGap = 4;
// Strokes closer to a control than this read as part of it (a number run into an arrow).
constexpr int32_t kMinControlGap = 2;
}  // namespace

bool RunTogether(const ScreenRect& a, const std::u16string& first, const ScreenRect& b, const std::u16string& second) {
    const int32_t shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    const int32_t lower = std::min(a.bottom - a.top, b.bottom - b.top);
    if (lower <= 0 || shared * 2 < lower) return false;
    const bool firstLeft = a.left < b.left;
    const std::u16string& left = firstLeft ? first : second;
    const std::u16string& right = firstLeft ? second : first;
    // Only where a word meets a word: a field's caret or a line's colon may stand close.
    if (left.empty() || right.empty() || !WordChar(left.back()) || !WordChar(right.front())) return false;
    const int32_t gap = firstLeft ? b.left - a.right : a.left - b.right;
    return gap >= 0 && gap < kMinGap;
}

bool OneRule(const std::u16string& first, const std::u16string& second) {
    auto rule = [](const std::u16string& t) {
        return !t.empty() && std::all_of(t.begin(), t.end(), [](char16_t c) { return c == u'_'; });
    };
    return rule(first) && rule(second);
}

bool ScrolledPartlyAway(const ScreenRect& glyphs, const ScreenRect& box, bool windowScrolls) {
    if (!windowScrolls || glyphs.IsEmpty()) return false;
    if (glyphs.left < box.left || glyphs.right > box.right) return false;
    const bool overTop = glyphs.top<box.top, overBottom = glyphs.bottom> box.bottom;
    // Across one edge, and still partly inside: a line wholly outside is not shown at all, a
    // line over both edges is taller than the area.
    if (overTop == overBottom) return false;
    return glyphs.bottom > box.top && glyphs.top < box.bottom;
}

bool ScrolledOutOfItsArea(const ScreenRect& glyphs, const ScreenRect& box, bool windowScrolls, size_t othersInBox) {
    // An area lower than the line, or one that holds no other line, scrolls nothing through
    // it: it is a box the line does not fit in (a title in a bar too low for it).
    if (!windowScrolls || othersInBox == 0 || glyphs.IsEmpty() || glyphs.Height() > box.Height()) return false;
    if (glyphs.left < box.left || glyphs.right > box.right) return false;
    return glyphs.top < box.top || glyphs.bottom > box.bottom;
}

bool CutByItsBox(const ScreenRect& glyphs, const ScreenRect& box, bool cut, bool windowScrolls, size_t othersInBox) {
    return cut && !ScrolledOutOfItsArea(glyphs, box, windowScrolls, othersInBox);
}

bool ContrastFault(double contrast, bool inactive) { return !inactive && contrast != 0 && contrast < kMinContrast; }

size_t StrokesShowingThrough(const std::vector<uint16_t>& front, const ScreenRect& frontWindow,
                             const std::vector<Stroke>& behind, const Frame& frame) {
    const ScreenRect over = frontWindow.Intersect(ScreenRect{0, 0, frame.width, frame.height});
    if (over.IsEmpty() || front.size() < size_t(frontWindow.Width()) * size_t(frontWindow.Height())) return 0;
    auto own = [&](int32_t x, int32_t y) -> uint16_t {
        if (x < frontWindow.left || y < frontWindow.top || x >= frontWindow.right || y >= frontWindow.bottom) return 0;
        return front[size_t(y - frontWindow.top) * size_t(frontWindow.Width()) + size_t(x - frontWindow.left)];
    };
    size_t shown = 0;
    for (const Stroke& s : behind) {
        if (s.x < over.left || s.x >= over.right || s.y < over.top || s.y >= over.bottom) continue;
        // Where the front window paints, the stroke is hidden, whatever else is drawn there.
        if (frame.At(s.x, s.y) != s.value || own(s.x, s.y) != 0) continue;
        // Through the ground: the front window leaves the point out but paints round it (a hole
        // of the window's shape, with nothing of it around, is no ground).
        const int32_t around =
            (own(s.x - 1, s.y) != 0) + (own(s.x + 1, s.y) != 0) + (own(s.x, s.y - 1) != 0) + (own(s.x, s.y + 1) != 0);
        if (around >= 2) ++shown;
    }
    return shown;
}

bool HiddenUnderAControl(const StrokeCover& c) { return c.ownWindow || (c.faceOpen && c.lineInFrontFace); }

bool TouchesAControl(const ScreenRect& ink, const ScreenRect& control) {
    if (ink.IsEmpty() || control.IsEmpty() || Meets(ink, control)) return false;
    const ScreenRect grown{ink.left - kMinControlGap, ink.top - kMinControlGap, ink.right + kMinControlGap,
                           ink.bottom + kMinControlGap};
    return Meets(grown, control);
}

namespace {

// An even ground: its pixels lie within this many steps (red, green and blue added, of 31
// each) of their mean; an edge: the means of its two sides lie at least this far apart, and
// every pixel just over it at least half as far from the ground.
constexpr double kGroundSpread = 5;
constexpr double kEdgeStep = 6;
// The bands read on either side of an edge.
constexpr int32_t kEdgeBand = 3;

struct Channels {
    double r = 0, g = 0, b = 0;
};

Channels Of(uint16_t p) { return Channels{double((p >> 10) & 31), double((p >> 5) & 31), double(p & 31)}; }

double Apart(const Channels& a, const Channels& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Whether an edge runs between the lines across-1 and across, along [from, to): the band on the
// near side (after it when `nearAfter`) is an even ground, and the far side steps away from it
// all along. `at` (across, along) gives the picture's pixel, 0 for nothing known.
template <typename At>
bool EdgeAt(const At& at, int32_t across, int32_t from, int32_t to, bool nearAfter) {
    const int32_t nearFirst = nearAfter ? across : across - kEdgeBand;
    const int32_t farFirst = nearAfter ? across - kEdgeBand : across;
    const int32_t farNext = nearAfter ? across - 1 : across;  // the far side's line next to the edge
    auto mean = [&](int32_t first, size_t& known) {
        Channels sum;
        known = 0;
        for (int32_t a = from; a < to; ++a)
            for (int32_t c = first; c < first + kEdgeBand; ++c)
                if (const uint16_t v = at(c, a); v != 0) {
                    const Channels ch = Of(v);
                    sum.r += ch.r;
                    sum.g += ch.g;
                    sum.b += ch.b;
                    ++known;
                }
        if (known > 0) sum = Channels{sum.r / double(known), sum.g / double(known), sum.b / double(known)};
        return sum;
    };
    const size_t half = size_t(to - from) * size_t(kEdgeBand) / 2;
    size_t nearKnown = 0, farKnown = 0;
    const Channels ground = mean(nearFirst, nearKnown);
    const Channels beyond = mean(farFirst, farKnown);
    if (nearKnown < half || farKnown < half || Apart(ground, beyond) < kEdgeStep) return false;
    for (int32_t a = from; a < to; ++a)
        for (int32_t c = nearFirst; c < nearFirst + kEdgeBand; ++c)
            if (const uint16_t v = at(c, a); v != 0 && Apart(Of(v), ground) > kGroundSpread) return false;
    size_t steps = 0;
    for (int32_t a = from; a < to; ++a) {
        const uint16_t v = at(farNext, a);
        if (v == 0) continue;
        if (Apart(Of(v), ground) < kEdgeStep / 2) return false;
        ++steps;
    }
    return steps * 4 >= size_t(to - from) * 3;
}

}  // namespace

GroundEdge EdgeOfGround(const std::vector<uint16_t>& picture, const ScreenRect& area, const ScreenRect& ink) {
    if (ink.IsEmpty() || area.IsEmpty() || picture.size() < size_t(area.Width()) * size_t(area.Height()))
        return GroundEdge::None;
    auto pixel = [&](int32_t x, int32_t y) -> uint16_t {
        if (x < area.left || y < area.top || x >= area.right || y >= area.bottom) return 0;
        return picture[size_t(y - area.top) * size_t(area.Width()) + size_t(x - area.left)];
    };
    // Strokes right against an edge touch it, as two lines with no blank between them do.
    constexpr int32_t gap = 1;
    GroundEdge found = GroundEdge::None;
    auto note = [&](bool inside) {
        if (inside)
            found = GroundEdge::Crosses;
        else if (found == GroundEdge::None)
            found = GroundEdge::Touches;
    };
    // Upright edges, along the line's rows and the gap's above and below them; then edges that
    // lie along the line, over its columns and the gap's beside them.
    auto upright = [&](int32_t c, int32_t a) { return pixel(c, a); };
    auto lying = [&](int32_t c, int32_t a) { return pixel(a, c); };
    for (int32_t x = ink.left - gap + 1; x < ink.right + gap; ++x) {
        const bool inside = x > ink.left && x < ink.right;
        const int32_t from = ink.top - gap, to = ink.bottom + gap;
        if ((x > ink.left && EdgeAt(upright, x, from, to, false)) ||
            (x < ink.right && EdgeAt(upright, x, from, to, true)))
            note(inside);
    }
    for (int32_t y = ink.top - gap + 1; y < ink.bottom + gap; ++y) {
        const bool inside = y > ink.top && y < ink.bottom;
        const int32_t from = ink.left - gap, to = ink.right + gap;
        if ((y > ink.top && EdgeAt(lying, y, from, to, false)) || (y < ink.bottom && EdgeAt(lying, y, from, to, true)))
            note(inside);
    }
    return found;
}

std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xc0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3f)));
        } else {
            out.push_back(char(0xe0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(char(0x80 | (c & 0x3f)));
        }
    }
    return out;
}

std::vector<ShownText> ShownTexts(CGump* window, const Frame& frame) {
    std::vector<ShownText> out;
    const ScreenRect w = WindowRect(window);
    std::vector<Block> blocks;
    for (const Placed& p : Place(window, blocks))
        out.push_back(ShownText{window, p.run->text, p.screen, Contrast(p, frame, w)});
    return out;
}

namespace {

// A window with a scroll thumb scrolls its texts through an area that clips them.
bool Scrolls(CGump* g) {
    if (g == nullptr) return false;
    if (g->IsThumbGump()) return true;
    for (CGump* c = g->firstChild; c != nullptr; c = c->nextSibling)
        if (Scrolls(c)) return true;
    return false;
}

// The window's own picture over its rectangle: the pixel its current blocks (children over
// their parent) paint at each point, and a second frame laid over them where the presented
// frame shows it; 0 where the window lets what lies behind show.
std::vector<uint16_t> OwnPicture(const ScreenRect& w, const std::vector<Block>& blocks, const Frame& frame) {
    std::vector<uint16_t> out(size_t(std::max(w.Width(), 0)) * size_t(std::max(w.Height(), 0)), 0);
    for (const Block& b : blocks) {
        const ScreenRect r = ScreenRect{b.sx, b.sy, b.sx + b.width, b.sy + b.height}.Intersect(w).Intersect(
            ScreenRect{0, 0, frame.width, frame.height});
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if (const uint16_t v = b.At(x, y); v != 0 && (!b.other || frame.At(x, y) == v))
                    out[size_t(y - w.top) * size_t(w.Width()) + size_t(x - w.left)] = v;
    }
    return out;
}

}  // namespace

std::vector<TextFault> CheckWindowTexts(CGump* window, const Frame& frame,
                                        const std::vector<std::u16string>& inactive) {
    std::vector<TextFault> faults;
    const ScreenRect w = WindowRect(window);
    const bool scrolls = Scrolls(window);
    std::vector<Block> blocks;
    std::vector<Placed> unshown;
    std::vector<Placed> placed = Place(window, blocks, &unshown);
    auto fault = [&](const Placed& p, std::string what) {
        faults.push_back(TextFault{window->nameTag, Utf8(p.run->text), std::move(what)});
    };
    // How many other lines of the window were laid out in the same box (the lines of a list or
    // a log share the area they scroll through).
    auto othersInBox = [&](const Placed& p) {
        size_t n = 0;
        for (const std::vector<Placed>* lines : {&placed, &unshown})
            for (const Placed& q : *lines)
                if (&q != &p && q.block == p.block && SameRect(q.boxOnScreen, p.boxOnScreen)) ++n;
        return n;
    };
    for (const Placed& p : unshown)
        if (CutByItsBox(p.screen, p.boxOnScreen, true, scrolls, othersInBox(p)))
            fault(p, "cut off: its box ends inside its glyphs and none of its rows is drawn");
    std::vector<bool> covered;
    for (const Placed& p : placed) covered.push_back(Covered(p, frame));
    std::vector<Placed> shown;
    std::vector<bool> shownCovered;
    for (size_t i = 0; i < placed.size(); ++i)
        if (!placed[i].block->other || !covered[i]) {
            shown.push_back(placed[i]);
            shownCovered.push_back(covered[i]);
        }
    placed.swap(shown);
    covered.swap(shownCovered);
    std::vector<std::pair<CGump*, ScreenRect>> controls;
    CollectControls(window, controls);
    // The window's own picture with every stroke of its texts left out: the ground they stand on.
    std::vector<uint16_t> ground = OwnPicture(w, blocks, frame);
    for (const Placed& p : placed)
        for (const auto& [x, y] : p.ink)
            if (x >= w.left && y >= w.top && x < w.right && y < w.bottom)
                ground[size_t(y - w.top) * size_t(w.Width()) + size_t(x - w.left)] = 0;
    char buf[160];
    for (size_t i = 0; i < placed.size(); ++i) {
        const Placed& p = placed[i];
        const textrec::TextRun& r = *p.run;
        if (Placeholder(r.text)) fault(p, "placeholder text");
        // A line its own window's control covers wholly reaches the frame no more than one a
        // window in front covers, but it is hidden by the layout, not by the user's choice.
        const Overdrawn overdrawn = OverdrawnByALaterControl(p, blocks, frame);
        if (covered[i] && overdrawn.points > 0) {
            std::snprintf(buf, sizeof buf, "hidden under a control (%s): %zu points of its glyph cells drawn over",
                          overdrawn.control->nameTag, overdrawn.points);
            fault(p, buf);
        }
        const bool scrolledAway = ScrolledOutOfItsArea(p.screen, p.boxOnScreen, scrolls, othersInBox(p));
        if (CutByItsBox(p.screen, p.boxOnScreen, r.cut, scrolls, othersInBox(p)))
            fault(p, "cut off");
        else if (EllipsisCut(r.text))
            fault(p, "cut with an ellipsis");
        if (!Inside(r.layout, r.box) && !scrolledAway) {
            std::snprintf(buf, sizeof buf, "runs out of its box: glyphs %d,%d-%d,%d box %d,%d-%d,%d", r.layout.left,
                          r.layout.top, r.layout.right, r.layout.bottom, r.box.left, r.box.top, r.box.right,
                          r.box.bottom);
            fault(p, buf);
        }
        if (!Inside(p.screen, w)) {
            std::snprintf(buf, sizeof buf, "crosses the window's edge: %d,%d-%d,%d in %d,%d-%d,%d", p.screen.left,
                          p.screen.top, p.screen.right, p.screen.bottom, w.left, w.top, w.right, w.bottom);
            fault(p, buf);
        }
        if (BreaksAWord(r.text, r.paragraph)) fault(p, "breaks a word where no blank was");
        for (size_t j = i + 1; j < placed.size(); ++j) {
            if (covered[i] || covered[j]) continue;
            if (OneRule(r.text, placed[j].run->text)) continue;
            if (Meets(p.screen, placed[j].screen)) {
                fault(p, "drawn over \"" + Utf8(placed[j].run->text) + "\"");
                continue;
            }
            // Two lines whose strokes come within a pixel of each other read as one.
            const ScreenRect a = InkBox(p), b = InkBox(placed[j]);
            if (!a.IsEmpty() && !b.IsEmpty()) {
                const ScreenRect grown{a.left - 1, a.top - 1, a.right + 1, a.bottom + 1};
                if (Meets(grown, b)) {
                    fault(p, "touches \"" + Utf8(placed[j].run->text) + "\" with no gap");
                    continue;
                }
            }
            if (RunTogether(p.screen, r.text, placed[j].screen, placed[j].run->text))
                fault(p, "runs into \"" + Utf8(placed[j].run->text) + "\" with no gap");
        }
        if (const size_t altered = AlteredWithNothingInFront(p, window, blocks, frame); altered * 2 > p.ink.size()) {
            std::snprintf(buf, sizeof buf, "drawn faded: %zu of %zu strokes blended with what lies behind", altered,
                          p.ink.size());
            fault(p, buf);
        }
        if (!covered[i]) {
            const ScreenRect ink = InkBox(p);
            for (const auto& [c, rect] : controls) {
                // A button drawn from art; a control with pixels of its own (a list's row, a
                // field) may hold the line or frame it.
                if (IsAncestor(c, p.block->gump) || c->CurrentFrameBlock() != nullptr) continue;
                if (TouchesAControl(ink, rect)) {
                    fault(p, std::string("touches a control (") + c->nameTag + ") with no gap");
                    break;
                }
            }
            if (const GroundEdge edge = EdgeOfGround(ground, w, ink); edge != GroundEdge::None)
                fault(p, edge == GroundEdge::Crosses ? "crosses an edge of the ground it is written on"
                                                     : "touches an edge of the ground it is written on");
            if (const size_t bySpeech = HiddenBySpeech(p, window, frame); bySpeech > 0) {
                std::snprintf(buf, sizeof buf, "partly under a speech label in front: %zu of %zu strokes hidden",
                              bySpeech, p.ink.size());
                fault(p, buf);
            }
            const size_t hidden = HiddenByControls(p, window, blocks, frame);
            if (hidden > 0) {
                std::snprintf(buf, sizeof buf, "partly under a control: %zu of %zu strokes hidden", hidden,
                              p.ink.size());
                fault(p, buf);
            } else if (overdrawn.points > 0) {
                std::snprintf(buf, sizeof buf, "cut by a control (%s): %zu points of its glyph cells drawn over",
                              overdrawn.control->nameTag, overdrawn.points);
                fault(p, buf);
            }
        }
        const double c = Contrast(p, frame, w);
        const bool shownInactive = std::find(inactive.begin(), inactive.end(), r.text) != inactive.end();
        if (ContrastFault(c, shownInactive)) {
            std::snprintf(buf, sizeof buf, "contrast %.2f:1", c);
            fault(p, buf);
        }
    }
    // The texts of the windows behind that show through this one's ground, where it shows text.
    if (std::find(covered.begin(), covered.end(), false) == covered.end()) return faults;
    const std::vector<uint16_t> own = OwnPicture(w, blocks, frame);
    // Where a window in front of this one lies, what shows is neither's.
    std::vector<ScreenRect> inFront;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr && g != window; g = g->nextSibling)
        if (g->visible) inFront.push_back(WindowRect(g));
    auto hidden = [&](int32_t x, int32_t y) {
        return std::any_of(inFront.begin(), inFront.end(), [&](const ScreenRect& r) {
            return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        });
    };
    for (CGump* g = window->nextSibling; g != nullptr; g = g->nextSibling) {
        if (!g->visible || !Meets(WindowRect(g), w)) continue;
        std::vector<Block> behindBlocks;
        for (const Placed& b : Place(g, behindBlocks)) {
            if (!Meets(InkBox(b), w)) continue;
            std::vector<Stroke> strokes;
            for (size_t k = 0; k < b.ink.size(); ++k)
                if (!hidden(b.ink[k].first, b.ink[k].second))
                    strokes.push_back(Stroke{b.ink[k].first, b.ink[k].second, b.inkValue[k]});
            const size_t through = StrokesShowingThrough(own, w, strokes, frame);
            if (through < kShowsThrough) continue;
            std::snprintf(buf, sizeof buf, "shows through the ground of the window in front: %zu strokes", through);
            faults.push_back(TextFault{window->nameTag, Utf8(b.run->text), buf});
        }
    }
    return faults;
}

std::string Describe(const TextFault& f) { return f.window + ": \"" + f.text + "\" " + f.what; }

}  // namespace qxtest

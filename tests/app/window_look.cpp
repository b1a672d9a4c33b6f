#include "window_look.h"

#include <algorithm>
#include <cstdint>

#include "graphics/screen_rect.h"
#include "gumps/gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_cast.h"
#include "gumps/gump_manager.h"

namespace qxtest {
namespace {

ScreenRect RectOf(CGump* g) {
    int32_t sx = 0, sy = 0;
    g->GumpToScreenCoords(sx, sy);
    return ScreenRect{sx, sy, sx + g->width, sy + g->height};
}

bool Inside(const ScreenRect& r, int32_t x, int32_t y) {
    return x >= r.left && y >= r.top && x < r.right && y < r.bottom;
}

// The window's pixels as it drew them: its own block and its children's, later ones in front
// (children come oldest first, as they are drawn); the rectangles of shown children that draw
// without a block of their own, where the window's pixels are not known.
struct OwnPicture {
    struct Block {
        const uint16_t* pixels;
        ScreenRect at;
    };
    std::vector<Block> blocks;
    std::vector<ScreenRect> unknown;

    void Collect(CGump* g) {
        if (g == nullptr || !g->visible) return;
        ScreenRect r = RectOf(g);
        // A scroll thumb draws its art one column right of where it stands.
        if (GumpCast<CThumbGump>(g) != nullptr) r = ScreenRect{r.left + 1, r.top, r.right + 1, r.bottom};
        if (uint16_t* block = g->CurrentFrameBlock())
            blocks.push_back(
                Block{PixelBlockPixels(block), ScreenRect{r.left, r.top, r.left + block[0], r.top + block[1]}});
        else
            unknown.push_back(r);
        // A child of another group than its parent's (a page of a tabbed window) is not shown.
        for (CGump* c = g->lastChild; c != nullptr; c = c->prevSibling)
            if (c->group == 0 || c->group == g->group) Collect(c);
    }
    // The frontmost opaque pixel of the window at the screen point; 0 where none is known.
    uint16_t At(int32_t x, int32_t y) const {
        for (const ScreenRect& r : unknown)
            if (Inside(r, x, y)) return 0;
        for (auto b = blocks.rbegin(); b != blocks.rend(); ++b)
            if (Inside(b->at, x, y)) {
                const uint16_t p = b->pixels[size_t(y - b->at.top) * size_t(b->at.Width()) + size_t(x - b->at.left)];
                if (p != 0) return p;
            }
        return 0;
    }
};

}  // namespace

WindowLook LookAt(CGump* window, const Frame& frame, const std::vector<std::u16string>& inactive) {
    WindowLook look;
    const ScreenRect whole = RectOf(window);
    look.onScreen = whole.left >= 0 && whole.top >= 0 && whole.right <= frame.width && whole.bottom <= frame.height &&
                    !whole.IsEmpty();
    std::vector<ScreenRect> textCells;
    for (const ShownText& t : ShownTexts(window, frame)) {
        look.lines.push_back(t.text);
        textCells.push_back(t.screen);
    }
    for (const TextFault& f : CheckWindowTexts(window, frame, inactive)) look.faults.push_back(Describe(f));

    OwnPicture own;
    own.Collect(window);
    // Text is drawn onto the window after its blocks: its cells are the text check's to judge.
    own.unknown.insert(own.unknown.end(), textCells.begin(), textCells.end());
    std::vector<ScreenRect> front;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr && g != window; g = g->nextSibling)
        if (g->visible) front.push_back(RectOf(g));
    const ScreenRect seen = whole.Intersect(ScreenRect{0, 0, frame.width, frame.height});
    for (int32_t y = seen.top; y < seen.bottom; ++y)
        for (int32_t x = seen.left; x < seen.right; ++x) {
            const uint16_t mine = own.At(x, y);
            if (mine == 0) continue;
            bool covered = false;
            for (const ScreenRect& r : front) covered = covered || Inside(r, x, y);
            if (covered) continue;
            ++look.ownPixels;
            if (frame.At(x, y) == mine) continue;
            ScreenRect& at = look.overdrawnAt;
            at = look.overdrawn++ == 0 ? ScreenRect{x, y, x + 1, y + 1}
                                       : ScreenRect{std::min(at.left, x), std::min(at.top, y),
                                                    std::max(at.right, x + 1), std::max(at.bottom, y + 1)};
        }
    return look;
}

bool Shows(const WindowLook& look, const std::u16string& words) {
    for (const std::u16string& line : look.lines)
        if (line.find(words) != std::u16string::npos) return true;
    return false;
}

}  // namespace qxtest

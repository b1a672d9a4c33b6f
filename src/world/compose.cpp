#include "world/compose.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/display.h"
#include "graphics/pixel_format.h"
#include "graphics/back_buffer.h"
#include "graphics/dirty_rects.h"
#include "world/draw_item.h"
#include "world/draw_cell_bounds.h"
#include "world/draw_map.h"
#include "world/land_draw_items.h"
#include "graphics/graphic_tables.h"
#include "core/option_tables.h"
#include "world/light.h"
#include "graphics/frame_host.h"
#include "world/multi_preview.h"
#include "world/visibility.h"
#include "graphics/skip_draw_handler.h"

namespace {

constexpr uint32_t kFoliageFlag = 0x20000;

bool IsPointerPattern(const CDrawItem* p) {
    auto v = reinterpret_cast<uintptr_t>(p);
    return v == CDrawItem::kFreedPattern || v == 0xdddddddd;
}

// The base pointer that makes screen pixel (x, y) of `rect` sit at base + y * W + x without
// wrapping: rectangles in the list never straddle the ring's wrap point.
uint16_t* RingBaseFor(BackBuffer& bb, const ScreenRect& rect) {
    const int64_t w = bb.Width();
    const int64_t total = bb.PixelCount();
    int64_t offset = bb.RingOffset();
    if (int64_t(rect.top) * w + rect.left >= total - bb.RingOffset()) offset -= total;
    // Kept as an address computation: the rectangle's own pixels are all inside the buffer.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return reinterpret_cast<uint16_t*>(reinterpret_cast<uintptr_t>(bb.Pixels()) +
                                       static_cast<uintptr_t>(offset * int64_t(sizeof(uint16_t))));
}

// The desk's pixels for one window size and game-area place, in the back buffer's layout,
// made once and copied after every clearing of the buffer.
struct DeskCache {
    int32_t width = 0, height = 0, areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
    bool is565 = false;
    std::vector<uint16_t> pixels;
};
DeskCache g_desk;

constexpr int32_t kPlankHeight = 56;
constexpr int32_t kBevel = 3;
constexpr int32_t kShadow = 10;

int32_t Channel(double v) { return std::clamp(int32_t(std::lround(v)), 0, 255); }

const DeskCache& DeskFor(int32_t w, int32_t h, int32_t ax, int32_t ay, int32_t aw, int32_t ah) {
    DeskCache& d = g_desk;
    if (d.width == w && d.height == h && d.areaX == ax && d.areaY == ay && d.areaWidth == aw && d.areaHeight == ah &&
        d.is565 == PixelFormat::Is565() && d.pixels.size() == size_t(w) * size_t(h))
        return d;
    d = DeskCache{w, h, ax, ay, aw, ah, PixelFormat::Is565(), {}};
    d.pixels.resize(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint16_t c = DeskColour(x, y, ax, ay, aw, ah);
            d.pixels[size_t(y) * size_t(w) + size_t(x)] = d.is565 ? PixelFormat::To565(c) : c;
        }
    }
    return d;
}

}  // namespace

uint16_t DeskColour(int32_t x, int32_t y, int32_t areaX, int32_t areaY, int32_t areaWidth, int32_t areaHeight) {
    // Planks of dark walnut running across the window, each with its own tone and a grain that
    // waves along it; a dark seam between planks.
    const int32_t plank = y >= 0 ? y / kPlankHeight : -1 - (-y - 1) / kPlankHeight;
    const int32_t inPlank = y - plank * kPlankHeight;
    const double tone = 0.9 + 0.1 * std::sin(plank * 2.3);
    const double wave = std::sin(x * 0.011 + plank * 1.7) * 3.0 + std::sin(x * 0.047 + plank) * 0.8;
    const double grain = 0.5 + 0.5 * std::sin((inPlank + wave) * 0.9);
    double r = (52 + 10 * grain) * tone, g = (34 + 7 * grain) * tone, b = (22 + 4 * grain) * tone;
    double shade = inPlank == 0 ? 0.55 : (inPlank == 1 ? 1.15 : 1.0);

    // The game area lies on the desk: a bevel round it (lit on the top and left) and a soft
    // shadow below and right of it.
    const int32_t right = areaX + areaWidth, bottom = areaY + areaHeight;
    const int32_t outsideX = x < areaX ? areaX - x : (x >= right ? x - right + 1 : 0);
    const int32_t outsideY = y < areaY ? areaY - y : (y >= bottom ? y - bottom + 1 : 0);
    const int32_t ring = std::max(outsideX, outsideY);
    if (ring >= 1 && ring <= kBevel) {
        const bool lit = x < areaX || y < areaY;
        const double v = lit ? 150 - 20 * ring : 24 + 6 * ring;
        return GraphicManager::RGBToPixel(Channel(v * 0.85), Channel(v * 0.7), Channel(v * 0.45));
    }
    const int32_t sx = x - right - kBevel, sy = y - bottom - kBevel;
    if (x >= areaX + kShadow && y >= areaY + kShadow && sx < kShadow && sy < kShadow && (sx >= 0 || sy >= 0)) {
        const double depth = 1.0 - double(std::max(sx, sy) + 1) / (kShadow + 1);
        shade *= 1.0 - 0.6 * std::max(0.0, depth);
    }
    return GraphicManager::RGBToPixel(Channel(r * shade), Channel(g * shade), Channel(b * shade));
}

void PaintDesk() {
    BackBuffer& bb = TheBackBuffer();
    if (!bb.Pixels()) return;
    const int32_t W = bb.Width(), H = bb.Height();
    const int32_t ax = GameAreaOffsetX(), ay = GameAreaOffsetY();
    const int32_t aw = std::min(GraphicManager::GetScreenWidth(), W),
                  ah = std::min(GraphicManager::GetScreenHeight(), H);
    if (aw >= W && ah >= H) return;  // the game area fills the window: no desk shows
    const DeskCache& desk = DeskFor(W, H, ax, ay, aw, ah);
    auto copy = [&](int32_t x0, int32_t x1, int32_t y) {
        if (x1 <= x0) return;
        const uint16_t* src = desk.pixels.data() + size_t(y) * size_t(W) + size_t(x0);
        bb.ForWindowRowSegment(x0, y, x1 - x0, [&](uint16_t* dst, int32_t offset, int32_t n) {
            std::memcpy(dst, src + offset, size_t(n) * sizeof(uint16_t));
        });
    };
    for (int32_t y = 0; y < H; ++y) {
        if (y < ay || y >= ay + ah) {
            copy(0, W, y);
        } else {
            copy(0, std::clamp(ax, 0, W), y);
            copy(std::clamp(ax + aw, 0, W), W, y);
        }
    }
}

namespace {

// The items each view cell held when the walk last passed it, kept only to fetch them ahead:
// the lists are chains of objects spread over the heap, and a walk that follows them waits
// on memory for every item in turn, while the items of a cell a few steps ahead can be on
// their way meanwhile. A hint that has gone stale (an item moved, a cell of another map place
// after a scroll, an item freed) costs a useless fetch and nothing else: hints are never read
// through, only handed to the processor's prefetch, which does not fault.
struct alignas(64) CellHint {
    static constexpr uint32_t kItems = 7;
    const CDrawItem* items[kItems];
    uint32_t count;
};
std::vector<CellHint>& CellHints() {
    static std::vector<CellHint> hints(DrawMapThingie::kViewCellCount, CellHint{{}, 0});
    return hints;
}

// How many cells ahead of the walk their items are fetched: far enough for a cell's misses
// to overlap with the drawing of the cells before it, near enough that the lines are still
// there when it comes.
constexpr int32_t kFetchAhead = 6;

// Fetches a hinted cell's items: the line with the rectangle and links, and the next, which
// holds an object's graphic and hues.
inline void FetchCellAhead(const CellHint& hint) {
    for (uint32_t k = 0; k < hint.count; ++k) {
        const char* p = reinterpret_cast<const char*>(hint.items[k]);
        __builtin_prefetch(p);
        __builtin_prefetch(p + 72);
    }
}

}  // namespace

void DrawWorldRect(const ScreenRect& rect) {
    BackBuffer& bb = TheBackBuffer();
    if (!bb.Pixels()) return;
    SetBlitTarget(RingBaseFor(bb, rect), bb.Pitch(), 0);

    const int32_t sx = GraphicManager::GetViewScrollX();
    const int32_t sy = GraphicManager::GetViewScrollY();
    const ScreenRect view{rect.left + sx, rect.top + sy, rect.right + sx, rect.bottom + sy};

    if (Visibility::BelowLandCutoffOn()) {
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            bb.ForRowSegment(rect.left, y, rect.Width(), [](uint16_t* dst, int32_t, int32_t n) {
                std::memset(dst, 0, sizeof(uint16_t) * static_cast<size_t>(n));
            });
    }

    const GroundWalkScope groundWalk;

    // The cells' places in the table are made once per window start, not computed per cell
    // and rectangle.
    const uint16_t* slots = DrawMapThingie::ViewCellSlots();
    // The cells' boxes in the walk's order; an item linked while drawing widens its cell's box
    // as it goes in.
    const ScreenRect* boxes = DrawCellBounds::InWalkOrder();
    CellHint* hints = CellHints().data();
    // An item is passed over below when its rectangle misses the view on one side; a cell
    // whose box misses it on that side holds only such items, and its list is not read.
    auto missed = [&view](const ScreenRect& b) {
        return b.top > view.bottom || b.bottom < view.top || b.left > view.right || b.right < view.left;
    };
    for (int32_t i = 0; i < DrawMapThingie::kViewCellCount; ++i) {
        if (i + kFetchAhead < DrawMapThingie::kViewCellCount && !missed(boxes[i + kFetchAhead]))
            FetchCellAhead(hints[i + kFetchAhead]);
        if (missed(boxes[i])) continue;
        const uint16_t slot = slots[i];
        CellHint& hint = hints[i];
        uint32_t hinted = 0;
        for (CDrawItem* item = DrawMapThingie::table[slot >> 6][slot & 63]; item && !IsPointerPattern(item);
             item = item->next) {
            if (hinted < CellHint::kItems) hint.items[hinted++] = item;
            const ScreenRect& r = item->rect;
            if (r.top > view.bottom || r.bottom < view.top || r.left > view.right || r.right < view.left) continue;
            if (!item->IsHidden()) {
                item->Draw(rect);
            } else if (item->IsObject() && (item->GetTileFlags() & kFoliageFlag)) {
                DrawTranslucentFoliage(item, rect);
            }
        }
        hint.count = hinted;
    }
}

void ComposeFrame() {
    CMultiPreview* preview = CMultiPreview::Instance();
    if (preview != nullptr && preview->HasSet()) {
        int32_t tx = 0, ty = 0;
        if (GetFrameHost().PreviewTileUnderMouse(tx, ty)) preview->PlaceAt(tx, ty);
    }

    BackBuffer& bb = TheBackBuffer();
    const ScreenRect screen{0, 0, GraphicManager::GetScreenWidth(), GraphicManager::GetScreenHeight()};
    // Clearing the buffer cleared the desk too; nothing else draws outside the game area.
    if (DirtyRectList::WholeScreenInvalid()) PaintDesk();
    if (bb.Pixels()) {
        for (int32_t i = 0; i < DirtyRectList::Count(); ++i) {
            ScreenRect r = DirtyRectList::At(i).Intersect(screen).Intersect(bb.Bounds());
            if (r.IsEmpty()) continue;
            DrawWorldRect(r);
            if (Options().coloredLighting)
                ColoredLightPass(r);
            else
                MonochromeLightPass(r);
        }
        SetBlitTarget(bb.Pixels(), bb.Pitch(), bb.Height());
    }
    DirtyRectList::SetWholeScreenInvalid(false);
    DirtyRectList::Empty();

    if (preview != nullptr && preview->HasSet()) {
        DirtyRectList::SetPreviewRedraw(true);
        CMultiPreview::DeleteAll();
        DirtyRectList::SetPreviewRedraw(false);
    }
}

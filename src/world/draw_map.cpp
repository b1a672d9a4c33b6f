/*
 * Keeps the 64 x 64 table of draw lists as a window that follows the map centre, together with a
 * fixed back-to-front walk order and one bounding box per cell. Scroll flushes the columns and
 * rows that leave before it stores the new window start, and the walk order is turned into table
 * places again when that start changes modulo 64. Linking widens a box at once, while unlinking
 * only queues the cell, whose box is rebuilt at the next Get or InWalkOrder. The remaining
 * functions walk the lists to mark items dirty or add them again, and choose the cell a moving
 * mobile is drawn from.
 */
#include "world/draw_map.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <vector>

#include "core/qx_report.h"
#include "core/running_managers.h"
#include "graphics/dirty_rects.h"
#include "world/draw_cell_bounds.h"
#include "world/draw_item.h"
#include "graphics/graphic_tables.h"
#include "world/land_draw_items.h"
#include "world/visibility.h"
#include "world/map_manager.h"
#include "world/objects.h"

CDrawItem* DrawMapThingie::table[DrawMapThingie::kCells][DrawMapThingie::kCells] = {};

namespace {

struct Window {
    // -128 is a multiple of 64, so it agrees with the startModX and startModY of 0 below.
    int32_t startX = -128;
    int32_t startY = -128;
    int32_t startModX = 0;
    int32_t startModY = 0;
} g_window;

// The cells of the 64 x 64 window that can reach the screen, back to front: by tile diagonal
// (c + r) from the top of the screen down and, inside one diagonal, left to right (c).
constexpr std::array<uint16_t, DrawMapThingie::kViewCellCount> BuildViewCellOrder() {
    std::array<uint16_t, DrawMapThingie::kViewCellCount> order{};
    int n = 0;
    // An odd diagonal has 30 cells with c - r from -29 to 29 and an even one has 29. The 34 odd
    // and 33 even sums give 34 * 30 + 33 * 29 = 1977, which must equal kViewCellCount; changing a
    // limit here means changing that count and the asserts below.
    for (int sum = 31; sum <= 97; ++sum)
        for (int c = 0; c < 64; ++c) {
            int r = sum - c;
            if (r < 0 || r > 63) continue;
            if (c - r < -29 || c - r > 29) continue;
            order[n++] = static_cast<uint16_t>(r * 64 + c);
        }
    return order;
}

constexpr std::array<uint16_t, DrawMapThingie::kViewCellCount> kViewCellOrder = BuildViewCellOrder();
static_assert(kViewCellOrder[0] == 30 * 64 + 1, "first view cell is (1, 30)");
static_assert(kViewCellOrder[DrawMapThingie::kViewCellCount - 1] == 34 * 64 + 63, "last view cell is (63, 34)");

bool IsPointerPattern(const CDrawItem* p) {
    auto v = reinterpret_cast<uintptr_t>(p);
    return v == CDrawItem::kFreedPattern || v == 0xdddddddd;
}

constexpr int32_t kTableCells = DrawMapThingie::kCells * DrawMapThingie::kCells;
// Turned inside out, so that the first min and max against a real rectangle yield exactly that
// rectangle, and an empty cell fails an overlap test.
constexpr ScreenRect kNoBox{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};

// Table places run from 0 to 4095, so this value can't be mistaken for a view cell or a place.
constexpr uint16_t kNotInView = 0xffff;

// The cells' boxes and the cells whose box may be larger than their items. The boxes are kept
// twice: by table place, and in the walk's order for the window start they were last laid
// out for (walkX, walkY: the start modulo 64; -1 before the first lay-out), so that the walk
// reads them one after another instead of one cache line per cell.
struct CellBoxes {
    std::array<ScreenRect, kTableCells> box;
    std::array<uint8_t, kTableCells> loose{};
    std::vector<uint16_t> looseCells;
    std::array<ScreenRect, DrawMapThingie::kViewCellCount> walk;
    std::array<uint16_t, kTableCells> walkIndex;  // the view cell of a table place, or kNotInView
    int32_t walkX = -1, walkY = -1;
    CellBoxes() {
        box.fill(kNoBox);
        walk.fill(kNoBox);
        walkIndex.fill(kNotInView);
    }
    // Boxes are changed one at a time through here, so that the copy in walk order can't fall
    // behind the copy by table place.
    void Set(size_t place, const ScreenRect& b) {
        box[place] = b;
        if (walkIndex[place] != kNotInView) walk[walkIndex[place]] = b;
    }
};
CellBoxes& Boxes() {
    static CellBoxes boxes;
    return boxes;
}

void FlushColumn(int32_t column) {
    for (int32_t y = 0; y < 64; ++y) FlushCell(column & 63, y);
}

void FlushRow(int32_t row) {
    for (int32_t x = 0; x < 64; ++x) FlushCell(x, row & 63);
}

// Edges are inclusive: rectangles that share just one row or column of pixels still touch.
bool Touches(const ScreenRect& a, const ScreenRect& b) {
    return a.top <= b.bottom && a.bottom >= b.top && a.left <= b.right && a.right >= b.left;
}

}  // namespace

namespace DrawManager {

void startup() {
    QXReport::message("DrawManager::startup: begin.\n");
    Visibility::SetBelowLandCutoff(0, 0);
    RunningManagers::Mark("DrawManager");
}

void shutdown() {
    DrawMapThingie::Clear();
    DirtyRectList::Reset();
    RunningManagers::Unmark("DrawManager");
}

}  // namespace DrawManager

void DrawMapThingie::Clear() {
    for (auto& row : table)
        for (CDrawItem*& cell : row) cell = nullptr;
    g_window = Window{};
    DrawCellBounds::Clear();
}

namespace DrawCellBounds {

// The walk index and its window start may stay as they are, because every box in both orders
// becomes kNoBox and the two copies still agree.
void Clear() {
    CellBoxes& b = Boxes();
    b.box.fill(kNoBox);
    b.walk.fill(kNoBox);
    b.loose.fill(0);
    b.looseCells.clear();
}

// Masking also folds negative coordinates into the table: locX -1 becomes column 63, and locX 70
// with locY 3 becomes place 3 * 64 + 6 = 198.
void NoteLinked(int32_t locX, int32_t locY, const ScreenRect& rect) {
    CellBoxes& b = Boxes();
    const auto place = size_t((locY & 63) * 64 + (locX & 63));
    ScreenRect box = b.box[place];
    box.left = std::min(box.left, rect.left);
    box.top = std::min(box.top, rect.top);
    box.right = std::max(box.right, rect.right);
    box.bottom = std::max(box.bottom, rect.bottom);
    b.Set(place, box);
}

// A box can't be shrunk without reading the items that remain, so the cell is only queued. The
// loose flag keeps a cell that loses many items from being queued more than once.
void NoteUnlinked(int32_t locX, int32_t locY) {
    CellBoxes& b = Boxes();
    const auto place = static_cast<uint16_t>((locY & 63) * 64 + (locX & 63));
    if (b.loose[place]) return;
    b.loose[place] = 1;
    b.looseCells.push_back(place);
}

// Rebuilds just the queued cells from their lists; a cell left without items gets kNoBox. Clearing
// the flag lets the next unlink queue the cell again. The result points into the shared boxes, so
// later linking changes what the caller sees.
const ScreenRect* Get() {
    CellBoxes& b = Boxes();
    for (const uint16_t place : b.looseCells) {
        ScreenRect box = kNoBox;
        for (CDrawItem* item = DrawMapThingie::table[place >> 6][place & 63]; item && !IsPointerPattern(item);
             item = item->next) {
            const ScreenRect& r = item->rect;
            box.left = std::min(box.left, r.left);
            box.top = std::min(box.top, r.top);
            box.right = std::max(box.right, r.right);
            box.bottom = std::max(box.bottom, r.bottom);
        }
        b.Set(place, box);
        b.loose[place] = 0;
    }
    b.looseCells.clear();
    return b.box.data();
}

// The boxes are made exact first, because a new lay-out copies them from the table order.
const ScreenRect* InWalkOrder() {
    Get();
    CellBoxes& b = Boxes();
    const uint16_t* slots = DrawMapThingie::ViewCellSlots();
    const int32_t mx = DrawMapThingie::StartX() & 63, my = DrawMapThingie::StartY() & 63;
    if (mx != b.walkX || my != b.walkY) {
        // Places that have left the view must lose their old index, or a later Set on them would
        // overwrite the box of another view cell.
        b.walkIndex.fill(kNotInView);
        for (int32_t i = 0; i < DrawMapThingie::kViewCellCount; ++i) {
            b.walkIndex[slots[i]] = static_cast<uint16_t>(i);
            b.walk[size_t(i)] = b.box[slots[i]];
        }
        b.walkX = mx;
        b.walkY = my;
    }
    return b.walk.data();
}

}  // namespace DrawCellBounds

int32_t DrawMapThingie::StartX() { return g_window.startX; }
int32_t DrawMapThingie::StartY() { return g_window.startY; }

const uint16_t* DrawMapThingie::ViewCellOrder() { return kViewCellOrder.data(); }

// With a window start of 50, view column 20 is map column 70 and lies in table column 70 & 63 = 6.
CDrawItem*& DrawMapThingie::ViewCell(uint16_t offset) {
    return table[(g_window.startY + (offset >> 6)) & 63][(g_window.startX + (offset & 63)) & 63];
}

// The array is shared and rewritten in place, so a pointer kept from an earlier call shows the new
// places after the window has moved and this has run again.
const uint16_t* DrawMapThingie::ViewCellSlots() {
    // Only the window start modulo 64 places the cells.
    static std::array<uint16_t, kViewCellCount> slots{};
    static int32_t madeX = -1, madeY = -1;
    const int32_t mx = g_window.startX & 63, my = g_window.startY & 63;
    if (mx != madeX || my != madeY) {
        for (int32_t i = 0; i < kViewCellCount; ++i) {
            const uint16_t offset = kViewCellOrder[size_t(i)];
            slots[size_t(i)] = static_cast<uint16_t>(((my + (offset >> 6)) & 63) * 64 + ((mx + (offset & 63)) & 63));
        }
        madeX = mx;
        madeY = my;
    }
    return slots.data();
}

CDrawItem* DrawMapThingie::GetTopItem(int32_t x, int32_t y) {
    CDrawItem* item = table[y & 63][x & 63];
    if (!item) return nullptr;
    while (item->next) item = item->next;
    return item;
}

void DrawMapThingie::Scroll() {
    // Taking 32 off puts the map centre in column and row 32 of the window.
    int32_t newX = MapManager::GetCenterX() - 32;
    int32_t newY = MapManager::GetCenterY() - 32;
    int32_t curX = g_window.startX;
    int32_t curY = g_window.startY;
    if (newX == curX && newY == curY) return;

    // A move across the map seam becomes a small step.
    const int32_t rwrap = MapManager::GetRWRAP();
    const int32_t bwrap = MapManager::GetBWRAP();
    // The old start is shifted by the wrap size so that the difference stays small. With a wrap of
    // 1024, a start of 970 and a new start of -20, curX becomes -54 and dx is 34 instead of -990.
    // As 1024 is a multiple of 64, the shifted start still names the same table columns.
    if (curX + 32 < rwrap) {
        if (curX >= rwrap - 64 && newX < 0)
            curX -= rwrap;
        else if (curX < 0 && newX > rwrap - 64)
            curX += rwrap;
        if (curY >= bwrap - 64 && newY < 0)
            curY -= bwrap;
        else if (curY < 0 && newY > bwrap - 64)
            curY += bwrap;
    }

    int32_t dx = newX - curX;
    int32_t dy = newY - curY;
    // After a move of 64 or more on either axis the old and new windows share no cell, so the
    // whole table is flushed.
    if (std::abs(dx) >= 64 || std::abs(dy) >= 64) {
        for (int32_t c = 0; c < 64; ++c) FlushColumn(c);
    } else {
        // Going from 10 to 13 flushes columns 10 to 12, whose table columns then serve map columns
        // 74 to 76. Going back flushes the same three, which by then hold 74 to 76.
        if (dx > 0)
            for (int32_t c = curX; c < newX; ++c) FlushColumn(c);
        else if (dx < 0)
            for (int32_t c = newX; c < curX; ++c) FlushColumn(c);
        if (dy > 0)
            for (int32_t r = curY; r < newY; ++r) FlushRow(r);
        else if (dy < 0)
            for (int32_t r = newY; r < curY; ++r) FlushRow(r);
    }
    g_window.startX = newX;
    g_window.startY = newY;
    g_window.startModX = newX & 63;
    g_window.startModY = newY & 63;
}

void DrawMapThingie::FlushAll() {
    for (int32_t x = 0; x < 64; ++x)
        for (int32_t y = 0; y < 64; ++y) FlushCell(x, y);
}

// Unlinks in place rather than through the items' own removal, so single rectangles are not marked
// dirty here.
void FlushCell(int32_t locX, int32_t locY) {
    CDrawItem*& head = DrawMapThingie::table[locY & 63][locX & 63];
    CDrawItem* player = nullptr;
    CDrawItem* item = head;
    while (item && !IsPointerPattern(item)) {
        // Read before the unlinking, which clears item->next, and before Release, which may
        // destroy the item.
        CDrawItem* following = item->next;
        if (item->IsDynamic() || item->IsLand()) {
            if (following) following->prev = item->prev;
            if (item->prev)
                item->prev->next = following;
            else
                head = following;
            // Cleared before Release, so that the destructor doesn't try to unlink the item a
            // second time.
            item->inList = 0;
            item->next = nullptr;
            item->prev = nullptr;
            DrawCellBounds::NoteUnlinked(locX, locY);
            if (item->IsPlayer()) {
                InvalidateScreen();
                player = item;
            } else if (item->IsReleasedOnFlush()) {
                item->Release();
            }
        }
        item = following;
    }
    // Put back only after the walk; added earlier, the player could land further down this same
    // list and be flushed again.
    if (player) player->AddToDrawList();
}

void InvalidateRangeChanges(int32_t x1, int32_t y1, int32_t range1, int32_t x2, int32_t y2, int32_t range2,
                            MarkOutside markOutside) {
    int32_t sx = GraphicManager::GetViewScrollX();
    int32_t sy = GraphicManager::GetViewScrollY();
    // Item rectangles are in view pixels, so the screen is moved by the scroll position instead of
    // converting each item.
    ScreenRect view{sx, sy, sx + GraphicManager::GetScreenWidth(), sy + GraphicManager::GetScreenHeight()};
    const uint16_t* order = DrawMapThingie::ViewCellOrder();
    for (int32_t i = 0; i < DrawMapThingie::kViewCellCount; ++i) {
        for (CDrawItem* item = DrawMapThingie::ViewCell(order[i]); item && !IsPointerPattern(item); item = item->next) {
            if (!Touches(item->rect, view)) continue;
            // Hidden items are passed over, except objects with this tile flag, which
            // InvalidateDrawItem can still mark because it looks only at inList.
            if (item->IsHidden() && !(item->IsObject() && (item->GetTileFlags() & 0x20000))) continue;
            bool in1 = item->IsWithinRangeOf(range1, x1, y1);
            bool in2 = item->IsWithinRangeOf(range2, x2, y2);
            // With both ranges centred on one tile and going from 18 to 10, an item 12 tiles away
            // is inside the first and outside the second, so it is marked; one 5 tiles away is
            // marked in neither mode.
            if (in1 != in2 || (markOutside == MarkOutside::Yes && !in2)) InvalidateDrawItem(item);
        }
    }
}

void InvalidateByGraphic(int32_t graphic) {
    for (int32_t ly = 0; ly < 64; ++ly)
        for (int32_t lx = 0; lx < 64; ++lx)
            for (CDrawItem* item = DrawMapThingie::table[ly][lx]; item && !IsPointerPattern(item); item = item->next)
                if (item->IsLand() && item->inList && ((LandGraphicOf(item) ^ graphic) & 0x7fff) == 0)
                    InvalidateDrawItem(item);
}

void RefreshItemsOfTile(int32_t tileId) {
    // Collected first: re-adding may move an item to another cell of the walk.
    std::vector<CDrawItem*> items;
    for (int32_t ly = 0; ly < 64; ++ly)
        for (int32_t lx = 0; lx < 64; ++lx)
            for (CDrawItem* item = DrawMapThingie::table[ly][lx]; item && !IsPointerPattern(item); item = item->next)
                if (item->IsObject() && !item->IsMobile())
                    if (const auto* o = dynamic_cast<const CObj*>(item);
                        o && o->graphic + o->graphicIncrement == tileId)
                        items.push_back(item);
    // In the base versions the removal marks the old rectangle dirty and the add marks the new
    // one, so both areas are redrawn when the image size changes.
    for (CDrawItem* item : items) {
        item->RemoveFromDrawList();
        item->AddToDrawList();
    }
}

// Picks, on each axis, the larger coordinate of the two tiles of a step, taking x, y as the tile
// stepped onto: going north from y 11 to y 10 gives row 11. Larger sums of x and y are drawn
// later, so the ground being left doesn't cover the mobile. Directions 2 to 4 need no change, as
// x, y is already the front tile.
void MobileFrontCell(int32_t x, int32_t y, int32_t direction, bool stepsPending, int32_t* cellX, int32_t* cellY) {
    int32_t cx = x, cy = y;
    if (stepsPending) {
        switch (direction & 7) {
        case 0:
        case 1: cy = y + 1; break;
        case 5:
        case 6: cx = x + 1; break;
        case 7:
            cx = x + 1;
            cy = y + 1;
            break;
        default: break;
        }
    }
    *cellX = cx;
    *cellY = cy;
}

// Here x, y counts as the tile being left, so the directions that move the cell are the opposite
// ones: going east (2) from x 10 gives column 11, while going west (6) keeps column 10.
void PlayerFrontCell(int32_t x, int32_t y, int32_t direction, bool stepInProgress, int32_t* cellX, int32_t* cellY) {
    int32_t cx = x, cy = y;
    if (stepInProgress) {
        switch (direction & 7) {
        case 1:
        case 2: cx = x + 1; break;
        case 3:
            cx = x + 1;
            cy = y + 1;
            break;
        case 4:
        case 5: cy = y + 1; break;
        default: break;
        }
    }
    *cellX = cx;
    *cellY = cy;
}

// DrawMapThingie: the world's draw structure, a 64 x 64 window of map cells around the map
// centre. Each cell holds the list of draw items standing on that tile, ascending by drawKey
// (the head is drawn first, furthest back). The order inside the cells together with the fixed
// back-to-front order of the view cells is the whole isometric draw order: nothing is sorted
// per frame.
//
// The table is indexed by map coordinates modulo 64; the window start only decides which 64
// columns and rows it holds. Main thread only.
#pragma once
#include <cstdint>

class CDrawItem;

namespace DrawManager {
// Logs the start-up line and switches the below-land cut-off off.
void startup();
void shutdown();
}  // namespace DrawManager

class DrawMapThingie {
public:
    static constexpr int32_t kCells = 64;
    static constexpr int32_t kViewCellCount = 1977;

    // Cell heads: table[locY][locX], locX = x & 63, locY = y & 63.
    static CDrawItem* table[kCells][kCells];

    // Empties all 4096 cells (the items are not touched), window start -128, -128.
    static void Clear();
    // Moves the window to the present map centre (less 32 in each axis), flushing the columns
    // and rows that leave it; a step across the map's wrap seam counts as a small step.
    static void Scroll();
    // Flushes every cell (facet change).
    static void FlushAll();
    // The item drawn last (topmost) in cell (x & 63, y & 63), or null.
    static CDrawItem* GetTopItem(int32_t x, int32_t y);

    static int32_t StartX();
    static int32_t StartY();
    // The view-cell order: offsets row * 64 + column relative to the window start, back to
    // front (tile diagonals top to bottom, left to right inside a diagonal).
    static const uint16_t* ViewCellOrder();
    // Table cell of view offset v for the present window start.
    static CDrawItem*& ViewCell(uint16_t offset);
    // The view cells in the view-cell order as places in the table for the present window
    // start (row * 64 + column): the walk's cells without a
    // computation each. Made again when the window start has moved since the last call.
    static const uint16_t* ViewCellSlots();
};

// Flushes one cell: dynamic items and land are unlinked (released when IsReleasedOnFlush);
// statics stay. A flushed player redraws the whole screen and is put back into its cell.
void FlushCell(int32_t locX, int32_t locY);

// Marks every visible item whose range test changes between (x1, y1, range1) and
// (x2, y2, range2) (or, with markOutside, that lies outside the second range).
enum class MarkOutside { No, Yes };
void InvalidateRangeChanges(int32_t x1, int32_t y1, int32_t range1, int32_t x2, int32_t y2, int32_t range2,
                            MarkOutside markOutside);
// Marks every linked land tile of land graphic `graphic` (low 15 bits) dirty.
void InvalidateByGraphic(int32_t graphic);
// Removes and re-adds every linked object (not a mobile) whose graphic plus graphic offset
// is `tileId`, so its keys, rectangle and cell follow changed art or tile data.
void RefreshItemsOfTile(int32_t tileId);

// Front cell of a moving mobile (direction 0 north .. 7 north-west), for the world classes:
// the cell a walking mobile (other than the player) is drawn from, and the player's.
void MobileFrontCell(int32_t x, int32_t y, int32_t direction, bool stepsPending, int32_t* cellX, int32_t* cellY);
void PlayerFrontCell(int32_t x, int32_t y, int32_t direction, bool stepInProgress, int32_t* cellX, int32_t* cellY);

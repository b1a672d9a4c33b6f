// The boxes of the draw cells: for each of the 64 x 64 cells of the draw table, the box round
// its items' rectangles, which lets a walk of the view cells pass over a cell that lies off
// the rectangle being drawn without reading its list.
#pragma once
#include <cstdint>

#include "graphics/screen_rect.h"

namespace DrawCellBounds {

// The boxes by table place (row * 64 + column), in view pixels with the edges inclusive as the
// walk tests them (left > right for a cell that holds nothing). A box is never smaller than
// its items: linking an item widens its cell's box at once, and an item's rectangle changes
// only as it is linked. It may be larger for a while after an item left; the cells that lost
// items are made exact again by this call, so a crowd that walks costs a few cells a frame,
// not the whole table.
const ScreenRect* Get();
// The same boxes, made exact as Get does, in the walk's order: entry i is the box of view cell
// i (DrawMapThingie::ViewCellSlots()[i]) for the present window start. Linking keeps both
// orders up to date.
const ScreenRect* InWalkOrder();

// For the draw table's linking: an item with `rect` was linked into cell (locX & 63,
// locY & 63), or an item left that cell; Clear forgets every box (the table was emptied).
void NoteLinked(int32_t locX, int32_t locY, const ScreenRect& rect);
void NoteUnlinked(int32_t locX, int32_t locY);
void Clear();

}  // namespace DrawCellBounds

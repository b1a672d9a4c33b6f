// Picking: which world object or land tile is drawn at a screen point. The answer follows
// the exact draw order (view cells front to back, each cell's items from the last drawn) and
// the exact pixels of the art and animation frames, so a point on a transparent part of a
// sprite falls through to what lies behind it.
#pragma once
#include <cstdint>

class CDrawItem;

enum class PickLand { Include, Ignore };

// The draw item at screen point (x, y), or null.
CDrawItem* PickObjectAtScreenPoint(int32_t x, int32_t y, PickLand land);
// The land tile under screen point (x, y) whose rectangle centre is nearest, or null.
CDrawItem* GetLandTileAtScreenPoint(int32_t x, int32_t y);

// The never-drawn graphics: 1, 8600..8610, 8612 and 8636.
bool IsNeverDrawnGraphic(int32_t graphic);
// True when (dx, dy) from a land tile rectangle's top-left lies inside its 44 x 44 diamond.
bool InLandDiamond(int32_t dx, int32_t dy);

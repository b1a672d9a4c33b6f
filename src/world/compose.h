// Frame composition: the world part of a frame is drawn into the listed dirty rectangles only,
// walking the fixed view-cell order and each cell's list once per rectangle, then the light
// pass runs over each rectangle.
#pragma once
#include <cstdint>

#include "graphics/screen_rect.h"

// Draws the world into every listed dirty rectangle and empties the list. When the whole screen
// was invalidated, the desk round the game area is painted again first.
void ComposeFrame();
// Paints the desk: every window pixel outside the game area (the window is larger than the game
// area on a large screen, and the player's windows lie there). A dark wooden top, the game
// area framed by a bevel and a shadow along its right and bottom edges. The world never draws
// there and the gumps restore what they covered, so it is painted only after the back buffer
// was cleared.
void PaintDesk();
// The desk's colour at a window pixel (555), the game area lying at (areaX, areaY) with the size
// areaWidth x areaHeight.
uint16_t DeskColour(int32_t x, int32_t y, int32_t areaX, int32_t areaY, int32_t areaWidth, int32_t areaHeight);
// Draws the world's visible cells clipped to one screen rectangle. The caller has pointed the
// blit target at the ring base that keeps this rectangle contiguous (ComposeFrame does).
void DrawWorldRect(const ScreenRect& rect);

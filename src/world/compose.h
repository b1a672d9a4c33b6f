// Frame composition: the world part of a frame is drawn into the listed dirty rectangles only,
// walking the fixed view-cell order and each cell's list once per rectangle, then the light
// pass runs over each rectangle.
#pragma once
#include "graphics/screen_rect.h"

// Draws the world into every listed dirty rectangle and empties the list.
void ComposeFrame();
// Draws the world's visible cells clipped to one screen rectangle. The caller has pointed the
// blit target at the ring base that keeps this rectangle contiguous (ComposeFrame does).
void DrawWorldRect(const ScreenRect& rect);

// Flat ground tiles: raw 44x44 diamonds of 1012 15-bit pixels (rows of 2, 4, ..., 44, then
// 44, 42, ..., 2 pixels, each centred), art ids 0..0x3fff. They are drawn into the back
// buffer (with its pitch and ring), not through the blit target.
#pragma once
#include <cstdint>

#include "graphics/screen_rect.h"

class BackBuffer;

constexpr int32_t kLandTilePixels = 1012;

// The diamond of tile id & 0x7fff (ids of 0x4000 and above are masked to land ids), or of
// tile 0 when that one has no usable record; null when neither has one.
const uint16_t* GetLandArt(int32_t tileId);

// Draws the diamond with its bounding box's top-left corner at screen (x, y), clipped to
// `clip` and to the back buffer.
void DrawLandTile(int32_t landArtId, int32_t x, int32_t y, const ScreenRect& clip);
// The same in grey (GreyTable).
void DrawLandTileGrey(int32_t landArtId, int32_t x, int32_t y, const ScreenRect& clip);

enum class LandTileColour { Own, Grey };
// The drawing itself, on a given tile image and buffer.
void DrawLandTileImage(const uint16_t* tile, int32_t x, int32_t y, const ScreenRect& clip, BackBuffer& target,
                       LandTileColour colour);

// Which moves copy the ground's rows (flat diamonds and the kept pictures of sloped tiles): the
// 256-bit ones when the processor has them (the default), or the portable ones every
// processor runs. Both write the same pixels; tests compare them.
enum class LandCopyPath { Best, Portable };
void SetLandCopyPath(LandCopyPath path);
// True when the rows are copied with 256-bit moves.
bool WideLandCopy();

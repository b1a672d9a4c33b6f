// The triangle filler of sloped ground: maps a square texture affinely across a triangle,
// interpolates the corner light levels (smooth shading), darkens each texel with the light
// scale table and writes the result into the back buffer, clipped to a rectangle. Edges,
// texture coordinates and light are carried in fixed point with 12 fractional bits.
#pragma once
#include <cstdint>

#include "graphics/screen_rect.h"

class BackBuffer;

struct TriangleVertex {
    int32_t x = 0;
    int32_t y = 0;
    int8_t corner = 1;  // 1 top (0, 0), 2 right (max, 0), 3 bottom (max, max), 4 left (0, max)
};

// Texture size flag: 0 for 64 x 64, 1 for 128 x 128 texels.
constexpr int32_t TextureSide(int32_t sizeFlag) { return sizeFlag ? 128 : 64; }

// Lights are darkness levels 0..31 (rows of the light scale table); 0 leaves texels as they
// are, 31 is black. Values outside are clamped. Pixels go through the buffer's ring.
void FillTexturedTriangle(BackBuffer& target, const uint16_t* texture, int32_t sizeFlag, const TriangleVertex& v0,
                          const TriangleVertex& v1, const TriangleVertex& v2, int32_t light0, int32_t light1,
                          int32_t light2, const ScreenRect& clip);
// The same with each texel replaced by its grey value first.
void FillTexturedTriangleGrey(BackBuffer& target, const uint16_t* texture, int32_t sizeFlag, const TriangleVertex& v0,
                              const TriangleVertex& v1, const TriangleVertex& v2, int32_t light0, int32_t light1,
                              int32_t light2, const ScreenRect& clip);

// Which inner loop fills the rows: the widest one the processor supports (the default), the
// 256-bit one (when supported), or the portable one every processor runs. All write the same
// pixels; tests compare them.
enum class TriangleFillPath { Best, Wide256, Portable };
void SetTriangleFillPath(TriangleFillPath path);

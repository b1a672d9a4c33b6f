// Rotated and translucent sprites: moving effects turn their art to face the way they fly.
// The tables are 16.16 fixed point over 256 steps of a turn; the four blitters draw a
// run-length image rotated about its centre into the current blit target (the ring back
// buffer's base for the rectangle being composed), plain, blended through the current blend
// table, hued, or hued and blended.
#pragma once
#include <cstdint>

#include "graphics/screen_rect.h"

class RleImage;

// Entry i = cos / sin (i * 2 pi / 256) * 65536, truncated toward zero.
extern const int32_t* const CosTable256;
extern const int32_t* const SinTable256;
// Entry c = (green + top four bits of red + blue) / 3 of the 15-bit colour c (0..25).
extern const uint8_t* const GreyLevel64K;

// The bounding box of the rectangle's four corners turned by `angle` (low 8 bits) about its
// centre.
void RotateRectBounds(int32_t angle, ScreenRect& rect);

// `box` is in the image's own pixels (it may reach beyond the image after RotateRectBounds);
// its top-left corner lands on screen pixel (x, y). Everything stays inside `clip` and the
// blit target. Source pixels 0 and the gaps between runs leave the screen untouched.
void BlitRleRotated(const RleImage* image, const ScreenRect& box, int32_t x, int32_t y, int32_t angle,
                    const ScreenRect& clip);
void BlitRleRotatedBlend(const RleImage* image, const ScreenRect& box, int32_t x, int32_t y, int32_t angle,
                         const ScreenRect& clip);
// `hueIndex` is the zero-based hue record; one outside the table uses record 0.
void BlitRleRotatedHue(const RleImage* image, const ScreenRect& box, int32_t x, int32_t y, int32_t angle,
                       const ScreenRect& clip, int32_t hueIndex);
void BlitRleRotatedHueBlend(const RleImage* image, const ScreenRect& box, int32_t x, int32_t y, int32_t angle,
                            const ScreenRect& clip, int32_t hueIndex);

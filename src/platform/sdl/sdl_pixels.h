// Turning the frame's 15- or 16-bit pixels into a 32-bit window surface's layout. SDL's own
// conversion handles every pair of formats through a general per-pixel path; a windowed frame
// is converted on every showing, so the common case (a window surface of 8-bit red, green and
// blue in a 32-bit word) gets its own loop. That loop is trusted only once it has given, for
// every one of the 65,536 input values, the very word SDL gives: otherwise SDL converts.
#pragma once

#include <cstdint>

namespace qxp::sdl {

// Converts `width` x `height` pixels of `sdlSourceFormat` (RGB555 or RGB565) into
// `sdlTargetFormat`. True when done here; false when the caller must convert (a target this
// loop does not know, or one where it would differ from SDL's result in any pixel).
bool ConvertFramePixels(int width, int height, uint32_t sdlSourceFormat, const uint16_t* source, int sourcePitchBytes,
                        uint32_t sdlTargetFormat, void* target, int targetPitchBytes);

// The loop itself over one row, without the check against SDL (for the tests).
void ExpandRow(const uint16_t* source, int count, bool source565, uint32_t fill, uint32_t* target);

}  // namespace qxp::sdl

// Window faces built from gump art inside a gump's own pixel block (16-bit width, 16-bit
// height, then the pixels): one piece tiled over a block or a rectangle, the 9-piece
// resizable frame with optional random ornaments, the 3-piece bar and the lightened
// highlight band of list rows. Everything is clipped to the block; nothing keeps state.
//
// A 9-piece frame from base id N: N top-left, N+1 top, N+2 top-right, N+3 left, N+4 centre,
// N+5 right, N+6 bottom-left, N+7 bottom, N+8 bottom-right; ornaments N+11/N+12 (top),
// N+13/N+14 (left), N+15/N+16 (right), N+17/N+18 (bottom). A piece without image has size 0.
#pragma once
#include <cstdint>

enum class FrameOrnaments { Draw, None };
enum class TileMode { Plain, Checker };

void DrawTiled(int32_t art, uint16_t* block);
void DrawResizeFrameSurface(int32_t baseArt, uint16_t* block, FrameOrnaments ornaments);
void DrawResizeFrame(int32_t x, int32_t y, int32_t width, int32_t height, int32_t baseArt, uint16_t* block,
                     FrameOrnaments ornaments);
void DrawTiledRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t art, uint16_t* block, TileMode mode);
void DrawThreePieceBar(int32_t baseArt, uint16_t* block);
// The paper scroll background of several windows: art N at (0, topY), the middle pieces
// N+1 .. N+count in turn below it (centred under the top when narrower, the last one clipped at
// the bottom piece), and art N + count + 1 as the bottom piece, `bottomMargin` above the end.
void DrawTiledScroll(int32_t art, int32_t count, uint16_t* block, int32_t topY, int32_t bottomMargin);
void DrawHighlightBand(int32_t x, int32_t y, int32_t width, int32_t baseArt, uint16_t* block);

// The span operation that writes every other pixel only (checker tiling): the pixel is written
// where (destination address / 2) is even, so adjacent rows of a pitch-even block alternate.
void SpanCopyChecker(uint16_t* dst, const uint16_t* src, int32_t count);

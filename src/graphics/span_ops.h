// Span operations: each writes one horizontal run of pixels, destination pixels 0..count-1
// from source pixels 0..count-1; a count of 0 or less writes nothing. Every copy, tint and
// blend of the sprite, gump-art and bitmap blitters is one of these applied run by run.
//
// All pixels are 15-bit 555. The forms without a zero test serve run-length images (runs
// hold only visible pixels); the "Transparent" forms skip source pixels of 0 (gump art and
// bitmaps).
#pragma once
#include <cstdint>

using SpanOp = void (*)(uint16_t* dst, const uint16_t* src, int32_t count);

// Index of the hue record the hue operations use; the caller sets it before each blit
// (hue number - 1). Every hue operation reads the ramp through a checked lookup: an index
// outside 0..2999 uses record 0.
extern int32_t SpanHueIndex;
// Flipped by every call of SpanCopyDither.
extern uint32_t DitherPhase;

// The 15-bit colour that censored blood is tinted with (configuration directive
// CensoredBloodColor, default pure green). Read at every pixel.
extern uint16_t CensoredBloodColor;

// The ramp SpanHue uses now (SpanHueIndex checked), and whether SpanHue takes the 256-bit
// look-up of graphics/hue_lanes.h on this processor (the blitter then does the same per
// sprite, with the tables built once).
const uint16_t* SpanHueRamp();
bool SpanHueTakes256BitLanes();

void SpanCopy(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanCopyTransparent(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanCopyDither(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanHue(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanHueTransparent(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanHueByGreen(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanPartialHue(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanPartialHueTransparent(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanBlendHalf(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanBlend75(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanBlend75Transparent(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanBlend25(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanHueBlend75(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanHueBlend75Transparent(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanPartialHueBlend75(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanPartialHueBlend75Transparent(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanBlendTable(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanHueByGreenBlend(uint16_t* dst, const uint16_t* src, int32_t count);
void SpanCensorBlood(uint16_t* dst, const uint16_t* src, int32_t count);

// The whole-pixel blends (every channel exact, no carries between channels, bit 0 forced so
// a blended pixel is never 0).
constexpr uint16_t Blend50(uint16_t d, uint16_t s) {
    return static_cast<uint16_t>((((d & 0x7bde) + (s & 0x7bde)) >> 1) | 1);
}
constexpr uint16_t Blend75(uint16_t d, uint16_t s) {  // s over d, three quarters source
    return static_cast<uint16_t>((((((d & 0x739c) + (s & 0x739c)) >> 1) + (s & 0x7bde)) >> 1) | 1);
}
constexpr uint16_t Blend25(uint16_t d, uint16_t s) {  // s over d, one quarter source
    return static_cast<uint16_t>((((((s & 0x739c) + (d & 0x739c)) >> 1) + (d & 0x7bde)) >> 1) | 1);
}

// Blend tables of translucent sprites: the low four bits of a sprite's blend value choose
// one of eight 32x32 channel tables (0 is opaque, 8..15 behave as 1).
using BlendMode = int32_t;
bool IsOpaqueBlendMode(BlendMode mode);
void SelectBlendTable(BlendMode mode);
// Entry [destination channel * 32 + source channel] of the table of `mode & 0xf`.
uint16_t BlendTableEntry(BlendMode mode, int32_t destChannel, int32_t srcChannel);

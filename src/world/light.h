// The light map: after the world cells of a dirty rectangle are drawn, one of two passes darkens
// every pixel by a light level, the ambient level of the hour lowered wherever the shape of a
// light source falls. The coloured pass keeps three levels per pixel (so lights can be tinted),
// the monochrome pass one. Both passes also write the world picture, composed in 555, out in
// the back buffer's layout (565 when use565 is on).
//
// The light shapes come from "lightidx.mul" (12-byte records {u32 offset, u32 length, u16 width,
// u16 height}) and "light.mul" (width x height signed strengths per shape).
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/screen_rect.h"

class CObj;

namespace thelightthingie {

constexpr int32_t kMaxLightIndex = 100;  // indexes 0..99; 100 or more means no light
// A shape larger than this on a side is refused at load: no light needs more than the
// screen, and the cap bounds the work a corrupt index can cause per block.
constexpr int32_t kMaxShapeSide = 1024;

struct LightShape {
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* strengths = nullptr;  // width x height, each 0..31 (clamped at load)
};

// Reads both light files from the install folder. A missing or malformed file leaves no
// shapes (the passes still darken by the ambient level); a malformed record is skipped and
// reported.
void startup();
void shutdown();
// Loads the shapes from memory (start-up and tests); returns the number of usable shapes.
int32_t LoadFromBytes(const std::vector<uint8_t>& index, const std::vector<uint8_t>& data);
// The shape of a light index, or null.
const LightShape* GetShape(int32_t index);

}  // namespace thelightthingie

namespace LightMap {
// The server's overall light level (0 full light .. 31 dark).
void SetOverallLevel(int32_t level);
int32_t GetOverallLevel();
// Zeroes the overall level and the personal-light sum (world cleared for a new login).
void ClearInputs();
// The walking offsets of the player's step in progress, read by the player's light anchor.
void SetPlayerWalkOffsets(int32_t dx, int32_t dy);
// The ambient levels of the two passes for the present inputs.
int32_t ColoredAmbient();
int32_t MonochromeAmbient();
}  // namespace LightMap

// Which darkening code the passes run: the widest the processor supports (the default), the
// 256-bit one (where supported), or the portable one every processor runs. All write the same
// pixels; tests compare them.
enum class LightPassPath { Best, Wide256, Portable };
void SetLightPassPath(LightPassPath path);

void ColoredLightPass(const ScreenRect& rect);
void MonochromeLightPass(const ScreenRect& rect);
// Marks dirty the screen area the object's light shape covers.
void InvalidateObjectLight(const CObj* object);

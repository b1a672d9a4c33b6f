// The circle of transparency: inside a circle on the screen (by default around the screen's
// centre) a static that rises above the player is blended with what lies behind it, fully
// see-through at the centre and fading to opaque at the rim. One module-wide instance.
#pragma once
#include <cstdint>

#include "graphics/screen_rect.h"
#include "graphics/span_ops.h"

class CObj;
class RleImage;

class TransparencyCircle {
public:
    static constexpr int32_t kMinRadius = 2;
    static constexpr int32_t kMaxRadius = 256;

    // Radius clamped to 2..256, then everything derived is recomputed.
    static void SetRadius(int32_t radius);
    // Clamped to the present screen, then recomputed.
    static void SetCentre(int32_t x, int32_t y);
    static void Recompute();
    // Back to the start-up state (radius 64 at the centre of a 640 x 480 layout).
    static void Reset();

    // Draws one run through the circle: pixels inside it are blended over what lies behind
    // (after the operation has been applied to them), the rest go through the operation.
    static void DrawSpan(SpanOp op, uint16_t* dst, const uint16_t* src, int32_t count);
    // Blend of source s over destination d at squared distance q from the centre.
    static uint16_t Blend(uint16_t s, uint16_t d, int32_t q);

    static int32_t left, top, right, bottom;
    static int32_t radius;
    static int32_t radiusSquared;
    static int32_t shift;
    static int32_t centreX, centreY;
};

// True for a static (not a server object, not graphics 0x1796..0x17b2) whose top is more than 5
// above the player's z and whose screen rectangle overlaps the circle's bounding square.
bool IsUnderTransparencyCircle(const CObj* object);
// BlitRleClipped with every visible run sent through TransparencyCircle::DrawSpan.
void BlitRleCircle(SpanOp op, const RleImage* image, const ScreenRect& clip, int32_t x, int32_t y);

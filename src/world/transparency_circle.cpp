/*
 * Draws spans so that pixels inside a circle fade towards what is already on the target, fully at
 * the centre and not at all at the rim. Radius and centre are the inputs; Recompute derives the
 * squared radius, the shift and the bounding box from them and must run after either changes.
 * BlitRleCircle routes an image's spans through DrawSpan, and IsUnderTransparencyCircle tells
 * which objects qualify.
 */
#include "world/transparency_circle.h"

#include <algorithm>

#include "graphics/graphic_tables.h"
#include "graphics/skip_draw_handler.h"
#include "world/object_manager.h"
#include "world/objects.h"

int32_t TransparencyCircle::left = 0;
int32_t TransparencyCircle::top = 0;
int32_t TransparencyCircle::right = 0;
int32_t TransparencyCircle::bottom = 0;
int32_t TransparencyCircle::radius = 64;
int32_t TransparencyCircle::radiusSquared = 64 * 64;
int32_t TransparencyCircle::shift = 12;
int32_t TransparencyCircle::centreX = 640 / 2;
int32_t TransparencyCircle::centreY = 480 / 2;

namespace {
// The circle's defaults exist before the program's entry.
const bool g_circleReady = (TransparencyCircle::Recompute(), true);

SpanOp g_circleOp = nullptr;
// The blitter's span callback has no room for a second operation, so the real one waits in
// g_circleOp, set only while BlitRleCircle runs. Nested calls would overwrite it.
void CircleSpan(uint16_t* dst, const uint16_t* src, int32_t count) {
    TransparencyCircle::DrawSpan(g_circleOp, dst, src, count);
}
}  // namespace

void TransparencyCircle::Recompute() {
    (void)g_circleReady;
    radiusSquared = radius * radius;
    shift = 0;
    // A power of two lets Blend shift instead of divide: radius 64 gives 4096 and shift 12. Radius
    // 100 gives 10000, and shift stays 0, which selects the division.
    if ((radiusSquared & (radiusSquared - 1)) == 0)
        while ((1 << shift) < radiusSquared) ++shift;
    left = centreX - radius - 1;
    top = centreY - radius - 1;
    right = centreX + radius + 1;
    bottom = centreY + radius + 1;
}

void TransparencyCircle::SetRadius(int32_t r) {
    radius = std::clamp(r, kMinRadius, kMaxRadius);
    Recompute();
}

void TransparencyCircle::SetCentre(int32_t x, int32_t y) {
    // The inner max keeps the upper bound from falling below 0, since clamp requires ordered
    // bounds.
    centreX = std::clamp(x, 0, std::max(0, GraphicManager::GetScreenWidth() - 1));
    centreY = std::clamp(y, 0, std::max(0, GraphicManager::GetScreenHeight() - 1));
    Recompute();
}

void TransparencyCircle::Reset() {
    radius = 64;
    centreX = 640 / 2;
    centreY = 480 / 2;
    Recompute();
}

// Weights s by q and d by the rest, so q must lie in 0..radiusSquared. At radius 64 and q = 1024,
// a channel of 31 over 0 becomes 31744 >> 12 = 7.
uint16_t TransparencyCircle::Blend(uint16_t s, uint16_t d, int32_t q) {
    const int32_t rest = radiusSquared - q;
    auto channel = [&](int bitShift) {
        const int32_t sc = (s >> bitShift) & 31, dc = (d >> bitShift) & 31;
        const int32_t sum = sc * q + dc * rest;
        return shift ? (sum >> shift) : sum / radiusSquared;
    };
    return static_cast<uint16_t>(channel(10) << 10 | channel(5) << 5 | channel(0));
}

void TransparencyCircle::DrawSpan(SpanOp op, uint16_t* dst, const uint16_t* src, int32_t count) {
    if (count <= 0) return;
    uint16_t* base = nullptr;
    int32_t pitch = 0, height = 0;
    GetBlitTarget(&base, &pitch, &height);
    const intptr_t offset = dst - base;
    if (pitch <= 0) {
        op(dst, src, count);
        return;
    }
    // The pitch counts pixels, like the pointer difference. Offset 64330 at pitch 640 is row 100,
    // column 330.
    const int32_t row = static_cast<int32_t>(offset / pitch);
    const int32_t column = static_cast<int32_t>(offset % pitch);
    const int32_t dy = row - centreY;
    if (dy * dy > radiusSquared) {
        op(dst, src, count);
        return;
    }
    int32_t dx = column - centreX;
    for (int32_t i = 0; i < count; ++i, ++dx) {
        const int32_t q = dy * dy + dx * dx;
        if (q > radiusSquared) {
            op(dst + i, src + i, 1);
        } else if (op == &SpanCopy) {
            dst[i] = Blend(src[i], dst[i], q);
        } else {
            // The operation works on a copy of the background, so one that reads or skips its
            // destination still blends correctly; an untouched pixel comes out unchanged.
            uint16_t tmp = dst[i];
            op(&tmp, src + i, 1);
            dst[i] = Blend(tmp, dst[i], q);
        }
    }
}

bool IsUnderTransparencyCircle(const CObj* object) {
    if (!object || object->IsDynamic()) return false;
    if (object->graphic >= 0x1796 && object->graphic <= 0x17b2) return false;
    CPlayerMobile* player = CObjectManager::GetPlayer();
    const int32_t playerZ = player ? player->z : 0;
    // Objects whose top is at most 5 above the player's z stay solid.
    if (object->z + object->GetHeight() <= playerZ + 5) return false;
    const ScreenRect r = object->ScreenRectOf();
    return r.left < TransparencyCircle::right && r.right > TransparencyCircle::left &&
           r.top < TransparencyCircle::bottom && r.bottom > TransparencyCircle::top;
}

void BlitRleCircle(SpanOp op, const RleImage* image, const ScreenRect& clip, int32_t x, int32_t y) {
    if (!op) return;
    g_circleOp = op;
    BlitRleClipped(&CircleSpan, image, clip, x, y);
    g_circleOp = nullptr;
}

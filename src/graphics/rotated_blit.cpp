/*
 * Draws run-length sprites turned about their centre by walking the screen area and looking up,
 * for each destination pixel, the image pixel that lands there. Working backwards this way leaves
 * no holes in the turned picture. The four public blitters share one walk and differ only in the
 * small writer they hand it, which copies, blends, hues, or hues and blends. Cosine, sine and grey
 * levels come from one set of tables built on first use. A caller can widen an image rectangle
 * with the bounds function and pass the result as the box to draw.
 */
#include "graphics/rotated_blit.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "graphics/back_buffer.h"
#include "graphics/hue_manager.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/span_ops.h"

namespace {

struct Tables {
    std::array<int32_t, 256> cosine{};
    std::array<int32_t, 256> sine{};
    std::array<uint8_t, 65536> grey{};
    Tables() {
        const double kStep = 2.0 * 3.14159265358979323846 / 256.0;
        for (int i = 0; i < 256; ++i) {
            cosine[i] = static_cast<int32_t>(std::cos(i * kStep) * 65536.0);
            sine[i] = static_cast<int32_t>(std::sin(i * kStep) * 65536.0);
        }
        // The quarter points are exact; keep them so a quarter turn maps pixels one to one.
        cosine[0] = 65536;
        cosine[64] = 0;
        cosine[128] = -65536;
        cosine[192] = 0;
        sine[0] = 0;
        sine[64] = 65536;
        sine[128] = 0;
        sine[192] = -65536;
        for (uint32_t c = 0; c < 65536; ++c)
            grey[c] = static_cast<uint8_t>((((c >> 5) & 31) + ((c >> 11) & 15) + (c & 31)) / 3);
    }
};

// The function-local static is built once, on the first call, so the table pointers below and
// early callers do not depend on initialisation order.
const Tables& TheTables() {
    static const Tables t;
    return t;
}

const uint16_t* RampOf(int32_t hueIndex) {
    if (hueIndex < 0 || hueIndex >= HueManager::kHueCount) hueIndex = 0;
    return HueManager::Table()[hueIndex].colors;
}

// The shared walk: every screen pixel of the clipped area maps back to an image pixel; the
// writer gets the destination and the non-zero source pixel.
template <typename Write>
void Rotated(const RleImage* image, const ScreenRect& box, int32_t x, int32_t y, int32_t angle, const ScreenRect& clip,
             Write&& write) {
    if (!image || !image->Valid()) return;
    uint16_t* base = nullptr;
    int32_t pitch = 0, targetHeight = 0;
    GetBlitTarget(&base, &pitch, &targetHeight);
    if (!base || pitch <= 0) return;

    // The area has the box's size, placed at (x, y). The pitch counts pixels and serves as the
    // target's width, so no write runs into the next row.
    ScreenRect area{x, y, x + (box.right - box.left), y + (box.bottom - box.top)};
    area = area.Intersect(clip);
    // Never outside the target: its own height when known, the back buffer's otherwise.
    const BackBuffer& bb = TheBackBuffer();
    const int32_t limitH = targetHeight > 0 ? targetHeight : bb.Height();
    area = area.Intersect(ScreenRect{0, 0, pitch, limitH > 0 ? limitH : area.bottom});
    if (area.IsEmpty()) return;

    const Tables& t = TheTables();
    const int32_t a = angle & 0xff;
    const int32_t cs = t.cosine[a], sn = t.sine[a];
    const int32_t w = image->Width(), h = image->Height();
    const int32_t hw = w / 2, hh = h / 2;

    // Clipping moves the starting image position too: with box.left 10 and x 100, an area cut to
    // start at 105 begins at image column 15.
    const int32_t c0 = box.left + (area.left - x);
    const int32_t r0 = box.top + (area.top - y);
    const int32_t dx0 = c0 - hw;
    int32_t up = hh - r0;
    // Vertical distance is measured upwards from the centre, so it falls by one per screen row. At
    // angle 64 the pixel three right of the centre gives v = 0 and u = 3 * 65536, reading the
    // image three rows above its centre: a clockwise quarter turn.
    for (int32_t Y = area.top; Y < area.bottom; ++Y, --up) {
        // Unsigned products and steps wrap on overflow, where signed ones would be undefined; the
        // sums become signed again before the shift.
        uint32_t v = static_cast<uint32_t>(dx0) * static_cast<uint32_t>(cs) -
                     static_cast<uint32_t>(up) * static_cast<uint32_t>(sn);
        uint32_t u = static_cast<uint32_t>(dx0) * static_cast<uint32_t>(sn) +
                     static_cast<uint32_t>(up) * static_cast<uint32_t>(cs);
        uint16_t* row = base + static_cast<intptr_t>(Y) * pitch;
        for (int32_t X = area.left; X < area.right;
             ++X, v += static_cast<uint32_t>(cs), u += static_cast<uint32_t>(sn)) {
            const int32_t sx = hw + (static_cast<int32_t>(v) >> 16);
            const int32_t sy = hh - (static_cast<int32_t>(u) >> 16);
            // The box may reach past the image, so positions outside it are skipped here.
            if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
            const uint16_t s = RleGetPixel(image, sx, sy);
            if (s != 0) write(row + X, s);
        }
    }
}

}  // namespace

const int32_t* const CosTable256 = TheTables().cosine.data();
const int32_t* const SinTable256 = TheTables().sine.data();
const uint8_t* const GreyLevel64K = TheTables().grey.data();

// For {0, 0, 40, 20} at angle 64 the centre is (20, 10) and the result is {10, -10, 30, 30}: 20
// wide, 40 high, and possibly negative. The 64-bit products leave room for large offsets times
// 65536.
void RotateRectBounds(int32_t angle, ScreenRect& rect) {
    const Tables& t = TheTables();
    const int64_t cs = t.cosine[angle & 0xff], sn = t.sine[angle & 0xff];
    const int32_t cx = rect.left + ((rect.right - rect.left) >> 1);
    const int32_t cy = rect.top + ((rect.bottom - rect.top) >> 1);
    const int32_t xs[4] = {rect.left, rect.right, rect.left, rect.right};
    const int32_t ys[4] = {rect.top, rect.top, rect.bottom, rect.bottom};
    ScreenRect out{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int i = 0; i < 4; ++i) {
        const int64_t dx = xs[i] - cx, dy = ys[i] - cy;
        const int32_t nx = cx + static_cast<int32_t>((dx * cs - dy * sn) >> 16);
        const int32_t ny = cy - static_cast<int32_t>((dx * sn + dy * cs) >> 16);
        out.left = std::min(out.left, nx);
        out.top = std::min(out.top, ny);
        out.right = std::max(out.right, nx);
        out.bottom = std::max(out.bottom, ny);
    }
    rect = out;
}

void BlitRleRotated(const RleImage* image, const ScreenRect& box, int32_t x, int32_t y, int32_t angle,
                    const ScreenRect& clip) {
    Rotated(image, box, x, y, angle, clip, [](uint16_t* d, uint16_t s) { *d = s; });
}

void BlitRleRotatedBlend(const RleImage* image, const ScreenRect& box, int32_t x, int32_t y, int32_t angle,
                         const ScreenRect& clip) {
    Rotated(image, box, x, y, angle, clip, [](uint16_t* d, uint16_t s) { SpanBlendTable(d, &s, 1); });
}

void BlitRleRotatedHue(const RleImage* image, const ScreenRect& box, int32_t x, int32_t y, int32_t angle,
                       const ScreenRect& clip, int32_t hueIndex) {
    const uint16_t* ramp = RampOf(hueIndex);
    const uint8_t* grey = GreyLevel64K;
    // The grey level is at most 25, so it stays inside the ramp's 32 colours.
    Rotated(image, box, x, y, angle, clip, [ramp, grey](uint16_t* d, uint16_t s) { *d = ramp[grey[s]]; });
}

void BlitRleRotatedHueBlend(const RleImage* image, const ScreenRect& box, int32_t x, int32_t y, int32_t angle,
                            const ScreenRect& clip, int32_t hueIndex) {
    const uint16_t* ramp = RampOf(hueIndex);
    Rotated(image, box, x, y, angle, clip, [ramp](uint16_t* d, uint16_t s) {
        // Here the ramp index is the source's green channel, not the grey table: 0x03e0 picks
        // entry 31.
        const uint16_t c = ramp[(s >> 5) & 31];
        SpanBlendTable(d, &c, 1);
    });
}

#include "graphics/land_triangle_image.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "graphics/back_buffer.h"
#include "graphics/land_tile.h"
#include "graphics/short_copy.h"
#include "graphics/wide_run_copy.h"

namespace {

// The filler writes 15-bit pixels only, so a pixel still holding this after the fill was not
// written.
constexpr uint16_t kUnwritten = 0x8000;

// The edges of a triangle run from one pixel left of its leftmost corner to its rightmost
// corner, on the rows between its top and bottom corners; the picture leaves a margin around.
constexpr int32_t kMargin = 2;

bool SameVertex(const TriangleVertex& a, const TriangleVertex& b) {
    return a.x == b.x && a.y == b.y && a.corner == b.corner;
}

BackBuffer& Scratch() {
    static BackBuffer scratch;
    return scratch;
}

}  // namespace

void LandTriangleImage::CopyRuns(uint16_t* base, int64_t pitch) const {
    const uint16_t* p = runs_.data();
    const uint16_t* const end = p + runs_.size();
    while (p < end) {
        const int64_t count = p[2];
        CopyShortRun(base + p[0] * pitch + p[1], p + kHead, count);
        p += kHead + count;
    }
}

#ifdef QX_WIDE_RUN_COPY
__attribute__((target("avx2"))) void LandTriangleImage::CopyRunsWide(uint16_t* base, int64_t pitch) const {
    const uint16_t* p = runs_.data();
    const uint16_t* const end = p + runs_.size();
    while (p < end) {
        const int64_t count = p[2];
        CopyRunWide(base + p[0] * pitch + p[1], p + kHead, count);
        p += kHead + count;
    }
}
#endif

bool operator==(const LandTriangles& a, const LandTriangles& b) {
    if (a.texture != b.texture || a.sizeFlag != b.sizeFlag || a.grey != b.grey ||
        a.textureGeneration != b.textureGeneration || a.drawn != b.drawn)
        return false;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 3; ++i)
            if (!SameVertex(a.vertex[k][i], b.vertex[k][i]) || a.light[k][i] != b.light[k][i]) return false;
    return true;
}

void LandTriangleImage::Build(const LandTriangles& t) {
    key_ = t;
    built_ = true;
    ++builds_;
    runs_.clear();
    runs_.shrink_to_fit();
    width_ = height_ = 0;
    if (!t.texture || (t.drawn & 3) == 0) return;

    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (int k = 0; k < 2; ++k) {
        if (!(t.drawn & (1 << k))) continue;
        for (const TriangleVertex& v : t.vertex[k]) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
    }
    left_ = minX - kMargin;
    top_ = minY - kMargin;
    const int64_t width = int64_t(maxX) - minX + 2 * kMargin + 1;
    const int64_t height = int64_t(maxY) - minY + 2 * kMargin + 1;
    BackBuffer& scratch = Scratch();
    if (scratch.Width() != width || scratch.Height() != height) {
        // Corner heights are bytes, so a tile's picture is small; anything the buffer refuses
        // is drawn as nothing rather than wrongly.
        if (width > 8192 || height > 8192 || !scratch.Create(int32_t(width), int32_t(height))) return;
    }
    width_ = int32_t(width);
    height_ = int32_t(height);
    scratch.SetRingOffset(0);
    std::fill(scratch.Pixels(), scratch.Pixels() + scratch.PixelCount(), kUnwritten);

    for (int k = 0; k < 2; ++k) {
        if (!(t.drawn & (1 << k))) continue;
        TriangleVertex v[3];
        for (int i = 0; i < 3; ++i) v[i] = {t.vertex[k][i].x - left_, t.vertex[k][i].y - top_, t.vertex[k][i].corner};
        auto fill = t.grey ? &FillTexturedTriangleGrey : &FillTexturedTriangle;
        fill(scratch, t.texture, t.sizeFlag, v[0], v[1], v[2], t.light[k][0], t.light[k][1], t.light[k][2],
             scratch.Bounds());
    }

    const uint16_t* p = scratch.Pixels();
    for (int32_t row = 0; row < scratch.Height(); ++row) {
        const uint16_t* line = p + int64_t(row) * scratch.Width();
        int32_t c = 0;
        while (c < scratch.Width()) {
            if (line[c] == kUnwritten) {
                ++c;
                continue;
            }
            const int32_t start = c;
            while (c < scratch.Width() && line[c] != kUnwritten) ++c;
            runs_.push_back(uint16_t(row));
            runs_.push_back(uint16_t(start));
            runs_.push_back(uint16_t(c - start));
            runs_.insert(runs_.end(), line + start, line + c);
        }
    }
    runs_.shrink_to_fit();
}

void LandTriangleImage::Draw(const LandTriangles& t, int32_t x, int32_t y, BackBuffer& target,
                             const ScreenRect& clipIn) {
    if (!built_ || !(key_ == t)) Build(t);
    if (runs_.empty() || !target.Pixels()) return;
    const ScreenRect clip = clipIn.Intersect(target.Bounds());
    if (clip.IsEmpty()) return;
    uint16_t* const pixels = target.Pixels();
    const int64_t width = target.Width();
    const int64_t total = target.PixelCount();
    const int64_t ring = target.RingOffset();
    const int64_t originX = int64_t(x) + left_, originY = int64_t(y) + top_;
    if (originX >= clip.left && originX + width_ <= clip.right && originY >= clip.top &&
        originY + height_ <= clip.bottom) {
        // The whole picture is visible: when it does not pass the storage's end either, the
        // runs need no cutting.
        int64_t start = originY * width + originX + ring;
        if (start >= total) start -= total;
        if (start + (height_ - 1) * width + width_ <= total) {
#ifdef QX_WIDE_RUN_COPY
            if (WideLandCopy()) return CopyRunsWide(pixels + start, width);
#endif
            return CopyRuns(pixels + start, width);
        }
    }
    const uint16_t* const end = runs_.data() + runs_.size();
    for (const uint16_t* run = runs_.data(); run < end; run += kHead + run[2]) {
        const int64_t sy = originY + run[0];
        if (sy < clip.top) continue;
        if (sy >= clip.bottom) break;  // runs go down the rows
        const int64_t sx = originX + run[1];
        const int64_t a = std::max<int64_t>(sx, clip.left), b = std::min<int64_t>(sx + run[2], clip.right);
        if (a >= b) continue;
        const uint16_t* src = run + kHead + (a - sx);
        const int64_t count = b - a;
        int64_t index = sy * width + a + ring;
        if (index >= total) index -= total;
        const int64_t first = index + count > total ? total - index : count;
        CopyShortRun(pixels + index, src, first);
        if (first < count) CopyShortRun(pixels, src + first, count - first);
    }
}

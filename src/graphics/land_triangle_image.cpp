#include "graphics/land_triangle_image.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

int32_t LandTriangleImage::GroupOf(int32_t length) {
    if (length > 48) return 6;
    if (length > 32) return 0;
    if (length >= 16) return 1;
    if (length >= 8) return 2;
    if (length >= 4) return 3;
    if (length >= 2) return 4;
    return 5;
}

void LandTriangleImage::CopyRuns(uint16_t* base, int64_t pitch) const {
    const uint16_t* head = runs_.data();
    const uint16_t* s = head + int64_t(runCount_) * kHead;
    for (int32_t i = 0; i < runCount_; ++i, head += kHead) {
        CopyShortRun(base + head[0] * pitch + head[1], s, head[2]);
        s += head[2];
    }
}

#ifdef QX_WIDE_RUN_COPY
namespace {

// Copies a fixed number of bytes; the copies of a whole run below put several over it, each
// overlapping the one before or rewriting it with the same pixels.
template <int Bytes>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void Move(uint16_t* d, const uint16_t* s) {
    if constexpr (Bytes == 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
    } else if constexpr (Bytes == 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    } else {
        std::memcpy(d, s, Bytes);
    }
}

}  // namespace

__attribute__((target("avx2"))) void LandTriangleImage::CopyRunsWide(uint16_t* base, int64_t pitch) const {
    // All the runs of a group take the same moves, so no copy branches on a length; and the
    // next run's head is found by its index, not through the length of the one before.
    const uint16_t* head = runs_.data();
    const uint16_t* s = head + int64_t(runCount_) * kHead;
    // The groups' ends in registers: the wide stores may write anything as far as the compiler
    // knows, and it would read them again after every run.
    int32_t end[kGroups];
    for (int32_t k = 0; k < kGroups; ++k) end[k] = groupEnd_[k];
    int32_t i = 0;
    for (; i < end[0]; ++i, head += kHead) {
        uint16_t* d = base + head[0] * pitch + head[1];
        const int64_t n = head[2];
        Move<32>(d, s);
        Move<32>(d + 16, s + 16);
        Move<32>(d + n - 16, s + n - 16);
        s += n;
    }
    for (; i < end[1]; ++i, head += kHead) {
        uint16_t* d = base + head[0] * pitch + head[1];
        const int64_t n = head[2];
        Move<32>(d, s);
        Move<32>(d + n - 16, s + n - 16);
        s += n;
    }
    for (; i < end[2]; ++i, head += kHead) {
        uint16_t* d = base + head[0] * pitch + head[1];
        const int64_t n = head[2];
        Move<16>(d, s);
        Move<16>(d + n - 8, s + n - 8);
        s += n;
    }
    for (; i < end[3]; ++i, head += kHead) {
        uint16_t* d = base + head[0] * pitch + head[1];
        const int64_t n = head[2];
        Move<8>(d, s);
        Move<8>(d + n - 4, s + n - 4);
        s += n;
    }
    for (; i < end[4]; ++i, head += kHead) {
        uint16_t* d = base + head[0] * pitch + head[1];
        const int64_t n = head[2];
        Move<4>(d, s);
        Move<4>(d + n - 2, s + n - 2);
        s += n;
    }
    for (; i < end[5]; ++i, head += kHead) base[head[0] * pitch + head[1]] = *s++;
    for (; i < end[6]; ++i, head += kHead) {
        CopyRunWide(base + head[0] * pitch + head[1], s, head[2]);
        s += head[2];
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
    runCount_ = 0;
    for (int32_t& end : groupEnd_) end = 0;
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

    // Each run goes into its length's group: the heads of all groups first, one group after
    // the other, then the pixels in the same order.
    std::vector<uint16_t> heads[kGroups], pixels[kGroups];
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
            const int32_t group = GroupOf(c - start);
            heads[group].insert(heads[group].end(), {uint16_t(row), uint16_t(start), uint16_t(c - start)});
            pixels[group].insert(pixels[group].end(), line + start, line + c);
        }
    }
    size_t size = 0;
    for (int k = 0; k < kGroups; ++k) {
        size += heads[k].size() + pixels[k].size();
        runCount_ += int32_t(heads[k].size() / kHead);
        groupEnd_[k] = runCount_;
    }
    runs_.reserve(size);
    for (const std::vector<uint16_t>& h : heads) runs_.insert(runs_.end(), h.begin(), h.end());
    for (const std::vector<uint16_t>& g : pixels) runs_.insert(runs_.end(), g.begin(), g.end());
}

void LandTriangleImage::Draw(const LandTriangles& t, int32_t x, int32_t y, BackBuffer& target,
                             const ScreenRect& clipIn) {
    if (!built_ || !(key_ == t)) Build(t);
    DrawKept(x, y, target, clipIn);
}

void LandTriangleImage::DrawKept(int32_t x, int32_t y, BackBuffer& target, const ScreenRect& clipIn) {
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
    const uint16_t* run = runs_.data();
    const uint16_t* px = run + int64_t(runCount_) * kHead;
    for (int32_t i = 0; i < runCount_; ++i, px += run[2], run += kHead) {
        const int64_t sy = originY + run[0];
        if (sy < clip.top || sy >= clip.bottom) continue;
        const int64_t sx = originX + run[1];
        const int64_t a = std::max<int64_t>(sx, clip.left), b = std::min<int64_t>(sx + run[2], clip.right);
        if (a >= b) continue;
        const uint16_t* src = px + (a - sx);
        const int64_t count = b - a;
        int64_t index = sy * width + a + ring;
        if (index >= total) index -= total;
        const int64_t first = index + count > total ? total - index : count;
        CopyShortRun(pixels + index, src, first);
        if (first < count) CopyShortRun(pixels, src + first, count - first);
    }
}

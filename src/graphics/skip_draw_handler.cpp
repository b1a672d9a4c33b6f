#include "graphics/skip_draw_handler.h"

#include "graphics/short_copy.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/qx_report.h"
#include "graphics/art_source.h"
#include "graphics/hue_lanes.h"
#include "graphics/le_bytes.h"
#include "graphics/paged_table.h"

// ---------------------------------------------------------------------------------------
// RleImage

void RleImage::Reset() {
    words_ = rows_ = runs_ = nullptr;
    width_ = height_ = 0;
    source_ = nullptr;
    sourceSize_ = 0;
    copy_.clear();
    runList_.clear();
    rowFirstRun_.clear();
}

bool RleImage::Assign(const uint8_t* data, size_t size) {
    Reset();
    if (!data || size < 8) return false;
    int32_t width = qxgfx::LoadU16(data + 4);
    int32_t height = qxgfx::LoadU16(data + 6);
    if (width > kMaxSide || height > kMaxSide) return false;
    size_t tableEnd = 8 + 2 * static_cast<size_t>(height);
    if (tableEnd > size) return false;
    // Every row's run list must lie inside the record and every run inside the width.
    std::vector<Run> runs;
    std::vector<uint32_t> rowFirst(static_cast<size_t>(height) + 1, 0);
    for (int32_t y = 0; y < height; ++y) {
        rowFirst[static_cast<size_t>(y)] = static_cast<uint32_t>(runs.size());
        size_t pos = tableEnd + 2 * static_cast<size_t>(qxgfx::LoadU16(data + 8 + 2 * y));
        int64_t x = 0;
        for (;;) {
            if (pos + 4 > size) return false;
            uint32_t skip = qxgfx::LoadU16(data + pos);
            uint32_t count = qxgfx::LoadU16(data + pos + 2);
            pos += 4;
            if (count == 0) break;
            x += skip;
            if (x + count > width) return false;
            if (pos + 2 * static_cast<size_t>(count) > size) return false;
            // pos is even here: headers and pixels are whole words from the record's start.
            runs.push_back(Run{static_cast<uint32_t>(pos / 2), static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
            pos += 2 * static_cast<size_t>(count);
            x += count;
        }
    }
    rowFirst[static_cast<size_t>(height)] = static_cast<uint32_t>(runs.size());
    const uint16_t* words;
    if (reinterpret_cast<uintptr_t>(data) % alignof(uint16_t) != 0) {
        // Records at odd addresses are copied once so the blitters read aligned pixels.
        copy_.resize((size + 1) / 2);
        std::memcpy(copy_.data(), data, size);
        words = copy_.data();
    } else {
        words = reinterpret_cast<const uint16_t*>(data);
    }
    words_ = words;
    rows_ = words + 4;
    runs_ = rows_ + height;
    width_ = width;
    height_ = height;
    source_ = data;
    sourceSize_ = size;
    runList_ = std::move(runs);
    rowFirstRun_ = std::move(rowFirst);
    return true;
}

// ---------------------------------------------------------------------------------------
// Art records

namespace {

constexpr int32_t kFirstItemArt = 0x4000;
constexpr int32_t kArtIdCount = 0x10000;

struct ArtCacheEntry {
    const uint8_t* data = nullptr;
    int32_t length = 0;
    bool bad = false;
    bool reported = false;
    RleImage image;
};

std::unique_ptr<PagedTable<ArtCacheEntry, kArtIdCount>> g_artCache;
uint32_t g_artCacheGeneration = 0;

struct BlitTargetState {
    uint16_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t height = 0;
} g_target;

}  // namespace

void SkipDrawHandler::startup() { QXReport::message("SkipDrawHandler::startup: begin.\n"); }

const RleImage* GetArtImage(int32_t artId) {
    if (artId < kFirstItemArt || artId >= kArtIdCount) return nullptr;
    if (!g_artCache || g_artCacheGeneration != ValidatedArtGeneration()) {
        g_artCache = std::make_unique<PagedTable<ArtCacheEntry, kArtIdCount>>();
        g_artCacheGeneration = ValidatedArtGeneration();
    }
    DataItem item = FetchDataItem(ArtFiles::kArtIndex, ArtFiles::kArtData, artId);
    if (!item.data) return nullptr;
    ArtCacheEntry& e = g_artCache->At(artId);
    if (e.data != item.data || e.length != item.length) {
        e.data = item.data;
        e.length = item.length;
        e.bad = !e.image.Assign(item.data, static_cast<size_t>(item.length));
        if (e.bad && !e.reported) {
            e.reported = true;
            QXReport::error("SkipDrawHandler::GetArtImage: art 0x%x (%d bytes) is malformed; not drawn.\n", artId,
                            item.length);
        }
    }
    return e.bad ? nullptr : &e.image;
}

// ---------------------------------------------------------------------------------------
// Blitting

void SetBlitTarget(uint16_t* pixels, int32_t pitch, int32_t height) {
    g_target.pixels = pixels;
    g_target.pitch = pitch;
    g_target.height = height > 0 ? height : 0;
}

void GetBlitTarget(uint16_t** pixels, int32_t* pitch, int32_t* height) {
    *pixels = g_target.pixels;
    *pitch = g_target.pitch;
    *height = g_target.height;
}

namespace {

// The plain copy is by far the most common operation: the blitter is instantiated for it
// so the run copy is inlined instead of called through a pointer.
struct InlineCopy {
    void operator()(uint16_t* d, const uint16_t* s, int32_t n) const { CopyShortRun(d, s, n); }
};
struct CallOp {
    SpanOp op;
    void operator()(uint16_t* d, const uint16_t* s, int32_t n) const { op(d, s, n); }
};

// The runs of rows [top, bottom) of the image at (x0, y0), each cut to columns [left, right)
// when kCutColumns (not needed when the whole width is visible, the common case). One flat
// walk over the image's run list: no run waits for the header of the one before it, and the
// end of a row is no branch. Always inlined into its caller, so that a caller compiled for
// another target (the masked copy below) compiles the walk for it too.
template <typename Op, bool kCutColumns>
[[gnu::always_inline]] inline void BlitRuns(Op op, const RleImage& img, int32_t x0, int32_t y0, int32_t left,
                                            int32_t right, int32_t top, int32_t bottom) {
    const intptr_t pitch = g_target.pitch;
    uint16_t* const pixels = g_target.pixels;
    const uint16_t* const words = img.Words();
    const RleImage::Run* run = img.Runs() + img.FirstRunOfRow(top);
    const RleImage::Run* const end = img.Runs() + img.FirstRunOfRow(bottom);
    for (; run != end; ++run) {
        const uint16_t* px = words + run->pixels;
        int32_t count = px[-1];
        int32_t x = run->x;
        if constexpr (kCutColumns) {
            const int32_t e = x + count < right ? x + count : right;
            if (x < left) {
                px += left - x;
                x = left;
            }
            if (e <= x) continue;
            count = e - x;
        }
        op(pixels + (static_cast<intptr_t>(y0 + run->y) * pitch + x0 + x), px, count);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QX_BLIT_MASKED_COPY 1
bool MaskedCopyAvailable() {
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2");
    return available;
}

// The plain copy on processors with lane-masked loads and stores: a run of up to 32 pixels is
// one masked load and one masked store, with no loop over its length (sprite runs are a few to
// a few dozen pixels). Runs of up to 16 pixels take the 256-bit form, which crosses a cache
// line less often than the 512-bit one. Masked-off lanes are neither read nor written.
#define QX_TARGET_MASKED __attribute__((target("avx512f,avx512bw,avx512vl,bmi2")))

QX_TARGET_MASKED inline void CopyRunMasked(uint16_t* d, const uint16_t* s, int32_t n) {
    if (n <= 16) {
        const __mmask16 lanes = static_cast<__mmask16>(_bzhi_u32(0xffffu, static_cast<uint32_t>(n)));
        _mm256_mask_storeu_epi16(d, lanes, _mm256_maskz_loadu_epi16(lanes, s));
        return;
    }
    int32_t i = 0;
    for (; n - i > 32; i += 32) _mm512_storeu_si512(d + i, _mm512_loadu_si512(s + i));
    const __mmask32 lanes = _bzhi_u32(~0u, static_cast<uint32_t>(n - i));
    _mm512_mask_storeu_epi16(d + i, lanes, _mm512_maskz_loadu_epi16(lanes, s + i));
}

// The masked run copy as the walk's operation. The walk is always inlined, so here it is
// compiled under the masked target and the copy is inlined into it.
struct MaskedCopy {
    QX_TARGET_MASKED void operator()(uint16_t* d, const uint16_t* s, int32_t n) const { CopyRunMasked(d, s, n); }
};

template <bool kCutColumns>
QX_TARGET_MASKED void BlitRunsMaskedCopy(const RleImage& img, int32_t x0, int32_t y0, int32_t left, int32_t right,
                                         int32_t top, int32_t bottom) {
    BlitRuns<MaskedCopy, kCutColumns>(MaskedCopy{}, img, x0, y0, left, right, top, bottom);
}

// The plain copy with 256-bit lanes and no lane masks: a run of more than sixteen pixels is
// copied in 32-byte moves, the last one overlapping the one before; shorter runs in two
// overlapping moves of the largest size that fits (sprite runs never overlap their source).
#define QX_TARGET_WIDE __attribute__((target("avx2")))

bool WideCopyAvailable() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

QX_TARGET_WIDE inline void CopyRunWide(uint16_t* d, const uint16_t* s, int32_t n) {
    if (n > 16) {
        for (int32_t i = 0; i < n - 16; i += 16)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 16),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + n - 16)));
        return;
    }
    if (n >= 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 8), b);
        return;
    }
    CopyShortRun(d, s, n);
}

struct WideCopy {
    QX_TARGET_WIDE void operator()(uint16_t* d, const uint16_t* s, int32_t n) const { CopyRunWide(d, s, n); }
};

// The hue operation with its tables built once for the sprite.
struct WideHue {
    const qxhue::HueTables256* tables;
    const uint16_t* ramp;
    QX_TARGET_WIDE void operator()(uint16_t* d, const uint16_t* s, int32_t n) const {
        qxhue::HueRun256Body<10, false>(d, s, n, *tables, ramp);
    }
};

template <bool kCutColumns>
QX_TARGET_WIDE void BlitRunsWideHue(const RleImage& img, int32_t x0, int32_t y0, int32_t left, int32_t right,
                                    int32_t top, int32_t bottom) {
    const uint16_t* ramp = SpanHueRamp();
    const qxhue::HueTables256 tables = qxhue::MakeHueTables256(ramp);
    BlitRuns<WideHue, kCutColumns>(WideHue{&tables, ramp}, img, x0, y0, left, right, top, bottom);
}

template <bool kCutColumns>
QX_TARGET_WIDE void BlitRunsWideCopy(const RleImage& img, int32_t x0, int32_t y0, int32_t left, int32_t right,
                                     int32_t top, int32_t bottom) {
    BlitRuns<WideCopy, kCutColumns>(WideCopy{}, img, x0, y0, left, right, top, bottom);
}
#endif

template <typename Op>
void BlitRunsOf(Op op, const RleImage& img, int32_t x0, int32_t y0, int32_t left, int32_t right, int32_t top,
                int32_t bottom) {
    if (left == 0 && right == img.Width())
        BlitRuns<Op, false>(op, img, x0, y0, left, right, top, bottom);
    else
        BlitRuns<Op, true>(op, img, x0, y0, left, right, top, bottom);
}

// The plain copy of rows [top, bottom), columns [left, right), through the best run copy.
void BlitCopyRuns(const RleImage& img, int32_t x0, int32_t y0, int32_t left, int32_t right, int32_t top,
                  int32_t bottom) {
#ifdef QX_BLIT_MASKED_COPY
    if (MaskedCopyAvailable()) {
        if (left == 0 && right == img.Width())
            BlitRunsMaskedCopy<false>(img, x0, y0, left, right, top, bottom);
        else
            BlitRunsMaskedCopy<true>(img, x0, y0, left, right, top, bottom);
        return;
    }
    if (WideCopyAvailable()) {
        if (left == 0 && right == img.Width())
            BlitRunsWideCopy<false>(img, x0, y0, left, right, top, bottom);
        else
            BlitRunsWideCopy<true>(img, x0, y0, left, right, top, bottom);
        return;
    }
#endif
    BlitRunsOf(InlineCopy{}, img, x0, y0, left, right, top, bottom);
}

// The hue operation through its per-sprite form where SpanHue would take the same lanes;
// false when the caller is to call the operation itself.
bool BlitHueRuns(SpanOp op, const RleImage& img, int32_t x0, int32_t y0, int32_t left, int32_t right, int32_t top,
                 int32_t bottom) {
#ifdef QX_BLIT_MASKED_COPY
    if (op != &SpanHue || !SpanHueTakes256BitLanes()) return false;
    if (left == 0 && right == img.Width())
        BlitRunsWideHue<false>(img, x0, y0, left, right, top, bottom);
    else
        BlitRunsWideHue<true>(img, x0, y0, left, right, top, bottom);
    return true;
#else
    (void)op, (void)img, (void)x0, (void)y0, (void)left, (void)right, (void)top, (void)bottom;
    return false;
#endif
}

void BlitClippedImpl(SpanOp op, const RleImage& img, ScreenRect clip, int32_t x0, int32_t y0) {
    // Keep every write inside the target, whatever the clip says.
    ScreenRect bounds{0, 0, g_target.pitch, g_target.height > 0 ? g_target.height : INT_MAX};
    clip = clip.Intersect(bounds);
    int64_t left = clip.left > x0 ? int64_t(clip.left) - x0 : 0;
    int64_t right = clip.right < int64_t(x0) + img.Width() ? int64_t(clip.right) - x0 : img.Width();
    if (left >= right) return;
    int64_t top = clip.top > y0 ? int64_t(clip.top) - y0 : 0;
    int64_t bottom = clip.bottom < int64_t(y0) + img.Height() ? int64_t(clip.bottom) - y0 : img.Height();
    if (top >= bottom) return;
    if (op == &SpanCopy)
        BlitCopyRuns(img, x0, y0, int32_t(left), int32_t(right), int32_t(top), int32_t(bottom));
    else if (!BlitHueRuns(op, img, x0, y0, int32_t(left), int32_t(right), int32_t(top), int32_t(bottom)))
        BlitRunsOf(CallOp{op}, img, x0, y0, int32_t(left), int32_t(right), int32_t(top), int32_t(bottom));
}

}  // namespace

void BlitRle(SpanOp op, const RleImage* image, int32_t x, int32_t y) {
    if (!image || !image->Valid() || !g_target.pixels || !op) return;
    bool inside = x >= 0 && y >= 0 && int64_t(x) + image->Width() <= g_target.pitch &&
                  (g_target.height == 0 || int64_t(y) + image->Height() <= g_target.height);
    if (!inside) {
        BlitClippedImpl(op, *image, ScreenRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, x, y);
        return;
    }
    if (op == &SpanCopy)
        BlitCopyRuns(*image, x, y, 0, image->Width(), 0, image->Height());
    else if (!BlitHueRuns(op, *image, x, y, 0, image->Width(), 0, image->Height()))
        BlitRuns<CallOp, false>(CallOp{op}, *image, x, y, 0, image->Width(), 0, image->Height());
}

void BlitRleClipped(SpanOp op, const RleImage* image, const ScreenRect& clip, int32_t x, int32_t y) {
    if (!image || !image->Valid() || !g_target.pixels || !op) return;
    BlitClippedImpl(op, *image, clip, x, y);
}

uint16_t RleGetPixel(const RleImage* image, int32_t x, int32_t y) {
    if (!image || !image->Valid()) return 0;
    if (x < 0 || y < 0 || x >= image->Width() || y >= image->Height()) return 0;
    const uint16_t* p = image->RowRuns(y);
    for (;;) {
        int32_t count = p[1];
        if (count == 0) return 0;
        x -= p[0];
        if (x < 0) return 0;
        if (x < count) return p[2 + x];
        x -= count;
        p += 2 + count;
    }
}

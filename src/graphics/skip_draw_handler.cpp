#include "graphics/skip_draw_handler.h"

#include "graphics/short_copy.h"

#include <algorithm>
#include <array>
#include <atomic>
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

namespace {
std::atomic<uint64_t> g_nextImageStamp{1};
}  // namespace

void RleImage::Reset() {
    stamp_ = 0;
    words_ = rows_ = runs_ = nullptr;
    width_ = height_ = 0;
    source_ = nullptr;
    sourceSize_ = 0;
    copy_.clear();
    runList_.clear();
    rowFirstRun_.clear();
    groupFirst_ = {};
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
    for (int32_t y = 0; y < height; ++y) {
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
            runs.push_back(
                Run{static_cast<uint32_t>(pos / 2), static_cast<uint16_t>(x), static_cast<uint16_t>(y), count});
            pos += 2 * static_cast<size_t>(count);
            x += count;
        }
    }
    // Each group's runs in turn, in row order (a stable sort keeps it), and where each row's
    // runs start in each group.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const Run& a, const Run& b) { return RunGroup(a.count) < RunGroup(b.count); });
    const size_t rowsPlusOne = static_cast<size_t>(height) + 1;
    std::vector<uint32_t> rowFirst(kRunGroups * rowsPlusOne, 0);
    size_t next = 0;
    for (int32_t group = 0; group < kRunGroups; ++group) {
        uint32_t* first = rowFirst.data() + static_cast<size_t>(group) * rowsPlusOne;
        for (int32_t y = 0; y <= height; ++y) {
            while (next < runs.size() && RunGroup(runs[next].count) == group && runs[next].y < y) ++next;
            first[y] = static_cast<uint32_t>(next);
        }
    }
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
    for (int32_t group = 0; group < kRunGroups; ++group)
        groupFirst_[static_cast<size_t>(group)] = rowFirst[static_cast<size_t>(group) * rowsPlusOne];
    groupFirst_[kRunGroups] = static_cast<uint32_t>(runList_.size());
    rowFirstRun_ = std::move(rowFirst);
    stamp_ = g_nextImageStamp.fetch_add(1, std::memory_order_relaxed);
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

bool g_portableRuns = false;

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

void SetRleBlitPath(RleBlitPath path) { g_portableRuns = path == RleBlitPath::Portable; }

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

// The runs of one length group in rows [top, bottom) of the image at (x0, y0), each cut to
// columns [left, right) when kCutColumns (not needed when the whole width is visible, the
// common case). One flat walk over the group's run list: no run waits for the header of the
// one before it, and the end of a row is no branch. Always inlined into its caller, so that a
// caller compiled for another target (the masked copy below) compiles the walk for it too.
template <typename Op, bool kCutColumns>
[[gnu::always_inline]] inline void BlitGroupRuns(Op op, const RleImage& img, int32_t group, int32_t x0, int32_t y0,
                                                 int32_t left, int32_t right, int32_t top, int32_t bottom,
                                                 const uint16_t* words) {
    const intptr_t pitch = g_target.pitch;
    uint16_t* const pixels = g_target.pixels;
    // Where the image's top left corner falls in the target (possibly outside it, so it stays
    // an offset: only the runs drawn, all inside, become addresses).
    const intptr_t origin = static_cast<intptr_t>(y0) * pitch + x0;
    const RleImage::Run* run = img.Runs() + img.FirstRunOfRow(group, top);
    const RleImage::Run* const end = img.Runs() + img.FirstRunOfRow(group, bottom);
    for (; run != end; ++run) {
        const uint16_t* px = words + run->pixels;
        int32_t count = static_cast<int32_t>(run->count);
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
        op(pixels + (origin + static_cast<intptr_t>(run->y) * pitch + x), px, count);
    }
}

// Every group's runs through the same operation.
template <typename Op, bool kCutColumns>
[[gnu::always_inline]] inline void BlitRuns(Op op, const RleImage& img, int32_t x0, int32_t y0, int32_t left,
                                            int32_t right, int32_t top, int32_t bottom, const uint16_t* words) {
    for (int32_t group = 0; group < RleImage::kRunGroups; ++group)
        BlitGroupRuns<Op, kCutColumns>(op, img, group, x0, y0, left, right, top, bottom, words);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QX_BLIT_MASKED_COPY 1
bool MaskedCopyAvailable() {
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2");
    return available;
}

// The plain copy on processors with lane-masked loads and stores. A masked store costs this
// processor much more than a plain one, so only runs of up to 16 pixels take one (one 256-bit
// masked load and store, no loop over the length); longer runs are covered by plain moves
// whose last one overlaps the one before (sprite runs never overlap their source).
// Masked-off lanes are neither read nor written.
#define QX_TARGET_MASKED __attribute__((target("avx512f,avx512bw,avx512vl,bmi2")))

// 1..16 pixels.
QX_TARGET_MASKED inline void CopyRunMaskedShort(uint16_t* d, const uint16_t* s, int32_t n) {
    const __mmask16 lanes = static_cast<__mmask16>(_bzhi_u32(0xffffu, static_cast<uint32_t>(n)));
    _mm256_mask_storeu_epi16(d, lanes, _mm256_maskz_loadu_epi16(lanes, s));
}
// 16..32 pixels: the first sixteen and the last sixteen.
QX_TARGET_MASKED inline void CopyRunUpTo32(uint16_t* d, const uint16_t* s, int32_t n) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + n - 16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 16), b);
}
// 32 pixels or more: groups of 32, the last one ending with the run.
QX_TARGET_MASKED inline void CopyRunLong(uint16_t* d, const uint16_t* s, int32_t n) {
    const __m512i last = _mm512_loadu_si512(s + n - 32);
    for (int32_t i = 0; i < n - 32; i += 32) _mm512_storeu_si512(d + i, _mm512_loadu_si512(s + i));
    _mm512_storeu_si512(d + n - 32, last);
}
QX_TARGET_MASKED inline void CopyRunMasked(uint16_t* d, const uint16_t* s, int32_t n) {
    if (n <= 16) return CopyRunMaskedShort(d, s, n);
    if (n <= 32) return CopyRunUpTo32(d, s, n);
    CopyRunLong(d, s, n);
}

// The masked run copies as the walk's operations. The walk is always inlined, so here it is
// compiled under the masked target and the copy is inlined into it.
struct MaskedCopy {
    QX_TARGET_MASKED void operator()(uint16_t* d, const uint16_t* s, int32_t n) const { CopyRunMasked(d, s, n); }
};
struct MaskedCopyShort {
    QX_TARGET_MASKED void operator()(uint16_t* d, const uint16_t* s, int32_t n) const { CopyRunMaskedShort(d, s, n); }
};
struct CopyUpTo32 {
    QX_TARGET_MASKED void operator()(uint16_t* d, const uint16_t* s, int32_t n) const { CopyRunUpTo32(d, s, n); }
};
struct CopyLong {
    QX_TARGET_MASKED void operator()(uint16_t* d, const uint16_t* s, int32_t n) const { CopyRunLong(d, s, n); }
};

// One length group of rows cut at the sides: the runs whole inside the columns take the
// group's moves, the ones cut (shorter than their group, perhaps) the copy that looks.
template <typename GroupCopy>
[[gnu::always_inline]] QX_TARGET_MASKED inline void BlitGroupRunsCut(GroupCopy copy, const RleImage& img, int32_t group,
                                                                     int32_t x0, int32_t y0, int32_t left,
                                                                     int32_t right, int32_t top, int32_t bottom,
                                                                     const uint16_t* words) {
    const intptr_t pitch = g_target.pitch;
    uint16_t* const pixels = g_target.pixels;
    const intptr_t origin = static_cast<intptr_t>(y0) * pitch + x0;
    const RleImage::Run* run = img.Runs() + img.FirstRunOfRow(group, top);
    const RleImage::Run* const end = img.Runs() + img.FirstRunOfRow(group, bottom);
    for (; run != end; ++run) {
        const uint16_t* px = words + run->pixels;
        int32_t count = static_cast<int32_t>(run->count);
        int32_t x = run->x;
        const intptr_t row = origin + static_cast<intptr_t>(run->y) * pitch;
        if (x >= left && x + count <= right) {
            copy(pixels + (row + x), px, count);
            continue;
        }
        const int32_t e = x + count < right ? x + count : right;
        if (x < left) {
            px += left - x;
            x = left;
        }
        if (e <= x) continue;
        CopyRunMasked(pixels + (row + x), px, e - x);
    }
}

// Whole rows: each length group with its own moves, no branch on a run's length. Rows cut at
// the sides may leave a run shorter than its group, so those take the copy that looks.
template <bool kCutColumns>
QX_TARGET_MASKED void BlitRunsMaskedCopy(const RleImage& img, int32_t x0, int32_t y0, int32_t left, int32_t right,
                                         int32_t top, int32_t bottom, const uint16_t* words) {
    static_assert(RleImage::kRunGroups == 3 && RleImage::RunGroup(16) == 0 && RleImage::RunGroup(17) == 1 &&
                  RleImage::RunGroup(32) == 1 && RleImage::RunGroup(33) == 2);
    if constexpr (kCutColumns) {
        BlitGroupRunsCut(CopyRunMaskedShort, img, 0, x0, y0, left, right, top, bottom, words);
        BlitGroupRunsCut(CopyRunUpTo32, img, 1, x0, y0, left, right, top, bottom, words);
        BlitGroupRunsCut(CopyRunLong, img, 2, x0, y0, left, right, top, bottom, words);
    } else {
        BlitGroupRuns<MaskedCopyShort, false>(MaskedCopyShort{}, img, 0, x0, y0, left, right, top, bottom, words);
        BlitGroupRuns<CopyUpTo32, false>(CopyUpTo32{}, img, 1, x0, y0, left, right, top, bottom, words);
        BlitGroupRuns<CopyLong, false>(CopyLong{}, img, 2, x0, y0, left, right, top, bottom, words);
    }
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

// Sixteen pixels in one register: the first and the last eight of p[0..n), n 8..15.
[[gnu::always_inline]] QX_TARGET_WIDE inline __m256i LoadEightAndEight(const uint16_t* p, int32_t n) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 8)), 1);
}
// The first and the last four of p[0..n), n 4..7, in the register's low half (the rest 0).
[[gnu::always_inline]] QX_TARGET_WIDE inline __m256i LoadFourAndFour(const uint16_t* p, int32_t n) {
    return _mm256_zextsi128_si256(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 4))));
}
[[gnu::always_inline]] QX_TARGET_WIDE inline __m256i Load16(const uint16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// A run through a pixel operation in 256-bit lanes, every pixel computed in registers:
// Ops::Lanes(source, target) gives sixteen new target pixels (kReadsTarget: from the old ones,
// else the second argument is unused), Ops::One(target, source) one. Sprite runs never overlap
// their source, so a run of eight or more is covered by groups of sixteen (or two of eight)
// whose last one overlaps the one before: a group is loaded before any group overlapping it is
// stored, so a pixel computed twice comes from the same old values and gets the same result
// twice. Runs of four to seven are two overlapping groups of four; shorter ones go one by one.
template <bool kReadsTarget, typename Ops>
[[gnu::always_inline]] QX_TARGET_WIDE inline void WideRun(uint16_t* d, const uint16_t* s, int32_t n, const Ops& ops) {
    const __m256i zero = _mm256_setzero_si256();
    if (n >= 16) {
        const __m256i last = ops.Lanes(Load16(s + n - 16), kReadsTarget ? Load16(d + n - 16) : zero);
        for (int32_t i = 0; i < n - 16; i += 16)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                                ops.Lanes(Load16(s + i), kReadsTarget ? Load16(d + i) : zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 16), last);
        return;
    }
    if (n >= 8) {
        const __m256i out = ops.Lanes(LoadEightAndEight(s, n), kReadsTarget ? LoadEightAndEight(d, n) : zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 8), _mm256_extracti128_si256(out, 1));
        return;
    }
    if (n >= 4) {
        const __m128i out =
            _mm256_castsi256_si128(ops.Lanes(LoadFourAndFour(s, n), kReadsTarget ? LoadFourAndFour(d, n) : zero));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), out);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + n - 4), _mm_unpackhi_epi64(out, out));
        return;
    }
    for (int32_t i = 0; i < n; ++i) d[i] = ops.One(d[i], s[i]);
}

// The hue operation with its tables built once for the sprite.
struct WideHue {
    const qxhue::HueTables256* tables;
    const uint16_t* ramp;
    [[gnu::always_inline]] QX_TARGET_WIDE __m256i Lanes(__m256i src, __m256i) const {
        return qxhue::HueLanes256<10, false>(src, *tables);
    }
    uint16_t One(uint16_t, uint16_t src) const { return ramp[(src >> 10) & 31]; }
    QX_TARGET_WIDE void operator()(uint16_t* d, const uint16_t* s, int32_t n) const { WideRun<false>(d, s, n, *this); }
};

// The walk and the run operation are flattened into one loop, the tables kept in registers.
template <bool kCutColumns>
[[gnu::flatten]] QX_TARGET_WIDE void BlitRunsWideHue(const RleImage& img, int32_t x0, int32_t y0, int32_t left,
                                                     int32_t right, int32_t top, int32_t bottom) {
    const uint16_t* ramp = SpanHueRamp();
    const qxhue::HueTables256 tables = qxhue::MakeHueTables256(ramp);
    BlitRuns<WideHue, kCutColumns>(WideHue{&tables, ramp}, img, x0, y0, left, right, top, bottom, img.Words());
}

// The quarter blends (SpanBlend75 and SpanBlend25): the same whole-pixel arithmetic as one pixel
// in each lane. Over75: three quarters source over the target.
template <bool kOver75>
struct WideQuarterBlend {
    [[gnu::always_inline]] QX_TARGET_WIDE __m256i Lanes(__m256i src, __m256i dst) const {
        const __m256i quarter = _mm256_set1_epi16(0x739c), half = _mm256_set1_epi16(0x7bde);
        const __m256i major = kOver75 ? src : dst;
        const __m256i sum =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_and_si256(dst, quarter), _mm256_and_si256(src, quarter)), 1);
        return _mm256_or_si256(_mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_and_si256(major, half)), 1),
                               _mm256_set1_epi16(1));
    }
    uint16_t One(uint16_t dst, uint16_t src) const { return kOver75 ? Blend75(dst, src) : Blend25(dst, src); }
    QX_TARGET_WIDE void operator()(uint16_t* d, const uint16_t* s, int32_t n) const { WideRun<true>(d, s, n, *this); }
};

template <bool kOver75, bool kCutColumns>
[[gnu::flatten]] QX_TARGET_WIDE void BlitRunsWideBlend(const RleImage& img, int32_t x0, int32_t y0, int32_t left,
                                                       int32_t right, int32_t top, int32_t bottom) {
    BlitRuns<WideQuarterBlend<kOver75>, kCutColumns>(WideQuarterBlend<kOver75>{}, img, x0, y0, left, right, top, bottom,
                                                     img.Words());
}

template <bool kCutColumns>
QX_TARGET_WIDE void BlitRunsWideCopy(const RleImage& img, int32_t x0, int32_t y0, int32_t left, int32_t right,
                                     int32_t top, int32_t bottom, const uint16_t* words) {
    BlitRuns<WideCopy, kCutColumns>(WideCopy{}, img, x0, y0, left, right, top, bottom, words);
}
#endif

template <typename Op>
void BlitRunsOf(Op op, const RleImage& img, int32_t x0, int32_t y0, int32_t left, int32_t right, int32_t top,
                int32_t bottom, const uint16_t* words) {
    if (left == 0 && right == img.Width())
        BlitRuns<Op, false>(op, img, x0, y0, left, right, top, bottom, words);
    else
        BlitRuns<Op, true>(op, img, x0, y0, left, right, top, bottom, words);
}

// The plain copy of rows [top, bottom), columns [left, right), through the best run copy.
void BlitCopyRuns(const RleImage& img, int32_t x0, int32_t y0, int32_t left, int32_t right, int32_t top, int32_t bottom,
                  const uint16_t* words) {
#ifdef QX_BLIT_MASKED_COPY
    if (g_portableRuns) return BlitRunsOf(InlineCopy{}, img, x0, y0, left, right, top, bottom, words);
    if (MaskedCopyAvailable()) {
        if (left == 0 && right == img.Width())
            BlitRunsMaskedCopy<false>(img, x0, y0, left, right, top, bottom, words);
        else
            BlitRunsMaskedCopy<true>(img, x0, y0, left, right, top, bottom, words);
        return;
    }
    if (WideCopyAvailable()) {
        if (left == 0 && right == img.Width())
            BlitRunsWideCopy<false>(img, x0, y0, left, right, top, bottom, words);
        else
            BlitRunsWideCopy<true>(img, x0, y0, left, right, top, bottom, words);
        return;
    }
#endif
    BlitRunsOf(InlineCopy{}, img, x0, y0, left, right, top, bottom, words);
}

// Hued copies of sprites. An item keeps its hue frame after frame, so its image is taken
// through the ramp once: the copy holds the record's words with every run's pixels hued and is
// drawn by the plain run copy. A copy is found by the image's stamp (new for every record
// checked, so a record checked afresh never meets an old copy) and by the ramp's 32 colours
// themselves (so a hue table loaded or changed never meets one either). The slots are few and
// the bytes capped: when a new copy would pass the cap, every copy is dropped.
struct HuedCopy {
    uint64_t stamp = 0;
    uint64_t lastUse = 0;
    std::array<uint16_t, 32> ramp{};
    std::vector<uint16_t> words;
};
// Two slots a key (the one used longer ago gives way), so a few hundred hued items seldom
// push each other out frame after frame.
constexpr size_t kHuedSets = 512;
constexpr size_t kHuedCapBytes = size_t(4) << 20;
constexpr size_t kHuedMaxRecordBytes = size_t(128) << 10;  // larger images are hued run by run
struct HuedCopies {
    std::array<std::array<HuedCopy, 2>, kHuedSets> sets;
    size_t bytes = 0;
    uint64_t uses = 0;
};
std::unique_ptr<HuedCopies> g_hued;

// The words of the image hued through the ramp (SpanHue's colours), or null when the image is
// too large to keep a copy of.
[[maybe_unused]] const uint16_t* HuedWords(const RleImage& img, const uint16_t* ramp) {
    const size_t recordBytes = img.SourceSize();
    if (recordBytes > kHuedMaxRecordBytes) return nullptr;
    if (!g_hued) g_hued = std::make_unique<HuedCopies>();
    const uint64_t key =
        img.Stamp() * 0x9e3779b97f4a7c15ull ^ reinterpret_cast<uintptr_t>(ramp) * 0xff51afd7ed558ccdull;
    std::array<HuedCopy, 2>& set = g_hued->sets[(key >> 40) % kHuedSets];
    const uint64_t now = ++g_hued->uses;
    for (HuedCopy& c : set)
        if (c.stamp == img.Stamp() && std::memcmp(c.ramp.data(), ramp, sizeof c.ramp) == 0) {
            c.lastUse = now;
            return c.words.data();
        }
    HuedCopy& c = set[0].lastUse <= set[1].lastUse ? set[0] : set[1];
    // Whole words only: every run header and pixel lies inside them.
    const size_t words = recordBytes / 2;
    g_hued->bytes -= c.words.capacity() * sizeof(uint16_t);
    std::vector<uint16_t>().swap(c.words);
    if (g_hued->bytes + words * sizeof(uint16_t) > kHuedCapBytes) {
        for (auto& other : g_hued->sets)
            for (HuedCopy& o : other) {
                o.stamp = 0;
                std::vector<uint16_t>().swap(o.words);
            }
        g_hued->bytes = 0;
    }
    c.words.assign(img.Words(), img.Words() + words);
    // Each run is hued from the record's own words with its checked count: a row's run list
    // may lie inside another row's pixels, so a run hued earlier in the copy may have changed
    // a later run's header or pixels there.
    const RleImage::Run* const end = img.Runs() + img.RunCount();
    for (const RleImage::Run* run = img.Runs(); run != end; ++run) {
        const uint16_t* from = img.Words() + run->pixels;
        uint16_t* px = c.words.data() + run->pixels;
        for (uint32_t i = 0; i < run->count; ++i) px[i] = ramp[(from[i] >> 10) & 31];
    }
    std::memcpy(c.ramp.data(), ramp, sizeof c.ramp);
    c.stamp = img.Stamp();
    c.lastUse = now;
    g_hued->bytes += c.words.capacity() * sizeof(uint16_t);
    return c.words.data();
}

// The hue and quarter-blend operations through their per-sprite forms where the processor has
// the lanes (the hue only where SpanHue would take the same ones); false when the caller is to
// call the operation itself.
bool BlitLaneRuns(SpanOp op, const RleImage& img, int32_t x0, int32_t y0, int32_t left, int32_t right, int32_t top,
                  int32_t bottom) {
#ifdef QX_BLIT_MASKED_COPY
    if (g_portableRuns) return false;
    const bool whole = left == 0 && right == img.Width();
    if (op == &SpanHue) {
        if (const uint16_t* hued = HuedWords(img, SpanHueRamp())) {
            BlitCopyRuns(img, x0, y0, left, right, top, bottom, hued);
            return true;
        }
        if (!SpanHueTakes256BitLanes()) return false;
        if (whole)
            BlitRunsWideHue<false>(img, x0, y0, left, right, top, bottom);
        else
            BlitRunsWideHue<true>(img, x0, y0, left, right, top, bottom);
        return true;
    }
    if ((op != &SpanBlend75 && op != &SpanBlend25) || !WideCopyAvailable()) return false;
    if (op == &SpanBlend75) {
        if (whole)
            BlitRunsWideBlend<true, false>(img, x0, y0, left, right, top, bottom);
        else
            BlitRunsWideBlend<true, true>(img, x0, y0, left, right, top, bottom);
    } else {
        if (whole)
            BlitRunsWideBlend<false, false>(img, x0, y0, left, right, top, bottom);
        else
            BlitRunsWideBlend<false, true>(img, x0, y0, left, right, top, bottom);
    }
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
        BlitCopyRuns(img, x0, y0, int32_t(left), int32_t(right), int32_t(top), int32_t(bottom), img.Words());
    else if (!BlitLaneRuns(op, img, x0, y0, int32_t(left), int32_t(right), int32_t(top), int32_t(bottom)))
        BlitRunsOf(CallOp{op}, img, x0, y0, int32_t(left), int32_t(right), int32_t(top), int32_t(bottom), img.Words());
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
        BlitCopyRuns(*image, x, y, 0, image->Width(), 0, image->Height(), image->Words());
    else if (!BlitLaneRuns(op, *image, x, y, 0, image->Width(), 0, image->Height()))
        BlitRuns<CallOp, false>(CallOp{op}, *image, x, y, 0, image->Width(), 0, image->Height(), image->Words());
}

size_t HuedCopyBytes() { return g_hued ? g_hued->bytes : 0; }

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

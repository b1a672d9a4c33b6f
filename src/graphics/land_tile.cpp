#include "graphics/land_tile.h"

#include <array>
#include <cstring>
#include <memory>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/qx_report.h"
#include "graphics/art_source.h"
#include "graphics/back_buffer.h"
#include "graphics/paged_table.h"
#include "graphics/graphic_tables.h"
#include "graphics/short_copy.h"

namespace {

// Geometry of the drawn diamond, row by row. The lower half leaves out the first and last
// pixel of every stored row, so the drawn tile is 44 wide at row 21 only and 43 rows high.
struct DiamondRow {
    int32_t width;
    int32_t firstColumn;
    int32_t firstPixel;
};

constexpr std::array<DiamondRow, 44> BuildDiamond() {
    std::array<DiamondRow, 44> rows{};
    for (int r = 0; r < 22; ++r) rows[r] = DiamondRow{2 * r + 2, 21 - r, r * (r + 1)};
    int start = 506;
    for (int r = 22; r < 44; ++r) {
        int k = r - 22;
        rows[r] = DiamondRow{86 - 2 * r, r - 21, start + 1};
        start += 44 - 2 * k;
    }
    return rows;
}

constexpr std::array<DiamondRow, 44> kDiamond = BuildDiamond();

// Rows R..42 of an unclipped diamond whose bounding box starts at `dst`: each row's length is
// a constant, so each copy is a few moves.
template <int R>
inline void CopyWholeDiamond(uint16_t* dst, int64_t pitch, const uint16_t* tile) {
    constexpr DiamondRow d = kDiamond[R];
    std::memcpy(dst + R * pitch + d.firstColumn, tile + d.firstPixel, sizeof(uint16_t) * d.width);
    if constexpr (R + 1 < 43) CopyWholeDiamond<R + 1>(dst, pitch, tile);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same copies with 256-bit moves (chosen at run time): a row of more than 16 pixels is
// 32-byte moves, the last one overlapping the one before; a shorter row two overlapping
// moves of the largest size that fits.
template <int W>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void CopyRowWide(uint16_t* d, const uint16_t* s) {
    if constexpr (W > 16) {
        for (int i = 0; i < W - 16; i += 16)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + W - 16),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + W - 16)));
    } else if constexpr (W >= 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + W - 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + W - 8), b);
    } else {
        std::memcpy(d, s, sizeof(uint16_t) * W);
    }
}

template <int R>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void CopyWholeDiamondRowsWide(uint16_t* dst,
                                                                                            int64_t pitch,
                                                                                            const uint16_t* tile) {
    constexpr DiamondRow d = kDiamond[R];
    CopyRowWide<d.width>(dst + R * pitch + d.firstColumn, tile + d.firstPixel);
    if constexpr (R + 1 < 43) CopyWholeDiamondRowsWide<R + 1>(dst, pitch, tile);
}

__attribute__((target("avx2"))) void CopyWholeDiamondWide(uint16_t* dst, int64_t pitch, const uint16_t* tile) {
    CopyWholeDiamondRowsWide<0>(dst, pitch, tile);
}

// Rows R..bottom - 1 of a diamond that the clip cuts only above and below (a tile on the top
// or bottom edge of the screen), `dst` at row R's column 0: each row is still a copy of a known
// length. One function per first row, each going on to the next.
template <int R>
[[gnu::noinline]] __attribute__((target("avx2"))) void CopyDiamondRowsFromWide(uint16_t* dst, int64_t pitch,
                                                                               const uint16_t* tile, int32_t bottom) {
    constexpr DiamondRow d = kDiamond[R];
    CopyRowWide<d.width>(dst + d.firstColumn, tile + d.firstPixel);
    if constexpr (R + 1 < 43) {
        if (R + 1 < bottom) CopyDiamondRowsFromWide<R + 1>(dst + pitch, pitch, tile, bottom);
    }
}

using DiamondRowsFn = void (*)(uint16_t*, int64_t, const uint16_t*, int32_t);
template <size_t... R>
constexpr std::array<DiamondRowsFn, sizeof...(R)> DiamondRowsFrom(std::index_sequence<R...>) {
    return {{&CopyDiamondRowsFromWide<int(R)>...}};
}
constexpr std::array<DiamondRowsFn, 43> kDiamondRowsFromWide = DiamondRowsFrom(std::make_index_sequence<43>{});
#endif

LandCopyPath g_copyPath = LandCopyPath::Best;

// The visible part of a diamond, rows top..bottom - 1 and columns left..right - 1 of its box,
// when those rows do not pass the storage's end: `first` is the buffer index of the part's
// top-left pixel (row top, column left). Rows that the clip leaves empty are skipped.
struct ClippedDiamond {
    uint16_t* first;
    int64_t pitch;
    int32_t left, right, top, bottom;
};

void CopyClippedDiamond(const ClippedDiamond& c, const uint16_t* tile) {
    uint16_t* row = c.first;
    for (int32_t r = c.top; r < c.bottom; ++r, row += c.pitch) {
        const DiamondRow& d = kDiamond[r];
        const int32_t a = d.firstColumn > c.left ? d.firstColumn : c.left;
        const int32_t b = d.firstColumn + d.width < c.right ? d.firstColumn + d.width : c.right;
        if (a < b) CopyShortRun(row + (a - c.left), tile + d.firstPixel + (a - d.firstColumn), b - a);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// A cut row of at most 44 pixels: the moves of the largest size that fits, overlapping, and no
// loop, so a row costs one or two well-predicted branches (the lengths of a tile's cut rows
// grow and shrink smoothly).
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void CopyCutRowWide(uint16_t* d, const uint16_t* s,
                                                                                  int64_t n) {
    if (n >= 16) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
        if (n > 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 16),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 16)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 16),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + n - 16)));
    } else if (n >= 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 8), b);
    } else {
        CopyShortRun(d, s, n);
    }
}

__attribute__((target("avx2"))) void CopyClippedDiamondWide(const ClippedDiamond& c, const uint16_t* tile) {
    uint16_t* row = c.first;
    for (int32_t r = c.top; r < c.bottom; ++r, row += c.pitch) {
        const DiamondRow& d = kDiamond[r];
        const int32_t a = d.firstColumn > c.left ? d.firstColumn : c.left;
        const int32_t b = d.firstColumn + d.width < c.right ? d.firstColumn + d.width : c.right;
        if (a < b) CopyCutRowWide(row + (a - c.left), tile + d.firstPixel + (a - d.firstColumn), b - a);
    }
}
#endif

constexpr int32_t kLandIdCount = 0x4000;

struct LandCacheEntry {
    const uint8_t* data = nullptr;
    int32_t length = 0;
    bool bad = false;
    bool reported = false;
    std::unique_ptr<uint16_t[]> copy;  // when the record is not 16-bit aligned
    const uint16_t* pixels = nullptr;
};

std::unique_ptr<PagedTable<LandCacheEntry, kLandIdCount>> g_landCache;
uint32_t g_landGeneration = 0;

const uint16_t* LandArtExact(int32_t id) {
    if (!g_landCache || g_landGeneration != ValidatedArtGeneration()) {
        g_landCache = std::make_unique<PagedTable<LandCacheEntry, kLandIdCount>>();
        g_landGeneration = ValidatedArtGeneration();
    }
    DataItem item = FetchDataItem(ArtFiles::kArtIndex, ArtFiles::kArtData, id);
    if (!item.data) return nullptr;
    LandCacheEntry& e = g_landCache->At(id);
    if (e.data != item.data || e.length != item.length) {
        e.data = item.data;
        e.length = item.length;
        e.copy.reset();
        e.pixels = nullptr;
        e.bad = item.length < kLandTilePixels * 2;
        if (e.bad) {
            if (!e.reported) {
                e.reported = true;
                QXReport::error("GraphicManager::GetLandArt: land art 0x%x holds %d bytes, needs %d; not drawn.\n", id,
                                item.length, kLandTilePixels * 2);
            }
        } else if (reinterpret_cast<uintptr_t>(item.data) % alignof(uint16_t) != 0) {
            e.copy.reset(new uint16_t[kLandTilePixels]);
            for (int i = 0; i < kLandTilePixels; ++i)
                e.copy[i] = static_cast<uint16_t>(item.data[2 * i] | (item.data[2 * i + 1] << 8));
            e.pixels = e.copy.get();
        } else {
            e.pixels = reinterpret_cast<const uint16_t*>(item.data);
        }
    }
    return e.bad ? nullptr : e.pixels;
}

}  // namespace

const uint16_t* GetLandArt(int32_t tileId) {
    int32_t id = tileId & 0x7fff;
    // Ids 0x4000..0x7fff name item art, never a diamond: they draw as tile 0.
    const uint16_t* tile = id < kLandIdCount ? LandArtExact(id) : nullptr;
    return tile ? tile : LandArtExact(0);
}

void DrawLandTileImage(const uint16_t* tile, int32_t x, int32_t y, const ScreenRect& clipIn, BackBuffer& target,
                       LandTileColour colour) {
    if (!tile || !target.Pixels()) return;
    ScreenRect clip = clipIn.Intersect(target.Bounds());
    int64_t left = clip.left > x ? int64_t(clip.left) - x : 0;
    int64_t right = clip.right < int64_t(x) + 44 ? int64_t(clip.right) - x : 44;
    if (left >= right) return;
    int64_t top = clip.top > y ? int64_t(clip.top) - y : 0;
    int64_t bottom = clip.bottom < int64_t(y) + 44 ? int64_t(clip.bottom) - y : 43;
    if (top >= bottom) return;
    // Rows are written straight into the ring (the buffer's own row writer costs a call per
    // row): a row either fits before the storage's end or continues at its start.
    uint16_t* const pixels = target.Pixels();
    const int64_t width = target.Width();
    const int64_t total = target.PixelCount();
    const int64_t ring = target.RingOffset();
    const bool grey = colour == LandTileColour::Grey;
    if (!grey) {
        const bool wide = WideLandCopy();
        if (left == 0 && right == 44 && top == 0 && bottom == 43) {
            // The whole diamond is visible (most tiles of a frame): when it does not pass the
            // storage's end either, every row is a copy of a known length.
            int64_t start = int64_t(y) * width + x + ring;
            if (start >= total) start -= total;
            if (start + 42 * width + 44 <= total) {
#if defined(__x86_64__) && defined(__GNUC__)
                if (wide) return CopyWholeDiamondWide(pixels + start, width, tile);
#endif
                CopyWholeDiamond<0>(pixels + start, width, tile);
                return;
            }
        }
        // A tile on the clip's edge: when its visible rows do not pass the storage's end
        // either, each row is one copy, a pitch below the one before.
        int64_t first = (int64_t(y) + top) * width + x + left + ring;
        if (first >= total) first -= total;
        if (first + (bottom - 1 - top) * width + (right - left) <= total) {
            const ClippedDiamond c{pixels + first, width, int32_t(left), int32_t(right), int32_t(top), int32_t(bottom)};
#if defined(__x86_64__) && defined(__GNUC__)
            if (wide && left == 0 && right == 44)
                return kDiamondRowsFromWide[size_t(top)](c.first, width, tile, c.bottom);
#endif
#if defined(__x86_64__) && defined(__GNUC__)
            if (wide) return CopyClippedDiamondWide(c, tile);
#endif
            return CopyClippedDiamond(c, tile);
        }
    }
    for (int32_t r = int32_t(top); r < int32_t(bottom); ++r) {
        const DiamondRow& d = kDiamond[r];
        int32_t a = d.firstColumn, b = d.firstColumn + d.width;
        if (a < left) a = int32_t(left);
        if (b > right) b = int32_t(right);
        if (a >= b) continue;
        const uint16_t* src = tile + d.firstPixel + (a - d.firstColumn);
        const int32_t count = b - a;
        int64_t index = (int64_t(y) + r) * width + x + a + ring;
        if (index >= total) index -= total;
        const int32_t first = index + count > total ? int32_t(total - index) : count;
        uint16_t* dst = pixels + index;
        if (grey) {
            for (int32_t i = 0; i < first; ++i) dst[i] = GreyTable[src[i] & 0x7fff];
            for (int32_t i = first; i < count; ++i) pixels[i - first] = GreyTable[src[i] & 0x7fff];
        } else {
            CopyShortRun(dst, src, first);
            if (first < count) CopyShortRun(pixels, src + first, count - first);
        }
    }
}

void DrawLandTile(int32_t landArtId, int32_t x, int32_t y, const ScreenRect& clip) {
    DrawLandTileImage(GetLandArt(landArtId), x, y, clip, TheBackBuffer(), LandTileColour::Own);
}

void DrawLandTileGrey(int32_t landArtId, int32_t x, int32_t y, const ScreenRect& clip) {
    DrawLandTileImage(GetLandArt(landArtId), x, y, clip, TheBackBuffer(), LandTileColour::Grey);
}

void SetLandCopyPath(LandCopyPath path) { g_copyPath = path; }

bool WideLandCopy() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool available = __builtin_cpu_supports("avx2");
    return available && g_copyPath == LandCopyPath::Best;
#else
    return false;
#endif
}

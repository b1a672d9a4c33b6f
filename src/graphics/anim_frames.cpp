#include "graphics/anim_frames.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <set>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/data_cache.h"
#include "core/qx_report.h"
#include "graphics/graphic_tables.h"
#include "graphics/hue_lanes.h"
#include "graphics/hue_manager.h"
#include "graphics/le_bytes.h"
#include "graphics/light_scale_table.h"
#include "graphics/short_copy.h"
#include "graphics/skip_draw_handler.h"

using qxgfx::LoadU16;
using qxgfx::LoadU32;

namespace {

constexpr size_t kPaletteBytes = 512;
constexpr size_t kFrameHeaderBytes = 8;

DataItem CacheAnimSource(int32_t fileSet, int32_t record) {
    if (!CDHDCache::isInitialised()) return DataItem{};
    if (fileSet == 1 || fileSet == 2) CDHDCache::SelectAnimFileSet(fileSet);
    int32_t length = 0, extra = 0;
    const uint8_t* data = CDHDCache::GetCacheItem(AnimFiles::kIndex, AnimFiles::kData, record, &length, &extra);
    return DataItem{data, data ? length : 0, extra};
}

AnimItemSource g_source = &CacheAnimSource;

// Records already reported as malformed (set << 24 | record); bounded so a flood of bad
// records cannot grow it without end.
std::set<int64_t> g_reported;
constexpr size_t kMaxReported = 4096;

void ReportOnce(int32_t fileSet, int32_t record, const char* what) {
    int64_t key = (int64_t(fileSet) << 32) | uint32_t(record);
    if (g_reported.count(key) || g_reported.size() >= kMaxReported) return;
    g_reported.insert(key);
    QXReport::error("AnimRecord::Load: record %d of animation set %d: %s; not drawn.\n", record, fileSet, what);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Records and frames

bool DecodeAnimFrame(const uint8_t* data, size_t size, AnimFrame* out) {
    *out = AnimFrame{};
    if (!data || size < kFrameHeaderBytes + 4) return false;
    const int32_t cx = static_cast<int16_t>(LoadU16(data));
    const int32_t cy = static_cast<int16_t>(LoadU16(data + 2));
    const int32_t w = LoadU16(data + 4);
    const int32_t h = LoadU16(data + 6);
    if (w > AnimRecord::kMaxSide || h > AnimRecord::kMaxSide) return false;
    // The frame's box relative to the anchor: columns [-cx, w - cx), rows [-cy - h, -cy).
    const int32_t boxLeft = -cx, boxRight = w - cx, boxTop = -cy - h, boxBottom = -cy;
    size_t at = kFrameHeaderBytes;
    int32_t lastRow = INT_MIN;
    for (;;) {
        if (at + 4 > size) return false;  // no end word inside the record
        const uint32_t header = LoadU32(data + at);
        if (header == kAnimRunEnd) break;
        const AnimRun run = DecodeAnimRun(header);
        if (static_cast<size_t>(run.length) > size - at - 4) return false;
        if (run.rowOffset < lastRow) return false;  // the blitters rely on ascending rows
        lastRow = run.rowOffset;
        if (run.rowOffset < boxTop || run.rowOffset >= boxBottom) return false;
        if (run.colOffset < boxLeft || run.colOffset + run.length > boxRight) return false;
        at += 4 + static_cast<size_t>(run.length);
    }
    out->centerX = static_cast<int16_t>(cx);
    out->centerY = static_cast<int16_t>(cy);
    out->width = static_cast<uint16_t>(w);
    out->height = static_cast<uint16_t>(h);
    out->runs = data + kFrameHeaderBytes;
    return true;
}

bool AnimRecord::Assign(const uint8_t* data, size_t size) {
    Reset();
    if (!data || size < kPaletteBytes + 4) return false;
    const uint32_t count = LoadU32(data + kPaletteBytes);
    // The offset table must fit in the record (this also bounds the count).
    if (count > (size - kPaletteBytes - 4) / 4) return false;
    const size_t tableEnd = 4 + size_t(count) * 4;  // counted from byte 512
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = LoadU32(data + kPaletteBytes + 4 + size_t(i) * 4);
        if (offset == 0) continue;
        if (offset < tableEnd || offset > size - kPaletteBytes - kFrameHeaderBytes) return false;
    }
    for (int i = 0; i < 256; ++i) palette_[i] = LoadU16(data + size_t(i) * 2);
    data_ = data;
    size_ = size;
    frameCount_ = static_cast<int32_t>(count);
    return true;
}

void AnimRecord::Reset() {
    data_ = nullptr;
    size_ = 0;
    frameCount_ = 0;
}

bool AnimRecord::HasFrameData(int32_t index) const {
    if (!data_ || index < 0 || index >= frameCount_) return false;
    return LoadU32(data_ + kPaletteBytes + 4 + size_t(index) * 4) != 0;
}

bool AnimRecord::GetFrame(int32_t index, AnimFrame* out) const {
    *out = AnimFrame{};
    if (!data_ || index < 0 || index >= frameCount_) return false;
    const uint32_t offset = LoadU32(data_ + kPaletteBytes + 4 + size_t(index) * 4);
    if (offset == 0) return false;
    const size_t at = kPaletteBytes + offset;  // inside the record: checked by Assign
    return DecodeAnimFrame(data_ + at, size_ - at, out);
}

void SetAnimItemSource(AnimItemSource source) {
    g_source = source ? source : &CacheAnimSource;
    g_reported.clear();
    ForgetAnimFrameImages();
}

bool LoadAnimRecord(int32_t fileSet, int32_t record, AnimRecord* out) {
    out->Reset();
    if (record < 0) return false;
    if (fileSet < 0 || fileSet > 2) fileSet = 0;
    DataItem item = g_source(fileSet, record);
    if (!item.data || item.length <= 0) return false;
    if (!out->Assign(item.data, static_cast<size_t>(item.length))) {
        ReportOnce(fileSet, record, "malformed header or frame table");
        return false;
    }
    return true;
}

bool LoadAnimFrame(int32_t fileSet, int32_t record, int32_t frameIndex, AnimRecord* recordOut, AnimFrame* frameOut) {
    *frameOut = AnimFrame{};
    if (!LoadAnimRecord(fileSet, record, recordOut)) return false;
    if (frameIndex < 0 || frameIndex >= recordOut->FrameCount()) return false;
    if (recordOut->GetFrame(frameIndex, frameOut)) return true;
    // An empty frame is normal; a frame with bytes was refused by the decoder.
    if (recordOut->HasFrameData(frameIndex)) ReportOnce(fileSet, record, "malformed frame");
    return false;
}

// ---------------------------------------------------------------------------------------
// Blitters

namespace {

struct Target {
    uint16_t* pixels;
    int32_t pitch;
    ScreenRect clip;  // the caller's clip inside the target
};

bool GetTarget(const ScreenRect& clip, Target* t) {
    int32_t height = 0;
    GetBlitTarget(&t->pixels, &t->pitch, &height);
    if (!t->pixels || t->pitch <= 0) return false;
    t->clip = clip.Intersect(ScreenRect{0, 0, t->pitch, height > 0 ? height : INT_MAX});
    return !t->clip.IsEmpty();
}

inline bool IsGrey(uint16_t c) {
    const uint16_t r = (c >> 10) & 31, g = (c >> 5) & 31, b = c & 31;
    return r == g && g == b;
}

inline uint16_t Shade(uint16_t c, uint16_t dst) {
    int32_t s = 23 - ((c >> 10) & 31);
    if (s < 0) s = 0;
    const LightScaleTable& t = GetLightScaleTable();
    return static_cast<uint16_t>(t.red[s][(dst >> 10) & 31] | t.green[s][(dst >> 5) & 31] | t.blue[s][dst & 31]);
}

// The pixel written for palette colour c over destination dst.
inline uint16_t AnimPixel(uint16_t c, uint16_t hueWord, const HueEntry* hue, uint16_t dst) {
    if (!hue) return c;
    const bool partial = (hueWord & kHueWordPartial) != 0;
    if (partial && !IsGrey(c)) return c;
    if (hueWord & kHueWordShade) return Shade(c, dst);
    return hue->colors[(c >> 10) & 31];
}

// Writes the pixels [i0, i1) of a run of `length` palette indexes to row[start + i0 ..
// start + i1), the run read backwards when mirrored. The caller has cut [i0, i1) to the clip,
// so the loop has no tests.
template <bool kMirrored, typename Pixel>
inline void DrawRunPixels(uint16_t* row, int32_t start, const uint8_t* bytes, int32_t length, int32_t i0, int32_t i1,
                          Pixel pixel) {
    for (int32_t i = i0; i < i1; ++i) {
        const uint8_t index = kMirrored ? bytes[length - 1 - i] : bytes[i];
        row[start + i] = pixel(index, row[start + i]);
    }
}

template <bool kMirrored, typename Pixel>
void DrawFrameRuns(const Target& t, int32_t ax, int32_t ay, const AnimFrame& frame, Pixel pixel) {
    for (const uint8_t* p = frame.runs;;) {
        const uint32_t header = LoadU32(p);
        if (header == kAnimRunEnd) break;
        const AnimRun run = DecodeAnimRun(header);
        const uint8_t* bytes = p + 4;
        p = bytes + run.length;
        const int32_t row = ay + run.rowOffset;
        if (row >= t.clip.bottom) break;  // later runs are lower
        if (row < t.clip.top) continue;
        const int32_t start = kMirrored ? ax - run.colOffset - run.length : ax + run.colOffset;
        const int32_t i0 = std::max(0, t.clip.left - start);
        const int32_t i1 = std::min<int32_t>(run.length, t.clip.right - start);
        if (i0 >= i1) continue;
        DrawRunPixels<kMirrored>(t.pixels + static_cast<intptr_t>(row) * t.pitch, start, bytes, run.length, i0, i1,
                                 pixel);
    }
}

template <typename Pixel>
void DrawFrameRunsOf(bool mirrored, const Target& t, int32_t ax, int32_t ay, const AnimFrame& frame, Pixel pixel) {
    if (mirrored)
        DrawFrameRuns<true>(t, ax, ay, frame, pixel);
    else
        DrawFrameRuns<false>(t, ax, ay, frame, pixel);
}

// Halves every channel of a run of destination pixels, eight at a time. Every group is read
// before the one overlapping it is written, so a run of any length takes whole moves: the last
// group overlaps the one before, and shorter runs are two overlapping words of four or two.
using U16x8 = uint16_t __attribute__((vector_size(16)));
[[gnu::always_inline]] inline void HalveEightOrMore(uint16_t* dst, int32_t n) {
    U16x8 last;
    std::memcpy(&last, dst + n - 8, sizeof last);
    for (int32_t i = 0; i + 8 < n; i += 8) {
        U16x8 p;
        std::memcpy(&p, dst + i, sizeof p);
        p = (p >> 1) & 0x3DEF;
        std::memcpy(dst + i, &p, sizeof p);
    }
    last = (last >> 1) & 0x3DEF;
    std::memcpy(dst + n - 8, &last, sizeof last);
}
// Four or two pixels in one word: a channel's low bit shifted into the top of the one
// beside it is masked off with the rest.
[[gnu::always_inline]] inline void HalveFourToSeven(uint16_t* dst, int32_t n) {
    uint64_t a, b;
    std::memcpy(&a, dst, sizeof a);
    std::memcpy(&b, dst + n - 4, sizeof b);
    a = (a >> 1) & 0x3DEF3DEF3DEF3DEFull;
    b = (b >> 1) & 0x3DEF3DEF3DEF3DEFull;
    std::memcpy(dst, &a, sizeof a);
    std::memcpy(dst + n - 4, &b, sizeof b);
}
[[gnu::always_inline]] inline void HalveTwoOrThree(uint16_t* dst, int32_t n) {
    uint32_t a, b;
    std::memcpy(&a, dst, sizeof a);
    std::memcpy(&b, dst + n - 2, sizeof b);
    a = (a >> 1) & 0x3DEF3DEFu;
    b = (b >> 1) & 0x3DEF3DEFu;
    std::memcpy(dst, &a, sizeof a);
    std::memcpy(dst + n - 2, &b, sizeof b);
}
[[gnu::always_inline]] inline void HalveOne(uint16_t* dst) { dst[0] = static_cast<uint16_t>((dst[0] >> 1) & 0x3DEF); }
[[gnu::always_inline]] inline void HalveRun(uint16_t* dst, int32_t n) {
    if (n >= 8) return HalveEightOrMore(dst, n);
    if (n >= 4) return HalveFourToSeven(dst, n);
    if (n >= 2) return HalveTwoOrThree(dst, n);
    if (n == 1) HalveOne(dst);
}

}  // namespace

void DrawAnimFrame(AnimMirror mirror, uint16_t hueWord, int32_t anchorX, int32_t anchorY, const ScreenRect& clip,
                   const uint16_t* palette, const AnimFrame& frame) {
    if (!frame.Valid() || !palette) return;
    Target t;
    if (!GetTarget(clip, &t)) return;
    const int32_t ax = anchorX - GraphicManager::GetViewScrollX();
    const int32_t ay = anchorY - GraphicManager::GetViewScrollY();
    const int32_t hueNumber = hueWord & 0x3FFF;
    const HueEntry* hue = hueNumber ? &HueManager::GetEntry(hueNumber - 1) : nullptr;
    const bool mirrored = mirror == AnimMirror::Yes;
    // The pixel rule is chosen once per frame instead of at every pixel.
    if (!hue) {
        DrawFrameRunsOf(mirrored, t, ax, ay, frame, [palette](uint8_t i, uint16_t) { return palette[i]; });
    } else if ((hueWord & (kHueWordPartial | kHueWordShade)) == 0) {
        const uint16_t* colors = hue->colors;
        DrawFrameRunsOf(mirrored, t, ax, ay, frame,
                        [palette, colors](uint8_t i, uint16_t) { return colors[(palette[i] >> 10) & 31]; });
    } else {
        DrawFrameRunsOf(mirrored, t, ax, ay, frame, [palette, hueWord, hue](uint8_t i, uint16_t d) {
            return AnimPixel(palette[i], hueWord, hue, d);
        });
    }
}

void DrawAnimShadow(AnimMirror mirror, int32_t anchorX, int32_t anchorY, const ScreenRect& clip,
                    const AnimFrame& frame) {
    if (!frame.Valid()) return;
    Target t;
    if (!GetTarget(clip, &t)) return;
    const int32_t ax = anchorX - GraphicManager::GetViewScrollX();
    const int32_t ay = anchorY - GraphicManager::GetViewScrollY();
    const bool mirrored = mirror == AnimMirror::Yes;
    for (const uint8_t* p = frame.runs;;) {
        const uint32_t header = LoadU32(p);
        if (header == kAnimRunEnd) break;
        const AnimRun run = DecodeAnimRun(header);
        p += 4 + run.length;
        if (header & 0x1000) continue;  // odd rows are dropped: the shadow is half height
        const int32_t half = run.rowOffset >> 1;
        const int32_t row = ay + half;
        if (row >= t.clip.bottom) break;
        if (row < t.clip.top) continue;
        uint16_t* dstRow = t.pixels + static_cast<intptr_t>(row) * t.pitch;
        const int32_t start = mirrored ? ax - run.colOffset - half - run.length : ax + run.colOffset - half;
        // The run cut to the clip first, so the darkening loop has no tests.
        const int32_t from = std::max(start, t.clip.left);
        const int32_t to = std::min(start + run.length, t.clip.right);
        HalveRun(dstRow + from, to - from);
    }
}

bool HitTestAnimFrame(int32_t x, int32_t y, AnimMirror mirror, int32_t anchorX, int32_t anchorY,
                      const AnimFrame& frame) {
    if (!frame.Valid()) return false;
    const bool mirrored = mirror == AnimMirror::Yes;
    for (const uint8_t* p = frame.runs;;) {
        const uint32_t header = LoadU32(p);
        if (header == kAnimRunEnd) return false;
        const AnimRun run = DecodeAnimRun(header);
        p += 4 + run.length;
        const int32_t row = anchorY + run.rowOffset;
        if (row > y) return false;
        if (row != y) continue;
        const int32_t left = mirrored ? anchorX - run.colOffset - run.length : anchorX + run.colOffset;
        if (x >= left && x < left + run.length) return true;
    }
}

// ---------------------------------------------------------------------------------------
// Frames made ready to draw

AnimFrameImage::AnimFrameImage(const AnimFrame& frame, const uint16_t* palette, AnimMirror orientation)
    : centerX(frame.centerX), centerY(frame.centerY), width(frame.width), height(frame.height), mirror(orientation) {
    const bool mirrored = orientation == AnimMirror::Yes;
    uint16_t any = 0;
    auto widen = [](Box& b, bool first, int32_t row, int32_t left, int32_t length) {
        if (first) b = Box{left, row, left + length, row + 1};
        b.left = std::min(b.left, left);
        b.top = std::min(b.top, row);
        b.right = std::max(b.right, left + length);
        b.bottom = std::max(b.bottom, row + 1);
    };
    for (const uint8_t* p = frame.runs;;) {
        const uint32_t header = LoadU32(p);
        if (header == kAnimRunEnd) break;
        const AnimRun run = DecodeAnimRun(header);
        const uint8_t* bytes = p + 4;
        p = bytes + run.length;
        // The decoder kept every run inside the frame's box, which is at most 1024 wide and
        // high: the row and the left column fit 16 bits, the shadow's as well.
        const int32_t left = mirrored ? -run.colOffset - run.length : run.colOffset;
        if (run.length == 0) continue;  // draws, shades and hits nothing
        widen(box, runs.empty(), run.rowOffset, left, run.length);
        runs.push_back(Run{static_cast<int16_t>(run.rowOffset), static_cast<int16_t>(left), run.length});
        if ((run.rowOffset & 1) == 0) {
            const int32_t half = run.rowOffset >> 1;
            widen(shadowBox, shadowRuns.empty(), half, left - half, run.length);
            shadowRuns.push_back(Run{static_cast<int16_t>(half), static_cast<int16_t>(left - half), run.length});
        }
        for (int32_t i = 0; i < run.length; ++i) {
            const uint16_t c = palette[mirrored ? bytes[run.length - 1 - i] : bytes[i]];
            any |= c;
            colours.push_back(c);
        }
    }
    highBit = (any & 0x8000) != 0;
    GroupRuns();
    runs.shrink_to_fit();
    shadowRuns.shrink_to_fit();
    colours.shrink_to_fit();
}

int32_t AnimFrameImage::GroupOf(int32_t length) { return length >= 16 ? 0 : length >= 8 ? 1 : length >= 4 ? 2 : 3; }

int32_t AnimFrameImage::ShadowGroupOf(int32_t length) {
    return length >= 8 ? 0 : length >= 4 ? 1 : length >= 2 ? 2 : 3;
}

void AnimFrameImage::GroupRuns() {
    // The shadow's runs: a pixel two runs cover is halved twice in either order, so they are
    // always grouped.
    {
        std::vector<Run> sorted;
        sorted.reserve(shadowRuns.size());
        for (int32_t g = 0; g < kGroups; ++g) {
            shadowGroupBegin[g] = static_cast<uint32_t>(sorted.size());
            for (const Run& run : shadowRuns)
                if (ShadowGroupOf(run.length) == g) sorted.push_back(run);
        }
        shadowGroupBegin[kGroups] = static_cast<uint32_t>(sorted.size());
        shadowRuns = std::move(sorted);
    }
    const uint32_t count = static_cast<uint32_t>(runs.size());
    std::fill(std::begin(groupBegin), std::end(groupBegin), count);
    std::fill(std::begin(groupColour), std::end(groupColour), static_cast<uint32_t>(colours.size()));
    groupBegin[0] = 0;
    groupColour[0] = 0;
    grouped = false;
    // Rows ascend (the decoder saw to it): the runs of a row follow one another.
    for (size_t first = 0; first < runs.size();) {
        size_t end = first + 1;
        while (end < runs.size() && runs[end].row == runs[first].row) ++end;
        for (size_t a = first; a < end; ++a)
            for (size_t b = a + 1; b < end; ++b)
                if (runs[a].left < runs[b].left + runs[b].length && runs[b].left < runs[a].left + runs[a].length)
                    return;  // overlapping runs: the later one must be drawn last
        first = end;
    }
    std::vector<Run> sorted;
    std::vector<uint16_t> sortedColours;
    sorted.reserve(runs.size());
    sortedColours.reserve(colours.size());
    for (int32_t g = 0; g < kGroups; ++g) {
        groupBegin[g] = static_cast<uint32_t>(sorted.size());
        groupColour[g] = static_cast<uint32_t>(sortedColours.size());
        size_t at = 0;
        for (const Run& run : runs) {
            if (GroupOf(run.length) == g) {
                sorted.push_back(run);
                sortedColours.insert(sortedColours.end(), colours.begin() + static_cast<ptrdiff_t>(at),
                                     colours.begin() + static_cast<ptrdiff_t>(at) + run.length);
            }
            at += static_cast<size_t>(run.length);
        }
    }
    groupBegin[kGroups] = static_cast<uint32_t>(sorted.size());
    runs = std::move(sorted);
    colours = std::move(sortedColours);
    grouped = true;
}

size_t AnimFrameImage::Bytes() const {
    return sizeof(*this) + (runs.capacity() + shadowRuns.capacity()) * sizeof(Run) +
           colours.capacity() * sizeof(uint16_t);
}

namespace {

// The cache: entries in a vector, found through an open-addressed table of their indexes.
struct ImageEntry {
    uint64_t recordAndFrame = 0;  // record << 32 | frame index
    uint32_t setAndMirror = 0;    // file set << 1 | mirrored
    bool haveRecord = false;
    int32_t frameCount = 0;
    uint64_t lastUse = 0;
    std::unique_ptr<AnimFrameImage> image;
};

constexpr size_t kDefaultBudget = size_t{8} << 20;

struct ImageCache {
    std::vector<ImageEntry> entries;
    // What a look-up reads, in the table itself: a hit reads its slot alone (and writes the
    // entry's last use), not the slot and then the entry it names.
    struct Slot {
        uint64_t recordAndFrame;
        uint32_t setAndMirror;
        int32_t entry;  // -1: empty
        const AnimFrameImage* image;
        int32_t frameCount;
        bool haveRecord;
    };
    std::vector<Slot> slots;  // size a power of two, at least twice the entries
    size_t bytes = 0;
    size_t budget = kDefaultBudget;
    uint64_t clock = 0;
    // Images that left the cache since the last release, kept until then for callers that
    // still hold them.
    std::vector<std::unique_ptr<AnimFrameImage>> retired;
    // What the entries were made from.
    uint32_t sourceGeneration = 1;
    uint32_t seenSourceGeneration = 1;
    uint32_t seenContentGeneration = 0;
};

ImageCache& Cache() {
    static ImageCache cache;
    return cache;
}

size_t EntryBytes(const ImageEntry& e) {
    return sizeof(ImageEntry) + 2 * sizeof(ImageCache::Slot) + (e.image ? e.image->Bytes() : 0);
}

ImageCache::Slot SlotFor(const ImageEntry& e, size_t index) {
    return ImageCache::Slot{e.recordAndFrame, e.setAndMirror, static_cast<int32_t>(index),
                            e.image.get(),    e.frameCount,   e.haveRecord};
}

size_t SlotOf(uint64_t recordAndFrame, uint32_t setAndMirror, size_t mask) {
    const uint64_t h =
        (recordAndFrame ^ (uint64_t{setAndMirror} << 61) ^ (uint64_t{setAndMirror} >> 3)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 32) & mask;
}

void RebuildSlots(ImageCache& c) {
    size_t size = 64;
    while (size < c.entries.size() * 2) size *= 2;
    c.slots.assign(size, ImageCache::Slot{0, 0, -1, nullptr, 0, false});
    const size_t mask = size - 1;
    for (size_t i = 0; i < c.entries.size(); ++i) {
        size_t s = SlotOf(c.entries[i].recordAndFrame, c.entries[i].setAndMirror, mask);
        while (c.slots[s].entry >= 0) s = (s + 1) & mask;
        c.slots[s] = SlotFor(c.entries[i], i);
    }
}

// Moves every image to the retired list and empties the cache.
void RetireAll(ImageCache& c) {
    for (ImageEntry& e : c.entries)
        if (e.image) c.retired.push_back(std::move(e.image));
    c.entries.clear();
    c.slots.clear();
    c.bytes = 0;
}

// Starts afresh when the records may have changed since the entries were made.
void CheckGenerations(ImageCache& c) {
    const uint32_t content = CDHDCache::ContentGeneration();
    if (content == c.seenContentGeneration && c.sourceGeneration == c.seenSourceGeneration) return;
    RetireAll(c);
    c.seenContentGeneration = content;
    c.seenSourceGeneration = c.sourceGeneration;
}

}  // namespace

AnimFrameLookup LookUpAnimFrame(int32_t fileSet, int32_t record, int32_t frameIndex, AnimMirror mirror) {
    if (record < 0) return {};
    if (fileSet < 0 || fileSet > 2) fileSet = 0;
    ImageCache& c = Cache();
    CheckGenerations(c);
    const uint64_t recordAndFrame = uint64_t{static_cast<uint32_t>(record)} << 32 | static_cast<uint32_t>(frameIndex);
    const uint32_t setAndMirror = static_cast<uint32_t>(fileSet) << 1 | (mirror == AnimMirror::Yes ? 1u : 0u);
    if (c.slots.empty()) RebuildSlots(c);
    const size_t mask = c.slots.size() - 1;
    size_t s = SlotOf(recordAndFrame, setAndMirror, mask);
    for (; c.slots[s].entry >= 0; s = (s + 1) & mask) {
        const ImageCache::Slot& slot = c.slots[s];
        if (slot.recordAndFrame == recordAndFrame && slot.setAndMirror == setAndMirror) {
            c.entries[static_cast<size_t>(slot.entry)].lastUse = ++c.clock;
            return AnimFrameLookup{slot.haveRecord, slot.frameCount, slot.image};
        }
    }

    ImageEntry e;
    e.recordAndFrame = recordAndFrame;
    e.setAndMirror = setAndMirror;
    e.lastUse = ++c.clock;
    AnimRecord rec;
    e.haveRecord = LoadAnimRecord(fileSet, record, &rec);
    if (e.haveRecord) {
        e.frameCount = rec.FrameCount();
        AnimFrame frame;
        if (frameIndex >= 0 && frameIndex < e.frameCount && rec.GetFrame(frameIndex, &frame))
            e.image = std::make_unique<AnimFrameImage>(frame, rec.Palette(), mirror);
    }
    // Fetching the record leaves the table as it was: the empty slot found above takes the entry.
    const AnimFrameLookup out{e.haveRecord, e.frameCount, e.image.get()};
    c.bytes += EntryBytes(e);
    c.slots[s] = SlotFor(e, c.entries.size());
    c.entries.push_back(std::move(e));
    if (c.entries.size() * 2 > c.slots.size()) RebuildSlots(c);
    return out;
}

void ReleaseAnimFrameImages() {
    ImageCache& c = Cache();
    c.retired.clear();
    if (c.bytes <= c.budget) return;
    // Down to half the budget, the most recently used kept, so that a cache at its limit is
    // not trimmed again at the next release.
    std::vector<size_t> order(c.entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return c.entries[a].lastUse > c.entries[b].lastUse; });
    std::vector<ImageEntry> kept;
    size_t bytes = 0;
    for (size_t i : order) {
        const size_t b = EntryBytes(c.entries[i]);
        if (bytes + b > c.budget / 2) continue;
        bytes += b;
        kept.push_back(std::move(c.entries[i]));
    }
    c.entries = std::move(kept);
    c.bytes = bytes;
    RebuildSlots(c);
}

void ForgetAnimFrameImages() {
    ImageCache& c = Cache();
    if (++c.sourceGeneration == 0) c.sourceGeneration = 1;
}

void SetAnimFrameImageBudget(size_t bytes) { Cache().budget = bytes ? bytes : kDefaultBudget; }
size_t AnimFrameImageBudget() { return Cache().budget; }
size_t AnimFrameImageBytes() { return Cache().bytes; }
size_t AnimFrameImageCount() { return Cache().entries.size(); }

namespace {

AnimBlitPath g_blitPath = AnimBlitPath::Best;

// True when the box (from the anchor) lies wholly inside the clip: its runs then need no
// clipping, the common case of a figure in the middle of the game area.
inline bool BoxInside(const AnimFrameImage::Box& b, int32_t ax, int32_t ay, const ScreenRect& clip) {
    return ax + b.left >= clip.left && ax + b.right <= clip.right && ay + b.top >= clip.top &&
           ay + b.bottom <= clip.bottom;
}

// Where the visible piece of a clipped run lands: its offset in the target, its first colour
// (from the run's own first) and its count.
struct RunPiece {
    intptr_t at;
    int32_t first, count;
};
enum class RunCut { Draw, Skip, Stop };
[[gnu::always_inline]] inline RunCut CutRun(const Target& t, int32_t ax, int32_t ay, const AnimFrameImage::Run& run,
                                            RunPiece* piece) {
    const int32_t row = ay + run.row;
    if (row >= t.clip.bottom) return RunCut::Stop;  // later runs are lower
    if (row < t.clip.top) return RunCut::Skip;
    const int32_t start = ax + run.left;
    const int32_t i0 = std::max(0, t.clip.left - start);
    const int32_t i1 = std::min(run.length, t.clip.right - start);
    if (i0 >= i1) return RunCut::Skip;
    *piece = RunPiece{static_cast<intptr_t>(row) * t.pitch + start + i0, i0, i1 - i0};
    return RunCut::Draw;
}

// Each group of the image's runs (rows ascend within a group): fn(first run, end, the first
// run's colours).
template <typename Fn>
[[gnu::always_inline]] inline void ForEachRunGroup(const AnimFrameImage& image, Fn fn) {
    const AnimFrameImage::Run* runs = image.runs.data();
    const uint16_t* colours = image.colours.data();
    const int32_t groups = image.grouped ? AnimFrameImage::kGroups : 1;
    for (int32_t g = 0; g < groups; ++g) {
        const uint32_t begin = image.groupBegin[g],
                       end = image.grouped ? image.groupBegin[g + 1] : image.groupBegin[AnimFrameImage::kGroups];
        if (begin != end) fn(runs + begin, runs + end, colours + image.groupColour[g]);
    }
}

// The visible piece of every run of the image: op(destination, colours, count). The walk of
// the wide hue below is the same, compiled for its lanes so that its operation is inlined.
template <typename Op>
[[gnu::always_inline]] inline void ForEachImageRun(const Target& t, int32_t ax, int32_t ay, const AnimFrameImage& image,
                                                   Op op) {
    const uint16_t* colours = image.colours.data();
    if (BoxInside(image.box, ax, ay, t.clip)) {
        // Offsets from the target's start: the anchor itself may lie outside the target.
        const intptr_t pitch = t.pitch, origin = static_cast<intptr_t>(ay) * pitch + ax;
        for (const AnimFrameImage::Run& run : image.runs) {
            op(t.pixels + (origin + run.row * pitch + run.left), colours, run.length);
            colours += run.length;
        }
        return;
    }
    ForEachRunGroup(image, [&](const AnimFrameImage::Run* run, const AnimFrameImage::Run* end, const uint16_t* c) {
        for (; run != end; ++run) {
            RunPiece piece;
            const RunCut cut = CutRun(t, ax, ay, *run, &piece);
            if (cut == RunCut::Stop) break;
            if (cut == RunCut::Draw) op(t.pixels + piece.at, c + piece.first, piece.count);
            c += run->length;
        }
    });
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QX_ANIM_WIDE 1
#define QX_TARGET_ANIM_WIDE __attribute__((target("avx2")))

bool WideAnimAvailable() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

// One run: sixteen pixels at a time when it is that long; a shorter one as its two
// overlapping halves of eight or four gathered into one register, hued together and stored
// apart (sprite runs are mostly shorter than sixteen pixels, and the image never overlaps the
// target).
template <bool kPartial>
[[gnu::always_inline]] QX_TARGET_ANIM_WIDE inline void HueEightToFifteen(uint16_t* d, const uint16_t* s, int32_t n,
                                                                         const qxhue::HueTables256& t) {
    const __m256i p =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 8)), 1);
    const __m256i r = qxhue::HueLanes256<10, kPartial>(p, t);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 8), _mm256_extracti128_si256(r, 1));
}

template <bool kPartial>
[[gnu::always_inline]] QX_TARGET_ANIM_WIDE inline void HueFourToSeven(uint16_t* d, const uint16_t* s, int32_t n,
                                                                      const qxhue::HueTables256& t) {
    uint64_t a, b;
    std::memcpy(&a, s, sizeof a);
    std::memcpy(&b, s + n - 4, sizeof b);
    const __m256i r = qxhue::HueLanes256<10, kPartial>(
        _mm256_zextsi128_si256(_mm_set_epi64x(static_cast<long long>(b), static_cast<long long>(a))), t);
    const __m128i low = _mm256_castsi256_si128(r);
    a = static_cast<uint64_t>(_mm_cvtsi128_si64(low));
    b = static_cast<uint64_t>(_mm_extract_epi64(low, 1));
    std::memcpy(d, &a, sizeof a);
    std::memcpy(d + n - 4, &b, sizeof b);
}

template <bool kPartial>
[[gnu::always_inline]] inline uint16_t HuePixel(uint16_t p, const uint16_t* ramp) {
    const uint16_t hued = ramp[(p >> 10) & 31];
    return kPartial && (p >> 5) != (p & 0x3ff) ? p : hued;
}

// One to three pixels: the first, the middle and the last, which are the same pixel or
// neighbours for the shorter lengths (each written with its own colour), without a loop.
template <bool kPartial>
[[gnu::always_inline]] inline void HueOneToThree(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* ramp) {
    const uint16_t first = HuePixel<kPartial>(s[0], ramp), middle = HuePixel<kPartial>(s[n >> 1], ramp),
                   last = HuePixel<kPartial>(s[n - 1], ramp);
    d[0] = first;
    d[n >> 1] = middle;
    d[n - 1] = last;
}

template <bool kPartial>
[[gnu::always_inline]] QX_TARGET_ANIM_WIDE inline void HueImageRun(uint16_t* d, const uint16_t* s, int32_t n,
                                                                   const qxhue::HueTables256& t, const uint16_t* ramp) {
    if (n >= 16) return qxhue::HueRun256Body<10, kPartial>(d, s, n, t, ramp);
    if (n >= 8) return HueEightToFifteen<kPartial>(d, s, n, t);
    if (n >= 4) return HueFourToSeven<kPartial>(d, s, n, t);
    for (int32_t i = 0; i < n; ++i) d[i] = HuePixel<kPartial>(s[i], ramp);
}

// The hue (or the partial hue) of a whole image, the ramp's tables built once for it.
template <bool kPartial>
QX_TARGET_ANIM_WIDE void DrawImageHueWide(const Target& t, int32_t ax, int32_t ay, const AnimFrameImage& image,
                                          const uint16_t* ramp) {
    const qxhue::HueTables256 tables = qxhue::MakeHueTables256(ramp);
    if (BoxInside(image.box, ax, ay, t.clip)) {
        const intptr_t pitch = t.pitch, origin = static_cast<intptr_t>(ay) * pitch + ax;
        const AnimFrameImage::Run* runs = image.runs.data();
        const uint16_t* colours = image.colours.data();
        auto at = [&](const AnimFrameImage::Run& run) { return t.pixels + (origin + run.row * pitch + run.left); };
        if (!image.grouped) {
            for (const AnimFrameImage::Run& run : image.runs) {
                HueImageRun<kPartial>(at(run), colours, run.length, tables, ramp);
                colours += run.length;
            }
            return;
        }
        // Each group with the moves of its lengths, no length test per run.
        const uint32_t* g = image.groupBegin;
        for (uint32_t i = g[0]; i < g[1]; ++i) {
            qxhue::HueRun256Body<10, kPartial>(at(runs[i]), colours, runs[i].length, tables, ramp);
            colours += runs[i].length;
        }
        for (uint32_t i = g[1]; i < g[2]; ++i) {
            HueEightToFifteen<kPartial>(at(runs[i]), colours, runs[i].length, tables);
            colours += runs[i].length;
        }
        for (uint32_t i = g[2]; i < g[3]; ++i) {
            HueFourToSeven<kPartial>(at(runs[i]), colours, runs[i].length, tables);
            colours += runs[i].length;
        }
        for (uint32_t i = g[3]; i < g[4]; ++i) {
            HueOneToThree<kPartial>(at(runs[i]), colours, runs[i].length, ramp);
            colours += runs[i].length;
        }
        return;
    }
    // The groups one after the other (a lambda would not be compiled for the lanes).
    const int32_t groups = image.grouped ? AnimFrameImage::kGroups : 1;
    for (int32_t g = 0; g < groups; ++g) {
        const uint32_t end = image.grouped ? image.groupBegin[g + 1] : image.groupBegin[AnimFrameImage::kGroups];
        const uint16_t* c = image.colours.data() + image.groupColour[g];
        for (uint32_t i = image.groupBegin[g]; i < end; ++i) {
            const AnimFrameImage::Run& run = image.runs[i];
            RunPiece piece;
            const RunCut cut = CutRun(t, ax, ay, run, &piece);
            if (cut == RunCut::Stop) break;
            if (cut == RunCut::Draw)
                HueImageRun<kPartial>(t.pixels + piece.at, c + piece.first, piece.count, tables, ramp);
            c += run.length;
        }
    }
}

// Where the processor permutes 16-bit words across two registers, the 32 colours of the ramp
// are those two registers as they are, and one permute hues sixteen pixels (the red channel
// is the index: the permute reads its five low bits, so bit 15 needs no mask).
#define QX_TARGET_ANIM_PERMUTE __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))

bool PermuteAnimAvailable() {
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                                  __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    return available;
}

struct LanesPermute {
    struct Tables {
        __m256i low, high;  // colours 0-15 and 16-31
    };
    [[gnu::always_inline]] QX_TARGET_ANIM_PERMUTE static Tables Make(const uint16_t* ramp) {
        return Tables{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ramp)),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ramp + 16))};
    }
    template <bool kPartial>
    [[gnu::always_inline]] QX_TARGET_ANIM_PERMUTE static __m256i Hue(__m256i p, const Tables& t) {
        const __m256i hued = _mm256_permutex2var_epi16(t.low, _mm256_srli_epi16(p, 10), t.high);
        if constexpr (!kPartial) return hued;
        // Grey: red, green and blue alike, bit 15 counted as part of the red as the other lanes do.
        const __mmask16 grey =
            _mm256_cmpeq_epi16_mask(_mm256_srli_epi16(p, 5), _mm256_and_si256(p, _mm256_set1_epi16(0x3ff)));
        return _mm256_mask_blend_epi16(grey, p, hued);
    }
};

// With the permute come masked moves: a run of up to sixteen pixels is read, hued and written
// whole under a mask of its length, whatever its length, and a longer one sixteen at a time
// before that; the groups of like lengths need no moves of their own.
template <bool kPartial>
[[gnu::always_inline]] QX_TARGET_ANIM_PERMUTE inline void HueRunMasked(uint16_t* d, const uint16_t* s, int32_t n,
                                                                       const LanesPermute::Tables& t) {
    for (; n > 16; n -= 16, d += 16, s += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                            LanesPermute::Hue<kPartial>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)), t));
    const __mmask16 m = static_cast<__mmask16>((1u << n) - 1);
    _mm256_mask_storeu_epi16(d, m, LanesPermute::Hue<kPartial>(_mm256_maskz_loadu_epi16(m, s), t));
}

template <bool kPartial>
QX_TARGET_ANIM_PERMUTE void DrawImageHueMasked(const Target& t, int32_t ax, int32_t ay, const AnimFrameImage& image,
                                               const uint16_t* ramp) {
    const LanesPermute::Tables tables = LanesPermute::Make(ramp);
    const AnimFrameImage::Run* runs = image.runs.data();
    const uint32_t count = image.groupBegin[AnimFrameImage::kGroups];
    const uint16_t* colours = image.colours.data();
    uint16_t* const pixels = t.pixels;
    if (BoxInside(image.box, ax, ay, t.clip)) {
        // Every run, in the order they are kept (within a row no two overlap when grouped,
        // and the record's order when not).
        const intptr_t pitch = t.pitch, origin = static_cast<intptr_t>(ay) * pitch + ax;
        for (uint32_t i = 0; i < count; ++i) {
            const AnimFrameImage::Run run = runs[i];
            HueRunMasked<kPartial>(pixels + (origin + run.row * pitch + run.left), colours, run.length, tables);
            colours += run.length;
        }
        return;
    }
    const int32_t groups = image.grouped ? AnimFrameImage::kGroups : 1;
    for (int32_t g = 0; g < groups; ++g) {
        const uint32_t end = image.grouped ? image.groupBegin[g + 1] : count;
        const uint16_t* c = colours + image.groupColour[g];
        for (uint32_t i = image.groupBegin[g]; i < end; ++i) {
            const AnimFrameImage::Run& run = runs[i];
            RunPiece piece;
            const RunCut cut = CutRun(t, ax, ay, run, &piece);
            if (cut == RunCut::Stop) break;
            if (cut == RunCut::Draw) HueRunMasked<kPartial>(pixels + piece.at, c + piece.first, piece.count, tables);
            c += run.length;
        }
    }
}

// The shadow's halving under a mask of the run's length, sixteen pixels at a time.
[[gnu::always_inline]] QX_TARGET_ANIM_PERMUTE inline void HalveRunMasked(uint16_t* d, int32_t n) {
    const __m256i channels = _mm256_set1_epi16(0x3DEF);
    for (; n > 16; n -= 16, d += 16) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_and_si256(_mm256_srli_epi16(p, 1), channels));
    }
    const __mmask16 m = static_cast<__mmask16>((1u << n) - 1);
    const __m256i p = _mm256_maskz_loadu_epi16(m, d);
    _mm256_mask_storeu_epi16(d, m, _mm256_and_si256(_mm256_srli_epi16(p, 1), channels));
}

QX_TARGET_ANIM_PERMUTE void DrawShadowMasked(const Target& t, int32_t ax, int32_t ay, const AnimFrameImage& image) {
    const AnimFrameImage::Run* runs = image.shadowRuns.data();
    const uint32_t* g = image.shadowGroupBegin;
    uint16_t* const pixels = t.pixels;
    const intptr_t pitch = t.pitch;
    if (BoxInside(image.shadowBox, ax, ay, t.clip)) {
        const intptr_t origin = static_cast<intptr_t>(ay) * pitch + ax;
        for (uint32_t i = g[0], end = g[AnimFrameImage::kGroups]; i < end; ++i) {
            const AnimFrameImage::Run run = runs[i];
            HalveRunMasked(pixels + (origin + run.row * pitch + run.left), run.length);
        }
        return;
    }
    for (int32_t group = 0; group < AnimFrameImage::kGroups; ++group)
        for (uint32_t i = g[group]; i < g[group + 1]; ++i) {
            const AnimFrameImage::Run& run = runs[i];
            const int32_t row = ay + run.row;
            if (row >= t.clip.bottom) break;  // later runs of the group are lower
            if (row < t.clip.top) continue;
            const int32_t start = ax + run.left;
            const int32_t from = std::max(start, t.clip.left);
            const int32_t to = std::min(start + run.length, t.clip.right);
            if (from < to) HalveRunMasked(pixels + static_cast<intptr_t>(row) * pitch + from, to - from);
        }
}
#endif

}  // namespace

void SetAnimBlitPath(AnimBlitPath path) { g_blitPath = path; }

namespace {

// The image with its anchor at target point (ax, ay).
// The hue entry of a hue word, or null for no hue.
const HueEntry* HueOfWord(uint16_t hueWord) {
    const int32_t hueNumber = hueWord & 0x3FFF;
    return hueNumber == 0 ? nullptr : &HueManager::GetEntry(hueNumber - 1);
}

// `hue` is HueOfWord(hueWord).
void DrawImageTo(const Target& t, int32_t ax, int32_t ay, uint16_t hueWord, const HueEntry* hue,
                 const AnimFrameImage& image) {
    if (hue == nullptr) {
        ForEachImageRun(t, ax, ay, image, [](uint16_t* d, const uint16_t* s, int32_t n) { CopyShortRun(d, s, n); });
        return;
    }
    const uint16_t rule = hueWord & (kHueWordPartial | kHueWordShade);
#ifdef QX_ANIM_WIDE
    // The lanes' grey test reads bit 15 as part of the colour: an image with such colours
    // takes the careful path for the partial hue.
    if (g_blitPath == AnimBlitPath::Best && PermuteAnimAvailable()) {
        if (rule == 0) return DrawImageHueMasked<false>(t, ax, ay, image, hue->colors);
        if (rule == kHueWordPartial && !image.highBit) return DrawImageHueMasked<true>(t, ax, ay, image, hue->colors);
    } else if (g_blitPath != AnimBlitPath::Portable && WideAnimAvailable()) {
        if (rule == 0) return DrawImageHueWide<false>(t, ax, ay, image, hue->colors);
        if (rule == kHueWordPartial && !image.highBit) return DrawImageHueWide<true>(t, ax, ay, image, hue->colors);
    }
#endif
    if (rule == 0) {
        const uint16_t* ramp = hue->colors;
        ForEachImageRun(t, ax, ay, image, [ramp](uint16_t* d, const uint16_t* s, int32_t n) {
            for (int32_t i = 0; i < n; ++i) d[i] = ramp[(s[i] >> 10) & 31];
        });
        return;
    }
    ForEachImageRun(t, ax, ay, image, [hueWord, hue](uint16_t* d, const uint16_t* s, int32_t n) {
        for (int32_t i = 0; i < n; ++i) d[i] = AnimPixel(s[i], hueWord, hue, d[i]);
    });
}

void DrawShadowTo(const Target& t, int32_t ax, int32_t ay, const AnimFrameImage& image) {
#ifdef QX_ANIM_WIDE
    if (g_blitPath == AnimBlitPath::Best && PermuteAnimAvailable()) return DrawShadowMasked(t, ax, ay, image);
#endif
    const AnimFrameImage::Run* runs = image.shadowRuns.data();
    const uint32_t* g = image.shadowGroupBegin;
    if (BoxInside(image.shadowBox, ax, ay, t.clip)) {
        const intptr_t pitch = t.pitch, origin = static_cast<intptr_t>(ay) * pitch + ax;
        auto at = [&](const AnimFrameImage::Run& run) { return t.pixels + (origin + run.row * pitch + run.left); };
        for (uint32_t i = g[0]; i < g[1]; ++i) HalveEightOrMore(at(runs[i]), runs[i].length);
        for (uint32_t i = g[1]; i < g[2]; ++i) HalveFourToSeven(at(runs[i]), runs[i].length);
        for (uint32_t i = g[2]; i < g[3]; ++i) HalveTwoOrThree(at(runs[i]), runs[i].length);
        for (uint32_t i = g[3]; i < g[4]; ++i) HalveOne(at(runs[i]));
        return;
    }
    for (int32_t group = 0; group < AnimFrameImage::kGroups; ++group)
        for (uint32_t i = g[group]; i < g[group + 1]; ++i) {
            const AnimFrameImage::Run& run = runs[i];
            const int32_t row = ay + run.row;
            if (row >= t.clip.bottom) break;  // later runs of the group are lower
            if (row < t.clip.top) continue;
            const int32_t start = ax + run.left;
            const int32_t from = std::max(start, t.clip.left);
            const int32_t to = std::min(start + run.length, t.clip.right);
            HalveRun(t.pixels + static_cast<intptr_t>(row) * t.pitch + from, to - from);
        }
}

}  // namespace

void DrawAnimImage(uint16_t hueWord, int32_t anchorX, int32_t anchorY, const ScreenRect& clip,
                   const AnimFrameImage& image) {
    Target t;
    if (!GetTarget(clip, &t)) return;
    DrawImageTo(t, anchorX - GraphicManager::GetViewScrollX(), anchorY - GraphicManager::GetViewScrollY(), hueWord,
                HueOfWord(hueWord), image);
}

void DrawAnimImageShadow(int32_t anchorX, int32_t anchorY, const ScreenRect& clip, const AnimFrameImage& image) {
    Target t;
    if (!GetTarget(clip, &t)) return;
    DrawShadowTo(t, anchorX - GraphicManager::GetViewScrollX(), anchorY - GraphicManager::GetViewScrollY(), image);
}

bool HitTestAnimImage(int32_t x, int32_t y, int32_t anchorX, int32_t anchorY, const AnimFrameImage& image) {
    bool hit = false;
    ForEachRunGroup(image, [&](const AnimFrameImage::Run* run, const AnimFrameImage::Run* end, const uint16_t*) {
        for (; run != end && !hit; ++run) {
            const int32_t row = anchorY + run->row;
            if (row > y) return;
            if (row != y) continue;
            const int32_t left = anchorX + run->left;
            hit = x >= left && x < left + run->length;
        }
    });
    return hit;
}

// ---------------------------------------------------------------------------------------
// A figure's layers

void DrawAnimLayers(const AnimLayer* layers, int32_t count, int32_t anchorX, int32_t anchorY, const ScreenRect& clip) {
    Target t;
    if (count <= 0 || !GetTarget(clip, &t)) return;
    const int32_t ax = anchorX - GraphicManager::GetViewScrollX();
    const int32_t ay = anchorY - GraphicManager::GetViewScrollY();
    // A dressed figure's layers often each wear a hue of their own: their ramps are asked for
    // together before the first is needed, so that they arrive at once instead of one cache
    // miss after the other. The entries found are kept for the drawing (a figure has at most
    // 29 layers; any beyond the kept ones look theirs up again).
    constexpr int32_t kKept = 32;
    const HueEntry* hues[kKept];
    for (int32_t i = 0; i < count && i < kKept; ++i) {
        const AnimLayer& l = layers[i];
        hues[i] = l.shadow ? nullptr : HueOfWord(l.hueWord);
        if (!hues[i]) continue;
        __builtin_prefetch(hues[i]->colors);
        __builtin_prefetch(hues[i]->colors + 31);
    }
    for (int32_t i = 0; i < count; ++i) {
        const AnimLayer& l = layers[i];
        if (l.shadow)
            DrawShadowTo(t, ax, ay + l.dy, *l.image);
        else
            DrawImageTo(t, ax, ay + l.dy, l.hueWord, i < kKept ? hues[i] : HueOfWord(l.hueWord), *l.image);
    }
}

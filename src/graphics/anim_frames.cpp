#include "graphics/anim_frames.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>

#include "core/data_cache.h"
#include "core/qx_report.h"
#include "graphics/graphic_tables.h"
#include "graphics/hue_manager.h"
#include "graphics/le_bytes.h"
#include "graphics/light_scale_table.h"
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

// Halves every channel of a run of destination pixels, eight at a time.
using U16x8 = uint16_t __attribute__((vector_size(16)));
inline void HalveRun(uint16_t* dst, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        U16x8 p;
        std::memcpy(&p, dst + i, sizeof p);
        p = (p >> 1) & 0x3DEF;
        std::memcpy(dst + i, &p, sizeof p);
    }
    for (; i < n; ++i) dst[i] = static_cast<uint16_t>((dst[i] >> 1) & 0x3DEF);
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

// Animation records: one per body (or equipment animation id), action and direction, holding
// a 256-colour palette and a sequence of run-length frames. Mobiles, their equipment and
// corpses are drawn from them.
//
// Record layout (little-endian): 256 x u16 palette (15-bit colours); u32 frame count; frame
// count x u32 frame offsets, each counted from byte 512 (0 = empty frame); the frames.
// Frame: i16 centre x (columns from the frame's left edge to the anchor), i16 centre y (rows
// from the anchor up to the frame's bottom edge), u16 width, u16 height, then runs in
// ascending row order ended by the word 0x7FFF7FFF. Run: a u32 header (bits 0-11 length,
// bits 12-21 row offset from the anchor and bits 22-31 column offset, both signed 10-bit)
// followed by `length` palette indexes.
//
// A record is checked when it is fetched (header, palette, offset table) and a frame when it
// is taken (every run inside the record and inside the frame's own box, rows ascending, the
// end word present); the blitters and the hit test then trust what they are given.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/art_source.h"
#include "graphics/screen_rect.h"

namespace AnimFiles {
constexpr int32_t kIndex = 5;  // "anim.idx" / "anim.mul"
constexpr int32_t kData = 6;
constexpr int32_t kSet1Index = 32;  // "anim2.idx" / "anim2.mul"
constexpr int32_t kSet1Data = 33;
constexpr int32_t kSet2Index = 34;  // "anim3.idx" / "anim3.mul"
constexpr int32_t kSet2Data = 35;
}  // namespace AnimFiles

constexpr uint32_t kAnimRunEnd = 0x7FFF7FFF;

// Decoded run header.
struct AnimRun {
    int32_t length;     // pixels
    int32_t rowOffset;  // from the anchor, -512..511
    int32_t colOffset;  // from the anchor, -512..511
};
[[nodiscard]] inline AnimRun DecodeAnimRun(uint32_t header) {
    AnimRun r;
    r.length = static_cast<int32_t>(header & 0xFFF);
    r.rowOffset = static_cast<int32_t>((header >> 12) & 0x3FF);
    if (r.rowOffset & 0x200) r.rowOffset -= 0x400;
    r.colOffset = static_cast<int32_t>((header >> 22) & 0x3FF);
    if (r.colOffset & 0x200) r.colOffset -= 0x400;
    return r;
}
// The header word of a run (the writer's and the tests' side).
inline uint32_t EncodeAnimRun(int32_t length, int32_t rowOffset, int32_t colOffset) {
    return (static_cast<uint32_t>(length) & 0xFFF) | ((static_cast<uint32_t>(rowOffset) & 0x3FF) << 12) |
           ((static_cast<uint32_t>(colOffset) & 0x3FF) << 22);
}

// One validated frame: its header and its runs (pointing into the record's bytes).
struct AnimFrame {
    int16_t centerX = 0;
    int16_t centerY = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    const uint8_t* runs = nullptr;  // first run header; the list ends with kAnimRunEnd

    bool Valid() const { return runs != nullptr; }
};

// Checks the frame at `data` (`size` bytes up to the end of its record). On success `out`
// describes it; on failure `out` is left empty and false is returned.
[[nodiscard]] bool DecodeAnimFrame(const uint8_t* data, size_t size, AnimFrame* out);

class AnimRecord {
public:
    // A frame larger than this on a side is refused: the 10-bit run offsets cannot address
    // more, and the cap bounds the work a corrupt record can cause.
    static constexpr int32_t kMaxSide = 1024;

    // Checks the palette, the frame count and the offset table against `size`. The record
    // keeps a copy of the palette and refers to `data` for the frames, so the bytes must
    // outlive the record's use (the data cache's bytes are used at once).
    bool Assign(const uint8_t* data, size_t size);
    void Reset();

    bool Valid() const { return data_ != nullptr; }
    int32_t FrameCount() const { return frameCount_; }
    const uint16_t* Palette() const { return palette_; }
    // Frame `index`; false for an index outside the count, an empty frame or a malformed
    // frame (then `out` is empty).
    bool GetFrame(int32_t index, AnimFrame* out) const;
    // True when frame `index` exists and is not empty (whether or not it is well formed).
    bool HasFrameData(int32_t index) const;

private:
    uint16_t palette_[256] = {};
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    int32_t frameCount_ = 0;
};

// Where animation records come from: by default the data cache (file set 0: "anim.idx" /
// "anim.mul"; sets 1 and 2 through CDHDCache::SelectAnimFileSet). Tests and tools may put a
// source of their own in place (null restores the data cache).
using AnimItemSource = DataItem (*)(int32_t fileSet, int32_t record);
void SetAnimItemSource(AnimItemSource source);

// Fetches and checks record `record` of file set `fileSet` (0, 1 or 2). A negative record, a
// record the index does not hold, or a malformed one gives false (a malformed record is
// reported once). `out` is valid until the data cache is next asked for a record of a
// file read from the CD; callers use it at once.
bool LoadAnimRecord(int32_t fileSet, int32_t record, AnimRecord* out);
// The same, and frame `frameIndex` of it; false when either is missing.
bool LoadAnimFrame(int32_t fileSet, int32_t record, int32_t frameIndex, AnimRecord* record_out, AnimFrame* frame_out);

// ---- the blitters and the hit test, in view pixels ----
enum class AnimMirror { No, Yes };

// Hue word of the frame blitter: bits 0-13 the hue number (0: no hue; hue n is entry n - 1
// of the hue table), bit 15 partial hue (only grey pixels take the hue), bit 14 shade mode
// (the pixel darkens the destination instead of painting).
constexpr uint16_t kHueWordPartial = 0x8000;
constexpr uint16_t kHueWordShade = 0x4000;

// Draws `frame` with its anchor at view point (anchorX, anchorY), clipped to `clip` (screen
// pixels) and to the blit target (SetBlitTarget). Mirrored frames are flipped about the
// anchor column.
void DrawAnimFrame(AnimMirror mirror, uint16_t hueWord, int32_t anchorX, int32_t anchorY, const ScreenRect& clip,
                   const uint16_t* palette, const AnimFrame& frame);
// The frame's shadow: squashed to half height and leaning right as it rises; every covered
// destination pixel is halved.
void DrawAnimShadow(AnimMirror mirror, int32_t anchorX, int32_t anchorY, const ScreenRect& clip,
                    const AnimFrame& frame);
// True when view point (x, y) lies on a run of the frame.
bool HitTestAnimFrame(int32_t x, int32_t y, AnimMirror mirror, int32_t anchorX, int32_t anchorY,
                      const AnimFrame& frame);

// ---- frames made ready to draw ----
// A frame drawn again and again (every mobile on screen, every frame) is decoded once: its
// colours looked up in its record's palette and its runs laid out for one orientation, so the
// blitter copies or hues rows of colours and finds nothing to check. The images are kept in a
// bounded cache (below) keyed by file set, record, frame and orientation.
class AnimFrameImage {
public:
    struct Run {
        int16_t row;   // from the anchor
        int16_t left;  // first column from the anchor, the orientation applied
        int32_t length;
    };
    static constexpr int32_t kGroups = 4;  // of the runs by length (below)
    // Rows [top, bottom) and columns [left, right) from the anchor that some run covers.
    struct Box {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
    };

    // Lays out a frame the decoder accepted, with the palette of its record.
    AnimFrameImage(const AnimFrame& frame, const uint16_t* palette, AnimMirror mirror);

    int16_t centerX = 0;
    int16_t centerY = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    AnimMirror mirror = AnimMirror::No;
    // Some colour has bit 15 set (the palette's colours are 15-bit; the grey test of a partial
    // hue then takes the careful path).
    bool highBit = false;
    // The runs (runs of no pixels left out); their colours follow one another in `colours`.
    // When no two runs of a row overlap, the order in which they are drawn cannot show, and
    // the runs are kept in groups of like lengths (see kGroups), each group in the record's
    // order, so that the blitter copies a group with one set of moves and no test of the
    // length per run. Otherwise they keep the record's order, as one group.
    std::vector<Run> runs;
    std::vector<uint16_t> colours;
    Box box;
    // The groups, longest runs first: 16 pixels or more, 8 to 15, 4 to 7, 1 to 3.
    bool grouped = false;
    // Group g is runs [groupBegin[g], groupBegin[g + 1]) with its first colour at
    // groupColour[g]; an image kept in the record's order has every run in group 0.
    uint32_t groupBegin[kGroups + 1] = {};
    uint32_t groupColour[kGroups] = {};
    // The shadow's runs: those of the even rows, moved to half their row and leaning right by
    // as much; and the box they cover. They are kept in groups of like lengths (8 pixels or
    // more, 4 to 7, 2 or 3, 1), group g being [shadowGroupBegin[g], shadowGroupBegin[g + 1]),
    // each in the record's order.
    std::vector<Run> shadowRuns;
    Box shadowBox;
    uint32_t shadowGroupBegin[kGroups + 1] = {};

    // The memory the image holds.
    size_t Bytes() const;
    // The group of a run of `length` pixels (1 or more), and of a shadow's run.
    static int32_t GroupOf(int32_t length);
    static int32_t ShadowGroupOf(int32_t length);

private:
    void GroupRuns();
};

// What the cache knows of frame `frameIndex` of a record: whether the record exists (and its
// header is sound), its frame count, and the image (null when the index lies outside the
// count or the frame is empty or malformed).
struct AnimFrameLookup {
    bool haveRecord = false;
    int32_t frameCount = 0;
    const AnimFrameImage* image = nullptr;
};

// The frame through the cache: the record is fetched and the frame decoded only the first time
// (the same checks and reports as LoadAnimRecord and AnimRecord::GetFrame). The image stays
// valid until the next ReleaseAnimFrameImages.
AnimFrameLookup LookUpAnimFrame(int32_t fileSet, int32_t record, int32_t frameIndex, AnimMirror mirror);
// Frees what the cache no longer keeps: images left over by a change of the data (the data
// cache's contents, the animation source, ForgetAnimFrameImages), and, while the cache holds
// more than its budget, the images used least recently. Images handed out before are invalid
// afterwards: callers release at the start of a drawing pass, before they look frames up.
void ReleaseAnimFrameImages();
// The records may have changed where the data cache cannot tell (a source of a test's own):
// every image is made afresh.
void ForgetAnimFrameImages();
// The cache's budget in bytes (images and their entries); tests make it small.
void SetAnimFrameImageBudget(size_t bytes);
size_t AnimFrameImageBudget();
// What the cache holds now (bytes of the kept images and entries, and the entries).
size_t AnimFrameImageBytes();
size_t AnimFrameImageCount();

// Draws, shades and hit-tests an image exactly as DrawAnimFrame, DrawAnimShadow and
// HitTestAnimFrame do the frame it was made from in its orientation.
void DrawAnimImage(uint16_t hueWord, int32_t anchorX, int32_t anchorY, const ScreenRect& clip,
                   const AnimFrameImage& image);
void DrawAnimImageShadow(int32_t anchorX, int32_t anchorY, const ScreenRect& clip, const AnimFrameImage& image);
bool HitTestAnimImage(int32_t x, int32_t y, int32_t anchorX, int32_t anchorY, const AnimFrameImage& image);

// ---- a figure's layers ----
// One layer of a figure: an image drawn with a hue word, or the image's shadow, at the figure's
// anchor moved down by `dy` rows. A plain aggregate: a figure's list of them is not cleared
// before it is filled.
struct AnimLayer {
    const AnimFrameImage* image;
    uint16_t hueWord;  // images only
    int32_t dy;
    bool shadow;
};
// Draws the layers in order, exactly as DrawAnimImageShadow and DrawAnimImage one after the
// other would, the target and its clip found once for them all.
void DrawAnimLayers(const AnimLayer* layers, int32_t count, int32_t anchorX, int32_t anchorY, const ScreenRect& clip);

// Which inner loops draw the images: the best the processor has (the default: 256-bit lanes
// with the 16-bit permute where there is one), the 256-bit lanes without the permute, or the
// portable ones every processor runs. All write the same pixels; tests compare them.
enum class AnimBlitPath { Best, Lanes256, Portable };
void SetAnimBlitPath(AnimBlitPath path);

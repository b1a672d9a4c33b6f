// The run-length sprite blitter: statics, items and most other sprites are stored as
// run-length images in the art data. An image is checked once when it is fetched; the
// blitters then trust it.
//
// RleImage layout (little-endian): u32 header word (not read here), u16 width, u16 height,
// height x u16 row offsets (in 16-bit words from the end of this table), then per row a run
// list of {u16 skip, u16 count, count pixels} headers ended by a header whose count is 0.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/screen_rect.h"
#include "graphics/span_ops.h"

class RleImage {
public:
    // Art larger than this on a side is refused: no sprite the world draws comes near it,
    // and the cap bounds the work a corrupt record can cause.
    static constexpr int32_t kMaxSide = 2048;

    RleImage() = default;
    RleImage(const RleImage&) = delete;
    RleImage& operator=(const RleImage&) = delete;

    // Checks the record: the header and row table inside it, every row's runs inside it,
    // every run inside the width. On success the image refers to the bytes (or to an
    // aligned copy of them when they do not start on a 16-bit boundary). On failure the
    // image is empty and false is returned; nothing is reported here.
    bool Assign(const uint8_t* data, size_t size);
    void Reset();

    bool Valid() const { return words_ != nullptr; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // Start of row y's run list (y inside the image).
    const uint16_t* RowRuns(int32_t y) const { return runs_ + rows_[y]; }

    // Every run of the image, found once when the record is checked, so a blit walks flat
    // lists instead of chasing each row's run headers: the run's first pixel (in 16-bit words
    // from the record's start; its count is the word before it), its column and row in the
    // image, and its count. The runs are kept in groups of like lengths (see RunGroup), each
    // group row by row, left to right, so a blitter copies a whole group with the same moves
    // and no branch on the length; runs of one image never share a pixel, so their order
    // does not change the picture.
    struct Run {
        uint32_t pixels;
        uint16_t x;
        uint16_t y;
        uint32_t count;  // the run's pixel count (the word before its first pixel), kept here so
                         // a blit knows it without first reading the pixels' cache line
    };
    // Group 0: runs of 1..16 pixels, group 1: 17..32, group 2: longer ones.
    static constexpr int32_t kRunGroups = 3;
    static constexpr int32_t RunGroup(uint32_t count) { return count <= 16 ? 0 : count <= 32 ? 1 : 2; }
    const Run* Runs() const { return runList_.data(); }
    size_t RunCount() const { return runList_.size(); }
    // The runs of `group` in rows [0, y) are Runs()[FirstRunOfRow(group, 0) ..
    // FirstRunOfRow(group, y)); y is 0..height.
    uint32_t FirstRunOfRow(int32_t group, int32_t y) const {
        if (y == 0) return groupFirst_[static_cast<size_t>(group)];
        if (y == height_) return groupFirst_[static_cast<size_t>(group) + 1];
        return rowFirstRun_[static_cast<size_t>(group) * (static_cast<size_t>(height_) + 1) + static_cast<size_t>(y)];
    }
    const uint16_t* Words() const { return words_; }
    // Different for every record checked (0 when empty): what a cache of drawn forms of the
    // image is keyed by, so a record checked afresh at the same address never meets old ones.
    uint64_t Stamp() const { return stamp_; }
    const uint8_t* Source() const { return source_; }
    size_t SourceSize() const { return sourceSize_; }

private:
    // What a blit of the whole image reads of the object comes first, in its first 64 bytes:
    // a sprite drawn after a screenful of others finds the object out of the cache, and every
    // further step of the blit waits for it.
    const uint16_t* words_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<Run> runList_;
    // Where each group's runs start in the list (the last: the list's end), i.e. the row
    // table's entries for row 0 and for the height, kept here so that a blit of whole rows
    // needs no table.
    std::array<uint32_t, kRunGroups + 1> groupFirst_{};
    std::vector<uint32_t> rowFirstRun_;
    const uint16_t* rows_ = nullptr;
    const uint16_t* runs_ = nullptr;
    const uint8_t* source_ = nullptr;
    size_t sourceSize_ = 0;
    uint64_t stamp_ = 0;
    std::vector<uint16_t> copy_;
};

namespace SkipDrawHandler {
void startup();
}

// Item art is art id 0x4000 + graphic; ids below 0x4000 are land tiles (see land_tile.h)
// and give null here. Null also for a missing or malformed record (reported once per id).
const RleImage* GetArtImage(int32_t artId);

// Destination of BlitRle and BlitRleClipped. The height lets the blitters keep every write
// inside the target; 0 means "unknown" and trusts the caller's clip rectangle alone.
void SetBlitTarget(uint16_t* pixels, int32_t pitch, int32_t height = 0);
// The target set last (the animation frame blitters draw into the same one).
void GetBlitTarget(uint16_t** pixels, int32_t* pitch, int32_t* height);

// The bytes the hued copies of sprites hold now. A hued sprite drawn again is taken through its
// hue once and then copied; the copies never hold more than a few megabytes.
size_t HuedCopyBytes();

// Which run loops the blitters take: the best this processor has (the default), or the portable
// ones every processor has, without the hued copies. Both draw the same pixels; tests compare
// them.
enum class RleBlitPath { Best, Portable };
void SetRleBlitPath(RleBlitPath path);

// Draws the whole image at (x, y). The design leaves this unclipped for speed; a position
// that would put any pixel outside the target is sent through the clipped path instead.
void BlitRle(SpanOp op, const RleImage* image, int32_t x, int32_t y);
// Draws the part of the image inside `clip` (and inside the target).
void BlitRleClipped(SpanOp op, const RleImage* image, const ScreenRect& clip, int32_t x, int32_t y);
// Pixel (x, y) of the image; 0 outside it, in a gap between runs, or for a null image.
uint16_t RleGetPixel(const RleImage* image, int32_t x, int32_t y);

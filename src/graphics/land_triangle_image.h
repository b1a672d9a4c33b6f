// The picture of a sloped ground tile's textured triangles. The triangle filler's output
// depends only on the corners' places relative to each other, the texture and the corner
// lights, never on where the tile lands on the screen or on the clip (a clip only leaves pixels
// out). So a tile fills its triangles once into a picture of its own, keeps the pixels they
// wrote as row runs, and every later frame copies those runs: the same pixels, at the cost of
// a flat tile. Any change of the inputs makes the picture again.
//
// A frame reads every visible sloped tile's picture, which the drawing of the frame before has
// pushed out of the cache, so the picture is kept dense and in one piece: the runs' heads
// (row, column, length), then their pixels, both read front to back.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/screen_rect.h"
#include "graphics/triangles.h"

class BackBuffer;

// Everything the fill of one tile reads. Corner places are relative to the tile's anchor.
struct LandTriangles {
    const uint16_t* texture = nullptr;
    int32_t sizeFlag = 0;
    bool grey = false;
    uint32_t textureGeneration = 0;  // changes when the texture data may have been replaced
    // Triangle k is filled when bit k is set; the second is drawn over the first.
    uint8_t drawn = 0;
    TriangleVertex vertex[2][3] = {};
    int32_t light[2][3] = {};
};
bool operator==(const LandTriangles& a, const LandTriangles& b);

class LandTriangleImage {
public:
    // Draws the triangles with the anchor at screen (x, y), clipped to `clip` and the buffer,
    // through the buffer's ring; makes the picture first when `t` differs from the last one.
    void Draw(const LandTriangles& t, int32_t x, int32_t y, BackBuffer& target, const ScreenRect& clip);
    // The same with the picture made last (nothing before the first Draw): for a caller that
    // knows its inputs are the last ones.
    void DrawKept(int32_t x, int32_t y, BackBuffer& target, const ScreenRect& clip);
    // How often the picture was made (tests).
    int32_t Builds() const { return builds_; }

private:
    void Build(const LandTriangles& t);
    // Copies every run with the picture's origin at `base` (nothing cut, no ring wrap).
    void CopyRuns(uint16_t* base, int64_t pitch) const;
    void CopyRunsWide(uint16_t* base, int64_t pitch) const;

    // The picture in runs_: a head for each run, its row and column relative to the picture's
    // origin and its length (each below the picture's side limit, so they fit); then the runs'
    // pixels in the same order. The runs are kept in groups of like lengths (33..48, 16..32,
    // 8..15, 4..7, 2..3, 1 and longer than 48 pixels), so that all the runs of a group are
    // copied with the same moves.
    static constexpr int32_t kHead = 3;
    static constexpr int32_t kGroups = 7;
    static int32_t GroupOf(int32_t length);
    // What a draw reads first and together; the key, read only when a draw is handed inputs,
    // after them.
    std::vector<uint16_t> runs_;
    int32_t runCount_ = 0;
    int32_t groupEnd_[kGroups] = {};  // the index of the run after each group's last
    int32_t left_ = 0, top_ = 0;      // the picture's origin relative to the anchor
    int32_t width_ = 0, height_ = 0;
    LandTriangles key_;
    bool built_ = false;
    int32_t builds_ = 0;
};

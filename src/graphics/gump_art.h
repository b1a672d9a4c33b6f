// Gump art: the backgrounds, frames, buttons and icons of windows. An item of the gump-art
// pair (data files 11 and 12) starts with height u32 row offsets (in 32-bit words from the
// item's start); a row is a sequence of {u16 colour, u16 length} runs whose lengths add up
// to at least the width. Width and height come from the index record's extra word (width
// high 16 bits, height low). Colour 0 is transparent, so callers pass the transparent
// span operations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "graphics/screen_rect.h"
#include "graphics/span_ops.h"

class GumpArtImage {
public:
    // Bounds the work a corrupt record can cause; no window art comes near it.
    static constexpr int32_t kMaxSide = 4096;

    // Checks the item: every row offset inside it, every row's runs inside it until the
    // width is covered. On failure the image stays empty and false is returned.
    bool Assign(const uint8_t* data, size_t size, int32_t width, int32_t height);
    void Reset();

    bool Valid() const { return data_ != nullptr; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    int32_t Extra() const { return (width_ << 16) | height_; }

    // Expands columns [left, right) of row y into out (right - left pixels).
    void DecodeRow(int32_t y, int32_t left, int32_t right, uint16_t* out) const;
    uint16_t Pixel(int32_t x, int32_t y) const;

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// The validated image of a gump id, or null (missing or malformed; a malformed one is
// reported once).
const GumpArtImage* GetGumpArtImage(int32_t gumpId);

// Size from the index record; both 0 (and false) when the id has no usable entry.
bool GetGumpArtSize(int32_t gumpId, int32_t* width, int32_t* height);
// The same for callers that only want the two values.
void GetGumpArtSize(int32_t gumpId, int32_t& width, int32_t& height);
// The same as a value, for a size used within an expression: both 0 when the id has no usable
// entry, never negative.
struct GumpArtExtent {
    int32_t w = 0;
    int32_t h = 0;
};
GumpArtExtent GumpArtSize(int32_t gumpId);

// Tests answer the size and the pixels of gump art here in place of the data files (unset: the
// files answer). The drawing itself always reads the files.
struct GumpArtSeam {
    std::function<bool(int32_t id, int32_t& w, int32_t& h)> size;
    std::function<uint16_t(int32_t id, int32_t x, int32_t y)> pixel;
};
GumpArtSeam& GumpArtTestSeam();
void DrawGumpArt(SpanOp op, int32_t gumpId, int32_t x, int32_t y, uint16_t* surface, int32_t pitch,
                 int32_t surfaceHeight);
void DrawGumpArtClipped(SpanOp op, int32_t gumpId, const ScreenRect& clip, int32_t x, int32_t y, uint16_t* surface,
                        int32_t pitch, int32_t surfaceHeight);
// The same on an image already fetched.
void DrawGumpArtImageClipped(SpanOp op, const GumpArtImage& image, const ScreenRect& clip, int32_t x, int32_t y,
                             uint16_t* surface, int32_t pitch, int32_t surfaceHeight);
// Plain 16-bit bitmaps, row by row through `op`; both clip to the surface on all sides.
void Blit(SpanOp op, const uint16_t* bitmap, int32_t width, int32_t height, int32_t x, int32_t y, uint16_t* surface,
          int32_t pitch, int32_t surfaceHeight);
void BlitClipped(SpanOp op, const uint16_t* bitmap, const ScreenRect& clip, int32_t width, int32_t height, int32_t x,
                 int32_t y, uint16_t* surface, int32_t pitch, int32_t surfaceHeight);
// Colour of pixel (x, y), 0 outside, transparent or without an entry; in 565 layout when
// the back buffer is 565.
uint16_t GetGumpArtPixel(int32_t gumpId, int32_t x, int32_t y);

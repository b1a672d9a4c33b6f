// The frame buffer every drawing targets: a top-down array of 16-bit pixels whose width is
// also its pitch. The picture is kept as a ring: screen pixel (x, y) lives at index
// (y * width + x + ring offset) modulo (width * height), so scrolling the view only moves the
// ring offset. Beside it lives a second buffer of the same size for the gump layer's
// save-under pass, made and grown together with it.
//
// The display code (presentation, scrolling, screen-mode switches) builds on this type.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/screen_rect.h"

class BackBuffer {
public:
    // (Re)makes both buffers at the given size, cleared to 0, ring offset 0. Sizes below 1
    // or above 8192 on a side are refused (returns false, nothing changes).
    bool Create(int32_t width, int32_t height);
    void Release();

    uint16_t* Pixels() { return pixels_.empty() ? nullptr : pixels_.data(); }
    const uint16_t* Pixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }
    uint16_t* SaveUnder() { return saveUnder_.empty() ? nullptr : saveUnder_.data(); }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Pitch() const { return width_; }
    int32_t PixelCount() const { return width_ * height_; }
    ScreenRect Bounds() const { return ScreenRect{0, 0, width_, height_}; }

    int32_t RingOffset() const { return ringOffset_; }
    // Kept within [0, width * height).
    void SetRingOffset(int32_t offset);

    // Storage index of screen pixel (x, y); the caller keeps (x, y) on the screen.
    int32_t IndexOf(int32_t x, int32_t y) const;
    uint16_t* PixelAt(int32_t x, int32_t y) { return pixels_.data() + IndexOf(x, y); }

    // Writes `count` pixels of one screen row starting at (x, y) through `op`-like copying:
    // the callback gets (destination, source offset, count) once or twice when the row
    // passes the end of the storage and continues at its start.
    template <typename Fn>
    void ForRowSegment(int32_t x, int32_t y, int32_t count, Fn&& fn) {
        int32_t index = IndexOf(x, y);
        int32_t total = PixelCount();
        int32_t first = count;
        if (index + count > total) first = total - index;
        fn(pixels_.data() + index, 0, first);
        if (first < count) fn(pixels_.data(), first, count - first);
    }

private:
    std::vector<uint16_t> pixels_;
    std::vector<uint16_t> saveUnder_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t ringOffset_ = 0;
};

// The program's one back buffer (module-wide, main thread only).
BackBuffer& TheBackBuffer();

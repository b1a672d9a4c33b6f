// The frame buffer every drawing targets: a top-down array of 16-bit pixels whose width is
// also its pitch. The picture is kept as a ring: screen pixel (x, y) lives at index
// (y * width + x + ring offset) modulo (width * height), so scrolling the view only moves the
// ring offset. Beside it lives a second buffer of the same size for the gump layer's
// save-under pass, made and grown together with it.
//
// The picture is the game area's: the world draws at its own coordinates. The window may be
// larger than the game area, which then lies at an offset in it; the presentation shows window
// pixel (x, y) from the picture's pixel (x - offset x, y - offset y), so whatever is placed by
// window coordinates (the gumps, the cursor, the desk round the game area) is written through
// the window addressing below, and the world and the windows stay together wherever the game
// area is moved.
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

    // Every way of reaching the pixels for writing (the pointers, PixelAt, the row segments)
    // counts as drawing: the buffer is no longer known to be clear. Screen resets clear a
    // buffer that often has not been drawn since its last clearing; the mark saves writing
    // the same zeros over it again.
    uint16_t* Pixels() {
        pixelsClear_ = false;
        return pixels_.empty() ? nullptr : pixels_.data();
    }
    const uint16_t* Pixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }
    uint16_t* SaveUnder() {
        saveUnderClear_ = false;
        return saveUnder_.empty() ? nullptr : saveUnder_.data();
    }
    bool HasPixels() const { return !pixels_.empty(); }
    // Every pixel to 0 (nothing without a buffer); only written when something may have been
    // drawn since the last clearing. The ring offset is left alone: a clear picture reads the
    // same at any offset.
    void ClearPixels();
    // True when nothing was reached for writing since the pixels were last cleared.
    bool PixelsClear() const { return pixelsClear_; }
    bool SaveUnderClear() const { return saveUnderClear_; }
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
    uint16_t* PixelAt(int32_t x, int32_t y) {
        pixelsClear_ = false;
        return pixels_.data() + IndexOf(x, y);
    }

    // Writes `count` pixels of one screen row starting at (x, y) through `op`-like copying:
    // the callback gets (destination, source offset, count) once or twice when the row
    // passes the end of the storage and continues at its start.
    template <typename Fn>
    void ForRowSegment(int32_t x, int32_t y, int32_t count, Fn&& fn) {
        SegmentsAt(IndexOf(x, y), count, fn);
    }

    // The game area's top-left pixel in the window. Kept with the buffer, whose addressing it
    // is part of; making the buffer again leaves it alone.
    void SetGameAreaOrigin(int32_t x, int32_t y) {
        areaX_ = x;
        areaY_ = y;
    }
    int32_t GameAreaX() const { return areaX_; }
    int32_t GameAreaY() const { return areaY_; }
    // The storage index of window pixel (0, 0): window pixel (x, y) lives at
    // (WindowStart() + y * width + x) modulo (width * height).
    int32_t WindowStart() const;
    // Storage index of window pixel (x, y); the caller keeps (x, y) in the window.
    int32_t WindowIndexOf(int32_t x, int32_t y) const;
    uint16_t* WindowPixelAt(int32_t x, int32_t y) {
        pixelsClear_ = false;
        return pixels_.data() + WindowIndexOf(x, y);
    }
    // ForRowSegment for a row of window pixels.
    template <typename Fn>
    void ForWindowRowSegment(int32_t x, int32_t y, int32_t count, Fn&& fn) {
        SegmentsAt(WindowIndexOf(x, y), count, fn);
    }

private:
    template <typename Fn>
    void SegmentsAt(int32_t index, int32_t count, Fn& fn) {
        pixelsClear_ = false;
        const int32_t total = PixelCount();
        int32_t first = count;
        if (index + count > total) first = total - index;
        fn(pixels_.data() + index, 0, first);
        if (first < count) fn(pixels_.data(), first, count - first);
    }

    std::vector<uint16_t> pixels_;
    std::vector<uint16_t> saveUnder_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t ringOffset_ = 0;
    int32_t areaX_ = 0;
    int32_t areaY_ = 0;
    // No buffer is a clear one: making one clears it.
    bool pixelsClear_ = true;
    bool saveUnderClear_ = true;
};

// The program's one back buffer (module-wide, main thread only).
BackBuffer& TheBackBuffer();

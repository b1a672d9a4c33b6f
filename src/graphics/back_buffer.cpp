/*
 * Owns the ring-addressed pixels and their save-under twin, and turns screen or window coordinates
 * into storage indexes. A successful Create must come before any index is used. The clear marks
 * let repeated clearings skip memory that already holds zeros.
 */
#include "graphics/back_buffer.h"

#include <cstring>

namespace {
constexpr int32_t kMaxSide = 8192;
}

bool BackBuffer::Create(int32_t width, int32_t height) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (pixels_.size() == count && saveUnder_.size() == count) {
        // The same size again (a mode switch to the mode in use): cleared in place, where
        // anything may have been drawn since the last clearing.
        if (!pixelsClear_) std::memset(pixels_.data(), 0, count * sizeof(uint16_t));
        if (!saveUnderClear_) std::memset(saveUnder_.data(), 0, count * sizeof(uint16_t));
    } else {
        pixels_.assign(count, 0);
        saveUnder_.assign(count, 0);
    }
    pixelsClear_ = saveUnderClear_ = true;
    width_ = width;
    height_ = height;
    ringOffset_ = 0;
    return true;
}

void BackBuffer::ClearPixels() {
    if (pixels_.empty()) return;
    if (!pixelsClear_) std::memset(pixels_.data(), 0, pixels_.size() * sizeof(uint16_t));
    pixelsClear_ = true;
}

void BackBuffer::Release() {
    pixels_.clear();
    pixels_.shrink_to_fit();
    saveUnder_.clear();
    saveUnder_.shrink_to_fit();
    pixelsClear_ = saveUnderClear_ = true;
    width_ = height_ = ringOffset_ = 0;
}

void BackBuffer::SetRingOffset(int32_t offset) {
    int32_t total = PixelCount();
    if (total <= 0) {
        ringOffset_ = 0;
        return;
    }
    offset %= total;
    // The remainder keeps the sign of its dividend, so an offset of -1 becomes total - 1.
    if (offset < 0) offset += total;
    ringOffset_ = offset;
}

int32_t BackBuffer::IndexOf(int32_t x, int32_t y) const {
    int32_t total = PixelCount();
    int32_t index = y * width_ + x + ringOffset_;
    // One subtraction is enough while (x, y) is on the screen: at 640x480 with offset 307000,
    // pixel (0, 1) gives 307640 and wraps to 440.
    if (index >= total) index -= total;
    return index;
}

int32_t BackBuffer::WindowStart() const {
    const int64_t total = PixelCount();
    if (total <= 0) return 0;
    // Window pixel (0, 0) lies above and left of the game area, hence the subtraction: at 640x480
    // with origin (10, 2) and ring offset 0, -1290 becomes 305910.
    int64_t s = (int64_t(ringOffset_) - int64_t(width_) * areaY_ - areaX_) % total;
    if (s < 0) s += total;
    return int32_t(s);
}

int32_t BackBuffer::WindowIndexOf(int32_t x, int32_t y) const {
    const int64_t total = PixelCount();
    int64_t index = (int64_t(WindowStart()) + int64_t(y) * width_ + x) % total;
    if (index < 0) index += total;
    return int32_t(index);
}

BackBuffer& TheBackBuffer() {
    static BackBuffer buffer;
    return buffer;
}

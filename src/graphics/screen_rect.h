// The clip and dirty rectangle of every drawing call: right and bottom are exclusive.
#pragma once
#include <algorithm>
#include <cstdint>

struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool IsEmpty() const { return left >= right || top >= bottom; }
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }

    // The common part of two rectangles (empty when they do not meet).
    ScreenRect Intersect(const ScreenRect& o) const {
        return ScreenRect{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                          std::min(bottom, o.bottom)};
    }
};

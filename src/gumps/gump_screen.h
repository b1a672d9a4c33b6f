// Drawing onto the back buffer from gump code. The back buffer is a ring: window pixel (x, y)
// lies at storage index (y * W + x + window start) mod (W * H) (BackBuffer::WindowStart). A
// rectangle lies wholly before or wholly after the wrap point once it is cut there; each piece
// can then be addressed as a plain W x H image through a base pointer shifted by the window
// start (the graphics routines add y * W + x to it). ForEachScreenPiece hands out those pieces, clipped to the window.
#pragma once
#include <algorithm>
#include <cstdint>

#include "graphics/back_buffer.h"
#include "graphics/screen_rect.h"

struct ScreenTarget {
    uint16_t* base = nullptr;  // window pixel (x, y) of the piece is base[y * pitch + x]
    int32_t pitch = 0;
    int32_t height = 0;
};

template <typename Fn>
void ForEachScreenPiece(const ScreenRect& clip, Fn&& fn) {
    BackBuffer& bb = TheBackBuffer();
    uint16_t* pixels = bb.Pixels();
    if (pixels == nullptr) return;
    const ScreenRect c = clip.Intersect(bb.Bounds());
    if (c.IsEmpty()) return;
    const int32_t W = bb.Width(), H = bb.Height();
    const int64_t total = int64_t(W) * H;
    const int64_t o = bb.WindowStart();
    // The shifted bases are only ever indexed inside their own piece, where they address the
    // buffer itself.
    const ScreenTarget before{pixels + o, W, H};
    const ScreenTarget after{pixels + (o - total), W, H};
    const int64_t wrap = total - o;  // first window pixel (linear index) stored at index 0
    if (o == 0 || wrap >= total) {
        fn(ScreenTarget{pixels, W, H}, c);
        return;
    }
    const int32_t q = int32_t(wrap / W), col = int32_t(wrap % W);
    const ScreenRect rowsBefore{c.left, c.top, c.right, std::min(c.bottom, q)};
    if (!rowsBefore.IsEmpty()) fn(before, rowsBefore);
    if (c.top <= q && q < c.bottom) {
        const ScreenRect left{c.left, q, std::min(c.right, col), q + 1};
        const ScreenRect right{std::max(c.left, col), q, c.right, q + 1};
        if (!left.IsEmpty()) fn(before, left);
        if (!right.IsEmpty()) fn(after, right);
    }
    const ScreenRect rowsAfter{c.left, std::max(c.top, q + 1), c.right, c.bottom};
    if (!rowsAfter.IsEmpty()) fn(after, rowsAfter);
}

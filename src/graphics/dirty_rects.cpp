#include "graphics/dirty_rects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/qx_report.h"
#include "graphics/back_buffer.h"
#include "graphics/clear_buffer.h"
#include "graphics/death_fade.h"
#include "graphics/graphic_tables.h"

namespace {

struct DirtyState {
    ScreenRect rects[DirtyRectList::kPreviewCapacity];
    int32_t count = 0;
    bool wholeScreen = false;
    bool previewRedraw = false;
} g_dirty;

int32_t ScreenW() { return GraphicManager::GetScreenWidth(); }
int32_t ScreenH() { return GraphicManager::GetScreenHeight(); }

bool OffScreen(const ScreenRect& r) {
    return r.left >= ScreenW() || r.right <= 0 || r.top >= ScreenH() || r.bottom <= 0;
}

ScreenRect ClampToScreen(const ScreenRect& r) {
    return ScreenRect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, ScreenW()),
                      std::min(r.bottom, ScreenH())};
}

bool Overlaps(const ScreenRect& a, const ScreenRect& q) {
    return a.right > q.left && a.left < q.right && a.bottom > q.top && a.top < q.bottom;
}

// Rectangles added, whole-screen invalidations and scrolls so far.
uint64_t g_changes = 0;

// Whole-screen invalidation, shared by InvalidateScreen, ResetScreen and a full list.
void InvalidateWhole() {
    BackBuffer& bb = TheBackBuffer();
    if (!bb.HasPixels()) return;
    ++g_changes;
    bb.SetRingOffset(0);
    g_dirty.count = 0;
    DirtyRect(ScreenRect{0, 0, ScreenW(), ScreenH()});
    g_dirty.wholeScreen = true;
    ClearBackBuffer();
}

// Clears a screen rectangle (rows may pass the end of the ring storage).
void ClearScreenRect(BackBuffer& bb, const ScreenRect& r) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    for (int32_t y = r.top; y < r.bottom; ++y)
        bb.ForRowSegment(r.left, y, r.right - r.left, [](uint16_t* dst, int32_t, int32_t n) {
            std::memset(dst, 0, sizeof(uint16_t) * static_cast<size_t>(n));
        });
}

// Moves the picture of the game area (screen rows 0..H-1, columns 0..W-1) by dx, dy; what
// leaves the game area is dropped, nothing outside it is read or written.
void MoveGameAreaPixels(BackBuffer& bb, int32_t dx, int32_t dy, int32_t W, int32_t H) {
    const int32_t count = W - std::abs(dx);
    const int32_t fromX = dx < 0 ? -dx : 0;
    const int32_t toX = dx > 0 ? dx : 0;
    if (count <= 0) return;
    std::vector<uint16_t> row(static_cast<size_t>(count));
    auto move = [&](int32_t toY) {
        const int32_t fromY = toY - dy;
        bb.ForRowSegment(fromX, fromY, count, [&](uint16_t* src, int32_t offset, int32_t n) {
            std::memcpy(row.data() + offset, src, sizeof(uint16_t) * static_cast<size_t>(n));
        });
        bb.ForRowSegment(toX, toY, count, [&](uint16_t* dst, int32_t offset, int32_t n) {
            std::memcpy(dst, row.data() + offset, sizeof(uint16_t) * static_cast<size_t>(n));
        });
    };
    // Rows are visited so that none is overwritten before it has been moved.
    if (dy > 0) {
        for (int32_t y = H - 1; y >= dy; --y) move(y);
    } else {
        for (int32_t y = 0; y < H + dy; ++y) move(y);
    }
}

}  // namespace

int32_t DirtyRectList::Count() { return g_dirty.count; }
uint64_t DirtyRectList::Changes() { return g_changes; }
const ScreenRect& DirtyRectList::At(int32_t index) { return g_dirty.rects[index]; }
void DirtyRectList::Empty() { g_dirty.count = 0; }
bool DirtyRectList::WholeScreenInvalid() { return g_dirty.wholeScreen; }
void DirtyRectList::SetWholeScreenInvalid(bool on) { g_dirty.wholeScreen = on; }
bool DirtyRectList::PreviewRedraw() { return g_dirty.previewRedraw; }
void DirtyRectList::SetPreviewRedraw(bool on) { g_dirty.previewRedraw = on; }
void DirtyRectList::Reset() {
    g_dirty.count = 0;
    g_dirty.wholeScreen = false;
    g_dirty.previewRedraw = false;
}

void DirtyRectList::ShiftAll(int32_t dx, int32_t dy) {
    for (int32_t i = 0; i < g_dirty.count; ++i) {
        ScreenRect& r = g_dirty.rects[i];
        r.left = std::max(r.left + dx, 0);
        r.top = std::max(r.top + dy, 0);
        r.right = std::min(r.right + dx, ScreenW());
        r.bottom = std::min(r.bottom + dy, ScreenH());
    }
}

void DirtyRect(const ScreenRect& rect) { DirtyRect(&rect); }

void DirtyRect(const ScreenRect* rect) {
    if (!rect) {
        QXReport::message("DirtyRect: r == 0\n");
        return;
    }
    if (g_dirty.wholeScreen || GraphicManager::DeathFadeStep() != 0 || OffScreen(*rect)) return;
    ScreenRect r = ClampToScreen(*rect);
    if (r.IsEmpty()) return;

    const BackBuffer& bb = TheBackBuffer();
    const int64_t w = bb.Width();
    if (w > 0) {
        const int64_t start = int64_t(r.top) * w + r.left;
        const int64_t end = int64_t(r.bottom - 1) * w + r.right - 1;
        const int64_t wrap = int64_t(bb.PixelCount()) - bb.RingOffset();
        if (start < wrap && wrap <= end) {
            const int32_t row = static_cast<int32_t>(wrap / w);
            const int32_t column = static_cast<int32_t>(wrap % w);
            if (column > r.left && column < r.right) {
                ScreenRect a{r.left, r.top, column, row + 1}, b{column, r.top, r.right, row},
                    c{column, row, r.right, r.bottom}, d{r.left, row + 1, column, r.bottom};
                DirtyRect_Internal(&a);
                DirtyRect_Internal(&b);
                DirtyRect_Internal(&c);
                DirtyRect_Internal(&d);
            } else if (column <= r.left) {
                ScreenRect a{r.left, r.top, r.right, row}, b{r.left, row, r.right, r.bottom};
                DirtyRect_Internal(&a);
                DirtyRect_Internal(&b);
            } else {
                ScreenRect a{r.left, r.top, r.right, row + 1}, b{r.left, row + 1, r.right, r.bottom};
                DirtyRect_Internal(&a);
                DirtyRect_Internal(&b);
            }
            return;
        }
    }
    DirtyRect_Internal(&r);
}

void DirtyRect_Internal(const ScreenRect* rect) {
    if (!rect) {
        QXReport::message("DirtyRect_Internal: r == 0\n");
        return;
    }
    const ScreenRect r = *rect;
    if (g_dirty.wholeScreen || OffScreen(r) || r.IsEmpty()) return;
    // Listed rectangles the new one covers give way to it: cutting it round them would only
    // make the frame walk, draw and light the same area in many small pieces (a crowd marks a
    // few small rectangles, then a window or a scroll marks the whole view).
    int32_t kept = 0;
    for (int32_t i = 0; i < g_dirty.count; ++i) {
        const ScreenRect& q = g_dirty.rects[i];
        if (q.left >= r.left && q.top >= r.top && q.right <= r.right && q.bottom <= r.bottom) continue;
        g_dirty.rects[kept++] = q;
    }
    if (kept != g_dirty.count) {
        g_dirty.count = kept;
        ++g_changes;
    }
    const int32_t capacity = g_dirty.previewRedraw ? DirtyRectList::kPreviewCapacity : DirtyRectList::kCapacity;
    if (g_dirty.count >= capacity) {
        // A full list degrades to a whole-screen redraw, never to a lost rectangle.
        InvalidateWhole();
        return;
    }
    for (int32_t i = 0; i < g_dirty.count; ++i) {
        const ScreenRect q = g_dirty.rects[i];
        if (!Overlaps(r, q)) continue;
        if (q.left > r.left) {
            ScreenRect p{r.left, std::max(r.top, q.top), q.left, std::min(r.bottom, q.bottom)};
            DirtyRect_Internal(&p);
        }
        if (q.right < r.right) {
            ScreenRect p{q.right, std::max(r.top, q.top), r.right, std::min(r.bottom, q.bottom)};
            DirtyRect_Internal(&p);
        }
        if (q.top > r.top) {
            ScreenRect p{r.left, r.top, r.right, q.top};
            DirtyRect_Internal(&p);
        }
        if (q.bottom < r.bottom) {
            ScreenRect p{r.left, q.bottom, r.right, r.bottom};
            DirtyRect_Internal(&p);
        }
        return;
    }
    g_dirty.rects[g_dirty.count++] = r;
    ++g_changes;
}

void InvalidateScreen() {
    if (g_dirty.wholeScreen || GraphicManager::DeathFadeStep() != 0) return;
    InvalidateWhole();
}

void ResetScreen() {
    g_dirty.wholeScreen = false;
    if (GraphicManager::DeathFadeStep() != 0) return;
    InvalidateWhole();
}

void ScrollScreen(int32_t dx, int32_t dy) {
    if (g_dirty.wholeScreen) return;
    if (dx == 0 && dy == 0) return;
    BackBuffer& bb = TheBackBuffer();
    if (!bb.HasPixels()) return;
    const int32_t W = std::min(ScreenW(), bb.Width()), H = std::min(ScreenH(), bb.Height());
    // A scroll by a whole screen or more uncovers everything.
    if (std::abs(dx) >= W || std::abs(dy) >= H) {
        InvalidateScreen();
        return;
    }
    ++g_changes;

    // Only the game area's pixels move. The back buffer is as wide as the window, so turning
    // the whole ring would carry the world into the columns right of the game area and the
    // rows below it (and theirs into it); the rows of the game area are moved instead, each
    // within its own row, through a copy because a row may pass the end of the storage.
    MoveGameAreaPixels(bb, dx, dy, W, H);

    DirtyRectList::ShiftAll(dx, dy);

    ScreenRect strips[2];
    int n = 0;
    if (dx < 0) {
        strips[n++] = {W + dx, 0, W, H};
        if (dy < 0) strips[n++] = {0, H + dy, W + dx, H};
        if (dy > 0) strips[n++] = {0, 0, W + dx, dy};
    } else if (dx == 0) {
        if (dy < 0) strips[n++] = {0, H + dy, W, H};
        if (dy > 0) strips[n++] = {0, 0, W, dy};
    } else {
        strips[n++] = {0, 0, dx, H};
        if (dy < 0) strips[n++] = {dx, H + dy, W, H};
        if (dy > 0) strips[n++] = {dx, 0, W, dy};
    }
    // The uncovered strips are black until the next frame draws them.
    for (int i = 0; i < n; ++i) ClearScreenRect(bb, strips[i]);
    for (int i = 0; i < n; ++i) DirtyRect(strips[i]);
}

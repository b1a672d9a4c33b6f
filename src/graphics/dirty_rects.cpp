#include "graphics/dirty_rects.h"

#include <algorithm>
#include <cstring>

#include "core/qx_report.h"
#include "graphics/back_buffer.h"
#include "graphics/frame_driver.h"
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
    if (!bb.Pixels()) return;
    ++g_changes;
    bb.SetRingOffset(0);
    g_dirty.count = 0;
    DirtyRect(ScreenRect{0, 0, ScreenW(), ScreenH()});
    g_dirty.wholeScreen = true;
    std::memset(bb.Pixels(), 0, sizeof(uint16_t) * static_cast<size_t>(bb.PixelCount()));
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
    if (!bb.Pixels()) return;
    const int32_t W = ScreenW(), H = ScreenH();
    // A scroll by a whole screen or more uncovers everything.
    if (std::abs(dx) >= W || std::abs(dy) >= H) {
        InvalidateScreen();
        return;
    }

    // Clear the pixels the uncovered strips will show, in the new ring position: with the
    // picture moved by dx, dy, the new screen pixel (x, y) sits where old (x - dx, y - dy) was.
    const int32_t bw = bb.Width();
    const int64_t total = bb.PixelCount();
    int64_t newOffset = int64_t(bb.RingOffset()) - (int64_t(dx) + int64_t(dy) * bw);
    newOffset %= total;
    if (newOffset < 0) newOffset += total;
    bb.SetRingOffset(static_cast<int32_t>(newOffset));
    ++g_changes;
    auto clearRect = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        if (left >= right || top >= bottom) return;
        for (int32_t y = top; y < bottom; ++y)
            bb.ForRowSegment(left, y, right - left, [](uint16_t* dst, int32_t, int32_t n) {
                std::memset(dst, 0, sizeof(uint16_t) * static_cast<size_t>(n));
            });
    };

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
    for (int i = 0; i < n; ++i) clearRect(strips[i].left, strips[i].top, strips[i].right, strips[i].bottom);
    for (int i = 0; i < n; ++i) DirtyRect(strips[i]);
}

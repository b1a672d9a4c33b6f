#include "gumps/minimized_slots.h"

#include <algorithm>
#include <memory>

#include "core/option_tables.h"
#include "gumps/gump.h"
#include "gumps/window_openers.h"
#include "graphics/display.h"
#include "graphics/screen_rect.h"

namespace {

// Beside each slot the window that took it (null for one taken through the bare interface), so
// that a window gives back only the slot it still holds: once it restored, the same place may
// have been taken by another window, whose entry must survive the first window's destructor.
struct SlotTable {
    std::unique_ptr<int32_t[]> xs;
    std::unique_ptr<int32_t[]> ys;
    std::unique_ptr<const CGump*[]> holders;
    int32_t count = 0;
    int32_t capacity = 0;
};
SlotTable g_slots;

}  // namespace

int32_t MinimizedSlots::Count() { return g_slots.count; }
int32_t MinimizedSlots::Capacity() { return g_slots.capacity; }

bool MinimizedSlots::Entry(int32_t i, int32_t& x, int32_t& y) {
    if (i < 0 || i >= g_slots.count) return false;
    x = g_slots.xs[size_t(i)];
    y = g_slots.ys[size_t(i)];
    return true;
}

void MinimizedSlots::Reset() { g_slots = SlotTable{}; }

namespace {

void AppendHeld(int32_t x, int32_t y, const CGump* holder) {
    if (g_slots.count >= g_slots.capacity) {
        const int32_t grown = g_slots.capacity + MinimizedSlots::kGrowBy;
        auto xs = std::make_unique<int32_t[]>(size_t(grown));
        auto ys = std::make_unique<int32_t[]>(size_t(grown));
        auto holders = std::make_unique<const CGump*[]>(size_t(grown));
        for (int32_t i = 0; i < g_slots.count; ++i) {
            xs[size_t(i)] = g_slots.xs[size_t(i)];
            ys[size_t(i)] = g_slots.ys[size_t(i)];
            holders[size_t(i)] = g_slots.holders[size_t(i)];
        }
        g_slots.xs = std::move(xs);
        g_slots.ys = std::move(ys);
        g_slots.holders = std::move(holders);
        g_slots.capacity = grown;
    }
    g_slots.xs[size_t(g_slots.count)] = x;
    g_slots.ys[size_t(g_slots.count)] = y;
    g_slots.holders[size_t(g_slots.count)] = holder;
    ++g_slots.count;
}

void RemoveAt(int32_t i) {
    for (int32_t j = i + 1; j < g_slots.count; ++j) {
        g_slots.xs[size_t(j - 1)] = g_slots.xs[size_t(j)];
        g_slots.ys[size_t(j - 1)] = g_slots.ys[size_t(j)];
        g_slots.holders[size_t(j - 1)] = g_slots.holders[size_t(j)];
    }
    --g_slots.count;
}

// Frees the entry the window holds, if any.
void FreeHeldBy(const CGump* g) {
    for (int32_t i = 0; i < g_slots.count; ++i) {
        if (g_slots.holders[size_t(i)] == g) {
            RemoveAt(i);
            return;
        }
    }
}

// The menu bar while it is on screen, else an empty rectangle. It stays in front of every
// window, so a small window parked under it could be neither read nor double-clicked.
ScreenRect ShownMenuBar() {
    const CGump* bar = GetWindowOpeners().MenuBar();
    if (bar == nullptr || !bar->visible) return ScreenRect{};
    return ScreenRect{bar->x, bar->y, bar->x + bar->width, bar->y + bar->height};
}

// The grid's first row: the screen's margin below the top, or below the menu bar while it is
// shown (the bar, folded or not, covers the first column's top slot).
int32_t FirstRow() {
    const ScreenRect bar = ShownMenuBar();
    return bar.IsEmpty() ? MinimizedSlots::kFirst
                         : std::max(MinimizedSlots::kFirst, bar.bottom + MinimizedSlots::kFirst);
}

void AllocFor(const CGump* holder, int32_t& outX, int32_t& outY) {
    const int32_t w = WindowWidth();
    const int32_t h = WindowHeight();
    if (w - 112 <= MinimizedSlots::kFirst) return;
    const int32_t firstRow = FirstRow();
    for (int32_t sx = MinimizedSlots::kFirst; sx < w - 112; sx += MinimizedSlots::kStepX) {
        for (int32_t sy = firstRow; sy < h - 80; sy += MinimizedSlots::kStepY) {
            if (MinimizedSlots::Contains(sx, sy)) continue;
            outX = sx;
            outY = sy;
            AppendHeld(sx, sy, holder);
            return;
        }
    }
}

}  // namespace

void MinimizedSlots::Append(int32_t x, int32_t y) { AppendHeld(x, y, nullptr); }

bool MinimizedSlots::Contains(int32_t x, int32_t y) {
    for (int32_t i = 0; i < g_slots.count; ++i)
        if (g_slots.xs[size_t(i)] == x && g_slots.ys[size_t(i)] == y) return true;
    return false;
}

bool MinimizedSlots::Remove(int32_t x, int32_t y) {
    for (int32_t i = 0; i < g_slots.count; ++i) {
        if (g_slots.xs[size_t(i)] != x || g_slots.ys[size_t(i)] != y) continue;
        RemoveAt(i);
        return true;
    }
    return false;
}

void AllocMinimizedSlot(int32_t& outX, int32_t& outY) { AllocFor(nullptr, outX, outY); }

void FreeMinimizedSlot(int32_t x, int32_t y) { MinimizedSlots::Remove(x, y); }

void FreeMinimizedSlot(CGump* g) { FreeHeldBy(g); }

void CGump::Minimize() {
    // A window keeps the slot it took first; after a restore it returns to where its small form
    // was left rather than taking a new one.
    if (minimizedSlotX == 0 && minimizedSlotY == 0 && Options().autoArrangeMinimized != 0) {
        AllocFor(this, minimizedSlotX, minimizedSlotY);
        minimizedX = minimizedSlotX;
        minimizedY = minimizedSlotY;
    }
    normalX = x;
    normalY = y;
    minimized = true;
    x = minimizedX;
    y = minimizedY;
    // Without a free slot (or with arranging off) the small form lands at (0, 0), which the
    // menu bar covers: it moves down to just below the bar.
    const ScreenRect bar = ShownMenuBar();
    const ScreenRect small{x, y, x + std::max(minimizedWidth, 1), y + std::max(minimizedHeight, 1)};
    if (!bar.IsEmpty() && !small.Intersect(bar).IsEmpty()) y = minimizedY = bar.bottom;
}

void CGump::Restore() {
    minimizedX = x;
    minimizedY = y;
    minimized = false;
    x = normalX;
    y = normalY;
    // The held-slot fields keep their values (the next minimise returns here without a new
    // slot); only the table entry goes, and only while this window still holds it.
    if (minimizedSlotX != 0) FreeHeldBy(this);
}

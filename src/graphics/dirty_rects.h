// Dirty rectangles: everything that changes on screen reports a rectangle here; the list
// keeps its rectangles disjoint (an overlapping one adds only its parts outside the listed
// ones, nothing is merged) and once per frame ComposeFrame redraws the world into each one.
//
// The back buffer is a ring (BackBuffer): a rectangle that straddles the ring's wrap point is
// split so that every listed piece is contiguous in buffer memory. Scrolling the view moves
// the game area's pixels (and nothing beside or below it: the buffer is as wide and as high as
// the window) and marks only the uncovered strips.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "graphics/screen_rect.h"

class DirtyRectList {
public:
    static constexpr int32_t kCapacity = 256;
    // While the multi-placement preview is taken out at the end of a frame.
    static constexpr int32_t kPreviewCapacity = 1024;

    static int32_t Count();
    // Grows with every rectangle added, whole-screen invalidation and scroll: a screen that
    // is not redrawn every frame compares it to know whether anything asked for a redraw.
    static uint64_t Changes();
    static const ScreenRect& At(int32_t index);
    // Empties the list (no whole-screen flag change).
    static void Empty();
    static bool WholeScreenInvalid();
    static void SetWholeScreenInvalid(bool on);
    static bool PreviewRedraw();
    static void SetPreviewRedraw(bool on);
    // Shifts every listed rectangle by dx, dy and clamps it to the screen.
    static void ShiftAll(int32_t dx, int32_t dy);
    // Everything back to the start state (tests, shutdown).
    static void Reset();
};

// Adds a screen rectangle (clamped to the screen, split at the ring's wrap point).
void DirtyRect(const ScreenRect* rect);
void DirtyRect(const ScreenRect& rect);
// Adds one contiguous piece, splitting it around the listed rectangles it overlaps.
void DirtyRect_Internal(const ScreenRect* rect);
// Invalidates the whole screen once: ring offset 0, black buffer, the screen rectangle as the
// single entry, whole-screen flag set.
void InvalidateScreen();
// The same even when the whole screen already is invalid.
void ResetScreen();
// The picture moved by dx, dy pixels (positive: right, down): move the game area's pixels,
// clear and mark the uncovered strips.
void ScrollScreen(int32_t dx, int32_t dy);

// The press handling several gumps share: a left press that tracks double presses, the idle
// tick that ends a double-press window (and turns a held press into a drag), dragging the gump
// by the press point, and the hit test on the first frame's pixels.
//
// A gump keeps one GumpPressRecord and forwards its handlers to these functions.
#pragma once
#include <cstdint>

class CGump;

struct GumpPressRecord {
    bool dragging = false;
    bool mouseDown = false;
    int32_t pressX = 0;
    int32_t pressY = 0;
    uint32_t firstPressTick = 0;
    int32_t clickState = 0;  // 0 none, 1 one press seen, 2 second press seen (a double press)

    // Forgets the press (after a release, a choice or a drag).
    void Clear() {
        dragging = false;
        mouseDown = false;
        clickState = 0;
    }
};

// OnLButtonDown: brings the gump to the front, stores the press point and counts the press.
void SharedPressDown(CGump* gump, GumpPressRecord& press, int32_t x, int32_t y);
// HandleMouseIdle: a single press older than the system double-click time is forgotten, and a
// press still held then becomes a drag.
void SharedPressIdle(GumpPressRecord& press);
// HandleMouseDrag: while the button is down, moves the gump by the distance from the press
// point, keeping it on screen.
void SharedPressDrag(CGump* gump, GumpPressRecord& press, int32_t x, int32_t y);
// HitTest: the point lies in the first frame and its pixel there is not transparent (0).
bool SharedPixelHitTest(const CGump* gump, int32_t x, int32_t y);

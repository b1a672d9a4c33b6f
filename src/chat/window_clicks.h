// The left-button state the GM chat and messenger windows share: a press starts dragging, and on
// a minimised window two presses within the double-click time restore it, unless the first
// press was held past that time and became a drag.
#pragma once
#include <cstdint>

#include "gumps/mouse_manager.h"
#include "platform/clock.h"

struct WindowClicks {
    int32_t dragging = 0;
    int32_t clickState = 0;  // 0 none, 1 first click of a possible double click, 2 double click
    uint32_t firstClickTick = 0;
    int32_t clickBecameDrag = 0;

    void Press(bool minimized) {
        dragging = 1;
        if (!minimized) return;
        if (clickState == 1) {
            clickState = 2;
        } else {
            clickState = 1;
            firstClickTick = qxp::TickCount();
        }
    }

    // The mouse rests: a first click past the double-click time is no longer one.
    void Idle() {
        if (clickState == 1 && qxp::TickElapsed(qxp::TickCount(), firstClickTick) > GetDoubleClickTime()) {
            clickState = 0;
            if (dragging) clickBecameDrag = 1;  // the button is still down
        }
    }

    enum class Release { Drag, DoubleClick, Click };
    Release OnRelease() {
        dragging = 0;
        if (clickBecameDrag) {
            clickBecameDrag = 0;
            clickState = 0;
            return Release::Drag;
        }
        if (clickState == 2) {
            clickState = 0;
            return Release::DoubleClick;
        }
        return Release::Click;
    }
};

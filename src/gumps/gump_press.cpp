/*
 * Turns left presses on a gump into double presses, drags and pixel hits, with the state kept in
 * the caller's record. A press starts the count, the idle tick ends the double-press time and
 * marks a held press as a drag, and the drag step moves the gump by the distance from the stored
 * press point.
 */
#include "gumps/gump_press.h"

#include "gumps/gump.h"
#include "gumps/mouse_manager.h"
#include "platform/clock.h"

void SharedPressDown(CGump* gump, GumpPressRecord& press, int32_t x, int32_t y) {
    if (gump != nullptr) gump->BringToFront(false);
    press.pressX = x;
    press.pressY = y;
    press.mouseDown = true;
    // A third press without a Clear finds state 2 and starts again at 1 with a new tick.
    if (press.clickState == 1) {
        press.clickState = 2;
    } else {
        press.clickState = 1;
        press.firstPressTick = qxp::TickCount();
    }
}

void SharedPressIdle(GumpPressRecord& press) {
    if (press.clickState != 1) return;
    if (qxp::TickElapsed(qxp::TickCount(), press.firstPressTick) <= GetDoubleClickTime()) return;
    press.clickState = 0;
    if (press.mouseDown) press.dragging = true;
}

void SharedPressDrag(CGump* gump, GumpPressRecord& press, int32_t x, int32_t y) {
    if (gump == nullptr || !press.mouseDown) return;
    gump->MoveBy(x - press.pressX, y - press.pressY, true, true);
}

bool SharedPixelHitTest(const CGump* gump, int32_t x, int32_t y) {
    if (gump == nullptr) return false;
    uint16_t* block = gump->frames != nullptr && gump->frameCount > 0 ? gump->frames[0] : nullptr;
    if (block == nullptr || x < 0 || y < 0 || x >= PixelBlockWidth(block) || y >= PixelBlockHeight(block)) return false;
    return PixelBlockPixels(block)[size_t(y) * size_t(PixelBlockWidth(block)) + size_t(x)] != 0;
}

/*
 * Banks period minus elapsed ticks for each frame, so StartFrame and EndFrame must both run before
 * AddFrameBalance.
 */
#include "graphics/frame_timer.h"

#include "platform/clock.h"

FrameTimer::FrameTimer() : rate(30), period(33), start(0), end(0), balance(0) {}

void FrameTimer::StartFrame() { start = qxp::TickCount(); }

void FrameTimer::EndFrame() { end = qxp::TickCount(); }

void FrameTimer::AddFrameBalance() { balance += period - static_cast<int32_t>(end - start); }

bool FrameTimer::IsBehind() const { return balance < 0; }

int32_t FrameTimer::TakeLateFrames() {
    // Division truncates toward zero: balance -70 gives q -2, returns 2 and leaves -4.
    int32_t q = balance / period;
    balance -= q * period;
    return -q;
}

int32_t FrameTimer::TakeBalance() {
    int32_t b = balance;
    balance = 0;
    return b;
}

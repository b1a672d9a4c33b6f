// Paces an animation that has its own frame rate (the credits roll): measures each frame
// and tells how far the run is ahead of or behind a steady 30 frames a second.
#pragma once
#include <cstdint>

class FrameTimer {
public:
    FrameTimer();
    void StartFrame();
    void EndFrame();
    void AddFrameBalance();
    bool IsBehind() const;
    // Whole periods behind (negative when ahead); the balance keeps the remainder.
    int32_t TakeLateFrames();
    int32_t TakeBalance();

    int32_t rate;
    int32_t period;
    uint32_t start;
    uint32_t end;
    int32_t balance;
};

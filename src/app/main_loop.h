// The main loop: one pass polls the automation server, handles every waiting window message,
// polls the network, and advances the game by a fixed step through the session tick. When
// no message waits and no step is due, the pass waits for the next message at most until the
// next step is due instead of spinning.
#pragma once
#include <cstdint>
#include <functional>

enum class FrameSkipping { Off, On };

// What the fixed step does for one pass.
struct FixedStepPlan {
    bool catchUpTick = false;  // an extra catch-up tick first (FrameSkipping, two steps behind)
    bool tick = false;         // one normal tick
    uint32_t stepClock = 0;    // the step clock after the pass
};

// The fixed-step decision on the wrapping tick: at least two steps behind runs one tick
// (with a catch-up tick first under FrameSkipping) and sets the step clock to now, dropping
// the missed time; at least one step behind runs one tick and advances the clock by exactly
// one step; otherwise nothing runs.
FixedStepPlan PlanFixedStep(uint32_t now, uint32_t stepClock, uint32_t stepLength, FrameSkipping frameSkipping);

namespace MainLoop {

inline constexpr uint32_t kDefaultStepLength = 50;
inline constexpr int32_t kPlayerSerialRefreshPasses = 100;

// The step length in milliseconds, taken from the session core by Begin (50).
uint32_t StepLength();

enum class IdleWait { Wait, Spin };
// Whether a pass with nothing to do waits for the next message or step (tests spin).
void SetIdleWait(IdleWait wait);

// Takes the step length, sets the step clock to the tick source and the pass counter to
// its start.
void Begin();

// One pass. False when the quit message was taken; exitCode then holds its parameter.
bool RunPass(int& exitCode);

// Passes until the quit message; returns its exit code.
int Run();

// Called at the start of every pass (tests drive the clock and post messages from it).
void SetPassObserver(std::function<void()> observer);

struct Counts {
    uint64_t passes = 0;
    uint64_t ticks = 0;         // normal ticks
    uint64_t catchUpTicks = 0;  // catch-up ticks
    uint64_t messages = 0;      // window messages dispatched
};
Counts GetCounts();

uint32_t StepClock();

// Everything back to the start-up state (tests).
void Reset();

}  // namespace MainLoop

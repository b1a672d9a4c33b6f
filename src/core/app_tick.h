// The session tick that the main loop runs once per fixed step: the shared millisecond,
// second and game clocks, the GUI step (mouse and gumps, about every 33 ms) and the world
// step (speech, sound, movement, weather, macros, one frame, keep-alive; about every 76 ms).
// The thresholds keep the timing independent of how the loop paces its calls.
#pragma once
#include <cstdint>

// ClockGlobals: written only by the tick (and the game clock by the server's time message).
// The millisecond clock is the system time in milliseconds since the file-time epoch
// (1601-01-01 UTC), truncated to 32 bits; the seconds clock is the calendar time.
uint32_t GetCurrentMillis();
uint32_t GetCurrentSeconds();

// The game clock: hours 0..23, minutes 0..59, ticks 0..19. One tick per real second, so a
// game minute lasts 20 real seconds and a game day 8 real hours.
struct GameClock {
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t ticks = 0;
};
GameClock GetGameClock();
// Set by the server's time message.
void SetGameClock(int32_t hours, int32_t minutes, int32_t ticks);
// One tick forward, carrying into minutes and hours; hours wrap to 0.
void AdvanceGameClock(GameClock& clock);

// The action-delay countdown: the macro action that throttles player actions sets it to 22
// and refuses another action while it is not 0; every world step counts it down.
int32_t GetActionDelay();
void SetActionDelay(int32_t steps);

// The 32-bit millisecond clock value of a system time given in milliseconds since 1970.
uint32_t MillisClockFromUnixMillis(uint64_t unixMillis);

// What one tick did.
struct TickOutcome {
    bool guiStep = false;
    bool secondPassed = false;
    bool worldStep = false;
    bool frameDrawn = false;            // the world step drew a frame (never in a catch-up tick)
    bool gumpsRedrawnForVideo = false;  // no world step, but a video plays: gumps redrawn
};

namespace SessionTick {

inline constexpr uint32_t kGuiStepAfter = 32;    // a GUI step needs strictly more than this
inline constexpr uint32_t kSecondAfter = 1000;   // the game clock needs at least this
inline constexpr uint32_t kWorldStepAfter = 75;  // a world step needs strictly more than this

// The clocks and the step times. The session tick (app/session_tick.h, above the managers it
// drives) advances them; everything else reads them through the functions above.
struct TickState {
    uint32_t millis = 0;
    uint32_t seconds = 0;
    GameClock game;
    int32_t actionDelay = 0;
    // Millisecond-clock values of the last steps; 0 at start, so the first tick runs all.
    uint32_t lastGuiStep = 0;
    uint32_t lastSecond = 0;
    uint32_t lastWorldStep = 0;
};
TickState& Clocks();

// Step times back to 0 (as at start-up), the clocks and the countdown cleared (tests).
void Reset();

}  // namespace SessionTick

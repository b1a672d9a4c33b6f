/*
 * Holds the single set of clocks and step times behind the free functions; getters return copies,
 * while Clocks() gives the mutable reference through which the tick advances them.
 */
#include "core/app_tick.h"

#include "platform/clock.h"

namespace {

// Milliseconds from 1601-01-01 (the file-time epoch) to 1970-01-01.
constexpr uint64_t kFileTimeEpochOffsetMillis = 11644473600000ull;

SessionTick::TickState g;

}  // namespace

uint32_t GetCurrentMillis() { return g.millis; }
uint32_t GetCurrentSeconds() { return g.seconds; }

GameClock GetGameClock() { return g.game; }

void SetGameClock(int32_t hours, int32_t minutes, int32_t ticks) {
    g.game.hours = hours;
    g.game.minutes = minutes;
    g.game.ticks = ticks;
}

// Works on the clock passed in, not on the shared one: 23:59 with tick 19 becomes 0:00 with tick
// 0.
void AdvanceGameClock(GameClock& clock) {
    if (++clock.ticks < 20) return;
    clock.ticks = 0;
    if (++clock.minutes < 60) return;
    clock.minutes = 0;
    if (++clock.hours < 24) return;
    clock.hours = 0;
}

int32_t GetActionDelay() { return g.actionDelay; }
void SetActionDelay(int32_t steps) { g.actionDelay = steps; }

// The cast keeps the low 32 bits, so the value wraps about every 49.7 days.
uint32_t MillisClockFromUnixMillis(uint64_t unixMillis) {
    return static_cast<uint32_t>(unixMillis + kFileTimeEpochOffsetMillis);
}

namespace SessionTick {

TickState& Clocks() { return g; }

void Reset() { g = TickState{}; }

}  // namespace SessionTick

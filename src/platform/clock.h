// Time services: a 32-bit millisecond tick that wraps, the wall clock, and sleeping.
// Everything in the client reads time through here so tests can inject a clock.
#pragma once
#include <cstdint>

namespace qxp {

// A source of time. The default reads the system's monotonic and wall clocks.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual uint32_t tickMillis() = 0;  // monotonic, wraps after ~49.7 days
    virtual uint64_t wallMillis() = 0;  // milliseconds since 1970-01-01 UTC
    virtual void sleepMillis(uint32_t ms) = 0;
};

// Installs a clock for the whole process; nullptr restores the system clock.
void SetClockSource(ClockSource* source);
ClockSource& Clock();

inline uint32_t TickCount() { return Clock().tickMillis(); }
inline uint64_t WallTimeMillis() { return Clock().wallMillis(); }
inline void SleepMillis(uint32_t ms) { Clock().sleepMillis(ms); }

// Milliseconds from `earlier` to `now` on the wrapping tick; correct across one wrap.
inline uint32_t TickElapsed(uint32_t now, uint32_t earlier) { return now - earlier; }

}  // namespace qxp

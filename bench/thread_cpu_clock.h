// The processor time of the calling thread as a clock. The machines the benchmarks run on are
// shared: a wall clock also counts the time other programs held the processor, so a frame and
// its peer (the plain copy, the other blitter) timed by turns would weigh whatever else ran
// in between. The thread's own processor time counts only the work measured.
#pragma once
#include <chrono>
#include <ctime>

struct ThreadCpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(static_cast<rep>(t.tv_sec) * 1000000000 + t.tv_nsec));
    }
};

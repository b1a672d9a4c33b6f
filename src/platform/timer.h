// A periodic timer on its own thread (the cursor timer that moves the software cursor between
// frames). The callback runs on the timer thread, one call at a time.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace qxp {

class PeriodicTimer {
public:
    PeriodicTimer() = default;
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Calls `callback` every periodMs milliseconds, the first time one period after the start.
    // A late call is not made up for: the next one is due a period after it. False when
    // already running, the period is 0 or the thread cannot start.
    bool start(uint32_t periodMs, std::function<void()> callback);

    // Stops the timer and waits for a running call to finish; no call starts after it
    // returns. From inside the callback it only asks the timer to stop (the thread is joined
    // by the next stop, start or the destructor).
    void stop();

    bool running() const;

    // While `resting` answers true (asked after each call, on the timer thread, without the
    // timer's lock) the timer makes no calls and its thread sleeps until rouse(); it then calls
    // at once and goes on with its period. Set before start; null (the default) never rests.
    void setResting(std::function<bool()> resting);
    // Ends a rest (any thread); does nothing to a timer that is not resting.
    void rouse();

private:
    void run(uint32_t periodMs);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    std::function<void()> callback_;
    std::function<bool()> resting_;
    bool stopRequested_ = false;
    bool running_ = false;
    bool roused_ = false;
};

}  // namespace qxp

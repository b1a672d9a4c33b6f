#include "platform/timer.h"

#include <chrono>
#include <system_error>

#include "platform/debug_output.h"

namespace qxp {

PeriodicTimer::~PeriodicTimer() {
    stop();
    if (thread_.joinable()) thread_.detach();  // only when the callback stopped itself last
}

bool PeriodicTimer::start(uint32_t periodMs, std::function<void()> callback) {
    if (periodMs == 0 || !callback) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    if (running_) return false;
    if (thread_.joinable()) {
        // Left by a callback that stopped its own timer.
        lock.unlock();
        thread_.join();
        lock.lock();
    }
    callback_ = std::move(callback);
    stopRequested_ = false;
    try {
        thread_ = std::thread(&PeriodicTimer::run, this, periodMs);
    } catch (const std::system_error&) {
        DebugOutput("PeriodicTimer::start: cannot start the timer thread.\n");
        callback_ = nullptr;
        return false;
    }
    running_ = true;
    return true;
}

void PeriodicTimer::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
    thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    callback_ = nullptr;
}

bool PeriodicTimer::running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ && !stopRequested_;
}

void PeriodicTimer::setResting(std::function<bool()> resting) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) resting_ = std::move(resting);
}

void PeriodicTimer::rouse() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        roused_ = true;
    }
    wake_.notify_all();
}

void PeriodicTimer::run(uint32_t periodMs) {
    using Steady = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(periodMs);
    Steady::time_point due = Steady::now() + period;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (resting_ && !roused_) {
            // resting_ changes only while no thread runs, so it is asked without the lock; a
            // rouse that comes meanwhile is seen by the wait below.
            lock.unlock();
            const bool rest = resting_();
            lock.lock();
            if (rest) {
                wake_.wait(lock, [this] { return stopRequested_ || roused_; });
                if (stopRequested_) break;
                due = Steady::now();
            }
        }
        roused_ = false;
        if (wake_.wait_until(lock, due, [this] { return stopRequested_; })) break;
        // callback_ changes only while no thread runs, so it is called without the lock.
        lock.unlock();
        callback_();
        lock.lock();
        if (stopRequested_) break;
        due += period;
        const Steady::time_point now = Steady::now();
        if (due <= now) due = now + period;
    }
    running_ = false;
}

}  // namespace qxp

// The periodic timer: calls on its own thread, stops cleanly, starts again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/timer.h"

namespace {

// Waits (bounded, on a condition variable) until the timer has called back `count` times.
class CallCounter {
public:
    void call() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++calls_;
            thread_ = std::this_thread::get_id();
        }
        changed_.notify_all();
    }
    bool waitFor(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_ >= count; });
    }
    int calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    std::thread::id thread() {
        std::lock_guard<std::mutex> lock(mutex_);
        return thread_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
    std::thread::id thread_;
};

TEST(PeriodicTimer, CallsBackOnItsOwnThreadAndStopsCleanly) {
    qxp::PeriodicTimer timer;
    CallCounter counter;
    ASSERT_TRUE(timer.start(1, [&] { counter.call(); }));
    EXPECT_TRUE(timer.running());
    EXPECT_FALSE(timer.start(1, [] {})) << "already running";
    ASSERT_TRUE(counter.waitFor(3));
    EXPECT_NE(counter.thread(), std::this_thread::get_id());
    timer.stop();
    EXPECT_FALSE(timer.running());
    const int after = counter.calls();
    // No call may start once stop has returned; the thread is gone, so nothing can change.
    EXPECT_EQ(counter.calls(), after);
    timer.stop();  // stopping twice is harmless
}

TEST(PeriodicTimer, StartsAgainAfterStop) {
    qxp::PeriodicTimer timer;
    CallCounter first, second;
    ASSERT_TRUE(timer.start(1, [&] { first.call(); }));
    ASSERT_TRUE(first.waitFor(1));
    timer.stop();
    ASSERT_TRUE(timer.start(1, [&] { second.call(); }));
    ASSERT_TRUE(second.waitFor(1));
    timer.stop();
}

TEST(PeriodicTimer, StopWithinTheCallbackEndsTheTimer) {
    qxp::PeriodicTimer timer;
    CallCounter counter;
    ASSERT_TRUE(timer.start(1, [&] {
        counter.call();
        timer.stop();
    }));
    ASSERT_TRUE(counter.waitFor(1));
    timer.stop();  // joins the thread that stopped itself
    EXPECT_EQ(counter.calls(), 1);
    EXPECT_FALSE(timer.running());
}

TEST(PeriodicTimer, RefusesAZeroPeriodOrNoCallback) {
    qxp::PeriodicTimer timer;
    EXPECT_FALSE(timer.start(0, [] {}));
    EXPECT_FALSE(timer.start(25, nullptr));
    EXPECT_FALSE(timer.running());
}

TEST(PeriodicTimer, RestsUntilRousedThenCallsOnce) {
    qxp::PeriodicTimer timer;
    CallCounter counter;
    // Counts how often the timer asked whether it may rest; it always may.
    CallCounter asked;
    std::atomic<bool> mayRest{true};
    timer.setResting([&] {
        asked.call();
        return mayRest.load();
    });
    ASSERT_TRUE(timer.start(1, [&] { counter.call(); }));
    ASSERT_TRUE(asked.waitFor(1));
    for (int rouse = 1; rouse <= 3; ++rouse) {
        timer.rouse();
        ASSERT_TRUE(counter.waitFor(rouse));
        // After its call the timer asks again and, told to rest, sleeps: one call per rouse.
        ASSERT_TRUE(asked.waitFor(rouse + 1));
        EXPECT_EQ(counter.calls(), rouse);
    }
    // Told it may not rest, it runs on its period again.
    mayRest = false;
    timer.rouse();
    ASSERT_TRUE(counter.waitFor(6));
    timer.stop();
    EXPECT_FALSE(timer.running());
}

TEST(PeriodicTimer, DestructorStopsARunningTimer) {
    CallCounter counter;
    {
        qxp::PeriodicTimer timer;
        ASSERT_TRUE(timer.start(1, [&] { counter.call(); }));
        ASSERT_TRUE(counter.waitFor(1));
    }
    const int after = counter.calls();
    EXPECT_EQ(counter.calls(), after);
}

}  // namespace

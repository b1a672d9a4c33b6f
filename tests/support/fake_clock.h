// A clock the test moves by hand. Installing it replaces the process clock until the
// object goes out of scope.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace qxtest {

class FakeClock final : public qxp::ClockSource {
public:
    explicit FakeClock(uint32_t startTick = 1000, uint64_t startWall = 1'700'000'000'000ull);
    ~FakeClock() override;
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    uint32_t tickMillis() override { return tick_; }
    uint64_t wallMillis() override { return wall_; }
    // Sleeping on a fake clock advances it; nothing waits.
    void sleepMillis(uint32_t ms) override { advance(ms); }

    void advance(uint32_t ms) {
        tick_ += ms;
        wall_ += ms;
    }
    void setTick(uint32_t tick) { tick_ = tick; }

private:
    // Threads of the client under test (the ping monitor, the mouse timer) read the clock
    // while the test moves it.
    std::atomic<uint32_t> tick_;
    std::atomic<uint64_t> wall_;
};

}  // namespace qxtest

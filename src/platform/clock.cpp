/*
 * Serves time through one process-wide pointer, which starts at the system clock and can be
 * swapped for another source.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace qxp {
namespace {

class SystemClock final : public ClockSource {
public:
    uint32_t tickMillis() override {
        using namespace std::chrono;
        // The cast keeps the low 32 bits: 4294967297 ms reads as 1.
        return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    uint64_t wallMillis() override {
        using namespace std::chrono;
        return static_cast<uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    }
    void sleepMillis(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

SystemClock g_system;
ClockSource* g_current = &g_system;

}  // namespace

// The source is borrowed, so it must outlive its use here.
void SetClockSource(ClockSource* source) { g_current = source ? source : &g_system; }
ClockSource& Clock() { return *g_current; }

}  // namespace qxp

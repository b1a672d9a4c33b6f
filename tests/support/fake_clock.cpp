/*
 * Constructor and destructor pair up: one registers this object, the other passes null.
 */
#include "support/fake_clock.h"

namespace qxtest {

FakeClock::FakeClock(uint32_t startTick, uint64_t startWall) : tick_(startTick), wall_(startWall) {
    qxp::SetClockSource(this);
}

FakeClock::~FakeClock() { qxp::SetClockSource(nullptr); }

}  // namespace qxtest

#include "net/traffic_stats.h"

#include "platform/clock.h"

CByteRateStats::CByteRateStats() { first_ = next_ = qxp::TickCount() / kBucketMillis; }

void CByteRateStats::Restart() {
    queue_.clear();
    first_ = next_ = qxp::TickCount() / kBucketMillis;
}

void CByteRateStats::Add(uint32_t n) {
    const uint32_t t = qxp::TickCount() / kBucketMillis;
    if (n == 0 || t < first_) return;
    if (t >= next_ + kWindowBuckets) {  // nothing for a whole window: start afresh
        queue_.clear();
        first_ = next_ = t;
    }
    if (t >= next_) {
        if (queue_.empty()) first_ = next_ = t;
        queue_.insert(queue_.end(), t - next_ + 1, 0);
        next_ = t + 1;
    }
    queue_[t - first_] += n;
    if (next_ >= kWindowBuckets) {
        const uint32_t floor = next_ - kWindowBuckets;
        if (floor > first_) {
            const uint32_t excess = floor - first_;
            for (uint32_t i = 0; i < excess && !queue_.empty(); ++i) queue_.pop_front();
            first_ = floor;
        }
    }
}

uint64_t CByteRateStats::Total() const {
    uint64_t sum = 0;
    for (uint64_t b : queue_) sum += b;
    return sum;
}

void CMessageStats::Add(uint8_t id, uint32_t n) {
    Entry& e = entries_[id];
    e.count += 1;
    e.bytes += n;
    seen_.set(id);
    changed_ = true;
}

void TrafficTotals::Add(uint32_t n) {
    byteTotal += n;
    messageCount += 1;
    if (firstTick == 0) firstTick = qxp::TickCount();
}

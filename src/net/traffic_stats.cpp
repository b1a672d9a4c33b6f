/*
 * Counts traffic as bytes per second in a sliding ring, as count and bytes per message id, and as
 * running totals, each fed by its own Add.
 */
#include "net/traffic_stats.h"

#include "platform/clock.h"

CByteRateStats::CByteRateStats() { first_ = next_ = qxp::TickCount() / kBucketMillis; }

void CByteRateStats::Restart() { first_ = next_ = qxp::TickCount() / kBucketMillis; }

void CByteRateStats::Add(uint32_t n) {
    const uint32_t t = qxp::TickCount() / kBucketMillis;
    // Zero bytes open no bucket, and a clock reading from before the window is ignored.
    if (n == 0 || t < first_) return;
    if (t >= next_ + kWindowBuckets || first_ == next_) {  // nothing for a whole window, or yet: start afresh
        first_ = next_ = t;
    }
    if (t >= next_) {
        // The seconds up to this one start empty; the oldest leave as the window slides past them.
        const uint32_t next = t + 1;
        // With first_ at 100 and t at 165, next is 166 and first_ moves to 106, which keeps 60
        // buckets.
        if (next - first_ > kWindowBuckets) first_ = next - kWindowBuckets;
        for (uint32_t b = next_ > first_ ? next_ : first_; b < next; ++b) ring_[b % kWindowBuckets] = 0;
        next_ = next;
    }
    ring_[t % kWindowBuckets] += n;
}

std::vector<uint64_t> CByteRateStats::buckets() const {
    std::vector<uint64_t> out;
    for (uint32_t b = first_; b < next_; ++b) out.push_back(ring_[b % kWindowBuckets]);
    return out;
}

uint64_t CByteRateStats::Total() const {
    uint64_t sum = 0;
    for (uint32_t b = first_; b < next_; ++b) sum += ring_[b % kWindowBuckets];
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
    // Zero doubles as not yet set, so the first nonzero tick stays.
    if (firstTick == 0) firstTick = qxp::TickCount();
}

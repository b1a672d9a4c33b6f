// Traffic statistics kept by every socket, one set for each direction. Nothing in the client
// reads them for its own work; they are kept for diagnostics. Counters are 64-bit so a long
// session (or a stream of large house messages) never wraps them.
#pragma once
#include <bitset>
#include <cstdint>
#include <vector>

// `CByteRateStats`: bytes per one-second bucket over the last 60 buckets, in a ring of its own:
// every connection keeps two, and a queue of buckets made and freed blocks as it slid.
class CByteRateStats {
public:
    static constexpr uint32_t kBucketMillis = 1000;
    static constexpr uint32_t kWindowBuckets = 60;

    CByteRateStats();
    // As a new one, made now.
    void Restart();
    void Add(uint32_t n);

    uint32_t firstBucket() const { return first_; }
    uint32_t nextBucket() const { return next_; }
    // The buckets from the first to the one before the next, oldest first (tests, diagnostics).
    std::vector<uint64_t> buckets() const;
    uint64_t Total() const;

private:
    // Bucket b (first_ <= b < next_, at most a window of them) is ring_[b % kWindowBuckets].
    uint32_t first_;
    uint32_t next_;
    uint64_t ring_[kWindowBuckets] = {};
};

// `CMessageStats`: count and bytes per message id, and the ids seen. Ids are one byte, so a
// table indexed by id keeps them in order without a lookup per message.
class CMessageStats {
public:
    struct Entry {
        uint64_t count = 0;
        uint64_t bytes = 0;
    };
    void Add(uint8_t id, uint32_t n);
    Entry Get(uint8_t id) const { return entries_[id]; }
    bool Seen(uint8_t id) const { return seen_[id]; }
    size_t IdsSeenCount() const { return seen_.count(); }
    bool changed() const { return changed_; }
    void clearChanged() { changed_ = false; }

private:
    Entry entries_[256];
    std::bitset<256> seen_;
    bool changed_ = false;
};

// `TrafficTotals`: first tick, message count and byte total.
struct TrafficTotals {
    uint32_t firstTick = 0;
    uint64_t messageCount = 0;
    uint64_t byteTotal = 0;

    void Add(uint32_t n);
};

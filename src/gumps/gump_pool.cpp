#include "gumps/gump_pool.h"

#include <map>
#include <mutex>
#include <new>

namespace GumpPool {

namespace {

// Every block starts with this header; the gump follows it. Freed blocks are chained through
// the header, so the gump's own bytes keep what its destructor left in them (validity word 0).
struct alignas(16) BlockHeader {
    BlockHeader* nextFree;
    size_t bucketSize;
};

constexpr size_t kGranule = 32;

struct PoolState {
    std::mutex lock;
    std::map<size_t, BlockHeader*> freeLists;  // bucket size -> chain of free blocks
    size_t inUse = 0;
    size_t free = 0;
};

// Never destroyed: gumps may be released by other static destructors at exit, and the memory
// is meant to stay with the process.
PoolState& State() {
    static PoolState* state = new PoolState;
    return *state;
}

size_t BucketOf(size_t size) {
    if (size == 0) size = 1;
    return (size + kGranule - 1) / kGranule * kGranule;
}

}  // namespace

void* Allocate(size_t size) {
    const size_t bucket = BucketOf(size);
    PoolState& s = State();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        auto it = s.freeLists.find(bucket);
        if (it != s.freeLists.end() && it->second != nullptr) {
            BlockHeader* block = it->second;
            it->second = block->nextFree;
            block->nextFree = nullptr;
            s.free -= bucket;
            s.inUse += bucket;
            return block + 1;
        }
        s.inUse += bucket;
        // Create the bucket's chain now so Release never has to allocate.
        s.freeLists.try_emplace(bucket, nullptr);
    }
    auto* block = static_cast<BlockHeader*>(::operator new(sizeof(BlockHeader) + bucket));
    block->nextFree = nullptr;
    block->bucketSize = bucket;
    return block + 1;
}

void Release(void* p) noexcept {
    if (p == nullptr) return;
    BlockHeader* block = static_cast<BlockHeader*>(p) - 1;
    PoolState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    block->nextFree = s.freeLists[block->bucketSize];
    s.freeLists[block->bucketSize] = block;
    s.inUse -= block->bucketSize;
    s.free += block->bucketSize;
}

size_t BytesInUse() {
    PoolState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.inUse;
}

size_t BytesFree() {
    PoolState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.free;
}

}  // namespace GumpPool

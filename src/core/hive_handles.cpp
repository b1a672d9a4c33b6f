#include "core/hive_handles.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr uint32_t kKindShift = 20;
constexpr uint32_t kGenerationShift = 24;
// Slot 0 is never used, so no handle is 0 whatever the kind and generation.
constexpr uint32_t kMaxSlots = kSlotMask;

struct Slot {
    const void* object = nullptr;
    HiveHandleKind kind = HiveHandleKind::Object;
    uint8_t generation = 0;
    bool live = false;
};

// Freed slots in the order they were freed, in a ring that only grows: a double-ended queue
// takes and gives back a block of memory every few hundred handles as it slides, so the
// memory held would rise and fall with the order objects come and go.
class SlotQueue {
public:
    bool empty() const { return count_ == 0; }
    uint32_t front() const { return ring_[head_]; }
    void pop_front() {
        head_ = (head_ + 1) % ring_.size();
        --count_;
    }
    void push_back(uint32_t slot) {
        if (count_ == ring_.size()) Grow();
        ring_[(head_ + count_) % ring_.size()] = slot;
        ++count_;
    }

private:
    void Grow() {
        std::vector<uint32_t> bigger(ring_.empty() ? 256 : ring_.size() * 2);
        for (size_t i = 0; i < count_; ++i) bigger[i] = ring_[(head_ + i) % ring_.size()];
        ring_.swap(bigger);
        head_ = 0;
    }

    std::vector<uint32_t> ring_;
    size_t head_ = 0;
    size_t count_ = 0;
};

struct Registry {
    std::vector<Slot> slots = std::vector<Slot>(1);
    // Freed slots are reused oldest first, so a stale handle meets the same slot again only
    // after every other freed slot has been reused.
    SlotQueue freeSlots;
    std::unordered_multimap<const void*, uint32_t> byObject;
    uint32_t live = 0;
};

Registry& R() {
    static Registry registry;
    return registry;
}

uint32_t MakeHandle(uint32_t slot, const Slot& s) {
    return slot | (static_cast<uint32_t>(s.kind) << kKindShift) |
           (static_cast<uint32_t>(s.generation) << kGenerationShift);
}

}  // namespace

namespace HiveHandles {

uint32_t Of(const void* object, HiveHandleKind kind) {
    if (!object) return 0;
    Registry& r = R();
    auto [first, last] = r.byObject.equal_range(object);
    for (auto it = first; it != last; ++it) {
        const Slot& s = r.slots[it->second];
        if (s.kind == kind) return MakeHandle(it->second, s);
    }
    uint32_t slot;
    if (!r.freeSlots.empty()) {
        slot = r.freeSlots.front();
        r.freeSlots.pop_front();
    } else if (r.slots.size() <= kMaxSlots) {
        slot = static_cast<uint32_t>(r.slots.size());
        r.slots.emplace_back();
    } else {
        return 0;
    }
    Slot& s = r.slots[slot];
    s.object = object;
    s.kind = kind;
    s.live = true;
    r.byObject.emplace(object, slot);
    ++r.live;
    return MakeHandle(slot, s);
}

void* Resolve(uint32_t handle, HiveHandleKind kind) {
    if (handle == 0) return nullptr;
    Registry& r = R();
    const uint32_t slot = handle & kSlotMask;
    if (slot == 0 || slot >= r.slots.size()) return nullptr;
    const Slot& s = r.slots[slot];
    if (!s.live || s.kind != kind || MakeHandle(slot, s) != handle) return nullptr;
    return const_cast<void*>(s.object);
}

void Forget(const void* object) {
    if (!object) return;
    Registry& r = R();
    auto [first, last] = r.byObject.equal_range(object);
    if (first == last) return;
    for (auto it = first; it != last; ++it) {
        Slot& s = r.slots[it->second];
        s.live = false;
        s.object = nullptr;
        ++s.generation;
        r.freeSlots.push_back(it->second);
        --r.live;
    }
    r.byObject.erase(first, last);
}

void Reset() {
    Registry& r = R();
    for (uint32_t i = 1; i < r.slots.size(); ++i) {
        Slot& s = r.slots[i];
        if (s.live) {
            s.live = false;
            s.object = nullptr;
            ++s.generation;
            r.freeSlots.push_back(i);
        }
    }
    r.byObject.clear();
    r.live = 0;
}

uint32_t Count() { return R().live; }

}  // namespace HiveHandles

#include "core/hive_handles.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/flat_index.h"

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
    uint32_t nextOfObject = 0;  // the object's next live slot (of another kind), 0 at the end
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
    // Each object with handles: its first live slot (the rest follow nextOfObject). Windows and
    // world objects are registered and forgotten by the hundred; the index makes no allocation
    // for them.
    FlatIndex<uint32_t, 64> byObject;
    uint32_t live = 0;
};

Registry& R() {
    static Registry registry;
    return registry;
}

uint64_t KeyOf(const void* object) { return reinterpret_cast<uintptr_t>(object); }

uint32_t MakeHandle(uint32_t slot, const Slot& s) {
    return slot | (static_cast<uint32_t>(s.kind) << kKindShift) |
           (static_cast<uint32_t>(s.generation) << kGenerationShift);
}

}  // namespace

namespace HiveHandles {

uint32_t Of(const void* object, HiveHandleKind kind) {
    if (!object) return 0;
    Registry& r = R();
    uint32_t& first = r.byObject.Get(KeyOf(object));
    for (uint32_t at = first; at != 0; at = r.slots[at].nextOfObject) {
        const Slot& s = r.slots[at];
        if (s.kind == kind) return MakeHandle(at, s);
    }
    uint32_t slot;
    if (!r.freeSlots.empty()) {
        slot = r.freeSlots.front();
        r.freeSlots.pop_front();
    } else if (r.slots.size() <= kMaxSlots) {
        slot = static_cast<uint32_t>(r.slots.size());
        r.slots.emplace_back();
    } else {
        if (first == 0) r.byObject.Erase(KeyOf(object));
        return 0;
    }
    Slot& s = r.slots[slot];
    s.object = object;
    s.kind = kind;
    s.live = true;
    // `first` is still the entry's: slots grew, the index did not.
    s.nextOfObject = first;
    first = slot;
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
    const uint32_t* const first = r.byObject.Find(KeyOf(object));
    if (!first) return;
    for (uint32_t at = *first; at != 0;) {
        Slot& s = r.slots[at];
        s.live = false;
        s.object = nullptr;
        ++s.generation;
        r.freeSlots.push_back(at);
        --r.live;
        at = std::exchange(s.nextOfObject, 0);
    }
    r.byObject.Erase(KeyOf(object));
}

void Reset() {
    Registry& r = R();
    for (uint32_t i = 1; i < r.slots.size(); ++i) {
        Slot& s = r.slots[i];
        if (s.live) {
            s.live = false;
            s.object = nullptr;
            s.nextOfObject = 0;
            ++s.generation;
            r.freeSlots.push_back(i);
        }
    }
    r.byObject.Clear();
    r.live = 0;
}

uint32_t Count() { return R().live; }

}  // namespace HiveHandles

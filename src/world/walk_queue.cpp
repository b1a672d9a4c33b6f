/*
 * Keeps the pending steps packed at the front of a fixed array, numbers them, and holds the walk
 * keys. Entries before animatedIndex are finished, so the index has to shift whenever an earlier
 * entry leaves.
 */
#include "world/walk_queue.h"

void WalkQueue::Reset() {
    const bool requested = resyncRequested;
    *this = WalkQueue{};
    resyncRequested = requested;
}

uint8_t WalkQueue::TakeSequence() {
    const uint8_t sequence = nextSequence;
    nextSequence = nextSequence == 255 ? 1 : static_cast<uint8_t>(nextSequence + 1);
    return sequence;
}

int32_t WalkQueue::FindSequence(uint8_t sequence) const {
    for (int32_t i = 0; i < count; ++i)
        if (entries[i].sequence == sequence) return i;
    return -1;
}

void WalkQueue::RemoveAt(int32_t index) {
    if (index < 0 || index >= count) return;
    for (int32_t i = index; i + 1 < count; ++i) entries[i] = entries[i + 1];
    --count;
    entries[count] = WalkQueueEntry{};
    // With animatedIndex 2, removing entry 0 makes it 1, so it still refers to the same step.
    if (animatedIndex > index) --animatedIndex;
    if (animatedIndex > count) animatedIndex = count;
}

void WalkQueue::RemoveFirst() { RemoveAt(0); }

uint8_t WalkQueue::LastDirection(uint8_t facing) const { return count > 0 ? entries[count - 1].direction : facing; }

// Direction 0 at frame 1 of 4 gives x 22 / 4 = 5 and y -22 / 4 = -5.
void StepScreenOffset(int32_t direction, int32_t frame, int32_t frames, int32_t* outX, int32_t* outY) {
    static constexpr int32_t kX[8] = {22, 44, 22, 0, -22, -44, -22, 0};
    static constexpr int32_t kY[8] = {-22, 0, 22, 44, 22, 0, -22, -44};
    const int32_t n = frames > 0 ? frames : 1;
    const int32_t d = direction & 7;
    *outX = kX[d] * frame / n;
    *outY = kY[d] * frame / n;
}

void WalkKeys::Push(uint32_t key) {
    for (uint32_t& slot : slots) {
        if (slot == 0) {
            slot = key;
            return;
        }
    }
}

void WalkKeys::Set(uint32_t key, int32_t index) {
    if (index >= 0 && index < kSlots) slots[index] = key;
}

// Scans from slot 0, so a key pushed into a freed front slot is taken before older keys behind it.
uint32_t WalkKeys::Take() {
    for (uint32_t& slot : slots) {
        if (slot != 0) {
            const uint32_t key = slot;
            slot = 0;
            return key;
        }
    }
    return 0;
}

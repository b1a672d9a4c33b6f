// WalkQueue: the player's steps that were asked for and are not yet both animated and
// acknowledged by the server. Every step is sent at once with a sequence number; the step
// is animated locally frame by frame while the server's answer travels. An entry leaves
// the queue when both have happened, in either order.
//
// Sequence numbers are 0 right after a reset (or a resynchronisation), then run 1..255 and
// wrap to 1: 0 is only ever the first number of a fresh queue, which is how the server
// knows the client started over.
#pragma once
#include <cstdint>

struct WalkQueueEntry {
    uint8_t direction = 0;     // 0..7, 0 north then clockwise
    uint8_t facingBefore = 0;  // the facing the entry starts from
    uint8_t sequence = 0;
    int32_t acknowledged = 0;  // the server answered before the animation ended
    uint8_t run = 0;
    uint8_t fall = 0;       // a move that drops 11 or more
    uint32_t sendTime = 0;  // tick count when queued
    int8_t targetZ = 0;

    // An entry whose direction is the facing it starts from moves; any other only turns.
    bool IsMove() const { return direction == facingBefore; }
};

struct WalkQueue {
    static constexpr int32_t kCapacity = 4;

    WalkQueueEntry entries[kCapacity] = {};
    int32_t count = 0;
    int32_t animatedIndex = 0;  // leading entries whose animation has finished
    uint8_t nextSequence = 0;
    bool resyncPending = false;     // no step is requested or taken while set
    bool resyncRequested = false;   // a 0x22 request is outstanding
    bool acknowledgedOnly = false;  // animate an entry only once acknowledged (following)
    int32_t currentRun = 0;
    int32_t frame = 0;  // frame within the step being animated
    int32_t framesForStep = 0;
    int32_t animationCounter = 0;  // the player drawing's walk frame counter
    struct Fall {
        bool active = false;
        int32_t startZ = 0;
        int32_t endZ = 0;
    } fall;
    int32_t unacknowledgedRequests = 0;
    uint64_t lastRequestSeconds = 0;
    int32_t stepOffsetX = 0;  // screen pixels of the player within the step
    int32_t stepOffsetY = 0;
    bool playerWalking = false;  // the rest/walk state the player drawing sorts by

    // Zeroes everything the session resets clear (not the resync-requested flag, which only
    // the server's player update clears).
    void Reset();
    bool Full() const { return count >= kCapacity; }
    bool Empty() const { return count == 0; }
    bool AllAnimated() const { return animatedIndex >= count; }
    // Hands out the next sequence number: 0 once after a reset, then 1..255, 255 wraps to 1.
    uint8_t TakeSequence();
    // Index of the first entry with the sequence, or -1.
    int32_t FindSequence(uint8_t sequence) const;
    // The first entry leaves; later entries move up.
    void RemoveFirst();
    // The entry at index leaves; later entries move up.
    void RemoveAt(int32_t index);
    // The direction the next entry starts from: the last entry's direction, or `facing`.
    uint8_t LastDirection(uint8_t facing) const;
    // Empties the queue for a resynchronisation (sequence numbers are left alone: the
    // server's answer resets them).
    void Clear() {
        count = 0;
        animatedIndex = 0;
    }
};

// The walk keys the server hands out (five 32-bit slots, 0 empty); each walk request takes
// one. Kept beside the queue for the player object.
struct WalkKeys {
    static constexpr int32_t kSlots = 5;
    uint32_t slots[kSlots] = {};
    // Into the first empty slot; nothing when all five are used.
    void Push(uint32_t key);
    // Into slot `index` when it is 0..4.
    void Set(uint32_t key, int32_t index);
    // The first non-zero slot, emptied; 0 when all are empty.
    uint32_t Take();
};

// Screen pixels of a step in `direction` at frame f of n (truncating toward zero); an n of
// 0 or less counts as 1 so no step divides by zero.
void StepScreenOffset(int32_t direction, int32_t frame, int32_t frames, int32_t* outX, int32_t* outY);

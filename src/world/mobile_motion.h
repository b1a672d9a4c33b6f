// Mobiles in motion: the server moves creatures and characters tile by tile, the client
// draws them gliding. Each movement update goes into a queue of at most four steps; every
// world step the mobile takes the next step, learns how many frames the step lasts for its
// body, and is drawn at a pixel offset back toward the tile it left that shrinks to zero as
// the frames pass.
//
// The operations are templates over the mobile so the rules can be exercised on their own;
// the object manager's movement pass instantiates them with CMobile.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "world/objects.h"
#include "world/view_position.h"

namespace MobileMotion {

constexpr int32_t kQueueSize = 4;
constexpr int32_t kDescendingDrop = 22;

// Bodies of 1000 or more step like body 50.
inline uint16_t BodyForFrames(uint16_t body) { return body >= 1000 ? 50 : body; }

// Frames one tile lasts: when descending the walk frames plus 2 per 11 of drop, else the run
// or walk frames. 0 (a body without animation info) is returned as it is; see Glide.
inline int32_t FramesPerTile(int32_t walkFrames, int32_t runFrames, bool descending, int32_t drop, bool running) {
    if (descending) return walkFrames + (drop / 11) * 2;
    return running ? runFrames : walkFrames;
}

// The frames-per-tile value to divide by: a 0 (or less) is stepped in one frame, and is
// reported once per run.
int32_t SafeFramesPerTile(int32_t frames);

// Pixel offset of a mobile `stepsLeft` frames short of its tile in a step of `frames`
// frames toward `direction`; subtracted from the tile's screen position.
inline void GlideOffset(int32_t direction, int32_t stepsLeft, int32_t frames, int32_t* outX, int32_t* outY) {
    static constexpr int32_t kX[8] = {22, 44, 22, 0, -22, -44, -22, 0};
    static constexpr int32_t kY[8] = {-22, 0, 22, 44, 22, 0, -22, -44};
    *outX = 0;
    *outY = 0;
    if (stepsLeft <= 0) return;
    const int32_t c = SafeFramesPerTile(frames);
    *outX = kX[direction & 7] * stepsLeft / c;
    *outY = kY[direction & 7] * stepsLeft / c;
}

// Appends a step; false (nothing queued) when the queue is full: the caller then empties it
// and moves the mobile at once.
template <class Mob>
bool QueueStep(Mob& m, const MobileStep& step) {
    if (m.queuedSteps < 0) m.queuedSteps = 0;
    if (m.queuedSteps >= kQueueSize) return false;
    m.stepQueue[m.queuedSteps++] = step;
    return true;
}

template <class Mob>
void ClearSteps(Mob& m) {
    m.queuedSteps = 0;
    m.stepsLeft = 0;
    m.pixelOffsetX = m.pixelOffsetY = 0;
}

// `framesOf(body, running, descending, drop)` gives the frames per tile.
// Returns true when the mobile stepped (a frame passed or a new step began).
template <class Mob, class FramesOf>
bool AdvanceStep(Mob& m, FramesOf framesOf, MobileStep* taken = nullptr, bool* tookStep = nullptr) {
    bool stepped = false;
    if (tookStep) *tookStep = false;
    if (m.stepsLeft > 0) {
        --m.stepsLeft;
        stepped = true;
    }
    if (m.stepsLeft == 0 && m.queuedSteps > 0) {
        const MobileStep e = m.stepQueue[0];
        const int32_t dx = std::abs(m.x - e.x), dy = std::abs(m.y - e.y);
        m.direction = e.direction & 0x7f;
        const int32_t drop = m.z - e.z;
        m.descending = drop >= kDescendingDrop ? 1 : 0;
        if (m.descending) m.drop = drop;
        m.running = (e.direction & 0x80) ? 1 : 0;
        m.previousX = m.x;
        m.previousY = m.y;
        m.previousZ = m.z;
        m.x = e.x;
        m.y = e.y;
        m.z = e.z;
        m.graphic = BodyForFrames(static_cast<uint16_t>(e.graphic & 0x3fff));
        // One tile (straight or diagonal) glides; a jump or a turn on the spot does not.
        if (dx < 2 && dy < 2 && dx + dy > 0)
            m.stepsLeft = SafeFramesPerTile(framesOf(m.graphic, m.running != 0, m.descending != 0, m.drop)) - 1;
        for (int32_t i = 0; i + 1 < m.queuedSteps; ++i) m.stepQueue[i] = m.stepQueue[i + 1];
        --m.queuedSteps;
        if (taken) *taken = e;
        if (tookStep) *tookStep = true;
        stepped = true;
    }
    m.pixelOffsetX = m.pixelOffsetY = 0;
    if (m.stepsLeft > 0) {
        const int32_t c = framesOf(m.graphic, m.running != 0, m.descending != 0, m.drop);
        GlideOffset(m.direction, m.stepsLeft, c, &m.pixelOffsetX, &m.pixelOffsetY);
    }
    return stepped;
}

// One world step of a moving mobile on the object manager's movement pass (one with steps
// left or queued): the action it played ends, the frame counter, the next step, the offsets,
// the server flags of the step, the drawn height, and the mobile back on its draw list.
// Answers whether it stepped. A dying mobile whose death action the step cut short hands over
// to its corpse and is gone: `released` (when given) is then set and nothing else is done.
bool StepMobile(CMobile& mobile, bool* released = nullptr);
// The drawn height of a mobile for the frame (its UpdateStepZ).
void UpdateDrawnZ(CMobile& mobile);
// The first object of the tile's cell whose top is the tile's z: what a mobile (or the player)
// standing at (x, y, z) stands on, for its drawn height.
ViewPosition::StandingObject ObjectStoodOn(int32_t x, int32_t y, int32_t z);
// Frames per tile of a mobile from the animation info table.
int32_t MobileFramesPerTile(uint16_t body, bool running, bool descending, int32_t drop);

// An action animation of a mobile.
struct ActionRequest {
    uint16_t action = 0;
    uint16_t frameCount = 0;
    uint16_t delay = 0;
    uint16_t repeatCount = 1;
    bool backward = false;
    bool repeat = false;
};
// The idle action of a body type for the random choice c (0 or 1).
ActionRequest IdleAction(int32_t bodyType, uint16_t body, int32_t choice);
// Starts an action animation: the action fields, the move time, and the mobile re-sorted in
// its draw list.
void PlayAction(CMobile& mobile, const ActionRequest& request);
// Ends the action the mobile plays, if any: it leaves the animation list. True when that ended
// a death, which hands the mobile over to its corpse: a mobile other than the player has then
// been released and must not be touched again.
bool StopAction(CMobile& mobile);
// An idle action, now and then, for a mobile that has stood still for more than 15 seconds:
// never when mounted or when more than 20 mobiles exist; the odds fall as mobiles get more.
// Answers whether one started.
bool StartIdleAnimation(CMobile& mobile);

// The walk and run frames of a body: the animation info table unless a test installs its own
// (null puts the table back).
using FrameSource = int32_t (*)(uint16_t body, bool running);
void SetFrameSource(FrameSource source);

}  // namespace MobileMotion

/*
 * Walks the player: a requested step is checked, queued and sent at once, then animated without
 * waiting for the server unless acknowledgedOnly is set. RequestStep appends entries, Update
 * animates the one at animatedIndex, and OnMoveAck finds one by its sequence; in normal play an
 * entry leaves once it is both shown and acknowledged. The map center advances with
 * acknowledgements and the player's position with the animation, so the two can differ for a
 * while. When the queue and the server disagree, Resynchronise empties the queue and blocks new
 * steps until ResyncPosition.
 */
#include "world/movement.h"

#include <cstdio>

#include "core/random.h"
#include "platform/clock.h"
#include "world/path_finding.h"
#include "world/house_design.h"

namespace Movement {
namespace {

struct ModuleState {
    WalkQueue queue;
    WalkKeys keys;
};

ModuleState& M() {
    static ModuleState m;
    return m;
}

// Hurt sounds of a hard landing: 2 * r + (body & 1), r = 0..4.
constexpr int32_t kHurtSounds[10] = {340, 331, 341, 332, 342, 333, 343, 334, 344, 335};

// The request goes out only while resyncRequested is unset, so repeated mismatches do not send it
// again. resyncPending makes RequestStep and OnServerStep refuse steps until ResyncPosition clears
// it.
void Resynchronise() {
    WalkQueue& q = M().queue;
    if (!q.resyncRequested) {
        Wire::Current().SendResyncRequest();
        q.resyncRequested = true;
    }
    q.resyncPending = true;
    q.Clear();
}

// What OnMoveAck does once it has found the entry (shared with the server's own steps).
void AcknowledgeEntry(uint8_t sequence) {
    WalkQueue& q = M().queue;
    const int32_t index = q.FindSequence(sequence);
    if (index < 0) {
        Resynchronise();
        return;
    }
    WalkQueueEntry& e = q.entries[index];
    // The center moves on acknowledgement, whether or not the step has been shown; a mere turn
    // leaves it alone. This must come before the removal below, which ends the use of e.
    if (e.IsMove()) View::Current().MoveMapCenterBy(kStepDx[e.direction], kStepDy[e.direction], e.targetZ);
    // Entries below animatedIndex have been shown in full. With animatedIndex at 2, an answer for
    // entry 0 removes it, while an answer for entry 1 means that the one for entry 0 was missed.
    if (index < q.animatedIndex) {
        // Already animated: it may leave only in order.
        if (index == 0)
            q.RemoveFirst();
        else
            Resynchronise();
    } else {
        // The step has still to be shown; Update removes the entry when its animation ends.
        e.acknowledged = 1;
    }
}

// Fills and appends the entry for a checked step; false when nothing was queued.
bool QueueCheckedStep(int32_t direction, int32_t targetZ, bool run) {
    WalkQueue& q = M().queue;
    if (q.Full()) return false;
    int32_t px = 0, py = 0, pz = 0;
    PlayerObject::Current().GetPlayerPosition(&px, &py, &pz);
    // The z the entry starts from: the last queued move's target, else the player's.
    int32_t zBefore = pz;
    for (int32_t i = 0; i < q.count; ++i)
        if (q.entries[i].IsMove()) zBefore = q.entries[i].targetZ;
    WalkQueueEntry e;
    e.direction = static_cast<uint8_t>(direction & 7);
    // Read before the append, while the last direction in the queue is still that of the preceding
    // step.
    e.facingBefore = q.LastDirection(PlayerObject::Current().GetPlayerFacing());
    // Taken after the check for a full queue, so a refused step uses up no sequence number.
    e.sequence = q.TakeSequence();
    e.acknowledged = 0;
    e.run = run ? 1 : 0;
    e.sendTime = ClockAndSound::Current().TickCount();
    e.targetZ = static_cast<int8_t>(targetZ);
    // A move from z 20 to 9 is a fall, one from 20 to 10 is not.
    e.fall = (e.IsMove() && zBefore - targetZ >= 11) ? 1 : 0;
    q.entries[q.count++] = e;
    return true;
}

bool DecideRun(RunMode run) {
    bool running = run == RunMode::ByMouse ? !StepRules::Current().MouseNearCenter() : run == RunMode::Run;
    // This overrides even an explicit RunMode::Walk; the stamina rule below comes last and
    // overrides both.
    if (StepRules::Current().AlwaysRun()) running = true;
    // A tired player walks whatever was asked.
    if (PlayerObject::Current().IsPlayerAlive() && PlayerObject::Current().GetPlayerStamina() <= 1) running = false;
    return running;
}

}  // namespace

uint32_t ClockAndSound::TickCount() { return qxp::TickCount(); }
int32_t ClockAndSound::Random(int32_t n) { return RandomInt(n); }

// The walk queue and the keys keep their contents; ResetWalkQueue is what resets the queue.
void UninstallWorld() {
    PlayerObject::Uninstall();
    Surroundings::Uninstall();
    View::Uninstall();
    StepRules::Uninstall();
    Wire::Uninstall();
    ClockAndSound::Uninstall();
}

WalkQueue& Queue() { return M().queue; }
WalkKeys& Keys() { return M().keys; }

void ResetWalkQueue() { M().queue.Reset(); }

// Being mounted is tested before falling, so a rider's fall is not lengthened: 8 walk frames
// become 4. On foot, a fall from z 30 to 5 with 8 walk frames takes 8 + (25 / 11) * 2 = 12,
// running or not.
int32_t FramesForPlayerStep(bool mounted, bool running, int32_t walkFrames, int32_t runFrames, bool falling,
                            int32_t fallStartZ, int32_t fallEndZ) {
    int32_t frames = 0;
    if (mounted)
        frames = (running ? runFrames : walkFrames) / 2;
    else if (falling)
        frames = walkFrames + ((fallStartZ - fallEndZ) / 11) * 2;
    else
        frames = running ? runFrames : walkFrames;
    // A mount with a run count of 1, or animation info giving 0, still takes one frame.
    return frames > 0 ? frames : 1;
}

void ProjectedStart(int32_t* x, int32_t* y, int32_t* z) {
    WalkQueue& q = M().queue;
    int32_t px = 0, py = 0, pz = 0;
    PlayerObject::Current().GetPlayerPosition(&px, &py, &pz);
    View::Current().GetMapCenter(x, y);
    *z = pz;
    for (int32_t i = 0; i < q.count; ++i) {
        const WalkQueueEntry& e = q.entries[i];
        // The map center already includes acknowledged moves, and adding them here would count
        // them twice.
        if (e.acknowledged || !e.IsMove()) continue;
        *x += kStepDx[e.direction];
        *y += kStepDy[e.direction];
        *z = e.targetZ;
    }
}

void RequestStep(int32_t directionCode, RunMode run, StepKind kind) {
    WalkQueue& q = M().queue;
    // Noted even for requests refused below; FaceCombatant waits for more than 3 seconds to pass
    // since this time.
    q.lastRequestSeconds = ClockAndSound::Current().SecondsClock();
    // A negative code is no direction (the pointer outside the game area).
    if (q.resyncPending || directionCode < 0) return;
    // Codes 1 to 8 become directions 0 to 7, and code 0 wraps to 7.
    int32_t direction = (directionCode - 1) & 7;
    if (q.Full() || !Wire::Current().HaveGameConnection()) return;
    int32_t targetZ = 0;
    // The direction is passed by address, so the check can change it; what is queued and sent is
    // the direction it leaves.
    if (!StepRules::Current().CheckStep(&direction, &targetZ, kind)) return;
    const bool running = DecideRun(run);
    if (!QueueCheckedStep(direction, targetZ, running)) return;
    const WalkQueueEntry& e = q.entries[q.count - 1];
    // A walk key is taken only once the step is queued, so refused steps consume none.
    const uint32_t key = Wire::Current().TakeWalkKey();
    Wire::Current().SendWalkRequest(static_cast<uint8_t>(e.direction | (e.run ? 0x80 : 0)), e.sequence, key);
    // OnMoveAck counts this down again; FaceCombatant does not turn the player while it is above
    // 0.
    ++q.unacknowledgedRequests;
    Surroundings::Current().CloseFarContainers();
}

void StepFromKey(int32_t directionCode, uint32_t keyFlags, bool run) {
    WalkQueue& q = M().queue;
    if (Surroundings::Current().IsFollowing()) {
        View::Current().ShowOverPlayer("Stopped following.", 0, 3);
        Surroundings::Current().StopFollowing();
    }
    // A held key queues a new step only once the previous ones have been shown.
    if ((keyFlags & 0x40000000u) && (q.resyncPending || !q.AllAnimated())) return;
    // A fresh key press gets here even while earlier steps are still being shown, so quick presses
    // can stack steps until the queue is full.
    RequestStep(directionCode, run ? RunMode::Run : RunMode::Walk, StepKind::MayMove);
}

// Unlike StepFromKey, this waits on every call until all queued steps have been shown. Following
// ends even when no step comes of it.
void StopFollowAndStep(int32_t directionCode, RunMode run) {
    WalkQueue& q = M().queue;
    if (Surroundings::Current().IsFollowing()) {
        View::Current().ShowOverPlayer("Stopped following.", 0, 3);
        Surroundings::Current().StopFollowing();
    }
    if (q.resyncPending || !q.AllAnimated()) return;
    RequestStep(directionCode, run, StepKind::MayMove);
}

void Update() {
    WalkQueue& q = M().queue;
    if (!PlayerObject::Current().HavePlayer() || View::Current().DeathFadeRunning()) return;
    int32_t px = 0, py = 0, pz = 0;
    PlayerObject::Current().GetPlayerPosition(&px, &py, &pz);
    // Kept for the comparison at the end, so that OnPlayerPlaceChanged is called only when the
    // tile or height differs.
    const int32_t px0 = px, py0 = py, pz0 = pz;

    // 1. The fall of the entry about to be animated.
    if (q.count > 0 && q.animatedIndex < q.count && q.entries[q.animatedIndex].fall) {
        // The start height is captured on the first frame of the fall, and later frames keep it.
        // An entry without a fall clears the record.
        if (!q.fall.active) {
            q.fall.active = true;
            q.fall.startZ = pz;
            q.fall.endZ = q.entries[q.animatedIndex].targetZ;
        }
    } else {
        q.fall = WalkQueue::Fall{};
    }

    // 2. Rest and walk: the drawing sorts the player by it.
    if (q.Empty() && q.playerWalking) {
        // The queue must be empty, not just fully animated: steps shown but not yet acknowledged
        // still count as walking. The flag changes before the player is linked again because the
        // sorting depends on it.
        q.playerWalking = false;
        q.animationCounter = 3;
        PlayerObject::Current().TakePlayerOffDrawList();
        PlayerObject::Current().PutPlayerOnDrawList();
    } else if (!q.Empty() && !q.playerWalking) {
        q.playerWalking = true;
        PlayerObject::Current().TakePlayerOffDrawList();
        PlayerObject::Current().PutPlayerOnDrawList();
    }

    // 3. Anything to animate?
    if (q.AllAnimated()) return;
    WalkQueueEntry& e = q.entries[q.animatedIndex];
    // Waiting here leaves the frame count untouched, so the step goes on from the same frame once
    // the acknowledgement arrives.
    if (q.acknowledgedOnly && !e.acknowledged) return;

    // 4. One frame.
    int32_t viewX0 = 0, viewY0 = 0;
    View::Current().GetViewPosition(&viewX0, &viewY0);
    PlayerObject::Current().OnPlayerFrame();
    PlayerObject::Current().TakePlayerOffDrawList();
    ++q.animationCounter;
    ++q.frame;
    const uint16_t body = PlayerObject::Current().GetPlayerBody();
    // The pace comes from currentRun, which is set below when a step ends, and not from the entry
    // being shown.
    q.framesForStep = FramesForPlayerStep(PlayerObject::Current().IsPlayerMounted(), q.currentRun != 0,
                                          StepRules::Current().WalkFrames(body), StepRules::Current().RunFrames(body),
                                          q.fall.active, q.fall.startZ, q.fall.endZ);
    // Copied because e refers to a queue slot, and RemoveAt below may put another entry there
    // while the direction is still needed for the screen offset.
    const uint8_t direction = e.direction;
    const bool move = e.IsMove();

    // 5. The step ends.
    if (q.frame >= q.framesForStep || !move) {
        // A turn ends on its first frame. A move of 8 frames spends 7 gliding and changes the
        // player's tile on the eighth, so until then the player's position is the tile being left.
        if (q.fall.active) {
            if (PlayerObject::Current().IsPlayerAlive() && q.fall.startZ - q.fall.endZ >= 22) {
                View::Current().ShowOverPlayer("ouch!", View::Current().PlayerSpeechHue(),
                                               View::Current().PlayerSpeechFont());
                const int32_t r = ClockAndSound::Current().Random(5);
                // With r = 3 and body 401 the index is 2 * 3 + 1 = 7, which is sound 334. The
                // parity of the body picks between the two interleaved sets.
                ClockAndSound::Current().PlaySound(kHurtSounds[(2 * r + (body & 1)) % 10]);
            }
            q.fall = WalkQueue::Fall{};
        }
        q.frame = 0;
        q.currentRun = e.run;
        PlayerObject::Current().SetPlayerFacing(direction);
        if (move) {
            px += kStepDx[direction];
            py += kStepDy[direction];
            pz = e.targetZ;
            PlayerObject::Current().SetPlayerPosition(px, py, pz);
            HouseDesign::OnPlayerStep();
        }
        // When an acknowledged entry is removed, the next one takes its index, so animatedIndex
        // stays. Otherwise the entry remains for OnMoveAck to find and the index moves past it.
        if (e.acknowledged) {
            q.RemoveAt(q.animatedIndex);
            Surroundings::Current().CloseFarContainers();
        } else {
            ++q.animatedIndex;
        }
    }

    // 6. Where the player stands within the step.
    StepScreenOffset(direction, q.frame, q.framesForStep, &q.stepOffsetX, &q.stepOffsetY);
    PlayerObject::Current().UpdatePlayerStepZ();

    // 7. The view follows.
    int32_t viewX1 = 0, viewY1 = 0;
    // Read a second time because the player's position and step offsets have changed since the top
    // of the frame; only the difference is passed on.
    View::Current().GetViewPosition(&viewX1, &viewY1);
    View::Current().OnViewMoved(viewX1 - viewX0, viewY1 - viewY0);

    // 8. Back into the draw list.
    PlayerObject::Current().PutPlayerOnDrawList();
    if (px != px0 || py != py0 || pz != pz0) View::Current().OnPlayerPlaceChanged();
}

void OnMoveAck(uint8_t sequence) {
    WalkQueue& q = M().queue;
    // ResyncPosition sets the count to 0, so answers to earlier requests can still arrive
    // afterwards and must not take it below that.
    if (q.unacknowledgedRequests > 0) --q.unacknowledgedRequests;
    AcknowledgeEntry(sequence);
}

void ResyncPosition(int32_t x, int32_t y, int32_t z) {
    WalkQueue& q = M().queue;
    q.unacknowledgedRequests = 0;
    PlayerObject::Current().TakePlayerOffDrawList();
    q.frame = 0;
    q.nextSequence = 0;
    q.Clear();
    q.stepOffsetX = q.stepOffsetY = 0;
    q.resyncPending = false;
    q.fall = WalkQueue::Fall{};
    // An x of -1 means that no position is given: the player returns to the map center, keeping
    // the present height, and y and z are ignored.
    if (x == -1) {
        int32_t cx = 0, cy = 0, px = 0, py = 0, pz = 0;
        View::Current().GetMapCenter(&cx, &cy);
        PlayerObject::Current().GetPlayerPosition(&px, &py, &pz);
        PlayerObject::Current().SetPlayerPosition(cx, cy, pz);
    } else {
        View::Current().SetMapCenter(x, y, z);
        PlayerObject::Current().SetPlayerPosition(x, y, z);
    }
    PlayerObject::Current().PutPlayerOnDrawList();
    View::Current().InvalidateScreen();
    PlayerObject::Current().UpdatePlayerStepZ();
    View::Current().OnPlayerPlaceChanged();
}

// A step ordered by the server goes through the same check and queue as a requested one, but sends
// no walk request and leaves unacknowledgedRequests alone. Only the low three bits of the argument
// are used; the pace depends on the mouse.
void OnServerStep(uint8_t direction) {
    WalkQueue& q = M().queue;
    q.lastRequestSeconds = ClockAndSound::Current().SecondsClock();
    if (q.resyncPending) return;
    if (q.Full()) Resynchronise();
    if (!Wire::Current().HaveGameConnection()) return;
    int32_t d = direction & 7;
    int32_t targetZ = 0;
    if (!StepRules::Current().CheckStep(&d, &targetZ, StepKind::MayMove)) return;
    if (!QueueCheckedStep(d, targetZ, !StepRules::Current().MouseNearCenter())) return;
    // The new entry is the last one and not yet animated, so this moves the map center and marks
    // it acknowledged; Update then removes it after showing it.
    AcknowledgeEntry(q.entries[q.count - 1].sequence);
}

void FaceCombatant() {
    const WalkQueue& q = M().queue;
    if (q.unacknowledgedRequests > 0 || ClockAndSound::Current().SecondsClock() - q.lastRequestSeconds <= 3) return;
    int32_t px = 0, py = 0, pz = 0, cx = 0, cy = 0;
    if (!PlayerObject::Current().HavePlayer() || !Surroundings::Current().CombatantPosition(&cx, &cy)) return;
    PlayerObject::Current().GetPlayerPosition(&px, &py, &pz);
    // Only the signs count: a combatant at (105, 98) seen from (100, 100) gives (1, -1), a
    // diagonal however uneven the distances.
    const int32_t sx = (cx > px) - (cx < px), sy = (cy > py) - (cy < py);
    // Direction 7 is what remains when none of 0 to 6 matches, so the loop stops before it.
    int32_t direction = 7;
    for (int32_t d = 0; d < 7; ++d)
        if (kStepDx[d] == sx && kStepDy[d] == sy) direction = d;
    if (direction != PlayerObject::Current().GetPlayerFacing())
        RequestStep(DirectionCode(direction), RunMode::ByMouse, StepKind::TurnOnly);
}

void PathfindTo(int32_t x, int32_t y, int32_t z) {
    if (!PlayerObject::Current().HavePlayer()) return;
    // Every request is carried out; a search in progress gives way to the new one.
    EndPathWalk();
    // The search starts from the map center, the place acknowledged so far, with the height taken
    // from the player.
    int32_t cx = 0, cy = 0, px = 0, py = 0, pz = 0;
    View::Current().GetMapCenter(&cx, &cy);
    PlayerObject::Current().GetPlayerPosition(&px, &py, &pz);
    PathNode* goal = PathManager::FindPath(cx, cy, pz, x, y, z, 500, 1);
    if (!goal) {
        EndPathWalk();
        return;
    }
    BeginPathWalk(goal, PlayerObject::Current().GetPlayerFacing());
    // Three 32-bit numbers of up to 11 characters and 20 characters of text need 54 bytes with the
    // terminator.
    char text[64];
    snprintf(text, sizeof text, "Pathfinding to %d, %d, %d.", static_cast<int>(x), static_cast<int>(y),
             static_cast<int>(z));
    View::Current().ShowOverPlayer(text, 0, 3);
}

}  // namespace Movement

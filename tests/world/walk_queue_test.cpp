/*
 * Drives the player's walking against a fake world that records requests, texts and sounds. A
 * request enters the queue and takes a sequence number, Movement::Update animates it frame by
 * frame and then moves the player, and OnMoveAck moves the map centre. An entry leaves the queue
 * once it is both animated and acknowledged, in whichever order that happens. An acknowledgement
 * that does not fit empties the queue, asks for a resync and blocks further steps until
 * ResyncPosition. The player (px, py) and the map centre (cx, cy) are checked separately because
 * they move at different moments.
 */
#include <gtest/gtest.h>

#include "walk_test_world.h"
#include "world/movement.h"
#include "world/walk_queue.h"

namespace {

using Movement::RunMode;
using Movement::StepKind;
using qxtest::WalkTestWorld;

// Directions count clockwise in eighths of a turn, so the odd numbers are the diagonals. North
// lowers y and east raises x.
constexpr int32_t kNorth = 0, kEast = 2, kSouth = 4;

// Asks for one step. With MayMove the request becomes a turn on the spot when the player faces
// another way, so a test that wants a move must already face in that direction.
void Walk(int32_t direction, RunMode run = RunMode::Walk) {
    Movement::RequestStep(Movement::DirectionCode(direction), run, StepKind::MayMove);
}

// One Update is one animation frame; an ordinary step on foot takes four.
void Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) Movement::Update();
}

TEST(WalkQueueSequence, ZeroAfterResetThenOneTo255WrappingToOne) {
    WalkQueue q;
    EXPECT_EQ(q.TakeSequence(), 0);
    for (int expected = 1; expected <= 255; ++expected) EXPECT_EQ(q.TakeSequence(), expected);
    EXPECT_EQ(q.TakeSequence(), 1);  // 0 is never reused before the next reset
    EXPECT_EQ(q.TakeSequence(), 2);
    q.Reset();
    EXPECT_EQ(q.TakeSequence(), 0);
}

TEST(WalkQueueSequence, RequestsCarryRunningNumbersAcrossTheWrap) {
    WalkTestWorld w;
    // Walk north 300 tiles, each step acknowledged after its animation.
    for (int i = 0; i < 300; ++i) {
        Walk(kNorth);
        Frames(4);
        // Acknowledging each step before the next request keeps the queue from filling up, so all
        // 300 requests go out.
        Movement::OnMoveAck(w.sent.back().sequence);
    }
    ASSERT_EQ(w.sent.size(), 300u);
    EXPECT_EQ(w.sent[0].sequence, 0);
    EXPECT_EQ(w.sent[1].sequence, 1);
    EXPECT_EQ(w.sent[255].sequence, 255);
    // Number 0 is used once only, so the cycle after it is 255 long and request 256 carries 1
    // again.
    EXPECT_EQ(w.sent[256].sequence, 1);
    EXPECT_EQ(w.sent[257].sequence, 2);
    EXPECT_EQ(w.py, 100 - 300);
    EXPECT_EQ(w.cy, 100 - 300);
    EXPECT_EQ(w.resyncRequests, 0);
    // Every request took its own walk key.
    EXPECT_EQ(w.sent[0].key, 0x1000u);
    EXPECT_EQ(w.sent[299].key, 0x1000u + 299);
}

TEST(WalkQueueRequests, FifthRequestWhileFourPendSendsNothing) {
    WalkTestWorld w;
    // No frames run and nothing is acknowledged, so all four places stay taken.
    for (int i = 0; i < 5; ++i) Walk(kNorth);
    EXPECT_EQ(w.sent.size(), 4u);
    EXPECT_EQ(Movement::Queue().count, 4);
    EXPECT_EQ(Movement::Queue().unacknowledgedRequests, 4);
}

TEST(WalkQueueRequests, NothingWithoutConnectionOrIntoABlockedTile) {
    WalkTestWorld w;
    w.connected = false;
    Walk(kNorth);
    EXPECT_TRUE(w.sent.empty());
    w.connected = true;
    // The tile directly north of the start at 100, 100.
    w.blocked.insert({100, 99});
    Walk(kNorth);  // facing north already: a refused move is not even a turn
    EXPECT_TRUE(w.sent.empty());
    Walk(kEast);  // a new direction is a turn on the spot
    ASSERT_EQ(w.sent.size(), 1u);
    EXPECT_EQ(w.sent[0].directionAndRun, kEast);
}

TEST(WalkQueueAck, BeforeTheAnimationMarksTheEntryWhichLeavesWhenAnimated) {
    WalkTestWorld w;
    Walk(kNorth);
    // The entry must stay after its acknowledgement, because the animation still has to bring the
    // player to the new tile.
    Movement::OnMoveAck(0);
    WalkQueue& q = Movement::Queue();
    ASSERT_EQ(q.count, 1);
    EXPECT_EQ(q.entries[0].acknowledged, 1);
    EXPECT_EQ(w.cy, 99);   // the map centre moves on the acknowledgement
    EXPECT_EQ(w.py, 100);  // the player on the last frame
    Frames(3);
    EXPECT_EQ(q.count, 1);
    EXPECT_EQ(w.py, 100);
    Frames(1);
    EXPECT_EQ(q.count, 0);
    EXPECT_EQ(w.py, 99);
    EXPECT_EQ(q.unacknowledgedRequests, 0);
}

TEST(WalkQueueAck, AfterTheAnimationRemovesTheFirstEntryAtOnce) {
    WalkTestWorld w;
    Walk(kNorth);
    Frames(4);
    WalkQueue& q = Movement::Queue();
    EXPECT_EQ(q.count, 1);
    // animatedIndex is the place of the next entry to animate, so 1 means that the only entry is
    // done and just waits for the server. Removing that entry has to lower the index as well.
    EXPECT_EQ(q.animatedIndex, 1);
    EXPECT_EQ(w.py, 99);
    EXPECT_EQ(w.cy, 100);
    Movement::OnMoveAck(0);
    EXPECT_EQ(q.count, 0);
    EXPECT_EQ(q.animatedIndex, 0);
    EXPECT_EQ(w.cy, 99);
}

TEST(WalkQueueAck, AckOfAnAnimatedEntryThatIsNotFirstResynchronises) {
    WalkTestWorld w;
    Walk(kNorth);
    Walk(kNorth);
    Frames(8);  // both animated, neither acknowledged
    ASSERT_EQ(Movement::Queue().animatedIndex, 2);
    // Acknowledgements are expected in the order of the requests. Number 1 arrives while the
    // animated entry 0 is still waiting, so client and server no longer agree.
    Movement::OnMoveAck(1);
    EXPECT_EQ(w.resyncRequests, 1);
    EXPECT_TRUE(Movement::Queue().resyncPending);
    EXPECT_EQ(Movement::Queue().count, 0);
}

TEST(WalkQueueResync, UnknownSequenceResyncsOnceAndBlocksStepsUntilThePositionArrives) {
    WalkTestWorld w;
    Walk(kNorth);
    // Number 77 was never sent, so it matches no entry.
    Movement::OnMoveAck(77);
    WalkQueue& q = Movement::Queue();
    EXPECT_EQ(w.resyncRequests, 1);
    EXPECT_TRUE(q.resyncPending);
    EXPECT_EQ(q.count, 0);
    Movement::OnMoveAck(78);  // a second disagreement sends no second request
    EXPECT_EQ(w.resyncRequests, 1);
    Walk(kNorth);
    EXPECT_EQ(w.sent.size(), 1u);  // nothing while the resync is pending

    // The server puts the player somewhere (a rejection or the player update).
    Movement::ResyncPosition(50, 60, 5);
    EXPECT_FALSE(q.resyncPending);
    EXPECT_EQ(w.px, 50);
    EXPECT_EQ(w.py, 60);
    EXPECT_EQ(w.pz, 5);
    EXPECT_EQ(w.cx, 50);
    EXPECT_EQ(w.cy, 60);
    EXPECT_EQ(q.unacknowledgedRequests, 0);
    Walk(kNorth);
    ASSERT_EQ(w.sent.size(), 2u);
    EXPECT_EQ(w.sent[1].sequence, 0);  // numbering starts over
}

TEST(WalkQueueResync, RejectionPutsThePlayerBackAfterAnAnimatedStep) {
    WalkTestWorld w;
    Walk(kNorth);
    Frames(4);
    EXPECT_EQ(w.py, 99);
    // The step was animated but not acknowledged, so the player stands at y 99 while the map
    // centre is still at 100. The resync sets both and drops the entry, or its leftover offset
    // would shift the player on the screen.
    Movement::ResyncPosition(100, 100, 0);  // the rejected step's place
    EXPECT_EQ(w.py, 100);
    EXPECT_EQ(w.cy, 100);
    EXPECT_EQ(Movement::Queue().count, 0);
    EXPECT_EQ(Movement::Queue().stepOffsetX, 0);
    EXPECT_EQ(Movement::Queue().stepOffsetY, 0);
}

TEST(WalkQueueResync, PlayerUpdateWithMinusOneTakesTheMapCentre) {
    WalkTestWorld w;
    w.cx = 10;
    w.cy = 20;
    w.pz = 7;
    // For x and y, -1 means the map centre; the height stays at the player's 7.
    Movement::ResyncPosition(-1, -1, -1);
    EXPECT_EQ(w.px, 10);
    EXPECT_EQ(w.py, 20);
    EXPECT_EQ(w.pz, 7);
}

// One request and the run flag expected in it. mouseNearCenter matters for ByMouse, as the rested
// run with the mouse near the centre shows.
struct RunCase {
    const char* name;
    uint32_t stamina;
    bool alive;
    RunMode asked;
    bool mouseNearCenter;
    bool alwaysRun;
    bool sentRunning;
};

class WalkQueueRun : public testing::TestWithParam<RunCase> {};

TEST_P(WalkQueueRun, RunFlagOfTheRequest) {
    const RunCase& c = GetParam();
    WalkTestWorld w;
    w.stamina = c.stamina;
    w.alive = c.alive;
    w.mouseNearCenter = c.mouseNearCenter;
    w.alwaysRun = c.alwaysRun;
    Walk(kNorth, c.asked);
    ASSERT_EQ(w.sent.size(), 1u);
    // Bit 0x80 of the byte sent is the run flag; the rest is the direction.
    EXPECT_EQ((w.sent[0].directionAndRun & 0x80) != 0, c.sentRunning) << c.name;
    EXPECT_EQ(w.sent[0].directionAndRun & 0x7f, kNorth);
}

// A living player needs at least 2 stamina to run. The limit also applies to always-run, so it has
// to be tested after that option has turned a walk into a run.
INSTANTIATE_TEST_SUITE_P(
    Cases, WalkQueueRun,
    testing::Values(RunCase{"rested run", 50, true, RunMode::Run, true, false, true},
                    RunCase{"stamina 1 turns a run into a walk", 1, true, RunMode::Run, true, false, false},
                    RunCase{"stamina 0 too", 0, true, RunMode::Run, true, false, false},
                    RunCase{"stamina 2 still runs", 2, true, RunMode::Run, true, false, true},
                    RunCase{"always-run is tired too", 1, true, RunMode::Walk, true, true, false},
                    RunCase{"a ghost is never tired", 1, false, RunMode::Run, true, false, true},
                    RunCase{"mouse far from the centre runs", 50, true, RunMode::ByMouse, false, false, true},
                    RunCase{"mouse near the centre walks", 50, true, RunMode::ByMouse, true, false, false},
                    RunCase{"always-run", 50, true, RunMode::Walk, true, true, true}));

TEST(WalkQueueTurns, ATurnTakesOneFrameAndDoesNotMoveTheMapCentre) {
    WalkTestWorld w;
    w.facing = kEast;
    Walk(kNorth);
    ASSERT_EQ(Movement::Queue().count, 1);
    EXPECT_FALSE(Movement::Queue().entries[0].IsMove());
    Frames(1);
    EXPECT_EQ(w.facing, kNorth);
    EXPECT_EQ(w.py, 100);
    // A turn changes no tile, so its acknowledgement removes the entry and leaves the map centre
    // alone.
    Movement::OnMoveAck(0);
    EXPECT_EQ(w.cy, 100);
    EXPECT_EQ(Movement::Queue().count, 0);
}

TEST(WalkQueueTurns, TurnOnlyRequestIsRefusedForTheSameDirection) {
    WalkTestWorld w;
    // The player faces north from the start, so there is nothing to turn.
    Movement::RequestStep(Movement::DirectionCode(kNorth), RunMode::Walk, StepKind::TurnOnly);
    EXPECT_TRUE(w.sent.empty());
    Movement::RequestStep(Movement::DirectionCode(kSouth), RunMode::Walk, StepKind::TurnOnly);
    EXPECT_EQ(w.sent.size(), 1u);
}

TEST(WalkQueueKeys, HeldKeyQueuesOnlyAfterTheQueuedStepsWereAnimated) {
    WalkTestWorld w;
    Movement::StepFromKey(Movement::DirectionCode(kNorth), 0, false);
    // 0x40000000 marks the repeat of a held key. It is ignored here because the first step has not
    // been animated yet; otherwise holding a key would fill the queue.
    Movement::StepFromKey(Movement::DirectionCode(kNorth), 0x40000000u, false);
    EXPECT_EQ(w.sent.size(), 1u);
    Frames(4);
    // The first step is animated but still unacknowledged, which shows that a held key waits for
    // the animation and not for the server.
    Movement::StepFromKey(Movement::DirectionCode(kNorth), 0x40000000u, false);
    EXPECT_EQ(w.sent.size(), 2u);
    Movement::StepFromKey(Movement::DirectionCode(kNorth), 0, true);  // a fresh press always asks
    ASSERT_EQ(w.sent.size(), 3u);
    EXPECT_NE(w.sent[2].directionAndRun & 0x80, 0);
}

TEST(WalkQueueKeys, WalkingStopsFollowing) {
    WalkTestWorld w;
    w.following = true;
    Movement::StopFollowAndStep(Movement::DirectionCode(kNorth), RunMode::Walk);
    EXPECT_FALSE(w.following);
    ASSERT_EQ(w.texts.size(), 1u);
    EXPECT_EQ(w.texts[0], "Stopped following.");
    EXPECT_EQ(w.sent.size(), 1u);
}

TEST(WalkQueueFall, ADropOf22OrMoreHurtsAndLengthensTheStep) {
    WalkTestWorld w;
    // A drop of 30 holds two full elevens, which add 2 * 2 frames to the usual 4.
    w.ground = -30;
    Walk(kNorth);
    ASSERT_EQ(Movement::Queue().count, 1);
    EXPECT_EQ(Movement::Queue().entries[0].fall, 1);
    // 4 walk frames + 2 per 11 of height: 8 frames.
    Frames(7);
    // The player stays on the old tile until the last frame; the text and the sound come with the
    // landing.
    EXPECT_EQ(w.py, 100);
    EXPECT_TRUE(w.texts.empty());
    Frames(1);
    EXPECT_EQ(w.py, 99);
    EXPECT_EQ(w.pz, -30);
    ASSERT_EQ(w.texts.size(), 1u);
    EXPECT_EQ(w.texts[0], "ouch!");
    ASSERT_EQ(w.sounds.size(), 1u);
    EXPECT_EQ(w.sounds[0], 340);  // r = 0, body 400 is even
}

TEST(WalkQueueFall, ADropOf11To21OnlyLengthensTheStep) {
    WalkTestWorld w;
    // 15 / 11 is 1, so two frames are added, and the drop stays below the 22 that hurts.
    w.ground = -15;
    Walk(kNorth);
    Frames(5);
    EXPECT_EQ(w.py, 100);
    Frames(1);  // 4 + 2 frames
    EXPECT_EQ(w.py, 99);
    EXPECT_TRUE(w.texts.empty());
    EXPECT_TRUE(w.sounds.empty());
}

TEST(WalkQueueFall, AGhostFallsWithoutOuch) {
    WalkTestWorld w;
    w.alive = false;
    w.ground = -40;
    Walk(kNorth);
    // 40 / 11 is 3, so the step takes 4 + 3 * 2 = 10 frames and 12 are enough.
    Frames(12);
    EXPECT_EQ(w.pz, -40);
    EXPECT_TRUE(w.texts.empty());
}

TEST(WalkQueueFrames, FramesPerPlayerStepNeverZero) {
    struct Case {
        bool mounted, running;
        int32_t walk, run;
        bool falling;
        int32_t from, to;
        int32_t frames;
    };
    // A mount halves the count: 4 becomes 2 for a walk and 2 becomes 1 for a run. The result is
    // raised to at least 1, since a step of 0 frames could not be divided into offsets. Falls add
    // 2 frames per full 11 of height.
    const Case cases[] = {
        {false, false, 4, 2, false, 0, 0, 4}, {false, true, 4, 2, false, 0, 0, 2},  {true, false, 4, 2, false, 0, 0, 2},
        {true, true, 4, 2, false, 0, 0, 1},   {true, true, 4, 1, false, 0, 0, 1},  // a run count of 1 halves to 0
        {false, false, 0, 0, false, 0, 0, 1},                                      // animation info giving 0
        {false, false, 4, 2, true, 30, 0, 8}, {false, false, 4, 2, true, 15, 0, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Movement::FramesForPlayerStep(c.mounted, c.running, c.walk, c.run, c.falling, c.from, c.to),
                  c.frames);
}

TEST(WalkQueueFrames, MountedRunWithRunCountOneStepsInOneFrame) {
    WalkTestWorld w;
    w.mounted = true;
    w.runFrames = 1;
    Walk(kNorth, RunMode::Run);
    Frames(1);  // the first step counts by the walk frames until the run flag is known
    // The mount halves the 4 walk frames, so the first step ends here.
    Frames(1);
    Walk(kNorth, RunMode::Run);
    // The run count of 1 halves to 0 and is raised to 1, so a single frame completes the second
    // step.
    Frames(1);
    EXPECT_EQ(w.py, 98);
}

TEST(WalkQueueOffsets, StepScreenOffsetByDirectionAndFrame) {
    struct Case {
        int32_t direction, frame, frames, x, y;
    };
    // A straight step moves 22 pixels on both screen axes, a diagonal one 44 on a single axis. The
    // product is divided last and rounds towards zero: frame 3 of 4 to the west gives -66 / 4 =
    // -16.
    const Case cases[] = {
        {0, 1, 4, 5, -5}, {1, 1, 4, 11, 0},  {2, 2, 4, 11, 11},   {3, 3, 4, 0, 33},
        {4, 1, 4, -5, 5}, {5, 2, 4, -22, 0}, {6, 3, 4, -16, -16}, {7, 1, 4, 0, -11},
        {1, 0, 4, 0, 0},  {1, 1, 0, 44, 0},  // 0 frames counts as 1
    };
    for (const Case& c : cases) {
        int32_t x = 0, y = 0;
        StepScreenOffset(c.direction, c.frame, c.frames, &x, &y);
        EXPECT_EQ(x, c.x) << c.direction << "/" << c.frame;
        EXPECT_EQ(y, c.y) << c.direction << "/" << c.frame;
    }
}

TEST(WalkQueueOffsets, UpdateSetsTheOffsetWithinTheStepAndClearsItAtTheEnd) {
    WalkTestWorld w;
    Walk(kEast);  // facing north: a turn first
    Frames(1);
    Walk(kEast);
    Frames(1);
    EXPECT_EQ(Movement::Queue().stepOffsetX, 5);  // 22 * 1 / 4
    EXPECT_EQ(Movement::Queue().stepOffsetY, 5);
    Frames(3);
    // On the last frame the player's tile changes and the offset returns to 0 together; a leftover
    // offset would draw the player beyond the new tile.
    EXPECT_EQ(Movement::Queue().stepOffsetX, 0);
    EXPECT_EQ(w.px, 101);
}

// A step ordered by the server needs no request, so the map centre moves at once and the entry is
// queued as already acknowledged. It still has to be animated before it leaves the queue.
TEST(WalkQueueServerStep, AServerOrderedStepIsAcknowledgedAtOnce) {
    WalkTestWorld w;
    Movement::OnServerStep(kNorth);
    EXPECT_TRUE(w.sent.empty());
    EXPECT_EQ(w.cy, 99);
    ASSERT_EQ(Movement::Queue().count, 1);
    EXPECT_EQ(Movement::Queue().entries[0].acknowledged, 1);
    Frames(4);
    EXPECT_EQ(Movement::Queue().count, 0);
    EXPECT_EQ(w.py, 99);
    // The next own request does not reuse the server step's number.
    Walk(kNorth);
    ASSERT_EQ(w.sent.size(), 1u);
    EXPECT_EQ(w.sent[0].sequence, 1);
}

TEST(WalkQueueServerStep, AFullQueueResynchronisesFirst) {
    WalkTestWorld w;
    for (int i = 0; i < 4; ++i) Walk(kNorth);
    // Four unacknowledged steps leave no room for the ordered one, so the queue gives up its state
    // and asks for the position.
    Movement::OnServerStep(kNorth);
    EXPECT_EQ(w.resyncRequests, 1);
    EXPECT_TRUE(Movement::Queue().resyncPending);
}

TEST(WalkQueueFollowing, AcknowledgedOnlyModeWaitsForTheServer) {
    WalkTestWorld w;
    Movement::Queue().acknowledgedOnly = true;
    Walk(kNorth);
    // Six frames would finish an ordinary step, but in this mode an entry is not animated before
    // its acknowledgement.
    Frames(6);
    EXPECT_EQ(w.py, 100);
    Movement::OnMoveAck(0);
    Frames(4);
    EXPECT_EQ(w.py, 99);
    EXPECT_EQ(Movement::Queue().count, 0);
}

TEST(WalkQueueProjection, StepChecksStartFromTheUnacknowledgedMoves) {
    WalkTestWorld w;
    Walk(kNorth);
    Walk(kNorth);
    int32_t x = 0, y = 0, z = 0;
    // The projected start is the map centre plus the moves not yet acknowledged: 100 - 2 = 98.
    // After one acknowledgement it is 99 - 1, the same tile; counting the acknowledged entry again
    // would give 97.
    Movement::ProjectedStart(&x, &y, &z);
    EXPECT_EQ(y, 98);
    Movement::OnMoveAck(0);  // the centre moved; the entry no longer counts
    Movement::ProjectedStart(&x, &y, &z);
    EXPECT_EQ(y, 98);
    EXPECT_EQ(w.cy, 99);
}

}  // namespace

namespace {

// Five slots taken from the oldest on, with 0 returned when none is left. Set replaces a key in
// place by its zero-based slot, so slot 2 is the third key taken, and the order of the others does
// not change.
TEST(WalkKeySlots, PushSetAndTake) {
    WalkKeys k;
    EXPECT_EQ(k.Take(), 0u);
    for (uint32_t i = 1; i <= 6; ++i) k.Push(0x10000000u + i);  // the sixth finds no room
    k.Set(0xABCDEF01u, 2);
    k.Set(7, 5);  // no such slot
    EXPECT_EQ(k.Take(), 0x10000001u);
    EXPECT_EQ(k.Take(), 0x10000002u);
    EXPECT_EQ(k.Take(), 0xABCDEF01u);
    EXPECT_EQ(k.Take(), 0x10000004u);
    EXPECT_EQ(k.Take(), 0x10000005u);
    EXPECT_EQ(k.Take(), 0u);
}

}  // namespace

namespace {

// Adds a combatant and a clock that the test moves by hand. The combatant starts five tiles east
// of the player.
class CombatWorld : public qxtest::WalkTestWorld {
public:
    bool CombatantPosition(int32_t* x, int32_t* y) override {
        if (!hasCombatant) return false;
        *x = combatantX;
        *y = combatantY;
        return true;
    }
    uint64_t SecondsClock() override { return seconds; }
    bool hasCombatant = true;
    int32_t combatantX = 105, combatantY = 100;
    uint64_t seconds = 100;
};

TEST(WalkQueueCombat, ThePlayerTurnsToItsCombatantAfterThreeQuietSeconds) {
    CombatWorld w;
    Movement::FaceCombatant();  // the last request time is 0: long ago
    ASSERT_EQ(w.sent.size(), 1u);
    EXPECT_EQ(w.sent[0].directionAndRun & 7, 2);  // east
    // One frame finishes the turn and the acknowledgement empties the queue, so only the time
    // since the last request can hold back the next call.
    Movement::Update();
    Movement::OnMoveAck(0);
    Movement::FaceCombatant();  // within 3 seconds of that request
    EXPECT_EQ(w.sent.size(), 1u);
    // Four seconds pass the limit, so the facing is the one reason left for sending nothing.
    w.seconds += 4;
    Movement::FaceCombatant();  // already facing it
    EXPECT_EQ(w.sent.size(), 1u);
    w.combatantX = 100;
    w.combatantY = 90;  // due north
    // The call before sent nothing and so did not restart the three seconds; the turn north goes
    // out without another wait.
    Movement::FaceCombatant();
    ASSERT_EQ(w.sent.size(), 2u);
    EXPECT_EQ(w.sent[1].directionAndRun & 7, 0);
    Movement::FaceCombatant();  // its request is not acknowledged yet
    EXPECT_EQ(w.sent.size(), 2u);
}

}  // namespace

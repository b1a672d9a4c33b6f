/*
 * Checks how a mobile's queued steps become smooth movement on screen, and when a mobile that
 * stands still plays an idle action. The step rules run first on a plain struct with a fixed frame
 * count: a step is queued, then each advance uses up one frame and shrinks the pixel offset until
 * the mobile is on its tile. The height and scroll tests call pure functions with hand-worked
 * numbers. The last groups repeat the stepping on real mobiles in an object world, where the draw
 * height, the draw list and the random choice of idle actions also come into play.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/random.h"
#include "support/fake_clock.h"
#include "support/report_capture.h"
#include "world/mobile_motion.h"
#include "world/view_position.h"
#include "support/world_objects_fixture.h"

namespace {

// The fields of a mobile the step rules read and write.
struct FakeMobile {
    // The step rules accept this struct as well as CMobile, so the field names must stay the ones
    // the rules use. The glide tests count on the start tile 10, 10.
    int16_t x = 10, y = 10, z = 0;
    uint16_t graphic = 400;
    uint8_t direction = 0;
    int32_t stepsLeft = 0;
    // Four slots, the number of steps the queue accepts before it refuses.
    MobileStep stepQueue[4] = {};
    int32_t queuedSteps = 0;
    int16_t previousX = 0, previousY = 0, previousZ = 0;
    int32_t pixelOffsetX = 0, pixelOffsetY = 0;
    int32_t descending = 0, drop = 0, running = 0;
};

// Bit 0x80 of the direction asks for a run; the low bits are the facing.
MobileStep Step(int16_t x, int16_t y, int16_t z, uint8_t direction, uint16_t body = 400) {
    MobileStep s;
    s.x = x;
    s.y = y;
    s.z = z;
    s.direction = direction;
    s.graphic = body;
    return s;
}

// The callback gets running before descending and drop, while FramesPerTile takes running last.
// Two of these are bools, so a mix-up would compile.
int32_t Frames4And2(uint16_t, bool running, bool descending, int32_t drop) {
    return MobileMotion::FramesPerTile(4, 2, descending, drop, running);
}

TEST(MobileGlide, NorthEastStepIsDrawn33_22_11ThenOnTheTile) {
    FakeMobile m;
    // North-east is one tile east and one north, which on screen is 44 pixels right and none up or
    // down. The first advance takes the step and uses a frame at once, leaving 3 of 4: 44 * 3 / 4
    // = 33.
    ASSERT_TRUE(MobileMotion::QueueStep(m, Step(11, 9, 0, 1)));
    int32_t seen[4] = {};
    for (int32_t i = 0; i < 4; ++i) {
        MobileMotion::AdvanceStep(m, Frames4And2);
        seen[i] = m.pixelOffsetX;
        EXPECT_EQ(m.pixelOffsetY, 0);
    }
    EXPECT_EQ(seen[0], 33);
    EXPECT_EQ(seen[1], 22);
    EXPECT_EQ(seen[2], 11);
    EXPECT_EQ(seen[3], 0);
    EXPECT_EQ(m.x, 11);
    EXPECT_EQ(m.y, 9);
    // The previous tile is still the start after the glide has ended; it isn't moved up to the new
    // tile.
    EXPECT_EQ(m.previousX, 10);
    EXPECT_EQ(m.previousY, 10);
}

TEST(MobileGlide, OffsetsOfEveryDirection) {
    // Half of each step is left, 2 of 4 frames. A north step is 22 right and 22 up, so half is 11,
    // -11; a diagonal is 44 along one axis, so half is 22.
    const int32_t expected[8][2] = {{11, -11}, {22, 0}, {11, 11}, {0, 22}, {-11, 11}, {-22, 0}, {-11, -11}, {0, -22}};
    for (int32_t d = 0; d < 8; ++d) {
        int32_t x = 0, y = 0;
        MobileMotion::GlideOffset(d, 2, 4, &x, &y);
        EXPECT_EQ(x, expected[d][0]) << d;
        EXPECT_EQ(y, expected[d][1]) << d;
    }
    // Starting at 1 shows that the function writes zeros when no frames are left, rather than
    // leaving its outputs alone.
    int32_t x = 1, y = 1;
    MobileMotion::GlideOffset(3, 0, 4, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(MobileGlide, ZeroFramesPerTileStepsInOneFrameAndIsReportedOnce) {
    qxtest::ReportCapture reports;
    FakeMobile m;
    // A count of zero is handled as one frame, so a single advance finishes the step.
    auto zero = [](uint16_t, bool, bool, int32_t) { return 0; };
    MobileMotion::QueueStep(m, Step(10, 9, 0, 0));
    MobileMotion::AdvanceStep(m, zero);
    EXPECT_EQ(m.stepsLeft, 0);
    EXPECT_EQ(m.y, 9);
    int32_t x = 0, y = 0;
    MobileMotion::GlideOffset(1, 1, 0, &x, &y);  // no division by zero
    EXPECT_EQ(x, 44);
    // No report at all passes too; a second one fails.
    EXPECT_LE(reports.count("zero frames per tile"), 1u);
}

TEST(MobileGlide, TwoTilesAwayJumpsAtOnce) {
    FakeMobile m;
    // A glide covers one neighbouring tile. For a longer distance the mobile is put on the target
    // in one frame with no offset.
    MobileMotion::QueueStep(m, Step(12, 10, 0, 2));
    MobileMotion::AdvanceStep(m, Frames4And2);
    EXPECT_EQ(m.stepsLeft, 0);
    EXPECT_EQ(m.pixelOffsetX, 0);
    EXPECT_EQ(m.x, 12);
}

TEST(MobileGlide, ATurnOnTheSpotDoesNotGlide) {
    FakeMobile m;
    // The step names the tile the mobile is already on, so just the facing changes and no frames
    // are spent.
    MobileMotion::QueueStep(m, Step(10, 10, 0, 4));
    MobileMotion::AdvanceStep(m, Frames4And2);
    EXPECT_EQ(m.stepsLeft, 0);
    EXPECT_EQ(m.direction, 4);
}

TEST(MobileGlide, QueueHoldsFourAndRefusesTheFifth) {
    FakeMobile m;
    for (int16_t i = 1; i <= 4; ++i) EXPECT_TRUE(MobileMotion::QueueStep(m, Step(10, int16_t(10 - i), 0, 0)));
    EXPECT_FALSE(MobileMotion::QueueStep(m, Step(10, 5, 0, 0)));
    EXPECT_EQ(m.queuedSteps, 4);
    // The steps are taken in order, each once the previous one's frames have passed: the
    // world step on which a step's last frame ends takes the next one.
    MobileMotion::AdvanceStep(m, Frames4And2);
    EXPECT_EQ(m.y, 9);
    for (int i = 0; i < 2; ++i) MobileMotion::AdvanceStep(m, Frames4And2);
    EXPECT_EQ(m.y, 9);
    // The fourth advance: the first step used up calls one to four, and the call that ends it also
    // takes the second step, so y goes from 9 to 8.
    MobileMotion::AdvanceStep(m, Frames4And2);
    EXPECT_EQ(m.y, 8);
    // A step leaves the queue when it is taken, not when its glide ends, so two of the four
    // remain.
    EXPECT_EQ(m.queuedSteps, 2);
    MobileMotion::ClearSteps(m);
    EXPECT_EQ(m.queuedSteps, 0);
}

TEST(MobileGlide, RunningUsesRunFramesAndDescendingLengthensTheStep) {
    FakeMobile m;
    MobileMotion::QueueStep(m, Step(10, 9, 0, 0x80));
    MobileMotion::AdvanceStep(m, Frames4And2);
    EXPECT_EQ(m.running, 1);
    EXPECT_EQ(m.stepsLeft, 1);  // 2 run frames

    FakeMobile d;
    // The start is 30 above the target. 30 / 11 is 2 in whole numbers, which adds 4 frames to the
    // 4 for walking; the first advance uses one, leaving 7.
    d.z = 30;
    MobileMotion::QueueStep(d, Step(10, 9, 0, 0));
    MobileMotion::AdvanceStep(d, Frames4And2);
    EXPECT_EQ(d.descending, 1);
    EXPECT_EQ(d.drop, 30);
    EXPECT_EQ(d.stepsLeft, 4 + (30 / 11) * 2 - 1);
}

TEST(MobileGlide, FramesPerTileTable) {
    EXPECT_EQ(MobileMotion::FramesPerTile(4, 2, false, 0, false), 4);
    EXPECT_EQ(MobileMotion::FramesPerTile(4, 2, false, 0, true), 2);
    // A descent starts from the walking count even for a runner: 4 + (22 / 11) * 2 = 8, where the
    // running count would give 6.
    EXPECT_EQ(MobileMotion::FramesPerTile(4, 2, true, 22, true), 8);
    EXPECT_EQ(MobileMotion::BodyForFrames(1200), 50);
    EXPECT_EQ(MobileMotion::BodyForFrames(999), 999);
}

// ---- drawn heights ----

TEST(DrawnHeight, StairRiseDirections) {
    // The two highest flag bits choose the rise. The order isn't a plain doubling of their value:
    // 2 in those bits gives direction 6 and 3 gives direction 4.
    EXPECT_EQ(ViewPosition::StairRiseDirection(0x400), 0);
    EXPECT_EQ(ViewPosition::StairRiseDirection(0x40000400), 2);
    EXPECT_EQ(ViewPosition::StairRiseDirection(0x80000400), 6);
    EXPECT_EQ(ViewPosition::StairRiseDirection(0xC0000400), 4);
}

// Phase is the distance from the middle of the tile (0) to its edge (2). The middle is half the
// height up, 10 + 4 = 14, and each phase adds or takes a quarter, 2. Facing within one direction
// of the rise goes up, within one of its opposite goes down, and at right angles stays at 14.
TEST(DrawnHeight, StairHeightsGoingUpDownAndAcross) {
    struct Case {
        int32_t d, rise, phase, z;
    };
    // Base 10, height 8.
    const Case cases[] = {
        {0, 0, 0, 14}, {0, 0, 1, 16}, {0, 0, 2, 18}, {1, 0, 1, 16}, {7, 0, 2, 18},  // up
        {4, 0, 0, 14}, {4, 0, 1, 12}, {4, 0, 2, 10}, {3, 0, 1, 12}, {5, 0, 2, 10},  // down
        {2, 0, 1, 14}, {6, 0, 2, 14},                                               // across
        {6, 6, 2, 18}, {2, 6, 2, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewPosition::StairDrawZ(c.d, c.rise, c.phase, 10, 8), c.z) << c.d << "/" << c.phase;
}

TEST(DrawnHeight, MobileClimbingANorthStairInTheFirstHalf) {
    // 4 frames per step, drawn over the stair tile it left: phases 0 and 1.
    ViewPosition::StandingObject stair{true, 0x400, 10, 8, 14};
    // The last two arguments are the frames left and the frames of the step. With more than half
    // left, the tile is the one being left, here y 10.
    const auto t0 = ViewPosition::MobileStepTile(10, 9, 18, 10, 10, 14, 0, 4, 4);
    EXPECT_EQ(t0.phase, 0);
    EXPECT_EQ(t0.y, 10);
    EXPECT_EQ(ViewPosition::MobileDrawZ(t0, stair, 18, false, 0, 4, 4), 14);  // b + h/2
    const auto t1 = ViewPosition::MobileStepTile(10, 9, 18, 10, 10, 14, 0, 3, 4);
    EXPECT_EQ(t1.phase, 1);
    EXPECT_EQ(ViewPosition::MobileDrawZ(t1, stair, 18, false, 0, 3, 4), 16);  // b + h - h/4
    // Second half: the own tile, looking back.
    const auto t2 = ViewPosition::MobileStepTile(10, 9, 18, 10, 10, 14, 0, 2, 4);
    EXPECT_EQ(t2.y, 9);
    // Direction 0 turned round is 4. Seen from the new tile, the mobile is still at the edge it
    // came in by, so the phase is 2 and has to shrink towards the middle.
    EXPECT_EQ(t2.direction, 4);
    EXPECT_EQ(t2.phase, 2);
}

TEST(DrawnHeight, StandingMobileIsDrawnAtItsTileOrOnTopOfItsObject) {
    // With no frames left the mobile counts as being in the middle of its tile, whatever its
    // previous tile was.
    const auto t = ViewPosition::MobileStepTile(5, 5, 7, 4, 4, 0, 2, 0, 4);
    EXPECT_EQ(t.phase, 0);
    EXPECT_EQ(ViewPosition::MobileDrawZ(t, {}, 7, false, 0, 0, 4), 7);
    ViewPosition::StandingObject table{true, 0, 2, 5, 7};
    EXPECT_EQ(ViewPosition::MobileDrawZ(t, table, 7, false, 0, 0, 4), 7);
}

TEST(DrawnHeight, DescendingMobile) {
    // Drop 30 onto z 0 over 8 frames.
    EXPECT_EQ(ViewPosition::DescendingDrawZ(0, 30, 0, 8), 30);
    EXPECT_EQ(ViewPosition::DescendingDrawZ(0, 30, 1, 8), 30);
    EXPECT_EQ(ViewPosition::DescendingDrawZ(0, 30, 2, 8), 30);
    EXPECT_EQ(ViewPosition::DescendingDrawZ(0, 30, 5, 8), 15);
    EXPECT_EQ(ViewPosition::DescendingDrawZ(0, 30, 8, 8), 0);
    EXPECT_EQ(ViewPosition::DescendingDrawZ(0, 30, 3, 2), 0);  // no division by zero
}

TEST(DrawnHeight, PlayerFalling30Over6Frames) {
    EXPECT_EQ(ViewPosition::FallDrawZ(40, 10, 0, 6), 40);
    EXPECT_EQ(ViewPosition::FallDrawZ(40, 10, 1, 6), 40);
    // The same two-frame hold as in the descent, but given start and end heights: 40 - 30 * 2 / 4
    // = 25.
    EXPECT_EQ(ViewPosition::FallDrawZ(40, 10, 4, 6), 25);
    EXPECT_EQ(ViewPosition::FallDrawZ(40, 10, 6, 6), 10);
    EXPECT_EQ(ViewPosition::FallDrawZ(40, 10, 3, 2), 10);
    const auto t = ViewPosition::PlayerStepTile(3, 3, 40, 0, 4, true, 3, 2, 10);
    // While the player falls, the result has to match FallDrawZ for the same frame, with no object
    // under the tile.
    EXPECT_EQ(ViewPosition::PlayerDrawZ(t, {}, true, 40, 10, 4, 6), 25);
}

TEST(DrawnHeight, PlayerTileSwitchesToTheDestinationAtFrame3) {
    auto t = ViewPosition::PlayerStepTile(3, 3, 0, 2, 2, true, 4, 3, 5);
    EXPECT_EQ(t.x, 3);
    EXPECT_EQ(t.phase, 2);
    t = ViewPosition::PlayerStepTile(3, 3, 0, 2, 3, true, 4, 3, 5);
    EXPECT_EQ(t.x, 4);
    EXPECT_EQ(t.z, 5);
    // From frame 3 on the tile is the destination and the direction is turned round, 2 to 6, so
    // the phase counts down from the shared edge: 2 at frame 2, then 1.
    EXPECT_EQ(t.direction, 6);
    EXPECT_EQ(t.phase, 1);
    // When the player isn't moving, the frame and the destination are ignored.
    t = ViewPosition::PlayerStepTile(3, 3, 0, 2, 3, false, 4, 3, 5);
    EXPECT_EQ(t.x, 3);
}

TEST(ViewFollowsPlayer, ScrollPositionFromTileHeightAndStepOffset) {
    int32_t x = 0, y = 0;
    ViewPosition::ScrollPosition(100, 200, 0, 6144, 320, 240, 0, 0, &x, &y);
    // The 6144 is added to x - y so that the difference doesn't go negative for y up to 6144. Here
    // 6044 * 22 - 319 = 132649.
    EXPECT_EQ(x, (100 - 200 + 6144) * 22 - 319);
    EXPECT_EQ(y, 300 * 22 - 217);
    int32_t x2 = 0, y2 = 0;
    // One tile east is 22 right and 22 down; raising z by 5 moves the view up 20.
    ViewPosition::ScrollPosition(101, 200, 5, 6144, 320, 240, 0, 0, &x2, &y2);
    EXPECT_EQ(x2 - x, 22);
    // A unit of z is worth 4 pixels, so 5 units take 20 off the 22 gained by the step east.
    EXPECT_EQ(y2 - y, 22 - 20);
    // The step offset is added to the scroll position pixel for pixel, sign included.
    ViewPosition::ScrollPosition(100, 200, 0, 6144, 320, 240, 11, -11, &x2, &y2);
    EXPECT_EQ(x2 - x, 11);
    EXPECT_EQ(y2 - y, -11);
}

}  // namespace

// ---- a real mobile on the world's draw lists ----

namespace {

TEST(MobileStepping, StepMobileGlidesAPlacedMobileAndEndsOnItsTile) {
    worldtest::ObjectWorld world;
    AnimInfoTable::SetDefaults();
    auto* mobile = new CMobile(0x42, 400, 0);
    mobile->PlaceInWorld(100, 100, 0);
    MobileStep step;
    step.x = 101;
    step.y = 99;
    step.z = 0;
    step.direction = 1;
    step.graphic = 400;
    step.serverFlags = ServerFlags::kWarMode;
    ASSERT_TRUE(MobileMotion::QueueStep(*mobile, step));
    std::vector<int32_t> offsets;
    for (int i = 0; i < 4; ++i) {
        // The real frame table has to give body 400 four frames per walked tile, or these offsets
        // would differ from those of the plain struct.
        MobileMotion::StepMobile(*mobile);
        offsets.push_back(mobile->pixelOffsetX);
    }
    EXPECT_EQ(offsets, (std::vector<int32_t>{33, 22, 11, 0}));
    EXPECT_EQ(mobile->x, 101);
    EXPECT_EQ(mobile->y, 99);
    EXPECT_EQ(mobile->warMode, 1);  // the step's server flags
    EXPECT_NE(mobile->inList, 0);   // back on its draw list
    EXPECT_EQ(mobile->drawZ, 0);
    // The false result tells the caller that there was neither a glide to continue nor a queued
    // step to take.
    EXPECT_FALSE(MobileMotion::StepMobile(*mobile));  // standing: nothing to do
    mobile->Release();
}

TEST(MobileStepping, ADescendingMobileIsDrawnFromAboveThenDown) {
    worldtest::ObjectWorld world;
    AnimInfoTable::SetDefaults();
    auto* mobile = new CMobile(0x43, 400, 0);
    mobile->PlaceInWorld(100, 100, 30);
    MobileStep step;
    step.x = 100;
    step.y = 101;
    step.z = 0;
    step.direction = 4;
    step.graphic = 400;
    MobileMotion::QueueStep(*mobile, step);
    MobileMotion::StepMobile(*mobile);  // 4 + (30 / 11) * 2 = 8 frames: 7 left
    EXPECT_EQ(mobile->descending, 1);
    // One of 8 frames is used, which is still within the hold at the top, so the mobile is drawn
    // at its old height although its z is already 0.
    EXPECT_EQ(mobile->drawZ, 30);
    for (int i = 0; i < 7; ++i) MobileMotion::StepMobile(*mobile);
    EXPECT_EQ(mobile->stepsLeft, 0);
    EXPECT_EQ(mobile->drawZ, 0);
    mobile->Release();
}

}  // namespace

namespace {

TEST(MobileIdle, IdleActionsByBodyType) {
    struct Case {
        int32_t type;
        uint16_t body;
        int32_t choice;
        uint16_t action, frames;
        bool repeat;
    };
    // The body matters as well as the type: for type 2 and choice 0, body 200 gets action 10 with
    // 3 frames, but body 5 gets action 9 with 5, the same as body 200 with choice 1.
    const Case cases[] = {
        {0, 9, 0, 18, 5, false},   {0, 21, 1, 17, 5, true},   {1, 150, 0, 4, 20, false},
        {1, 150, 1, 3, 15, false}, {2, 200, 0, 10, 3, false}, {2, 5, 0, 9, 5, false},
        {2, 200, 1, 9, 5, false},  {3, 400, 0, 6, 5, false},  {3, 400, 1, 5, 5, true},
    };
    for (const Case& c : cases) {
        const MobileMotion::ActionRequest r = MobileMotion::IdleAction(c.type, c.body, c.choice);
        EXPECT_EQ(r.action, c.action) << c.type << "/" << c.body << "/" << c.choice;
        EXPECT_EQ(r.frameCount, c.frames);
        EXPECT_EQ(r.repeat, c.repeat);
    }
}

TEST(MobileIdle, OnlyLongStillMobilesAndNeverWithMoreThanTwentyMobiles) {
    worldtest::ObjectWorld world;
    qxtest::FakeClock clock(100000);
    // Starting an idle action is a matter of chance, so the test tries thousands of times; the
    // fixed seed makes each run go the same way.
    SeedRandom(7);
    std::vector<CMobile*> mobiles;
    // 21 mobiles is one above the limit. Releasing one below leaves 20, which is still allowed.
    for (uint32_t i = 0; i < 21; ++i) mobiles.push_back(new CMobile(0x100 + i, 400, 0));
    CMobile* m = mobiles.front();
    // 16 seconds without a move is over the limit of 15, so in the first loop the number of
    // mobiles is what prevents the action.
    m->lastMoveTime = clock.tickMillis() - 16000;
    bool played = false;
    for (int i = 0; i < 2000 && !played; ++i) played = MobileMotion::StartIdleAnimation(*m);
    EXPECT_FALSE(played) << "21 mobiles";
    mobiles.back()->Release();
    // The pointer has to go as well, or the loop at the end would release the same mobile twice.
    mobiles.pop_back();
    for (int i = 0; i < 5000 && !played; ++i) played = MobileMotion::StartIdleAnimation(*m);
    EXPECT_TRUE(played);
    EXPECT_EQ(m->actionActive, 1);
    // Cleared so that an action still playing can't be the reason for the refusal; what is left to
    // test is the time, where exactly 15000 ms is not enough.
    m->actionActive = 0;
    m->lastMoveTime = clock.tickMillis() - 15000;  // not more than 15 seconds
    played = false;
    for (int i = 0; i < 2000 && !played; ++i) played = MobileMotion::StartIdleAnimation(*m);
    EXPECT_FALSE(played);
    for (CMobile* x : mobiles) x->Release();
}

TEST(MobileIdle, PlayActionBackwardStartsAtTheLastFrame) {
    worldtest::ObjectWorld world;
    auto* m = new CMobile(0x55, 400, 0);
    MobileMotion::ActionRequest r;
    r.action = 12;
    r.frameCount = 7;
    r.repeatCount = 3;
    r.backward = true;
    MobileMotion::PlayAction(*m, r);
    EXPECT_EQ(m->actionActive, 1);
    EXPECT_EQ(m->action.id, 12);
    // Frames count from 0, so the last of 7 is 6. The play that starts now is already taken off
    // the repeats, 3 - 1 = 2.
    EXPECT_EQ(m->action.frame, 6);
    EXPECT_EQ(m->action.repeatCounter, 2);
    m->Release();
}

}  // namespace

// The test shard's world: walk requests acknowledged or rejected by sequence number, blocked
// tiles of the generated world, the resync answer, clicks and the looping mobile.
#include <gtest/gtest.h>

#include <string>

#include "mkdata/world_layout.h"
#include "testshard/shard_world.h"

namespace {

using testshard::ShardWorld;
namespace layout = mkdata::world;

constexpr uint32_t kPlayer = 0x1000;

// Facing starts at 0, north, so a first request in direction 0 is a step and not a turn.
ShardWorld AtStart() { return ShardWorld(kPlayer, layout::kStartX, layout::kStartY, layout::kStartZ, 0); }

// Returns the id byte of the single answer, 0x22 for an acknowledgement and 0x21 for a rejection.
// An empty answer yields 0, which matches neither, so the caller's check fails without indexing an
// empty list.
uint8_t Walk(ShardWorld& w, uint8_t direction, uint8_t sequence) {
    std::string note;
    const auto answers = w.OnMoveRequest(direction, sequence, note);
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? 0 : answers[0][0];
}

TEST(ShardWorldWalk, AcknowledgesInSequenceAndMoves) {
    ShardWorld w = AtStart();
    EXPECT_EQ(Walk(w, 0, 0), 0x22);  // facing north already: a move
    EXPECT_EQ(w.playerY(), layout::kStartY - 1);
    // A request in a direction other than the current facing turns on the spot but still uses up a
    // sequence number. That is why two steps and one turn end at an expected sequence of 3.
    EXPECT_EQ(Walk(w, 2, 1), 0x22);  // a turn east
    EXPECT_EQ(w.playerX(), layout::kStartX);
    EXPECT_EQ(w.facing(), 2);
    EXPECT_EQ(Walk(w, 2, 2), 0x22);
    EXPECT_EQ(w.playerX(), layout::kStartX + 1);
    EXPECT_EQ(w.expectedSequence(), 3);
}

TEST(ShardWorldWalk, OutOfSequenceIsRejectedWithThePlaceAndNumberingStartsOver) {
    ShardWorld w = AtStart();
    std::string note;
    // A fresh world expects sequence 0, so 5 is out of order even though the tile to the north is
    // free.
    const auto answers = w.OnMoveRequest(0, 5, note);
    ASSERT_EQ(answers.size(), 1u);
    const auto& r = answers[0];
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[0], 0x21);
    EXPECT_EQ(r[1], 5);
    // Coordinates travel high byte first: the x value sits in bytes 2-3 and the y value in bytes
    // 4-5.
    EXPECT_EQ((r[2] << 8) | r[3], layout::kStartX);
    EXPECT_EQ((r[4] << 8) | r[5], layout::kStartY);
    EXPECT_NE(note.find("rejected"), std::string::npos);
    EXPECT_EQ(w.expectedSequence(), 0);
    EXPECT_EQ(Walk(w, 0, 0), 0x22);
}

TEST(ShardWorldWalk, SequenceWrapsFrom255To1) {
    ShardWorld w = AtStart();
    // Turn on the spot between north-east and north-west forever: nothing blocks a turn.
    uint8_t s = 0;
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(Walk(w, (i % 2) ? 1 : 7, s), 0x22) << i;
        s = s == 255 ? 1 : static_cast<uint8_t>(s + 1);
    }
    EXPECT_EQ(w.expectedSequence(), 1);
    // The last loop pass (i = 255) left the facing at 1, so this request is a real step
    // north-east, taken with the first number after the wrap.
    EXPECT_EQ(Walk(w, 1, 1), 0x22);
}

TEST(ShardWorldWalk, WallsWaterAndMobilesBlock) {
    const auto& house = layout::kHouses[0];
    ShardWorld w = AtStart();
    EXPECT_TRUE(w.Blocked(layout::kStartX + house.dx, layout::kStartY + house.dy));  // a corner
    EXPECT_TRUE(w.Blocked(layout::kStartX + house.dx + layout::kDoorwayDx,
                          layout::kStartY + house.dy + layout::kDoorwayDy));                  // its door is closed
    EXPECT_FALSE(w.Blocked(layout::kStartX + house.dx + 2, layout::kStartY + house.dy + 2));  // inside
    EXPECT_TRUE(w.Blocked(layout::kStartX + layout::kLakeDx, layout::kStartY + layout::kLakeDy));
    EXPECT_TRUE(w.Blocked(layout::kStartX + 3, layout::kStartY + 3));  // the guard stands there
    EXPECT_FALSE(w.Blocked(layout::kStartX, layout::kStartY + 1));
    EXPECT_TRUE(w.Blocked(0, 0));  // never written
}

TEST(ShardWorldWalk, ABlockedStepIsRejected) {
    // The guard stands three tiles south-east: walk there.
    ShardWorld w = AtStart();
    // The guard is at +3,+3. After the turn, two steps reach +2,+2, and the third would enter the
    // guard's tile, so the player stays at +2.
    EXPECT_EQ(Walk(w, 3, 0), 0x22);  // turn
    EXPECT_EQ(Walk(w, 3, 1), 0x22);
    EXPECT_EQ(Walk(w, 3, 2), 0x22);
    EXPECT_EQ(Walk(w, 3, 3), 0x21);
    EXPECT_EQ(w.playerX(), layout::kStartX + 2);
}

TEST(ShardWorldAnswers, PopulateResyncClicksAndTheLoop) {
    ShardWorld w = AtStart();
    const auto all = w.Populate();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0][0], 0x20);
    int items = 0, mobiles = 0;
    for (const auto& m : all) {
        items += m[0] == 0x1A;
        mobiles += m[0] == 0x78;
    }
    EXPECT_GE(items, 3);
    EXPECT_GE(mobiles, 2);
    // The step raises the expected sequence to 1, so the 0 found after the resync shows a reset
    // and not just the initial value.
    Walk(w, 0, 0);
    const auto resync = w.OnResyncRequest();
    ASSERT_EQ(resync.size(), 1u);
    EXPECT_EQ(resync[0][0], 0x20);
    EXPECT_EQ(w.expectedSequence(), 0);
    EXPECT_EQ(w.OnSingleClick(0x40000101).size(), 1u);
    EXPECT_EQ(w.OnDoubleClick(0x00002002).size(), 1u);
    EXPECT_TRUE(w.OnSingleClick(0x4FFFFFFF).empty());
    // This first tick yields nothing. The step comes exactly kLoopStepMs after it, and one
    // millisecond earlier is still too soon.
    EXPECT_TRUE(w.Tick(1000).empty());
    EXPECT_TRUE(w.Tick(1000 + ShardWorld::kLoopStepMs - 1).empty());
    const auto step = w.Tick(1000 + ShardWorld::kLoopStepMs);
    ASSERT_EQ(step.size(), 1u);
    EXPECT_EQ(step[0][0], 0x77);
}

TEST(ShardWorldTown, AStillTownNeitherWalksNorGestures) {
    ShardWorld w = AtStart();
    w.Populate();
    w.SetStill(true);
    // Ticking at half the loop step over two gesture periods gives both a walk step and a gesture
    // several chances to show up.
    for (uint64_t t = 1000; t <= 1000 + 2 * ShardWorld::kGestureMs; t += ShardWorld::kLoopStepMs / 2)
        EXPECT_TRUE(w.Tick(t).empty()) << t;
}

}  // namespace

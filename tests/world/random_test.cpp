/*
 * Checks the random sequence against fixed values for known seeds, in the shared generator and in
 * a local LinearRandom; each test seeds the shared one before drawing.
 */
#include <gtest/gtest.h>

#include "core/random.h"

namespace {

TEST(RandomInt, FollowsTheRunTimeSequence) {
    SeedRandom(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int v : expected) EXPECT_EQ(RandomValue(), v);
}

TEST(RandomInt, SeedZeroStartsAt38AndRangesTakeTheRemainder) {
    SeedRandom(0);
    EXPECT_EQ(RandomInt(1000), 38);
    EXPECT_EQ(RandomInt(1000), 719);  // 7719
    // The third draw after seed 0 is 21238, a multiple of 7, so the remainder is 0.
    EXPECT_EQ(RandomInt(7), 21238 % 7);
}

TEST(RandomInt, EmptyRangeAnswersZeroWithoutDrawing) {
    SeedRandom(1);
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomInt(-5), 0);
    EXPECT_EQ(RandomValue(), 41);  // the sequence did not move
}

TEST(RandomInt, LocalGeneratorMatchesTheSharedOneAndLeavesItAlone) {
    SeedRandom(1);
    LinearRandom local(0);
    EXPECT_EQ(local.Next(), 38);
    EXPECT_EQ(local.Next(), 7719);
    EXPECT_EQ(RandomValue(), 41);
}

}  // namespace

// The test shard's side of moving items: the chest opens with its contents, a locked item is
// refused, part of a pile leaves the rest under a new serial, and the held item lands on the
// ground, in the chest or on the player as the drop asks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mkdata/world_layout.h"
#include "testshard/shard_world.h"

namespace {

using testshard::ShardWorld;
using testshard::WireMessage;
namespace layout = mkdata::world;

constexpr uint32_t kPlayer = 0x1000;

ShardWorld AtStart() { return ShardWorld(kPlayer, layout::kStartX, layout::kStartY, layout::kStartZ, 0); }

std::vector<uint8_t> Ids(const std::vector<WireMessage>& ms) {
    std::vector<uint8_t> ids;
    for (const WireMessage& m : ms) ids.push_back(m.empty() ? 0 : m[0]);
    return ids;
}

uint32_t Be32(const WireMessage& m, size_t at) {
    return uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
}
uint16_t Be16(const WireMessage& m, size_t at) { return uint16_t(m[at] << 8 | m[at + 1]); }

TEST(ShardContainers, TheChestOpensWithItsContents) {
    ShardWorld w = AtStart();
    const std::vector<WireMessage> open = w.OnDoubleClick(ShardWorld::kLootChest);
    ASSERT_EQ(Ids(open), (std::vector<uint8_t>{0x24, 0x3C}));
    EXPECT_EQ(Be32(open[0], 1), ShardWorld::kLootChest);
    EXPECT_EQ(Be16(open[0], 5), ShardWorld::kChestGump);
    EXPECT_EQ(Be16(open[1], 3), 3) << "coins, shirt and the sealed bottle";
}

TEST(ShardContainers, PickUpAndDropFollowTheHand) {
    ShardWorld w = AtStart();
    std::string note;
    // Locked: refused with reason 0; nothing is held.
    std::vector<WireMessage> out = w.OnPickUp(ShardWorld::kLockedBottle, 1, note);
    ASSERT_EQ(Ids(out), std::vector<uint8_t>{0x27});
    EXPECT_EQ(out[0][1], 0);
    EXPECT_NE(note.find("locked"), std::string::npos);
    EXPECT_EQ(w.heldSerial(), 0u);

    // Part of the pile: the rest stays in the chest under a new serial.
    out = w.OnPickUp(ShardWorld::kLootCoins, 200, note);
    ASSERT_EQ(Ids(out), std::vector<uint8_t>{0x25});
    EXPECT_EQ(Be32(out[0], 1), ShardWorld::kFirstSplit);
    EXPECT_EQ(Be16(out[0], 8), ShardWorld::kLootCoinAmount - 200);
    EXPECT_EQ(w.heldSerial(), ShardWorld::kLootCoins);
    // One item at a time.
    EXPECT_EQ(Ids(w.OnPickUp(ShardWorld::kLootShirt, 1, note)), std::vector<uint8_t>{0x27});

    // On the ground: 0x1A with the amount at the place.
    out = w.OnDrop(ShardWorld::kLootCoins, layout::kStartX + 2, layout::kStartY, 0, 0xFFFFFFFF, note);
    ASSERT_EQ(Ids(out), std::vector<uint8_t>{0x1A});
    EXPECT_EQ(Be32(out[0], 3), ShardWorld::kLootCoins | 0x80000000u);
    EXPECT_EQ(Be16(out[0], 9), 200);
    EXPECT_EQ(note, "drop 40000701 amount 200 at 1498,1624,0 container FFFFFFFF: on the ground");
    EXPECT_EQ(w.heldSerial(), 0u);
    EXPECT_TRUE(w.OnDrop(ShardWorld::kLootCoins, 0, 0, 0, 0xFFFFFFFF, note).empty()) << "not held any more";

    // Back from the ground, into the chest.
    EXPECT_TRUE(w.OnPickUp(ShardWorld::kLootCoins, 200, note).empty());
    out = w.OnDrop(ShardWorld::kLootCoins, 60, 130, 0, ShardWorld::kLootChest, note);
    ASSERT_EQ(Ids(out), std::vector<uint8_t>{0x25});
    EXPECT_EQ(Be16(out[0], 10), 60);
    EXPECT_EQ(Be16(out[0], 12), 130);
    EXPECT_EQ(Be32(out[0], 14), ShardWorld::kLootChest);

    // The shirt worn: 0x2E on its layer, the old shirt to the backpack.
    EXPECT_TRUE(w.OnPickUp(ShardWorld::kLootShirt, 1, note).empty());
    out = w.OnWear(ShardWorld::kLootShirt, 5, kPlayer, note);
    ASSERT_EQ(Ids(out), (std::vector<uint8_t>{0x25, 0x2E}));
    EXPECT_EQ(Be32(out[1], 1), ShardWorld::kLootShirt);
    EXPECT_EQ(out[1][8], 5);
}

}  // namespace

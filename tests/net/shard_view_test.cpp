// The test shard's view of what one client has been told: world messages pass only for objects
// in the client's update range, and the player's walk brings back what it left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mkdata/multi_ids.h"
#include "testshard/shard_message.h"
#include "testshard/shard_view.h"

namespace {

using testshard::FieldU16;
using testshard::FieldU32;
using testshard::ShardMessage;
using testshard::ShardView;
using Messages = std::vector<ShardView::Message>;

constexpr uint32_t kPlayer = 0x1000;
constexpr uint32_t kItem = 0x40000100;
constexpr uint32_t kMobile = 0x2000;
constexpr uint32_t kWorn = 0x40000200;
constexpr int32_t kX = 1000, kY = 1000;

ShardView::Message Item(uint32_t serial, int32_t x, int32_t y, uint16_t graphic = 0x0EED) {
    return ShardMessage(0x1A)
        .u32(serial)
        .u16(graphic)
        .u16(static_cast<uint32_t>(x))
        .u16(static_cast<uint32_t>(y))
        .u8(0)
        .done();
}

ShardView::Message Mobile(uint32_t serial, int32_t x, int32_t y) {
    return ShardMessage(0x78)
        .u32(serial)
        .u16(400)
        .u16(static_cast<uint32_t>(x))
        .u16(static_cast<uint32_t>(y))
        .u8(0)
        .u8(2)
        .u16(0)
        .u8(0)
        .u8(1)
        .u32(0)
        .done();
}

ShardView::Message Step(uint32_t serial, int32_t x, int32_t y) {
    return ShardMessage(0x77)
        .u32(serial)
        .u16(400)
        .u16(static_cast<uint32_t>(x))
        .u16(static_cast<uint32_t>(y))
        .u8(0)
        .u8(4)
        .u16(0)
        .u8(0)
        .u8(1)
        .done();
}

ShardView::Message Wear(uint32_t item, uint32_t mobile) {
    return ShardMessage(0x2E).u32(item).u16(0x2042).u8(0).u8(5).u32(mobile).u16(0).done();
}

// The ids of the messages, in order, and the serial each names (0 for none).
struct Said {
    uint8_t id;
    uint32_t serial;
    bool operator==(const Said&) const = default;
};
std::vector<Said> Ids(const Messages& ms) {
    std::vector<Said> out;
    for (const auto& m : ms) {
        uint32_t serial = 0;
        if (m[0] == 0x1A || m[0] == 0x78) serial = FieldU32(m, 3) & 0x7FFFFFFF;
        if (m[0] == 0x1D || m[0] == 0x2E || m[0] == 0x77) serial = FieldU32(m, 1);
        out.push_back({m[0], serial});
    }
    return out;
}

TEST(ShardView, AnObjectIsToldOnlyWhileInRangeAndAgainWhenThePlayerComesBack) {
    ShardView view(kPlayer, kX, kY);
    const int32_t r = ShardView::kDefaultRange;
    // One in range on the edge, one just beyond it: the second is kept back.
    EXPECT_EQ(Ids(view.Outgoing(Item(kItem, kX + r, kY - r))), (std::vector<Said>{{0x1A, kItem}}));
    EXPECT_TRUE(Ids(view.Outgoing(Item(kItem + 1, kX - r - 1, kY))).empty());
    EXPECT_TRUE(view.Knows(kItem + 1));
    EXPECT_FALSE(view.Sent(kItem + 1));
    // A step west: the first leaves the range (removed), the second comes in (told).
    EXPECT_EQ(Ids(view.MoveTo(kX - 1, kY)), (std::vector<Said>{{0x1D, kItem}, {0x1A, kItem + 1}}));
    // Standing still tells nothing more.
    EXPECT_TRUE(view.MoveTo(kX - 1, kY).empty());
    // Back east: the first is told again as it was.
    const Messages again = view.MoveTo(kX, kY);
    ASSERT_EQ(Ids(again), (std::vector<Said>{{0x1A, kItem}, {0x1D, kItem + 1}}));
    EXPECT_EQ(again[0], Item(kItem, kX + r, kY - r));
}

TEST(ShardView, AMobileComesBackWithWhatItWearsAndWhereItWalked) {
    ShardView view(kPlayer, kX, kY);
    const int32_t r = ShardView::kDefaultRange;
    EXPECT_EQ(view.Outgoing(Mobile(kMobile, kX + 2, kY)).size(), 1u);
    EXPECT_EQ(Ids(view.Outgoing(Wear(kWorn, kMobile))), (std::vector<Said>{{0x2E, kWorn}}));
    // It walks out of range: removed, and its steps out there are kept back.
    EXPECT_EQ(Ids(view.Outgoing(Step(kMobile, kX + r + 1, kY))), (std::vector<Said>{{0x1D, kMobile}}));
    EXPECT_TRUE(view.Outgoing(Step(kMobile, kX + r + 2, kY)).empty());
    EXPECT_TRUE(view.Outgoing(Wear(kWorn + 1, kMobile)).empty());
    // It steps back in: the whole mobile where it now stands, then both pieces it wears.
    const Messages back = view.Outgoing(Step(kMobile, kX + r, kY + 1));
    ASSERT_EQ(Ids(back), (std::vector<Said>{{0x78, kMobile}, {0x2E, kWorn}, {0x2E, kWorn + 1}}));
    EXPECT_EQ(FieldU16(back[0], 9), kX + r);
    EXPECT_EQ(FieldU16(back[0], 11), kY + 1);
    EXPECT_EQ(back[0][14], 4);  // the step's direction
    // Its steps in range pass as they are.
    EXPECT_EQ(Ids(view.Outgoing(Step(kMobile, kX + r - 1, kY + 1))), (std::vector<Said>{{0x77, kMobile}}));
    // Gone for good: removed once, never told again.
    EXPECT_EQ(Ids(view.Outgoing(ShardMessage(0x1D).u32(kMobile).done())), (std::vector<Said>{{0x1D, kMobile}}));
    EXPECT_FALSE(view.Knows(kMobile));
    EXPECT_TRUE(view.MoveTo(kX + 1, kY).empty());
}

TEST(ShardView, TheRangeTheClientAsksForDecidesWithinTheShardsBounds) {
    struct Case {
        int32_t asked, granted;
        bool itemAtTenSent;
    };
    for (const Case c : {Case{9, 9, false}, Case{10, 10, true}, Case{2, ShardView::kMinRange, false},
                         Case{30, ShardView::kMaxRange, true}}) {
        SCOPED_TRACE(c.asked);
        ShardView view(kPlayer, kX, kY);
        view.Outgoing(Item(kItem, kX + 10, kY));
        const Messages answer = view.SetRange(c.asked);
        ASSERT_FALSE(answer.empty());
        EXPECT_EQ(answer[0], ShardMessage(0xC8).u8(static_cast<uint32_t>(c.granted)).done());
        EXPECT_EQ(view.range(), c.granted);
        EXPECT_EQ(view.Sent(kItem), c.itemAtTenSent);
        // What the smaller range leaves out is removed.
        EXPECT_EQ(answer.size(), c.itemAtTenSent ? 1u : 2u);
        // A wider range again tells it.
        const Messages wider = view.SetRange(ShardView::kMaxRange);
        EXPECT_EQ(wider.size(), c.itemAtTenSent ? 1u : 2u);
        EXPECT_TRUE(view.Sent(kItem));
    }
}

TEST(ShardView, AMultiIsToldWhileItsWallsReachIntoRange) {
    ShardView view(kPlayer, kX, kY);
    const int32_t reach = ShardView::kDefaultRange + mkdata::multis::kHouseHalfSize;
    const uint16_t house = 0x4000 + mkdata::multis::kHouseId;
    EXPECT_EQ(view.Outgoing(Item(kItem, kX - reach, kY, house)).size(), 1u);
    EXPECT_TRUE(view.Outgoing(Item(kItem + 1, kX - reach - 1, kY, house)).empty());
    // Its design revision goes with it when it comes back.
    EXPECT_EQ(view.Outgoing(ShardMessage(0xBF).u16(0x1D).u32(kItem).u32(3).done()).size(), 1u);
    EXPECT_EQ(view.MoveTo(kX + 1, kY).size(), 1u);  // removed
    const Messages back = view.MoveTo(kX, kY);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0][0], 0x1A);
    EXPECT_EQ(back[1][0], 0xBF);
}

TEST(ShardView, AnItemLeavesTheGroundIntoAContainerTheHandOrABody) {
    ShardView view(kPlayer, kX, kY);
    const ShardView::Message intoContainer =
        ShardMessage(0x25).u32(kItem).u16(0x0EED).u8(0).u16(1).u16(40).u16(40).u32(0x40000900).u16(0).done();
    view.Outgoing(Item(kItem, kX + 1, kY));
    view.Outgoing(Item(kItem + 1, kX + 1, kY));
    view.Outgoing(Item(kItem + 2, kX + 1, kY));
    EXPECT_EQ(view.Outgoing(intoContainer), (Messages{intoContainer}));
    view.Forget(kItem + 1);
    EXPECT_EQ(Ids(view.Outgoing(Wear(kItem + 2, kPlayer))), (std::vector<Said>{{0x2E, kItem + 2}}));
    for (uint32_t s : {kItem, kItem + 1, kItem + 2}) EXPECT_FALSE(view.Knows(s)) << s;
    // None of them is told again (nor removed) as the player walks away and back.
    EXPECT_TRUE(view.MoveTo(kX + 40, kY).empty());
    EXPECT_TRUE(view.MoveTo(kX, kY).empty());
}

TEST(ShardView, ResendingTellsEverythingInRangeOnce) {
    ShardView view(kPlayer, kX, kY);
    view.Outgoing(Item(kItem, kX + 1, kY));
    view.Outgoing(Mobile(kMobile, kX - 1, kY));
    view.Outgoing(Item(kItem + 1, kX + 30, kY));
    EXPECT_EQ(Ids(view.Resend(kX, kY)), (std::vector<Said>{{0x1A, kItem}, {0x78, kMobile}}));
    EXPECT_TRUE(view.MoveTo(kX, kY).empty());
    // Put right eighteen tiles east: what lies behind is removed, what is in range told (again).
    EXPECT_EQ(Ids(view.Resend(kX + 18, kY)), (std::vector<Said>{{0x1A, kItem}, {0x1D, kMobile}, {0x1A, kItem + 1}}));
    // The player's own messages pass untouched.
    const ShardView::Message self = Mobile(kPlayer, kX + 50, kY);
    EXPECT_EQ(view.Outgoing(self), (Messages{self}));
    EXPECT_FALSE(view.Knows(kPlayer));
}

}  // namespace

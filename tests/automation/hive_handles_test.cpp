// Handles: one per object and kind, stale once the object is forgotten, never resolving as
// another kind; the real destructors of world objects and gumps forget their handles.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "automation/hive_blocks.h"
#include "core/hive_handles.h"
#include "automation/hive_stub.h"
#include "gumps/gump.h"
#include "world/objects.h"

namespace {

class HiveHandlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        HiveBlocks::Reset();
        HiveHandles::Reset();
    }
    void TearDown() override {
        HiveBlocks::Reset();
        HiveHandles::Reset();
    }
};

TEST_F(HiveHandlesTest, SameObjectAndKindGiveTheSameHandle) {
    int a = 0;
    int b = 0;
    const uint32_t ha = HiveHandles::Of(&a, HiveHandleKind::Object);
    EXPECT_NE(ha, 0u);
    EXPECT_EQ(HiveHandles::Of(&a, HiveHandleKind::Object), ha);
    EXPECT_NE(HiveHandles::Of(&b, HiveHandleKind::Object), ha);
    EXPECT_EQ(HiveHandles::Of(nullptr, HiveHandleKind::Object), 0u);
    EXPECT_EQ(HiveHandles::Resolve(ha, HiveHandleKind::Object), &a);
}

TEST_F(HiveHandlesTest, AHandleNeverResolvesAsAnotherKind) {
    int a = 0;
    const uint32_t asObject = HiveHandles::Of(&a, HiveHandleKind::Object);
    const uint32_t asGump = HiveHandles::Of(&a, HiveHandleKind::Gump);
    EXPECT_NE(asObject, asGump);
    const HiveHandleKind kinds[] = {HiveHandleKind::Gump,    HiveHandleKind::Element, HiveHandleKind::Macro,
                                    HiveHandleKind::Action,  HiveHandleKind::Block,   HiveHandleKind::Window,
                                    HiveHandleKind::HtmlBox, HiveHandleKind::Text};
    for (HiveHandleKind kind : kinds)
        EXPECT_EQ(HiveHandles::Resolve(asObject, kind), nullptr) << static_cast<int>(kind);
    EXPECT_EQ(HiveHandles::Resolve(asGump, HiveHandleKind::Gump), &a);
}

TEST_F(HiveHandlesTest, ForgottenHandlesGoStaleAndAreNotReused) {
    std::set<uint32_t> seen;
    int objects[4] = {};
    // The same addresses registered again and again: each round's handles are new, and every
    // earlier handle stays stale.
    for (int round = 0; round < 50; ++round) {
        for (int& o : objects) {
            const uint32_t h = HiveHandles::Of(&o, HiveHandleKind::Object);
            EXPECT_TRUE(seen.insert(h).second) << "round " << round;
        }
        for (int& o : objects) HiveHandles::Forget(&o);
        for (uint32_t h : seen) ASSERT_EQ(HiveHandles::Resolve(h, HiveHandleKind::Object), nullptr);
    }
    EXPECT_EQ(HiveHandles::Count(), 0u);
}

// Freed slots are reused oldest first, however many are waiting and however the frees and
// reuses interleave (the slot is the low 20 bits of a handle).
TEST_F(HiveHandlesTest, FreedSlotsAreReusedOldestFirst) {
    constexpr uint32_t kSlot = (1u << 20) - 1;
    static int objects[1900];
    std::vector<uint32_t> freed;  // slots in the order they were freed
    size_t next = 0;              // the next of them a new handle must take
    int used = 0;
    auto make = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const uint32_t slot = HiveHandles::Of(&objects[used++], HiveHandleKind::Object) & kSlot;
            if (next < freed.size()) {
                ASSERT_EQ(slot, freed[next]) << "handle " << used;
                ++next;
            }
        }
    };
    auto forget = [&](int first, int count) {
        for (int i = first; i < first + count; ++i) {
            freed.push_back(HiveHandles::Of(&objects[i], HiveHandleKind::Object) & kSlot);
            HiveHandles::Forget(&objects[i]);
        }
    };
    make(1000);
    forget(0, 300);    // more than a small queue holds
    make(200);         // taken from the front
    forget(300, 200);  // freed behind the ones still waiting
    forget(500, 300);  // many more waiting than ever before
    make(700);         // every waiting slot, then new ones
    EXPECT_EQ(next, freed.size());
    EXPECT_EQ(next, 800u);
}

TEST_F(HiveHandlesTest, MadeUpHandlesResolveToNothing) {
    int a = 0;
    const uint32_t h = HiveHandles::Of(&a, HiveHandleKind::Object);
    for (uint32_t guess : {0u, 1u, h + 1, h ^ 0x01000000u, h ^ 0x00f00000u, 0xffffffffu, h & 0x000fffffu}) {
        if (guess == h) continue;
        EXPECT_EQ(HiveHandles::Resolve(guess, HiveHandleKind::Object), nullptr) << std::hex << guess;
    }
}

TEST_F(HiveHandlesTest, DeletedWorldObjectsAndGumpsLeaveTheRegistry) {
    auto* item = new CDynamicObj(0x40000001, 0x0e00, 0);
    auto* mobile = new CMobile(0x00000002, 400, 0);
    const uint32_t hItem = HiveHandleOf(item);
    const uint32_t hMobile = HiveHandleOf(mobile);
    ASSERT_EQ(HiveHandles::As<CObj>(hItem, HiveHandleKind::Object), item);
    item->Release();
    EXPECT_EQ(HiveHandles::Resolve(hItem, HiveHandleKind::Object), nullptr);
    EXPECT_EQ(HiveHandles::As<CObj>(hMobile, HiveHandleKind::Object), mobile);
    mobile->Release();
    EXPECT_EQ(HiveHandles::Resolve(hMobile, HiveHandleKind::Object), nullptr);

    auto* gump = new CGump(0, 0, nullptr, nullptr, 1, 8, 5);
    const uint32_t hGump = HiveHandleOf(gump);
    EXPECT_EQ(HiveHandles::As<CGump>(hGump, HiveHandleKind::Gump), gump);
    delete gump;
    EXPECT_EQ(HiveHandles::Resolve(hGump, HiveHandleKind::Gump), nullptr);
    EXPECT_EQ(HiveHandles::Count(), 0u);
}

TEST_F(HiveHandlesTest, BlocksAreFoundOnlyWithTheSizeTheyHold) {
    const uint32_t h = HiveBlocks::Allocate(16);
    ASSERT_NE(h, 0u);
    EXPECT_NE(HiveBlocks::Find(h, 0), nullptr);
    EXPECT_NE(HiveBlocks::Find(h, 16), nullptr);
    EXPECT_EQ(HiveBlocks::Find(h, 17), nullptr);
    EXPECT_EQ(HiveBlocks::SizeOf(h), 16u);
    auto* bytes = static_cast<uint8_t*>(HiveBlocks::Find(h, 16));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], 0) << i;

    int notABlock = 0;
    const uint32_t other = HiveHandles::Of(&notABlock, HiveHandleKind::Object);
    EXPECT_EQ(HiveBlocks::Find(other, 0), nullptr);
    EXPECT_FALSE(HiveBlocks::Free(other));

    EXPECT_TRUE(HiveBlocks::Free(h));
    EXPECT_FALSE(HiveBlocks::Free(h));
    EXPECT_EQ(HiveBlocks::Find(h, 0), nullptr);
}

TEST_F(HiveHandlesTest, BlockSizesAreCapped) {
    EXPECT_EQ(HiveBlocks::Allocate(HiveBlocks::kMaxBlock + 1), 0u);
    EXPECT_EQ(HiveBlocks::Allocate(0xffffffffu), 0u);
    std::vector<uint32_t> blocks;
    for (uint32_t total = 0; total + HiveBlocks::kMaxBlock <= HiveBlocks::kMaxTotal; total += HiveBlocks::kMaxBlock) {
        blocks.push_back(HiveBlocks::Allocate(HiveBlocks::kMaxBlock));
        ASSERT_NE(blocks.back(), 0u);
    }
    EXPECT_EQ(HiveBlocks::Allocate(1), 0u);
    EXPECT_TRUE(HiveBlocks::Free(blocks.back()));
    EXPECT_NE(HiveBlocks::Allocate(1), 0u);
    // A block of no bytes is a block of its own.
    const uint32_t empty = HiveBlocks::Allocate(0);
    EXPECT_NE(empty, 0u);
    EXPECT_NE(HiveBlocks::Find(empty, 0), nullptr);
    EXPECT_EQ(HiveBlocks::Find(empty, 1), nullptr);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "core/flat_index.h"

namespace {

// Every lookup agrees with a node table's after each step of a long mix of entries and removals,
// over keys drawn from a small range (runs of neighbours, removals from the middle of runs) and
// from addresses-like keys a few bytes apart.
TEST(FlatIndex, AgreesWithANodeTableThroughGrowthRemovalsAndEmptying) {
    struct Case {
        const char* name;
        uint64_t base, stride;
        uint32_t range;
    };
    const Case cases[] = {
        {"small serials", 1, 1, 200},
        {"addresses 16 apart", 0x7f0000001000ull, 16, 400},
        {"high serials", 0x40000001ull, 1, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlatIndex<uint32_t, 16> index;
        std::unordered_map<uint64_t, uint32_t> model;
        std::mt19937 random(7);
        for (int step = 0; step < 20000; ++step) {
            const uint64_t key = c.base + c.stride * (random() % c.range);
            const uint32_t op = random() % 8;
            if (op < 4) {
                index.Get(key) += 1;
                model[key] += 1;
            } else if (op < 7) {
                index.Erase(key);
                model.erase(key);
            } else {
                const uint32_t* found = index.Find(key);
                const auto at = model.find(key);
                ASSERT_EQ(found != nullptr, at != model.end()) << key;
                if (found) {
                    ASSERT_EQ(*found, at->second);
                }
            }
            ASSERT_EQ(index.Size(), model.size());
            // Emptied now and then, key by key: the table goes back to its own room.
            if (step % 5000 == 4999) {
                std::vector<uint64_t> keys;
                for (const auto& [k, v] : model) keys.push_back(k);
                for (uint64_t k : keys) {
                    ASSERT_NE(index.Find(k), nullptr);
                    index.Erase(k);
                }
                model.clear();
                EXPECT_EQ(index.Size(), 0u);
                EXPECT_EQ(index.Capacity(), 16u);
            }
        }
        for (const auto& [k, v] : model) {
            const uint32_t* found = index.Find(k);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*found, v);
        }
    }
}

TEST(FlatIndex, NewEntriesStartValueInitialisedAndAbsentKeysChangeNothing) {
    FlatIndex<uint32_t, 4> index;
    EXPECT_EQ(index.Find(5), nullptr);
    index.Erase(5);
    EXPECT_EQ(index.Size(), 0u);
    index.Get(5) = 9;
    EXPECT_EQ(index.Get(5), 9u);
    index.Erase(5);
    EXPECT_EQ(index.Get(5), 0u);  // not the removed entry's value
    // Half full at most: the fourth entry in a room of four grows it.
    index.Get(6);
    EXPECT_EQ(index.Capacity(), 4u);
    index.Get(7);
    EXPECT_EQ(index.Capacity(), 8u);
    index.Clear();
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_EQ(index.Capacity(), 4u);
    EXPECT_EQ(index.Find(5), nullptr);
    EXPECT_EQ(index.Find(7), nullptr);
}

}  // namespace

// The operation table: its size, its ending entry, its keys, and the refusal of rows that no
// family fills.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "automation/hive_stub.h"
#include "automation/hive_table.h"

namespace {

TEST(HiveTable, HoldsEveryEntryThenTheEndingEntry) {
    const HiveStubEntry* table = HiveStubTable();
    for (int32_t n = 0; n < kHiveEntryCount; ++n) {
        ASSERT_NE(table[n].key, nullptr) << n;
        ASSERT_NE(table[n].stub, nullptr) << n;
        // The addresses are compared, not the contents: the table has to point at the very key
        // that HiveKeyOf returns.
        EXPECT_EQ(table[n].key, &HiveKeyOf(n)) << n;
    }
    // One entry lies beyond the count, and its null pointers mark the end for a reader that walks
    // the table without knowing its size.
    EXPECT_EQ(table[kHiveEntryCount].key, nullptr);
    EXPECT_EQ(table[kHiveEntryCount].stub, nullptr);
    EXPECT_EQ(HiveStubTable(), table) << "built once";
}

TEST(HiveTable, KeysAreDistinctAndEndInAZeroWord) {
    std::set<std::string> seen;
    for (int32_t n = 0; n < kHiveEntryCount; ++n) {
        const HiveOperationKey& key = HiveKeyOf(n);
        EXPECT_EQ(key.zero, 0u) << n;
        // The key may contain zero bytes, so the string is built with an explicit length of 16. A
        // failed insertion means that the key was seen before.
        EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<const char*>(key.id), 16)).second) << n;
    }
    // 16 bytes of id and a 4-byte zero word, with no padding between or after them.
    static_assert(sizeof(HiveOperationKey) == 20);
}

TEST(HiveTable, KeysAreFixed) {
    // The server is built against these values: a change here breaks every library.
    const uint8_t first[16] = {0x51, 0x58, 0x48, 0x49, 0x56, 0x45, 0x2d, 0x4f,
                               0x50, 0x9e, 0x37, 0xc1, 0x02, 0x6b, 0x00, 0x00};
    const uint8_t last[16] = {0x51, 0x58, 0x48, 0x49, 0x56, 0x45, 0x2d, 0x4f,
                              0x50, 0x9e, 0x37, 0xc1, 0x02, 0x6b, 0x00, 0x9b};
    EXPECT_EQ(0, std::memcmp(HiveKeyOf(0).id, first, 16));
    EXPECT_EQ(0, std::memcmp(HiveKeyOf(155).id, last, 16));
}

TEST(HiveTable, TheRefusingStubTakesAnyRequestAndAnswersOneOneOne) {
    // The requests run from nothing at all to eight words. The reply must replace what was sent,
    // so any request word left in the buffer breaks the length of 12.
    const std::vector<std::vector<int32_t>> requests = {{}, {0}, {0, 0}, {2, 100, 0, 0, 5, 1, 2, 3}, {1, 7, 1, 3}};
    for (const auto& words : requests) {
        CXDRBuffer b;
        for (int32_t w : words) b.PushInt(w);
        HiveRefusingStub(&b);
        CXDRBuffer expected;
        expected.PushInt(1).PushInt(1).PushInt(1);
        ASSERT_EQ(b.GetLength(), 12);
        EXPECT_EQ(0, std::memcmp(b.GetData(), expected.GetData(), 12));
    }
}

}  // namespace

/*
 * Builds region files in memory and checks how RegionManager reads them into its table.
 * BuildRegions writes one of three layouts, Load empties the table and reads the bytes, and the
 * tests then look records up by index with GetRegion. A load returns the number of records it
 * accepted, which exceeds the number of filled slots when an index repeats. The table is static
 * state, so the fixture shuts the manager down before and after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mkdata/mkdata_writers.h"
#include "world/region_manager.h"

namespace {

// Shutting the manager down empties the table; each test reads into an empty one.
class RegionTable : public ::testing::Test {
protected:
    void SetUp() override { RegionManager::shutdown(); }
    void TearDown() override { RegionManager::shutdown(); }
    // Emptying the table first matters where one test loads several files, as the loop over the
    // layouts does: a record left from the previous file could hide a failed read.
    static int Load(const std::vector<uint8_t>& bytes) {
        RegionManager::shutdown();
        return RegionManager::readRegionsFromBytes(bytes.data(), bytes.size());
    }
};

// The fields set here get distinct values other than 0, so a field that a layout leaves out shows
// up as 0 and two swapped fields cannot pass for each other.
mkdata::RegionEntry Entry(int index, const std::string& name) {
    mkdata::RegionEntry r{index, name, "second " + name, {1, -2, 3, 4, 5, 6}};
    r.valueA = 10;
    r.valueB = 11;
    r.valueC = 12;
    r.flag = 7;
    r.valueD = 13;
    return r;
}

TEST_F(RegionTable, ThreeLayoutsByTheirFirstTwoBytes) {
    struct Case {
        mkdata::RegionsLayout layout;
        RegionManager::Layout expected;
        size_t recordSize;
    };
    const Case cases[] = {
        {mkdata::RegionsLayout::Oldest, RegionManager::Layout::Oldest, 58},
        {mkdata::RegionsLayout::Middle, RegionManager::Layout::Middle, 103},
        {mkdata::RegionsLayout::Newest, RegionManager::Layout::Newest, 107},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        const std::vector<uint8_t> bytes = mkdata::BuildRegions(c.layout, {Entry(3, "North"), Entry(8191, "South")});
        // The two newer layouts open with a two-byte mark, while the oldest starts at its first
        // record. Two records therefore make 116, 208 and 216 bytes.
        const size_t mark = c.layout == mkdata::RegionsLayout::Oldest ? 0 : 2;
        ASSERT_EQ(bytes.size(), mark + 2 * c.recordSize);
        EXPECT_EQ(RegionManager::layoutOf(bytes.data(), bytes.size()), c.expected);
        EXPECT_EQ(Load(bytes), 2);
        const RegionRecord* r = RegionManager::GetRegion(3);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->name, "North");
        EXPECT_EQ(r->values[0], 1);
        EXPECT_EQ(r->values[1], -2);
        EXPECT_EQ(r->values[5], 6);
        // Fields that a layout does not carry must read as empty or 0. valueC and valueD come with
        // the newest layout alone.
        const bool oldest = c.layout == mkdata::RegionsLayout::Oldest;
        const bool newest = c.layout == mkdata::RegionsLayout::Newest;
        EXPECT_STREQ(r->secondName, oldest ? "" : "second North");
        EXPECT_EQ(r->valueA, oldest ? 0 : 10);
        EXPECT_EQ(r->valueB, oldest ? 0 : 11);
        EXPECT_EQ(r->valueC, newest ? 12 : 0);
        EXPECT_EQ(r->flag, oldest ? 0 : 7);
        EXPECT_EQ(r->valueD, newest ? 13 : 0);
        // 8191 is the last index the table holds.
        ASSERT_NE(RegionManager::GetRegion(8191), nullptr);
        EXPECT_STREQ(RegionManager::GetRegion(8191)->name, "South");
    }
}

TEST_F(RegionTable, MarkJustBelowFaceIsTheOldestLayoutFromByteZero) {
    // In this layout the name opens the record, so changing bytes 0 and 1 alters both the name and
    // what the layout check reads.
    std::vector<uint8_t> bytes = mkdata::BuildRegions(mkdata::RegionsLayout::Oldest, {Entry(5, "x")});
    bytes[0] = 0xCD;  // the name's first two bytes read 0xFACD
    bytes[1] = 0xFA;
    EXPECT_EQ(RegionManager::layoutOf(bytes.data(), bytes.size()), RegionManager::Layout::Oldest);
    EXPECT_EQ(Load(bytes), 1);
    ASSERT_NE(RegionManager::GetRegion(5), nullptr);
    EXPECT_EQ(static_cast<uint8_t>(RegionManager::GetRegion(5)->name[0]), 0xCD);

    // One higher, 0xFACE, is already the mark of the middle layout.
    bytes[0] = 0xCE;
    EXPECT_EQ(RegionManager::layoutOf(bytes.data(), bytes.size()), RegionManager::Layout::Middle);
}

TEST_F(RegionTable, LaterRecordWithTheSameIndexReplacesTheEarlier) {
    // Both records count as read although they share one slot: the load gives 2, the table holds
    // 1.
    EXPECT_EQ(Load(mkdata::BuildRegions(mkdata::RegionsLayout::Middle, {Entry(5, "first"), Entry(5, "second")})), 2);
    EXPECT_STREQ(RegionManager::GetRegion(5)->name, "second");
    EXPECT_EQ(RegionManager::count(), 1);
}

TEST_F(RegionTable, IndexesOutsideTheTableAreSkipped) {
    // Indexes -1 and 8192 lie just outside the table on either side and do not count towards the
    // result.
    EXPECT_EQ(Load(mkdata::BuildRegions(mkdata::RegionsLayout::Newest,
                                        {Entry(-1, "neg"), Entry(8192, "big"), Entry(0, "zero")})),
              1);
    EXPECT_STREQ(RegionManager::GetRegion(0)->name, "zero");
    EXPECT_EQ(RegionManager::GetRegion(-1), nullptr);
    EXPECT_EQ(RegionManager::GetRegion(8192), nullptr);
}

TEST_F(RegionTable, OnlyThe8192FirstRecordsAreRead) {
    std::vector<mkdata::RegionEntry> entries;
    for (int i = 0; i < 8192; ++i) entries.push_back(Entry(i, "r"));
    // Record 8193 uses index 0 again, so reading it would show as "beyond" in that slot.
    entries.push_back(Entry(0, "beyond"));
    EXPECT_EQ(Load(mkdata::BuildRegions(mkdata::RegionsLayout::Oldest, entries)), 8192);
    EXPECT_STREQ(RegionManager::GetRegion(0)->name, "r");
}

TEST_F(RegionTable, TruncatedFileKeepsTheCompleteRecords) {
    std::vector<uint8_t> bytes = mkdata::BuildRegions(mkdata::RegionsLayout::Newest, {Entry(1, "a"), Entry(2, "b")});
    // That leaves the mark, 107 bytes of the first record and 106 of the second, which is dropped
    // as incomplete.
    bytes.resize(bytes.size() - 1);
    EXPECT_EQ(Load(bytes), 1);
    EXPECT_NE(RegionManager::GetRegion(1), nullptr);
    EXPECT_EQ(RegionManager::GetRegion(2), nullptr);
    // A single byte is too short even for the mark and gives no records.
    const uint8_t one = 0xCE;
    EXPECT_EQ(RegionManager::readRegionsFromBytes(&one, 1), 0);
}

TEST_F(RegionTable, FullWidthNamesAreTerminated) {
    const std::string forty(40, 'N');
    EXPECT_EQ(Load(mkdata::BuildRegions(mkdata::RegionsLayout::Newest, {Entry(4, forty)})), 1);
    const RegionRecord* r = RegionManager::GetRegion(4);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->name), forty);
    // "second " and forty letters make 47 characters; cut to 40, that keeps the 7 of the prefix
    // and 33 letters.
    EXPECT_EQ(std::string(r->secondName), "second " + std::string(33, 'N'));
}

TEST_F(RegionTable, WrittenInstallFileLoads) {
    const std::vector<mkdata::RegionEntry> entries = mkdata::SyntheticRegions();
    EXPECT_EQ(Load(mkdata::BuildRegions(mkdata::RegionsLayout::Newest, entries)), static_cast<int>(entries.size()));
    EXPECT_STREQ(RegionManager::GetRegion(entries[0].index)->name, entries[0].name.c_str());
}

}  // namespace

/*
 * Checks how animation entries are read from a file image, replaced by version patches and moved
 * on by the world tick. A test builds bytes, hands them to LoadFromBytes, then draws ticks from
 * NextTick and passes each one to Advance, which tells whether the graphic changes on that tick
 * and which offset its new frame has. The table and the tick counter are shared by the whole
 * program, so each test begins with ScopedWorldTables; the exact ticks expected below depend on
 * that fresh start. Bad counts, short files and zero intervals are covered because the data comes
 * from outside.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mkdata/art_ids.h"
#include "mkdata/mkdata_writers.h"
#include "core/verdata.h"
#include "support/report_capture.h"
#include "world/anim_data.h"
#include "support/world_test_support.h"

namespace {

using worldtest::ScopedWorldTables;

// A whole "animdata.mul" with one entry set.
std::vector<uint8_t> FileWith(int graphic, std::vector<int8_t> offsets, uint8_t current, uint8_t count,
                              uint8_t interval, uint8_t start) {
    // Everything but the one entry stays zero, including the intervals, so the other entries load
    // as still graphics with interval 0 and not with the default 8.
    std::vector<uint8_t> file(AnimDataTable::kFileSize, 0);
    // Eight entries share a block behind a 4-byte header. Graphic 9 is thus in block 1, slot 1:
    // one block, the header and one entry from the start.
    uint8_t* e =
        file.data() + (graphic / 8) * AnimDataTable::kBlockSize + 4 + (graphic % 8) * AnimDataTable::kEntrySize;
    // Offsets are signed, so -3 is stored as 0xFD. At most 64 fit; further ones would run into the
    // four bytes written next.
    for (size_t i = 0; i < offsets.size(); ++i) e[i] = static_cast<uint8_t>(offsets[i]);
    e[64] = current;
    e[65] = count;
    e[66] = interval;
    e[67] = start;
    return file;
}

// Ticks on which a graphic changes frame, within the first `ticks` world steps.
std::vector<uint32_t> ChangeTicks(int graphic, uint32_t ticks) {
    // Each round uses up one tick of the shared counter, so a second call goes on from where the
    // first one stopped.
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < ticks; ++i) {
        const uint32_t t = animCrap::NextTick();
        int8_t inc = 0;
        if (AnimDataTable::Advance(graphic, t, inc)) out.push_back(t);
    }
    return out;
}

TEST(AnimDataTable, InitialEntriesAreStillWithInterval8) {
    ScopedWorldTables tables;
    EXPECT_EQ(AnimDataTable::Get(100).frameCount, 0);
    EXPECT_EQ(AnimDataTable::Get(100).frameInterval, 8);
    // A negative graphic yields an entry with interval 0, unlike the default 8 of a real one.
    // 16384, one past the last graphic, can be asked for as well.
    EXPECT_EQ(AnimDataTable::Get(-1).frameInterval, 0);
    EXPECT_EQ(AnimDataTable::Get(16384).frameCount, 0);
}

TEST(AnimDataTable, ResetRestoresEveryEntryLoadedOrMovedOn) {
    ScopedWorldTables tables;
    // An entry from the file, and one past the file's end (interval 8 by default) that moves
    // on as it is animated: after a reset both are as they started.
    const size_t blocks = 700 / AnimDataTable::kEntriesPerBlock + 1;
    qxtest::ReportCapture capture;
    ASSERT_FALSE(
        AnimDataTable::LoadFromBytes(FileWith(700, {0, 1, 2}, 1, 3, 2, 0).data(), blocks * AnimDataTable::kBlockSize));
    for (int graphic : {700, 9000}) {
        // Sixteen ticks are enough for both intervals, 2 and 8, to come round, so both entries
        // have a last tick for the reset to wipe.
        ChangeTicks(graphic, 16);
        EXPECT_NE(AnimDataTable::Get(graphic).lastTick, 0u) << graphic;
    }
    AnimDataTable::Reset();
    for (int graphic : {0, 700, 9000, 16383}) {
        const AnimDataEntry& e = AnimDataTable::Get(graphic);
        EXPECT_EQ(e.frameCount, 0) << graphic;
        EXPECT_EQ(e.currentFrame, 0) << graphic;
        EXPECT_EQ(e.frameInterval, 8) << graphic;
        EXPECT_EQ(e.frameOffsets[1], 0) << graphic;
        EXPECT_EQ(e.lastTick, 0u) << graphic;
    }
}

// A change falls on ticks where tick plus start divides by the interval: 5 + 3 = 8, 13 + 3 = 16,
// 21 + 3 = 24. The start value only shifts the phase.
TEST(AnimDataTable, Interval8Start3ChangesOnTicks5And13And21) {
    ScopedWorldTables tables;
    ASSERT_TRUE(AnimDataTable::LoadFromBytes(FileWith(700, {0, 1, 2}, 0, 3, 8, 3).data(), AnimDataTable::kFileSize));
    EXPECT_EQ(ChangeTicks(700, 24), (std::vector<uint32_t>{5, 13, 21}));
}

// Objects of one graphic share its entry. The entry remembers the tick it last moved on, so a
// second call on that tick returns the same offset and does not step again. Without this, two
// fountains would run at double speed.
TEST(AnimDataTable, SharedEntryAdvancesOncePerTick) {
    ScopedWorldTables tables;
    AnimDataTable::LoadFromBytes(FileWith(701, {0, 1, 2, 3}, 0, 4, 1, 0).data(), AnimDataTable::kFileSize);
    const uint32_t t = animCrap::NextTick();
    int8_t first = -1, second = -1;
    ASSERT_TRUE(AnimDataTable::Advance(701, t, first));   // one object
    ASSERT_TRUE(AnimDataTable::Advance(701, t, second));  // a second object of the same graphic
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(AnimDataTable::Get(701).currentFrame, 1);
    // Frames wrap at the count.
    int8_t inc = 0;
    // From frame 1, three more ticks give 2, 3 and then 0, because the count is 4.
    for (int i = 0; i < 3; ++i) AnimDataTable::Advance(701, animCrap::NextTick(), inc);
    EXPECT_EQ(inc, 0);
    EXPECT_EQ(AnimDataTable::Get(701).lastTick, animCrap::CurrentTick());
}

// With no frames to step through, the entry may still report a change, but the offset stays that
// of frame 0. The value -3 also shows that file bytes are read as signed.
TEST(AnimDataTable, FrameCountZeroKeepsTheFirstFrame) {
    ScopedWorldTables tables;
    AnimDataTable::LoadFromBytes(FileWith(702, {-3, 5}, 0, 0, 2, 0).data(), AnimDataTable::kFileSize);
    for (int i = 0; i < 6; ++i) {
        const uint32_t t = animCrap::NextTick();
        // 99 is in no entry, so it would reveal a call that returns true without setting the
        // offset.
        int8_t inc = 99;
        if (AnimDataTable::Advance(702, t, inc)) {
            EXPECT_EQ(inc, -3);
        }
    }
    EXPECT_EQ(AnimDataTable::Get(702).currentFrame, 0);
}

// Zero has to be handled apart, since a tick cannot be divided by it. The graphic then stays still
// even though it has two frames.
TEST(AnimDataTable, IntervalZeroNeverAnimates) {
    ScopedWorldTables tables;
    AnimDataTable::LoadFromBytes(FileWith(703, {1, 2}, 0, 2, 0, 0).data(), AnimDataTable::kFileSize);
    EXPECT_TRUE(ChangeTicks(703, 20).empty());
}

// Only 64 offsets exist, so a count of 200 is cut to 64, and a current frame outside the count
// goes back to 0. Otherwise a damaged file could make Advance read past the array.
TEST(AnimDataTable, CountsAndCurrentFramesFromTheFileAreClamped) {
    ScopedWorldTables tables;
    std::vector<int8_t> offsets(64);
    for (int i = 0; i < 64; ++i) offsets[i] = static_cast<int8_t>(i);
    AnimDataTable::LoadFromBytes(FileWith(704, offsets, 250, 200, 1, 0).data(), AnimDataTable::kFileSize);
    const AnimDataEntry& e = AnimDataTable::Get(704);
    EXPECT_EQ(e.frameCount, 64);
    EXPECT_EQ(e.currentFrame, 0);
    int8_t inc = 0;
    // At one step per tick, 200 ticks pass the end of the 64 frames three times.
    for (int i = 0; i < 200; ++i) {
        AnimDataTable::Advance(704, animCrap::NextTick(), inc);
        ASSERT_LT(AnimDataTable::Get(704).currentFrame, 64);
    }

    // Frame 9 would fit the array but not the count of 3, so it is the count that limits it.
    AnimDataTable::LoadFromBytes(FileWith(705, {1, 2, 3}, 9, 3, 1, 0).data(), AnimDataTable::kFileSize);
    EXPECT_EQ(AnimDataTable::Get(705).currentFrame, 0);
}

TEST(AnimDataTable, ShortFileKeepsCompleteEntriesAndWarns) {
    ScopedWorldTables tables;
    std::vector<uint8_t> file = FileWith(9, {4, 5}, 0, 2, 3, 1);
    qxtest::ReportCapture capture;
    // Block 1 (entries 8..15): its header and one whole entry and a half.
    const size_t size = AnimDataTable::kBlockSize + 4 + AnimDataTable::kEntrySize + 30;
    EXPECT_FALSE(AnimDataTable::LoadFromBytes(file.data(), size));
    EXPECT_TRUE(capture.contains("AnimDataTable::LoadFromBytes: "));
    EXPECT_EQ(AnimDataTable::Get(8).frameInterval, 0);  // read from the file
    EXPECT_EQ(AnimDataTable::Get(9).frameCount, 0);     // only partly there: initial values
    EXPECT_EQ(AnimDataTable::Get(9).frameInterval, 8);
    // No data at all counts as a short file and returns false.
    EXPECT_FALSE(AnimDataTable::LoadFromBytes(nullptr, 0));
}

TEST(AnimDataTable, VersionPatchesReplaceTheirEntriesWithinLimits) {
    ScopedWorldTables tables;
    mkdata::VerdataWriter verdata;
    mkdata::VerdataWriter::AnimEntry entries[8] = {};
    // Block 2 holds graphics 16 to 23, so index 1 here is graphic 17 and index 2 is graphic 18.
    entries[1].frames[0] = 7;
    entries[1].frames[1] = 8;
    entries[1].frameCount = 2;
    entries[1].frameInterval = 5;
    entries[2].frameCount = 90;  // more than 64 frames
    entries[2].unknown = 200;    // a current frame outside the count
    entries[2].frameInterval = 1;
    verdata.addAnimDataBlock(2, entries);
    const std::vector<uint8_t> bytes = verdata.bytes();
    VersionPatches::loadFrom(bytes.data(), static_cast<int64_t>(bytes.size()));

    // The result counts entries, not blocks: a block replaces all eight, even those left at zero,
    // such as 16.
    EXPECT_EQ(AnimDataTable::ApplyVersionPatches(), 8);
    EXPECT_EQ(AnimDataTable::Get(17).frameCount, 2);
    EXPECT_EQ(AnimDataTable::Get(17).frameInterval, 5);
    EXPECT_EQ(AnimDataTable::Get(17).frameOffsets[1], 8);
    EXPECT_EQ(AnimDataTable::Get(16).frameInterval, 0);  // patched to zero
    EXPECT_EQ(AnimDataTable::Get(24).frameInterval, 8);  // another block: untouched
    EXPECT_EQ(AnimDataTable::Get(18).frameCount, 64);
    EXPECT_EQ(AnimDataTable::Get(18).currentFrame, 0);
    // The patches are global too, and are dropped so that they do not outlive the test.
    VersionPatches::clear();
}

TEST(AnimDataTable, WrittenFountainAnimates) {
    ScopedWorldTables tables;
    const std::vector<uint8_t> file = mkdata::BuildAnimData();
    ASSERT_TRUE(AnimDataTable::LoadFromBytes(file.data(), file.size()));
    const AnimDataEntry& e = AnimDataTable::Get(mkdata::art::kItemFountain);
    EXPECT_EQ(e.frameCount, mkdata::art::kFountainFrames);
    EXPECT_EQ(e.frameInterval, mkdata::kFountainFrameInterval);
    // Only changes are collected. Sixteen ticks give four of them, and the list starts with 1
    // because Advance steps first and then reports the offset.
    std::vector<int8_t> shown;
    for (int i = 0; i < 16; ++i) {
        int8_t inc = 0;
        if (AnimDataTable::Advance(mkdata::art::kItemFountain, animCrap::NextTick(), inc)) shown.push_back(inc);
    }
    EXPECT_EQ(shown, (std::vector<int8_t>{1, 2, 3, 0}));
}

}  // namespace

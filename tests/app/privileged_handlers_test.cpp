// The privileged editing messages and the ids that are only read: an editing client writes
// what the server sends into the install's own data files; every other client, and every
// malformed message, leaves the files and the tables alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/handlers/server_handlers.h"
#include "core/config.h"
#include "core/data_cache.h"
#include "support/install_fixture.h"
#include "core/file_manager.h"
#include "support/net_test_support.h"
#include "net/packet_manager.h"
#include "app/handlers/privileged_handlers.h"
#include "support/report_capture.h"
#include "support/temp_install.h"
#include "world/tile_data.h"

namespace {

using nettest::Bytes;

// The receive path hands a variable message over with bytes 1-2 in host order.
std::vector<uint8_t> Received(std::vector<uint8_t> m) {
    // Low byte first: a message of 1284 bytes (0x0504) gets 04 05. The vector must already hold
    // the id and two placeholder bytes, and its size must be final, since the length is taken from
    // it.
    m[1] = static_cast<uint8_t>(m.size());
    m[2] = static_cast<uint8_t>(m.size() >> 8);
    return m;
}

// Reads raw bytes without skipping whitespace. A file that cannot be opened gives an empty vector,
// not an error.
std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A tile-data group as the server sends it: a header and records in network order, padded
// to the message's 1284 bytes. Record n carries flags 0x01000000 + n, texture/hue 0x100 + n
// and the name "tile<n>".
std::vector<uint8_t> GroupMessage(uint32_t group, size_t groupBytes) {
    Bytes b;
    b.u8(0x41).u16(0).u32(group).u32(0xA1B2C3D4);
    // Groups below 512 are land. A land record is 4 + 2 + 20 = 26 bytes, so a group is 4 + 32 * 26
    // = 836; an item record is 37 bytes, so a group is 4 + 32 * 37 = 1188. The padding below is
    // computed from these two sizes.
    const bool land = group < 512;
    for (uint32_t n = 0; n < 32; ++n) {
        const std::string name = "tile" + std::to_string(n);
        if (land) {
            b.u32(0x01000000 + n).u16(0x100 + n).text(name, 20);
        } else {
            b.u32(0x01000000 + n)
                .u8(7)
                .u8(3)
                .u32(0x20000 + n)
                .u16(0x300 + n)
                .u16(0x100 + n)
                .u16(9)
                .u8(5)
                .text(name, 20);
        }
    }
    b.zeros(kTileDataMessageGroupBytes - (land ? 836 : 1188));
    std::vector<uint8_t> m = b.vec();
    // The 7 bytes are the id, the length and the group number. A smaller groupBytes cuts the data
    // short, and because Received runs afterwards the length word agrees with the cut, so the
    // handler sees a consistent but too short message.
    m.resize(7 + groupBytes);
    return Received(m);
}

// Runs the tile-data handlers against a throwaway install. Each test starts as an ordinary client
// with empty tables, and one that wants to edit sets haveEditServer itself.
class PrivilegedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The 0xEE filler differs from the zeros used as padding, so padding written past the end
        // of a group would show in a comparison.
        install.write("tiledata.mul", std::vector<uint8_t>(TileData::kFileSize, 0xEE));
        FileManager::startup();
        TileData::Clear();
        Config().haveEditServer = false;
    }
    void TearDown() override {
        // The configuration and the tables outlive the fixture, so a flag left on would turn the
        // next test into an editing client.
        Config().haveEditServer = false;
        TileData::Clear();
        FileManager::shutdown();
    }
    // Reads the file from disk again on every call, so comparisons see what was really written and
    // not a cached copy.
    std::vector<uint8_t> TileFile() const { return ReadFile(install.path() / "tiledata.mul"); }

    qxtest::TempInstall install;
};

// Art updates land in the install's art files through the data cache.
class PrivilegedArtTest : public ::testing::Test {
protected:
    void SetUp() override {
        core.smallCache();
        // The install has to be on disk before the core starts on it. A failed assertion here
        // skips the test body, but TearDown still runs.
        ASSERT_TRUE(mkdata::WriteInstall(core.install.str()));
        core.start();
        Config().haveEditServer = false;
    }
    void TearDown() override {
        Config().haveEditServer = false;
        core.stop();
    }
    // The art item as the data cache now serves it, and its extra word.
    std::vector<uint8_t> Art(int32_t id, int32_t* extra = nullptr) const {
        // Copies the bytes out of the cache, so a result taken before an update stays valid for
        // comparison after it. A null item becomes an empty vector, which is how the tests
        // recognise a cleared entry.
        int32_t length = 0, e = 0;
        const uint8_t* p = CDHDCache::GetCacheItem(3, 4, id, &length, &e);
        if (extra) *extra = e;
        return p ? std::vector<uint8_t>(p, p + length) : std::vector<uint8_t>{};
    }
    qxtest::CoreInstall core;
};

TEST_F(PrivilegedTest, AnOrdinaryClientReadsTheGroupIndexAndWritesNothing) {
    const std::vector<uint8_t> before = TileFile();
    const std::vector<uint8_t> msg = GroupMessage(512, kTileDataMessageGroupBytes);
    HandleTileDataUpdate(msg.data());
    EXPECT_EQ(TileFile(), before);
    // Group 512 is the first item group, so its record 0 is item 0. Had the message been applied,
    // the flags would be 0x01000000.
    EXPECT_EQ(GetItemTileData(0).flags, 0u);
}

TEST_F(PrivilegedTest, GroupsOnEitherSideOfTheBoundaryWriteLandAndItems) {
    // Offsets follow the file layout: 512 land groups of 836 bytes fill 0 to 428032, then item
    // groups of 1188 bytes follow. Group 511 starts at 427196 and ends exactly at 428032, where
    // group 512 begins, so an error of one at the boundary hits the wrong table.
    struct Case {
        uint32_t group;
        size_t offset;
        size_t size;
    } cases[] = {{511, 511 * 836, 836}, {512, 428032, 1188}, {0, 0, 836}, {1023, 428032 + 511 * 1188, 1188}};
    Config().haveEditServer = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // Taken afresh for every case, because the groups written by earlier cases stay in the
        // file.
        std::vector<uint8_t> before = TileFile();
        const std::vector<uint8_t> msg = GroupMessage(c.group, kTileDataMessageGroupBytes);
        HandleTileDataUpdate(msg.data());
        const std::vector<uint8_t> after = TileFile();
        // Must hold before the ranges below are compared, since they use the offsets of one vector
        // on the other.
        ASSERT_EQ(after.size(), before.size());
        // Only the group's bytes change, and they are in file (little-endian) order.
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + c.offset, before.begin()));
        EXPECT_TRUE(std::equal(after.begin() + c.offset + c.size, after.end(), before.begin() + c.offset + c.size));
        const uint8_t* g = after.data() + c.offset;
        EXPECT_EQ(g[0], 0xA1);  // the header is written as sent
        EXPECT_EQ(g[4], 0x00);  // first record's flags 0x01000000, low byte first
        EXPECT_EQ(g[7], 0x01);
        if (c.group < 512) {
            // Record 5 of the group: for group 511 this is land tile 511 * 32 + 5 = 16357.
            const int graphic = static_cast<int>(c.group * 32 + 5);
            EXPECT_EQ(GetLandTileData(graphic).flags, 0x01000005u);
            EXPECT_EQ(GetLandTileData(graphic).texture, 0x105);
            EXPECT_STREQ(GetLandTileData(graphic).name, "tile5");
        } else {
            // Item graphics count from zero again, so the 512 land groups are taken off first:
            // group 512 gives item 5.
            const int graphic = static_cast<int>((c.group - 512) * 32 + 5);
            const TileDataItem& r = GetItemTileData(graphic);
            EXPECT_EQ(r.flags, 0x01000005u);
            EXPECT_EQ(r.weight, 7);
            EXPECT_EQ(r.quality, 3);
            // The value needs more than 16 bits, so reading quantity as a word would lose its
            // upper part.
            EXPECT_EQ(r.quantity, 0x20005u);
            EXPECT_EQ(r.animation, 0x305);
            EXPECT_EQ(r.hue, 0x105);
            EXPECT_EQ(r.lightIndex, 9);
            EXPECT_EQ(r.height, 5);
            EXPECT_STREQ(r.name, "tile5");
        }
    }
}

TEST_F(PrivilegedTest, ShortOrOutOfRangeGroupsAreDroppedWithAReport) {
    Config().haveEditServer = true;
    const std::vector<uint8_t> before = TileFile();
    // In order: one byte short of the full block, although a land group itself needs only 836
    // bytes; an item group with only a land group's bytes; the number just past the last group,
    // 1023; and a group number with no data at all.
    struct Case {
        uint32_t group;
        size_t bytes;
    } cases[] = {{0, kTileDataMessageGroupBytes - 1}, {600, 836}, {1024, kTileDataMessageGroupBytes}, {7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // A new capture for each case, so a report from an earlier one cannot satisfy this check.
        qxtest::ReportCapture reports;
        const std::vector<uint8_t> msg = GroupMessage(c.group, c.bytes);
        HandleTileDataUpdate(msg.data());
        EXPECT_TRUE(reports.contains("HandleTileDataUpdate"));
    }
    qxtest::ReportCapture reports;
    // Ends after two of the four bytes of the group number, so not even the index can be read.
    const std::vector<uint8_t> noGroup = Received({0x41, 0, 0, 0, 1});
    HandleTileDataUpdate(noGroup.data());
    EXPECT_TRUE(reports.contains("HandleTileDataUpdate"));
    EXPECT_EQ(TileFile(), before);
    EXPECT_EQ(GetLandTileData(0).flags, 0u);
}

TEST_F(PrivilegedTest, AReadOnlyTileDataFileIsReportedAndTheTablesStay) {
    Config().haveEditServer = true;
    std::filesystem::permissions(install.path() / "tiledata.mul", std::filesystem::perms::owner_read);
    qxtest::ReportCapture reports;
    const std::vector<uint8_t> msg = GroupMessage(3, kTileDataMessageGroupBytes);
    HandleTileDataUpdate(msg.data());
    // Restored before the checks, so the file is writable again whatever they find.
    std::filesystem::permissions(install.path() / "tiledata.mul", std::filesystem::perms::owner_all);
    // Root ignores the permission bits and can still open the file, so the failure can only be
    // expected for other users.
    if (::geteuid() != 0) {
        EXPECT_TRUE(reports.contains("cannot open 'tiledata.mul'"));
        // Tile 96 is the first record of group 3. The table must not take a change that the file
        // did not, or the two would disagree.
        EXPECT_EQ(GetLandTileData(3 * 32).flags, 0u);
    }
}

TEST_F(PrivilegedArtTest, ArtUpdatesPassOnlyInPrivilegedModeAndOnlyWithUsableBytes) {
    // Land art (ids below 0x4000) is 2048 bytes of pixels.
    const std::vector<uint8_t> landBefore = Art(0x10), clearedBefore = Art(9);
    // If the entry were empty from the start, the later check that it was cleared would prove
    // nothing.
    ASSERT_FALSE(clearedBefore.empty());
    Bytes land;
    // Header of an art update: art id, extra word 77, then the byte count. With the id and length
    // this makes 1 + 2 + 4 + 4 + 4 = 15 bytes, which is why the pixels are compared from offset 15
    // below.
    land.u8(0x42).u16(0).u32(0x10).u32(77).u32(2048);
    for (int i = 0; i < 2048; ++i) land.u8(static_cast<uint8_t>(i * 7));
    const std::vector<uint8_t> landMsg = Received(land.vec());
    // First sent as an ordinary client; the same bytes are sent again with the flag on, so only
    // the mode differs.
    HandleArtUpdate(landMsg.data());
    EXPECT_EQ(Art(0x10), landBefore);

    Config().haveEditServer = true;
    HandleArtUpdate(landMsg.data());
    int32_t extra = 0;
    const std::vector<uint8_t> stored = Art(0x10, &extra);
    EXPECT_EQ(stored, std::vector<uint8_t>(landMsg.begin() + 15, landMsg.end()));
    EXPECT_EQ(extra, 77);

    // A cleared entry carries no bytes.
    const std::vector<uint8_t> cleared = Received(Bytes().u8(0x42).u16(0).u32(9).u32(1).u32(0xFFFFFFFF).vec());
    // The byte count 0xFFFFFFFF marks the entry as cleared, and from then on the cache serves
    // nothing for it.
    HandleArtUpdate(cleared.data());
    EXPECT_TRUE(Art(9).empty());

    // An id past the art table, a length beyond the bytes, bytes that are not art.
    const std::vector<std::vector<uint8_t>> bad = {
        Received(Bytes().u8(0x42).u16(0).u32(0x10000).u32(0).u32(2048).zeros(2048).vec()),
        Received(Bytes().u8(0x42).u16(0).u32(0x10).u32(0).u32(4096).zeros(2048).vec()),
        Received(Bytes().u8(0x42).u16(0).u32(0x10).u32(0).u32(100).zeros(100).vec()),
        Received(Bytes().u8(0x42).u16(0).u32(0x5000).u32(0).u32(16).u32(0xFFFF).zeros(12).vec()),
        Received(Bytes().u8(0x42).u16(0).u32(0x10).u32(0).vec()),
    };
    // The list above also holds a land tile of 100 bytes instead of 2048, and a message that ends
    // before its byte count. Id 0x5000 lies above the land range, so that case goes through the
    // item checks and needs its own copy to compare with.
    const std::vector<uint8_t> item5000 = Art(0x5000);
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        qxtest::ReportCapture reports;
        HandleArtUpdate(bad[i].data());
        // Compared with the accepted update, not with the original art, because that update is
        // still in place.
        EXPECT_EQ(Art(0x10), stored);
        EXPECT_EQ(Art(0x5000), item5000);
        EXPECT_FALSE(reports.reports().empty());
    }
}

TEST_F(PrivilegedTest, MultiAndVersionedDataAreBoundedAndFailedWritesReported) {
    Config().haveEditServer = true;
    struct Case {
        std::vector<uint8_t> msg;
        const char* report;
    } cases[] = {
        // Records that are not whole, and more than the cap.
        {Received(Bytes().u8(0x92).u16(0).u32(1).u32(0).zeros(13).vec()), "HandleMultiDataUpdate"},
        {Received(Bytes().u8(0x92).u16(0).u32(1).u32(0).zeros(kMaxMultiRecordBytes + 12).vec()),
         "HandleMultiDataUpdate"},
        // Versioned data past its cap, and a write the (unstarted) data cache refuses.
        {Received(Bytes().u8(0x94).u16(0).u8(1).u32(0).zeros(kMaxVersionedDataBytes + 1).vec()),
         "HandleVersionedDataUpdate"},
        {Received(Bytes().u8(0x94).u16(0).u8(1).u32(0).zeros(10).vec()), "was not stored"},
        {Received(Bytes().u8(0x94).u16(0).u8(1).vec()), "HandleVersionedDataUpdate"},
    };
    // The handlers are fetched from the manager's table by message id, so the manager must be
    // started and the handlers registered before the first lookup.
    PacketManager::startup();
    RegisterServerMessageHandlers();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        qxtest::ReportCapture reports;
        // Going through the table also checks that each id is registered to the handler whose name
        // the report carries.
        PacketManager::GetEntry(cases[i].msg[0]).handler(cases[i].msg.data());
        EXPECT_TRUE(reports.contains(cases[i].report));
    }
    // An ordinary client is silent about all of them (only the short one is malformed).
    Config().haveEditServer = false;
    // Stops one short of the end to leave out the truncated message. The same inputs that were
    // reported above must now pass without a word.
    for (size_t i = 0; i + 1 < std::size(cases); ++i) {
        qxtest::ReportCapture reports;
        PacketManager::GetEntry(cases[i].msg[0]).handler(cases[i].msg.data());
        EXPECT_TRUE(reports.reports().empty()) << i;
    }
    PacketManager::shutdown();
}

TEST_F(PrivilegedTest, EachReadOnlyIdIsHandledAndChangesNothing) {
    struct Case {
        uint8_t id;
        // The id byte is not counted here, so the registered length must be one more: 37 for 0x3E.
        size_t payload;  // bytes after the header
    } cases[] = {{0x3E, 36}, {0x40, 200}, {0x43, 552}, {0x44, 712}, {0x45, 4}, {0x57, 109},
                 {0x5C, 1},  {0x6A, 2},   {0xBB, 8},   {0xC9, 5},   {0xCA, 5}};
    PacketManager::startup();
    RegisterServerMessageHandlers();
    Config().haveEditServer = true;  // even an editing client only reads these
    const std::vector<uint8_t> before = TileFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const PacketManager::Entry& e = PacketManager::GetEntry(c.id);
        ASSERT_NE(e.handler, nullptr);
        ASSERT_EQ(e.lengthRule, c.payload + 1);
        // Filled with a nonzero byte, so the handlers are given content in every field and not
        // just zeros.
        std::vector<uint8_t> msg(c.payload + 1, 0x5A);
        msg[0] = c.id;
        qxtest::ReportCapture reports;
        e.handler(msg.data());
        EXPECT_TRUE(reports.reports().empty());
    }
    // The two variable ones: whole, and with records that do not fit.
    const std::vector<uint8_t> twoBytes = Received({0x69, 0, 0, 1, 2});
    // The second word is the record count. Two records fit in the 14 bytes that follow; the next
    // message claims three with the same bytes, and the last claims 0xFFFFFFFF, where a size
    // multiplied in 32 bits could wrap to a small number.
    const std::vector<uint8_t> records = Received(Bytes().u8(0x3F).u16(0).u32(1).u32(2).u32(3).zeros(14).vec());
    const std::vector<uint8_t> tooMany = Received(Bytes().u8(0x3F).u16(0).u32(1).u32(3).u32(3).zeros(14).vec());
    const std::vector<uint8_t> huge = Received(Bytes().u8(0x3F).u16(0).u32(1).u32(0xFFFFFFFF).u32(3).vec());
    {
        qxtest::ReportCapture reports;
        PacketManager::GetEntry(0x69).handler(twoBytes.data());
        PacketManager::GetEntry(0x3F).handler(records.data());
        EXPECT_TRUE(reports.reports().empty());
    }
    for (const auto* m : {&tooMany, &huge}) {
        qxtest::ReportCapture reports;
        PacketManager::GetEntry(0x3F).handler(m->data());
        EXPECT_TRUE(reports.contains("HandlePrivileged3F"));
    }
    // One byte after the header where the handler needs two.
    const std::vector<uint8_t> shortTwo = Received({0x69, 0, 0, 1});
    qxtest::ReportCapture reports;
    PacketManager::GetEntry(0x69).handler(shortTwo.data());
    EXPECT_TRUE(reports.contains("IgnoreTwoBytes"));
    // Checked once at the end, so it covers every message sent in this test.
    EXPECT_EQ(TileFile(), before);
    PacketManager::shutdown();
}

}  // namespace

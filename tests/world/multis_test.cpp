// Multis: component lists built from the install's multi data, their placement through the
// object manager's updates, the multi cache with its file, and the custom house message.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/handlers/server_handlers.h"
#include "app/app.h"
#include "core/config.h"
#include "support/install_fixture.h"
#include "core/option_tables.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/multi_ids.h"
#include "world/multi_preview.h"
#include "app/handlers/custom_house_handler.h"
#include "app/handlers/multi_data_handler.h"
#include "net/message_length_table.h"
#include "net/packet_manager.h"
#include "net/world_object_messages.h"
#include "support/objmgr_fixture.h"
#include "support/queued_messages.h"
#include "support/report_capture.h"
#include "testshard/shard_multis.h"
#include "world/house_design_grid.h"
#include "world/multi_cache.h"
#include "world/multis.h"
#include "world/targeting.h"

namespace {

using objmgrtest::kCentre;
using objmgrtest::kWall;

constexpr uint16_t kHouse = 1;       // records of flags 0, 1 and 2
constexpr uint16_t kSingle = 2;      // the multi object's record only
constexpr uint16_t kAbsent = 3;      // no data
constexpr uint16_t kPart = 0x0e05;   // the fixture's wall
constexpr uint16_t kOther = 0x0e00;  // the fixture's plain item
// The serial's top byte is 0x40. The byte strings built by hand further down spell it out as 0x40,
// 0, 0x09, 0, so changing this value means changing the expected request in the house revision
// test too.
constexpr uint32_t kHouseSerial = 0x40000900;

// Appends one record of 12 bytes: four 16-bit fields and 32-bit flags. The casts keep the bit
// pattern of negative offsets, so an x of -1 is written as 0xffff and has to be read back as
// signed.
void Record(std::vector<uint8_t>& out, uint16_t graphic, int16_t x, int16_t y, int16_t z, uint32_t flags) {
    mkdata::PutU16(out, graphic);
    mkdata::PutU16(out, static_cast<uint16_t>(x));
    mkdata::PutU16(out, static_cast<uint16_t>(y));
    mkdata::PutU16(out, static_cast<uint16_t>(z));
    mkdata::PutU32(out, flags);
}

// Gives the tests an object manager running on an install whose multi files hold just two multis.
// Tests place multis through Multi(), look at the result through Parts(), and share the multi
// cache and the options, which are global and therefore reset around each test.
class MultiTest : public objmgrtest::ObjMgrTest {
protected:
    // The order matters: the multi files and placeholders are written first, then the install is
    // started on them, and only then does the base fixture set up the world. In both multis the
    // first record describes the multi object itself, whose graphic replaces the one the item
    // arrived with.
    void SetUp() override {
        std::vector<uint8_t> house, single;
        Record(house, 0x77, 0, 0, 0, 0);  // the house object itself
        Record(house, kPart, -1, -1, 0, 1);
        Record(house, kPart, 1, -1, 0, 1);
        Record(house, kPart, 3, 2, 5, 1);    // the farthest: extent 3
        Record(house, kOther, -5, 0, 0, 0);  // flags 0: no part
        Record(house, kOther, 0, 6, 0, 2);   // flags 2: no part
        Record(single, 0x55, 0, 0, 0, 0);
        // kAbsent is never set in the writer, which is what makes it an id without data.
        mkdata::IdxMulWriter multis(8);
        multis.set(kHouse, house);
        multis.set(kSingle, single);
        ASSERT_TRUE(multis.write(install.install.str() + "/multi.idx", install.install.str() + "/multi.mul"));
        ASSERT_TRUE(mkdata::WritePlaceholders(install.install.str()));
        install.start();
        ObjMgrTest::SetUp();
        CMultiCache::Clear();
        // Large enough that the tests inserting a handful of entries never evict one. The eviction
        // test sets its own limits.
        Options().houseCacheSize = 300;
    }
    // Undoes SetUp in reverse: the world goes while the install is still running, then the cache,
    // and the install last.
    void TearDown() override {
        ObjMgrTest::TearDown();
        CMultiCache::Clear();
        install.stop();
    }
    // Sends an item update whose graphic is 0x4000 plus the multi id, so kHouse arrives as 0x4001.
    // The serial defaults to the same value, so a second call updates the existing object instead
    // of making another. Tests that want two multis at once must pass a different serial.
    CDynamicObj* Multi(uint16_t id, int32_t x = kCentre + 2, int32_t y = kCentre + 2, int8_t z = 0,
                       uint32_t serial = kHouseSerial) {
        return Item(serial, static_cast<uint16_t>(0x4000 + id), x, y, z);
    }
    // Returns the parts in list order, or nothing when the object has no multi data. The pointers
    // are borrowed from the list, so comparing two results shows whether the very same part
    // objects are still there.
    static std::vector<CObj*> Parts(const CDynamicObj* multi) {
        std::vector<CObj*> out;
        if (multi->multiData)
            for (auto* n = multi->multiData->head; n; n = n->next) out.push_back(n->part);
        return out;
    }

    qxtest::CoreInstall install;
};

// Of the six records the first gives the house its graphic, three become parts and two are left
// out. The extent is the largest offset of a part on either axis, here max(3, 2) = 3. Had the two
// records left out counted, their offsets of -5 and 6 would have raised it.
TEST_F(MultiTest, OnlyRecordsOfFlagsOneBecomePartsAndTheFarthestSetsTheExtent) {
    CDynamicObj* house = Multi(kHouse);
    ASSERT_NE(house, nullptr);
    ASSERT_NE(house->multiData, nullptr);
    EXPECT_EQ(house->multiData->multiId, kHouse);
    EXPECT_EQ(house->graphic, 0x77);  // the first record is the object itself
    EXPECT_EQ(house->multiData->extent, 3);
    EXPECT_EQ(house->multiData->placed, 1);
    const std::vector<CObj*> parts = Parts(house);
    ASSERT_EQ(parts.size(), 3u);
    // Offsets in the order of the records. A part's world position is the house's position plus
    // its offset, so the first one stands at kCentre + 1 on both axes.
    const int16_t at[3][3] = {{-1, -1, 0}, {1, -1, 0}, {3, 2, 5}};
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[i]->graphic, kPart);
        EXPECT_TRUE(parts[i]->IsMultiComponent());
        EXPECT_FALSE(parts[i]->detached);
        EXPECT_EQ(parts[i]->x, kCentre + 2 + at[i][0]);
        EXPECT_EQ(parts[i]->y, kCentre + 2 + at[i][1]);
        EXPECT_EQ(parts[i]->z, at[i][2]);
    }
    // The world keeps its own count of components across multis. It must agree with the house's
    // list, because later tests use it to notice parts left behind.
    EXPECT_EQ(WorldLists::multiComponents.count, 3);
    EXPECT_FALSE(house->IsReleasedOnFlush());
}

// Tells two empty cases apart: a multi with only its own record still gets a list, with a null
// head and extent 0, while an id without data gets no list at all. Code that walks the parts has
// to check multiData before head.
TEST_F(MultiTest, AOneRecordMultiHasNoPartsAndAMissingOneOnlyMoves) {
    CDynamicObj* single = Multi(kSingle);
    ASSERT_NE(single->multiData, nullptr);
    EXPECT_EQ(single->graphic, 0x55);
    EXPECT_EQ(single->multiData->head, nullptr);
    EXPECT_EQ(single->multiData->extent, 0);

    // A new serial keeps this from turning into an update of the first multi. The object is still
    // created and placed on the map although its id has no records.
    CDynamicObj* absent = Multi(kAbsent, kCentre - 3, kCentre, 0, kHouseSerial + 1);
    ASSERT_NE(absent, nullptr);
    EXPECT_EQ(absent->multiData, nullptr);
    EXPECT_FALSE(absent->detached);
    EXPECT_EQ(absent->x, kCentre - 3);
}

// The extent is added to the range asked for, so a range of 1 reaches 4 tiles from the house's own
// point and the fifth tile is outside. Without it a large house would drop out of range while its
// walls are still near.
TEST_F(MultiTest, TheExtentWidensTheRangeTests) {
    CDynamicObj* house = Multi(kHouse);
    EXPECT_TRUE(house->IsWithinRangeOf(1, kCentre + 2 + 4, kCentre + 2));  // 4 <= 1 + 3
    EXPECT_FALSE(house->IsWithinRangeOf(1, kCentre + 2 + 5, kCentre + 2));
}

// Compares part pointers from before and after, so a rebuild giving equal parts at equal places
// would still fail.
TEST_F(MultiTest, AnUpdateAtTheSamePointLeavesThePartsAndAMoveTakesThemAlong) {
    CDynamicObj* house = Multi(kHouse);
    const std::vector<CObj*> before = Parts(house);
    Multi(kHouse);
    EXPECT_EQ(Parts(house), before);  // the same parts, not rebuilt
    // The house goes to (kCentre + 4, kCentre + 1, 2). The first part, at offset (-1, -1, 0), must
    // follow to (kCentre + 3, kCentre, 2).
    Multi(kHouse, kCentre + 4, kCentre + 1, 2);
    EXPECT_EQ(Parts(house), before);
    EXPECT_EQ(before[0]->x, kCentre + 3);
    EXPECT_EQ(before[0]->y, kCentre);
    EXPECT_EQ(before[0]->z, 2);
    // Another multi id rebuilds the list.
    Multi(kSingle, kCentre + 4, kCentre + 1, 2);
    // The pointers in before are not used from here on, since the rebuild has taken the old parts
    // out of the world's component count.
    EXPECT_EQ(house->multiData->multiId, kSingle);
    EXPECT_EQ(house->multiData->head, nullptr);
    EXPECT_EQ(WorldLists::multiComponents.count, 0);
}

// The argument orders differ: Find takes x, y, z and then the graphic, while RemoveComponent takes
// a cache component, which is graphic, hue, x, y, z. Swapping them compiles without complaint.
TEST_F(MultiTest, ListEditsFindAndRemoveByOffsetsGraphicAndHue) {
    CDynamicObj* house = Multi(kHouse);
    CMultiCompList* list = house->multiData;
    EXPECT_NE(list->Find(1, -1, 0, kPart), nullptr);
    EXPECT_EQ(list->Find(1, -1, 0, kOther), nullptr);
    // A removal must match in all five fields. These two attempts differ from an existing part in
    // one field each, return false and leave the count at 3.
    EXPECT_FALSE(list->RemoveComponent({kPart, 5, 1, -1, 0}));  // wrong hue
    EXPECT_FALSE(list->RemoveComponent({kPart, 0, 1, -1, 1}));  // wrong z
    EXPECT_EQ(list->Count(), 3);
    EXPECT_TRUE(list->RemoveComponent({kPart, 0, 1, -1, 0}));
    EXPECT_EQ(list->Count(), 2);
    // RemoveAt goes by offsets alone and takes neither graphic nor hue. The world's component
    // count has to fall along with the list's own.
    list->RemoveAt(-1, -1, 0);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(WorldLists::multiComponents.count, 1);
}

TEST_F(MultiTest, TheDesignGridTakesThePartsAfresh) {
    CDynamicObj* house = Multi(kHouse);
    ASSERT_NE(house->multiData, nullptr);
    // The grid spans the house's parts; only parts 7 or more above the house have cells.
    CHouseDesignGrid grid(house->x, house->y, house->z, house->x - 1, house->x + 3, house->y - 1, house->y + 3, 3);
    // Planted at a place where the house has no part. Only a copy that empties the grid first can
    // make it disappear; one that merely wrote the parts over the old cells would leave it.
    grid.SetCell(2, 2, 7, 0x1234);  // left from an earlier design: gone after the copy
    int32_t extent = 0;
    // The house from the install has no part at height 7 or above, so one is added at offset (1,
    // -1, 7) to give the copy something that has a cell.
    MzoroVanager::AddComponent(house, 1, -1, 7, kPart, &extent, false, 1, 0);
    house->multiData->CopyToDesignGrid(grid);
    // Looks a cell up by offsets from the house and tells three results apart: -1 when there is no
    // such cell, 0 when the cell is empty, otherwise the graphic. A piece may sit in the floor or
    // the object slot, so the larger of the two is taken.
    auto pieceAt = [&](int32_t x, int32_t y, int32_t z) {
        const DesignGridCell* c = grid.WorldToCell(x, y, z, true);
        return c ? std::max(c->floorGraphic, c->objectGraphic) : -1;
    };
    // The 0 shows that the cell exists and has been emptied; a place outside the grid would have
    // given -1.
    EXPECT_EQ(pieceAt(2, 2, 7), 0);
    EXPECT_EQ(pieceAt(1, -1, 7), kPart);
    EXPECT_EQ(grid.WorldToCell(-1, -1, 0, true), nullptr) << "the foundation level has no cells";
    // A removed part leaves the grid at the next copy.
    house->multiData->RemoveAt(1, -1, 7);
    // The grid does not follow edits of the list by itself in this test; it is brought up to date
    // by copying again.
    house->multiData->CopyToDesignGrid(grid);
    EXPECT_EQ(pieceAt(1, -1, 7), 0);
}

// Clearing must release parts through the multi that owns them as well as through the map. A part
// that stands on no tile would be missed by a walk over the map alone, and one found both ways
// must not be released a second time.
TEST_F(MultiTest, TheWorldClearReleasesPlacedAndStrayPartsOnce) {
    CDynamicObj* house = Multi(kHouse);
    Parts(house)[1]->Unlink();  // one part stands nowhere
    // A second house, under its own serial and away from the first, so that the clear has more
    // than one component list to take apart.
    Multi(kHouse, kCentre - 4, kCentre - 4, 0, kHouseSerial + 1);
    CObjectManager::ClearWorld();
    // The house pointer is no longer valid after the clear, so the object is looked up by serial
    // instead.
    EXPECT_EQ(CObjectManager::FindObject(kHouseSerial), nullptr);
    EXPECT_EQ(WorldLists::multiComponents.count, 0);
    // Nothing is left over for the sanitizer's leak check, and nothing freed twice.
}

// The wire holds one full record of 12 bytes and a single byte more. The fields are turned to host
// order one by one according to their width: 0xff 0xfe becomes -2, 0x00 0x14 becomes 20, and the
// four flag bytes become 1. The result has the same length as the input, and the byte too short
// for a record is carried over as it is.
TEST(MultiRecords, ServerRecordsTurnFromBigEndianAndAShortTailStays) {
    const std::vector<uint8_t> wire = {0x12, 0x34, 0xff, 0xfe, 0x00, 0x03, 0x00, 0x14, 0x00, 0x00, 0x00, 0x01, 0xaa};
    const std::vector<uint8_t> host = MzoroVanager::ConvertMultiRecords(wire.data(), wire.size());
    ASSERT_EQ(host.size(), wire.size());
    const MultiComponent r = MzoroVanager::ReadRecord(host.data(), 0);
    EXPECT_EQ(r.graphic, 0x1234);
    EXPECT_EQ(r.x, -2);
    EXPECT_EQ(r.y, 3);
    EXPECT_EQ(r.z, 20);
    EXPECT_EQ(r.flags, 1u);
    EXPECT_EQ(host.back(), 0xaa);
}

// ---- the multi cache ----

CMultiCacheEntry Entry(uint32_t serial, int32_t uses, int16_t x = kCentre + 2, int16_t y = kCentre + 2) {
    // Builds an entry with two components, the house object itself with graphic 1 and one part at
    // offset (1, 1, 0). The default point is the one Multi() uses by default, which matters
    // because lookups compare the entry's point with where the multi stands.
    CMultiCacheEntry e;
    e.serial = serial;
    e.useCount = uses;
    e.x = x;
    e.y = y;
    e.components = {{1, 0, 0, 0, 0}, {kPart, 0, 1, 1, 0}};
    return e;
}

// Lists the serials from front to back, which is from the most recently used to the least.
std::vector<uint32_t> Serials() {
    std::vector<uint32_t> out;
    for (const CMultiCacheEntry& e : CMultiCache::Entries()) out.push_back(e.serial);
    return out;
}

// Serials are numbered from 1 in order of insertion. In the first case the cache holds 6, 5, 4, 3,
// 2, 1 from the front with uses 9, 5, 1, 4, 1, 3. Serial 6 is spared, 4 and 2 tie at one use, and
// 2 lies nearer the end, so it goes and 6, 5, 4, 3, 1 stay.
TEST_F(MultiTest, EvictionSparesTheMostRecentTenthAndTakesTheLeastUsed) {
    struct Case {
        int32_t size;
        std::vector<int32_t> uses;  // inserted in order, so the last is at the front
        std::vector<uint32_t> left;
    };
    const Case cases[] = {
        // size 5: one spared (0.5 raised to 1); the least used of the rest goes, the later on a tie.
        {5, {3, 1, 4, 1, 5, 9}, {6, 5, 4, 3, 1}},
        {5, {2, 2, 2, 2, 2, 2}, {6, 5, 4, 3, 2}},
        // the newest entry is spared even when it is used least.
        {5, {5, 5, 5, 5, 5, 1}, {6, 5, 4, 3, 2}},
    };
    for (const Case& c : cases) {
        CMultiCache::Clear();
        Options().houseCacheSize = c.size;
        // The limit is set before the inserts because Insert itself evicts: the sixth entry pushes
        // one out without a call to Trim.
        for (size_t i = 0; i < c.uses.size(); ++i) CMultiCache::Insert(Entry(static_cast<uint32_t>(i + 1), c.uses[i]));
        EXPECT_EQ(Serials(), c.left);
    }
    // Size 300 spares 30.
    CMultiCache::Clear();
    Options().houseCacheSize = 300;
    // Serial 300 has no uses at all, but when 301 arrives it is second from the front and so
    // within the 30 spared. The others compared all have 40 uses, and serial 1 is the last of
    // them.
    for (uint32_t s = 1; s <= 301; ++s) CMultiCache::Insert(Entry(s, s == 300 ? 0 : 40));
    EXPECT_EQ(CMultiCache::Size(), 300);
    const std::vector<uint32_t> left = Serials();
    EXPECT_EQ(std::count(left.begin(), left.end(), 300u), 1);        // among the 30 spared
    EXPECT_EQ(std::find(left.begin(), left.end(), 1u), left.end());  // the later of the equal 40s
    Options().houseCacheSize = 2;
    // No insert follows the lower limit, so Trim is what brings the cache down, here by 298
    // entries in one call.
    CMultiCache::Trim();
    EXPECT_EQ(CMultiCache::Size(), 2);
}

// An entry is looked up by serial together with the point where the multi stands now. A house that
// was moved therefore does not pick up a design stored for its old place.
TEST_F(MultiTest, AnEntryIsFoundOnlyWhileTheMultiStandsWhereItWas) {
    Multi(kHouse);
    CMultiCache::Insert(Entry(kHouseSerial, 49));
    // Inserted second, so it starts at the front. No object with this serial is in the world, yet
    // the entry stays in the cache until the end.
    CMultiCache::Insert(Entry(7, 1));
    CMultiCacheEntry* e = CMultiCache::Find(kHouseSerial);
    ASSERT_NE(e, nullptr);
    // Finding counts as a use: 49 rises to 50, and the next lookup leaves it there.
    EXPECT_EQ(e->useCount, 50);
    EXPECT_EQ(CMultiCache::Find(kHouseSerial)->useCount, 50);  // capped
    // Finding also moves the entry to the front, ahead of serial 7, which protects it from
    // eviction.
    EXPECT_EQ(Serials().front(), kHouseSerial);
    Multi(kHouse, kCentre + 3, kCentre + 2);
    EXPECT_EQ(CMultiCache::Find(kHouseSerial), nullptr);
    CMultiCache::Remove(kHouseSerial);  // keyed by the new point: nothing there
    EXPECT_EQ(CMultiCache::Size(), 2);
    // Back at its first point the house matches the stored entry again, and now Remove takes
    // effect.
    Multi(kHouse);
    CMultiCache::Remove(kHouseSerial);
    EXPECT_EQ(Serials(), std::vector<uint32_t>{7});
}

// The entry's first component sets the house's own graphic; the rest replace the parts that came
// from the install. The three old parts have to leave the world's count, which ends at 2 and not
// 5.
TEST_F(MultiTest, ApplyingAnEntryRebuildsThePartsWithTheirHues) {
    CDynamicObj* house = Multi(kHouse);
    CMultiCacheEntry e = Entry(kHouseSerial, 1);
    e.components = {{0x66, 3, 0, 0, 0}, {kPart, 0x21, 2, 0, 7}, {kOther, 0, 0, 2, 0}};
    CMultiCache::Insert(e);
    CMultiCache::Apply(kHouseSerial);
    EXPECT_EQ(house->graphic, 0x66);
    EXPECT_EQ(house->multiData->multiId, kHouse);  // kept through the rebuild
    // The extent is worked out afresh from the new parts, at (2, 0) and (0, 2), so it falls from 3
    // to 2.
    EXPECT_EQ(house->multiData->extent, 2);
    const std::vector<CObj*> parts = Parts(house);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->hue, 0x21);
    EXPECT_EQ(parts[0]->x, kCentre + 4);
    EXPECT_EQ(parts[0]->z, 7);
    EXPECT_FALSE(parts[1]->detached);
    EXPECT_EQ(WorldLists::multiComponents.count, 2);

    // A successful edit raises the entry's revision by one; a removal that matches nothing must
    // leave it alone. After this pair the revision is 1 and the three components have become four.
    EXPECT_TRUE(CMultiCache::AddComponent(kHouseSerial, {kWall, 0, 1, 1, 0}));
    EXPECT_FALSE(CMultiCache::RemoveComponent(kHouseSerial, {kWall, 9, 1, 1, 0}));  // no match: unchanged
    const CMultiCacheEntry* now = CMultiCache::Find(kHouseSerial);
    EXPECT_EQ(now->revision, 1);
    EXPECT_EQ(now->components.size(), 4u);
    EXPECT_TRUE(CMultiCache::RemoveComponent(kHouseSerial, {kPart, 0x21, 2, 0, 7}));
    // The entry is looked up again after the edit and the older pointer is not reused. Keep it so,
    // as lookups and edits work on the cache's own storage.
    now = CMultiCache::Find(kHouseSerial);
    EXPECT_EQ(now->revision, 2);
    ASSERT_EQ(now->components.size(), 3u);
    EXPECT_EQ(now->components[1].graphic, kOther);  // order of the others kept
    EXPECT_EQ(now->components[2].graphic, kWall);
}

// Saving changes the cache as well as producing text: it lowers the use counts in memory, which is
// why the second save differs from the first. Houses not seen for many sessions thus become
// candidates for eviction.
TEST_F(MultiTest, TheCacheFileRoundTripsAndEachSaveLowersTheUseCounts) {
    CMultiCacheEntry a = Entry(0x40000010, 3, -4, 1000);
    a.revision = 12;
    a.components = {{1, 0, 0, 0, 0}, {0x3fff, 0x8123, -7, 8, -20}};
    CMultiCache::Insert(Entry(0x40000011, 1));
    // Inserted last, so it is at the front of the cache and comes first in the file.
    CMultiCache::Insert(a);
    const std::string first = CMultiCache::SaveToText();
    EXPECT_EQ(first.substr(0, 7), " ver 5\n");
    // An entry line begins with serial, revision, number of components, x and y, and ends with the
    // use count. Component lines follow with graphic, hue, x, y and z. All numbers are decimal and
    // separated by tabs: 0x40000010 is 1073741840 and 0x8123 is 33059. The use count of 3 is
    // already written as 2.
    EXPECT_NE(first.find("1073741840\t12\t2\t-4\t1000\t0\t2\n1\t0\t0\t0\t0\n16383\t33059\t-7\t8\t-20\n"),
              std::string::npos);
    const std::string second = CMultiCache::SaveToText();
    EXPECT_NE(second.find("1073741840\t12\t2\t-4\t1000\t0\t1\n"), std::string::npos);
    EXPECT_NE(second.find("1073741841\t0\t2\t102\t102\t0\t1\n"), std::string::npos);  // stops at 1

    // Loading replaces what the cache holds, so there are two entries and not four. The use count
    // is 2 again, as in the first text, although the second save had brought it down to 1.
    CMultiCache::LoadFromText(first);
    ASSERT_EQ(CMultiCache::Size(), 2);
    const CMultiCacheEntry& back = CMultiCache::Entries().front();  // the file's order
    EXPECT_EQ(back.serial, 0x40000010u);
    EXPECT_EQ(back.revision, 12);
    EXPECT_EQ(back.useCount, 2);
    EXPECT_EQ(back.x, -4);
    EXPECT_EQ(back.y, 1000);
    ASSERT_EQ(back.components.size(), 2u);
    EXPECT_EQ(back.components[1], (MultiCacheComponent{0x3fff, 0x8123, -7, 8, -20}));
}

TEST_F(MultiTest, BadCacheFilesLoadWhatIsSound) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<uint32_t> serials;
        // Checked only for cases that leave an entry; in the others the value is a filler.
        int32_t firstUses;
    };
    // The version line is optional, but a different version rejects the whole text. A missing use
    // count reads as 1, one above 50 is cut to 50 and a negative one drops the entry. Component
    // counts that are zero, negative or absurdly large drop it too, as does a text that ends
    // before the promised components. Lines that do not parse are skipped even between an entry
    // and its components, and a serial too large for 32 bits becomes 0xffffffff.
    const Case cases[] = {
        {"old version", " ver 4\n1\t0\t1\t0\t0\t0\t1\n1\t0\t0\t0\t0\n", {}, 0},
        {"no version line", "5\t0\t1\t0\t0\t0\t3\n1\t0\t0\t0\t0\n", {5}, 3},
        {"use count missing", " ver 5\n5\t0\t1\t0\t0\t0\n1\t0\t0\t0\t0\n", {5}, 1},
        {"use count capped", " ver 5\n5\t0\t1\t0\t0\t0\t9999\n1\t0\t0\t0\t0\n", {5}, 50},
        {"negative use count refused", " ver 5\n5\t0\t1\t0\t0\t0\t-3\n1\t0\t0\t0\t0\n", {}, 0},
        {"zero and negative counts", " ver 5\n5\t0\t0\t0\t0\t0\t1\n6\t0\t-2\t0\t0\t0\t1\n", {}, 0},
        {"huge count", " ver 5\n5\t0\t2000000000\t0\t0\t0\t1\n1\t0\t0\t0\t0\n", {}, 0},
        {"garbage and blank lines skipped",
         " ver 5\r\n\r\nhello\n7\t1\t2\t0\t0\t0\t2\nx y\n\n1\t0\t0\t0\t0\n2\t0\t1\t1\t0\n",
         {7},
         2},
        {"file ends inside an entry", " ver 5\n8\t0\t3\t0\t0\t0\t1\n1\t0\t0\t0\t0\n", {}, 0},
        {"overlong numbers", " ver 5\n99999999999999999999999\t0\t1\t0\t0\t0\t1\n1\t0\t0\t0\t0\n", {0xffffffffu}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cache is not cleared between cases. Those expecting nothing therefore also show that
        // a text without a usable entry empties the cache.
        CMultiCache::LoadFromText(c.text);
        EXPECT_EQ(Serials(), c.serials);
        if (!c.serials.empty()) {
            EXPECT_EQ(CMultiCache::Entries().front().useCount, c.firstUses);
        }
    }
}

TEST_F(MultiTest, TheCharacterFileIsWrittenAndTheBareInstallCopyOnlyRead) {
    // Without character names the bare copy in the install is read and never written.
    install.install.write(kMultiCacheFile, std::string(" ver 5\n9\t0\t1\t0\t0\t0\t4\n1\t0\t0\t0\t0\n"));
    CMultiCache::Load();
    EXPECT_EQ(Serials(), std::vector<uint32_t>{9});
    // A save lowers use counts, so if the bare file were written its count of 4 would turn into 3.
    // Looking for the 4 is enough to show that the file was left alone.
    CMultiCache::Save();
    std::ifstream bare(install.install.path() / kMultiCacheFile);
    std::string text((std::istreambuf_iterator<char>(bare)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\t4\n"), std::string::npos);  // untouched
}

// ---- the custom house message ----

std::vector<uint8_t> Zip(const std::vector<uint8_t>& plain) {
    // compress() takes the room available in size and puts the length really written there, so the
    // buffer is first made for the worst case and then cut to fit.
    uLongf size = compressBound(plain.size());
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, plain.data(), plain.size());
    out.resize(size);
    return out;
}

// Builds the message as the handler receives it: id, length, form, reply flag, serial, revision,
// component count and data length, 17 bytes in all, then the data. A lengthField of 0 or more
// replaces the true data length, so that a test can send one that does not fit.
std::vector<uint8_t> CustomHouseMsg(uint8_t form, uint8_t reply, uint16_t count, const std::vector<uint8_t>& data,
                                    int32_t lengthField = -1) {
    std::vector<uint8_t> m = {0xD8, 0, 0, form, reply};
    // Fields after the length are big-endian as on the wire. The message length in bytes 1 and 2
    // is the exception and is filled in last, once the size is known.
    auto u32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) m.push_back(static_cast<uint8_t>(v >> s));
    };
    auto u16 = [&](uint32_t v) {
        m.push_back(static_cast<uint8_t>(v >> 8));
        m.push_back(static_cast<uint8_t>(v));
    };
    u32(kHouseSerial);
    u32(4);  // revision
    u16(count);
    u16(lengthField >= 0 ? static_cast<uint32_t>(lengthField) : data.size());
    m.insert(m.end(), data.begin(), data.end());
    // Bytes 1-2 as the receive path leaves them for the handler: in host order.
    m[1] = static_cast<uint8_t>(m.size());
    m[2] = static_cast<uint8_t>(m.size() >> 8);
    return m;
}

// Packs records of five bytes: a big-endian graphic, then x, y and z as signed bytes. {0x10, 1,
// -2, 7} becomes 00 10 01 fe 07.
std::vector<uint8_t> Plain5(std::initializer_list<std::array<int, 4>> records) {
    std::vector<uint8_t> out;
    for (const auto& r : records) {
        out.push_back(static_cast<uint8_t>(r[0] >> 8));
        out.push_back(static_cast<uint8_t>(r[0]));
        for (int i = 1; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<int8_t>(r[i])));
    }
    return out;
}

// Returns an empty list when the message is refused. An accepted message without any data still
// gives the house's own component, so the two outcomes cannot be confused.
std::vector<MultiCacheComponent> Decoded(const std::vector<uint8_t>& msg, CustomHouse::Box box = {}) {
    CustomHouse::Decoded d;
    if (!CustomHouse::Decode(msg.data(), box, d)) return {};
    return d.components;
}

// The message's count leaves out the house itself, which the decoder puts first with graphic 1. A
// count of 2 therefore gives 3 components.
TEST(CustomHouseDecode, PlainAndCompressedListsFillNPlusOneComponents) {
    const std::vector<uint8_t> records = Plain5({{0x10, 1, -2, 7}, {0x11, -1, 2, 27}});
    const std::vector<MultiCacheComponent> want = {{1, 0, 0, 0, 0}, {0x10, 0, 1, -2, 7}, {0x11, 0, -1, 2, 27}};
    EXPECT_EQ(Decoded(CustomHouseMsg(0, 0, 2, records)), want);

    std::vector<uint8_t> packed = Zip(records);
    // In form 1 the data starts with the unpacked and the packed size, two big-endian bytes each.
    // The sizes here are below 256, so the high bytes can be written as 0.
    std::vector<uint8_t> form1 = {0, static_cast<uint8_t>(records.size()), 0, static_cast<uint8_t>(packed.size())};
    form1.insert(form1.end(), packed.begin(), packed.end());
    EXPECT_EQ(Decoded(CustomHouseMsg(1, 0, 2, form1)), want);

    // A record cut off by the data's end reads its missing fields as 0; none is made past it,
    // however many the count asks for.
    std::vector<uint8_t> cut(records.begin(), records.begin() + 7);
    // Seven bytes are one record of five and the graphic of the next. The second component thus
    // keeps graphic 0x11 while x, y and z are 0.
    const std::vector<MultiCacheComponent> cutWant = {{1, 0, 0, 0, 0}, {0x10, 0, 1, -2, 7}, {0x11, 0, 0, 0, 0}};
    for (uint16_t count : {3, 4, 0xFF08, 0xFFFF}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(Decoded(CustomHouseMsg(0, 0, count, cut)), cutWant);
        // With whole records the end of the data also decides: two records give two parts even
        // when the count asks for 65535.
        EXPECT_EQ(Decoded(CustomHouseMsg(0, 0, count, records)), want);
    }
    // Form 2 carries nothing past the house itself.
    const std::vector<MultiCacheComponent> houseOnly = {{1, 0, 0, 0, 0}};
    EXPECT_EQ(Decoded(CustomHouseMsg(2, 0, 2, {})), houseOnly);
}

TEST(CustomHouseDecode, LengthsAreCheckedAndZlibErrorsKeepWhatWasDecoded) {
    const std::vector<uint8_t> records = Plain5({{0x10, 1, 1, 0}, {0x11, 2, 2, 0}, {0x12, 3, 3, 0}});
    CustomHouse::Decoded d;
    // L beyond the message.
    std::vector<uint8_t> longL = CustomHouseMsg(0, 0, 3, records, 400);
    // The data length field claims 400 bytes where 15 follow. The decoder must compare it with the
    // message length and refuse before it reads.
    EXPECT_FALSE(CustomHouse::Decode(longL.data(), {}, d));
    // C beyond the data.
    std::vector<uint8_t> packed = Zip(records);
    // The packed size claims 9 bytes more than the data holds, which has to be refused before zlib
    // is given the range.
    std::vector<uint8_t> form1 = {0, static_cast<uint8_t>(records.size()), 0, static_cast<uint8_t>(packed.size() + 9)};
    form1.insert(form1.end(), packed.begin(), packed.end());
    std::vector<uint8_t> longC = CustomHouseMsg(1, 0, 3, form1);
    EXPECT_FALSE(CustomHouse::Decode(longC.data(), {}, d));
    // Unknown form.
    std::vector<uint8_t> form4 = CustomHouseMsg(4, 0, 3, records);
    EXPECT_FALSE(CustomHouse::Decode(form4.data(), {}, d));
    // U smaller than the data: only U bytes count (the third record is not there).
    std::vector<uint8_t> shortU = {0, 10, 0, static_cast<uint8_t>(packed.size())};
    shortU.insert(shortU.end(), packed.begin(), packed.end());
    // The stream unpacks to 15 bytes, but the stated size of 10 allows only two records of five.
    // With the house that makes 3 components although the count asks for 3 parts.
    std::vector<MultiCacheComponent> got = Decoded(CustomHouseMsg(1, 0, 3, shortU));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].graphic, 0x11);
    // Corrupt zlib after the first bytes: what was decoded before the error, no more.
    std::vector<uint8_t> bad = CustomHouse::Inflate(packed.data(), static_cast<uint32_t>(packed.size() - 6), 15);
    // The stream lacks its last 6 bytes. How much zlib delivers before it notices is left open;
    // the test only holds the result to the 15 bytes asked for.
    EXPECT_LE(bad.size(), 15u);
    // These bytes do not form a valid zlib header, so nothing is decoded at all.
    std::vector<uint8_t> garbage(12, 0xff);
    EXPECT_TRUE(CustomHouse::Inflate(garbage.data(), 12, 15).empty());
}

// Packs one plane behind a header of four bytes: kind and floor type share the first, the next two
// hold the low eight bits of the unpacked and packed sizes, and the last holds four higher bits of
// each. A size therefore has 12 bits and must stay below 4096.
std::vector<uint8_t> Plane(int kind, int floorType, const std::vector<uint8_t>& plain) {
    const std::vector<uint8_t> packed = Zip(plain);
    std::vector<uint8_t> out = {static_cast<uint8_t>((kind << 4) | floorType), static_cast<uint8_t>(plain.size()),
                                static_cast<uint8_t>(packed.size()),
                                static_cast<uint8_t>(((plain.size() >> 8) << 4) | (packed.size() >> 8))};
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

TEST(CustomHouseDecode, PlanesOfTheThreeKindsFillInOrderAndStopAtNPlusOne) {
    // The box is minX, minY, maxX, maxY. Only the grid plane below depends on it, since the other
    // two kinds carry their own x and y.
    const CustomHouse::Box box{-2, -3, 2, 1};
    // The data starts with the number of planes.
    std::vector<uint8_t> data = {3};
    std::vector<uint8_t> p = Plane(0, 0, Plain5({{0x20, 1, 1, 3}}));
    data.insert(data.end(), p.begin(), p.end());
    // A plane of kind 1 has records of four bytes without a height: graphic, x and y. The height
    // comes from the floor type, and 5 gives z 7.
    p = Plane(1, 5, {0x00, 0x21, 0xff, 0x02});
    data.insert(data.end(), p.begin(), p.end());
    // Floor type 2, grid: starts at (minX + 1, minY + 1), z 27; y runs to maxY, then x moves on.
    p = Plane(2, 2, {0x00, 0x30, 0x00, 0x00, 0x00, 0x31, 0x00, 0x00, 0x00, 0x32, 0x00, 0x33});
    data.insert(data.end(), p.begin(), p.end());
    // The grid has no coordinates, so empty cells must still move the position on. From (-1, -2)
    // the six cells are 0x30, empty, 0x31, empty at y 1, then 0x32 and 0x33 at x 0. Empty cells
    // give no component.
    const std::vector<MultiCacheComponent> want = {{1, 0, 0, 0, 0},       {0x20, 0, 1, 1, 3},   {0x21, 0, -1, 2, 7},
                                                   {0x30, 0, -1, -2, 27}, {0x31, 0, -1, 0, 27}, {0x32, 0, 0, -2, 27},
                                                   {0x33, 0, 0, -1, 27}};
    EXPECT_EQ(Decoded(CustomHouseMsg(3, 0, 20, data), box), want);
    // Past N + 1 the rest is dropped.
    std::vector<MultiCacheComponent> capped = Decoded(CustomHouseMsg(3, 0, 3, data), box);
    // A count of 3 allows 4 components with the house, so the list stops inside the grid plane,
    // after its first cell.
    EXPECT_EQ(capped, std::vector<MultiCacheComponent>(want.begin(), want.begin() + 4));
    // A plane cut off by the data's end ends the planes.
    data.resize(data.size() - 3);
    // The plane that lost its last 3 bytes adds nothing, not even the cells that could be
    // unpacked. What is left is the house and one component from each of the first two planes.
    EXPECT_EQ(Decoded(CustomHouseMsg(3, 0, 20, data), box).size(), 3u);
    // Floor types 4 and 8 share a height, and a type above 8 falls back to 0.
    EXPECT_EQ(CustomHouse::FloorZ(4), 67);
    EXPECT_EQ(CustomHouse::FloorZ(8), 67);
    EXPECT_EQ(CustomHouse::FloorZ(9), 0);
}

TEST_F(MultiTest, TheMessageCachesTheHouseRebuildsItAndAnswersWhenAsked) {
    // Starts from a closed network so that the queue holds only what this test causes. The
    // handlers must be registered and the connection must exist before a message can be dispatched
    // and a reply queued.
    ShutdownNetwork();
    PacketManager::startup();
    RegisterServerMessageHandlers();
    EnsureGameConnection();
    // Not there: nothing.
    HandleCustomHouse(CustomHouseMsg(0, 1, 1, Plain5({{kPart, 1, 1, 0}})).data());
    // The message asks for a reply, but without the house in the world it is neither cached nor
    // answered.
    EXPECT_EQ(CMultiCache::Size(), 0);
    EXPECT_TRUE(qxtest::QueuedMainConnectionMessages().empty());

    CDynamicObj* house = Multi(kHouse);
    const std::vector<uint8_t> msg = CustomHouseMsg(0, 1, 2, Plain5({{kPart, 1, 1, 0}, {kWall, 0, -2, 20}}));
    PacketManager::Dispatch(*Net().mainConnection, msg.data());
    ASSERT_EQ(CMultiCache::Size(), 1);
    // The revision comes from the message; CustomHouseMsg always sends 4.
    EXPECT_EQ(CMultiCache::Entries().front().revision, 4);
    EXPECT_EQ(house->graphic, 1);
    const std::vector<CObj*> parts = Parts(house);
    ASSERT_EQ(parts.size(), 2u);
    // The wall's offset is -2 and the house stands at kCentre + 2.
    EXPECT_EQ(parts[1]->y, kCentre);
    EXPECT_EQ(parts[1]->z, 20);
    const auto sent = qxtest::QueuedMainConnectionMessages();
    ASSERT_EQ(sent.size(), 1u);
    // Sent messages carry their length big-endian, here 0, 10 for ten bytes in all, unlike the
    // received ones built above, whose length is already in host order.
    const std::vector<uint8_t> reply = {0xD7, 0, 10, 0, 0, 0x10, 0, 0, 0x0F, 7};
    EXPECT_EQ(sent[0], reply);

    // Sent again: the entry is replaced, not doubled.
    HandleCustomHouse(CustomHouseMsg(2, 0, 0, {}).data());
    EXPECT_EQ(CMultiCache::Size(), 1);
    // Form 2 brings only the house itself, so the rebuild takes away the two parts from the
    // earlier message.
    EXPECT_EQ(Parts(house).size(), 0u);
    ShutdownNetwork();
    PacketManager::shutdown();
}

// ---- the placement preview ----

std::vector<MultiPreviewComponent> PreviewSet() { return CMultiPreview::Instance()->Components(); }

// The preview holds a set of components relative to a base point and turns it into objects when
// placed on a tile. Unlike a real multi it shows records of any flags.
TEST_F(MultiTest, ThePreviewShowsEveryRecordAroundTheMouseTileForOneFrame) {
    CMultiPreview::Create();
    CMultiPreview* preview = CMultiPreview::Instance();
    // The last three arguments are the base, which is subtracted from the offsets. The record at
    // (-5, 0, 0) becomes (-6, 1, -2) with a base of (1, -1, 2).
    ASSERT_TRUE(preview->LoadFromMulti(kHouse, 1, -1, 2));
    EXPECT_TRUE(preview->Pending());
    // -1 means that the set has not been placed on any tile yet.
    EXPECT_EQ(preview->LastX(), -1);
    const std::vector<MultiPreviewComponent>& set = preview->Components();
    ASSERT_EQ(set.size(), 6u);  // flags 0 and 2 included, and the house's own record
    EXPECT_EQ(set[4].graphic, kOther);
    EXPECT_EQ(set[4].x, -6);
    EXPECT_EQ(set[4].y, 1);
    EXPECT_EQ(set[4].z, -2);
    // A failed load must not disturb the set already there, so the data has to be checked before
    // the old components are dropped.
    EXPECT_FALSE(preview->LoadFromMulti(kAbsent, 0, 0, 0));
    EXPECT_EQ(preview->Components().size(), 6u);  // the old set stays

    preview->PlaceAt(kCentre + 5, kCentre + 5);
    EXPECT_EQ(PreviewObjects::List().count, 6);
    EXPECT_EQ(preview->LastX(), kCentre + 5);
    // New objects are put in at the head, so the tail belongs to the first record, the house
    // itself. Its offset after the base is (-1, 1, -2), which puts it at (kCentre + 4, kCentre +
    // 6).
    const CMultiPreviewObj* obj = PreviewObjects::List().tail;  // the first made
    EXPECT_EQ(obj->graphic, 0x77);
    EXPECT_EQ(obj->x, kCentre + 4);
    EXPECT_EQ(obj->y, kCentre + 6);
    EXPECT_EQ(obj->z, -2);
    EXPECT_FALSE(obj->detached);
    EXPECT_FALSE(obj->IsDynamic());  // the draw window's flush leaves it to the preview
    EXPECT_EQ(obj->kind, kPreviewForPlacement);
    CMultiPreview::DeleteAll();
    EXPECT_EQ(PreviewObjects::List().count, 0);

    // The list has five integers an item: graphic, hue, x, y, z. Only the low 16 bits count, so
    // 0x10010 is graphic 0x10, and 0x1ffff is an x of -1, which the base of 1 turns into -2. The
    // vector is gone after this statement, so the preview must have its own copy.
    ASSERT_TRUE(preview->LoadFromList(2, std::vector<int32_t>{0x10010, 0x21, 5, 6, 7, kPart, 0, 0x1ffff, 0, 0}.data(),
                                      1, 1, 1));
    const std::vector<MultiPreviewComponent> listed = {{4, 5, 6, 0x10, 0x21, 0}, {-2, -1, -1, kPart, 0, 0}};
    ASSERT_EQ(PreviewSet().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(PreviewSet()[i].x, listed[i].x);
        EXPECT_EQ(PreviewSet()[i].y, listed[i].y);
        EXPECT_EQ(PreviewSet()[i].z, listed[i].z);
        EXPECT_EQ(PreviewSet()[i].graphic, listed[i].graphic);
        EXPECT_EQ(PreviewSet()[i].hue, listed[i].hue);
    }
    // Recolours the loaded set, including the second item, whose own hue was 0.
    preview->SetHue(0x44);
    EXPECT_EQ(PreviewSet()[1].hue, 0x44);

    // A pending set is freed by the end of the targeting.
    EXPECT_FALSE(preview->Clear());
    // The return value is false whether or not there was a set, so HasSet is what shows that it
    // was freed. Clearing an empty preview is allowed.
    EXPECT_FALSE(preview->HasSet());
    EXPECT_FALSE(preview->Clear());
    CMultiPreview::Destroy();
    EXPECT_EQ(CMultiPreview::Instance(), nullptr);
}

TEST_F(MultiTest, ThePlacementRequestLoadsThePreviewAndTheEndOfTargetingClearsIt) {
    CMultiPreview::Create();
    ShutdownNetwork();
    PacketManager::startup();
    RegisterServerMessageHandlers();
    EnsureGameConnection();
    std::vector<uint8_t> msg = {0x99, 1, 0, 0, 0, 7};
    // This message has no length field; it is padded to the fixed size from the length table. The
    // multi id follows at byte 18, then the base x, y and z, each as two big-endian bytes.
    msg.resize(1 + 1 + 4 + 12, 0);
    for (int v : {0, int{kHouse}, 0, 0, 0, 1, 0, 0}) msg.push_back(static_cast<uint8_t>(v));
    msg.resize(GetMessageLength(0x99), 0);
    PacketManager::Dispatch(*Net().mainConnection, msg.data());
    ASSERT_TRUE(CMultiPreview::Instance()->HasSet());
    EXPECT_EQ(CMultiPreview::Instance()->Components()[1].y, -2);  // -1 less the base y 1
    CMultiPreview::Instance()->PlaceAt(kCentre, kCentre);
    // Cancelling the targeting frees the preview's set. The objects made by PlaceAt are removed
    // separately by DeleteAll below.
    Targeting::Cancel();
    EXPECT_FALSE(CMultiPreview::Instance()->HasSet());
    CMultiPreview::DeleteAll();
    ShutdownNetwork();
    PacketManager::shutdown();
    CMultiPreview::Destroy();
}

// ---- the install's multis and the shard's house ----

TEST(InstallMultis, TheHouseHasPartsOfFlagsOneAndRecordsOfFlagsZeroAndTwo) {
    // Uses the multis written for the generated install instead of the fixture's two, and reads
    // the records directly, without an object manager.
    qxtest::CoreInstall install;
    ASSERT_TRUE(mkdata::WriteMultis(install.install.str()));
    ASSERT_TRUE(mkdata::WritePlaceholders(install.install.str()));
    install.start();
    struct Case {
        uint16_t id;
        int32_t flags0, flags1, flags2;
    };
    // The counts are for flags 0, 1 and 2 in turn, so the house has 20 records and the boat 7.
    // They must be changed together with the generated multis.
    for (const Case& c : {Case{mkdata::multis::kHouseId, 2, 17, 1}, Case{mkdata::multis::kBoatId, 1, 6, 0}}) {
        SCOPED_TRACE(c.id);
        const uint8_t* records = nullptr;
        int32_t count = 0;
        ASSERT_TRUE(MzoroVanager::GetComponentCount(c.id, &records, &count));
        int32_t byFlags[3] = {};
        for (int32_t i = 0; i < count; ++i) {
            const MultiComponent r = MzoroVanager::ReadRecord(records, i);
            // Has to come before the line below, as the flags are used as an index into an array
            // of three.
            ASSERT_LE(r.flags, 2u);
            ++byFlags[r.flags];
        }
        EXPECT_EQ(byFlags[0], c.flags0);  // the multi object's own record among them
        EXPECT_EQ(byFlags[1], c.flags1);
        EXPECT_EQ(byFlags[2], c.flags2);
    }
    const uint8_t* records = nullptr;
    int32_t count = 0;
    // The id just below the house has no data, so a lookup that is off by one would show here.
    EXPECT_FALSE(MzoroVanager::GetComponentCount(mkdata::multis::kHouseId - 1, &records, &count));
    install.stop();
}

TEST(InstallMultis, TheShardSendsTheHouseAsAMultiItem) {
    std::vector<uint8_t> msg = testshard::StartHouseItem(1496, 1624, 0);
    // The shard builds the message as it goes over the wire, with a big-endian length, while the
    // decoder expects what the receive path hands on.
    std::swap(msg[1], msg[2]);  // the length in host order, as the receive path leaves it
    WorldMsg::WorldItem item;
    ASSERT_TRUE(WorldMsg::DecodeWorldItem(msg.data(), item));
    EXPECT_EQ(item.serial, testshard::kStartHouseSerial);
    EXPECT_EQ(item.graphic, 0x4000 + mkdata::multis::kHouseId);
    EXPECT_EQ(item.x, 1496 + testshard::kStartHouseDx);
    EXPECT_EQ(item.y, 1624 + testshard::kStartHouseDy);
}

// The server announces only a revision number. The client either rebuilds the house from a cached
// design of that revision or sends a request for the design.
TEST_F(MultiTest, AHouseRevisionAppliesTheSameCachedDesignOrAsksForTheNewOne) {
    ShutdownNetwork();
    PacketManager::startup();
    RegisterServerMessageHandlers();
    EnsureGameConnection();
    CDynamicObj* house = Multi(kHouse);
    auto revision = [](uint32_t rev) {
        // Thirteen bytes: id, length in host order, a big-endian subcommand, then serial and
        // revision, both big-endian.
        std::vector<uint8_t> m = {0xBF, 13, 0, 0x00, 0x1D};
        for (uint32_t v : {kHouseSerial, rev})
            for (int s = 24; s >= 0; s -= 8) m.push_back(static_cast<uint8_t>(v >> s));
        PacketManager::Dispatch(*Net().mainConnection, m.data());
    };
    const std::vector<uint8_t> request = {0xBF, 0, 9, 0, 30, 0x40, 0, 0x09, 0};
    revision(4);  // nothing cached: asked for
    // Reading the queue does not empty it, so the counts in this test add up: 1, still 1 after the
    // cached revision, then 2.
    ASSERT_EQ(qxtest::QueuedMainConnectionMessages().size(), 1u);
    EXPECT_EQ(qxtest::QueuedMainConnectionMessages()[0], request);

    CMultiCacheEntry e = Entry(kHouseSerial, 1);
    e.revision = 4;
    CMultiCache::Insert(e);
    revision(4);  // the same revision: rebuilt from the cache, nothing asked
    EXPECT_EQ(qxtest::QueuedMainConnectionMessages().size(), 1u);
    // The cached entry has one part besides the house, and the install's multi has three. A count
    // of 1 shows that the cached design was used.
    EXPECT_EQ(Parts(house).size(), 1u);
    revision(5);  // another: dropped and asked for
    EXPECT_EQ(qxtest::QueuedMainConnectionMessages().size(), 2u);
    // The outdated entry is dropped when the request goes out, not when the new design arrives.
    EXPECT_EQ(CMultiCache::Size(), 0);
    ShutdownNetwork();
    PacketManager::shutdown();
}

TEST_F(MultiTest, TheCharactersCacheFileRoundTripsAndWinsOverTheBareCopy) {
    CApp::State& st = CApp::state();
    // The names are global state. A copy is kept and put back at the end, or later tests would
    // look for their cache file in this character's folder.
    const CApp::State saved = st;
    std::snprintf(st.accountName, sizeof st.accountName, "%s", "tester");
    std::snprintf(st.characterName, sizeof st.characterName, "%s", "Tessa");
    st.shardName = "QX Test Shard";
    const std::filesystem::path folder = install.install.path() / "Desktop" / "tester" / "QX Test Shard" / "Tessa";
    std::filesystem::create_directories(folder);
    // A decoy with serial 9: if Load chose the bare copy, that serial would turn up instead of the
    // character's.
    install.install.write(kMultiCacheFile, std::string(" ver 5\n9\t0\t1\t0\t0\t0\t4\n1\t0\t0\t0\t0\n"));

    CMultiCacheEntry e = Entry(0x40000020, 7, 300, -2);
    e.revision = 3;
    CMultiCache::Insert(e);
    CMultiCache::Save();
    ASSERT_TRUE(std::filesystem::exists(folder / kMultiCacheFile));
    CMultiCache::Clear();
    CMultiCache::Load();  // the character's copy, not the bare one
    ASSERT_EQ(Serials(), std::vector<uint32_t>{0x40000020});
    const CMultiCacheEntry& back = CMultiCache::Entries().front();
    // Saved with one use fewer than the 7 it had; the load itself does not count as a use.
    EXPECT_EQ(back.useCount, 6);
    EXPECT_EQ(back.revision, 3);
    EXPECT_EQ(back.x, 300);
    EXPECT_EQ(back.y, -2);
    EXPECT_EQ(back.components, e.components);
    st = saved;
}

// Unlike the test before, nothing creates the folder here. Save has to make the missing levels
// itself before it can write the file.
TEST_F(MultiTest, TheFirstSaveOfACharacterMakesItsFolder) {
    CApp::State& st = CApp::state();
    const CApp::State saved = st;
    std::snprintf(st.accountName, sizeof st.accountName, "%s", "tester");
    std::snprintf(st.characterName, sizeof st.characterName, "%s", "New One");
    st.shardName = "QX Test Shard";
    const std::filesystem::path folder = install.install.path() / "Desktop" / "tester" / "QX Test Shard" / "New One";
    ASSERT_FALSE(std::filesystem::exists(folder));
    CMultiCache::Insert(Entry(0x40000021, 7, 10, 20));
    CMultiCache::Save();
    ASSERT_TRUE(std::filesystem::exists(folder / kMultiCacheFile));
    CMultiCache::Clear();
    CMultiCache::Load();
    EXPECT_EQ(Serials(), std::vector<uint32_t>{0x40000021});
    st = saved;
}

// ---- the multi data update ----

TEST_F(MultiTest, AMultiDataUpdateIsStoredOnlyByAnEditingClient) {
    ShutdownNetwork();
    PacketManager::startup();
    RegisterServerMessageHandlers();
    EnsureGameConnection();
    // Big-endian writers for the hand-built message; be32 sends the high half first through be16.
    auto be16 = [](std::vector<uint8_t>& v, uint16_t x) {
        v.push_back(uint8_t(x >> 8));
        v.push_back(uint8_t(x));
    };
    auto be32 = [&](std::vector<uint8_t>& v, uint32_t x) {
        be16(v, uint16_t(x >> 16));
        be16(v, uint16_t(x));
    };
    // An id the fixture writes no data for, so a record found under it can only have come from the
    // message.
    constexpr int32_t kSent = 4;
    std::vector<uint8_t> msg = {0x92, 0, 0};
    be32(msg, kSent);
    // The message carries two 32-bit values before its records. The first is the multi id.
    be32(msg, 7);
    const MultiComponent sent[] = {{0x66, 0, 0, 0, 0}, {kPart, -2, 3, 10, 1}};
    for (const MultiComponent& c : sent) {
        be16(msg, c.graphic);
        be16(msg, uint16_t(c.x));
        be16(msg, uint16_t(c.y));
        be16(msg, uint16_t(c.z));
        be32(msg, c.flags);
    }
    // The receive path leaves a message's length in host order.
    msg[1] = uint8_t(msg.size());
    msg[2] = uint8_t(msg.size() >> 8);
    const uint8_t* records = nullptr;
    int32_t count = 0;

    // An ordinary client reads it and writes nothing.
    Config().haveEditServer = false;
    PacketManager::Dispatch(*Net().mainConnection, msg.data());
    // Dispatching without the edit setting must leave the id without data. The same message is
    // sent again below, so the setting is the only difference between the two results.
    EXPECT_FALSE(MzoroVanager::GetComponentCount(kSent, &records, &count));

    // An editing client stores the records in the install's byte order; a multi of that id
    // is then built from them.
    Config().haveEditServer = true;
    PacketManager::Dispatch(*Net().mainConnection, msg.data());
    ASSERT_TRUE(MzoroVanager::GetComponentCount(kSent, &records, &count));
    ASSERT_EQ(count, 2);
    for (int i = 0; i < 2; ++i) {
        // Reading through the normal record reader shows that the stored bytes were converted;
        // stored as sent, 0x0066 would come back as 0x6600.
        const MultiComponent got = MzoroVanager::ReadRecord(records, i);
        EXPECT_EQ(got.graphic, sent[i].graphic);
        EXPECT_EQ(got.x, sent[i].x);
        EXPECT_EQ(got.y, sent[i].y);
        EXPECT_EQ(got.z, sent[i].z);
        EXPECT_EQ(got.flags, sent[i].flags);
    }
    CDynamicObj* multi = Multi(kSent);
    EXPECT_EQ(multi->graphic, 0x66);
    const std::vector<CObj*> parts = Parts(multi);
    // The stored multi follows the same rules as one from the file: the first record gives the
    // object its graphic, and the record with flags 1 becomes the only part.
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->x, kCentre + 2 - 2);
    EXPECT_EQ(parts[0]->z, 10);

    // A message too short for its two values is dropped with a report.
    qxtest::ReportCapture reports;
    // The stated length of 8 is true, but the two values need 11 bytes with the header. The second
    // value is cut after its first byte.
    const std::vector<uint8_t> cut = {0x92, 8, 0, 0, 0, 0, 1, 0};
    HandleMultiDataUpdate(cut.data());
    EXPECT_TRUE(reports.contains("HandleMultiDataUpdate"));
    // The setting is global, so it is switched off again for the tests that follow.
    Config().haveEditServer = false;
    ShutdownNetwork();
    PacketManager::shutdown();
}

}  // namespace

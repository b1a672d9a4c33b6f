/*
 * Checks how tile data is decoded from file bytes, kept in the land and item tables and looked up
 * again, then how graphic classes, display names and hues are worked out. The decoding tests build
 * records by hand and compare the resulting fields. Tests that touch the tables create a
 * ScopedWorldTables first, because loading, setting, clearing and looking up records work on the
 * same shared tables. The later tests store a record under a graphic number and then ask a
 * function that reads it back by that number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mkdata/art_ids.h"
#include "mkdata/mkdata_writers.h"
#include "support/report_capture.h"
#include "world/make_hue.h"
#include "world/tile_data.h"
#include "support/world_test_support.h"

namespace {

using worldtest::ScopedWorldTables;

// Stores the lowest byte first, as the file does: 0x80000001 becomes 01 00 00 80.
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A four-byte header stands before each group of 32 records, so record g has g / 32 + 1 headers
// ahead of it. With 26-byte land records, record 32 starts at 2 * 4 + 32 * 26 = 840.
size_t LandOffset(int g) { return (g / 32 + 1) * 4 + g * TileData::kLandRecordSize; }
// Items are grouped the same way, counted from the end of the land section.
size_t ItemOffset(int g) { return TileData::kLandSectionSize + (g / 32 + 1) * 4 + g * TileData::kItemRecordSize; }

TEST(TileData, GroupHeadersAreSkippedBeforeEvery32ndRecord) {
    ScopedWorldTables tables;
    std::vector<uint8_t> file(TileData::kFileSize, 0xEE);  // headers and everything else: noise
    // Both ends of the first group, the start of the second and the last record of the table. A
    // miscounted header would shift the read by four bytes and give the wrong flags.
    for (int g : {0, 31, 32, 33, 16383}) {
        std::memset(file.data() + LandOffset(g), 0, TileData::kLandRecordSize);
        Put32(file.data() + LandOffset(g), 0x1000u + static_cast<uint32_t>(g));
        std::memset(file.data() + ItemOffset(g), 0, TileData::kItemRecordSize);
        Put32(file.data() + ItemOffset(g), 0x2000u + static_cast<uint32_t>(g));
        file[ItemOffset(g) + 16] = static_cast<uint8_t>(g & 0x7f);  // height
    }
    EXPECT_TRUE(TileData::LoadFromBytes(file.data(), file.size()));
    for (int g : {0, 31, 32, 33, 16383}) {
        EXPECT_EQ(GetLandTileData(g).flags, 0x1000u + g) << g;
        EXPECT_EQ(GetItemTileData(g).flags, 0x2000u + g) << g;
        EXPECT_EQ(GetItemTileData(g).height, g & 0x7f) << g;
    }
}

TEST(TileData, ItemFieldsInFileOrder) {
    uint8_t rec[TileData::kItemRecordSize] = {};
    Put32(rec, 0x80000001u);
    rec[4] = 91;
    rec[5] = 12;
    Put32(rec + 6, 0x00050003u);
    rec[10] = 0x34;
    rec[11] = 0x12;  // animation
    rec[12] = 0x21;
    rec[13] = 0x04;  // hue
    rec[14] = 7;     // light index
    rec[16] = 15;
    // Only the seven letters are copied; the zeroed record supplies the terminator.
    std::memcpy(rec + 17, "lantern", 7);
    const TileDataItem r = TileData::DecodeItemRecord(rec);
    EXPECT_EQ(r.flags, 0x80000001u);
    EXPECT_EQ(r.weight, 91);
    EXPECT_EQ(r.quality, 12);
    EXPECT_EQ(r.quantity, 0x00050003u);
    EXPECT_EQ(r.animation, 0x1234);
    EXPECT_EQ(r.hue, 0x0421);
    EXPECT_EQ(r.lightIndex, 7);
    EXPECT_EQ(r.height, 15);
    EXPECT_STREQ(r.name, "lantern");
}

// A name may fill all 20 bytes of its field, and here the record holds no zero byte at all. The
// decoded name needs a 21st byte for the terminator, or building the std::string would read on
// past it.
TEST(TileData, FullWidthNamesAreTerminated) {
    uint8_t land[TileData::kLandRecordSize];
    std::memset(land, 'L', sizeof(land));
    EXPECT_EQ(std::string(TileData::DecodeLandRecord(land).name), std::string(20, 'L'));
    uint8_t item[TileData::kItemRecordSize];
    std::memset(item, 'I', sizeof(item));
    EXPECT_EQ(std::string(TileData::DecodeItemRecord(item).name), std::string(20, 'I'));
}

TEST(TileData, ShortFileFillsCompleteRecordsOnlyAndWarns) {
    ScopedWorldTables tables;
    std::vector<uint8_t> file = mkdata::BuildTileData();
    qxtest::ReportCapture capture;
    // Cut inside the item record of the fountain.
    EXPECT_FALSE(TileData::LoadFromBytes(file.data(), ItemOffset(mkdata::art::kItemFountain) + 10));
    EXPECT_TRUE(capture.contains("TileData::LoadFromBytes: 'tiledata.mul' holds"));
    EXPECT_STREQ(GetLandTileData(mkdata::art::kLandGrass).name, "grass");
    EXPECT_STREQ(GetItemTileData(mkdata::art::kItemWallNS).name, "wall");
    // The ten bytes left would cover the whole flags field, yet it must read 0: an incomplete
    // record stays empty and is not decoded in part.
    EXPECT_EQ(GetItemTileData(mkdata::art::kItemFountain).flags, 0u);
    EXPECT_FALSE(TileData::LoadFromBytes(file.data(), 3));  // not even a group header
    // A failed load must not leave records of the previous load behind.
    EXPECT_EQ(GetLandTileData(mkdata::art::kLandGrass).flags, 0u);
}

TEST(TileData, LookupsOutsideTheTableGiveEmptyRecords) {
    ScopedWorldTables tables;
    TileDataItem all;
    all.flags = 0xffffffffu;
    // 0x3fff is the last valid index, as each table holds 16384 records.
    TileData::SetItemRecord(0x3fff, all);
    TileData::SetItemRecord(0x4000, all);  // ignored
    EXPECT_EQ(GetItemTileData(0x3fff).flags, 0xffffffffu);
    EXPECT_EQ(GetItemTileData(0x4000).flags, 0u);
    EXPECT_EQ(GetItemTileData(-1).flags, 0u);
    EXPECT_EQ(GetLandTileData(70000).texture, 0);
}

TEST(TileData, ClearEmptiesEveryRecordWrittenHoweverItWasWritten) {
    ScopedWorldTables tables;
    const std::vector<uint8_t> file = mkdata::BuildTileData();
    TileDataItem item;
    item.flags = 0x80u;
    item.height = 9;
    TileDataLand land;
    land.flags = 0x40u;
    land.texture = 3;
    // The writers are lambdas without captures, which convert to plain function pointers, so their
    // data comes in as arguments. The item and land members name the records each writer is meant
    // to fill.
    struct {
        const char* name;
        void (*write)(const std::vector<uint8_t>&, const TileDataItem&, const TileDataLand&);
        int item;
        int land;
    } cases[] = {
        {"whole file",
         [](const std::vector<uint8_t>& f, const TileDataItem&, const TileDataLand&) {
             TileData::LoadFromBytes(f.data(), f.size());
         },
         mkdata::art::kItemWallNS, mkdata::art::kLandGrass},
        {"records set one by one",
         [](const std::vector<uint8_t>&, const TileDataItem& i, const TileDataLand& l) {
             TileData::SetItemRecord(0x3fff, i);
             TileData::SetLandRecord(0x2000, l);
         },
         0x3fff, 0x2000},
        {"a short file, then a record past it",
         [](const std::vector<uint8_t>& f, const TileDataItem& i, const TileDataLand& l) {
             // The cut keeps land records 0 to 39 and no items. Item 5000 lies beyond the loaded
             // part, so a Clear that wiped only what the file had filled would miss it.
             TileData::LoadFromBytes(f.data(), LandOffset(40));
             TileData::SetLandRecord(7, l);
             TileData::SetItemRecord(5000, i);
         },
         5000, 7},
    };
    for (const auto& c : cases) {
        c.write(file, item, land);
        // Without something written first, the checks after Clear would pass for nothing.
        ASSERT_TRUE(GetItemTileData(c.item).flags != 0 || GetLandTileData(c.land).flags != 0) << c.name;
        TileData::Clear();
        for (int g : {0, 7, 100, c.item, c.land, 0x2000, 0x3fff}) {
            EXPECT_EQ(GetItemTileData(g).flags, 0u) << c.name << " item " << g;
            EXPECT_EQ(GetItemTileData(g).height, 0) << c.name << " item " << g;
            EXPECT_EQ(GetItemTileData(g).name[0], '\0') << c.name << " item " << g;
            EXPECT_EQ(GetLandTileData(g).flags, 0u) << c.name << " land " << g;
            EXPECT_EQ(GetLandTileData(g).texture, 0) << c.name << " land " << g;
        }
    }
}

// Group numbers run on from land to items: 0 to 511 are land, 512 to 1023 are items, and a number
// of the other kind gives -1. A land group takes 4 + 32 * 26 = 836 bytes, so items begin at 512 *
// 836 = 428032; an item group takes 4 + 32 * 37 = 1188.
TEST(TileData, WriteBackGroupOffsets) {
    EXPECT_EQ(TileData::ItemGroupFileOffset(512), 428032);
    EXPECT_EQ(TileData::ItemGroupFileOffset(1023), 428032 + 511 * 1188);
    EXPECT_EQ(TileData::ItemGroupFileOffset(511), -1);
    EXPECT_EQ(TileData::ItemGroupFileOffset(1024), -1);
    EXPECT_EQ(TileData::LandGroupFileOffset(0), 0);
    EXPECT_EQ(TileData::LandGroupFileOffset(511), 511 * 836);
    EXPECT_EQ(TileData::LandGroupFileOffset(512), -1);
}

// Blood, flesh, scroll and amount art are asked by number before any record is set, with the blood
// checks on both sides of each limit. Containers and maps depend on the flags stored in the item
// table.
TEST(GraphicClasses, FixedRangesAndTileFlags) {
    ScopedWorldTables tables;
    EXPECT_FALSE(IsBloodGraphic(3617));
    EXPECT_TRUE(IsBloodGraphic(3618));
    EXPECT_TRUE(IsBloodGraphic(7582));
    EXPECT_FALSE(IsBloodGraphic(7583));
    EXPECT_TRUE(IsFleshGraphic(7408));
    EXPECT_FALSE(IsFleshGraphic(7409));
    EXPECT_TRUE(IsScrollGraphic(3827));
    EXPECT_FALSE(IsScrollGraphic(3834));
    EXPECT_TRUE(IsScrollGraphic(8044));
    EXPECT_TRUE(HasAmountArtGraphic(3824));
    EXPECT_FALSE(HasAmountArtGraphic(3822));
    EXPECT_TRUE(AlwaysTrue(1, "x", nullptr));

    TileDataItem chest;
    chest.flags = kTileContainer;
    TileData::SetItemRecord(2475, chest);
    TileDataItem map;
    map.flags = kTileMap;
    TileData::SetItemRecord(5355, map);
    EXPECT_TRUE(IsContainerGraphic(2475));
    EXPECT_FALSE(IsMapGraphic(2475));
    EXPECT_TRUE(IsMapGraphic(5355));
    // A graphic past the table reads as an empty record, so it has no container flag.
    EXPECT_FALSE(IsContainerGraphic(99999));
}

// Stores an item record under the graphic. A name of full length is copied without a terminator.
// std::min needs both arguments to have one type, so kTileNameLength has to stay a size_t.
void SetName(int graphic, uint32_t flags, const char* name) {
    TileDataItem r;
    r.flags = flags;
    std::memcpy(r.name, name, std::min(std::strlen(name), kTileNameLength));  // the record starts zeroed
    TileData::SetItemRecord(graphic, r);
}

// Text between two percent signs is the plural ending, with the singular one after a slash:
// "loa%ves/f%" gives "loaves" or "loaf". The article comes from the flags alone, hence "a ingot",
// both flags together mean "the", and plurals get none.
TEST(FormatTileName, ArticlesAndPluralMarkers) {
    ScopedWorldTables tables;
    struct Case {
        uint32_t flags;
        const char* name;
        bool plural;
        const char* expected;
    };
    const Case cases[] = {
        {kTileArticleA | kTileStackable, "ingot%s%", false, "a ingot"},
        {kTileArticleA | kTileStackable, "ingot%s%", true, "ingots"},
        {kTileArticleA, "loa%ves/f% of bread", false, "a loaf of bread"},
        {kTileArticleA, "loa%ves/f% of bread", true, "loaves of bread"},
        {kTileArticleAn, "apple", false, "an apple"},
        {kTileArticleA | kTileArticleAn, "sword", false, "the sword"},
        {kTileArticleA | kTileArticleAn, "sword", true, "sword"},
        {0, "tree", false, "tree"},
        {0, "tree", true, "tree"},
        {0, "%open", true, "open"},  // unclosed section
        {0, "%open", false, ""},
        {0, "%a/b%%c/d%", false, "bd"},
        {0, "%a/b%%c/d%", true, "ac"},
        {kTileArticleA, "", false, "a "},
    };
    for (const Case& c : cases) {
        SetName(100, c.flags, c.name);
        EXPECT_STREQ(FormatTileName(100, c.plural), c.expected) << c.name << (c.plural ? " plural" : "");
    }
    // A full 20-character name with the longest article still fits the shared buffer.
    SetName(101, kTileArticleA | kTileArticleAn, "abcdefghijklmnopqrst");
    // Four characters of article and 20 of name, so the buffer needs at least 25 bytes with the
    // terminator.
    EXPECT_STREQ(FormatTileName(101, false), "the abcdefghijklmnopqrst");
    EXPECT_STREQ(FormatTileName(-5, false), "");
}

TEST(MakeHue, NormalisesServerHues) {
    struct Case {
        uint16_t in;
        uint16_t out;
    };
    // The low 14 bits are the hue number, and 3000 or more becomes 1. Bit 0x8000 is kept, while
    // 0x4000 is dropped when the number is 0: 0xC000 gives 0x8000, but 0xC000 + 3500 gives 0xC001.
    const Case cases[] = {{0x8000, 0x8000}, {0x4000, 0}, {0xC000, 0x8000},        {0, 0},
                          {2999, 2999},     {3000, 1},   {0xC000 + 3500, 0xC001}, {0x8000 + 5, 0x8005},
                          {0x3fff, 1},      {1, 1}};
    for (const Case& c : cases) EXPECT_EQ(MakeHue(c.in), c.out) << c.in;
}

}  // namespace

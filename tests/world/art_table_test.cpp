/*
 * Checks the tables that replace one graphic, body or sound id by another, from a single text line
 * up to a whole folder of ".def" files. ParseArtTableLine turns a line into an id and an entry,
 * LoadFromText keeps the entries that pass the table's rules, and Remap, Has and GetHue answer
 * from them. Body conversions, feature switches, tile data and the installed tables are shared by
 * the program, so the tests that build tables start with ScopedWorldTables.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/random.h"
#include "mkdata/mkdata_writers.h"
#include "support/report_capture.h"
#include "support/temp_install.h"
#include "world/art_table.h"
#include "world/body_tables.h"
#include "world/tile_data.h"
#include "support/world_test_support.h"

namespace {

using worldtest::Features;
using worldtest::ScopedWorldTables;

// The id, alternatives and hue are compared only for accepted lines; for refused ones they are
// mere fillers.
struct LineCase {
    const char* line;
    bool accepted;
    uint16_t id;
    std::vector<uint16_t> alternatives;
    int32_t hue;
};

// Ids and hues treat large numbers differently. An id keeps its low 16 bits, so 70000 becomes
// 4464, while a hue stops at the largest 32-bit value.
TEST(ArtTableLine, AcceptsTheDocumentedFormsAndSkipsTheRest) {
    const LineCase cases[] = {
        {"100 {200} 0", true, 100, {200}, 0},
        {"   7\t{1, 2,3} -5", true, 7, {1, 2, 3}, -5},
        {"8 {1,2,} 3 # trailing comment", true, 8, {1, 2}, 3},
        {"9 {} 12", true, 9, {}, 12},
        {"10 { 1 x, y 2 } 4", true, 10, {1, 2}, 4},  // other characters are skipped
        {"11 {5} hue 6", true, 11, {5}, 6},          // the hue starts at the next digit
        {"-1 {5} 0", true, 0xffff, {5}, 0},          // a 16-bit id keeps its bit pattern
        {"70000 {70001} 0", true, 70000 & 0xffff, {70001 & 0xffff}, 0},
        {"12 {1} 99999999999", true, 12, {1}, INT32_MAX},
        {"", false, 0, {}, 0},
        {"   ", false, 0, {}, 0},
        {"# 1 {2} 3", false, 0, {}, 0},
        {"  #1 {2} 3", false, 0, {}, 0},
        {"1 2} 3", false, 0, {}, 0},     // missing '{'
        {"1 {2 3", false, 0, {}, 0},     // missing '}'
        {"1 {2 3} 4", false, 0, {}, 0},  // two numbers without a comma
        {"1 {2}", false, 0, {}, 0},      // missing hue
        {"1 {2} -", false, 0, {}, 0},    // a sign is not a hue
        {"1 {2} # 5", false, 0, {}, 0},  // the comment starts before any hue
        {"1 {2} 3 x", false, 0, {}, 0},  // text after the hue
        {"1 {2} 3 4", false, 0, {}, 0},
        {"x 1 {2} 3", false, 0, {}, 0},  // no id
        {"1 x {2} 3", false, 0, {}, 0},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        uint16_t id = 0;
        ArtTable::Entry entry;
        const bool accepted = ParseArtTableLine(c.line, id, entry);
        ASSERT_EQ(accepted, c.accepted);
        if (!accepted) continue;
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(entry.alternatives, c.alternatives);
        EXPECT_EQ(entry.hue, c.hue);
    }
}

// A malformed line does not claim its id, so the second line is the first to count. The third is a
// duplicate and is neither stored nor counted, hence the result 1.
TEST(ArtTable, FirstAcceptedLineForAnIdWins) {
    ScopedWorldTables tables;
    ArtTable t;
    EXPECT_EQ(t.LoadFromText("5 {1 2} 0\n5 {10} 7\n5 {11} 8\n"), 1);  // the first line is malformed
    ASSERT_TRUE(t.Has(5));
    EXPECT_EQ(t.Remap(5, 0), 10);
    EXPECT_EQ(t.GetHue(5), 7);
}

TEST(ArtTable, RemapPicksIndex38ModCountAndKeepsTheSharedSequence) {
    ScopedWorldTables tables;
    ArtTable t;
    t.LoadFromText("1 {100} 0\n2 {100, 200, 300} 0\n3 {100, 200} 0\n4 {1,2,3,4,5} 0\n");
    SeedRandom(1);
    EXPECT_EQ(t.Remap(1, 0), 100);
    EXPECT_EQ(t.Remap(2, 0), 300);  // 38 mod 3 = 2
    EXPECT_EQ(t.Remap(3, 0), 100);  // 38 mod 2 = 0
    EXPECT_EQ(t.Remap(4, 0), 4);    // 38 mod 5 = 3
    EXPECT_EQ(t.Remap(99, 0), 99);  // no entry
    // 41 is the first value after seeding with 1. If Remap drew from or reseeded this sequence,
    // another number would come here.
    EXPECT_EQ(RandomValue(), 41);   // the game's sequence was not reseeded
}

// An entry without alternatives still exists and supplies its hue, but the id maps to itself.
// There is nothing to pick from, and a remainder by a count of 0 must not be taken.
TEST(ArtTable, EmptyAlternativesMeanNoRemap) {
    ScopedWorldTables tables;
    ArtTable t;
    t.LoadFromText("40 {} 1109\n");
    ASSERT_TRUE(t.Has(40));
    EXPECT_EQ(t.Remap(40, 0), 40);
    EXPECT_EQ(t.GetHue(40), 1109);
}

TEST(ArtTable, LongLinesAreReadInPiecesOf254Characters) {
    ScopedWorldTables tables;
    ArtTable t;
    // 250 blanks push the closing brace and hue past the piece; the rest is its own line.
    std::string text = "6 {1}" + std::string(250, ' ') + "2 {3} 0\n";
    // "6 {1}" and 250 blanks make 255 characters. The first piece ends after 254 and has no hue,
    // so id 6 is refused; the second begins with the last blank and reads as a full line for id 2.
    t.LoadFromText(text);
    EXPECT_FALSE(t.Has(6));
    EXPECT_TRUE(t.Has(2));
}

// Stands in for the game's data files: sound 1200 and item 10 exist. Art ids count items from
// 16384, so that item is 16394.
bool HasData(uint16_t id) { return id == 1200 || id == 16384 + 10; }

// For sounds and art, an entry is a substitute for missing data and is dropped at load when the id
// has its own. A plain table takes the entry and ignores the check.
TEST(ArtTable, SoundAndArtTablesTakeEntriesOnlyForMissingData) {
    ScopedWorldTables tables;
    ArtTable sound(ArtTable::Kind::Sound, &HasData);
    sound.LoadFromText("1200 {1} 0\n1201 {2} 0\n");
    EXPECT_FALSE(sound.Has(1200));
    EXPECT_TRUE(sound.Has(1201));

    ArtTable art(ArtTable::Kind::Art, &HasData);
    art.LoadFromText("16394 {16395} 0\n16395 {16396} 0\n");
    EXPECT_FALSE(art.Has(16394));
    EXPECT_TRUE(art.Has(16395));

    ArtTable plain(ArtTable::Kind::Plain, &HasData);
    plain.LoadFromText("1200 {1} 0\n");
    EXPECT_TRUE(plain.Has(1200));
}

TEST(ArtTable, ConvertedBodiesAreNotRemappedWhileTheirFeatureIsOn) {
    ScopedWorldTables tables;
    // The first number is the body; the columns after it belong to the first and second feature,
    // with -1 for no conversion. So 300 depends on feature one and 301 on feature two.
    BodyConv::LoadFromText("300 12 -1\n301 -1 5\n3000 1 1\n");
    ArtTable body;
    body.LoadFromText("300 {400} 0\n301 {401} 0\n3000 {402} 0\n");
    EXPECT_TRUE(body.Has(300));
    EXPECT_TRUE(body.Has(301));
    // The switch is turned on after loading and takes effect at once, so the entries stay stored
    // and the test for conversion is made on each query.
    Features::one = true;
    EXPECT_FALSE(body.Has(300));
    EXPECT_TRUE(body.Has(301));
    EXPECT_EQ(body.Remap(300, 0), 300);
    Features::two = true;
    EXPECT_FALSE(body.Has(301));
    EXPECT_TRUE(body.Has(3000));  // only bodies below 2048 are converted
}

// The pass only ever clears the flag on the replaced item. Item 10 points to 30, which lacks it,
// and loses it; item 11 points to 20 and keeps it. A land substitute leaves item 12 as it was.
TEST(ArtTable, PartialHuePassClearsTheFlagWhenTheSubstituteLacksIt) {
    ScopedWorldTables tables;
    TileDataItem partial;
    partial.flags = kTilePartialHue;
    TileData::SetItemRecord(10, partial);
    TileData::SetItemRecord(11, partial);
    TileData::SetItemRecord(12, partial);
    TileData::SetItemRecord(20, partial);
    ArtTable art(ArtTable::Kind::Art);
    // 10 -> 30 (no flag), 11 -> 20 (flag), 12 -> land 5
    art.LoadFromText("16394 {16414} 0\n16395 {16404} 0\n16396 {5} 0\n");
    ApplyArtPartialHuePass(art);
    EXPECT_FALSE(GetItemTileData(10).flags & kTilePartialHue);
    EXPECT_TRUE(GetItemTileData(11).flags & kTilePartialHue);
    EXPECT_TRUE(GetItemTileData(12).flags & kTilePartialHue);
    EXPECT_TRUE(GetItemTileData(20).flags & kTilePartialHue);
}

TEST(ArtTables, LoadAllTenFromAnInstallAndReportMissingFiles) {
    ScopedWorldTables tables;
    qxtest::TempInstall install;
    ASSERT_TRUE(mkdata::WriteRemapDefs(install.str()));
    // One file is removed to show that a gap is reported once and does not stop the others from
    // loading. Its table is still created, only empty.
    std::filesystem::remove(install.path() / "corpse.def");
    qxtest::ReportCapture capture;
    // The folder is passed with its final slash.
    LoadArtTablesFrom(install.str() + "/");
    EXPECT_TRUE(capture.contains("ArtTable::InitTable: File not found: "));
    EXPECT_TRUE(capture.contains("corpse.def"));
    EXPECT_EQ(capture.count("File not found"), 1u);

    for (int i = 0; i < static_cast<int>(ArtTableId::Count); ++i)
        ASSERT_NE(GetArtTable(static_cast<ArtTableId>(i)), nullptr);
    EXPECT_EQ(GetArtTable(ArtTableId::Corpse)->size(), 0u);
    EXPECT_EQ(RemapId(ArtTableId::Body, 1000), 400);
    EXPECT_EQ(GetArtTable(ArtTableId::Body)->GetHue(1001), 1109);
    // Body 1002 has three alternatives, and index 2 is the last of them.
    EXPECT_EQ(RemapId(ArtTableId::Body, 1002), 12);  // 38 mod 3
    EXPECT_EQ(RemapId(ArtTableId::Sound, 1202), 1201);
    EXPECT_EQ(RemapId(ArtTableId::Gump, 12), 12);
    EXPECT_EQ(GetArtTable(ArtTableId::Sound)->kind(), ArtTable::Kind::Sound);
    EXPECT_EQ(GetArtTable(ArtTableId::Art)->kind(), ArtTable::Kind::Art);
    EXPECT_STREQ(ArtTableFileName(ArtTableId::TextErr), "texterr.def");

    // Freed tables are a valid state: the lookup gives null, and RemapId returns the id unchanged,
    // so 1000 is no longer turned into 400.
    FreeArtTables();
    EXPECT_EQ(GetArtTable(ArtTableId::Body), nullptr);
    EXPECT_EQ(RemapId(ArtTableId::Body, 1000), 1000);
}

}  // namespace

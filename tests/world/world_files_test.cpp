// The world tables loaded from an install folder through the file manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/file_manager.h"
#include "support/install_fixture.h"
#include "graphics/art_source.h"
#include "mkdata/art_ids.h"
#include "mkdata/mkdata_writers.h"
#include "support/report_capture.h"
#include "support/temp_install.h"
#include "world/anim_data.h"
#include "world/art_table.h"
#include "world/body_tables.h"
#include "world/region_manager.h"
#include "world/tile_data.h"
#include "support/world_test_support.h"

namespace {

using worldtest::ScopedWorldTables;

// An install folder with the world's files and a file manager started on it.
class InstalledWorld : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string dir = inst_.install.str();
        ASSERT_TRUE(mkdata::WriteTileData(dir));
        ASSERT_TRUE(mkdata::WriteAnimData(dir));
        ASSERT_TRUE(mkdata::WriteRegions(dir));
        ASSERT_TRUE(mkdata::WriteBodyConv(dir));
        ASSERT_TRUE(mkdata::WriteRemapDefs(dir));
        FileManager::startup();
    }
    void TearDown() override {
        RegionManager::shutdown();
        FileManager::shutdown();
    }
    void Remove(const char* name) { std::filesystem::remove(inst_.install.path() / name); }

    qxtest::CoreInstall inst_;
    ScopedWorldTables tables_;
};

TEST_F(InstalledWorld, TablesLoadFromTheInstall) {
    EXPECT_TRUE(TileData::Load());
    EXPECT_STREQ(GetLandTileData(mkdata::art::kLandGrass).name, "grass");
    EXPECT_TRUE(AnimDataTable::Load());
    EXPECT_EQ(AnimDataTable::Get(mkdata::art::kItemFountain).frameCount, mkdata::art::kFountainFrames);
    EXPECT_TRUE(LoadBodyConv());
    EXPECT_EQ(BodyConv::SecondIndex(300), 12);
    LoadArtTables();
    EXPECT_EQ(RemapId(ArtTableId::Body, 1000), 400);
    // Every graphic the world places has art of its own: the install substitutes none.
    EXPECT_EQ(RemapId(ArtTableId::Art, 0x4000 + mkdata::art::kItemDoorWE), 0x4000 + mkdata::art::kItemDoorWE);
    EXPECT_EQ(RemapId(ArtTableId::TextErr, mkdata::art::kLandCobble), mkdata::art::kLandDirt);

    qxtest::ReportCapture capture;
    RegionManager::startup();
    EXPECT_TRUE(capture.contains("RegionManager::readRegionsIntoMemory: ???.\n"));
    EXPECT_EQ(RegionManager::count(), static_cast<int>(mkdata::SyntheticRegions().size()));
}

TEST_F(InstalledWorld, MissingFilesLeaveTheTablesEmptyWithAReport) {
    for (const char* name : {"tiledata.mul", "animdata.mul", "regions.mul", "bodyconv.def", "body.def"}) Remove(name);
    qxtest::ReportCapture capture;

    EXPECT_FALSE(TileData::Load());
    EXPECT_TRUE(capture.contains("CObjectManager::SetItemTileData: cannot open 'tiledata.mul'.\n"));
    EXPECT_EQ(GetLandTileData(mkdata::art::kLandGrass).name[0], '\0');

    EXPECT_FALSE(AnimDataTable::Load());
    EXPECT_EQ(AnimDataTable::Get(mkdata::art::kItemFountain).frameCount, 0);
    EXPECT_EQ(AnimDataTable::Get(mkdata::art::kItemFountain).frameInterval, 8);

    EXPECT_FALSE(LoadBodyConv());
    EXPECT_TRUE(capture.contains("LoadBodyConv: cannot open '"));
    EXPECT_EQ(BodyConv::SecondIndex(300), -1);

    LoadArtTables();
    EXPECT_TRUE(capture.contains("ArtTable::InitTable: File not found: "));
    ASSERT_NE(GetArtTable(ArtTableId::Body), nullptr);
    EXPECT_EQ(GetArtTable(ArtTableId::Body)->size(), 0u);

    RegionManager::startup();
    EXPECT_TRUE(capture.contains("RegionManager::readRegionsIntoMemory: cannot open file 'regions.mul'.\n"));
    EXPECT_EQ(RegionManager::count(), 0);
}

TEST_F(InstalledWorld, TextTablesAreFoundWhateverTheCaseOfTheirNames) {
    std::filesystem::rename(inst_.install.path() / "bodyconv.def", inst_.install.path() / "BodyConv.DEF");
    std::filesystem::rename(inst_.install.path() / "body.def", inst_.install.path() / "BODY.def");
    EXPECT_TRUE(LoadBodyConv());
    EXPECT_EQ(BodyConv::ThirdIndex(301), 5);
    LoadArtTables();
    EXPECT_EQ(RemapId(ArtTableId::Body, 1000), 400);
}

// With the whole install and the data cache up, the art table takes an entry only for
// an art id that has no image, and the sound table only for a sound without data.
TEST(CompleteInstall, ArtAndSoundEntriesOnlyForMissingData) {
    ScopedWorldTables tables;
    qxtest::CoreInstall inst;
    inst.smallCache();
    ASSERT_TRUE(mkdata::WriteInstall(inst.install.str()));
    const int tree = 0x4000 + mkdata::art::kItemTree;
    const int missing = 0x4000 + 0x01ff;  // a graphic the install draws no art for
    inst.install.write("art.def", std::to_string(tree) + " {" + std::to_string(tree + 1) + "} 0\n" +
                                      std::to_string(missing) + " {16403} 0\n" +
                                      std::to_string(mkdata::art::kLandGrass) + " {4} 0\n");
    inst.start();
    LoadArtTables();
    const ArtTable* art = GetArtTable(ArtTableId::Art);
    ASSERT_NE(art, nullptr);
    EXPECT_FALSE(art->Has(static_cast<uint16_t>(tree)));     // drawn by the art writer
    EXPECT_FALSE(art->Has(mkdata::art::kLandGrass));         // a land tile with an image
    EXPECT_TRUE(art->Has(static_cast<uint16_t>(missing)));   // no image of its own
    EXPECT_TRUE(GetArtTable(ArtTableId::Sound)->Has(1202));  // no sound data installed
    FreeArtTables();
    inst.stop();
    ForgetValidatedArt();
}

}  // namespace

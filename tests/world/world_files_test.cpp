// The world tables loaded from an install folder through the file manager.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/file_manager.h"
#include "mkdata/art_ids.h"
#include "mkdata/mkdata_writers.h"
#include "support/report_capture.h"
#include "support/temp_install.h"
#include "world/anim_data.h"
#include "world/art_table.h"
#include "world/body_tables.h"
#include "world/region_manager.h"
#include "world/tile_data.h"
#include "world_test_support.h"

namespace {

using worldtest::ScopedWorldTables;

// An install folder with the world's files and a file manager started on it.
class InstalledWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mkdata::WriteTileData(install_.str()));
        ASSERT_TRUE(mkdata::WriteAnimData(install_.str()));
        ASSERT_TRUE(mkdata::WriteRegions(install_.str()));
        ASSERT_TRUE(mkdata::WriteBodyConv(install_.str()));
        ASSERT_TRUE(mkdata::WriteRemapDefs(install_.str()));
        FileManager::startup();
    }
    void TearDown() override {
        RegionManager::shutdown();
        FileManager::shutdown();
    }
    void Remove(const char* name) { std::filesystem::remove(install_.path() / name); }

    qxtest::TempInstall install_;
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
    std::filesystem::rename(install_.path() / "bodyconv.def", install_.path() / "BodyConv.DEF");
    std::filesystem::rename(install_.path() / "body.def", install_.path() / "BODY.def");
    EXPECT_TRUE(LoadBodyConv());
    EXPECT_EQ(BodyConv::ThirdIndex(301), 5);
    LoadArtTables();
    EXPECT_EQ(RemapId(ArtTableId::Body, 1000), 400);
}

}  // namespace

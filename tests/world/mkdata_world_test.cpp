// The synthetic install's world files read back through the client's own parsers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "mkdata/anim_ids.h"
#include "mkdata/art_ids.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/world_layout.h"
#include "support/temp_install.h"
#include "world/facet_table.h"
#include "world/map_data.h"
#include "world/tile_data.h"
#include "support/world_test_support.h"

namespace {

namespace art = mkdata::art;
namespace layout = mkdata::world;
using worldtest::ScopedWorldTables;

// Trims the result to the bytes that were really read: a missing file gives an empty vector and a
// read that runs past the end gives a short one. Nothing here fails the test, so callers compare
// the size themselves or hand it to a decoder.
std::vector<uint8_t> ReadAt(const std::filesystem::path& path, uint64_t offset, size_t size) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// The one-argument file_size throws when the file is missing, so two absent files can't compare as
// equal empty vectors.
std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    return ReadAt(path, 0, static_cast<size_t>(std::filesystem::file_size(path)));
}

// Reads little-endian. The top byte is made unsigned before its shift, so a byte of 0x80 or more
// doesn't shift into the sign bit of an int; FF FF FF FF comes out as -1. There is no bounds
// check: the caller needs at + 4 bytes in the vector.
int32_t I32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                (static_cast<uint32_t>(b[at + 3]) << 24));
}

// The statics of one block through the index and data files of a facet.
std::vector<StaticRecord> StaticsOfBlock(const std::filesystem::path& dir, int facet, int block) {
    // Facets other than 2 and 3 fall through to the files of facet 0.
    const char* idx = facet == 2 ? "staidx2.mul" : facet == 3 ? "staidx3.mul" : "staidx0.mul";
    const char* mul = facet == 2 ? "statics2.mul" : facet == 3 ? "statics3.mul" : "statics0.mul";
    // An index record takes 12 bytes, with the data offset at byte 0 and the data length at byte
    // 4, so block 10 starts at byte 120. The last four bytes are not looked at here.
    const std::vector<uint8_t> rec = ReadAt(dir / idx, static_cast<uint64_t>(block) * 12, 12);
    std::vector<StaticRecord> out;
    // The length decides, as 0 is a valid offset for the first block with data. Negative values
    // are turned away here too, so the unsigned casts below can't become huge.
    if (rec.size() != 12 || I32(rec, 0) < 0 || I32(rec, 4) <= 0) return out;  // zeros: no statics
    const std::vector<uint8_t> data =
        ReadAt(dir / mul, static_cast<uint64_t>(I32(rec, 0)), static_cast<size_t>(I32(rec, 4)));
    // The decoder's record count times the record size must give back the byte count; a partial
    // record at the end would make the product smaller. EXPECT is used because ASSERT can't return
    // from a function that has a result.
    EXPECT_EQ(DecodeStatics(data.data(), data.size(), out) * StaticRecord::kSize, data.size())
        << "block " << block << " of facet " << facet << " holds whole records";
    return out;
}

// Writes one install for the whole suite, and the tests only read from it. A test that changed a
// file in it would alter what later tests see.
class WrittenWorld : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The pointer is set before the write is asserted, so the tear-down can still delete the
        // install when the write fails.
        install_ = new qxtest::TempInstall;
        ASSERT_TRUE(mkdata::WriteInstall(install_->str()));
    }
    static void TearDownTestSuite() {
        delete install_;
        // With the suite run repeatedly in one process, the next set-up starts from a null pointer
        // and a fresh install.
        install_ = nullptr;
    }
    static std::filesystem::path dir() { return install_->path(); }
    // Static because gtest builds a new fixture object for each test, while the install has to
    // outlast them.
    static inline qxtest::TempInstall* install_ = nullptr;
};

TEST_F(WrittenWorld, TileDataParsesBack) {
    ScopedWorldTables tables;
    const std::vector<uint8_t> file = ReadAll(dir() / "tiledata.mul");
    // Both checks are fatal: the lookups below mean nothing unless a file of the exact size has
    // been loaded.
    ASSERT_EQ(file.size(), TileData::kFileSize);
    ASSERT_TRUE(TileData::LoadFromBytes(file.data(), file.size()));
    EXPECT_STREQ(GetLandTileData(art::kLandGrass).name, "grass");
    EXPECT_EQ(GetLandTileData(art::kLandGrass).texture, art::kTexGrass);
    EXPECT_TRUE(GetLandTileData(art::kLandWater).flags & kTileBlocking);
    EXPECT_TRUE(GetItemTileData(art::kItemWallNS).flags & kTileBlocking);
    EXPECT_EQ(GetItemTileData(art::kItemWallNS).height, layout::kWallHeight);
    EXPECT_STREQ(GetLandTileData(art::kLandFloorBoards).name, "wooden floor");
    EXPECT_TRUE(GetItemTileData(art::kItemRoof).flags & kTileRoof);
    EXPECT_TRUE(GetItemTileData(art::kItemBush).flags & kTileFoliage);
    EXPECT_TRUE(GetItemTileData(art::kItemLamp).flags & kTileLightSource);
    EXPECT_TRUE(IsContainerGraphic(art::kItemChest));
    // The fountain's frames take consecutive item ids from kItemFountain on, and each one needs
    // the flag, not just the first.
    for (int f = 0; f < art::kFountainFrames; ++f)
        EXPECT_TRUE(GetItemTileData(art::kItemFountain + f).flags & kTileAnimated);
    EXPECT_STREQ(FormatTileName(art::kItemDoorWE, false), "a door");
    EXPECT_STREQ(FormatTileName(art::kItemStairs, true), "stairs");
    // Worn items are drawn on a mobile from their animation id and go to their layer.
    for (const mkdata::anim::Wearable& w : mkdata::anim::kWearables) {
        SCOPED_TRACE(w.graphic);
        EXPECT_EQ(GetItemTileData(w.graphic).animation, w.animation);
        EXPECT_EQ(GetItemTileData(w.graphic).quality, w.layer);
    }
    // The mount item's animation is the body of the mount, and its quality is read the same way as
    // the layer of the worn items above.
    EXPECT_EQ(GetItemTileData(mkdata::anim::kMountItemGraphic).animation, mkdata::anim::kBodyMount);
    EXPECT_EQ(GetItemTileData(mkdata::anim::kMountItemGraphic).quality, 25);
}

TEST_F(WrittenWorld, MapFilesHaveTheFacetSizesAndAreSparse) {
    struct Case {
        int facet;
        const char* map;
        const char* index;
    };
    for (const Case& c :
         {Case{0, "map0.mul", "staidx0.mul"}, Case{2, "map2.mul", "staidx2.mul"}, Case{3, "map3.mul", "staidx3.mul"}}) {
        SCOPED_TRACE(c.map);
        // A block covers 8 by 8 cells. A facet of 80 by 40 cells would have 10 * 5 = 50 blocks and
        // an index of 600 bytes. The cast widens the product to 64 bits before it is multiplied.
        const uint64_t blocks =
            static_cast<uint64_t>(GetMapWidthByFacet(c.facet) / 8) * (GetMapHeightByFacet(c.facet) / 8);
        EXPECT_EQ(std::filesystem::file_size(dir() / c.map), blocks * MapBlock::kSize);
        EXPECT_EQ(std::filesystem::file_size(dir() / c.index), blocks * 12);
        for (const char* name : {c.map, c.index}) {
            struct stat st {};
            ASSERT_EQ(::stat((dir() / name).c_str(), &st), 0);
            // st_blocks counts units of 512 bytes whatever the file system's own block size is. A
            // file of 1,000,000 bytes passes with at most 195 units on disk, so the temporary
            // directory has to be on a file system that supports holes.
            EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, static_cast<uint64_t>(st.st_size) / 10) << name;
        }
    }
    // The writer keeps its own facet sizes, and these must agree with the client's or block
    // numbers would point at the wrong place.
    EXPECT_EQ(mkdata::FacetMapWidth(1), GetMapWidthByFacet(1));
    EXPECT_EQ(mkdata::FacetMapHeight(2), GetMapHeightByFacet(2));
}

TEST_F(WrittenWorld, MapBlocksAroundTheStartParseBack) {
    // The probes read map0.mul and ask TerrainAt about facet 0, so the start facet's height has to
    // be that of facet 0.
    const int height = GetMapHeightByFacet(layout::kStartFacet);
    // The start cell, a lake cell, a hill top, and a cell far away (a hole).
    struct Probe {
        int x, y;
    };
    const Probe probes[] = {
        {layout::kStartX, layout::kStartY},
        {layout::kStartX + layout::kLakeDx, layout::kStartY + layout::kLakeDy},
        {layout::kStartX + layout::kHillDx, layout::kStartY + layout::kHillDy},
        {layout::kStartX + layout::kHillDx - 5, layout::kStartY + layout::kHillDy},
        {100, 100},
    };
    for (const Probe& p : probes) {
        const int block = MapBlockNumber(p.x, p.y, height);
        const std::vector<uint8_t> bytes =
            ReadAt(dir() / "map0.mul", static_cast<uint64_t>(block) * MapBlock::kSize, MapBlock::kSize);
        // The real byte count goes to the decoder, so a block cut short by the end of the file is
        // for DecodeMapBlock to refuse.
        MapBlock b;
        ASSERT_TRUE(DecodeMapBlock(bytes.data(), bytes.size(), b));
        const MapCell cell = b.cells[MapCellNumber(p.x, p.y)];
        // The expected cell comes from the generator itself, so this loop shows that writing and
        // parsing agree. The fixed expectations after it show that the terrain is the intended
        // one.
        const mkdata::MapCellInfo expected = mkdata::TerrainAt(0, p.x, p.y);
        EXPECT_EQ(cell.graphic, expected.graphic) << p.x << "," << p.y;
        EXPECT_EQ(cell.z, expected.z) << p.x << "," << p.y;
    }
    EXPECT_EQ(mkdata::TerrainAt(0, layout::kStartX, layout::kStartY).graphic, art::kLandCobble);
    EXPECT_EQ(mkdata::TerrainAt(0, layout::kStartX, layout::kStartY).z, layout::kStartZ);
    EXPECT_EQ(mkdata::TerrainAt(0, layout::kStartX + layout::kLakeDx, layout::kStartY + layout::kLakeDy).graphic,
              art::kLandWater);
    // The hill loses kHillZPerTile with each tile from its top and reaches 0 at its radius. With a
    // radius of 6 and 4 per tile the top would be 24 and the tile beside it 20.
    const int top = layout::kHillRadius * layout::kHillZPerTile;
    EXPECT_EQ(mkdata::TerrainAt(0, layout::kStartX + layout::kHillDx, layout::kStartY + layout::kHillDy).z, top);
    EXPECT_EQ(mkdata::TerrainAt(0, layout::kStartX + layout::kHillDx + 1, layout::kStartY + layout::kHillDy).z,
              top - layout::kHillZPerTile);
    // A hole in the file reads as zero bytes, so the last probe passes only if this terrain equals
    // what a zeroed cell decodes to.
    EXPECT_EQ(mkdata::TerrainAt(0, 100, 100).graphic, art::kLandVoid);
}

TEST_F(WrittenWorld, StaticsOfTheTownParseBack) {
    const int height = GetMapHeightByFacet(0);
    const int fx = layout::kStartX + layout::kFountainDx, fy = layout::kStartY + layout::kFountainDy;
    const std::vector<StaticRecord> atFountain = StaticsOfBlock(dir(), 0, MapBlockNumber(fx, fy, height));
    // Records hold their place inside the block, 0 to 7, so the world position is reduced modulo
    // 8: x 1434 is 2 in its block.
    const bool fountain = std::any_of(atFountain.begin(), atFountain.end(), [&](const StaticRecord& r) {
        return r.graphic == art::kItemFountain && r.x == fx % 8 && r.y == fy % 8 && r.z == 0;
    });
    EXPECT_TRUE(fountain);

    // The first house: an empty doorway in the middle of its south wall (the door is the
    // server's), walls beside it, a roof above.
    const int hx = layout::kStartX + layout::kHouses[0].dx + layout::kDoorwayDx;
    const int hy = layout::kStartY + layout::kHouses[0].dy + layout::kDoorwayDy;
    // If the doorway had x 7 in its block, the wall east of it would be x 0 of the next one and
    // missing from atDoor. The layout has to avoid that.
    ASSERT_EQ((hx + 1) % 8, hx % 8 + 1) << "the doorway and the wall east of it share a block";
    const std::vector<StaticRecord> atDoor = StaticsOfBlock(dir(), 0, MapBlockNumber(hx, hy, height));
    // Counts rather than flags, so a wall or roof written twice fails as well as a missing one.
    int inDoorway = 0, roof = 0, wallBeside = 0;
    for (const StaticRecord& r : atDoor) {
        // Must come before the continue below, which drops each record that isn't on the doorway's
        // own cell.
        if (r.x == (hx + 1) % 8 && r.y == hy % 8) wallBeside += r.graphic == art::kItemWallWE && r.z == 0;
        if (r.x != hx % 8 || r.y != hy % 8) continue;
        // Whatever stands lower than the wall's height blocks the doorway, regardless of its
        // graphic. The roof sits exactly at that height and so isn't counted.
        inDoorway += r.z < layout::kWallHeight;
        roof += r.graphic == art::kItemRoof && r.z == layout::kWallHeight;
    }
    EXPECT_EQ(inDoorway, 0);
    EXPECT_EQ(wallBeside, 1);
    EXPECT_EQ(roof, 1);
    // Goes through the generator's blocks rather than one block of the file, so a door anywhere on
    // facet 0 is found.
    for (const auto& [block, bytes] : mkdata::BuildStaticBlocks(0)) {
        std::vector<StaticRecord> records;
        (void)DecodeStatics(bytes.data(), bytes.size(), records);  // whole records: checked below
        for (const StaticRecord& r : records) EXPECT_NE(r.graphic, art::kItemDoorWE) << "no door in the map";
    }
    // The doorway is in the south wall, so one tile north of it is the floor inside the house.
    EXPECT_EQ(mkdata::TerrainAt(0, hx, hy - 1).graphic, art::kLandFloorBoards);

    // Every static lies inside its block; far blocks have none.
    for (const auto& [block, bytes] : mkdata::BuildStaticBlocks(0)) {
        std::vector<StaticRecord> records;
        EXPECT_EQ(DecodeStatics(bytes.data(), bytes.size(), records) * StaticRecord::kSize, bytes.size());
        for (const StaticRecord& r : records) {
            EXPECT_LT(r.x, 8);
            EXPECT_LT(r.y, 8);
        }
    }
    EXPECT_TRUE(StaticsOfBlock(dir(), 0, MapBlockNumber(100, 100, height)).empty());
}

TEST_F(WrittenWorld, SmallFacetsHaveGrassAndTreesAtTheirCentre) {
    for (int facet : {2, 3}) {
        SCOPED_TRACE(facet);
        const int cx = GetMapWidthByFacet(facet) / 2, cy = GetMapHeightByFacet(facet) / 2;
        const char* map = facet == 2 ? "map2.mul" : "map3.mul";
        // The block number depends on the height of the facet, so each facet's own height is
        // passed rather than that of facet 0.
        const int block = MapBlockNumber(cx, cy, GetMapHeightByFacet(facet));
        const std::vector<uint8_t> bytes =
            ReadAt(dir() / map, static_cast<uint64_t>(block) * MapBlock::kSize, MapBlock::kSize);
        MapBlock b;
        ASSERT_TRUE(DecodeMapBlock(bytes.data(), bytes.size(), b));
        const uint16_t g = b.cells[MapCellNumber(cx, cy)].graphic;
        EXPECT_EQ(g, art::kLandGrass);
        // Asks for at least one block of statics on the facet, without looking at its place or
        // contents.
        EXPECT_FALSE(mkdata::BuildStaticBlocks(facet).empty());
    }
}

TEST_F(WrittenWorld, OutputIsDeterministic) {
    // A second install in another directory, so a path, a time or an unseeded random number that
    // got into one of the files compared below would show as a difference.
    qxtest::TempInstall second;
    ASSERT_TRUE(mkdata::WriteInstall(second.str()));
    for (const char* name : {"tiledata.mul", "staidx0.mul", "statics0.mul", "statics2.mul", "animdata.mul",
                             "regions.mul", "art.def", "bodyconv.def"})
        EXPECT_EQ(ReadAll(dir() / name), ReadAll(second.path() / name)) << name;
}

}  // namespace

// The generated install's art agrees with its world: every graphic the town's map and
// statics place, every frame the animation data names and every texture the tile data
// names is there, in a record the client's own readers accept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "support/install_fixture.h"
#include "graphics/art_source.h"
#include "world/land_draw_items.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/triangles.h"
#include "mkdata/art_ids.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/world_layout.h"
#include "support/report_capture.h"
#include "world/anim_data.h"
#include "world/facet_table.h"
#include "world/map_data.h"
#include "world/map_manager.h"
#include "world/tile_data.h"
#include "support/world_test_support.h"

namespace {

namespace art = mkdata::art;
namespace layout = mkdata::world;
using worldtest::ScopedWorldTables;

constexpr int32_t kLandTileBytes = 1012 * 2;

std::vector<uint8_t> ReadAt(const std::filesystem::path& path, uint64_t offset, size_t size) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

int32_t I32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                (static_cast<uint32_t>(b[at + 3]) << 24));
}

// What facet 0 holds around the town: the land graphics of its map cells and the item
// graphics of its statics, read through the client's block decoders.
struct TownGraphics {
    std::set<uint16_t> land;
    std::set<uint16_t> items;
    size_t statics = 0;
};

TownGraphics ReadTown(const std::filesystem::path& dir) {
    TownGraphics out;
    const int height = GetMapHeightByFacet(0);
    const int r = layout::kWrittenRadius;
    for (int bx = (layout::kStartX - r) / 8; bx <= (layout::kStartX + r) / 8; ++bx)
        for (int by = (layout::kStartY - r) / 8; by <= (layout::kStartY + r) / 8; ++by) {
            const int block = MapBlockNumber(bx * 8, by * 8, height);
            const std::vector<uint8_t> map =
                ReadAt(dir / "map0.mul", static_cast<uint64_t>(block) * MapBlock::kSize, MapBlock::kSize);
            MapBlock b;
            EXPECT_TRUE(DecodeMapBlock(map.data(), map.size(), b)) << bx << "," << by;
            for (const MapCell& cell : b.cells) out.land.insert(cell.graphic);

            const std::vector<uint8_t> rec = ReadAt(dir / "staidx0.mul", static_cast<uint64_t>(block) * 12, 12);
            if (rec.size() != 12 || I32(rec, 4) <= 0) continue;
            const std::vector<uint8_t> data =
                ReadAt(dir / "statics0.mul", static_cast<uint64_t>(I32(rec, 0)), static_cast<size_t>(I32(rec, 4)));
            std::vector<StaticRecord> records;
            EXPECT_EQ(DecodeStatics(data.data(), data.size(), records) * StaticRecord::kSize, data.size());
            for (const StaticRecord& s : records) out.items.insert(s.graphic);
            out.statics += records.size();
        }
    return out;
}

// The whole install written once, its data cache and tables up for each test.
class InstallArt : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        core_ = new qxtest::CoreInstall;
        ASSERT_TRUE(mkdata::WriteInstall(core_->install.str()));
        town_ = new TownGraphics(ReadTown(core_->install.path()));
    }
    static void TearDownTestSuite() {
        delete town_;
        town_ = nullptr;
        delete core_;
        core_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(core_, nullptr);
        core_->smallCache();
        core_->start();
        ForgetValidatedArt();
        ASSERT_TRUE(TileData::Load());
        ASSERT_TRUE(AnimDataTable::Load());
    }
    void TearDown() override {
        core_->stop();
        ForgetValidatedArt();
    }

    // An item graphic's art: a run-length image the blitter accepts, not empty.
    static bool ItemHasArt(int graphic) {
        const RleImage* image = GetArtImage(0x4000 + graphic);
        return image && image->Width() > 0 && image->Height() > 0;
    }
    // A land graphic's own art (not the stand-in land 0): a whole 44x44 diamond.
    static bool LandHasArt(int graphic) {
        return FetchDataItem(ArtFiles::kArtIndex, ArtFiles::kArtData, graphic).length == kLandTileBytes;
    }

    ScopedWorldTables tables_;
    qxtest::ReportCapture capture_;
    static inline qxtest::CoreInstall* core_ = nullptr;
    static inline TownGraphics* town_ = nullptr;
};

TEST_F(InstallArt, EveryItemPlacedAroundTheTownHasArtAndTileData) {
    ASSERT_GT(town_->statics, 100u);
    // The town's own pieces are among them, so the check covers what the houses need.
    for (uint16_t g : {art::kItemRoof, art::kItemWindowNS, art::kItemSign, art::kItemFlowers, art::kItemFountain,
                       art::kItemWallPost})
        EXPECT_TRUE(town_->items.count(g)) << std::hex << g;
    // The houses' doors are the server's items, drawn from the same install.
    EXPECT_FALSE(town_->items.count(art::kItemDoorWE));
    EXPECT_TRUE(ItemHasArt(art::kItemDoorWE));
    for (uint16_t g : town_->items) {
        EXPECT_TRUE(ItemHasArt(g)) << "item graphic 0x" << std::hex << g;
        EXPECT_NE(GetItemTileData(g).name[0], '\0') << "item graphic 0x" << std::hex << g;
    }
    EXPECT_FALSE(capture_.contains("malformed"));
}

TEST_F(InstallArt, EveryLandGraphicOfTheTownHasItsOwnTile) {
    ASSERT_TRUE(town_->land.count(art::kLandCobble));
    std::set<uint16_t> land = town_->land;
    land.insert(MapManager::kOutsideStripLand);  // drawn beyond the unwrapped strip
    for (uint16_t g : land) {
        EXPECT_TRUE(LandHasArt(g)) << "land graphic " << g;
        EXPECT_NE(GetLandTileData(g).name[0], '\0') << "land graphic " << g;
    }
}

// Whatever the tile data names must exist: land and item records with a name have art,
// and a land texture id names a texture of the size its index entry gives.
TEST_F(InstallArt, EveryGraphicTheTileDataNamesHasArtAndEveryTextureExists) {
    int textured = 0;
    for (int g = 0; g < 0x4000; ++g) {
        const TileDataLand& land = GetLandTileData(g);
        if (land.name[0] != '\0') {
            EXPECT_TRUE(LandHasArt(g)) << "land graphic " << g;
        }
        if (land.texture == 0) continue;
        ++textured;
        const DataItem item = FetchDataItem(TextureFiles::kIndex, TextureFiles::kData, land.texture);
        ASSERT_TRUE(item.data) << "texture " << land.texture << " of land graphic " << g;
        ASSERT_TRUE(item.extra == 0 || item.extra == 1) << "texture " << land.texture;
        const int32_t side = TextureSide(item.extra);
        EXPECT_EQ(item.length, side * side * 2) << "texture " << land.texture;
        int32_t sizeFlag = -1;
        EXPECT_NE(GetTexture(land.texture, &sizeFlag), nullptr) << "texture " << land.texture;
        EXPECT_EQ(sizeFlag, item.extra);
    }
    EXPECT_GE(textured, 4) << "grass, sand, dirt and rock slope";
    for (int g = 0; g < 0x4000; ++g) {
        if (GetItemTileData(g).name[0] != '\0') {
            EXPECT_TRUE(ItemHasArt(g)) << "item graphic 0x" << std::hex << g;
        }
    }
}

TEST_F(InstallArt, EveryAnimationFrameHasArt) {
    int animated = 0;
    for (int g = 0; g < AnimDataTable::kCount; ++g) {
        const AnimDataEntry& e = AnimDataTable::Get(g);
        if (e.frameCount == 0) continue;
        ++animated;
        EXPECT_TRUE(GetItemTileData(g).flags & kTileAnimated) << "graphic 0x" << std::hex << g;
        for (int f = 0; f < e.frameCount; ++f)
            EXPECT_TRUE(ItemHasArt(g + e.frameOffsets[f])) << "graphic 0x" << std::hex << g << " frame " << f;
    }
    EXPECT_GE(animated, 1) << "the fountain";
    // The fountain's frames differ, or it would not be seen to move.
    const RleImage* first = GetArtImage(0x4000 + art::kItemFountain);
    ASSERT_NE(first, nullptr);
    for (int f = 1; f < art::kFountainFrames; ++f) {
        const RleImage* frame = GetArtImage(0x4000 + art::kItemFountain + f);
        ASSERT_NE(frame, nullptr);
        int differing = 0;
        for (int y = 0; y < first->Height(); ++y)
            for (int x = 0; x < first->Width(); ++x) differing += RleGetPixel(first, x, y) != RleGetPixel(frame, x, y);
        EXPECT_GT(differing, 10) << "frame " << f;
    }
}

// The shapes agree with the tile data that walking and drawing read.
TEST_F(InstallArt, TileDataHeightsAndFlagsFitTheShapes) {
    const TileDataItem& roof = GetItemTileData(art::kItemRoof);
    EXPECT_TRUE(roof.flags & kTileRoof);
    EXPECT_TRUE(roof.flags & kTileSurface);
    // The roof is one tile wide and its eave as tall as its height (4 pixels a unit).
    const RleImage* roofArt = GetArtImage(0x4000 + art::kItemRoof);
    ASSERT_NE(roofArt, nullptr);
    EXPECT_EQ(roofArt->Width(), 44);
    EXPECT_EQ(roofArt->Height(), 43 + roof.height * 4);

    const TileDataItem& door = GetItemTileData(art::kItemDoorWE);
    EXPECT_TRUE(door.flags & kTileBlocking);
    EXPECT_TRUE(door.flags & 0x20000000u) << "the door flag";
    EXPECT_EQ(door.height, layout::kWallHeight);
    EXPECT_EQ(GetItemTileData(art::kItemWindowNS).height, layout::kWallHeight);
    // Door and window stand in walls of the same outline as the walls beside them.
    for (uint16_t g : {art::kItemDoorWE, art::kItemWindowNS}) {
        const RleImage* a = GetArtImage(0x4000 + g);
        const RleImage* wall = GetArtImage(0x4000 + (g == art::kItemDoorWE ? art::kItemWallWE : art::kItemWallNS));
        ASSERT_TRUE(a && wall);
        EXPECT_EQ(a->Width(), wall->Width());
        EXPECT_EQ(a->Height(), wall->Height());
        for (int y = 0; y < a->Height(); ++y)
            for (int x = 0; x < a->Width(); ++x)
                ASSERT_EQ(RleGetPixel(a, x, y) != 0, RleGetPixel(wall, x, y) != 0)
                    << std::hex << g << " " << x << "," << y;
    }

    // Stairs: a surface that is not blocking and stands at half its height, with the stair
    // bits; the back step reaches the full height.
    const TileDataItem& stairs = GetItemTileData(art::kItemStairs);
    EXPECT_TRUE(stairs.flags & kTileSurface);
    EXPECT_FALSE(stairs.flags & kTileBlocking);
    EXPECT_TRUE(stairs.flags & kTileHalfHeight);
    EXPECT_TRUE(stairs.flags & kTileStairA);
    const RleImage* stairArt = GetArtImage(0x4000 + art::kItemStairs);
    ASSERT_NE(stairArt, nullptr);
    EXPECT_EQ(stairArt->Height(), 43 + stairs.height * 4);

    const TileDataItem& fountain = GetItemTileData(art::kItemFountain);
    EXPECT_TRUE(fountain.flags & kTileBlocking);
    EXPECT_TRUE(fountain.flags & kTileAnimated);
}

}  // namespace

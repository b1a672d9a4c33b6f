// The map around the player: facets, wrap-aware distances, the statics window (also at
// negative blocks), land tiles across the wrap seam, straight-line tests, and the town of
// the generated install drawn around the start position (golden image).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "support/install_fixture.h"
#include "world/compose.h"
#include "support/golden_image.h"
#include "world/land_draw_items.h"
#include "mkdata/art_ids.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/world_layout.h"
#include "support/report_capture.h"
#include "world/map_manager.h"
#include "world/movement.h"
#include "world/obj_pools.h"
#include "world/update_range.h"
#include "support/world_objects_fixture.h"

namespace {

using worldtest::ObjectWorld;
namespace layout = mkdata::world;

// The map manager started for one test and stopped again (its statics released).
struct MapRunning {
    // Each test declares its MapRunning after the ObjectWorld. Destructors run in reverse order,
    // so the map shuts down and gives up its statics while the object world still exists.
    MapRunning() { MapManager::startup(); }
    ~MapRunning() { MapManager::shutdown(); }
    // A copy would call shutdown a second time when it goes out of scope.
    MapRunning(const MapRunning&) = delete;
    MapRunning& operator=(const MapRunning&) = delete;
};

// Counts the land tiles at exactly (x, y). The table has 64 x 64 cells picked by the low six bits,
// so tiles 64 apart share a cell and the coordinates must be compared too. Negative coordinates
// work as well: -19 & 63 is 45.
int32_t CountLandTilesAt(int32_t x, int32_t y) {
    int32_t n = 0;
    for (CDrawItem* i = DrawMapThingie::table[y & 63][x & 63]; i; i = i->next)
        n += i->IsLand() && i->x == x && i->y == y;
    return n;
}

// ------------------------------------------------------------------ without data

TEST(MapDistance, WrapsAcrossTheWrapBoundsOfTheFirstFacet) {
    ObjectWorld world;
    MapRunning map;
    struct Case {
        MapPoint a, b;
        int32_t distance;
    };
    // The distance is the larger of the two axis differences: (100, 100) to (103, 96) gives max(3,
    // 4) = 4. With both points below RWRAP each axis takes the shorter way round, so x 10 to 5110
    // is 5120 - 5100 = 20 and y 4090 to 5 is 4096 - 4085 = 11.
    const Case cases[] = {
        {{5119, 0}, {5120, 0}, 9999},                                 // one side of RWRAP only
        {{5120, 0}, {5119, 0}, 9999},     {{0, 0}, {5119, 4095}, 1},  // across both wrap bounds
        {{10, 10}, {5110, 10}, 20},       {{10, 4090}, {10, 5}, 11},
        {{5200, 10}, {5300, 20}, 100},  // beyond RWRAP: no wrapping
        {{5200, 10}, {6100, 4000}, 3990}, {{100, 100}, {103, 96}, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapManager::GetDistance(c.a, c.b), c.distance)
            << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
    EXPECT_EQ(MapManager::GetDistanceTo(MapPoint{0, 0}, 5119, 4095), 1);
}

TEST(MapFacets, AFacetOutsideTheTableIsRefusedAndChangesNothing) {
    ObjectWorld world;
    MapRunning map;
    qxtest::ReportCapture reports;
    MapManager::SetFacet(7);
    EXPECT_TRUE(reports.contains("Unknown facet 7"));
    MapManager::SetFacet(-1);
    EXPECT_EQ(MapManager::GetFacet(), 0);
    EXPECT_EQ(MapManager::GetRWRAP(), 5120);

    // The count is set by hand so that a reset would show: setting the current facet must leave it
    // at 1, and the change to facet 2 below must bring it to 0.
    Movement::Queue().count = 1;  // a step on its way
    MapManager::SetFacet(0);
    EXPECT_EQ(Movement::Queue().count, 1) << "the current facet changes nothing";

    // On this facet RWRAP equals the full width, unlike facet 0, where the map is 6144 tiles wide
    // but wraps at 5120.
    MapManager::SetFacet(2);
    EXPECT_EQ(MapManager::GetMapWidth(), 2304);
    EXPECT_EQ(MapManager::GetRWRAP(), 2304);
    EXPECT_EQ(MapManager::GetBlocksDown(), 200);
    EXPECT_EQ(MapManager::WindowStartX(), MapManager::kNoWindow);
    EXPECT_EQ(Movement::Queue().count, 0) << "a new facet empties the walk queue";
}

TEST(MapData, MissingDataAndCoordinatesOutsideTheMapGiveNoData) {
    ObjectWorld world;
    MapRunning map;
    EXPECT_EQ(MapManager::GetLandGraphic(10, 10), MapManager::kMissingLand);
    EXPECT_EQ(MapManager::GetLandGraphic(-1, 10), MapManager::kMissingLand);
    // 768 blocks of 8 tiles make 6144 columns, so this is the first x past the east edge.
    EXPECT_EQ(MapManager::GetLandGraphic(6144, 10), MapManager::kMissingLand);
    EXPECT_EQ(MapManager::GetLandZ(100000, -100000), 0);
    const int8_t* c = MapManager::GetTileCornerHeights(-3, 4);
    // The OR of the four heights is 0 just when every one of them is 0.
    EXPECT_EQ(c[0] | c[1] | c[2] | c[3], 0);
    // Starting at 5 shows that the failing call itself writes the 0 and does not leave the
    // caller's old length behind.
    int32_t length = 5, extra = 5;
    EXPECT_EQ(MapManager::GetStaticBlock(-1, &length, &extra), nullptr);
    EXPECT_EQ(length, 0);
    // Blocks are numbered bx * 512 + by, so the last one is 767 * 512 + 511 = 393215 and this is
    // the first number past it.
    EXPECT_EQ(MapManager::GetStaticBlock(768 * 512, &length, &extra), nullptr);
    MapBlock block;
    EXPECT_FALSE(MapManager::GetMapBlock(-5, block));
}

TEST(MapWindow, SettingTheCentreLoadsOnlyWhileThePlayerIsInTheWorld) {
    ObjectWorld world;
    MapRunning map;
    MapManager::SetCenter(100, 100, 5, 2);
    EXPECT_EQ(MapManager::GetCenterX(), 100);
    EXPECT_EQ(MapManager::GetPlayerZ(), 5);
    EXPECT_EQ(MapManager::GetServerIndex(), 2);
    // No player has been set here, so the centre is stored but no land tile is created.
    EXPECT_EQ(LiveLandTiles(), 0);
    MapManager::SetCenter(-1, 0, 0, 2);
    EXPECT_EQ(MapManager::GetCenterX(), 100) << "x -1 keeps the centre";
}

TEST(MapWindow, StepsAcrossTheWrapSeamShiftTheWindow) {
    ObjectWorld world;
    MapRunning map;
    auto* player = new CPlayerMobile(1, 400, 0);
    CObjectManager::SetPlayer(player);
    player->PlaceInWorld(5119, 100, 0);
    MapManager::SetCenter(5119, 100, 0, 0);
    // The window reaches 18 tiles to each side of the centre tile, 37 in both directions, which
    // makes 1369 tiles.
    EXPECT_EQ(LiveLandTiles(), 37 * 37);
    // The tile is listed under its unwrapped x, 5137, so the window stays one unbroken strip
    // across the seam.
    EXPECT_EQ(CountLandTilesAt(5119 + 18, 100), 1) << "cells past RWRAP are wrapped";

    // The centre goes from 5119 to 5120, which wraps to 0, and the items follow by -5120: the east
    // column moves from 5137 to 17 and the west one from 5101 to -19. As 5120 is 80 * 64, every
    // item's low six bits, and so its table cell, stay the same.
    MapManager::MoveCenterBy(1, 0, 0);
    EXPECT_EQ(MapManager::GetCenterX(), 0);
    EXPECT_EQ(player->x, 5119 - 5120) << "every draw item moved by -RWRAP";
    EXPECT_EQ(CountLandTilesAt(18, 100), 1);
    EXPECT_EQ(CountLandTilesAt(-19, 100), 1) << "the old west column, still inside the 64 cells";
    EXPECT_EQ(CountLandTilesAt(5119 - 18, 100), 0);
    // Columns -19 to 18 are now alive, 38 in all: the 37 from before and the new one at x 18.
    EXPECT_EQ(LiveLandTiles(), 37 * 38) << "one new column";
    player->Release();
    MapManager::InvalidateBlocks();
    EXPECT_EQ(LiveLandTiles(), 0);
}

// The part of `r` (clipped to the screen) that the listed dirty rectangles cover, in pixels.
int64_t DirtyAreaOver(ScreenRect r) {
    r = r.Intersect(ScreenRect{0, 0, GraphicManager::GetScreenWidth(), GraphicManager::GetScreenHeight()});
    int64_t area = 0;
    for (int32_t i = 0; i < DirtyRectList::Count(); ++i) {
        // Adding up the overlaps gives the covered area because the dirty list keeps its
        // rectangles apart; overlapping ones would be counted twice.
        const ScreenRect c = DirtyRectList::At(i).Intersect(r);
        if (!c.IsEmpty()) area += int64_t(c.Width()) * c.Height();
    }
    return area;
}

TEST(MapWindow, AStepRedrawsWhatCrossedTheUpdateRangeWhileItIsColoured) {
    ObjectWorld world;
    MapRunning map;
    // The setting outlives the test, so its value is kept here and put back at the end.
    const bool colouredBefore = GetColorOutOfRange();
    ObjectWorld::Item(0x0e00, 0, 4);
    auto* player = new CPlayerMobile(1, 400, 0);
    CObjectManager::SetPlayer(player);
    player->PlaceInWorld(100, 100, 0);
    player->SetViewRange(3);
    MapManager::SetCenter(100, 100, 0, 0);
    // Four tiles east of the centre: out of range now, in range after a step east.
    CObj* crate = NewStaticObj(0x0e00);
    crate->PlaceInWorld(104, 100, 0);
    // Taken before any step, so both rounds below measure the same area of the screen.
    const ScreenRect shown = crate->ScreenRectOf();
    ASSERT_GT(DirtyAreaOver(shown), 0) << "placed on screen";

    // Both rounds cross the border of range 3. The first steps from x 100 to 101 and brings the
    // crate from distance 4 to 3; the second steps back and takes it out again, this time with the
    // colouring off.
    for (const bool coloured : {true, false}) {
        SetColorOutOfRange(coloured);
        // Composing empties the dirty list, so what is counted after the step was not left over
        // from placing the crate or from the round before.
        ComposeFrame();
        ASSERT_EQ(DirtyRectList::Count(), 0);
        MapManager::MoveCenterBy(coloured ? 1 : -1, 0, 0);
        const ScreenRect r =
            shown.Intersect(ScreenRect{0, 0, GraphicManager::GetScreenWidth(), GraphicManager::GetScreenHeight()});
        if (coloured)
            EXPECT_EQ(DirtyAreaOver(shown), int64_t(r.Width()) * r.Height()) << "its look changed with the step";
        else
            EXPECT_EQ(DirtyAreaOver(shown), 0) << "without the colouring its look stays";
    }
    SetColorOutOfRange(colouredBefore);
    crate->Release();
    player->Release();
    MapManager::InvalidateBlocks();
}

TEST(MapLines, PlacedBlockersBetweenTheEndsStopALine) {
    ObjectWorld world;
    MapRunning map;
    // The last argument is the height: the wall stands from z 0 to 10, which is why the line at z
    // 20 passes over it.
    ObjectWorld::Item(0x0e00, kTileBlocking, 10);
    ObjectWorld::Item(0x0e01, kTileSurface, 2);
    CObj* wall = NewStaticObj(0x0e00);
    wall->PlaceInWorld(105, 100, 0);
    CObj* floor = NewStaticObj(0x0e01);
    floor->PlaceInWorld(100, 105, 0);
    struct Case {
        MapPoint3 from, to;
        bool clear;
    };
    const Case cases[] = {
        {{100, 100, 0}, {110, 100, 0}, false},   // through the wall
        {{100, 100, 0}, {105, 100, 0}, true},    // the end points are not tested
        {{100, 100, 20}, {110, 100, 20}, true},  // above it
        {{100, 100, 0}, {100, 110, 0}, true},    // the floor does not match the mask
        {{100, 100, 0}, {100, 100, 0}, true},   {{100, 100, 0}, {100, 100, 50}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapManager::IsPathClear(c.from, c.to, kTileBlocking), c.clear)
            << c.from.x << "," << c.from.y << "," << c.from.z << " -> " << c.to.x << "," << c.to.y << "," << c.to.z;
    wall->Release();
    floor->Release();
}

TEST(MapLines, LongLinesAreWalkedWithoutOverflow) {
    ObjectWorld world;
    MapRunning map;
    ObjectWorld::Item(0x0e00, kTileBlocking, 10);
    CObj* wall = NewStaticObj(0x0e00);
    // The wall stands exactly halfway along the first line, so the walk must still be on course
    // after 32000 steps.
    wall->PlaceInWorld(0, 0, 0);
    // 64000 steps of one tile: 64000 * 65536 does not fit in 32 bits.
    EXPECT_FALSE(MapManager::IsPathClear({-32000, 0, 0}, {32000, 0, 0}, kTileBlocking));
    // The same length one row further south misses the wall, which shows that the line above fails
    // because of the wall and not because of its length.
    EXPECT_TRUE(MapManager::IsPathClear({-32000, 1, 0}, {32000, 1, 0}, kTileBlocking));
    wall->Release();
}

// ------------------------------------------------------------------ with written data

// A facet-0 corner written by the test: one static in each of blocks (0..5, 0..5), and
// block 0 with a trailing partial record.
class MapCorner : public ::testing::Test {
protected:
    void SetUp() override {
        // The placeholders come first, then the test's own statics files, and the core starts
        // last, when all the files are in place.
        ASSERT_TRUE(mkdata::WritePlaceholders(core_.install.str()));
        mkdata::IdxMulWriter statics;
        for (int bx = 0; bx < 6; ++bx)
            for (int by = 0; by < 6; ++by) {
                // A record takes 7 bytes: graphic (2), x and y inside the block (1 each), signed z
                // (1) and hue (2). The three extra bytes in block 0 are therefore too few for a
                // second record.
                std::vector<uint8_t> rec;
                mkdata::PutU16(rec, static_cast<uint16_t>(bx == 1 && by == 1 ? 0x4005 : 0x0e00 + bx));
                mkdata::PutU8(rec, 1);
                mkdata::PutU8(rec, 2);
                mkdata::PutU8(rec, static_cast<uint8_t>(-3));
                mkdata::PutU16(rec, bx == 0 && by == 0 ? 3500 : 0);
                if (bx == 0 && by == 0) rec.insert(rec.end(), {0xff, 0xff, 0xff});  // a partial record
                // The index entry is the block number, so block (1, 1) is entry 513.
                statics.set(static_cast<uint32_t>(bx * 512 + by), rec);
            }
        ASSERT_TRUE(statics.write(core_.hd() + "staidx0.mul", core_.hd() + "statics0.mul"));
        core_.smallCache();
        core_.start();
    }
    void TearDown() override { core_.stop(); }
    qxtest::CoreInstall core_;
};

// The block numbers held by the window in ascending order. Slots holding -1 are empty and left
// out, and sorting makes the result independent of which slot a block landed in.
std::vector<int32_t> Slots() {
    std::vector<int32_t> s(MapManager::WindowSlots(), MapManager::WindowSlots() + MapManager::kWindowSlots);
    std::erase(s, -1);
    std::sort(s.begin(), s.end());
    return s;
}

TEST_F(MapCorner, TheStaticsWindowSkipsNegativeBlocks) {
    ObjectWorld world;
    MapRunning map;
    // Other statics may already be alive, so the pool is compared with this starting count.
    const int32_t live = ObjPools::Statics().live;
    // Tile 10 lies in block 1 and the window starts two blocks before it, at -1. Its six blocks
    // per axis are -1 to 4; without the negative ones 5 x 5 = 25 remain.
    MapManager::PlaceCenter(10, 10, 0);
    MapManager::LoadStatics();
    EXPECT_EQ(MapManager::WindowStartX(), -1);
    EXPECT_EQ(MapManager::WindowStartY(), -1);
    std::vector<int32_t> want;
    for (int bx = 0; bx < 5; ++bx)
        for (int by = 0; by < 5; ++by) want.push_back(bx * 512 + by);
    EXPECT_EQ(Slots(), want);
    EXPECT_EQ(WorldLists::placed.count, 25) << "one static per block, the partial record is not read";
    EXPECT_EQ(ObjPools::Statics().live, live + 25);

    const CObj* first = WorldLists::placed.head;
    EXPECT_EQ(first->x, 1);
    EXPECT_EQ(first->y, 2);
    EXPECT_EQ(first->z, -3);
    EXPECT_EQ(first->hue, 3500);
    EXPECT_EQ(first->drawHue, 1) << "hues past the table fall back to 1";
    bool sawReplaced = false;
    // Block (1, 1) starts at tile (8, 8) and its static sits at (1, 2) inside it, hence (9, 10).
    for (const CObj* o = WorldLists::placed.head; o; o = o->placedNext) sawReplaced |= o->x == 9 && o->y == 10;
    EXPECT_TRUE(sawReplaced);
    for (const CObj* o = WorldLists::placed.head; o; o = o->placedNext) {
        if (o->x == 9 && o->y == 10) {
            EXPECT_EQ(o->graphic, 1) << "graphics of 0x4000 and above become 1";
        }
    }

    // The same start loads nothing again; the full window at (0, 0) adds the new blocks.
    MapManager::LoadStatics();
    EXPECT_EQ(WorldLists::placed.count, 25);
    // Tile 18 lies in block 2, so the window covers blocks 0 to 5 on both axes: the 25 already
    // loaded and 11 new ones.
    MapManager::PlaceCenter(18, 18, 0);
    MapManager::LoadStatics();
    EXPECT_EQ(MapManager::WindowStartX(), 0);
    EXPECT_EQ(Slots().size(), 36u);
    EXPECT_EQ(WorldLists::placed.count, 36);

    // Far away: every static leaves; blocks without statics still take their slots.
    MapManager::PlaceCenter(18 + 64, 18, 0);
    MapManager::LoadStatics();
    EXPECT_EQ(WorldLists::placed.count, 0);
    EXPECT_EQ(Slots().size(), 36u);
    EXPECT_EQ(ObjPools::Statics().live, live);
}

// The whole generated install, written once for the suite.
class GeneratedTown : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        core_ = new qxtest::CoreInstall;
        ASSERT_TRUE(mkdata::WriteInstall(core_->install.str()));
    }
    static void TearDownTestSuite() {
        delete core_;
        core_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(core_, nullptr);
        core_->smallCache();
        core_->start();
    }
    void TearDown() override { core_->stop(); }

    // Puts the player at (x, y) on facet 0 and sets the centre there.
    CPlayerMobile* EnterAt(ObjectWorld& world, int32_t x, int32_t y) {
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value. The
        // player must be set and placed before SetCenter, which loads nothing without one. The
        // caller releases the returned player.
        EXPECT_TRUE(TileData::Load());
        world.view.CenterOn(x, y);
        auto* player = new CPlayerMobile(1, 400, 0);
        CObjectManager::SetPlayer(player);
        player->PlaceInWorld(static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
        MapManager::SetCenter(x, y, 0, 0);
        return player;
    }
    static inline qxtest::CoreInstall* core_ = nullptr;
};

TEST_F(GeneratedTown, TheCentreAtTheStartFillsTheWindowWithTheTown) {
    ObjectWorld world;
    MapRunning map;
    CPlayerMobile* player = EnterAt(world, layout::kStartX, layout::kStartY);
    // Flat and stretched tiles are counted apart, and together they must fill the window with one
    // tile per cell.
    EXPECT_EQ(LiveLandTiles() + LiveStretchedLandTiles(), 37 * 37);
    EXPECT_EQ(CountLandTilesAt(layout::kStartX, layout::kStartY), 1);
    EXPECT_EQ(CountLandTilesAt(layout::kStartX + 18, layout::kStartY - 18), 1);
    EXPECT_EQ(MapManager::GetLandGraphic(layout::kStartX, layout::kStartY), mkdata::art::kLandCobble);
    EXPECT_GT(WorldLists::placed.count, 50) << "houses, the fountain, trees";
    EXPECT_EQ(Slots().size(), 36u);
    // The view looks a little south-east of the player, where the fountain square meets the
    // south-east house; the land window reaches well past the screen there.
    const int32_t vx = layout::kStartX + 4, vy = layout::kStartY + 4;
    // Moving the view by 4 on both axes leaves x - y as it was and adds 8 to x + y, so the picture
    // shifts straight down by 8 * 22 = 176 pixels.
    GraphicManager::SetProjection(
        qxgfxtest::WorldFixture::kMapWidth,
        (qxgfxtest::WorldFixture::kMapWidth + vx - vy) * 22 - GraphicManager::GetScreenCenterX(),
        (vx + vy) * 22 - GraphicManager::GetScreenCenterY());
    // Marks the whole screen, so the frame compared with the golden image is drawn completely
    // under the new projection.
    InvalidateScreen();
    ComposeFrame();
    qxgfxtest::ExpectGolden("town_start.png", ScreenRect{100, 40, 540, 440});
    player->Release();
}

TEST_F(GeneratedTown, TheHillSideIsStretchedGround) {
    ObjectWorld world;
    MapRunning map;
    const int32_t x = layout::kStartX + layout::kHillDx - 12, y = layout::kStartY + layout::kHillDy;
    CPlayerMobile* player = EnterAt(world, x, y);
    EXPECT_GT(LiveStretchedLandTiles(), 50);
    EXPECT_GT(LiveLandTiles(), 50);
    EXPECT_EQ(LiveLandTiles() + LiveStretchedLandTiles(), 37 * 37);
    player->Release();
}

}  // namespace

namespace {

// Returns the graphic of the first land tile at exactly (x, y), or -1 if there is none. The
// coordinates are compared because tiles 64 apart share a cell.
int32_t LandGraphicAtCell(int32_t x, int32_t y) {
    for (CDrawItem* i = DrawMapThingie::table[y & 63][x & 63]; i; i = i->next)
        if (i->IsLand() && i->x == x && i->y == y) return LandGraphicOf(i);
    return -1;
}

TEST_F(GeneratedTown, CellsOutsideTheUnwrappedStripShowTheOutsideGround) {
    ObjectWorld world;
    MapRunning map;
    // The window spans x 5107 to 5143 here, so it lies on both sides of RWRAP at 5120.
    CPlayerMobile* player = EnterAt(world, 5125, 100);
    EXPECT_EQ(LandGraphicAtCell(5110, 100), mkdata::art::kLandOutside) << "west of RWRAP";
    EXPECT_EQ(LandGraphicAtCell(5125, 90), mkdata::art::kLandVoid) << "inside the strip: the map (a hole)";
    EXPECT_EQ(LandGraphicAtCell(5125, 100 - 18), mkdata::art::kLandVoid);
    // Cells outside the strip get a tile as well, so the total is still that of a full window.
    EXPECT_EQ(LiveLandTiles() + LiveStretchedLandTiles(), 37 * 37);
    player->Release();
}

}  // namespace

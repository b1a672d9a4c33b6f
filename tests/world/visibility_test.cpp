// Visibility: the roof cut-off over the player (own tile and flooded roofs), the below-land
// cut-off, foliage in front of the player and mobiles under a roof.
#include <gtest/gtest.h>

#include <vector>

#include "world/visibility.h"
#include "support/objmgr_fixture.h"
#include "world/land_draw_items.h"
#include "world/obj_pools.h"

namespace {

using namespace objmgrtest;

constexpr uint16_t kRoofOnly = 0x0e20;  // roof without the surface flag
constexpr uint16_t kBushG = 0x0e21;     // foliage outside the tree groups
constexpr uint16_t kTall = 0x0e22;      // 20 high, covers what stands under it

class VisibilityTest : public ObjMgrTest {
protected:
    void SetUp() override {
        ObjMgrTest::SetUp();
        worldtest::ObjectWorld::Item(kRoofOnly, kTileRoof, 3);
        worldtest::ObjectWorld::Item(kBushG, kTileFoliage, 5);
        worldtest::ObjectWorld::Item(kTall, kTileSurface, 3);
        Visibility::Reset();
    }
    void TearDown() override {
        for (CObj* s : statics_) {
            s->Unlink();
            s->Release();
        }
        Visibility::Reset();
        ObjMgrTest::TearDown();
    }
    CObj* Static(uint16_t graphic, int16_t x, int16_t y, int16_t z) {
        CObj* s = NewStaticObj(graphic);
        s->PlaceInWorld(x, y, z);
        statics_.push_back(s);
        return s;
    }
    std::vector<CObj*> statics_;
};

TEST_F(VisibilityTest, InTheOpenNothingIsCutOff) {
    CObj* wall = Static(kWall, kCentre + 1, kCentre, 0);
    ComputeRoofCutoff();
    EXPECT_EQ(Visibility::RoofCutoff(), 127);
    EXPECT_EQ(Visibility::RoofFloodZ(), 127);
    EXPECT_FALSE(wall->IsHidden());
}

TEST_F(VisibilityTest, ARoofOverThePlayerCutsOffEverythingFromItsHeight) {
    CObj* roof = Static(kRoof, kCentre, kCentre, 20);
    CObj* roofNear = Static(kRoof, kCentre + 1, kCentre, 20);
    CObj* wall = Static(kWall, kCentre + 1, kCentre + 1, 0);
    CObj* upper = Static(kPlain, kCentre - 1, kCentre, 25);
    ComputeRoofCutoff();
    EXPECT_EQ(Visibility::RoofCutoff(), 20);
    EXPECT_TRUE(roof->IsHidden());
    EXPECT_TRUE(roofNear->IsHidden());
    EXPECT_TRUE(upper->IsHidden());
    EXPECT_FALSE(wall->IsHidden());
    // Stepping out of the house lifts it again.
    player->MoveTo(kCentre + 3, kCentre + 3, 0);
    ComputeRoofCutoff();
    EXPECT_EQ(Visibility::RoofCutoff(), 127);
    EXPECT_FALSE(roof->IsHidden());
}

TEST_F(VisibilityTest, AFrontRoofFloodsToItsLowestConnectedPiece) {
    // Roof pieces descending in steps of at most 6 from z 20 down to 17, then one 7 higher.
    Static(kRoofOnly, kCentre + 1, kCentre + 1, 20);
    Static(kRoofOnly, kCentre + 2, kCentre + 1, 18);
    Static(kRoofOnly, kCentre + 3, kCentre + 1, 17);
    Static(kRoofOnly, kCentre + 3, kCentre + 2, 24);  // 7 above its neighbour: not connected
    Static(kRoofOnly, kCentre + 3, kCentre + 3, 15);  // behind the gap
    ComputeRoofCutoff();
    EXPECT_EQ(Visibility::RoofFloodZ(), 17);
    EXPECT_EQ(Visibility::RoofCutoff(), 17);
}

TEST_F(VisibilityTest, TheCutOffNeverDropsBelowThePlayersHeadroom) {
    Static(kRoofOnly, kCentre + 1, kCentre + 1, 20);
    Static(kRoofOnly, kCentre + 2, kCentre + 1, 15);
    ComputeRoofCutoff();
    EXPECT_EQ(Visibility::RoofFloodZ(), 15);
    EXPECT_EQ(Visibility::RoofCutoff(), 16) << "raised to player z + 16";
}

TEST_F(VisibilityTest, BelowTheLandEverythingFromTheCutOffUpIsHidden) {
    Visibility::SetBelowLandCutoff(1, 20);
    CObj* at = Static(kPlain, kCentre + 1, kCentre, 20);
    CObj* below = Static(kPlain, kCentre + 2, kCentre, 19);
    EXPECT_TRUE(at->IsHidden());
    EXPECT_FALSE(below->IsHidden());
    // A land tile at the height earlier in the same cell hides what stands on it.
    world.view.AddFlat(3, kCentre + 2, kCentre, 20);
    below->AddToDrawList();
    EXPECT_TRUE(below->IsHidden());
    Visibility::SetBelowLandCutoff(0, 0);
}

TEST_F(VisibilityTest, BelowTheLandTheGroundAboveTheCutOffIsHidden) {
    Visibility::SetBelowLandCutoff(1, 20);
    CLandTile* at = world.view.AddFlat(3, kCentre + 1, kCentre, 20);
    CLandTile* above = world.view.AddFlat(3, kCentre + 2, kCentre, 21);
    EXPECT_FALSE(at->IsHidden()) << "a flat tile at the height is drawn";
    EXPECT_TRUE(above->IsHidden()) << "one above it is not";
    // A stretched tile is hidden only when neither of its triangles reaches below the height
    // (each is judged by its highest corner).
    struct Case {
        const char* what;
        int8_t corners[4];
        bool hidden;
    };
    const Case cases[] = {
        {"flat at the height", {20, 20, 20, 20}, false},
        {"flat above it", {21, 21, 21, 21}, true},
        {"one triangle under the height", {20, 20, 21, 20}, false},
        {"both triangles reach above", {20, 21, 21, 20}, true},
    };
    std::vector<CStretchedLandTile*> stretched;
    int16_t x = kCentre + 3;
    for (const Case& c : cases) {
        stretched.push_back(world.view.AddStretched(3, x++, kCentre, c.corners));
        EXPECT_EQ(stretched.back()->IsHidden(), c.hidden) << c.what;
    }
    // Out of the cave the ground is drawn again.
    Visibility::SetBelowLandCutoff(0, 20);
    EXPECT_FALSE(above->IsHidden());
    for (const CStretchedLandTile* t : stretched) EXPECT_FALSE(t->IsHidden());
}

TEST_F(VisibilityTest, FoliageInFrontOfThePlayerIsHidden) {
    CObj* front = Static(kBushG, kCentre + 1, kCentre, 0);
    CObj* behind = Static(kBushG, kCentre - 1, kCentre, 0);
    // The player's rectangle must overlap: give it one around its tile.
    player->rect =
        ScreenRect{front->rect.left - 10, front->rect.top - 40, front->rect.right + 10, front->rect.bottom + 10};
    behind->rect = player->rect;
    ComputeRoofCutoff();
    EXPECT_TRUE(front->IsHidden());
    EXPECT_EQ(front->underRoof, 1) << "the answer is kept for the frames between passes";
    EXPECT_FALSE(behind->IsHidden());
}

TEST_F(VisibilityTest, AMobileUnderARoofIsHiddenWhileTheRoofIsDrawn) {
    CMobile* m = Mobile(0x900, 400, kCentre + 4, kCentre + 4);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->IsHidden());
    const int d[5][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}, {2, 2}};
    std::vector<CObj*> cover;
    for (const auto& c : d) cover.push_back(Static(kTall, kCentre + 4 + c[0], kCentre + 4 + c[1], 20));
    EXPECT_TRUE(m->IsHidden());
    // One cell open: seen.
    cover[4]->MoveTo(kCentre + 9, kCentre + 9, 20);
    EXPECT_FALSE(m->IsHidden());
    // The player is never hidden this way.
    EXPECT_FALSE(player->IsHidden());
}

TEST_F(VisibilityTest, ObjectsAreHiddenWithoutAPlayer) {
    CObj* wall = Static(kWall, kCentre + 1, kCentre, 0);
    EXPECT_FALSE(wall->IsHidden());
    CObjectManager::SetPlayer(nullptr);
    EXPECT_TRUE(wall->IsHidden());
    CObjectManager::SetPlayer(player);
}

}  // namespace

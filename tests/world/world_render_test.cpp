// Golden images of the generated town: server items in several hues, the roof cut off over
// the player inside a house, and the town at night lit by its lamp posts.
#include <gtest/gtest.h>

#include "support/install_fixture.h"
#include "core/option_tables.h"
#include "world/compose.h"
#include "graphics/dirty_rects.h"
#include "support/golden_image.h"
#include "graphics/hue_manager.h"
#include "world/light.h"
#include "world/visibility.h"
#include "mkdata/art_ids.h"
#include "mkdata/graphics_encode.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/world_layout.h"
#include "world/map_manager.h"
#include "world/obj_pools.h"
#include "world/object_manager.h"
#include "world/update_range.h"
#include "support/world_objects_fixture.h"
#include "support/recording_world_wire.h"

namespace {

namespace layout = mkdata::world;
using worldtest::ObjectWorld;

// The written install is shared by the whole suite, while the engine, hues, lights, map and
// objects are started afresh for each test. A golden image therefore depends only on what its own
// test places in the world.
class TownRender : public ::testing::Test {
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
        core_->smallCache();
        core_->start();
        // The hue table comes straight from the generator's bytes in memory, not through a file of
        // the install.
        const std::vector<uint8_t> hues = mkdata::MakeHuesMul();
        HueManager::LoadFromBytes(hues.data(), hues.size());
        thelightthingie::startup();
        // Light inputs and visibility are static state, so they are cleared here and again in
        // TearDown to keep one test's lamps or roof cutoff out of the next image.
        LightMap::ClearInputs();
        Visibility::Reset();
        world_ = std::make_unique<ObjectWorld>();
        MapManager::startup();
        CObjectManager::startup();
    }
    void TearDown() override {
        CObjectManager::ClearWorld();
        CObjectManager::shutdown();
        // The manager lets go of the player before it is deleted, so it is not left holding a
        // dangling pointer.
        CObjectManager::SetPlayer(nullptr);
        // The player is null when a test ended before EnterAt created one.
        if (player_) {
            player_->Unlink();
            delete player_;
        }
        MapManager::shutdown();
        world_.reset();
        thelightthingie::shutdown();
        LightMap::ClearInputs();
        Visibility::Reset();
        HueManager::Clear();
        core_->stop();
    }

    // The player at (x, y) on facet 0 with the map centre and the view on it.
    void EnterAt(int32_t x, int32_t y) {
        ASSERT_TRUE(TileData::Load());
        world_->view.CenterOn(x, y);
        player_ = new CPlayerMobile(1, 400, 0);
        CObjectManager::SetPlayer(player_);
        player_->PlaceInWorld(static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
        MapManager::SetCenter(x, y, 0, 0);
        ResetUpdateRange();
    }
    void Compose() {
        // Invalidating first makes the frame cover the whole screen instead of only the parts that
        // changed.
        InvalidateScreen();
        ComposeFrame();
    }

    qxtest::RecordingWorldWire wire_;
    std::unique_ptr<ObjectWorld> world_;
    CPlayerMobile* player_ = nullptr;
    static inline qxtest::CoreInstall* core_ = nullptr;
};

TEST_F(TownRender, ItemsInTheirHues) {
    const int32_t x = layout::kStartX, y = layout::kStartY + 4;
    EnterAt(x, y);
    struct Placed {
        uint16_t graphic;
        int dx, dy;
        uint16_t hue, amount;
        uint8_t flags;
    };
    using namespace mkdata::art;
    // Columns are graphic, offset from the player, hue, amount and flags. The fifth row, for
    // example, is one chest at (x + 2, y + 1) in hue 2300. The first and last chests differ only
    // in place and in flag 0x80.
    const Placed items[] = {
        {kItemBarrel, 1, -1, 0, 1, 0},
        {kItemBarrel, 2, -1, 38, 1, 0},
        {kItemBarrel, 3, -1, 1150, 1, 0},
        {kItemChest, 1, 1, 0, 1, 0},
        {kItemChest, 2, 1, 2300, 1, 0},
        {kItemChest, 3, 1, 0, 1, 0x80},
        {mkdata::gfx::kItemCoins, -1, 1, 0, 7, 0},
        {mkdata::gfx::kItemSword, -1, 2, 90, 1, 0},
        {mkdata::gfx::kItemBottle, 0, 2, 600, 1, 0},
    };
    // The serial is raised before use, so the nine items get 0x40000101 to 0x40000109, one each.
    uint32_t serial = 0x40000100;
    for (const Placed& p : items)
        CObjectManager::HandleMove(++serial, p.graphic, 0, p.amount, x + p.dx, y + p.dy, 0, 0, p.hue, p.flags);
    Compose();
    qxgfxtest::ExpectGolden("items_hued.png", ScreenRect{190, 140, 490, 390});
}

TEST_F(TownRender, TheRoofIsCutOffOverThePlayerInsideAHouse) {
    const auto& house = layout::kHouses[0];
    const int32_t x = layout::kStartX + house.dx + 2, y = layout::kStartY + house.dy + 2;
    EnterAt(x, y);
    // The cutoff is computed here so that its value can be checked apart from the picture. If the
    // image differs while this check holds, the fault lies in the drawing.
    ComputeRoofCutoff();
    EXPECT_EQ(Visibility::RoofCutoff(), layout::kWallHeight);
    Compose();
    qxgfxtest::ExpectGolden("roof_cut_off.png", ScreenRect{170, 100, 470, 340});
}

TEST_F(TownRender, TheTownAtNightIsLitByItsLamps) {
    // Between two lamp posts of the square (at +5, +5 and +5, -5), with a fire burning on the
    // ground nearby that has no image of its own.
    const int32_t x = layout::kStartX + 5, y = layout::kStartY;
    EnterAt(x, y);
    ASSERT_NE(thelightthingie::GetShape(1), nullptr) << "the written install has its light files";
    constexpr uint16_t kFire = 0x0a0f;
    ObjectWorld::Item(kFire, kTileLightSource, 2);
    CObj* fire = NewStaticObj(kFire);
    // The light shape is set on the object by hand, so the fire's light does not hang on the
    // tile's own data.
    fire->lightId = 3;
    fire->drawMode = 4;  // the light without the placeholder
    fire->PlaceInWorld(static_cast<int16_t>(x - 2), static_cast<int16_t>(y + 1), 0);
    // The option is global. It is put back right after composing, before the comparison, so a
    // failing image cannot leave it changed for later tests.
    const int32_t colouredWas = Options().coloredLighting;
    Options().coloredLighting = 1;
    LightMap::SetOverallLevel(24);
    Compose();
    Options().coloredLighting = colouredWas;
    qxgfxtest::ExpectGolden("night_lamps.png", ScreenRect{150, 40, 490, 440});
    // The test created this object itself, so it unlinks and releases it before TearDown clears
    // the world and stops the managers.
    fire->Unlink();
    fire->Release();
}

}  // namespace

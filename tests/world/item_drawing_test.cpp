// Drawing of statics and items: the hue and span operation each look asks for, objects that
// are never drawn, doubled piles, and the circle of transparency.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "core/config.h"
#include "graphics/back_buffer.h"
#include "graphics/graphic_tables.h"
#include "graphics/skip_draw_handler.h"
#include "world/static_draw.h"
#include "world/transparency_circle.h"
#include "mkdata/graphics_ids.h"
#include "support/objmgr_fixture.h"
#include "world/obj_pools.h"
#include "world/tile_data.h"

namespace {

using namespace objmgrtest;

constexpr uint16_t kArtCoins = mkdata::gfx::kItemCoins;  // has art in the written install

// Runs on the object-manager world of the base fixture, with its view switched to the art of the
// written install so that looks and draws find real images. Object state is rebuilt by the base;
// global settings that a test changes have to be put back by hand.
class ItemDrawingTest : public ObjMgrTest {
protected:
    void SetUp() override {
        ObjMgrTest::SetUp();
        world.view.UseInstallArt();
    }
    void TearDown() override {
        // The highlighted serial is set through a free function and outlives the fixture object,
        // so it is cleared here; a later test that reuses the serial would otherwise get a
        // highlighted look.
        SetGameAreaHighlight(0);
        ObjMgrTest::TearDown();
    }
};

TEST_F(ItemDrawingTest, TheLookOfAnItem) {
    struct Case {
        const char* what;
        uint32_t tileFlags;
        uint16_t hue;
        uint8_t serverFlags;
        bool highlighted;
        // In these rows a hue gives a span index one lower, 33 to 32 and 995 to 994, and hue 0
        // gives -1. Highlighting differs: the hue stays 0 while the index becomes 53. The modes
        // add up from bits: 2 for a hue and 8 for translucency give 0xA, partial hue adds 0x40000
        // and foliage adds 0x20000.
        int32_t wantHue, wantIndex, wantMode;
        SpanOp wantOp;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, false, 0, -1, 0, &SpanCopy},
        {"hued", 0, 33, 0, false, 33, 32, 2, &SpanHue},
        {"translucent", kTileDrawModeB, 0, 0, false, 0, -1, 0x8, &SpanBlend75},
        {"translucent and hued", kTileDrawModeB, 33, 0, false, 33, 32, 0xA, &SpanHueBlend75},
        {"hidden loses translucency", kTileDrawModeB, 0, ServerFlags::kHidden, false, 995, 994, 2, &SpanHue},
        {"partial hue", kTilePartialHue, 40, 0, false, 40, 39, 0x40002, &SpanPartialHue},
        {"foliage translucent", kTileFoliage | kTileDrawModeB, 0, 0, false, 0, -1, 0x20008, &SpanBlend25},
        {"highlighted", 0, 0, 0, true, 0, 53, 2, &SpanHue},
        {"singled out by the player", 0, 0, 0, false, 0, 53, 2, &SpanHue},
    };
    uint32_t serial = 0x40000100;
    for (const Case& c : cases) {
        // The tile flags of the one graphic are rewritten for each case, before its item is made
        // and its look is taken.
        worldtest::ObjectWorld::Item(kArtCoins, c.tileFlags, 1);
        CDynamicObj* o = Item(++serial, kArtCoins, kCentre + 1, kCentre, 0, 1, c.hue);
        ASSERT_NE(o, nullptr) << c.what;
        o->serverFlags = c.serverFlags;
        // Both ways of singling out an item are set or cleared on each pass, so a case cannot
        // inherit the choice of the one before.
        SetGameAreaHighlight(c.highlighted ? serial : 0);
        // This row has the same inputs as the plain one, so it is recognised by its label text.
        // Changing the label in only one of the two places would turn it into a plain item and
        // fail the expected index of 53.
        player->HoverHighlightSerial = std::string_view(c.what) == "singled out by the player" ? serial : 0;
        const ObjectLook look = LookOf(o);
        EXPECT_TRUE(look.drawn) << c.what;
        EXPECT_EQ(look.hue, c.wantHue) << c.what;
        EXPECT_EQ(look.spanHueIndex, c.wantIndex) << c.what;
        EXPECT_EQ(look.mode, c.wantMode) << c.what;
        EXPECT_EQ(look.op, c.wantOp) << c.what;
        CObjectManager::DeleteObject(serial);
    }
}

TEST_F(ItemDrawingTest, CensoredFleshShowsTheCoveringArt) {
    // A flesh graphic and a blood graphic of the graphic classes.
    uint16_t flesh = 0, blood = 0;
    // Zero stands for not found yet, which is why the search starts at graphic 1. It ends as soon
    // as both kinds have turned up.
    for (int g = 1; g < 0x4000 && (flesh == 0 || blood == 0); ++g) {
        if (flesh == 0 && IsFleshGraphic(g)) flesh = uint16_t(g);
        if (blood == 0 && IsBloodGraphic(g)) blood = uint16_t(g);
    }
    ASSERT_NE(flesh, 0);
    ASSERT_NE(blood, 0);
    worldtest::ObjectWorld::Item(flesh, 0, 1);
    worldtest::ObjectWorld::Item(blood, 0, 1);
    CDynamicObj* meat = Item(0x40000001, flesh);
    CDynamicObj* pool = Item(0x40000002, blood);
    Config().censorFlesh = 0;
    EXPECT_EQ(meat->ObjectArtId(), 0x4000 + flesh);
    // The same object answers differently after the switch, so the art id is worked out from the
    // setting at the time of the call and not stored when the item is made.
    Config().censorFlesh = 1;
    EXPECT_EQ(meat->ObjectArtId(), kCensoredFleshArt) << "drawing and picking take the covering image";
    EXPECT_EQ(meat->ObjectArtId(), 24871);
    EXPECT_EQ(pool->ObjectArtId(), 0x4000 + blood) << "other graphics keep their art";
    Config().censorFlesh = 0;
}

TEST_F(ItemDrawingTest, DimAndOutOfRangeLooks) {
    worldtest::ObjectWorld::Item(kArtCoins, 0, 1);
    // The item lies three cells from the centre, one more than the view range of 2 set below, and
    // carries hue 33 so that grey 995 has to override a real hue.
    CDynamicObj* o = Item(0x40000001, kArtCoins, kCentre + 3, kCentre, 0, 1, 33);
    player->SetDeadFlag(1);
    EXPECT_EQ(LookOf(o).hue, 995) << "the dead see the world grey";
    player->SetDeadFlag(0);
    player->SetViewRange(2);
    SetColorOutOfRange(true);
    EXPECT_EQ(LookOf(o).hue, 995) << "outside the update range";
    SetColorOutOfRange(false);
    EXPECT_EQ(LookOf(o).hue, 33);
    SetColorOutOfRange(true);
}

TEST_F(ItemDrawingTest, ObjectsThatAreNeverDrawn) {
    worldtest::ObjectWorld::Item(kArtCoins, 0, 1);
    // The samples sit on the edges of the ranges: 8599 is drawn and 8600 is not, 8611 is drawn
    // between 8610 and 8612, and 8635 is drawn just before 8636.
    for (uint16_t g : {1, 8600, 8605, 8610, 8612, 8636}) EXPECT_TRUE(IsNeverDrawnGraphic(g)) << g;
    for (uint16_t g : {2, 8599, 8611, 8613, 8635}) EXPECT_FALSE(IsNeverDrawnGraphic(g)) << g;
    CDynamicObj* o = Item(0x40000001, kArtCoins);
    o->drawMode = 4;
    EXPECT_FALSE(LookOf(o).drawn) << "draw-mode bit 4";
    // Each cause is cleared before the next is tried, so a false result can come only from the one
    // under test.
    o->drawMode = 0;
    // A stored draw hue above 60000 marks an object that is not drawn, although normalising
    // would make it hue 1.
    struct HueCase {
        uint16_t drawHue;
        bool drawn;
    };
    for (const HueCase c : {HueCase{60000, true}, HueCase{60001, false}, HueCase{0xffff, false}}) {
        o->drawHue = c.drawHue;
        EXPECT_EQ(LookOf(o).drawn, c.drawn) << c.drawHue;
    }
    o->drawHue = 0;
    worldtest::ObjectWorld::Item(kArtCoins, kTileNoDraw, 1);
    EXPECT_FALSE(LookOf(o).drawn) << "tile data says never drawn";
    worldtest::ObjectWorld::Item(0x0e30, 0, 1);
    CDynamicObj* noArt = Item(0x40000002, 0x0e30);
    // Missing art does not count as never drawn: the look stays drawn and only asks for the
    // placeholder.
    EXPECT_TRUE(LookOf(noArt).drawn);
    EXPECT_TRUE(LookOf(noArt).placeholder) << "no art: the land-tile placeholder";
}

TEST_F(ItemDrawingTest, APileIsDrawnTwiceOffsetByFive) {
    worldtest::ObjectWorld::Item(kArtCoins, kTileStackable, 1);
    BackBuffer& bb = TheBackBuffer();
    auto drawn = [&](uint16_t amount) {
        // The buffer is cleared to 0 so that the pixels which are not 0 afterwards can be counted
        // as drawn.
        std::fill(bb.Pixels(), bb.Pixels() + bb.PixelCount(), 0);
        CDynamicObj* o = Item(0x40000001, kArtCoins, kCentre + 1, kCentre, 0, amount);
        SetBlitTarget(bb.Pixels(), bb.Pitch(), bb.Height());
        o->Draw(ScreenRect{0, 0, 640, 480});
        // The rectangle is taken before the object is deleted on the next line, since the pointer
        // must not be used after that.
        const ScreenRect r = o->ScreenRectOf();
        CObjectManager::DeleteObject(0x40000001);
        return std::make_pair(r, bb.PixelCount() - std::count(bb.Pixels(), bb.Pixels() + bb.PixelCount(), 0));
    };
    const auto [single, singlePixels] = drawn(1);
    const auto [pile, pilePixels] = drawn(2);
    // The second copy lies 5 pixels across and 5 down, so the box around both grows by 5 each way.
    EXPECT_EQ(pile.Width(), single.Width() + 5);
    EXPECT_EQ(pile.Height(), single.Height() + 5);
    EXPECT_GT(pilePixels, singlePixels);
}

TEST(TransparencyCircleTest, RadiusAndCentreAreClamped) {
    qxgfxtest::WorldFixture view(800, 600);
    struct Case {
        int32_t radius, want, shift;
    };
    // The shift is the power of two that equals the squared radius: 2 squared is 4, shift 2; 64
    // squared is 4096, shift 12; 256 squared is 65536, shift 16. For 100 the square is 10000, no
    // power of two, and the shift is 0.
    for (const Case& c : {Case{1, 2, 2}, Case{1000, 256, 16}, Case{64, 64, 12}, Case{100, 100, 0}}) {
        TransparencyCircle::SetRadius(c.radius);
        EXPECT_EQ(TransparencyCircle::radius, c.want) << c.radius;
        EXPECT_EQ(TransparencyCircle::radiusSquared, c.want * c.want);
        EXPECT_EQ(TransparencyCircle::shift, c.shift) << c.radius;
    }
    TransparencyCircle::SetCentre(-5, 10000);
    EXPECT_EQ(TransparencyCircle::centreX, 0);
    EXPECT_EQ(TransparencyCircle::centreY, 599);
    // The radius is still 100 from the last case. The bounds lie one pixel outside the circle,
    // here at -101 and 700, and are not cut off at the screen edge.
    EXPECT_EQ(TransparencyCircle::left, 0 - 100 - 1);
    EXPECT_EQ(TransparencyCircle::bottom, 599 + 100 + 1);
    TransparencyCircle::Reset();
    EXPECT_EQ(TransparencyCircle::radius, 64);
    EXPECT_EQ(TransparencyCircle::centreX, 320);
}

TEST(TransparencyCircleTest, ObjectsAreSeenThroughTowardsTheCentre) {
    qxgfxtest::WorldFixture view;
    BackBuffer& bb = TheBackBuffer();
    SetBlitTarget(bb.Pixels(), bb.Pitch(), bb.Height());
    TransparencyCircle::Reset();  // radius 64 around (320, 240)
    // Pure blue and pure red in 5-5-5 pixels use separate bits, so the share of each in a blended
    // pixel can be read on its own.
    const uint16_t behind = 0x001f, object = 0x7c00;
    // Row 240 passes through the centre, so the distance of a pixel is simply its column less 320.
    uint16_t* row = bb.PixelAt(0, 240);
    std::vector<uint16_t> src(640, object);
    std::fill(row, row + 640, behind);
    TransparencyCircle::DrawSpan(&SpanCopy, row, src.data(), 640);
    EXPECT_EQ(row[320], behind) << "the centre shows only what is behind";
    EXPECT_EQ(row[320 + 64], object) << "the rim shows the object";
    EXPECT_EQ(row[320 + 65], object) << "beyond it the operation draws as usual";
    EXPECT_EQ(row[0], object);
    const uint16_t half = row[320 + 45];  // q = 2025 of 4096: about half and half
    EXPECT_GT((half >> 10) & 31, 10);
    EXPECT_GT(half & 31, 10);

    // An operation is applied before the blend: a hue shows through the fade.
    std::fill(row, row + 640, behind);
    // This operation ignores its source and writes green, so green in the result proves that the
    // blend used the operation's output and not the raw source.
    SpanOp paintGreen = [](uint16_t* d, const uint16_t*, int32_t n) { std::fill(d, d + n, uint16_t(0x03e0)); };
    TransparencyCircle::DrawSpan(paintGreen, row, src.data(), 640);
    EXPECT_EQ(row[320 + 64], 0x03e0);
    EXPECT_EQ(row[320], behind);
    EXPECT_GT((row[320 + 45] >> 5) & 31, 10);
    // Rows far from the centre go straight to the operation.
    uint16_t* far = bb.PixelAt(0, 10);
    std::fill(far, far + 640, behind);
    TransparencyCircle::DrawSpan(&SpanCopy, far, src.data(), 640);
    // Row 10 is 230 rows above the centre, far more than the radius of 64, so even column 320 is
    // not faded.
    EXPECT_EQ(far[320], object);
}

TEST_F(ItemDrawingTest, OnlyTallStaticsAreUnderTheCircle) {
    TransparencyCircle::Reset();
    // The centre tile sits at the screen centre, inside the circle.
    CObj* wall = NewStaticObj(kWall);
    wall->PlaceInWorld(kCentre, kCentre, 0);
    EXPECT_TRUE(IsUnderTransparencyCircle(wall));
    CObj* low = NewStaticObj(kPlain);  // 2 high: its top is not above the player's z + 5
    low->PlaceInWorld(kCentre, kCentre, 0);
    EXPECT_FALSE(IsUnderTransparencyCircle(low));
    // It stands on the same cell and height as the wall that passes, so its position cannot be
    // what excludes it.
    CObj* excepted = NewStaticObj(0x1796);
    worldtest::ObjectWorld::Item(0x1796, 0, 20);
    excepted->PlaceInWorld(kCentre, kCentre, 0);
    EXPECT_FALSE(IsUnderTransparencyCircle(excepted));
    worldtest::ObjectWorld::Item(kArtCoins, 0, 20);
    CDynamicObj* item = Item(0x40000001, kArtCoins, kCentre, kCentre);
    EXPECT_FALSE(IsUnderTransparencyCircle(item)) << "server items never";
    CObj* far = NewStaticObj(kWall);
    // Adding 12 to x and taking 12 from y moves the wall straight sideways in the isometric view:
    // 24 half tiles of 22 pixels are 528, well outside the radius of 64.
    far->PlaceInWorld(kCentre + 12, kCentre - 12, 0);
    EXPECT_FALSE(IsUnderTransparencyCircle(far));
    // The statics are taken out of the world and then released by hand. The server item is not
    // among them, because it was made under a serial through the fixture.
    for (CObj* s : {wall, low, excepted, far}) {
        s->Unlink();
        s->Release();
    }
}

}  // namespace

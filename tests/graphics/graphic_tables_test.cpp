/*
 * Checks pixel conversion, lookup tables, the screen projection and the ring-shaped back buffer
 * against values worked out by hand. The pixel layout, projection, animation table and palette are
 * static, so their tests put them back before they end, while BackBuffer is a local object in its
 * tests. The loaders are also given too few bytes, to show what is filled and what falls back.
 */
#include <gtest/gtest.h>

#include "graphics/back_buffer.h"
#include "graphics/graphic_tables.h"
#include "graphics/light_scale_table.h"
#include "graphics/pixel_format.h"

namespace {

TEST(PixelFormat, RgbToPixelIsAlways555) {
    EXPECT_EQ(GraphicManager::RGBToPixel(255, 255, 255), 0x7fff);
    PixelFormat::Set565(true);
    EXPECT_EQ(GraphicManager::RGBToPixel(255, 255, 255), 0x7fff);
    PixelFormat::Set565(false);
    // 0x1ff is cut to 0xff and gives red 31; 8 gives green 1, which is 0x20; 7 is less than one
    // step and gives 0.
    EXPECT_EQ(GraphicManager::RGBToPixel(0x1ff, 8, 7), 0x7c20) << "only the low 8 bits count";
    // Green grows from 5 to 6 bits with a low bit of 0, so white has green 62 and becomes 0xffdf,
    // not 0xffff.
    EXPECT_EQ(PixelFormat::To565(0x7fff), 0xffdf);
    EXPECT_EQ(PixelFormat::To565(0x001f), 0x001f);
    EXPECT_EQ(PixelFormat::To565(0x7c00), 0xf800);
}

TEST(PixelFormat, DirectiveValues) {
    for (const char* on : {"on", "yes", "YES", "On"}) {
        PixelFormat::SetFromDirective(on);
        EXPECT_TRUE(PixelFormat::Is565()) << on;
    }
    // The whole word has to match, so yess turns the layout off, as do 1 and the empty text.
    for (const char* off : {"off", "1", "", "yess"}) {
        PixelFormat::SetFromDirective(off);
        EXPECT_FALSE(PixelFormat::Is565()) << off;
    }
    PixelFormat::SetFromDirective(nullptr);
    EXPECT_FALSE(PixelFormat::Is565());
}

TEST(GreyTable, KnownValues) {
    EXPECT_EQ(GreyTable[0], 0);
    EXPECT_EQ(GreyTable[0x7fff], 0x7fff);
    // The channels weigh differently: full red gives grey 20, full blue only 6.
    EXPECT_EQ(GreyTable[0x7c00], 20 << 10 | 20 << 5 | 20);
    EXPECT_EQ(GreyTable[0x001f], 6 << 10 | 6 << 5 | 6);
}

TEST(LightScaleTable, FloorOfChannelTimesLight) {
    const LightScaleTable& t = GetLightScaleTable();
    // The first index is the darkening and the second the channel: 0 keeps 31, 16 gives 15 and 31
    // gives 0. The red and green tables hold the result already shifted into place.
    EXPECT_EQ(t.scale[0][31], 31);
    EXPECT_EQ(t.scale[31][31], 0);
    EXPECT_EQ(t.scale[16][31], 15);
    EXPECT_EQ(t.red[16][31], 15 << 10);
    EXPECT_EQ(t.green[16][31], 15 << 5);
}

TEST(ScreenGeometry, LayoutSizesAndProjection) {
    GraphicManager::SetLayoutSize(800, 600);
    EXPECT_EQ(GraphicManager::GetScreenWidth(), 800);
    EXPECT_EQ(GraphicManager::GetScreenCenterY(), 300);
    // The larger layout needs both 800 and 600; with one of them alone the size falls back to 640
    // or 480.
    GraphicManager::SetLayoutSize(800, 480);
    EXPECT_EQ(GraphicManager::GetScreenWidth(), 640);
    GraphicManager::SetLayoutSize(640, 600);
    EXPECT_EQ(GraphicManager::GetScreenHeight(), 480);
    GraphicManager::SetProjection(6144, 0, 0);
    int32_t x = 0, y = 0;
    GraphicManager::TileToScreen(100, 100, &x, &y);
    EXPECT_EQ(x, 6144 * 22);
    EXPECT_EQ(y, 200 * 22 + 20);
    GraphicManager::SetProjection(100, 50, 60);
    // x is (100 + 3 - 1) * 22 - 50 = 2194 and y is (3 + 1) * 22 - 60 + 20 = 48.
    GraphicManager::TileToScreen(3, 1, &x, &y);
    EXPECT_EQ(x, 102 * 22 - 50);
    EXPECT_EQ(y, 4 * 22 - 60 + 20);
    GraphicManager::SetProjection(0, 0, 0);
}

TEST(AnimInfoTable, BadPairsAndShortFilesKeepDefaults) {
    // Each body has two bytes, so body n starts at byte 2n. One zero replaces the whole pair with
    // 4 and 2 and makes the load return false, yet the other bodies are still taken.
    std::vector<uint8_t> bytes(2000, 5);
    bytes[6] = 0;  // body 3 {0, 5}
    bytes[9] = 0;  // body 4 {5, 0}
    EXPECT_FALSE(AnimInfoTable::LoadFromBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(AnimInfoTable::Get(2).walkFrames, 5);
    EXPECT_EQ(AnimInfoTable::Get(3).walkFrames, 4);
    EXPECT_EQ(AnimInfoTable::Get(3).runFrames, 2);
    EXPECT_EQ(AnimInfoTable::Get(4).walkFrames, 4);
    EXPECT_EQ(AnimInfoTable::Get(1000).walkFrames, 4);
    EXPECT_EQ(AnimInfoTable::Get(-1).runFrames, 2);
    bytes[6] = bytes[9] = 5;
    EXPECT_TRUE(AnimInfoTable::LoadFromBytes(bytes.data(), bytes.size()));
    // Ten bytes hold bodies 0 to 4. Body 5 then shows the default 4, not the 5 of the full load
    // before it.
    EXPECT_FALSE(AnimInfoTable::LoadFromBytes(bytes.data(), 10));
    EXPECT_EQ(AnimInfoTable::Get(4).walkFrames, 5);
    EXPECT_EQ(AnimInfoTable::Get(5).walkFrames, 4);
    AnimInfoTable::SetDefaults();
}

TEST(Palette, ShortDataFillsWhatItHolds) {
    std::vector<uint8_t> bytes(768, 9);
    EXPECT_TRUE(GraphicManager::LoadPaletteFromBytes(bytes.data(), bytes.size()));
    // Three bytes fill entries 0 to 2, and the 9 that the full load left in entry 3 is cleared.
    EXPECT_FALSE(GraphicManager::LoadPaletteFromBytes(bytes.data(), 3));
    EXPECT_EQ(GraphicManager::Palette()[2], 9);
    EXPECT_EQ(GraphicManager::Palette()[3], 0);
    GraphicManager::LoadPaletteFromBytes(nullptr, 0);
}

TEST(BackBuffer, RingIndexing) {
    BackBuffer bb;
    EXPECT_FALSE(bb.Create(0, 10));
    EXPECT_FALSE(bb.Create(10, 9000));
    ASSERT_TRUE(bb.Create(10, 4));
    EXPECT_EQ(bb.Pitch(), 10);
    EXPECT_NE(bb.SaveUnder(), nullptr);
    EXPECT_EQ(bb.IndexOf(3, 2), 23);
    bb.SetRingOffset(35);
    EXPECT_EQ(bb.IndexOf(0, 0), 35);
    EXPECT_EQ(bb.IndexOf(5, 0), 0);
    // The index is the ring offset plus y * 10 + x, wrapped at 40 pixels: 35 + 39 - 40 = 34.
    EXPECT_EQ(bb.IndexOf(9, 3), 30 + 9 + 35 - 40);
    bb.SetRingOffset(-5);
    EXPECT_EQ(bb.RingOffset(), 35);
    std::vector<std::pair<int, int>> parts;
    // The segment starts at 35 + 2 = 37 with three pixels left before the end, so it splits: the
    // other three go to pixel 0, at offset 3 of the segment.
    bb.ForRowSegment(2, 0, 6, [&](uint16_t* dst, int32_t offset, int32_t n) {
        parts.emplace_back(int(dst - bb.Pixels()), offset);
        EXPECT_GT(n, 0);
    });
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], (std::pair<int, int>{37, 0}));
    EXPECT_EQ(parts[1], (std::pair<int, int>{0, 3}));
}

// Made again (a switch to the mode in use): the same size comes back cleared, both buffers,
// with the ring at its start; another size (the same pixel count or not) takes the new size.
TEST(BackBuffer, MadeAgainComesBackClearedAtEitherSize) {
    BackBuffer bb;
    ASSERT_TRUE(bb.Create(10, 4));
    for (int32_t i = 0; i < 40; ++i) {
        bb.Pixels()[i] = 0x7FFF;
        bb.SaveUnder()[i] = 0x1234;
    }
    bb.SetRingOffset(7);
    for (auto [w, h] : {std::pair{10, 4}, std::pair{8, 5}, std::pair{12, 6}}) {
        ASSERT_TRUE(bb.Create(w, h));
        EXPECT_EQ(bb.Width(), w);
        EXPECT_EQ(bb.Height(), h);
        EXPECT_EQ(bb.RingOffset(), 0);
        for (int32_t i = 0; i < w * h; ++i) {
            EXPECT_EQ(bb.Pixels()[i], 0) << w << "x" << h << " at " << i;
            EXPECT_EQ(bb.SaveUnder()[i], 0) << w << "x" << h << " at " << i;
        }
        // Dirties both buffers again, so the next round shows that Create clears them instead of
        // finding them empty.
        for (int32_t i = 0; i < w * h; ++i) bb.Pixels()[i] = bb.SaveUnder()[i] = 0x0101;
    }
}

}  // namespace

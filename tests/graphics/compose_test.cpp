// Ground in the draw lists and frame composition: the triangle filler, stretched tiles, the
// frame driver's death fade, server art updates, the bitmap comparison, and golden images of
// composed flat and sloped ground.
#include <gtest/gtest.h>

#include <memory>

#include "support/journal_lines.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"
#include "world/update_range.h"
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "support/install_fixture.h"
#include "world/compose.h"
#include "graphics/display.h"
#include "graphics/pixel_format.h"
#include "world/frame_driver.h"
#include "world/visibility.h"
#include "graphics/triangles.h"
#include "mkdata/idx_mul_writer.h"
#include "support/report_capture.h"
#include "support/temp_install.h"
#include "support/world_fixture.h"
#include "support/golden_image.h"

namespace {

using qxgfxtest::ExpectGolden;
using qxgfxtest::WorldFixture;

// ---------------------------------------------------------------- triangle filler

std::vector<uint16_t> FlatTexture(uint16_t colour) { return std::vector<uint16_t>(64 * 64, colour); }

int CountNonZero(const BackBuffer& bb) {
    int n = 0;
    for (int i = 0; i < bb.PixelCount(); ++i) n += bb.Pixels()[i] != 0;
    return n;
}

TEST(TexturedTriangle, DegenerateTrianglesDrawNothingAndNeverDivideByZero) {
    WorldFixture world;
    auto tex = FlatTexture(0x7fff);
    BackBuffer& bb = TheBackBuffer();
    const ScreenRect all{0, 0, 640, 480};
    FillTexturedTriangle(bb, tex.data(), 0, {10, 50, 1}, {40, 50, 2}, {90, 50, 3}, 0, 0, 0, all);
    FillTexturedTriangle(bb, tex.data(), 0, {10, 50, 1}, {10, 50, 2}, {10, 50, 3}, 0, 0, 0, all);
    EXPECT_EQ(CountNonZero(bb), 0);
    // A vertical sliver (every row one pixel or less wide) stays inside its column.
    FillTexturedTriangle(bb, tex.data(), 0, {30, 10, 1}, {30, 40, 2}, {30, 70, 3}, 0, 0, 0, all);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (*bb.PixelAt(x, y)) {
                EXPECT_TRUE(x >= 28 && x <= 31) << x << "," << y;
            }
}

TEST(TexturedTriangle, FlatTopFilledFromTheTopRow) {
    WorldFixture world;
    auto tex = FlatTexture(0x1234);
    BackBuffer& bb = TheBackBuffer();
    FillTexturedTriangle(bb, tex.data(), 0, {100, 100, 1}, {140, 100, 2}, {120, 130, 3}, 0, 0, 0,
                         ScreenRect{0, 0, 640, 480});
    EXPECT_EQ(*bb.PixelAt(119, 100), 0x1234);
    EXPECT_EQ(*bb.PixelAt(119, 99), 0);
    EXPECT_EQ(*bb.PixelAt(119, 129), 0x1234);
}

TEST(TexturedTriangle, LightZeroKeepsTexelsAnd31IsBlack) {
    WorldFixture world;
    auto tex = FlatTexture(0x5ad6);
    BackBuffer& bb = TheBackBuffer();
    const ScreenRect all{0, 0, 640, 480};
    FillTexturedTriangle(bb, tex.data(), 0, {100, 100, 1}, {160, 120, 2}, {90, 170, 3}, 0, 0, 0, all);
    EXPECT_EQ(*bb.PixelAt(110, 130), 0x5ad6);
    FillTexturedTriangle(bb, tex.data(), 0, {300, 100, 1}, {360, 120, 2}, {290, 170, 3}, 31, 31, 31, all);
    EXPECT_EQ(*bb.PixelAt(310, 130), 0);
    // Half-way darkness halves each channel (rounded down).
    FillTexturedTriangle(bb, tex.data(), 0, {500, 100, 1}, {560, 120, 2}, {490, 170, 3}, 16, 16, 16, all);
    EXPECT_EQ(*bb.PixelAt(510, 130), ((22 / 2) << 10) | ((22 / 2) << 5) | (22 / 2));
}

TEST(TexturedTriangle, ClippedOnTheLeftDrawsTheSameVisiblePixels) {
    std::vector<uint16_t> tex(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) tex[i] = static_cast<uint16_t>((i * 37) & 0x7fff);
    WorldFixture world;
    BackBuffer& bb = TheBackBuffer();
    const TriangleVertex a{100, 100, 1}, b{180, 130, 2}, c{90, 200, 4};
    FillTexturedTriangle(bb, tex.data(), 0, a, b, c, 3, 9, 14, ScreenRect{0, 0, 640, 480});
    std::vector<uint16_t> whole(bb.Pixels(), bb.Pixels() + bb.PixelCount());
    std::fill(bb.Pixels(), bb.Pixels() + bb.PixelCount(), 0);
    FillTexturedTriangle(bb, tex.data(), 0, a, b, c, 3, 9, 14, ScreenRect{120, 0, 640, 480});
    int bad = 0, drawn = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            uint16_t got = *bb.PixelAt(x, y);
            uint16_t want = x >= 120 ? whole[size_t(y) * 640 + x] : 0;
            bad += got != want;
            drawn += got != 0;
        }
    EXPECT_EQ(bad, 0);
    EXPECT_GT(drawn, 100);
}

// ---------------------------------------------------------------- stretched tiles

TEST(StretchedLandTile, FlatCornersSurroundedByFlatGround) {
    WorldFixture world;
    const int8_t corners[4] = {0, 0, 0, 0};
    CStretchedLandTile* t = CStretchedLandTile::Create();
    t->Init(3, 100, 100, 0, corners);
    for (int light : t->cornerLight) EXPECT_EQ(light, 5);
    EXPECT_EQ(t->firstTriangle[2], 2);  // split along the top-bottom diagonal on a tie
    EXPECT_EQ(t->secondTriangle[0], 2);
    t->Release();
}

TEST(StretchedLandTile, TurnedAwayTopZAndKeys) {
    WorldFixture world;
    const int8_t away[4] = {0, 0, 11, 0}, near[4] = {0, 0, 10, 0}, ridge[4] = {5, 0, 5, 0};
    CStretchedLandTile* t = CStretchedLandTile::Create();
    t->Init(3, 100, 100, 0, away);
    EXPECT_EQ(t->turnedAway, 1);
    t->Init(3, 100, 100, 0, near);
    EXPECT_EQ(t->turnedAway, 0);
    t->Init(3, 100, 100, 5, ridge);
    EXPECT_EQ(t->GetTopZ(), 5);
    t->AddToDrawList();
    EXPECT_EQ(t->drawKey, 4);
    t->RemoveFromDrawList();
    t->Release();
}

TEST(StretchedLandTile, SlopeRisingToTheRightIsLitLessThanFlatGround) {
    WorldFixture world;
    // Height grows with x: every cell's right side is higher.
    SetGroundHeightSource([](int32_t x, int32_t y, int8_t z[4]) {
        (void)y;
        z[0] = z[3] = static_cast<int8_t>((x - 100) * 4);
        z[1] = z[2] = static_cast<int8_t>((x - 99) * 4);
    });
    int8_t corners[4];
    GetGroundCornerHeights(100, 100, corners);
    CStretchedLandTile* t = CStretchedLandTile::Create();
    t->Init(3, 100, 100, corners[0], corners);
    for (int light : t->cornerLight) EXPECT_LT(light, 5);
    t->Release();
    EXPECT_LT(CornerLightOfNormal(-50, 0, 250), 5);
}

// A sloped tile keeps its picture from frame to frame, and makes it again whenever what it is
// drawn from changes: the texture data, the below-land cut-off, the corners; each time the
// frame shows what a tile made afresh shows.
TEST(StretchedLandTile, KeepsItsPictureUntilWhatItIsDrawnFromChanges) {
    WorldFixture world;
    world.UseInstallArt();
    TileDataLand land;
    land.texture = mkdata::gfx::kLandDirt;
    TileData::SetLandRecord(mkdata::gfx::kLandDirt, land);
    const int8_t corners[4] = {6, 2, -3, 1}, other[4] = {1, 5, 2, -2};
    CStretchedLandTile* kept = CStretchedLandTile::Create();
    kept->Init(mkdata::gfx::kLandDirt, 100, 100, corners[0], corners);
    kept->AddToDrawList();
    const ScreenRect all{0, 0, 640, 480};
    auto frame = [&](CStretchedLandTile* t) {
        std::fill(TheBackBuffer().Pixels(), TheBackBuffer().Pixels() + TheBackBuffer().PixelCount(), uint16_t(0));
        t->Draw(all);
        return std::vector<uint16_t>(TheBackBuffer().Pixels(), TheBackBuffer().Pixels() + TheBackBuffer().PixelCount());
    };
    auto fresh = [&](const int8_t c[4]) {
        CStretchedLandTile* t = CStretchedLandTile::Create();
        t->Init(mkdata::gfx::kLandDirt, 100, 100, c[0], c);
        t->rowKey = kept->rowKey;
        t->columnKey = kept->columnKey;
        t->rect = kept->rect;
        std::vector<uint16_t> pixels = frame(t);
        t->Release();
        return pixels;
    };
    const std::vector<uint16_t> first = frame(kept);
    EXPECT_GT(CountNonZero(TheBackBuffer()), 300);
    EXPECT_EQ(frame(kept), first);
    EXPECT_EQ(kept->PictureBuilds(), 1) << "unchanged, the picture is made once";

    int32_t builds = kept->PictureBuilds();
    for (int round = 0; round < 2; ++round) {
        ForgetValidatedArt();
        EXPECT_EQ(frame(kept), fresh(corners));
        EXPECT_EQ(kept->PictureBuilds(), ++builds) << "art forgotten";

        Visibility::SetBelowLandCutoff(1, 0);
        EXPECT_EQ(frame(kept), fresh(corners));
        EXPECT_EQ(kept->PictureBuilds(), ++builds) << "cut-off on";
        Visibility::SetBelowLandCutoff(0, 0);
        EXPECT_EQ(frame(kept), first);
        EXPECT_EQ(kept->PictureBuilds(), ++builds) << "cut-off off";
    }
    kept->Init(mkdata::gfx::kLandDirt, 100, 100, other[0], other);
    kept->ComputeBounds();
    EXPECT_EQ(frame(kept), fresh(other));
    EXPECT_EQ(kept->PictureBuilds(), builds + 1) << "new corners";
    kept->RemoveFromDrawList();
    kept->Release();
}

// ---------------------------------------------------------------- frame driver

TEST(FrameDriver, NothingWithoutAGameConnection) {
    WorldFixture world;
    world.host.drawAllGumps = [](const ScreenRect&, int32_t) {};
    GraphicManager::DrawFrame();
    EXPECT_EQ(world.host.gumpPasses, 0);
    world.host.connection = true;
    GraphicManager::DrawFrame();
    EXPECT_EQ(world.host.gumpPasses, 1);
    EXPECT_EQ(DirtyRectList::Count(), 0);  // composed
}

TEST(FrameDriver, DeathFadeDarkensToBlackThroughTheRingWrap) {
    WorldFixture world;
    qxtest::ScopedJournalFonts journal;
    world.host.connection = true;
    world.host.drawAllGumps = [](const ScreenRect&, int32_t) {};
    GraphicManager::DrawFrame();  // composes the start-up invalidation away
    BackBuffer& bb = TheBackBuffer();
    bb.SetRingOffset(640 * 479 + 100);  // the first screen row runs past the buffer's end
    std::fill(bb.Pixels(), bb.Pixels() + bb.PixelCount(), uint16_t(0x7fff));
    GraphicManager::SetDeathFadeStep(1);
    GraphicManager::DrawFrame();
    EXPECT_EQ(*bb.PixelAt(0, 0), 30 << 10 | 30 << 5 | 30);
    EXPECT_EQ(*bb.PixelAt(639, 0), 30 << 10 | 30 << 5 | 30);  // wrapped part of the row
    for (int step = 2; step < 32; ++step) GraphicManager::DrawFrame();
    EXPECT_EQ(GraphicManager::DeathFadeStep(), 0);
    EXPECT_EQ(qxtest::JournalLines(), std::vector<std::string>{"You are dead."});
    EXPECT_EQ(world.host.deathStatuses, std::vector<int32_t>{2});
    // The fade ended with a whole-screen invalidation: black buffer, ring reset.
    EXPECT_EQ(bb.RingOffset(), 0);
    EXPECT_EQ(CountNonZero(bb), 0);
}

// The fade starts on the frame that finds the player's own character newly dead, read from
// the player object the object manager holds.
TEST(FrameDriver, ThePlayersDeathStartsTheFadeOnce) {
    WorldFixture world;
    qxtest::ScopedJournalFonts journal;
    world.host.connection = true;
    world.host.drawAllGumps = [](const ScreenRect&, int32_t) {};
    CObjectManager::startup();
    auto* player = new CPlayerMobile(0x1000, 400, 0);
    CObjectManager::SetPlayer(player);
    GraphicManager::DrawFrame();
    EXPECT_EQ(GraphicManager::DeathFadeStep(), 0);
    player->dead = 1;
    GraphicManager::DrawFrame();
    EXPECT_EQ(GraphicManager::DeathFadeStep(), 2);  // started, and its first step ran
    for (int step = 2; step < 32; ++step) GraphicManager::DrawFrame();
    EXPECT_EQ(GraphicManager::DeathFadeStep(), 0);
    EXPECT_EQ(qxtest::JournalLines(), std::vector<std::string>{"You are dead."});
    GraphicManager::DrawFrame();  // still dead: no second fade
    EXPECT_EQ(GraphicManager::DeathFadeStep(), 0);
    player->dead = 0;
    GraphicManager::DrawFrame();
    player->graphic = 402;  // a ghost body counts as dead too
    GraphicManager::DrawFrame();
    EXPECT_EQ(GraphicManager::DeathFadeStep(), 2);
    GraphicManager::SetDeathFadeStep(0);

    // Entering the world as a ghost (another character) starts none.
    CObjectManager::SetPlayer(nullptr);
    delete player;
    GraphicManager::DrawFrame();
    auto* ghost = new CPlayerMobile(0x2000, 402, 0);
    CObjectManager::SetPlayer(ghost);
    GraphicManager::DrawFrame();
    EXPECT_EQ(GraphicManager::DeathFadeStep(), 0);
    CObjectManager::SetPlayer(nullptr);
    delete ghost;
    CObjectManager::shutdown();
}

// ---------------------------------------------------------------- the desk

// The window pixel (x, y) as the presentation reads it from the buffer: the game area's
// top-left pixel is the buffer's ring start.
uint16_t Presented(const BackBuffer& bb, int32_t x, int32_t y) {
    const int64_t total = bb.PixelCount();
    int64_t i = (int64_t(y - GameAreaOffsetY()) * bb.Width() + (x - GameAreaOffsetX()) + bb.RingOffset()) % total;
    if (i < 0) i += total;
    return bb.Pixels()[i];
}

TEST(Desk, LiesRoundTheGameAreaWhereverTheGameAreaAndTheRingAre) {
    constexpr uint16_t kUntouched = 0x1234;
    const struct {
        int32_t areaX, areaY, ring;
        bool is565;
    } kCases[] = {{0, 0, 0, false}, {100, 50, 12345, false}, {384, 288, 1024 * 700 + 3, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.areaX << "," << c.areaY << " ring " << c.ring);
        WorldFixture world(1024, 768);
        PixelFormat::Set565(c.is565);
        SetGameAreaOffset(c.areaX, c.areaY);
        BackBuffer& bb = TheBackBuffer();
        bb.SetRingOffset(c.ring);
        std::fill(bb.Pixels(), bb.Pixels() + bb.PixelCount(), kUntouched);
        PaintDesk();
        int wrong = 0;
        for (int32_t y = 0; y < 768; y += 3) {
            for (int32_t x = 0; x < 1024; x += 3) {
                const bool inArea = x >= c.areaX && x < c.areaX + 640 && y >= c.areaY && y < c.areaY + 480;
                uint16_t want = DeskColour(x, y, c.areaX, c.areaY, 640, 480);
                if (c.is565) want = PixelFormat::To565(want);
                wrong += Presented(bb, x, y) != (inArea ? kUntouched : want);
            }
        }
        EXPECT_EQ(wrong, 0);
        SetGameAreaOffset(0, 0);
    }
}

TEST(Desk, NoneWhenTheGameAreaFillsTheWindow) {
    WorldFixture world(800, 600);
    BackBuffer& bb = TheBackBuffer();
    std::fill(bb.Pixels(), bb.Pixels() + bb.PixelCount(), uint16_t(0x1234));
    PaintDesk();
    EXPECT_EQ(std::count(bb.Pixels(), bb.Pixels() + bb.PixelCount(), uint16_t(0x1234)), bb.PixelCount());
}

// The frame paints the desk after the buffer was cleared; scrolling the view and drawing the
// world never reach it.
TEST(Desk, PaintedByTheFrameAndKeptWhileTheViewScrolls) {
    WorldFixture world(1024, 768);
    world.host.connection = true;
    world.host.drawAllGumps = [](const ScreenRect&, int32_t) {};
    GraphicManager::DrawFrame();
    BackBuffer& bb = TheBackBuffer();
    auto deskIntact = [&] {
        int wrong = 0;
        for (int32_t y = 0; y < 768; y += 2)
            for (int32_t x = 0; x < 1024; x += 2)
                if (x >= 640 || y >= 480) wrong += Presented(bb, x, y) != DeskColour(x, y, 0, 0, 640, 480);
        return wrong;
    };
    EXPECT_EQ(deskIntact(), 0);
    for (const auto& step : {std::pair{-44, -22}, std::pair{44, 22}, std::pair{0, 44}, std::pair{-44, 0}}) {
        ScrollScreen(step.first, step.second);
        GraphicManager::DrawFrame();
        EXPECT_EQ(deskIntact(), 0) << step.first << "," << step.second;
    }
    // A whole-screen redraw clears the buffer and paints the desk again.
    InvalidateScreen();
    EXPECT_NE(deskIntact(), 0);
    GraphicManager::DrawFrame();
    EXPECT_EQ(deskIntact(), 0);
}

TEST(FrameDriver, DarkenPixelsIn555And565) {
    uint16_t p[3] = {0x7fff, 0x0421, 0};
    DarkenPixels(p, 3);
    EXPECT_EQ(p[0], 0x7bde);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
    PixelFormat::Set565(true);
    uint16_t q = 0xffff;
    DarkenPixels(&q, 1);
    PixelFormat::Set565(false);
    EXPECT_EQ(q, (30 << 11) | (30 << 6) | 30);
}

// ---------------------------------------------------------------- art updates

// What the data cache now holds for art item `id`: its bytes, empty for none.
std::vector<uint8_t> CachedArt(int32_t id) {
    int32_t length = 0, extra = 0;
    const uint8_t* p = CDHDCache::GetCacheItem(3, 4, id, &length, &extra);
    return p ? std::vector<uint8_t>(p, p + length) : std::vector<uint8_t>{};
}

TEST(ArtUpdateTest, ChecksLengthAndImageBeforeStoring) {
    qxtest::CoreInstall install;
    install.smallCache();
    ASSERT_TRUE(mkdata::WriteInstall(install.install.str()));
    install.start();
    WorldFixture world;
    qxtest::ReportCapture reports;
    const std::vector<uint8_t> before = CachedArt(5);
    std::vector<uint8_t> land(2048, 0x11);
    EXPECT_FALSE(ArtUpdate(land.data(), 2000, 5, 2000, 0));  // short land tile
    EXPECT_EQ(CachedArt(5), before);
    EXPECT_TRUE(ArtUpdate(land.data(), 2048, 5, 2048, 0));
    EXPECT_EQ(CachedArt(5), land);

    // Item art: u32 byte length of the runs, u16 width, u16 height, the row table, the runs.
    std::vector<uint8_t> item;
    mkdata::PutU32(item, 12);  // one row: {skip 0, count 2, 2 pixels}, then the end header {0, 0}
    mkdata::PutU16(item, 2);
    mkdata::PutU16(item, 1);
    mkdata::PutU16(item, 0);
    for (uint16_t w : {0, 2, 0x7fff, 0x7fff, 0, 0}) mkdata::PutU16(item, w);
    const int32_t need = 12 + 2 * 1 + 8;
    ASSERT_EQ(int32_t(item.size()), need);
    const std::vector<uint8_t> itemBefore = CachedArt(0x4000 + 7);
    EXPECT_FALSE(ArtUpdate(item.data(), need - 1, 0x4000 + 7, need, 0));  // shorter than it says
    std::vector<uint8_t> huge = item;
    huge[0] = 0xff;
    huge[1] = 0xff;
    huge[2] = 0xff;
    huge[3] = 0x7f;
    EXPECT_FALSE(ArtUpdate(huge.data(), int32_t(huge.size()), 0x4000 + 7, 0, 0));
    std::vector<uint8_t> wide = item;
    wide[4] = 1;  // width 1: the run of 2 pixels does not fit
    EXPECT_FALSE(ArtUpdate(wide.data(), int32_t(wide.size()), 0x4000 + 7, 0, 0));
    EXPECT_EQ(CachedArt(0x4000 + 7), itemBefore);
    EXPECT_TRUE(ArtUpdate(item.data(), int32_t(item.size()), 0x4000 + 7, 0, 0));
    EXPECT_EQ(CachedArt(0x4000 + 7), item);
    ASSERT_FALSE(CachedArt(9).empty());
    EXPECT_TRUE(ArtUpdate(nullptr, 0, 9, -1, 0));  // an empty entry
    EXPECT_TRUE(CachedArt(9).empty());
    EXPECT_FALSE(ArtUpdate(land.data(), 2048, 70000, 2048, 0));
    EXPECT_FALSE(ArtUpdate(land.data(), 2048, -1, 2048, 0));
}

// ---------------------------------------------------------------- bitmap comparison

std::vector<uint8_t> Bmp(int width, int height, const std::function<uint32_t(int x, int y)>& rgb, int padWidth = -1) {
    if (padWidth < 0) padWidth = width;
    const int stride = (padWidth * 3 + 3) & ~3;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    mkdata::PutU32(out, 54 + stride * height);
    mkdata::PutU32(out, 0);
    mkdata::PutU32(out, 54);
    mkdata::PutU32(out, 40);
    mkdata::PutU32(out, padWidth);
    mkdata::PutU32(out, height);
    mkdata::PutU16(out, 1);
    mkdata::PutU16(out, 24);
    for (int i = 0; i < 6; ++i) mkdata::PutU32(out, 0);
    for (int fy = 0; fy < height; ++fy) {
        int y = height - 1 - fy;
        size_t start = out.size();
        for (int x = 0; x < padWidth; ++x) {
            uint32_t c = x < width ? rgb(x, y) : 0;
            out.push_back(c & 0xff);
            out.push_back((c >> 8) & 0xff);
            out.push_back((c >> 16) & 0xff);
        }
        while (out.size() - start < size_t(stride)) out.push_back(0);
    }
    return out;
}

uint32_t Widen555(uint16_t p) {
    return (((p >> 10) & 31u) << 3 << 16) | (((p >> 5) & 31u) << 3 << 8) | ((p & 31u) << 3);
}

TEST(CompareScreen, RingPaddingSizesAnd565) {
    qxtest::TempInstall dir;
    WorldFixture world(642, 480);  // a width whose rows need padding in a 24-bit file
    BackBuffer& bb = TheBackBuffer();
    bb.SetRingOffset(642 * 5 + 11);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 642; ++x) *bb.PixelAt(x, y) = static_cast<uint16_t>((x ^ y) & 0x7fff);
    auto screen = [&](int x, int y) { return Widen555(*bb.PixelAt(x, y)); };
    auto path = dir.write("same.bmp", Bmp(642, 480, screen)).string();
    EXPECT_TRUE(GraphicManager::CompareScreenWithBitmap(path.c_str()));
    // A file width rounded up to a multiple of 4 is accepted.
    auto padded = dir.write("padded.bmp", Bmp(642, 480, screen, 644)).string();
    EXPECT_TRUE(GraphicManager::CompareScreenWithBitmap(padded.c_str()));
    // All black matches anything.
    auto black = dir.write("black.bmp", Bmp(642, 480, [](int, int) { return 0u; })).string();
    EXPECT_TRUE(GraphicManager::CompareScreenWithBitmap(black.c_str()));
    // One differing pixel fails.
    auto off =
        dir.write("off.bmp", Bmp(642, 480, [&](int x, int y) { return x == 5 && y == 7 ? 0xf8f8f8u : screen(x, y); }))
            .string();
    EXPECT_FALSE(GraphicManager::CompareScreenWithBitmap(off.c_str()));
    // Wrong sizes and cut-off files fail.
    auto tall = dir.write("tall.bmp", Bmp(642, 479, screen)).string();
    EXPECT_FALSE(GraphicManager::CompareScreenWithBitmap(tall.c_str()));
    auto bytes = Bmp(642, 480, screen);
    bytes.resize(bytes.size() / 2);
    auto cut = dir.write("cut.bmp", bytes).string();
    EXPECT_FALSE(GraphicManager::CompareScreenWithBitmap(cut.c_str()));
    EXPECT_FALSE(GraphicManager::CompareScreenWithBitmap((dir.str() + "/missing.bmp").c_str()));
    // With use565 the buffer's pixels are read as 565.
    PixelFormat::Set565(true);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 642; ++x) *bb.PixelAt(x, y) = PixelFormat::To565(static_cast<uint16_t>((x ^ y) & 0x7fff));
    EXPECT_TRUE(GraphicManager::CompareScreenWithBitmap(path.c_str()));
    PixelFormat::Set565(false);
}

// ---------------------------------------------------------------- golden images

int8_t HillHeight(int32_t x, int32_t y) {
    // A round hill south-east of the centre and flat ground elsewhere.
    double d = std::hypot(x - 103.0, y - 103.0);
    return d >= 5 ? 0 : static_cast<int8_t>(std::lround(std::cos(d / 5 * 1.5708) * 14));
}

void BuildGround(WorldFixture& world, bool hill) {
    if (hill)
        SetGroundHeightSource([](int32_t x, int32_t y, int8_t z[4]) {
            z[0] = HillHeight(x, y);
            z[1] = HillHeight(x + 1, y);
            z[2] = HillHeight(x + 1, y + 1);
            z[3] = HillHeight(x, y + 1);
        });
    using namespace mkdata::gfx;
    // Sloped ground takes its texture from the land tile data; the install's texture ids are
    // the land ids themselves.
    for (uint16_t g : {kLandDirt, kLandSand, kLandStone, kLandGrass, kLandCobbles}) {
        TileDataLand land;
        land.texture = g;
        TileData::SetLandRecord(g, land);
    }
    for (int16_t y = 100 - 18; y <= 100 + 18; ++y)
        for (int16_t x = 100 - 18; x <= 100 + 18; ++x) {
            uint16_t g = (x + y) % 7 == 0 ? kLandDirt : (x < 97 ? kLandSand : (y < 97 ? kLandStone : kLandGrass));
            if (x >= 98 && x <= 99 && y >= 100) g = kLandCobbles;
            int8_t c[4];
            GetGroundCornerHeights(x, y, c);
            if (hill && (c[0] != c[1] || c[1] != c[2] || c[2] != c[3]))
                world.AddStretched(g == kLandSand ? kLandDirt : g, x, y, c);
            else
                world.AddFlat(g, x, y, c[0]);
        }
}

TEST(GoldenGround, FlatGroundWithItems) {
    WorldFixture world;
    world.UseInstallArt();
    BuildGround(world, false);
    qxgfxtest::ArtSprite tree(mkdata::gfx::kItemTreeOak, 101, 99, 0), barrel(mkdata::gfx::kItemBarrel, 100, 101, 0);
    tree.AddToDrawList();
    barrel.AddToDrawList();
    ComposeFrame();
    ExpectGolden("flat_ground.png", ScreenRect{200, 140, 440, 340});
}

// A frame with many dirty rectangles skips whole cells that lie elsewhere; the picture must
// be the one composed whole, wherever the rectangles fall: small ones scattered over trees,
// ground and the gaps between them, ones touching only a cell's edge, and a long thin strip.
TEST(GoldenGround, ManySmallDirtyRectanglesGiveTheWholeFramesPicture) {
    WorldFixture world;
    world.UseInstallArt();
    BuildGround(world, true);
    std::vector<std::unique_ptr<qxgfxtest::ArtSprite>> sprites;
    const uint16_t art[] = {mkdata::gfx::kItemTreeOak, mkdata::gfx::kItemTreePine, mkdata::gfx::kItemBarrel,
                            mkdata::gfx::kItemChest};
    for (int i = 0; i < 40; ++i) {
        const int16_t x = static_cast<int16_t>(92 + (i * 7) % 17), y = static_cast<int16_t>(92 + (i * 11) % 17);
        sprites.push_back(std::make_unique<qxgfxtest::ArtSprite>(art[i % 4], x, y, HillHeight(x, y)));
        sprites.back()->AddToDrawList();
    }
    DirtyRect(ScreenRect{0, 0, 640, 480});
    ComposeFrame();
    const std::vector<uint16_t> whole(TheBackBuffer().Pixels(), TheBackBuffer().Pixels() + 640 * 480);

    // Paint the buffer over, then redraw it in pieces: every pixel must come back.
    for (int round = 0; round < 3; ++round) {
        std::fill(TheBackBuffer().Pixels(), TheBackBuffer().Pixels() + 640 * 480, uint16_t(0x1234));
        const int32_t step = round == 0 ? 37 : round == 1 ? 80 : 160;
        for (int32_t y = 0; y < 480; y += step)
            for (int32_t x = 0; x < 640; x += step)
                DirtyRect(ScreenRect{x, y, std::min(x + step, 640), std::min(y + step, 480)});
        ASSERT_GT(DirtyRectList::Count(), 2);
        ComposeFrame();
        int bad = 0;
        for (size_t i = 0; i < whole.size(); ++i) bad += TheBackBuffer().Pixels()[i] != whole[i];
        EXPECT_EQ(bad, 0) << "pieces of " << step;
    }
    sprites.clear();
}

// The ground is grey for a dead player and, with the out-of-range colouring on, beyond the
// player's view range. A walk of the world works that out once for all its tiles; the next
// walk finds any change.
TEST(GoldenGround, GreyForTheDeadAndBeyondTheViewRange) {
    WorldFixture world;
    world.UseInstallArt();
    BuildGround(world, true);
    CObjectManager::startup();
    auto* player = new CPlayerMobile(0x1000, 400, 0);
    CObjectManager::SetPlayer(player);
    const bool colourOutOfRange = GetColorOutOfRange();
    const ScreenRect middle{300, 225, 340, 255}, corner{0, 0, 80, 50};
    auto compose = [] {
        DirtyRect(ScreenRect{0, 0, 640, 480});
        ComposeFrame();
        return std::vector<uint16_t>(TheBackBuffer().Pixels(), TheBackBuffer().Pixels() + 640 * 480);
    };
    auto count = [](const std::vector<uint16_t>& frame, const ScreenRect& r, auto&& pixelCounts) {
        int n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) n += pixelCounts(x, y, frame[size_t(y) * 640 + size_t(x)]);
        return n;
    };
    auto grey = [](int32_t, int32_t, uint16_t p) {
        return ((p >> 10) & 31) == ((p >> 5) & 31) && ((p >> 5) & 31) == (p & 31);
    };
    const int32_t area = 40 * 30, cornerArea = 80 * 50;

    SetColorOutOfRange(false);
    const std::vector<uint16_t> coloured = compose();
    ASSERT_LT(count(coloured, middle, grey), area / 4);
    ASSERT_LT(count(coloured, corner, grey), cornerArea / 4);
    auto sameAsColoured = [&](int32_t x, int32_t y, uint16_t p) { return p == coloured[size_t(y) * 640 + size_t(x)]; };

    player->dead = 1;
    std::vector<uint16_t> frame = compose();
    EXPECT_EQ(count(frame, middle, grey), area);
    EXPECT_EQ(count(frame, corner, grey), cornerArea);

    player->dead = 0;
    SetColorOutOfRange(true);
    player->SetViewRange(3);
    frame = compose();
    EXPECT_EQ(count(frame, middle, sameAsColoured), area) << "within the range";
    EXPECT_EQ(count(frame, corner, grey), cornerArea) << "beyond the range";

    player->SetViewRange(18);
    frame = compose();
    EXPECT_EQ(count(frame, corner, sameAsColoured), cornerArea);

    SetColorOutOfRange(false);
    player->SetViewRange(3);
    frame = compose();
    EXPECT_EQ(count(frame, ScreenRect{0, 0, 640, 480}, sameAsColoured), 640 * 480);

    SetColorOutOfRange(colourOutOfRange);
    CObjectManager::SetPlayer(nullptr);
    delete player;
    CObjectManager::shutdown();
}

TEST(GoldenGround, SlopedGroundLitAndComposedThroughTheRing) {
    WorldFixture world;
    world.UseInstallArt();
    BuildGround(world, true);
    ComposeFrame();
    std::vector<uint16_t> straight(TheBackBuffer().Pixels(), TheBackBuffer().Pixels() + 640 * 480);
    ExpectGolden("sloped_ground.png", ScreenRect{220, 160, 460, 360});

    // The same picture scrolled in two steps through the ring: every pixel matches the
    // straight composition moved by the scroll.
    world.CenterOn(100, 100);
    GraphicManager::SetProjection(WorldFixture::kMapWidth, WorldFixture::kMapWidth * 22 - 320 + 44,
                                  200 * 22 - 240 + 22);
    ScrollScreen(-44, -22);
    ComposeFrame();
    int bad = 0;
    for (int y = 0; y < 480 - 22; ++y)
        for (int x = 0; x < 640 - 44; ++x)
            bad += *TheBackBuffer().PixelAt(x, y) != straight[size_t(y + 22) * 640 + x + 44];
    EXPECT_EQ(bad, 0);
}

}  // namespace

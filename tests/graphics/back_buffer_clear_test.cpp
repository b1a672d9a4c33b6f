// Clearing the back buffer skips writing zeros over a buffer nothing was drawn into since its
// last clearing. Every way of drawing into it must count: a missed one would leave its pixels
// on the screen after a reset.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "graphics/back_buffer.h"
#include "graphics/clear_buffer.h"
#include "graphics/death_fade.h"
#include "graphics/dirty_rects.h"
#include "graphics/display.h"
#include "graphics/graphic_tables.h"
#include "graphics/skip_draw_handler.h"
#include "mkdata/art_ids.h"
#include "support/world_fixture.h"
#include "world/compose.h"

namespace {

using qxgfxtest::WorldFixture;

// Pixels of the window that are not 0 (read without counting as drawing).
int64_t InkedPixels() {
    const BackBuffer& bb = TheBackBuffer();
    int64_t n = 0;
    for (int32_t i = 0; i < bb.PixelCount(); ++i) n += bb.Pixels()[i] != 0;
    return n;
}

// Pixels of the game area that are not 0.
int64_t InkedGameAreaPixels() {
    BackBuffer& bb = TheBackBuffer();
    const std::vector<uint16_t> copy(std::as_const(bb).Pixels(), std::as_const(bb).Pixels() + bb.PixelCount());
    int64_t n = 0;
    for (int32_t y = 0; y < GraphicManager::GetScreenHeight(); ++y)
        for (int32_t x = 0; x < GraphicManager::GetScreenWidth(); ++x) n += copy[size_t(bb.IndexOf(x, y))] != 0;
    return n;
}

// A way of drawing into the buffer. `hold` runs before the buffer is cleared (a pointer taken
// then), `draw` after it.
struct Drawing {
    const char* name;
    std::function<void(BackBuffer&)> hold;
    std::function<void(BackBuffer&)> draw;
    bool markSeesIt;  // the buffer's own mark sees the drawing (not one through a kept pointer)
};

std::vector<Drawing> Drawings() {
    auto none = [](BackBuffer&) {};
    auto row = [](uint16_t* dst, int32_t, int32_t n) {
        for (int32_t i = 0; i < n; ++i) dst[i] = 0x0421;
    };
    return {
        {"the pixels' pointer", none, [](BackBuffer& bb) { bb.Pixels()[bb.IndexOf(320, 200)] = 0x7fff; }, true},
        {"a screen pixel", none, [](BackBuffer& bb) { *bb.PixelAt(10, 20) = 0x1234; }, true},
        {"a window pixel", none, [](BackBuffer& bb) { *bb.WindowPixelAt(600, 470) = 0x1234; }, true},
        {"a screen row passing the ring's end", [](BackBuffer& bb) { bb.SetRingOffset(bb.PixelCount() - 5); },
         [row](BackBuffer& bb) {
             bb.SetRingOffset(bb.PixelCount() - 5);
             bb.ForRowSegment(630, 479, 10, row);
         },
         true},
        {"a window row", none, [row](BackBuffer& bb) { bb.ForWindowRowSegment(0, 0, 640, row); }, true},
        {"the sprite target kept on the buffer",
         [](BackBuffer& bb) { SetBlitTarget(bb.Pixels(), bb.Pitch(), bb.Height()); },
         [](BackBuffer&) {
             uint16_t* target = nullptr;
             int32_t pitch = 0, height = 0;
             GetBlitTarget(&target, &pitch, &height);
             target[size_t(pitch) * 100 + 50] = 0x2222;
         },
         false},
        {"the sprite target kept at a ring-shifted base",
         [](BackBuffer& bb) {
             // The world pass's base for a rectangle past the ring's wrap point lies one buffer
             // before the storage.
             SetBlitTarget(bb.Pixels() - bb.PixelCount() + 1000, bb.Pitch(), 0);
         },
         [](BackBuffer& bb) {
             uint16_t* target = nullptr;
             int32_t pitch = 0, height = 0;
             GetBlitTarget(&target, &pitch, &height);
             target[size_t(bb.PixelCount()) - 1000 + 7] = 0x3333;
         },
         false},
    };
}

// The ways of clearing the whole buffer.
struct Clearing {
    const char* name;
    std::function<void()> clear;
};

std::vector<Clearing> Clearings() {
    return {
        {"ResetScreen", [] { ResetScreen(); }},
        {"InvalidateScreen",
         [] {
             DirtyRectList::SetWholeScreenInvalid(false);
             InvalidateScreen();
         }},
        {"ClearBackBuffer", [] { ClearBackBuffer(); }},
        {"CreateBackBuffer of the same size", [] { CreateBackBuffer(); }},
        // The fade stills the whole-screen invalidation that follows the making: the making's
        // own clearing must be whole.
        {"CreateBackBuffer of the same size during the death fade",
         [] {
             GraphicManager::StoreDeathFadeStep(5);
             CreateBackBuffer();
             GraphicManager::StoreDeathFadeStep(0);
         }},
        {"a full list of rectangles",
         [] {
             DirtyRectList::SetWholeScreenInvalid(false);
             DirtyRectList::Empty();
             for (int32_t i = 0; i <= DirtyRectList::kCapacity; ++i)
                 DirtyRect(ScreenRect{(i % 32) * 20, (i / 32) * 20, (i % 32) * 20 + 10, (i / 32) * 20 + 10});
         }},
    };
}

TEST(BackBufferClear, EveryWayOfDrawingIsClearedAgainByEveryClearing) {
    for (const Clearing& c : Clearings()) {
        for (const Drawing& d : Drawings()) {
            WorldFixture world;
            BackBuffer& bb = TheBackBuffer();
            d.hold(bb);
            // Cleared once, so that the buffer is known clear when the drawing comes.
            ResetScreen();
            ASSERT_EQ(InkedPixels(), 0);
            d.draw(bb);
            ASSERT_GT(InkedPixels(), 0) << d.name;
            if (d.markSeesIt) {
                EXPECT_FALSE(bb.PixelsClear()) << d.name;
            }
            c.clear();
            EXPECT_EQ(InkedPixels(), 0) << d.name << " then " << c.name;
            EXPECT_TRUE(bb.PixelsClear()) << d.name << " then " << c.name;
            SetBlitTarget(nullptr, 0, 0);
        }
    }
}

TEST(BackBufferClear, TheGameAreaIsClearedAgainAfterEveryWayOfDrawing) {
    for (const Drawing& d : Drawings()) {
        WorldFixture world;
        BackBuffer& bb = TheBackBuffer();
        d.hold(bb);
        ClearBackBuffer();
        d.draw(bb);
        ASSERT_GT(InkedGameAreaPixels(), 0) << d.name;
        ClearGameArea();
        EXPECT_EQ(InkedGameAreaPixels(), 0) << d.name;
        SetBlitTarget(nullptr, 0, 0);
    }
}

TEST(BackBufferClear, AComposedFrameIsClearedByTheNextReset) {
    WorldFixture world;
    world.UseInstallArt();
    world.AddFlat(mkdata::art::kLandGrass, 100, 100, 0);
    qxgfxtest::ArtSprite tree(mkdata::gfx::kItemTreeOak, 101, 99, 0);
    tree.AddToDrawList();
    ResetScreen();
    ComposeFrame();
    ASSERT_GT(InkedPixels(), 0);
    ResetScreen();
    EXPECT_EQ(InkedPixels(), 0);
    // And drawn again after the reset: the second reset clears it too.
    ComposeFrame();
    ASSERT_GT(InkedPixels(), 0);
    ClearBackBuffer();
    EXPECT_EQ(InkedPixels(), 0);
    SetBlitTarget(nullptr, 0, 0);
}

TEST(BackBufferClear, TheMarkFollowsTheBuffer) {
    BackBuffer bb;
    EXPECT_TRUE(bb.PixelsClear());
    ASSERT_TRUE(bb.Create(8, 4));
    EXPECT_TRUE(bb.PixelsClear());
    EXPECT_TRUE(bb.SaveUnderClear());
    // Reading through the const view is no drawing.
    EXPECT_EQ(std::as_const(bb).Pixels()[3], 0);
    EXPECT_TRUE(bb.HasPixels());
    EXPECT_TRUE(bb.PixelsClear());
    bb.SetRingOffset(5);
    EXPECT_TRUE(bb.PixelsClear());
    *bb.PixelAt(7, 3) = 9;
    EXPECT_FALSE(bb.PixelsClear());
    bb.ClearPixels();
    EXPECT_TRUE(bb.PixelsClear());
    EXPECT_EQ(std::as_const(bb).Pixels()[bb.IndexOf(7, 3)], 0);
    EXPECT_EQ(bb.RingOffset(), 5);

    // The save-under buffer has a mark of its own, which a remaking of the same size honours.
    bb.SaveUnder()[31] = 4;
    EXPECT_FALSE(bb.SaveUnderClear());
    EXPECT_TRUE(bb.PixelsClear());
    bb.Pixels()[0] = 1;
    ASSERT_TRUE(bb.Create(8, 4));
    EXPECT_EQ(bb.SaveUnder()[31], 0);
    EXPECT_EQ(std::as_const(bb).Pixels()[0], 0);
    EXPECT_TRUE(bb.PixelsClear());

    // A refused size changes nothing, the mark included.
    *bb.PixelAt(1, 1) = 2;
    EXPECT_FALSE(bb.Create(0, 4));
    EXPECT_FALSE(bb.PixelsClear());
    bb.Release();
    EXPECT_FALSE(bb.HasPixels());
    EXPECT_TRUE(bb.PixelsClear());
    bb.ClearPixels();  // nothing to clear
    EXPECT_EQ(bb.Pixels(), nullptr);
}

}  // namespace

// The world composed step by step from dirty rectangles and scrolling equals the world composed
// from scratch, in a window larger than the game area (as the client's is once in the world),
// for steps in every direction, half steps, and a mark while the view moves.
#include <gtest/gtest.h>

#include <vector>

#include "support/frame_equivalence.h"
#include "graphics/clear_buffer.h"
#include "world/compose.h"
#include "graphics/dirty_rects.h"
#include "mkdata/graphics_ids.h"
#include "support/world_fixture.h"

namespace {

using qxgfxtest::IncrementalFrameEqualsScratch;
using qxgfxtest::WorldFixture;

// Ground of several kinds of land around (100, 100), wide enough to cover the game area
// wherever the steps below take the view, with two sprites on it.
void BuildTown(WorldFixture& world) {
    using namespace mkdata::gfx;
    for (int16_t y = 100 - 24; y <= 100 + 24; ++y)
        for (int16_t x = 100 - 24; x <= 100 + 24; ++x) {
            const uint16_t g = (x + y) % 5 == 0 ? kLandDirt : (x < 97 ? kLandSand : (y < 97 ? kLandStone : kLandGrass));
            world.AddFlat(g, x, y, 0);
        }
}

// The view moving as the player's steps move it: the scroll position changes and the picture
// is scrolled the other way (as the movement code does after each step frame).
void MoveView(int32_t dx, int32_t dy) {
    GraphicManager::SetProjection(WorldFixture::kMapWidth, GraphicManager::GetViewScrollX() + dx,
                                  GraphicManager::GetViewScrollY() + dy);
    ScrollScreen(-dx, -dy);
}

TEST(IncrementalFrame, StepsInEveryDirectionKeepTheWorldInsideTheGameArea) {
    WorldFixture world(1024, 740);
    world.UseInstallArt();
    BuildTown(world);
    qxgfxtest::ArtSprite tree(mkdata::gfx::kItemTreeOak, 101, 99, 0), barrel(mkdata::gfx::kItemBarrel, 100, 101, 0);
    tree.AddToDrawList();
    barrel.AddToDrawList();
    ComposeFrame();
    ASSERT_GT(TheBackBuffer().Width(), GraphicManager::GetScreenWidth());
    ASSERT_GT(TheBackBuffer().Height(), GraphicManager::GetScreenHeight());
    ASSERT_TRUE(IncrementalFrameEqualsScratch());

    // One step in each of the eight directions (view pixels), each in two halves as the step
    // frames move it, then back where it started.
    struct Step {
        int32_t dx, dy;
    };
    const Step steps[] = {{22, 22}, {44, 0},   {22, -22}, {0, -44}, {-22, -22},
                          {-44, 0}, {-22, 22}, {0, 44},   {44, 44}, {-44, -44}};
    for (const Step& s : steps) {
        for (int half = 0; half < 2; ++half) {
            MoveView(s.dx / 2, s.dy / 2);
            ComposeFrame();
            EXPECT_TRUE(IncrementalFrameEqualsScratch()) << "step " << s.dx << "," << s.dy << " half " << half;
        }
    }

    // A sprite marked while the view moves: its rectangle follows the scroll.
    MoveView(22, 0);
    InvalidateDrawItem(&barrel);
    MoveView(0, 22);
    EXPECT_TRUE(IncrementalFrameEqualsScratch());
    tree.RemoveFromDrawList();
    barrel.RemoveFromDrawList();
}

TEST(IncrementalFrame, ScrollingMovesNothingBesideOrBelowTheGameArea) {
    WorldFixture world(1024, 740);
    world.UseInstallArt();
    BuildTown(world);
    ComposeFrame();
    BackBuffer& bb = TheBackBuffer();
    // Pixels beside and below the game area, where only windows are drawn (and taken off again).
    const struct {
        int32_t x, y;
    } outside[] = {{640, 0}, {1023, 0}, {700, 300}, {0, 480}, {639, 739}, {1023, 739}, {1000, 479}};
    for (const auto& p : outside) *bb.PixelAt(p.x, p.y) = 0x5555;
    const uint16_t inside = *bb.PixelAt(300, 200);
    for (const auto& d : {std::pair{-44, -22}, std::pair{44, 22}, std::pair{-22, 22}, std::pair{22, -22}}) {
        ScrollScreen(d.first, d.second);
        for (const auto& p : outside) EXPECT_EQ(*bb.PixelAt(p.x, p.y), 0x5555) << p.x << "," << p.y;
        ComposeFrame();
    }
    // The four scrolls add up to nothing: the game area's picture is where it was.
    EXPECT_EQ(*bb.PixelAt(300, 200), inside);
}

TEST(IncrementalFrame, ClearingTheGameAreaLeavesTheRestOfTheWindow) {
    WorldFixture world(1024, 740);
    BackBuffer& bb = TheBackBuffer();
    for (int32_t i = 0; i < bb.PixelCount(); ++i) bb.Pixels()[i] = 0x1234;
    // Through a ring offset, as the gump layer and the light pass address the buffer.
    bb.SetRingOffset(5 * 1024 + 7);
    ClearGameArea();
    int32_t clearedInside = 0, clearedOutside = 0;
    for (int32_t y = 0; y < 740; ++y)
        for (int32_t x = 0; x < 1024; ++x) {
            const bool inArea = x < 640 && y < 480;
            const bool cleared = *bb.PixelAt(x, y) == 0;
            (inArea ? clearedInside : clearedOutside) += cleared;
        }
    EXPECT_EQ(clearedInside, 640 * 480);
    EXPECT_EQ(clearedOutside, 0);
    ClearBackBuffer();
    for (int32_t i = 0; i < bb.PixelCount(); i += 997) EXPECT_EQ(bb.Pixels()[i], 0);
}

}  // namespace

// The gump base class: hit testing, the child search, coordinates, moving, clamping, and what
// the destructor leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/gump_fixture.h"
#include "core/memory_manager.h"
#include "graphics/art_source.h"
#include "gumps/gump_pool.h"
#include "support/report_capture.h"
#include "graphics/display.h"
#include "graphics/gump_art.h"
#include "platform/address_checker.h"
#include "gumps/gump_manager.h"

using gumptest::AddTestGump;
using gumptest::GumpLayer;
using gumptest::TestGump;

namespace {

struct GumpTest : ::testing::Test {
    GumpLayer layer;
};

// Windows draw on a new pixel block without clearing it first: every pixel of a new block is 0,
// also when it takes the place of a freed block of the same size that was drawn on.
TEST_F(GumpTest, ANewPixelBlockIsAllZero) {
    struct Case {
        int32_t w, h;
    };
    const Case cases[] = {{1, 1}, {7, 3}, {320, 200}, {640, 2048}};
    for (const Case& c : cases) {
        const size_t n = size_t(c.w) * size_t(c.h);
        for (int32_t round = 0; round < 2; ++round) {
            uint16_t* block = AllocPixelBlock(c.w, c.h, "zero test");
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(PixelBlockWidth(block), c.w);
            EXPECT_EQ(PixelBlockHeight(block), c.h);
            const uint16_t* px = PixelBlockPixels(block);
            size_t nonZero = 0;
            for (size_t i = 0; i < n; ++i) nonZero += px[i] != 0 ? 1 : 0;
            EXPECT_EQ(nonZero, 0u) << c.w << " x " << c.h << " round " << round;
            std::fill_n(PixelBlockPixels(block), n, uint16_t(0x7FFF));
            FreePixelBlock(block, "zero test");
        }
    }
}

// A freed block is kept for a later block of the same byte size, whatever its shape: the new
// block carries its own width and height and none of the old pixels, and blocks freed beyond
// what is kept (in number or in bytes, or one too large to keep) stay usable and distinct.
TEST_F(GumpTest, FreedPixelBlocksComeBackCleanInTheirNewShape) {
    struct Case {
        int32_t w, h;
    };
    // Pairs with one byte size and two shapes (tiny ones, kept in a pool of their own, a line of
    // text's, kept with the small blocks, and large ones, kept apart), then sizes that outgrow
    // what is kept.
    const Case cases[] = {{10, 10},  {5, 20},   {60, 40},   {40, 60},   {200, 100},   {100, 200},
                          {1, 8192}, {8192, 1}, {640, 400}, {400, 640}, {1024, 1024}, {3, 7}};
    for (int32_t round = 0; round < 3; ++round) {
        std::vector<uint16_t*> blocks;
        for (const Case& c : cases) {
            for (int32_t copy = 0; copy < 5; ++copy) {
                uint16_t* block = AllocPixelBlock(c.w, c.h, "reuse test");
                ASSERT_NE(block, nullptr);
                EXPECT_EQ(PixelBlockWidth(block), c.w);
                EXPECT_EQ(PixelBlockHeight(block), c.h);
                const size_t n = size_t(c.w) * size_t(c.h);
                const uint16_t* px = PixelBlockPixels(block);
                EXPECT_EQ(size_t(std::count(px, px + n, uint16_t(0))), n) << c.w << " x " << c.h << " round " << round;
                std::fill_n(PixelBlockPixels(block), n, uint16_t(0x1234 + copy));
                blocks.push_back(block);
            }
        }
        // Every block is its own memory while it is in use.
        std::vector<uint16_t*> sorted = blocks;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        for (uint16_t* block : blocks) FreePixelBlock(block, "reuse test");
    }
    FreePixelBlock(nullptr, "reuse test");
    ReleaseKeptPixelBlocks();
    uint16_t* after = AllocPixelBlock(10, 10, "after release");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(PixelBlockWidth(after), 10);
    FreePixelBlock(after, "after release");
}

// A freed block comes back for the next block of its size, small (a line of text) or large (a
// screen), after a few other small blocks were made and freed; even many of those never push a
// large one out.
TEST_F(GumpTest, FreedBlocksOfEachSizeComeBackForTheNextBlockOfThatSize) {
    ReleaseKeptPixelBlocks();
    struct Case {
        int32_t w, h, others;
    };
    const Case cases[] = {{138, 17, 8}, {300, 30, 40}, {640, 480, 40}};
    for (const Case& c : cases) {
        uint16_t* block = AllocPixelBlock(c.w, c.h, "kept test");
        ASSERT_NE(block, nullptr);
        FreePixelBlock(block, "kept test");
        std::vector<uint16_t*> others;
        for (int32_t i = 0; i < c.others; ++i) others.push_back(AllocPixelBlock(20 + i, 20, "other small"));
        for (uint16_t* other : others) FreePixelBlock(other, "other small");
        uint16_t* again = AllocPixelBlock(c.w, c.h, "kept test");
        EXPECT_EQ(again, block) << c.w << " x " << c.h;
        EXPECT_EQ(PixelBlockWidth(again), c.w);
        EXPECT_EQ(PixelBlockHeight(again), c.h);
        FreePixelBlock(again, "kept test");
    }
    ReleaseKeptPixelBlocks();
}

// The weather's particles come and go together: the blocks of a whole fall of them come back for
// the next fall, each cleared, after the small and large blocks of other windows came and went.
TEST_F(GumpTest, AFallOfTinyBlocksComesBackForTheNextFall) {
    ReleaseKeptPixelBlocks();
    constexpr int32_t kFall = 70;
    std::vector<uint16_t*> first;
    for (int32_t i = 0; i < kFall; ++i) {
        first.push_back(AllocPixelBlock(3, 3, "particle"));
        ASSERT_NE(first.back(), nullptr);
        std::fill_n(PixelBlockPixels(first.back()), 9, uint16_t(0x7FFF));
    }
    for (uint16_t* block : first) FreePixelBlock(block, "particle");
    for (int32_t i = 0; i < 40; ++i) FreePixelBlock(AllocPixelBlock(20 + i, 20, "other small"), "other small");
    FreePixelBlock(AllocPixelBlock(640, 480, "other large"), "other large");
    std::vector<uint16_t*> again;
    for (int32_t i = 0; i < kFall; ++i) {
        again.push_back(AllocPixelBlock(3, 3, "particle"));
        ASSERT_NE(again.back(), nullptr);
        EXPECT_EQ(PixelBlockWidth(again.back()), 3);
        EXPECT_EQ(PixelBlockHeight(again.back()), 3);
        const uint16_t* px = PixelBlockPixels(again.back());
        EXPECT_EQ(std::count(px, px + 9, uint16_t(0)), 9) << "particle " << i;
    }
    std::vector<uint16_t*> a = first, b = again;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
    for (uint16_t* block : again) FreePixelBlock(block, "particle");
    ReleaseKeptPixelBlocks();
}

// Clearing sets every pixel of the block to 0 and leaves its size; no block is no work.
TEST_F(GumpTest, ClearingAPixelBlockZeroesEveryPixel) {
    struct Case {
        int32_t w, h;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {0, 9}, {33, 17}, {640, 480}};
    for (const Case& c : cases) {
        uint16_t* block = AllocPixelBlock(c.w, c.h, "clear test");
        ASSERT_NE(block, nullptr);
        const size_t n = size_t(c.w) * size_t(c.h);
        std::fill_n(PixelBlockPixels(block), n, uint16_t(0xFFFF));
        ClearPixelBlock(block);
        EXPECT_EQ(PixelBlockWidth(block), c.w);
        EXPECT_EQ(PixelBlockHeight(block), c.h);
        const uint16_t* px = PixelBlockPixels(block);
        EXPECT_EQ(size_t(std::count(px, px + n, uint16_t(0))), n) << c.w << " x " << c.h;
        FreePixelBlock(block, "clear test");
    }
    ClearPixelBlock(nullptr);
}

#if QX_ADDRESS_CHECKED
// A block kept after it was freed is still out of bounds for a pointer its last owner held:
// the address checker reports the write as it would for freed memory.
TEST_F(GumpTest, WritingAFreedPixelBlockIsReported) {
    EXPECT_DEATH(
        {
            uint16_t* block = AllocPixelBlock(128, 128, "stale test");
            FreePixelBlock(block, "stale test");
            volatile uint16_t* stale = PixelBlockPixels(block);
            stale[3] = 1;
        },
        "use-after-poison|use-after-free");
}
#endif

// The kept blocks are balanced: keeping a freed block gives at most one block back to the heap,
// never several (so the pool never shrinks as windows close), and once the pool holds as many
// blocks as it may, exactly one for each block kept. A run of windows of sizes never seen
// before then makes and frees as many heap blocks as each other. The sizes of each pool's run
// go up and down, so that a large block comes after many smaller ones and has to make room
// by bytes as well as by count.
TEST_F(GumpTest, KeepingAFreedBlockGivesBackAtMostOneAndExactlyOneWhenFull) {
    struct Case {
        const char* pool;
        int32_t width, leastHeight, heights, step;
    };
    const Case cases[] = {
        {"tiny", 1, 1, 240, 37},         // 6 .. 484 bytes
        {"small", 16, 16, 480, 173},     // about 0.5 .. 16 KiB
        {"large", 128, 64, 3900, 1361},  // about 16 KiB .. 1 MiB
    };
    for (const Case& c : cases) {
        ReleaseKeptPixelBlocks();
        PixelBlockCounts before = CountPixelBlocks();
        ASSERT_EQ(before.kept, 0u) << c.pool;
        size_t mostKept = 0, fullFrees = 0;
        for (int32_t i = 0; i < 3 * c.heights; ++i) {
            const int32_t h = c.leastHeight + int32_t((int64_t(i) * c.step) % c.heights);
            uint16_t* block = AllocPixelBlock(c.width, h, "balance test");
            ASSERT_NE(block, nullptr);
            const PixelBlockCounts taken = CountPixelBlocks();
            FreePixelBlock(block, "balance test");
            const PixelBlockCounts after = CountPixelBlocks();
            const uint64_t gaveBack = after.freed - taken.freed;
            EXPECT_LE(gaveBack, 1u) << c.pool << " step " << i;
            EXPECT_GE(after.kept, taken.kept) << c.pool << " step " << i;
            // Full by count: the block is kept in the place of another, or given back itself.
            if (taken.kept == mostKept && after.kept == mostKept && mostKept > 0) {
                EXPECT_EQ(gaveBack, 1u) << c.pool << " step " << i;
                ++fullFrees;
            }
            mostKept = std::max(mostKept, after.kept);
            // Every heap block made is either kept or given back.
            EXPECT_EQ(after.made - before.made, after.freed - before.freed + after.kept) << c.pool << " step " << i;
        }
        EXPECT_GT(fullFrees, 0u) << c.pool;
        const PixelBlockCounts full = CountPixelBlocks();
        // Once full, a run of sizes seen before or not makes exactly as many heap blocks as it
        // frees: the pool neither grows nor shrinks.
        for (int32_t i = 0; i < c.heights; ++i) {
            const int32_t h = c.leastHeight + int32_t((int64_t(i) * (c.step + 2)) % c.heights);
            FreePixelBlock(AllocPixelBlock(c.width, h, "balance test"), "balance test");
        }
        const PixelBlockCounts later = CountPixelBlocks();
        EXPECT_EQ(later.kept, full.kept) << c.pool;
        EXPECT_EQ(later.made - full.made, later.freed - full.freed) << c.pool;
    }
    ReleaseKeptPixelBlocks();
}

// A window's block taken from a full pool and given back, while another window's block of a new
// size was made and kept, leaves the pool as full as it was: one heap block made, one given back.
// A pool full by bytes would give back two here, and later grow again by a block made fresh.
TEST_F(GumpTest, ABlockTakenAndGivenBackFindsItsPlaceAgain) {
    struct Case {
        const char* pool;
        int32_t keptW, keptH, newW, newH;
    };
    const Case cases[] = {
        {"tiny", 3, 3, 5, 5},
        {"small", 50, 40, 90, 45},      // about 4 KiB kept, 8 KiB new
        {"small", 127, 64, 100, 40},    // the pool's largest blocks
        {"large", 160, 200, 200, 200},  // 64 KiB kept, 80 KiB new
    };
    for (const Case& c : cases) {
        ReleaseKeptPixelBlocks();
        std::vector<uint16_t*> fill;
        for (int32_t i = 0; i < 100; ++i) fill.push_back(AllocPixelBlock(c.keptW, c.keptH, "place test"));
        for (uint16_t* block : fill) FreePixelBlock(block, "place test");
        const PixelBlockCounts full = CountPixelBlocks();
        ASSERT_GT(full.kept, 0u) << c.pool;
        uint16_t* taken = AllocPixelBlock(c.keptW, c.keptH, "place test");
        uint16_t* made = AllocPixelBlock(c.newW, c.newH, "place test");
        ASSERT_NE(taken, nullptr);
        ASSERT_NE(made, nullptr);
        FreePixelBlock(made, "place test");
        FreePixelBlock(taken, "place test");
        const PixelBlockCounts after = CountPixelBlocks();
        EXPECT_EQ(after.kept, full.kept) << c.pool << " " << c.keptW << " x " << c.keptH;
        EXPECT_EQ(after.made - full.made, 1u) << c.pool << " " << c.keptW << " x " << c.keptH;
        EXPECT_EQ(after.freed - full.freed, 1u) << c.pool << " " << c.keptW << " x " << c.keptH;
    }
    ReleaseKeptPixelBlocks();
}

// A large kept block is also taken for a block a little smaller than it, cleared over what was
// asked for, and keeps its room: freed again, it comes back for a block of its first size.
// Small blocks are taken only at their exact size, and no block is taken for a larger one.
TEST_F(GumpTest, ALargeKeptBlockServesASlightlySmallerOneAndKeepsItsRoom) {
    struct Case {
        int32_t keptW, keptH, askedW, askedH;
        bool taken;
    };
    const Case cases[] = {
        {640, 480, 640, 450, true},   // a screen's block for a slightly shorter one
        {640, 480, 600, 480, true},   // ... or narrower
        {640, 480, 640, 400, false},  // too much room left over
        {100, 100, 100, 95, true},    // the least large blocks
        {100, 100, 100, 101, false},  // never for a larger one
        {60, 60, 60, 59, false},      // a small block: the exact size only
        {60, 60, 59, 61, false},      // ... a different size of the same pool
        {800, 600, 800, 600, true},   // the exact size
    };
    for (const Case& c : cases) {
        ReleaseKeptPixelBlocks();
        uint16_t* first = AllocPixelBlock(c.keptW, c.keptH, "room test");
        ASSERT_NE(first, nullptr);
        std::fill_n(PixelBlockPixels(first), size_t(c.keptW) * size_t(c.keptH), uint16_t(0x7FFF));
        FreePixelBlock(first, "room test");
        uint16_t* asked = AllocPixelBlock(c.askedW, c.askedH, "room test");
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked == first, c.taken) << c.keptW << " x " << c.keptH << " for " << c.askedW << " x " << c.askedH;
        EXPECT_EQ(PixelBlockWidth(asked), c.askedW);
        EXPECT_EQ(PixelBlockHeight(asked), c.askedH);
        const size_t n = size_t(c.askedW) * size_t(c.askedH);
        const uint16_t* px = PixelBlockPixels(asked);
        EXPECT_EQ(size_t(std::count(px, px + n, uint16_t(0))), n) << c.askedW << " x " << c.askedH;
        std::fill_n(PixelBlockPixels(asked), n, uint16_t(0x1234));
        FreePixelBlock(asked, "room test");
        if (c.taken) {
            uint16_t* again = AllocPixelBlock(c.keptW, c.keptH, "room test");
            EXPECT_EQ(again, first) << c.keptW << " x " << c.keptH;
            const size_t all = size_t(c.keptW) * size_t(c.keptH);
            const uint16_t* apx = PixelBlockPixels(again);
            EXPECT_EQ(size_t(std::count(apx, apx + all, uint16_t(0))), all) << c.keptW << " x " << c.keptH;
            FreePixelBlock(again, "room test");
        }
    }
    ReleaseKeptPixelBlocks();
}

// Many large blocks at once, each of them in use while a kept block with more room waits:
// every block is its own memory, all zero, and once all are freed and the kept ones released,
// every heap block made was given back.
TEST_F(GumpTest, ManyLargeBlocksTakenWithMoreRoomAreAllGivenBack) {
    ReleaseKeptPixelBlocks();
    const PixelBlockCounts before = CountPixelBlocks();
    std::vector<uint16_t*> inUse;
    for (int32_t i = 0; i < 48; ++i) {
        // A block of 100 rows kept, then one of 96 rows asked for, which may take it.
        FreePixelBlock(AllocPixelBlock(200, 100, "lend test"), "lend test");
        uint16_t* block = AllocPixelBlock(200, 96, "lend test");
        ASSERT_NE(block, nullptr);
        const uint16_t* px = PixelBlockPixels(block);
        EXPECT_EQ(std::count(px, px + 200 * 96, uint16_t(0)), 200 * 96) << "block " << i;
        std::fill_n(PixelBlockPixels(block), 200 * 96, uint16_t(i + 1));
        inUse.push_back(block);
    }
    std::vector<uint16_t*> sorted = inUse;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (size_t i = 0; i < inUse.size(); ++i) {
        const uint16_t* px = PixelBlockPixels(inUse[i]);
        EXPECT_EQ(std::count(px, px + 200 * 96, uint16_t(i + 1)), 200 * 96) << "block " << i;
    }
    for (uint16_t* block : inUse) FreePixelBlock(block, "lend test");
    // The kept blocks come back at their own sizes.
    for (int32_t round = 0; round < 2; ++round) {
        std::vector<uint16_t*> again;
        for (int32_t i = 0; i < 20; ++i) again.push_back(AllocPixelBlock(200, 100, "lend test"));
        for (uint16_t* block : again) {
            const uint16_t* px = PixelBlockPixels(block);
            EXPECT_EQ(std::count(px, px + 200 * 100, uint16_t(0)), 200 * 100);
            std::fill_n(PixelBlockPixels(block), 200 * 100, uint16_t(0x7FFF));
        }
        for (uint16_t* block : again) FreePixelBlock(block, "lend test");
    }
    ReleaseKeptPixelBlocks();
    const PixelBlockCounts after = CountPixelBlocks();
    EXPECT_EQ(after.kept, 0u);
    EXPECT_EQ(after.made - before.made, after.freed - before.freed);
}

#if QX_ADDRESS_CHECKED
// A block taken from a kept one with more room ends, for the address checker, where its owner
// asked: a write past it is reported, as it would be past a fresh block.
TEST_F(GumpTest, WritingPastABlockTakenWithMoreRoomIsReported) {
    EXPECT_DEATH(
        {
            FreePixelBlock(AllocPixelBlock(640, 480, "room test"), "room test");
            uint16_t* block = AllocPixelBlock(640, 460, "room test");
            volatile uint16_t* past = PixelBlockPixels(block);
            past[640 * 460 + 8] = 1;
        },
        "use-after-poison|heap-buffer-overflow");
}
#endif

TEST_F(GumpTest, HitTestFollowsFramePixelsAndEdges) {
    TestGump* g = AddTestGump(0, 0, 10, 8);
    g->SetPixel(2, 3, 0);  // a transparent hole
    struct Case {
        int32_t x, y;
        bool hit;
    } cases[] = {
        {0, 0, true},   {9, 7, true},   {10, 0, false}, {0, 8, false},  // right and bottom edges miss
        {-1, 0, false}, {0, -1, false}, {2, 3, false},                  // outside and on the hole
    };
    for (const Case& c : cases) EXPECT_EQ(g->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;

    g->transparency = false;  // pixel 0 is drawn, so it hits
    EXPECT_TRUE(g->HitTest(2, 3));
    g->clickThrough = true;
    EXPECT_FALSE(g->HitTest(5, 5));
}

TEST_F(GumpTest, HitTestWithArtUsesArtPixels) {
    GumpArtTestSeam().size = [](int32_t id, int32_t& w, int32_t& h) {
        if (id != 77) return false;
        w = 4, h = 4;
        return true;
    };
    GumpArtTestSeam().pixel = [](int32_t, int32_t px, int32_t) -> uint16_t { return px == 0 ? 0 : 5; };
    TestGump* g = AddTestGump(0, 0, 100, 100);
    g->artId = 77;
    EXPECT_FALSE(g->HitTest(0, 1));  // transparent art pixel
    EXPECT_TRUE(g->HitTest(1, 1));
    EXPECT_FALSE(g->HitTest(50, 50));  // inside the gump, outside its art
    g->artId = 78;                     // art without an image hits nowhere
    EXPECT_FALSE(g->HitTest(1, 1));
}

TEST_F(GumpTest, GumpWithoutPixelsIsNeverHit) {
    TestGump* g = AddTestGump(0, 0, 10, 10);
    FreePixelBlock(g->frames[0], "test");
    g->frames[0] = nullptr;
    EXPECT_FALSE(g->HitTest(1, 1));
    g->currentFrame = 5;  // beyond the frame table
    EXPECT_FALSE(g->HitTest(1, 1));
}

TEST_F(GumpTest, ChildSearchFindsFrontChildAndSkipsTransparentPixels) {
    TestGump* window = AddTestGump(100, 50, 200, 100);
    TestGump* back = AddTestGump(10, 10, 40, 40, window);
    TestGump* front = AddTestGump(20, 20, 40, 40, window);
    front->SetPixel(5, 5, 0);

    EXPECT_EQ(window->GetGumpAt(30, 30, nullptr), front);  // overlap: the front child
    EXPECT_EQ(window->GetGumpAt(15, 15, nullptr), back);
    EXPECT_EQ(window->GetGumpAt(30, 30, front), back);            // the excluded child is passed over
    EXPECT_EQ(window->GetGumpAt(20 + 5, 20 + 5, nullptr), back);  // through the front child's hole
    EXPECT_EQ(window->GetGumpAt(150, 80, nullptr), window);
    EXPECT_EQ(window->GetGumpAt(250, 80, nullptr), nullptr);

    front->visible = false;
    EXPECT_EQ(window->GetGumpAt(45, 45, nullptr), back);
}

TEST_F(GumpTest, ChildSearchHonoursMinimizedButtonsAndGroups) {
    TestGump* window = AddTestGump(0, 0, 100, 100);
    TestGump* minButton = AddTestGump(0, 0, 10, 10, window);
    minButton->AnswerAs(GumpKind::Button);
    minButton->shownWhileMinimized = true;
    TestGump* normalButton = AddTestGump(20, 0, 10, 10, window);
    normalButton->AnswerAs(GumpKind::Button);

    EXPECT_EQ(window->GetGumpAt(5, 5, nullptr), window);
    EXPECT_EQ(window->GetGumpAt(25, 5, nullptr), normalButton);
    window->minimized = true;
    EXPECT_EQ(window->GetGumpAt(5, 5, nullptr), minButton);
    EXPECT_EQ(window->GetGumpAt(25, 5, nullptr), window);
    window->minimized = false;

    TestGump* page2 = AddTestGump(50, 50, 10, 10, window);
    page2->group = 2;
    window->group = 1;
    EXPECT_EQ(window->GetGumpAt(55, 55, nullptr), window);
    window->group = 2;
    EXPECT_EQ(window->GetGumpAt(55, 55, nullptr), page2);
}

TEST_F(GumpTest, CoordinatesGoThroughParentsAndGameAreaOnce) {
    SetGameAreaOffset(30, 40);
    TestGump* area = AddTestGump(5, 6, 300, 300);
    area->inGameArea = true;
    TestGump* mid = AddTestGump(10, 10, 100, 100, area);
    mid->inGameArea = true;  // a second in-area ancestor still shifts only once
    TestGump* leaf = AddTestGump(1, 2, 10, 10, mid);

    int32_t sx = 0, sy = 0;
    EXPECT_TRUE(leaf->GumpToScreenCoords(sx, sy));
    EXPECT_EQ(sx, 30 + 5 + 10 + 1);
    EXPECT_EQ(sy, 40 + 6 + 10 + 2);
    EXPECT_TRUE(leaf->ScreenToGumpCoords(sx, sy));
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);

    TestGump* plain = AddTestGump(7, 8, 10, 10);
    sx = sy = 0;
    EXPECT_FALSE(plain->GumpToScreenCoords(sx, sy));
    EXPECT_EQ(sx, 7);
}

TEST_F(GumpTest, MoveKeepsFiftyPixelsOnScreen) {
    struct Case {
        int32_t w, h, toX, toY, wantX, wantY;
    } cases[] = {
        {30, 30, -100, 10, 0, 10},         // a small gump stops at the edge
        {200, 100, -400, 10, -150, 10},    // a wide one keeps 50 pixels inside
        {200, 100, 1000, 1000, 590, 430},  // right and bottom
        {200, 100, 100, 100, 100, 100},
    };
    for (const Case& c : cases) {
        TestGump* g = AddTestGump(0, 0, c.w, c.h);
        g->MoveTo(c.toX, c.toY, true, true);
        EXPECT_EQ(g->x, c.wantX) << c.w << " to " << c.toX;
        EXPECT_EQ(g->y, c.wantY) << c.h << " to " << c.toY;
        delete g;
    }
    TestGump* free = AddTestGump(0, 0, 10, 10);
    free->MoveBy(-500, 0, true, false);
    EXPECT_EQ(free->x, -500);
}

TEST_F(GumpTest, MoveAndClampSurviveExtremeValues) {
    TestGump* g = AddTestGump(0, 0, 100, 100);
    g->MoveTo(INT32_MAX, INT32_MIN, true, true);
    EXPECT_EQ(g->x, 640 - 50);
    EXPECT_EQ(g->y, 50 - 100);
    g->x = INT32_MAX - 10;
    g->y = INT32_MAX - 10;
    g->ClampToScreen();
    EXPECT_EQ(g->x, 540);
    EXPECT_EQ(g->y, 380);
}

TEST_F(GumpTest, ClampToScreenUsesArtSizeOrOwnSize) {
    GumpArtTestSeam().size = [](int32_t id, int32_t& w, int32_t& h) {
        if (id != 9) return false;
        w = 100, h = 50;
        return true;
    };
    TestGump* g = AddTestGump(600, -20, 10, 10);
    g->artId = 9;
    g->ClampToScreen();
    EXPECT_EQ(g->x, 540);
    EXPECT_EQ(g->y, 0);
    g->artId = -1;  // no art: its own size keeps it inside
    g->x = 700;
    g->y = 479;
    g->ClampToScreen();
    EXPECT_EQ(g->x, 630);
    EXPECT_EQ(g->y, 470);
}

TEST_F(GumpTest, PlacementsFromSettingsAreBoundedByTheWindow) {
    struct Case {
        int32_t x, y, w, h, wantX, wantY, wantW, wantH;
    } cases[] = {
        {10, 20, 100, 50, 10, 20, 100, 50},
        {-5000, 99999, 100, 50, 0, 430, 100, 50},
        {30, 30, 5000, -7, 0, 30, 640, 0},
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0, 640, 480},
    };
    for (const Case& c : cases) {
        TestGump* g = AddTestGump(0, 0, 10, 10);
        g->x = c.x, g->y = c.y, g->width = c.w, g->height = c.h;
        g->minimizedWidth = c.w;
        g->ClampSizeToScreen();
        EXPECT_EQ(g->x, c.wantX) << c.x;
        EXPECT_EQ(g->y, c.wantY) << c.y;
        EXPECT_EQ(g->width, c.wantW) << c.w;
        EXPECT_EQ(g->height, c.wantH) << c.h;
        EXPECT_LE(g->minimizedWidth, 640);
        EXPECT_GE(g->minimizedWidth, 0);
        delete g;
    }
}

TEST_F(GumpTest, FullConstructorSetsDefaultsAndBoundsTheSize) {
    CGump* g = new CGump(12, 34, nullptr, nullptr, 2, 13, 5);
    EXPECT_EQ(g->validity, MemoryManager::VALID_OBJECT_BIT_PATTERN);
    EXPECT_STREQ(g->nameTag, "normal gump");
    EXPECT_EQ(g->stride, 16);
    EXPECT_EQ(g->frameCount, 2);
    EXPECT_EQ(g->artId, -1);
    EXPECT_EQ(g->tooltipTextNumber, -123);
    EXPECT_EQ(g->normalX, 12);
    EXPECT_EQ(g->minimizedY, 34);
    EXPECT_TRUE(g->visible);
    EXPECT_EQ(g->GetPixels(), nullptr);  // no blocks until a class fills them
    delete g;

    qxtest::ReportCapture reports;
    CGump* huge = new CGump(0, 0, nullptr, nullptr, -3, 1 << 30, -7);
    EXPECT_EQ(huge->width, 0x7fff);
    EXPECT_EQ(huge->height, 0);
    EXPECT_EQ(huge->frameCount, 0);
    EXPECT_TRUE(reports.contains("CGump::CGump: size"));
    delete huge;
}

// A window may make its frame table again with another number of frames (a list that grows a
// minimised form, a control set up twice): each table starts empty, the blocks of the last one
// are given back, and the blocks of the last table go with the window.
class RetabledGump : public CGump {
public:
    void Retable(int32_t count, int32_t side) {
        AllocFrameTable(count);
        for (int32_t i = 0; i < frameCount; ++i) {
            EXPECT_EQ(frames[i], nullptr) << "frame " << i << " of " << count;
            frames[i] = AllocPixelBlock(side + i, side, "retabled frame");
            PixelBlockPixels(frames[i])[0] = uint16_t(0x100 + i);
        }
    }
};

TEST_F(GumpTest, AFrameTableMadeAgainStartsEmptyAndItsBlocksGoWithTheWindow) {
    struct Step {
        int32_t count;
        int32_t side;
    };
    const Step steps[] = {{1, 4}, {3, 5}, {1, 6}, {0, 0}, {2, 7}, {1, 8}, {1, 9}};
    auto* g = new RetabledGump;
    for (const Step& step : steps) {
        g->Retable(step.count, step.side);
        ASSERT_EQ(g->frameCount, step.count);
        EXPECT_EQ(g->frames == nullptr, step.count == 0);
        if (step.count == 1) {
            // A one-frame table is the window's own: nothing to allocate or free for it.
            const auto* table = reinterpret_cast<const char*>(g->frames);
            const auto* self = reinterpret_cast<const char*>(g);
            EXPECT_TRUE(table >= self && table < self + sizeof(RetabledGump));
        }
        for (int32_t i = 0; i < step.count; ++i) {
            EXPECT_EQ(PixelBlockWidth(g->frames[i]), step.side + i);
            EXPECT_EQ(PixelBlockPixels(g->frames[i])[0], 0x100 + i);
        }
    }
    // The address checker reports a table or block freed twice, or one written after it went.
    delete g;

    auto* emptied = new RetabledGump;
    emptied->Retable(1, 3);
    emptied->ReleaseFrameTable();
    EXPECT_EQ(emptied->frames, nullptr);
    EXPECT_EQ(emptied->frameCount, 0);
    emptied->ReleaseFrameTable();
    delete emptied;
}

TEST_F(GumpTest, DeletedGumpReadsInvalidAndStorageIsReused) {
    TestGump* g = AddTestGump(0, 0, 10, 10);
    CGump* stale = g;
    EXPECT_TRUE(CGump::IsValid(stale, "test", __LINE__));
    delete g;
    qxtest::ReportCapture reports;
    // The storage stays with the gump pool, so the stale pointer reads a defined, cleared word.
    EXPECT_EQ(CGump::ValidityWordOf(stale), 0u);
    EXPECT_FALSE(CGump::IsValid(stale, "test", __LINE__));
    EXPECT_TRUE(reports.contains("validation_code != MemoryManager::VALID_OBJECT_BIT_PATTERN"));
    EXPECT_FALSE(CGump::IsValid(nullptr, "test", __LINE__));

    const size_t freeBefore = GumpPool::BytesFree();
    TestGump* again = AddTestGump(0, 0, 10, 10);
    EXPECT_EQ(static_cast<CGump*>(again), stale);  // the same bucket hands the block back
    EXPECT_LT(GumpPool::BytesFree(), freeBefore);
}

TEST_F(GumpTest, AWindowReferenceAnswersOnlyForTheWindowItWasTakenFrom) {
    // Each case: what becomes of the window after the reference is taken, and what the
    // reference answers then.
    enum class After { Nothing, Deleted, ReplacedInItsBlock, ReplacedElsewhere };
    struct Case {
        const char* name;
        After after;
        bool live;
    } cases[] = {
        {"alive", After::Nothing, true},
        {"deleted", After::Deleted, false},
        {"another window built in its freed block", After::ReplacedInItsBlock, false},
        {"another window built elsewhere", After::ReplacedElsewhere, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGump* window = AddTestGump(0, 0, 10, 10);
        const CGump* address = window;
        GumpRef<TestGump> ref = window;
        GumpRef<CGump> copy;
        copy = ref.Get();
        TestGump* newer = nullptr;
        TestGump* spacer = nullptr;  // keeps the freed block taken, so the newer one goes elsewhere
        if (c.after != After::Nothing) delete window;
        if (c.after == After::ReplacedInItsBlock) {
            newer = AddTestGump(0, 0, 10, 10);
            ASSERT_EQ(static_cast<const CGump*>(newer), address) << "the pool hands the freed block back";
            ASSERT_TRUE(CGump::IsAlive(address)) << "the address alone passes for a live window";
        } else if (c.after == After::ReplacedElsewhere) {
            spacer = AddTestGump(0, 0, 10, 10);
            newer = AddTestGump(0, 0, 10, 10);
            ASSERT_NE(static_cast<const CGump*>(newer), address);
        }
        TestGump* const expected = c.live ? window : nullptr;
        EXPECT_EQ(ref.Get(), expected);
        EXPECT_EQ(static_cast<TestGump*>(ref), expected);
        EXPECT_EQ(ref.operator->(), expected);
        EXPECT_EQ(bool(ref), c.live);
        EXPECT_EQ(copy.Get(), static_cast<CGump*>(expected)) << "a copy names the same window";
        if (newer != nullptr) {
            EXPECT_FALSE(ref == newer) << "never taken for the newer window";
        }
        // Taken again from the newer window, it names that one.
        if (newer != nullptr) {
            ref = newer;
            EXPECT_EQ(ref.Get(), newer);
        }
        ref.Reset();
        EXPECT_EQ(ref.Get(), nullptr);
        delete newer;
        delete spacer;
        if (c.live) delete window;
    }
}

TEST_F(GumpTest, AWindowReferenceTakenFromNothingOrADeletedWindowNamesNone) {
    GumpRef<CGump> none;
    EXPECT_EQ(none.Get(), nullptr);
    GumpRef<CGump> null = nullptr;
    EXPECT_EQ(null.Get(), nullptr);
    EXPECT_EQ(CGump::GenerationOf(nullptr), 0u);

    TestGump* window = AddTestGump(0, 0, 10, 10);
    const uint32_t generation = window->generation;
    EXPECT_NE(generation, 0u);
    EXPECT_EQ(CGump::GenerationOf(window), generation);
    CGump* stale = window;
    delete window;
    EXPECT_EQ(CGump::GenerationOf(stale), 0u);
    // A reference taken from the stale pointer names nothing, now or after the block is reused.
    GumpRef<CGump> late = stale;
    EXPECT_EQ(late.Get(), nullptr);
    TestGump* newer = AddTestGump(0, 0, 10, 10);
    ASSERT_EQ(static_cast<CGump*>(newer), stale);
    EXPECT_NE(newer->generation, generation);
    EXPECT_EQ(late.Get(), nullptr);
}

TEST_F(GumpTest, DestructorClearsEveryReferenceAndDeletesChildren) {
    TestGump* window = AddTestGump(0, 0, 100, 100);
    TestGump* child = AddTestGump(0, 0, 10, 10, window);
    TestGump* grandchild = AddTestGump(0, 0, 5, 5, child);
    TestGump* other = AddTestGump(200, 0, 10, 10);
    CGumpManager::SetFocus(grandchild);
    CGumpManager::SetModalGump(window);
    CGumpManager::SetMouseonGump(child);
    CGumpManager::SetHelpTextGump(window);
    MouseManager::SetCapture(grandchild);

    CGump* staleChild = child;
    delete window;
    EXPECT_EQ(CGumpManager::GetFocusGump(), nullptr);
    EXPECT_EQ(CGumpManager::GetModalGump(), nullptr);
    EXPECT_EQ(CGumpManager::GetMouseonGump(), nullptr);
    EXPECT_EQ(CGumpManager::GetHelpTextGump(), nullptr);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    EXPECT_EQ(CGump::ValidityWordOf(staleChild), 0u);
    EXPECT_EQ(CGumpManager::GetFrontGump(), other);
    EXPECT_EQ(CGumpManager::GetBackGump(), other);
    EXPECT_EQ(other->prevSibling, nullptr);
    EXPECT_FALSE(FocusCommitsSuppressed());  // restored after the children went
}

TEST_F(GumpTest, DeletingMiddleChildKeepsSiblingLinks) {
    TestGump* window = AddTestGump(0, 0, 100, 100);
    TestGump* a = AddTestGump(0, 0, 10, 10, window);
    TestGump* b = AddTestGump(0, 0, 10, 10, window);
    TestGump* c = AddTestGump(0, 0, 10, 10, window);  // children front to back: c, b, a
    delete b;
    EXPECT_EQ(window->firstChild, c);
    EXPECT_EQ(window->lastChild, a);
    EXPECT_EQ(c->nextSibling, a);
    EXPECT_EQ(a->prevSibling, c);
    delete a;
    EXPECT_EQ(window->lastChild, c);
    EXPECT_EQ(c->nextSibling, nullptr);
}

TEST_F(GumpTest, AutomationQueries) {
    TestGump* g = AddTestGump(-3, 7, 640, 480);
    EXPECT_EQ(g->GetSizePacked(), (640u << 16) | 480u);
    int32_t rect[4];
    g->GetRect(rect);
    EXPECT_EQ(rect[0], -3);
    EXPECT_EQ(rect[1], 7);
    EXPECT_EQ(rect[2], 640);
    EXPECT_EQ(rect[3], 480);
    EXPECT_EQ(g->GetX(), -3);
    EXPECT_EQ(g->GetY(), 7);
}

TEST(GumpRects, OverlapIntersectUnion) {
    const ScreenRect a{0, 0, 10, 10};
    EXPECT_TRUE(RectsOverlap(a, ScreenRect{9, 9, 20, 20}));
    EXPECT_FALSE(RectsOverlap(a, ScreenRect{10, 0, 20, 10}));  // right edge is exclusive
    ScreenRect out;
    IntersectRects(ScreenRect{5, -5, 50, 8}, a, out);
    EXPECT_EQ(out.left, 5);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.right, 10);
    EXPECT_EQ(out.bottom, 8);
    ScreenRect acc{};
    UnionRects(acc, ScreenRect{5, 5, 6, 6});
    EXPECT_EQ(acc.left, 5);
    UnionRects(acc, ScreenRect{-1, 2, 3, 9});
    EXPECT_EQ(acc.left, -1);
    EXPECT_EQ(acc.top, 2);
    EXPECT_EQ(acc.right, 6);
    EXPECT_EQ(acc.bottom, 9);
}

}  // namespace

namespace {

// One 2 x 2 gump art record (id 500): row 0 is {transparent, 0x1234}, row 1 two of 0x1234.
DataItem GumpArtSource(int32_t indexFile, int32_t, int32_t item) {
    static const uint16_t words[] = {
        2,      0,  // row 0 at word 2
        4,      0,  // row 1 at word 4
        0,      1,  // row 0: one transparent pixel
        0x1234, 1,  //        one coloured pixel
        0x1234, 2,  // row 1: two coloured pixels
    };
    if (indexFile != ArtFiles::kGumpIndex || item != 500) return DataItem{};
    return DataItem{reinterpret_cast<const uint8_t*>(words), int32_t(sizeof words), (2 << 16) | 2};
}

TEST_F(GumpTest, HitTestReadsTheGraphicsLayersGumpArt) {
    SetDataItemSource(&GumpArtSource);
    TestGump* g = AddTestGump(700, 10, 50, 50);
    g->artId = 500;
    EXPECT_FALSE(g->HitTest(0, 0));
    EXPECT_TRUE(g->HitTest(1, 0));
    EXPECT_TRUE(g->HitTest(0, 1));
    EXPECT_FALSE(g->HitTest(2, 1));
    g->ClampToScreen();  // by the art's size
    EXPECT_EQ(g->x, 638);
    SetDataItemSource(nullptr);
}

}  // namespace

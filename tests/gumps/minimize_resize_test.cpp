// The minimised-window slots with minimise and restore, and the resize outline with its
// callbacks.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/app.h"
#include "core/option_tables.h"
#include "graphics/screen_rect.h"
#include "gumps/gump_buttons.h"
#include "support/gump_fixture.h"
#include "gumps/gump_menubar.h"
#include "gumps/minimized_slots.h"
#include "gumps/resize_gump.h"
#include "support/window_as.h"

using gumptest::AddTestGump;
using gumptest::GumpLayer;
using gumptest::MakeBackBuffer;
using gumptest::TestGump;

namespace {

struct SlotLayer : GumpLayer {
    SlotLayer() { MinimizedSlots::Reset(); }
    ~SlotLayer() { MinimizedSlots::Reset(); }
};

std::vector<std::pair<int32_t, int32_t>> Table() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < MinimizedSlots::Count(); ++i) {
        int32_t x = 0, y = 0;
        MinimizedSlots::Entry(i, x, y);
        out.emplace_back(x, y);
    }
    return out;
}

}  // namespace

TEST(MinimizedSlots, GridOf640x480RunsColumnByColumn) {
    SlotLayer layer;
    MakeBackBuffer(640, 480, 0);
    // Six columns (x 16 .. 496) of six rows (y 16 .. 336).
    struct Case {
        int32_t nth;
        int32_t x, y;
    };
    const Case cases[] = {{1, 16, 16}, {2, 16, 80}, {3, 16, 144}, {6, 16, 336}, {7, 112, 16}, {36, 496, 336}};
    std::vector<std::pair<int32_t, int32_t>> taken;
    for (int32_t i = 1; i <= 36; ++i) {
        int32_t x = -1, y = -1;
        AllocMinimizedSlot(x, y);
        taken.emplace_back(x, y);
    }
    for (const Case& c : cases) {
        EXPECT_EQ(taken[size_t(c.nth - 1)].first, c.x) << c.nth;
        EXPECT_EQ(taken[size_t(c.nth - 1)].second, c.y) << c.nth;
    }
    // Full: nothing is written.
    int32_t x = -1, y = -1;
    AllocMinimizedSlot(x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(MinimizedSlots::Count(), 36);
}

TEST(MinimizedSlots, TableGrowsByEightKeepingOrderAndRemovalShifts) {
    SlotLayer layer;
    EXPECT_EQ(MinimizedSlots::Capacity(), 0);
    for (int32_t i = 0; i < 8; ++i) MinimizedSlots::Append(i, 100 + i);
    EXPECT_EQ(MinimizedSlots::Capacity(), 8);
    MinimizedSlots::Append(8, 108);
    EXPECT_EQ(MinimizedSlots::Capacity(), 16);
    ASSERT_EQ(MinimizedSlots::Count(), 9);
    for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(Table()[size_t(i)], std::make_pair(i, 100 + i));
    FreeMinimizedSlot(3, 103);
    ASSERT_EQ(MinimizedSlots::Count(), 8);
    EXPECT_EQ(Table()[3], std::make_pair(4, 104));
    FreeMinimizedSlot(77, 77);  // not there: nothing happens
    EXPECT_EQ(MinimizedSlots::Count(), 8);
}

TEST(MinimizedSlots, NarrowClientGivesNoSlot) {
    SlotLayer layer;
    MakeBackBuffer(128, 480, 0);
    int32_t x = -1, y = -1;
    AllocMinimizedSlot(x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(MinimizedSlots::Count(), 0);
    // A window minimised then goes to (0, 0).
    Options().autoArrangeMinimized = 1;
    TestGump* g = AddTestGump(300, 200, 50, 50);
    g->Minimize();
    EXPECT_EQ(g->x, 0);
    EXPECT_EQ(g->y, 0);
    EXPECT_TRUE(g->minimized);
}

TEST(MinimizedSlots, MinimizeRestoreAndMinimizeAgain) {
    SlotLayer layer;
    MakeBackBuffer(640, 480, 0);
    Options().autoArrangeMinimized = 1;
    TestGump* a = AddTestGump(300, 200, 50, 50);
    TestGump* b = AddTestGump(310, 210, 50, 50);
    a->Minimize();
    EXPECT_EQ(std::make_pair(a->x, a->y), std::make_pair(16, 16));
    b->Minimize();
    EXPECT_EQ(std::make_pair(b->x, b->y), std::make_pair(16, 80));
    // The user moves a's small form, then restores it: it goes back to its normal place and its
    // slot is free again.
    a->x = 40;
    a->y = 30;
    a->Restore();
    EXPECT_FALSE(a->minimized);
    EXPECT_EQ(std::make_pair(a->x, a->y), std::make_pair(300, 200));
    EXPECT_EQ(Table(), (std::vector<std::pair<int32_t, int32_t>>{{16, 80}}));
    // Another window takes the freed slot ...
    TestGump* c = AddTestGump(320, 220, 50, 50);
    c->Minimize();
    EXPECT_EQ(std::make_pair(c->x, c->y), std::make_pair(16, 16));
    // ... and a minimises again to where its small form was left, taking no new slot.
    a->Minimize();
    EXPECT_EQ(std::make_pair(a->x, a->y), std::make_pair(40, 30));
    EXPECT_EQ(MinimizedSlots::Count(), 2);
    // a no longer holds (16, 16): closing it, or restoring it again, leaves c's slot alone.
    a->Restore();
    delete a;
    EXPECT_EQ(Table(), (std::vector<std::pair<int32_t, int32_t>>{{16, 80}, {16, 16}}));
    // A window that still holds its slot gives it back when it closes.
    delete c;
    EXPECT_EQ(Table(), (std::vector<std::pair<int32_t, int32_t>>{{16, 80}}));
}

TEST(MinimizedSlots, OptionOffMinimisesToTheBuiltPosition) {
    SlotLayer layer;
    MakeBackBuffer(640, 480, 0);
    Options().autoArrangeMinimized = 0;
    TestGump* g = AddTestGump(300, 200, 50, 50);
    g->minimizedX = g->minimizedY = 0;
    g->Minimize();
    EXPECT_EQ(std::make_pair(g->x, g->y), std::make_pair(0, 0));
    EXPECT_EQ(std::make_pair(g->normalX, g->normalY), std::make_pair(300, 200));
    EXPECT_EQ(MinimizedSlots::Count(), 0);
}

// The menu bar stays in front of every window across the top of the screen, so a small form
// parked under it could be neither read nor double-clicked. While it is shown, folded or not,
// the grid's rows start 16 below it, and a small form that has no slot (or arranging off) moves
// down to its bottom.
TEST(MinimizedSlots, TheMenuBarKeepsTheSmallFormsBelowIt) {
    SlotLayer layer;
    MakeBackBuffer(640, 480, 0);
    CApp::session().inWorld = true;
    Options().disableMenubar = 0;
    gumpdraw::KeepMenuBar();
    CMenuBarGump* bar = CMenuBarGump::Current();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->visible);
    const ScreenRect under{bar->x, bar->y, bar->x + bar->width, bar->y + bar->height};
    ASSERT_EQ(under.bottom, 27);
    Options().autoArrangeMinimized = 1;
    struct Case {
        int32_t nth;
        int32_t x, y;
    };
    const Case cases[] = {{1, 16, 43}, {2, 16, 107}, {6, 16, 363}, {7, 112, 43}};
    std::vector<TestGump*> small;
    for (int32_t i = 1; i <= 7; ++i) {
        TestGump* g = AddTestGump(300, 200, 50, 50);
        g->minimizedWidth = 90;
        g->minimizedHeight = 60;
        g->Minimize();
        const ScreenRect r{g->x, g->y, g->x + g->minimizedWidth, g->y + g->minimizedHeight};
        EXPECT_TRUE(r.Intersect(under).IsEmpty()) << i;
        small.push_back(g);
    }
    for (const Case& c : cases) {
        EXPECT_EQ(small[size_t(c.nth - 1)]->x, c.x) << c.nth;
        EXPECT_EQ(small[size_t(c.nth - 1)]->y, c.y) << c.nth;
    }
    // Folded to its stub the bar still covers the top-left corner: the first slot, given back,
    // is taken again below it.
    bar->expand->checked = false;
    bar->Draw(ScreenRect{0, 0, 640, 480});
    ASSERT_EQ(bar->width, 30);
    delete small[0];
    TestGump* folded = AddTestGump(300, 200, 50, 50);
    folded->Minimize();
    EXPECT_EQ(std::make_pair(folded->x, folded->y), std::make_pair(16, 43));
    // Arranging off: the built position (0, 0) lies under the bar.
    Options().autoArrangeMinimized = 0;
    TestGump* unarranged = AddTestGump(300, 200, 50, 50);
    unarranged->minimizedX = unarranged->minimizedY = 0;
    unarranged->Minimize();
    EXPECT_EQ(std::make_pair(unarranged->x, unarranged->y), std::make_pair(0, 27));
    unarranged->Restore();
    EXPECT_EQ(std::make_pair(unarranged->x, unarranged->y), std::make_pair(300, 200));
    // Without the bar the grid starts at the screen's margin again.
    Options().autoArrangeMinimized = 1;
    bar->OnRButtonUp(3, 3);
    ASSERT_EQ(CMenuBarGump::Current(), nullptr);
    TestGump* bare = AddTestGump(300, 200, 50, 50);
    bare->Minimize();
    EXPECT_EQ(std::make_pair(bare->x, bare->y), std::make_pair(16, 16));
}

// ---------------------------------------------------------------------------------------------
// Resize outline

namespace {

class ResizableGump : public TestGump {
public:
    using TestGump::TestGump;
    void Resize(int32_t w, int32_t h, int32_t mode) override { resized.push_back({w, h, mode}); }
    struct Call {
        int32_t w, h, mode;
    };
    std::vector<Call> resized;
};

CResizeGump* FrontOutline() {
    CGump* g = CGumpManager::GetFrontGump();
    return g != nullptr && std::string(g->nameTag) == "resize gump" ? qxtest::WindowAs<CResizeGump>(g) : nullptr;
}

}  // namespace

TEST(ResizeGump, OutlineLimitsAndEvenWidth) {
    GumpLayer layer;
    MakeBackBuffer(640, 480, 0);
    struct Case {
        int32_t dragX, dragY, wantW, wantH;
    };
    // Limits 93 x 98 (width raised to 94) up to 301 x 200 (width raised to 302).
    const Case cases[] = {
        {10, 10, 94, 98},      // below the minimum
        {151, 120, 152, 120},  // odd width raised to even
        {150, 150, 150, 150},  // inside
        {999, 999, 302, 200},  // beyond the maximum
        {-40, -40, 94, 98},    // behind the corner
    };
    auto* target = new ResizableGump(100, 50, 200, 150);
    CGumpManager::AddGump(target, nullptr, 1);
    auto* outline = new CResizeGump(100, 50, 200, 150, 93, 98, 301, 200, target, 0);
    CGumpManager::AddGump(outline, nullptr, 1);
    EXPECT_EQ(MouseManager::GetCapture(), outline);
    EXPECT_EQ(outline->width, 302);
    EXPECT_FALSE(outline->IsClosable());
    EXPECT_FALSE(outline->HitTest(5, 5));
    for (const Case& c : cases) {
        outline->HandleMouseDrag(c.dragX, c.dragY);
        EXPECT_EQ(outline->CurrentWidth(), c.wantW) << c.dragX;
        EXPECT_EQ(outline->CurrentHeight(), c.wantH) << c.dragY;
        EXPECT_EQ(outline->CurrentWidth() % 2, 0);
        // The right and bottom edges follow the size.
        CGump* right = nullptr;
        CGump* bottom = nullptr;
        int32_t i = 0;
        for (CGump* e = outline->lastChild; e != nullptr; e = e->prevSibling, ++i) {
            if (i == 1) right = e;
            if (i == 2) bottom = e;
        }
        ASSERT_NE(right, nullptr);
        EXPECT_EQ(right->x, c.wantW - 2);
        EXPECT_EQ(right->height, c.wantH);
        EXPECT_EQ(bottom->y, c.wantH - 2);
        EXPECT_EQ(bottom->width, c.wantW);
    }
    outline->HandleMouseDrag(160, 170);
    outline->OnLButtonUp(160, 170);
    ASSERT_EQ(target->resized.size(), 1u);
    EXPECT_EQ(target->resized[0].w, 160);
    EXPECT_EQ(target->resized[0].h, 170);
    EXPECT_EQ(FrontOutline(), nullptr);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
}

TEST(ResizeGump, MaximumBelowMinimumIsRaised) {
    GumpLayer layer;
    MakeBackBuffer(640, 480, 0);
    auto* target = new ResizableGump(100, 400, 200, 60);
    CGumpManager::AddGump(target, nullptr, 1);
    // Near the bottom the tall windows' maximum height (480 - 400 - 20 = 60) is below 220.
    ResizeCallbacks::OnResizeTall(target);
    CResizeGump* outline = FrontOutline();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->MinHeight(), 220);
    EXPECT_EQ(outline->MaxHeight(), 220);
    outline->HandleMouseDrag(10, 10);
    EXPECT_EQ(outline->CurrentHeight(), 220);
    EXPECT_EQ(outline->CurrentWidth(), 200);
}

TEST(ResizeGump, CallbackLimits) {
    GumpLayer layer;
    MakeBackBuffer(800, 600, 0);
    struct Case {
        void (*callback)(CGump*);
        int32_t minW, minH, maxW, maxH, mode;
    };
    // The window stands at (100, 50) with size 200 x 300.
    const Case cases[] = {
        {&ResizeCallbacks::OnResizeSkills, 200, 220, 200, 530, 0},
        {&ResizeCallbacks::OnResizeTall, 200, 220, 200, 530, 0},
        {&ResizeCallbacks::OnResizeBulletin, 200, 260, 200, 530, 0},
        {&ResizeCallbacks::OnResizeGMChat, 94, 98, 700, 550, 0},
        {&ResizeCallbacks::OnResizeMessenger, 94, 98, 700, 550, 0},
        {&ResizeCallbacks::OnResizeChat, 94, 98, 700, 550, 0},
        {&ResizeCallbacks::OnResizeChatText, 40, 80, 140, 292, 1},
    };
    for (const Case& c : cases) {
        auto* target = new ResizableGump(100, 50, 200, 300);
        CGumpManager::AddGump(target, nullptr, 1);
        c.callback(target);
        CResizeGump* outline = FrontOutline();
        ASSERT_NE(outline, nullptr);
        EXPECT_EQ(outline->x, 100);
        EXPECT_EQ(outline->y, 50);
        EXPECT_EQ(outline->MinWidth(), c.minW);
        EXPECT_EQ(outline->MinHeight(), c.minH);
        EXPECT_EQ(outline->MaxWidth(), c.maxW);
        EXPECT_EQ(outline->MaxHeight(), c.maxH);
        outline->OnLButtonUp(0, 0);
        ASSERT_EQ(target->resized.size(), 1u);
        EXPECT_EQ(target->resized[0].mode, c.mode);
        delete target;
    }
}

TEST(ResizeGump, TargetClosedMeanwhileIsNotTouched) {
    GumpLayer layer;
    MakeBackBuffer(640, 480, 0);
    auto* target = new ResizableGump(100, 50, 200, 300);
    CGumpManager::AddGump(target, nullptr, 1);
    ResizeCallbacks::OnResizeChat(target);
    CResizeGump* outline = FrontOutline();
    ASSERT_NE(outline, nullptr);
    delete target;
    outline->OnLButtonUp(50, 50);  // must not reach the deleted window
    EXPECT_EQ(FrontOutline(), nullptr);
}

// The login screens are drawn and presented only on frames where something may have changed
// them: an unchanged screen presents nothing, while every kind of change (a handled message, a
// gump made, moved, hidden or deleted, a dirty rectangle, a flashing control, an open
// connection's screens) brings the frames back. Frames are driven through the frame driver as
// the world step does, on a fake clock.
#include <gtest/gtest.h>

#include <functional>

#include "support/control_fixture.h"
#include "core/option_tables.h"
#include "graphics/back_buffer.h"
#include "graphics/dirty_rects.h"
#include "world/frame_driver.h"
#include "gumps/gump_buttons.h"
#include "graphics/display.h"
#include "login/login_redraw.h"
#include "support/fake_clock.h"
#include "support/test_frame_host.h"

namespace {

using gumptest::AddTestGump;

class LoginRedrawTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TheBackBuffer().Create(640, 480));
        host.connection = true;
        host.worldShown = false;
        host.drawAllGumps = [](const ScreenRect& rect, int32_t flag) { CGumpManager::DrawAllGumps(rect, flag != 0); };
        BackBufferPresentHook() = [this](const ScreenRect&) { ++presents; };
        Options().toolTipPreDelay = 500;
        LoginRedraw::Reset();
        menu = AddTestGump(0, 0, 640, 480);
    }
    void TearDown() override {
        LoginRedraw::Reset();
        DirtyRectList::Reset();
    }

    // World steps 100 ms apart; the number of frames presented.
    int Frames(int steps) {
        const int before = presents;
        for (int i = 0; i < steps; ++i) {
            clock.advance(100);
            GraphicManager::DrawFrame();
        }
        return presents - before;
    }
    // Steps until the screen has settled (the tooltip delay has passed since the last activity).
    void Settle() { Frames(10); }

    gumptest::ControlLayer layer;
    qxtest::TestFrameHost host;
    qxtest::FakeClock clock{50'000};
    int presents = 0;
    CGump* menu = nullptr;
};

TEST_F(LoginRedrawTest, AnUnchangedScreenIsDrawnOnceThenPresentsNothing) {
    EXPECT_GE(Frames(1), 1) << "the first frame draws";
    Settle();
    EXPECT_EQ(Frames(50), 0);
    EXPECT_EQ(LoginRedraw::FramesDrawn(), uint64_t(presents));
}

TEST_F(LoginRedrawTest, AHandledMessageDrawsUntilTheTooltipDelayHasPassed) {
    Settle();
    LoginRedraw::NoteActivity();
    // The message's own frame, and frames through the tooltip delay (500 ms) and a little.
    const int during = Frames(7);
    EXPECT_GE(during, 5);
    EXPECT_LE(during, 7);
    Frames(3);
    EXPECT_EQ(Frames(20), 0);
}

TEST_F(LoginRedrawTest, EveryChangeOfTheGumpsOrTheScreenBringsOneFrame) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    CGump* added = nullptr;
    CGump* const shown = menu;
    const Case cases[] = {
        {"a gump made", [&] { added = AddTestGump(100, 100, 50, 40); }},
        {"a gump moved", [&] { added->x += 7; }},
        {"a gump resized", [&] { added->width += 3; }},
        {"a gump hidden", [&] { added->visible = false; }},
        {"a gump's frame", [&] { shown->currentFrame = 1; }},
        {"a gump deleted", [&] { delete added; }},
        {"a dirty rectangle",
         [] {
             DirtyRect(ScreenRect{5, 5, 40, 40});
         }},
        {"the whole screen", [] { ResetScreen(); }},
    };
    for (const Case& c : cases) {
        Settle();
        ASSERT_EQ(Frames(5), 0) << "before " << c.what;
        c.change();
        EXPECT_EQ(Frames(5), 1) << c.what;
    }
}

// A gump that opens another while it is drawn, as the last video opens the menu when it ends:
// the new gump is not in the frame that made it, so the screen must not count as settled.
class OpensAnotherWhenDrawn : public gumptest::TestGump {
public:
    explicit OpensAnotherWhenDrawn(int32_t px) : TestGump(px, 0, 64, 64) {}
    bool armed = false;
    int draws = 0;
    OpensAnotherWhenDrawn* opened = nullptr;
    void Draw(const ScreenRect& clip) override {
        ++draws;
        TestGump::Draw(clip);
        if (!armed) return;
        armed = false;
        opened = new OpensAnotherWhenDrawn(200);
        CGumpManager::AddGump(opened, nullptr, 1);
    }
};

TEST_F(LoginRedrawTest, AGumpOpenedWhileTheFrameIsDrawnIsDrawnInTheNext) {
    auto* opener = new OpensAnotherWhenDrawn(0);
    CGumpManager::AddGump(opener, nullptr, 1);
    Settle();
    ASSERT_EQ(Frames(5), 0);
    opener->armed = true;
    DirtyRect(ScreenRect{0, 0, 10, 10});  // one frame is due
    EXPECT_EQ(Frames(5), 2) << "the frame that opened it and the next";
    ASSERT_NE(opener->opened, nullptr);
    EXPECT_EQ(opener->opened->draws, 1) << "the opened gump shows";
    Settle();
    EXPECT_EQ(Frames(10), 0) << "and then the screen settles";
}

TEST_F(LoginRedrawTest, AFlashingControlDrawsEveryFrameWhileItShows) {
    auto* button = new CButtonGump(10, 10, menu, kPushButton, 0, nullptr, 1153, 1155, false);
    CGumpManager::AddGump(button, menu, 1);
    Settle();
    EXPECT_EQ(Frames(10), 0) << "a button without a flash picture does not flash";
    button->flashArt = 1155;
    EXPECT_EQ(Frames(10), 10);
    button->visible = false;
    Frames(1);
    EXPECT_EQ(Frames(10), 0);
}

TEST_F(LoginRedrawTest, FramesRunOnAndOffTheLoginScreens) {
    Settle();
    // In the world every frame draws, as before.
    host.worldShown = true;
    EXPECT_EQ(Frames(5), 5);
    // Without any game connection no frame is drawn at all.
    host.worldShown = false;
    Settle();
    LoginRedraw::NoteActivity();
    host.connection = false;
    EXPECT_EQ(Frames(5), 0);
}

}  // namespace

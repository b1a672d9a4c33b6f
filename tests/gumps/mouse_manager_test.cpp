// The mouse manager: capture, drags and releases in the gump's own coordinates, the modal gump,
// move / move-away / idle notices, deletions inside notices, directions and double clicks.
#include <gtest/gtest.h>

#include <memory>

#include "support/gump_fixture.h"
#include "gumps/gump_press.h"
#include "support/fake_clock.h"
#include "support/report_capture.h"
#include "support/test_gump_host.h"

using gumptest::AddTestGump;
using gumptest::GumpLayer;
using gumptest::TestGump;

namespace {

struct MouseManagerTest : ::testing::Test {
    GumpLayer layer;

    // The pointer moves (as the timer reports it) and a GUI tick runs.
    static void MoveAndTick(int32_t x, int32_t y) {
        MouseManager::SetPosition(x, y);
        MouseManager::Update();
        CGumpManager::Update();
    }
};

// A window that lets the capture go on its release, as windows do.
class ReleasingGump : public TestGump {
public:
    using TestGump::TestGump;
    void OnLButtonUp(int32_t px, int32_t py) override {
        TestGump::OnLButtonUp(px, py);
        if (MouseManager::GetCapture() == this) MouseManager::SetCapture(nullptr);
    }
};

class BarkGump : public TestGump {
public:
    using TestGump::TestGump;
    const GumpKindMark<GumpKind::Bark> kindMark_{this};
    const GumpKindMark<GumpKind::QueryOnly> queryOnly_{this};
};

TEST_F(MouseManagerTest, PressCapturesAndDragsArriveInTheGumpsCoordinates) {
    auto* window = new ReleasingGump(100, 100, 50, 40);
    CGumpManager::AddGump(window, nullptr, 1);
    MouseManager::OnLButtonDown(110, 120);
    EXPECT_EQ(MouseManager::GetCapture(), window);
    EXPECT_EQ(window->log.back(), "ldown 10,20");
    int32_t px, py;
    MouseManager::GetPressPosition(px, py);
    EXPECT_EQ(px, 110);
    EXPECT_EQ(py, 120);

    window->log.clear();
    MoveAndTick(90, 300);  // dragged out of the window
    MoveAndTick(90, 300);  // not moved: the drag notice still comes
    EXPECT_EQ(window->Count("drag -10,200"), 2u);

    MouseManager::OnLButtonUp(400, 5);
    EXPECT_EQ(window->log.back(), "lup 300,-95");
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    window->log.clear();
    MoveAndTick(10, 10);
    EXPECT_EQ(window->Count("drag"), 0u);
}

TEST_F(MouseManagerTest, GameAreaGumpGetsPointsRelativeToTheGameArea) {
    SetGameAreaOffset(20, 30);
    TestGump* area = AddTestGump(0, 0, 200, 200);
    area->inGameArea = true;
    MouseManager::OnLButtonDown(25, 35);
    EXPECT_EQ(area->log.back(), "ldown 5,5");
    MoveAndTick(0, 0);
    EXPECT_EQ(area->Count("drag -20,-30"), 1u);
}

TEST_F(MouseManagerTest, PressWhileCaptureIsHeldGoesToTheCapture) {
    TestGump* holder = AddTestGump(0, 0, 50, 50);
    TestGump* other = AddTestGump(300, 300, 50, 50);
    MouseManager::OnLButtonDown(10, 10);
    MouseManager::OnLButtonUp(10, 10);  // TestGump never releases: the release was "lost"
    MouseManager::OnLButtonDown(310, 310);
    EXPECT_EQ(other->Count("ldown"), 0u);
    EXPECT_EQ(holder->log.back(), "ldown 310,310");
}

TEST_F(MouseManagerTest, ModalGumpAlonePicksUpPresses) {
    TestGump* window = AddTestGump(0, 0, 640, 480);
    TestGump* box = AddTestGump(200, 200, 100, 50);
    CGumpManager::SetModalGump(box);
    MouseManager::OnLButtonDown(5, 5);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    EXPECT_TRUE(window->log.empty());
    MouseManager::OnRButtonDown(5, 5);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    MouseManager::OnLButtonDown(210, 210);
    EXPECT_EQ(MouseManager::GetCapture(), box);
    EXPECT_EQ(box->log.back(), "ldown 10,10");
}

TEST_F(MouseManagerTest, RightPressPassesThroughSpeech) {
    TestGump* window = AddTestGump(0, 0, 100, 100);
    auto* bark = new BarkGump(0, 0, 100, 20);
    CGumpManager::AddGump(bark, nullptr, 1);
    MouseManager::OnRButtonDown(5, 5);
    EXPECT_EQ(MouseManager::GetCapture(), window);
    EXPECT_EQ(window->log.back(), "rdown 5,5");
    MouseManager::OnRButtonUp(6, 6);
    EXPECT_EQ(window->log.back(), "rup 6,6");
    EXPECT_TRUE(bark->log.empty());
}

TEST_F(MouseManagerTest, MoveIdleAndMoveAwayNotices) {
    TestGump* a = AddTestGump(0, 0, 50, 50);
    TestGump* b = AddTestGump(100, 0, 50, 50);
    MoveAndTick(10, 20);
    EXPECT_EQ(a->log, (std::vector<std::string>{"move 10,20", "idle", "update"}));
    EXPECT_EQ(CGumpManager::GetMouseonGump(), a);
    a->log.clear();
    b->log.clear();
    MoveAndTick(120, 5);
    EXPECT_EQ(a->log, (std::vector<std::string>{"away", "update"}));
    EXPECT_EQ(b->log[0], "move 20,5");
    MoveAndTick(400, 400);
    EXPECT_EQ(b->Count("away"), 1u);
    EXPECT_EQ(CGumpManager::GetMouseonGump(), nullptr);
}

TEST_F(MouseManagerTest, CaptureUnderThePointerGetsTwoIdleNotices) {
    TestGump* a = AddTestGump(0, 0, 50, 50);
    MouseManager::OnLButtonDown(10, 10);
    a->log.clear();
    MouseManager::Update();
    EXPECT_EQ(a->log, (std::vector<std::string>{"drag 10,10", "move 10,10", "idle", "idle"}));
}

TEST_F(MouseManagerTest, GumpDeletedByItsMoveNoticeGetsNothingMore) {
    TestGump* a = AddTestGump(0, 0, 50, 50);
    auto notices = std::make_shared<int>(0);
    a->onMouseMove = [a, notices] {
        ++*notices;
        delete a;
    };
    MouseManager::SetPosition(10, 10);
    MouseManager::Update();
    EXPECT_EQ(*notices, 1);
    EXPECT_EQ(CGumpManager::GetMouseonGump(), nullptr);
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);
    MouseManager::Update();  // nothing left to reach
}

TEST_F(MouseManagerTest, CaptureDeletedByItsPressIsForgotten) {
    TestGump* a = AddTestGump(0, 0, 50, 50);
    a->onLButtonDown = [a] { delete a; };  // a close button
    MouseManager::OnLButtonDown(10, 10);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    MouseManager::OnLButtonUp(10, 10);
    MouseManager::Update();
}

TEST_F(MouseManagerTest, ServerGumpLearnsThePointerLeftIt) {
    TestGump* server = AddTestGump(0, 0, 50, 50);
    server->AnswerAs(GumpKind::Generic);
    MoveAndTick(10, 10);
    server->log.clear();
    MoveAndTick(300, 300);
    EXPECT_EQ(server->log[0], "move -1,-1");
    EXPECT_EQ(server->log[1], "away");
}

TEST_F(MouseManagerTest, HelpPopupClosesOnRightReleaseInsideAndWhenLeft) {
    TestGump* help = AddTestGump(100, 100, 50, 50);
    CGumpManager::SetHelpTextGump(help);
    MouseManager::SetPosition(120, 120);
    MouseManager::UpdateHelpHovering();
    EXPECT_EQ(CGumpManager::GetHelpTextGump(), help);  // the pointer is inside: it stays
    MouseManager::OnRButtonUp(120, 120);
    EXPECT_EQ(CGumpManager::GetHelpTextGump(), nullptr);
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);

    TestGump* again = AddTestGump(100, 100, 50, 50);
    CGumpManager::SetHelpTextGump(again);
    MouseManager::SetPosition(10, 10);
    MouseManager::Update();
    EXPECT_EQ(CGumpManager::GetHelpTextGump(), nullptr);
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);
}

TEST_F(MouseManagerTest, DirectionsAroundTheGameAreaCentre) {
    // Game area 640 x 480 at 0, 0: centre 320, 240.
    struct Case {
        int32_t x, y, dir;
    } cases[] = {
        {320, 100, 0}, {420, 140, 1}, {420, 240, 2}, {420, 300, 3}, {330, 400, 4},
        {320, 400, 4}, {250, 300, 5}, {200, 240, 6}, {200, 170, 7}, {320, 240, 0},
    };
    for (const Case& c : cases) {
        MouseManager::SetPosition(c.x, c.y);
        EXPECT_EQ(MouseManager::GetDirection(false), c.dir) << c.x << "," << c.y;
    }
    MouseManager::SetPosition(700, 240);
    EXPECT_EQ(MouseManager::GetDirection(false), -1);
    EXPECT_EQ(MouseManager::GetDirection(true), 2);

    MouseManager::SetPosition(320 + 213, 240);
    EXPECT_TRUE(MouseManager::IsNearCenter());
    MouseManager::SetPosition(320 + 214, 240);
    EXPECT_FALSE(MouseManager::IsNearCenter());
    MouseManager::SetPosition(320, 240 + 160);
    EXPECT_TRUE(MouseManager::IsNearCenter());
}

TEST(GumpClickCounterTest, DoubleClicksFollowTheDoubleClickTime) {
    const uint32_t T = GetDoubleClickTime();
    ASSERT_GT(T, 2u);
    qxtest::FakeClock clock(1000);
    GumpClickCounter counter;
    EXPECT_EQ(counter.Press(), 1);
    clock.advance(T);  // exactly the double-click time still counts
    EXPECT_EQ(counter.Press(), 2);

    counter.Reset();
    EXPECT_EQ(counter.Press(), 1);
    clock.advance(T + 1);
    EXPECT_EQ(counter.Press(), 1);  // too late: a new first press

    clock.advance(T / 2);
    counter.Idle();
    EXPECT_EQ(counter.count, 1);
    clock.advance(T - T / 2 + 1);
    counter.Idle();
    EXPECT_EQ(counter.count, 0);  // the idle tick forgets a single press

    clock.setTick(0xffffffffu - T / 2);  // across the tick wrap
    EXPECT_EQ(counter.Press(), 1);
    clock.advance(T);
    EXPECT_EQ(counter.Press(), 2);
}

}  // namespace

namespace {

struct HelpHoverTest : MouseManagerTest {
    qxtest::TestGumpHost host;
    qxtest::FakeClock clock{5000};
    gumptest::SentMessages sent;
    CDynamicObj* item = new CDynamicObj(0x40000011, 0x0e00, 0);
    CDynamicObj* otherItem = new CDynamicObj(0x40000022, 0x0e00, 0);
    CObj* under = nullptr;  // what the game area shows under the pointer

    void SetUp() override {
        host.objectUnderPointer = [this](int32_t, int32_t) { return under; };
    }
    void TearDown() override {
        delete item;
        delete otherItem;
    }
    CObj* Item() { return item; }
    CObj* OtherItem() { return otherItem; }
    void Tick(uint32_t ms) {
        clock.advance(ms);
        MouseManager::Update();
    }
    // The serials of the object help requests (0xB6) sent so far.
    std::vector<uint32_t> Requests() const {
        std::vector<uint32_t> out;
        for (const auto& m : sent.All()) {
            if (m[0] != 0xB6) continue;
            EXPECT_EQ(m.size(), 9u);
            EXPECT_EQ(m[5], 0);  // the request kind
            out.push_back(uint32_t(m[1]) << 24 | uint32_t(m[2]) << 16 | uint32_t(m[3]) << 8 | m[4]);
        }
        return out;
    }
};

TEST_F(HelpHoverTest, RestingOnAnItemAsksOnceForItsHelp) {
    under = Item();
    MouseManager::SetPosition(200, 200);
    for (int i = 0; i < 30; ++i) Tick(33);  // 990 ms: not yet
    EXPECT_TRUE(Requests().empty());
    for (int i = 0; i < 3; ++i) Tick(33);  // the delay passed; the next tick asks
    ASSERT_EQ(Requests(), std::vector<uint32_t>{0x40000011u});
    for (int i = 0; i < 100; ++i) Tick(33);  // no text arrives; the pointer stays on the same item
    EXPECT_EQ(Requests().size(), 1u);

    under = OtherItem();  // another object: a new request after its own wait
    MouseManager::SetPosition(210, 200);
    for (int i = 0; i < 40; ++i) Tick(33);
    EXPECT_EQ(Requests(), (std::vector<uint32_t>{0x40000011u, 0x40000022u}));
}

TEST_F(HelpHoverTest, AnObjectReleasedDuringTheWaitIsNeverAskedAbout) {
    under = Item();
    MouseManager::SetPosition(200, 200);
    for (int i = 0; i < 20; ++i) Tick(33);
    delete item;  // the server deleted it; another one lies at the same spot now
    item = nullptr;
    under = OtherItem();
    for (int i = 0; i < 60; ++i) Tick(33);
    EXPECT_TRUE(Requests().empty());
    for (int i = 0; i < 100; ++i) Tick(33);  // the other one gets its own wait
    EXPECT_EQ(Requests(), std::vector<uint32_t>{0x40000022u});
}

TEST_F(HelpHoverTest, StaticsAndLandAskNothing) {
    CObj statue;  // a static: no serial to ask about
    under = &statue;
    MouseManager::SetPosition(200, 200);
    for (int i = 0; i < 100; ++i) Tick(33);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(HelpHoverTest, NothingIsAskedWhenSwitchedOffOrBeforeTheDelay) {
    under = Item();
    MouseManager::SetPosition(200, 200);
    for (int i = 0; i < 25; ++i) Tick(33);  // 825 ms
    EXPECT_TRUE(Requests().empty());
    Options().popupHelpEnabled = 0;
    for (int i = 0; i < 30; ++i) Tick(33);
    EXPECT_TRUE(Requests().empty());
}

}  // namespace

// The press record several windows share: a second press inside the double-click time is a
// double press; a single press left longer is forgotten and, while held, becomes a drag that
// moves the window by the press point.
TEST_F(MouseManagerTest, SharedPressCountsDoublePressesAndTurnsAHeldPressIntoADrag) {
    qxtest::FakeClock clock;
    auto* window = AddTestGump(100, 100, 50, 40);
    GumpPressRecord press;

    SharedPressDown(window, press, 10, 20);
    EXPECT_EQ(press.clickState, 1);
    EXPECT_TRUE(press.mouseDown);
    clock.advance(GetDoubleClickTime());
    SharedPressIdle(press);  // exactly the double-click time: still a first press
    EXPECT_EQ(press.clickState, 1);
    SharedPressDown(window, press, 11, 21);
    EXPECT_EQ(press.clickState, 2);
    EXPECT_FALSE(press.dragging);

    press.Clear();
    SharedPressDown(window, press, 10, 20);
    clock.advance(GetDoubleClickTime() + 1);
    SharedPressIdle(press);
    EXPECT_EQ(press.clickState, 0);
    EXPECT_TRUE(press.dragging);
    SharedPressDrag(window, press, 15, 27);
    EXPECT_EQ(window->GetX(), 105);
    EXPECT_EQ(window->GetY(), 107);

    // Released before the time ran out: forgotten, but no drag.
    press.Clear();
    SharedPressDown(window, press, 10, 20);
    press.mouseDown = false;
    clock.advance(GetDoubleClickTime() + 1);
    SharedPressIdle(press);
    EXPECT_EQ(press.clickState, 0);
    EXPECT_FALSE(press.dragging);
    SharedPressDrag(window, press, 30, 30);
    EXPECT_EQ(window->GetX(), 105);
}

TEST_F(MouseManagerTest, SharedPixelHitTestReadsTheFirstFrameOnly) {
    auto* window = AddTestGump(0, 0, 4, 3, nullptr, 0);  // transparent block
    EXPECT_FALSE(SharedPixelHitTest(window, 1, 1));
    window->SetPixel(2, 1, 0x1234);
    EXPECT_TRUE(SharedPixelHitTest(window, 2, 1));
    for (auto [px, py] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 3}}) EXPECT_FALSE(SharedPixelHitTest(window, px, py));
    EXPECT_FALSE(SharedPixelHitTest(nullptr, 0, 0));
}

// The game-area gump: clicks, double clicks, drags and the held right button turned into
// world actions, driven through a recording world.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/gump_fixture.h"
#include "gumps/map_gump.h"
#include "support/fake_clock.h"
#include "support/flat_ground.h"
#include "world/path_finding.h"
#include "world/static_draw.h"
#include "world/walk_test_world.h"

namespace {

// The tests' own world object: plain flags and a position that RecordingWorld reads back when the
// gump asks about an object. The defaults describe a dynamic thing that is neither mobile nor
// movable, so a test sets just the traits its case turns on.
struct FakeObject {
    uint32_t serial = 0;
    bool dynamic = true, mobile = false, player = false, movable = false, corpse = false, innocent = false;
    int32_t x = 0, y = 0, z = 0;
};

// The gump handles objects as CObj pointers, but the memory behind these is a FakeObject. Such a
// pointer may be compared or cast back with AsFake; reading a CObj member through it would be
// undefined behaviour.
CObj* AsObj(FakeObject* o) { return reinterpret_cast<CObj*>(o); }
FakeObject* AsFake(CObj* o) { return reinterpret_cast<FakeObject*>(o); }

// The game area's whole world, installed while it lives.
class RecordingWorld : public GameAreaObjects,
                       public GameAreaPlayer,
                       public GameAreaTargeting,
                       public GameAreaSettings,
                       public GameAreaMessages,
                       public GameAreaWindows {
public:
    RecordingWorld() { Install(); }
    ~RecordingWorld() override { UninstallGameAreaWorld(); }
    // One object answers for six interfaces, and each is registered separately. A world built
    // later takes over the calls, so this is public to let a test put an earlier one back.
    void Install() {
        GameAreaObjects::Install(*this);
        GameAreaPlayer::Install(*this);
        GameAreaTargeting::Install(*this);
        GameAreaSettings::Install(*this);
        GameAreaMessages::Install(*this);
        GameAreaWindows::Install(*this);
    }

    // The coordinates are ignored here and in PickAt: whatever `under` points to lies beneath
    // every pixel, and null means empty ground. Moving the pointer in a test therefore never
    // changes the object by itself.
    CObj* ObjectAt(int32_t, int32_t) override { return under ? AsObj(under) : nullptr; }
    CObj* PickAt(int32_t, int32_t, bool) override { return under ? AsObj(under) : nullptr; }
    // Searches `objects`, not `under`. An object can thus lie under the pointer and yet not be
    // found by its serial, which is how a test plays the server releasing it.
    CObj* FindObject(uint32_t serial) override {
        for (FakeObject* o : objects)
            if (o->serial == serial) return AsObj(o);
        return nullptr;
    }
    bool IsDynamic(CObj* o) override { return AsFake(o)->dynamic; }
    bool IsMobile(CObj* o) override { return AsFake(o)->mobile; }
    bool IsPlayer(CObj* o) override { return AsFake(o)->player; }
    bool IsMovable(CObj* o) override { return AsFake(o)->movable; }
    bool IsCorpse(CObj* o) override { return AsFake(o)->corpse; }
    bool IsInnocent(CObj* o) override { return AsFake(o)->innocent; }
    uint32_t SerialOf(CObj* o) override { return AsFake(o)->serial; }
    void PositionOf(CObj* o, int32_t* x, int32_t* y, int32_t* z) override {
        *x = AsFake(o)->x;
        *y = AsFake(o)->y;
        *z = AsFake(o)->z;
    }
    int32_t NotorietyHue(CObj* o) override { return AsFake(o)->innocent ? 89 : 0; }
    bool PlayerWarMode() override { return warMode; }
    bool PlayerDead() override { return dead; }
    bool PlayerFollowing() override { return following; }
    // Null means stop following and is logged with serial 0. The flag is updated as well, because
    // PlayerFollowing must give the new answer at the next click.
    void SetFollow(CObj* o) override {
        following = o != nullptr;
        Note("follow", o ? AsFake(o)->serial : 0);
    }
    void ShowOverPlayer(const char* text) override { texts.emplace_back(text); }
    bool AltDown() override { return alt; }
    bool CtrlDown() override { return ctrl; }
    bool AllowPathfind() override { return allowPathfind; }
    void SendUse(uint32_t s) override { Note("use", s); }
    void SendAttack(uint32_t s) override { Note("attack", s); }
    void SendObjectClick(CObj* o) override { Note("look", AsFake(o)->serial); }
    void RequestOwnPaperdoll() override { Note("paperdoll", 0); }
    void UseItem(CObj* o) override { Note("useitem", AsFake(o)->serial); }
    void ShowNameLabel(CObj* o) override { Note("label", AsFake(o)->serial); }
    void PickUp(CObj* o) override { Note("pickup", AsFake(o)->serial); }
    // Answers true, as if a bar did come out.
    bool PullStatusBar(CObj* o) override {
        Note("statusbar", AsFake(o)->serial);
        return true;
    }
    void SendStatusRequest(uint32_t s) override { Note("status", s); }
    void ConfirmAttack(uint32_t s) override { Note("confirmattack", s); }
    // With `partyMember` left at 0, no object with a nonzero serial counts as a member.
    bool IsPartyMember(uint32_t s) override { return s == partyMember; }
    // The properties display: a hover request is noted; `shown` and `pending` stand for the
    // display's own state.
    void ShowItemProperties(CObj* o) override { Note("props", AsFake(o)->serial); }
    void HideItemProperties() override { Note("hideprops", 0); }
    // A serial of 0 stands for nothing shown, so a test turns the display on by giving `shown` an
    // object's serial.
    bool ItemPropertiesShown() override { return shown != 0; }
    uint32_t ItemPropertiesShownSerial() override { return shown; }
    uint32_t ItemPropertiesPendingSerial() override { return pending; }

    // Counts log entries by name, whatever their serial. The space added to the name matters:
    // without it "status" would also count "statusbar 66", and "use" would count the "useitem"
    // entries. Searching backwards from position 0 compares the start of the entry alone.
    size_t Count(const std::string& what) const {
        size_t n = 0;
        for (const auto& e : log) n += e.rfind(what + " ", 0) == 0 ? 1 : 0;
        return n;
    }

    // Borrowed pointers: the objects belong to the fixture or the test and must outlive their use
    // here.
    std::vector<FakeObject*> objects;
    FakeObject* under = nullptr;
    bool warMode = false, dead = false, following = false, alt = false, ctrl = false, allowPathfind = true;
    uint32_t partyMember = 0, shown = 0, pending = 0;
    // One entry per noted call, in call order, as the name, a space and the serial in decimal: a
    // use of the fixture's mobile reads "use 66".
    std::vector<std::string> log;
    std::vector<std::string> texts;

private:
    void Note(const char* what, uint32_t serial) { log.push_back(std::string(what) + " " + std::to_string(serial)); }
};

// Member order matters. The clock and the layer are built before the world and outlive it, since
// members are destroyed in reverse. The gump is made in the constructor body, when the world and
// the walk world already stand, and the path manager is shut down while they still do.
class MapGumpTest : public testing::Test {
protected:
    MapGumpTest() {
        PathManager::startup();
        gump = new CMapGump();
        mobile.serial = 0x00000042;
        mobile.mobile = true;
        item.serial = 0x40000010;
        item.movable = true;
        world.objects = {&mobile, &item};
    }
    ~MapGumpTest() override { PathManager::shutdown(); }

    // Goes one tick past the double-click time and then runs one idle pass. The order counts: a
    // waiting click or hold is acted on in HandleMouseIdle, so advancing the clock alone would
    // change nothing.
    void AfterDoubleClickTime() {
        clock.advance(GetDoubleClickTime() + 1);
        gump->HandleMouseIdle();
    }

    qxtest::FakeClock clock;
    gumptest::GumpLayer layer;
    RecordingWorld world;
    qxtest::WalkTestWorld walk;
    CMapGump* gump = nullptr;
    FakeObject mobile, item;
};

// The second press comes 100 after the first, inside the double-click time. Waiting that time out
// afterwards shows that the look held back by the first click was dropped, not just delayed.
TEST_F(MapGumpTest, DoubleClickOnAMobileInPeaceUsesItAndDoesNotLook) {
    world.under = &mobile;
    gump->OnLButtonDown(10, 10);
    gump->OnLButtonUp(10, 10);
    clock.advance(100);
    gump->OnLButtonDown(10, 10);
    gump->OnLButtonUp(10, 10);
    AfterDoubleClickTime();
    EXPECT_EQ(world.Count("use"), 1u);
    EXPECT_EQ(world.Count("look"), 0u);
}

// The first idle pass comes too early, the second sends the look, and the third shows that the
// waiting click was used up and is not sent again.
TEST_F(MapGumpTest, SingleClickLooksOnlyAfterTheDoubleClickTime) {
    world.under = &item;
    gump->OnLButtonDown(10, 10);
    gump->OnLButtonUp(10, 10);
    clock.advance(100);
    gump->HandleMouseIdle();
    EXPECT_EQ(world.Count("look"), 0u);
    AfterDoubleClickTime();
    EXPECT_EQ(world.Count("look"), 1u);
    AfterDoubleClickTime();
    EXPECT_EQ(world.Count("look"), 1u);
}

// The threshold is taken per axis. From (10,10) to (14,14) is 4 on both axes and pulls nothing,
// although the sum is 8 and the straight line about 5.7; (15,10) is 5 on one axis and pulls. The
// release after a drag must not count as a click.
TEST_F(MapGumpTest, MovingFivePixelsWithTheButtonHeldPullsTheStatusBarFourDoesNot) {
    world.under = &mobile;
    gump->OnLButtonDown(10, 10);
    gump->HandleMouseDrag(14, 14);
    EXPECT_EQ(world.Count("statusbar"), 0u);
    gump->HandleMouseDrag(15, 10);
    EXPECT_EQ(world.Count("statusbar"), 1u);
    EXPECT_EQ(world.Count("status"), 1u);
    gump->OnLButtonUp(15, 10);
    AfterDoubleClickTime();
    EXPECT_EQ(world.Count("look"), 0u);
}

// The pointer does not move here: the button still being down when the double-click time runs out
// is what picks the item up. The later release then belongs to the hold and sends no look.
TEST_F(MapGumpTest, HoldingOnAMovableItemPicksItUp) {
    world.under = &item;
    gump->OnLButtonDown(10, 10);
    AfterDoubleClickTime();
    EXPECT_EQ(world.Count("pickup"), 1u);
    gump->OnLButtonUp(10, 10);
    EXPECT_EQ(world.Count("look"), 0u);
}

// Both drags cover 20 pixels, far past the five that pull for a living player, so being dead is
// what stops them. The item and the mobile are both tried because they lead to different actions.
TEST_F(MapGumpTest, ADeadPlayerDragsNothing) {
    world.dead = true;
    world.under = &item;
    gump->OnLButtonDown(10, 10);
    gump->HandleMouseDrag(30, 10);
    world.under = &mobile;
    gump->OnLButtonUp(30, 10);
    gump->OnLButtonDown(10, 10);
    gump->HandleMouseDrag(30, 10);
    EXPECT_EQ(world.Count("pickup"), 0u);
    EXPECT_EQ(world.Count("statusbar"), 0u);
}

TEST_F(MapGumpTest, ADeadPlayerStillPullsOutAPartyMembersStatusBar) {
    world.dead = true;
    world.under = &mobile;
    world.partyMember = mobile.serial;
    gump->OnLButtonDown(10, 10);
    gump->HandleMouseDrag(30, 10);
    EXPECT_EQ(world.Count("statusbar"), 1u);
}

TEST_F(MapGumpTest, ThePointerAsksForThePropertiesOfAnObjectOnceUntilTheyShow) {
    // Nothing shown and nothing waiting: one request for the item under the pointer, and none
    // while it waits for the display's hover delay.
    world.under = &item;
    gump->HandleMouseMove(10, 10);
    EXPECT_EQ(world.Count("props"), 1u);
    // The world merely notes a request, so the test itself must mark it as waiting.
    world.pending = item.serial;
    gump->HandleMouseMove(10, 10);
    gump->HandleMouseMove(11, 10);
    EXPECT_EQ(world.Count("props"), 1u);
    // Shown: every move over a described object asks again (the display follows the pointer).
    world.pending = 0;
    world.shown = item.serial;
    // These two moves take the count from 1 to 3: one over the item already shown, one over
    // another object.
    gump->HandleMouseMove(12, 10);
    world.under = &mobile;
    gump->HandleMouseMove(13, 10);
    EXPECT_EQ(world.Count("props"), 3u);
    // A static object is not described: the display hides.
    FakeObject ground;
    ground.dynamic = false;
    world.under = &ground;
    gump->HandleMouseMove(14, 10);
    EXPECT_EQ(world.Count("hideprops"), 1u);
    EXPECT_EQ(world.Count("props"), 3u);
}

// The three clicks follow the `following` flag: on oneself with nobody followed, on a mobile,
// which sets it, and on oneself again, which clears it. SingleClick is called directly, so no
// double-click time has to pass before the look at the end.
TEST_F(MapGumpTest, AltClickFollowsAndStops) {
    FakeObject self;
    self.serial = 1;
    self.mobile = self.player = true;
    world.alt = true;
    world.under = &self;
    gump->SingleClick(1, 1);
    world.under = &mobile;
    gump->SingleClick(1, 1);
    world.under = &self;
    gump->SingleClick(1, 1);
    ASSERT_EQ(world.texts.size(), 3u);
    EXPECT_EQ(world.texts[0], "Not following.");
    EXPECT_EQ(world.texts[1], "Now following.");
    EXPECT_EQ(world.texts[2], "Stopped following.");
    world.ctrl = true;  // Ctrl+Alt is an ordinary click
    world.under = &mobile;
    gump->SingleClick(1, 1);
    EXPECT_EQ(world.Count("look"), 1u);
}

TEST_F(MapGumpTest, WarModeDoubleClickOnAnInnocentAsksFirst) {
    class NotorietyWorld : public RecordingWorld {
    public:
        bool NotorietyQuery() override { return true; }
        bool UsesNotorietyQueryHere() override { return true; }
    } noto;
    // This world was built after the fixture's and now receives the calls, so it needs the
    // objects, and its own log is the one to check.
    noto.objects = world.objects;
    noto.warMode = true;
    mobile.innocent = true;
    DoubleClickWorldObject(AsObj(&mobile));
    EXPECT_EQ(noto.Count("confirmattack"), 1u);
    EXPECT_EQ(noto.Count("attack"), 0u);
    mobile.innocent = false;
    DoubleClickWorldObject(AsObj(&mobile));
    EXPECT_EQ(noto.Count("attack"), 1u);
    world.Install();
}

// `self` is a mobile as well as the player, and being the player decides the outcome. The item,
// which is no mobile, goes through UseItem instead of a plain use request.
TEST_F(MapGumpTest, DoubleClickOnOneselfAsksForThePaperdoll) {
    FakeObject self;
    self.serial = 1;
    self.mobile = self.player = true;
    DoubleClickWorldObject(AsObj(&self));
    EXPECT_EQ(world.Count("paperdoll"), 1u);
    DoubleClickWorldObject(AsObj(&item));
    EXPECT_EQ(world.Count("useitem"), 1u);
}

TEST_F(MapGumpTest, HoldingTheRightButtonWalksTowardThePointer) {
    // The pointer above the centre of the game area: screen up is north-west.
    MouseManager::SetPosition(320, 100);
    gump->OnRButtonDown(320, 100);
    for (int i = 0; i < 12; ++i) {
        gump->HandleMouseIdle();
        Movement::Update();
        // Without an answer from the server the walk would stall, so the latest request is
        // acknowledged in each round.
        if (!walk.sent.empty()) Movement::OnMoveAck(walk.sent.back().sequence);
    }
    ASSERT_GE(walk.sent.size(), 2u);
    EXPECT_EQ(walk.sent[0].directionAndRun & 7, 7);  // a turn to north-west first
    EXPECT_EQ(walk.sent[0].sequence, 0);
    EXPECT_EQ(walk.sent[1].sequence, 1);
    EXPECT_LT(walk.px, 100);
    EXPECT_LT(walk.py, 100);
    // A north-west step lowers x and y by one each, so equal coordinates show that no step went
    // another way.
    EXPECT_EQ(walk.px, walk.py);
    const size_t sent = walk.sent.size();
    gump->OnRButtonUp(320, 100);
    AfterDoubleClickTime();
    for (int i = 0; i < 8; ++i) {
        gump->HandleMouseIdle();
        Movement::Update();
    }
    // One more request is allowed, for a step already under way when the button came up.
    EXPECT_LE(walk.sent.size(), sent + 1);
}

// Directions count clockwise in eighths from 0. Screen up is 7, and screen right is a quarter turn
// on, so 7 + 2 wraps round to 1, north-east.
TEST_F(MapGumpTest, PointerToTheRightWalksNorthEast) {
    walk.mouseNearCenter = false;
    MouseManager::SetPosition(600, 240);
    gump->OnRButtonDown(600, 240);
    gump->HandleMouseIdle();
    ASSERT_EQ(walk.sent.size(), 1u);
    EXPECT_EQ(walk.sent[0].directionAndRun & 7, 1);
    EXPECT_NE(walk.sent[0].directionAndRun & 0x80, 0);  // far from the centre: running
}

TEST_F(MapGumpTest, RightDoubleClickWalksAPath) {
    qxtest::FlatGround ground;
    FakeObject spot;
    spot.dynamic = false;
    spot.x = 103;
    spot.y = 100;
    world.under = &spot;
    // Facing another way would cost an extra request for the turn, and the count of three below
    // would not hold.
    walk.facing = 2;  // east
    gump->OnRButtonDown(400, 240);
    gump->OnRButtonUp(400, 240);
    gump->OnRButtonDown(400, 240);
    gump->OnRButtonUp(400, 240);
    ASSERT_EQ(world.texts.size(), 1u);
    EXPECT_EQ(world.texts[0], "Pathfinding!");
    ASSERT_TRUE(PathWalk().active);
    // Kept outside the loop so that a request is not acknowledged again in a later round.
    size_t acknowledged = 0;
    for (int i = 0; i < 20 && PathWalk().active; ++i) {
        CMapGump::StepPathWalk();
        Movement::Update();
        // The server answers every request once.
        for (; acknowledged < walk.sent.size(); ++acknowledged) Movement::OnMoveAck(walk.sent[acknowledged].sequence);
    }
    // The path can end while its last steps are still queued; these updates let them finish before
    // the position is checked.
    for (int i = 0; i < 8; ++i) Movement::Update();
    EXPECT_EQ(walk.sent.size(), 3u);  // facing east already: three moves, no turn
    EXPECT_EQ(walk.px, 103);
    EXPECT_EQ(walk.py, 100);
}

// The ground ends at x = 102 for every y, so there is no way round to x = 110 and the search must
// fail without starting a walk.
TEST_F(MapGumpTest, UnreachableSpotCannotBeReached) {
    qxtest::FlatGround ground([](int32_t x, int32_t) { return x < 102; });  // a wall along x = 102
    FakeObject spot;
    spot.dynamic = false;
    spot.x = 110;
    spot.y = 100;
    world.under = &spot;
    gump->PathfindToPoint(400, 240);
    ASSERT_EQ(world.texts.size(), 1u);
    EXPECT_EQ(world.texts[0], "Can't get there");
    EXPECT_FALSE(PathWalk().active);
}

TEST_F(MapGumpTest, PathWalkSendsNothingWhileThreeStepsAreQueued) {
    qxtest::FlatGround ground;
    PathNode* goal = PathManager::FindPath(100, 100, 0, 100, 90, 0, 500, 0);
    ASSERT_NE(goal, nullptr);
    BeginPathWalk(goal, 0);
    for (int i = 0; i < 3; ++i)
        Movement::RequestStep(Movement::DirectionCode(0), Movement::RunMode::Walk, Movement::StepKind::MayMove);
    // Taken after the three steps are queued, since queueing may itself send. The goal lies ten
    // tiles north, so the path still has steps to give and the full queue is what holds them back.
    const size_t sent = walk.sent.size();
    CMapGump::StepPathWalk();
    EXPECT_EQ(walk.sent.size(), sent);
}

// The area is 640 wide with the far edge excluded: x = 639 is inside and x = 640 is not.
TEST_F(MapGumpTest, HitTestCoversTheGameArea) {
    EXPECT_TRUE(gump->HitTest(0, 0));
    EXPECT_TRUE(gump->HitTest(639, 479));
    EXPECT_FALSE(gump->HitTest(640, 10));
    EXPECT_FALSE(gump->HitTest(-1, 10));
    EXPECT_EQ(CMapGump::Instance(), gump);
}

TEST_F(MapGumpTest, HighlightsFollowThePointerAndForgetObjectsTheServerReleased) {
    world.warMode = true;
    world.under = &mobile;
    gump->HandleMouseMove(10, 10);
    EXPECT_EQ(gump->HoveredMobile(), AsObj(&mobile));
    world.under = &item;
    gump->HandleMouseMove(12, 10);
    EXPECT_EQ(gump->HoveredMobile(), nullptr) << "in war mode the highlight follows the pointer";
    EXPECT_EQ(gump->HoveredItem(), AsObj(&item));
    EXPECT_EQ(GameAreaHighlightSerial(), item.serial) << "the drawing reads the same record";

    // Nothing is called on the gump between this line and the check, so HoveredItem has to look
    // the object up again by its serial; a kept pointer would still be returned.
    world.objects = {&mobile};  // the server released the item under the pointer
    EXPECT_EQ(gump->HoveredItem(), nullptr);
    world.under = nullptr;
    gump->HandleMouseMove(14, 10);
    EXPECT_EQ(GameAreaHighlightSerial(), 0u) << "the item must not come back highlighted";
    // The item can be found again, but the move over empty ground has cleared the record, so it
    // stays unlit until the pointer returns to it.
    world.objects = {&mobile, &item};
    EXPECT_EQ(gump->HoveredItem(), nullptr);

    world.under = &item;
    gump->HandleMouseMove(12, 10);
    ASSERT_EQ(GameAreaHighlightSerial(), item.serial);
    world.under = nullptr;
    gump->HandleMouseMoveAway();
    EXPECT_EQ(gump->HoveredItem(), nullptr);
    EXPECT_EQ(gump->HoveredMobile(), nullptr);
    EXPECT_EQ(GameAreaHighlightSerial(), 0u);
}

// The highlight record is read through a free function and can outlive the gump, so the destructor
// has to clear it or the drawing would go on marking the item.
TEST_F(MapGumpTest, TheGoneGameAreaLeavesNoHighlight) {
    world.under = &item;
    gump->HandleMouseMove(12, 10);
    ASSERT_EQ(GameAreaHighlightSerial(), item.serial);
    delete gump;
    gump = nullptr;
    EXPECT_EQ(GameAreaHighlightSerial(), 0u);
}

}  // namespace

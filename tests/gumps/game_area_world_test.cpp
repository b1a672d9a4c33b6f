// The game area in the running client: mouse messages through the main window's procedure
// reach the game-area gump, which targets, uses, picks up and names the world objects the
// object manager keeps, drawn in the draw lists of the real renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_window.h"
#include "support/gump_fixture.h"
#include "gumps/map_gump.h"
#include "gumps/map_gump_world.h"
#include "gumps/party.h"
#include "mkdata/graphics_ids.h"
#include "platform/events.h"
#include "platform/window.h"
#include "support/fake_clock.h"
#include "support/objmgr_fixture.h"
#include "world/targeting.h"

namespace {

constexpr uint32_t kBarrelSerial = 0x40000100;
constexpr uint16_t kBarrel = mkdata::gfx::kItemBarrel;

class GameAreaWorld : public testing::Test {
protected:
    void SetUp() override {
        world.view.UseInstallArt();
        worldtest::ObjectWorld::Item(kBarrel, 0, 6, 20);  // light enough to lift
        ASSERT_TRUE(qxp::StartVideo("null"));
        qxp::ClearMessageQueue();
        ResetMainWindowForTests();
        ASSERT_TRUE(CreateMainWindow());
        Pump();
        CApp::session().inWorld = true;
        area = new CMapGump();
        InstallClientGameArea();
        player->PlaceInWorld(100, 100, 0);
    }
    void TearDown() override {
        UninstallGameAreaWorld();
        CObjectManager::ClearDragState();
        ResetMainWindowForTests();
        qxp::StopVideo();
        qxp::ClearMessageQueue();
        CApp::session().inWorld = false;
        Targeting::Reset();
    }
    void Pump() {
        qxp::Message msg;
        while (qxp::PeekMessage(msg) && msg.message != qxp::WM_QUIT) MainWindowProc(msg);
    }
    // A barrel from the server (0x1A) one tile east of the player.
    CDynamicObj* Barrel() {
        CObjectManager::HandleMove(kBarrelSerial, kBarrel, 0, 1, 101, 100, 0, 0, 0, 0);
        return CObjectManager::FindObject(kBarrelSerial);
    }
    // A window point on an opaque pixel of the object's art.
    static void PointOn(const CObj* object, int32_t* px, int32_t* py) {
        const RleImage* art = GetArtImage(0x4000 + object->graphic);
        ASSERT_NE(art, nullptr);
        const ScreenRect r = object->ScreenRectOf();
        for (int32_t y = art->Height() / 2; y < art->Height(); ++y)
            for (int32_t x = 0; x < art->Width(); ++x)
                if (RleGetPixel(art, x, y)) {
                    *px = r.left + x;
                    *py = r.top + y;
                    return;
                }
        FAIL() << "no opaque pixel";
    }
    // The pointer rests at (x, y) (the mouse timer's report), then the left button goes down
    // and up through the window procedure.
    void Press(int32_t x, int32_t y) {
        MouseManager::SetPosition(x, y);
        MouseManager::Update();
        qxp::PostMessage(qxp::WM_LBUTTONDOWN, 0, qxp::MakeLParam(x, y));
        Pump();
    }
    void Release(int32_t x, int32_t y) {
        qxp::PostMessage(qxp::WM_LBUTTONUP, 0, qxp::MakeLParam(x, y));
        Pump();
    }
    void Click(int32_t x, int32_t y) {
        Press(x, y);
        Release(x, y);
    }
    std::vector<std::vector<uint8_t>> SentWith(uint8_t id) const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& m : sent.All())
            if (m[0] == id) out.push_back(m);
        return out;
    }
    static uint32_t Be32(const std::vector<uint8_t>& m, size_t at) {
        return uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
    }

    worldtest::ObjectWorld world;
    qxtest::FakeClock clock{10000};
    gumptest::GumpLayer layer;
    gumptest::SentMessages sent;
    gumptest::ScopedPlayer player;
    CMapGump* area = nullptr;
};

TEST_F(GameAreaWorld, TheGameAreaKnowsThePartysMembers) {
    // A dead player may still pull out a member's status bar: the game area asks the party.
    Party::Clear();
    EXPECT_FALSE(ClientGameAreaPlayer().IsPartyMember(0x42));
    Party::Get().members[1].serial = 0x42;
    EXPECT_TRUE(ClientGameAreaPlayer().IsPartyMember(0x42));
    EXPECT_FALSE(ClientGameAreaPlayer().IsPartyMember(0x43));
    Party::Clear();
}

TEST_F(GameAreaWorld, ATextTargetTakesTheClickedObjectsPlace) {
    CDynamicObj* barrel = Barrel();
    ASSERT_NE(barrel, nullptr);
    int32_t x = 0, y = 0;
    PointOn(barrel, &x, &y);
    CAppCore::TargetByText("goto", 1, 0);
    Click(x, y);  // with the target cursor up the click acts at the release
    const auto commands = SentWith(0x12);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&commands[0][4])), "goto 101 100 0");
    EXPECT_FALSE(Targeting::Active());
    EXPECT_TRUE(SentWith(0x09).empty()) << "a target click is no look request";
}

TEST_F(GameAreaWorld, ADoubleClickUsesTheObject) {
    CDynamicObj* barrel = Barrel();
    ASSERT_NE(barrel, nullptr);
    int32_t x = 0, y = 0;
    PointOn(barrel, &x, &y);
    Click(x, y);
    Click(x, y);
    const auto uses = SentWith(0x06);
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(Be32(uses[0], 1), kBarrelSerial);
    EXPECT_EQ(CObjectManager::LastUsedSerial(), kBarrelSerial);
}

TEST_F(GameAreaWorld, ADoubleClickOnACorpseOpensEveryCorpseLyingAtItsPlace) {
    // Two corpses on one spot and a third a step higher on the same tile.
    const uint32_t serials[3] = {0x40000301, 0x40000302, 0x40000303};
    CObjectManager::HandleMove(serials[0], CObjectManager::kCorpseGraphic, 0, 400, 102, 100, 0, 0, 0, 0);
    CObjectManager::HandleMove(serials[1], CObjectManager::kCorpseGraphic, 0, 400, 102, 100, 0, 0, 0, 0);
    CObjectManager::HandleMove(serials[2], CObjectManager::kCorpseGraphic, 0, 400, 102, 100, 5, 0, 0, 0);
    CObj* clicked = CObjectManager::FindObject(serials[1]);
    ASSERT_NE(clicked, nullptr);
    ASSERT_TRUE(clicked->IsCorpse());
    DoubleClickWorldObject(clicked);
    std::vector<uint32_t> used;
    for (const auto& m : SentWith(0x06)) used.push_back(Be32(m, 1));
    std::sort(used.begin(), used.end());
    EXPECT_EQ(used, (std::vector<uint32_t>{serials[0], serials[1]})) << "the pile opens together, not the one above";
}

TEST_F(GameAreaWorld, HoldingTheButtonPicksTheItemUp) {
    CDynamicObj* barrel = Barrel();
    ASSERT_NE(barrel, nullptr);
    int32_t x = 0, y = 0;
    PointOn(barrel, &x, &y);
    Press(x, y);
    clock.advance(GetDoubleClickTime() + 1);
    MouseManager::Update();  // the idle tick past the double-click time starts the drag
    const auto pickUps = SentWith(0x07);
    ASSERT_EQ(pickUps.size(), 1u);
    EXPECT_EQ(Be32(pickUps[0], 1), kBarrelSerial);
    EXPECT_TRUE(CObjectManager::GetDragState().active);
    EXPECT_EQ(CObjectManager::GetDragState().serial, kBarrelSerial);
    EXPECT_EQ(CObjectManager::FindObject(kBarrelSerial), nullptr) << "released at once";
    Release(x, y);
}

TEST_F(GameAreaWorld, ASingleClickOnAServerObjectAsksForItsName) {
    CDynamicObj* barrel = Barrel();
    ASSERT_NE(barrel, nullptr);
    int32_t x = 0, y = 0;
    PointOn(barrel, &x, &y);
    Click(x, y);
    EXPECT_TRUE(SentWith(0x09).empty()) << "the click waits for a second one";
    clock.advance(GetDoubleClickTime() + 1);
    MouseManager::Update();
    const auto looks = SentWith(0x09);
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(Be32(looks[0], 1), kBarrelSerial);
}

TEST_F(GameAreaWorld, ASingleClickOnAStaticShowsItsNameOverIt) {
    auto* statue = new CObj();
    statue->graphic = statue->drawGraphic = kBarrel;
    statue->PlaceInWorld(102, 100, 0);
    int32_t x = 0, y = 0;
    PointOn(statue, &x, &y);
    Click(x, y);
    clock.advance(GetDoubleClickTime() + 1);
    MouseManager::Update();
    EXPECT_EQ(CountOverheadTexts(statue), 1);
    EXPECT_TRUE(sent.All().empty());
    statue->Release();
}

// The pressed object of a press that no window takes is the item or mobile drawn under it; a
// static, the land and empty space give none, and a window that takes the press hides the world.
TEST_F(GameAreaWorld, APressOnNoWindowRemembersTheItemOrMobileDrawnThere) {
    CDynamicObj* barrel = Barrel();
    ASSERT_NE(barrel, nullptr);
    auto* statue = new CObj();
    statue->graphic = statue->drawGraphic = kBarrel;
    statue->PlaceInWorld(102, 100, 0);
    int32_t bx = 0, by = 0, sx = 0, sy = 0;
    PointOn(barrel, &bx, &by);
    PointOn(statue, &sx, &sy);

    Click(bx, by);
    EXPECT_EQ(MouseManager::GetPressedObject(), 0u) << "the game area took the press";

    area->visible = false;  // now no window lies under the presses
    struct Case {
        const char* what;
        int32_t x, y;
        uint32_t pressed;
    } cases[] = {
        {"the barrel", bx, by, kBarrelSerial},
        {"the static", sx, sy, 0},
        {"far outside the world", -500, -500, 0},
        {"the barrel again", bx, by, kBarrelSerial},
    };
    for (const Case& c : cases) {
        MouseManager::OnLButtonDown(c.x, c.y);
        EXPECT_EQ(MouseManager::GetCapture(), nullptr) << c.what;
        EXPECT_EQ(MouseManager::GetPressedObject(), c.pressed) << c.what;
        MouseManager::OnLButtonUp(c.x, c.y);
    }
    area->visible = true;
    statue->Release();
}

TEST_F(GameAreaWorld, TheWorldPlaceUnderThePointerIsTheLandTileDrawnThere) {
    CLandTile* grass = world.view.AddFlat(mkdata::gfx::kLandGrass, 103, 98, 0);
    const ScreenRect r = grass->ScreenRectOf();
    int32_t wx = 0, wy = 0;
    MouseManager::GetWorldPositionAt((r.left + r.right) / 2, (r.top + r.bottom) / 2, wx, wy);
    EXPECT_EQ(wx, 103);
    EXPECT_EQ(wy, 98);
    MouseManager::GetWorldPositionAt(-500, -500, wx, wy);
    EXPECT_EQ(wx, -1);
    EXPECT_EQ(wy, -1);
}

}  // namespace

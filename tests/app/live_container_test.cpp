// Containers as the running client shows them: the whole program starts on a generated install
// (SDL's dummy video driver) against the loopback test shard and logs in through the window
// procedure. The player double-clicks the chest by the start position, which opens as a window
// holding the shard's coins, shirt and sealed bottle; drags part of the coin pile out (the amount
// gump asks how many: "200" typed, Enter), drops it two tiles away on the ground, then drags the
// coins back into the chest window. The window's opening sound plays through the sound manager
// (the sound device in manual-step mode). The shard's log and the world as the object manager and the
// window keep it follow every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/golden_image.h"
#include "audio/sound_manager.h"
#include "core/app.h"
#include "graphics/display.h"
#include "support/window_as.h"
#include "world/draw_item.h"
#include "world/picking.h"
#include "gumps/container_gump.h"
#include "gumps/drag_gump.h"
#include "gumps/gump_manager.h"
#include "graphics/graphic_tables.h"
#include "gumps/map_gump_world.h"
#include "gumps/mouse_manager.h"
#include "gumps/window_handles.h"
#include "mkdata/container_art_ids.h"
#include "mkdata/world_layout.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_world.h"
#include "world/map_manager.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using qxtest::GameAreaOrigin;
using qxtest::OverGameArea;
using qxtest::Point;
using qxtest::Press;
using qxtest::Release;
using qxtest::ScreenPointInWindow;
using qxtest::ScreenPointOfObject;
using testshard::ShardWorld;

constexpr auto kLimit = std::chrono::seconds(60);
constexpr int32_t kTakeAmount = 200;

// A game-area point (its own coordinates) where the picking finds the bare land of a tile.
Point LandPointOfTile(int32_t tx, int32_t ty) {
    for (int32_t y = 8; y < GraphicManager::GetScreenHeight() - 8; y += 2)
        for (int32_t x = 8; x < GraphicManager::GetScreenWidth() - 8; x += 2) {
            CDrawItem* item = PickObjectAtScreenPoint(x, y, PickLand::Include);
            if (item != nullptr && item->IsLand() && item->x == tx && item->y == ty) return {x, y};
        }
    return {};
}

CContainerObj* Chest() {
    CDynamicObj* o = CObjectManager::FindObject(ShardWorld::kLootChest);
    return o != nullptr && o->IsContainer() ? static_cast<CContainerObj*>(o) : nullptr;
}

CContainerGump* ChestWindow() { return ContainerGumpOf(Chest()); }

class LiveContainer : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        StartShard(TesterShard(), 90000);
    }

    // The shard's notes of a client message id, in order.
    std::vector<std::string> ShardNotes(uint8_t id) const {
        std::vector<std::string> out;
        for (const auto& m : shard->Log())
            if (m.id == id && m.game) out.push_back(m.note);
        return out;
    }
};

struct Seen {
    bool timedOut = false;
    bool windowOpened = false;
    bool openSoundPlayed = false;
    int32_t windowKind = -1;
    int32_t itemsInWindow = 0;
    std::vector<uint8_t> windowShot;
    ScreenRect windowRect{};
    bool amountGumpOpened = false;
    int32_t amountShown = -1;
    bool dragGumpAfterOk = false;
    uint16_t heldAmount = 0;
    bool coinsLeftInChest = false;
    uint16_t leftAmount = 0;
    int32_t targetX = 0, targetY = 0;
    bool onGround = false;
    uint16_t groundAmount = 0;
    bool backInChest = false;
    uint16_t chestAmount = 0;
    bool hitInWindow = false;
    bool dragGumpGone = false;
};

TEST_F(LiveContainer, TheChestOpensAndCoinsGoToTheGroundAndBack) {
    qxtest::DummySdlVideo video;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    Seen seen;
    qxtest::Scenario s;
    Point at;
    auto lootCoins = [] { return CObjectManager::FindObject(ShardWorld::kLootCoins); };
    auto chestShown = [] { return ChestWindow() != nullptr && Chest()->CountContents() >= 3; };

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the chest", [] { return Chest() != nullptr; }));
    // A few frames so the chest is drawn where the picking finds it.
    s.Step("open the chest", qxtest::Passes(4), [&] {
        at = ScreenPointOfObject(Chest());
        if (!at.found()) return s.Fail("the chest is not on screen");
        // A double click: two presses within the double-click time.
        Press(at);
        Release(at);
        Press(at);
        Release(at);
    });
    s.Step("the chest's window", qxtest::Network("the chest's window with its three items", chestShown), [&] {
        CContainerGump* window = ChestWindow();
        seen.windowOpened = true;
        // Nothing pulls the mix here, so the sound stays in its slot.
        const int32_t openSound = FindContainerKind(window->artId).openSound;
        for (int i = 0; i < SoundManager::kSlotCount; ++i)
            if (const CStreamBuf* b = SoundManager::Slot(i); b && b->soundId == uint32_t(openSound))
                seen.openSoundPlayed = true;
        int32_t sx = 0, sy = 0;
        window->GumpToScreenCoords(sx, sy);
        seen.windowRect = ScreenRect{sx, sy, sx + window->width, sy + window->height};
    });
    s.Step("press the coins", qxtest::Network("the chest's window", chestShown) && qxtest::Passes(3), [&] {
        // Drawn a few times.
        CContainerGump* window = ChestWindow();
        seen.windowKind = window->artId;
        seen.itemsInWindow = Chest()->CountContents();
        seen.windowShot = qxtest::LastPresented().Rgb(seen.windowRect);
        at = ScreenPointInWindow(window, lootCoins());
        if (!at.found()) return s.Fail("the coins are not in the chest's window");
        Press(at);
    });
    // More than 4 pixels with the button held: the pile is picked up, which asks for the amount
    // first.
    s.Step("drag the coins", qxtest::Now(), [&] { qxp::TranslateMouseMove(at.x + 6, at.y + 6); });
    s.Step("the amount",
           qxtest::Until("the coins' amount gump",
                         [=] { return lootCoins() != nullptr && lootCoins()->amountGump != nullptr; }),
           [&] {
               seen.amountGumpOpened = true;
               seen.amountShown = qxtest::WindowAs<CStackGump>(WindowHandles::Find(lootCoins()->amountGump))->amount;
               Release({at.x + 6, at.y + 6});
           });
    s.Step("type the amount", qxtest::Now(), [] {
        qxtest::Type("200");
        qxtest::PostKey(qxp::VK_RETURN, u'\r');
    });
    // The rest of the pile comes back from the shard under a serial of its own.
    s.Step("the coins held",
           qxtest::Network("the drag and the rest of the pile",
                           [] {
                               return CDragGump::Current() != nullptr &&
                                      CObjectManager::FindObject(ShardWorld::kFirstSplit) != nullptr;
                           }),
           [&] {
               CDynamicObj* rest = CObjectManager::FindObject(ShardWorld::kFirstSplit);
               seen.dragGumpAfterOk = true;
               seen.heldAmount = CObjectManager::GetDragState().amount;
               seen.coinsLeftInChest = rest->container == Chest();
               seen.leftAmount = rest->amount;
               // Two tiles from the player, on bare land in reach with a clear view.
               const int32_t px = CObjectManager::GetPlayer()->x, py = CObjectManager::GetPlayer()->y;
               CDragGump* drag = CDragGump::Current();
               at = {};
               for (int32_t dy = -2; dy <= 2 && !at.found(); ++dy)
                   for (int32_t dx = -2; dx <= 2; ++dx) {
                       if (std::max(std::abs(dx), std::abs(dy)) != 2) continue;
                       const Point land = LandPointOfTile(px + dx, py + dy);
                       if (!land.found()) continue;
                       // The mouse stands where the item's lower middle falls on that land.
                       const Point mouse{land.x - (drag->width / 2 - 22), land.y - (drag->height / 2 - 22)};
                       if (ClientGameAreaObjects().ObjectAt(mouse.x, mouse.y) != nullptr ||
                           !OverGameArea(mouse.x, mouse.y))
                           continue;
                       const MapPoint3 eye{int16_t(px), int16_t(py), int16_t(CObjectManager::GetPlayer()->z + 12)};
                       if (!MapManager::IsPathClear(eye, MapPoint3{int16_t(px + dx), int16_t(py + dy), 0}, 0x40))
                           continue;
                       seen.targetX = px + dx;
                       seen.targetY = py + dy;
                       at = {mouse.x + GameAreaOrigin().x, mouse.y + GameAreaOrigin().y};
                       break;
                   }
               if (!at.found()) return s.Fail("no bare land in reach two tiles away");
               qxp::TranslateMouseMove(at.x, at.y);
           });
    s.Step("drop on the ground", qxtest::Passes(2), [&] {  // the item followed the mouse
        Press(at);
        Release(at);
    });
    s.Step("the coins on the ground",
           qxtest::Network(
               "the coins on the ground",
               [=] { return lootCoins() != nullptr && lootCoins()->container == nullptr && !lootCoins()->detached; }),
           [&] {
               seen.onGround = lootCoins()->x == seen.targetX && lootCoins()->y == seen.targetY;
               seen.groundAmount = lootCoins()->amount;
           });
    s.Step("press the ground coins", qxtest::Passes(3), [&] {  // drawn where the picking finds it
        at = ScreenPointOfObject(lootCoins());
        if (!at.found()) return s.Fail("the coins on the ground are not on screen");
        Press(at);
    });
    s.Step("drag the ground coins", qxtest::Now(), [&] { qxp::TranslateMouseMove(at.x + 6, at.y + 6); });
    s.Step("the second amount",
           qxtest::Until("the coins' amount gump",
                         [=] { return lootCoins() != nullptr && lootCoins()->amountGump != nullptr; }),
           [&] {
               Release({at.x + 6, at.y + 6});
               // The whole pile: the amount gump offers all of it.
               qxtest::PostKey(qxp::VK_RETURN, u'\r');
           });
    s.Step("the coins held again", qxtest::Until("the drag", [] { return CDragGump::Current() != nullptr; }), [&] {
        CContainerGump* window = ChestWindow();
        if (window == nullptr) return s.Fail("the chest's window went");
        // An empty spot in the chest's item area, right of the shirt.
        int32_t sx = 150, sy = 160;
        window->GumpToScreenCoords(sx, sy);
        at = {sx, sy};
        qxp::TranslateMouseMove(at.x, at.y);
    });
    s.Step("drop in the chest", qxtest::Passes(2), [&] {
        Press(at);
        Release(at);
    });
    s.Step("the coins in the chest",
           qxtest::Network("the coins in the chest",
                           [=] { return lootCoins() != nullptr && lootCoins()->container == Chest(); }),
           [&] {
               seen.backInChest = true;
               seen.chestAmount = lootCoins()->amount;
               seen.dragGumpGone = CDragGump::Current() == nullptr;
               CContainerGump* window = ChestWindow();
               seen.hitInWindow = window != nullptr && ScreenPointInWindow(window, lootCoins()).found();
           });
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(seen.windowOpened);
    EXPECT_EQ(seen.windowKind, ShardWorld::kChestGump);
    EXPECT_TRUE(seen.openSoundPlayed) << "the chest window's opening sound";
    EXPECT_EQ(seen.itemsInWindow, 3);
    EXPECT_TRUE(seen.amountGumpOpened);
    EXPECT_EQ(seen.amountShown, ShardWorld::kLootCoinAmount) << "the amount gump offers the whole pile";
    EXPECT_TRUE(seen.dragGumpAfterOk);
    EXPECT_EQ(seen.heldAmount, kTakeAmount);
    EXPECT_TRUE(seen.coinsLeftInChest);
    EXPECT_EQ(seen.leftAmount, ShardWorld::kLootCoinAmount - kTakeAmount);
    EXPECT_TRUE(seen.onGround);
    EXPECT_EQ(seen.groundAmount, kTakeAmount);
    EXPECT_TRUE(seen.backInChest);
    EXPECT_EQ(seen.chestAmount, kTakeAmount);
    EXPECT_TRUE(seen.hitInWindow) << "the window shows the coins where the shard put them";
    EXPECT_TRUE(seen.dragGumpGone);

    // The shard saw the use, both pick-ups and both drops with their values.
    char chest[16], coins[16];
    std::snprintf(chest, sizeof chest, "%08X", ShardWorld::kLootChest);
    std::snprintf(coins, sizeof coins, "%08X", ShardWorld::kLootCoins);
    const std::vector<std::string> pickUps = ShardNotes(0x07);
    const std::vector<std::string> drops = ShardNotes(0x08);
    ASSERT_EQ(pickUps.size(), 2u);
    EXPECT_EQ(pickUps[0].rfind(std::string("pick up ") + coins + " amount 200 from " + chest, 0), 0u) << pickUps[0];
    EXPECT_EQ(pickUps[1].rfind(std::string("pick up ") + coins + " amount 200 from the ground", 0), 0u) << pickUps[1];
    ASSERT_EQ(drops.size(), 2u);
    const std::string ground = std::string("drop ") + coins + " amount 200 at " + std::to_string(seen.targetX) + "," +
                               std::to_string(seen.targetY) + ",";
    EXPECT_EQ(drops[0].rfind(ground, 0), 0u) << drops[0];
    EXPECT_NE(drops[0].find("container FFFFFFFF: on the ground"), std::string::npos) << drops[0];
    EXPECT_NE(drops[1].find(std::string("container ") + chest + ": into the chest"), std::string::npos) << drops[1];

    ASSERT_FALSE(seen.windowShot.empty());
    qxgfxtest::ExpectGoldenRgb("live_container.png", seen.windowRect.Width(), seen.windowRect.Height(),
                               seen.windowShot);
}

}  // namespace

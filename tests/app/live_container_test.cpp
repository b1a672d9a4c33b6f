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
#include <thread>
#include <vector>

#include "../graphics/golden_image.h"
#include "audio/sound_manager.h"
#include "core/app.h"
#include "graphics/display.h"
#include "graphics/draw_item.h"
#include "graphics/picking.h"
#include "gumps/container_gump.h"
#include "gumps/drag_gump.h"
#include "gumps/gump_manager.h"
#include "graphics/graphic_tables.h"
#include "gumps/map_gump_world.h"
#include "gumps/mouse_manager.h"
#include "mkdata/container_art_ids.h"
#include "mkdata/world_layout.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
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
        qxtest::Presented() = qxtest::PresentedPart{};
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
    qxtest::WorldEntry entry;
    enum class Phase {
        Enter,
        OpenChest,
        WaitWindow,
        PressCoins,
        DragCoins,
        WaitAmount,
        TypeAmount,
        WaitHeld,
        DropOnGround,
        WaitGround,
        PressGroundCoins,
        DragGroundCoins,
        WaitSecondAmount,
        WaitSecondHeld,
        DropInChest,
        WaitChest,
        Done
    } phase = Phase::Enter;
    Seen seen;
    int pass = 0, waitFrom = 0;
    Point at;

    const int exitCode = RunProgram(kLimit, seen.timedOut, [&] {
        ++pass;
        qxtest::CapturePresentedFrames();
        switch (phase) {
        case Phase::Enter:
            if (!entry.Drive([] { return Chest() != nullptr; })) return;
            waitFrom = pass;
            phase = Phase::OpenChest;
            return;
        case Phase::OpenChest:
            // A few frames so the chest is drawn where the picking finds it.
            if (pass < waitFrom + 4) return;
            at = ScreenPointOfObject(Chest());
            if (!at.found()) {
                phase = Phase::Done;
                qxp::PostQuitMessage(1);
                return;
            }
            // A double click: two presses within the double-click time.
            Press(at);
            Release(at);
            Press(at);
            Release(at);
            phase = Phase::WaitWindow;
            return;
        case Phase::WaitWindow: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            CContainerGump* window = ChestWindow();
            if (window == nullptr || Chest()->CountContents() < 3) return;
            if (!seen.windowOpened) {
                seen.windowOpened = true;
                // Nothing pulls the mix here, so the sound stays in its slot.
                const int32_t openSound = GetContainerKindSounds(window->artId).open;
                for (int i = 0; i < SoundManager::kSlotCount; ++i)
                    if (const CStreamBuf* s = SoundManager::Slot(i); s && s->soundId == uint32_t(openSound))
                        seen.openSoundPlayed = true;
                int32_t sx = 0, sy = 0;
                window->GumpToScreenCoords(sx, sy);
                seen.windowRect = ScreenRect{sx, sy, sx + window->width, sy + window->height};
                qxtest::Presented().part = seen.windowRect;
                waitFrom = pass;
                return;
            }
            if (pass < waitFrom + 3) return;  // drawn a few times
            seen.windowKind = window->artId;
            seen.itemsInWindow = Chest()->CountContents();
            seen.windowShot = qxtest::Presented().rgb;
            qxtest::Presented().part = ScreenRect{};
            at = ScreenPointInWindow(window, CObjectManager::FindObject(ShardWorld::kLootCoins));
            if (!at.found()) {
                phase = Phase::Done;
                qxp::PostQuitMessage(1);
                return;
            }
            Press(at);
            phase = Phase::DragCoins;
            return;
        }
        case Phase::PressCoins: return;
        case Phase::DragCoins:
            // More than 4 pixels with the button held: the pile is picked up, which asks for the
            // amount first.
            qxp::TranslateMouseMove(at.x + 6, at.y + 6);
            phase = Phase::WaitAmount;
            return;
        case Phase::WaitAmount: {
            CDynamicObj* coins = CObjectManager::FindObject(ShardWorld::kLootCoins);
            if (coins == nullptr || coins->amountGump == nullptr) return;
            seen.amountGumpOpened = true;
            seen.amountShown = static_cast<CStackGump*>(coins->amountGump)->amount;
            Release({at.x + 6, at.y + 6});
            phase = Phase::TypeAmount;
            return;
        }
        case Phase::TypeAmount:
            qxtest::Type("200");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            phase = Phase::WaitHeld;
            return;
        case Phase::WaitHeld: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // The rest of the pile comes back from the shard under a serial of its own.
            CDynamicObj* rest = CObjectManager::FindObject(ShardWorld::kFirstSplit);
            if (CDragGump::Current() == nullptr || rest == nullptr) return;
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
                    if (ClientMapGumpWorld().ObjectAt(mouse.x, mouse.y) != nullptr || !OverGameArea(mouse.x, mouse.y))
                        continue;
                    const MapPoint3 eye{int16_t(px), int16_t(py), int16_t(CObjectManager::GetPlayer()->z + 12)};
                    if (!MapManager::IsPathClear(eye, MapPoint3{int16_t(px + dx), int16_t(py + dy), 0}, 0x40)) continue;
                    seen.targetX = px + dx;
                    seen.targetY = py + dy;
                    at = {mouse.x + GameAreaOrigin().x, mouse.y + GameAreaOrigin().y};
                    break;
                }
            if (!at.found()) {
                phase = Phase::Done;
                qxp::PostQuitMessage(1);
                return;
            }
            qxp::TranslateMouseMove(at.x, at.y);
            waitFrom = pass;
            phase = Phase::DropOnGround;
            return;
        }
        case Phase::DropOnGround:
            if (pass < waitFrom + 2) return;  // the item followed the mouse
            Press(at);
            Release(at);
            phase = Phase::WaitGround;
            return;
        case Phase::WaitGround: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            CDynamicObj* coins = CObjectManager::FindObject(ShardWorld::kLootCoins);
            if (coins == nullptr || coins->container != nullptr || coins->detached) return;
            seen.onGround = coins->x == seen.targetX && coins->y == seen.targetY;
            seen.groundAmount = coins->amount;
            waitFrom = pass;
            phase = Phase::PressGroundCoins;
            return;
        }
        case Phase::PressGroundCoins:
            if (pass < waitFrom + 3) return;  // drawn where the picking finds it
            at = ScreenPointOfObject(CObjectManager::FindObject(ShardWorld::kLootCoins));
            if (!at.found()) {
                phase = Phase::Done;
                qxp::PostQuitMessage(1);
                return;
            }
            Press(at);
            phase = Phase::DragGroundCoins;
            return;
        case Phase::DragGroundCoins:
            qxp::TranslateMouseMove(at.x + 6, at.y + 6);
            phase = Phase::WaitSecondAmount;
            return;
        case Phase::WaitSecondAmount: {
            CDynamicObj* coins = CObjectManager::FindObject(ShardWorld::kLootCoins);
            if (coins == nullptr || coins->amountGump == nullptr) return;
            Release({at.x + 6, at.y + 6});
            // The whole pile: the amount gump offers all of it.
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            phase = Phase::WaitSecondHeld;
            return;
        }
        case Phase::WaitSecondHeld: {
            if (CDragGump::Current() == nullptr) return;
            CContainerGump* window = ChestWindow();
            if (window == nullptr) {
                phase = Phase::Done;
                qxp::PostQuitMessage(1);
                return;
            }
            // An empty spot in the chest's item area, right of the shirt.
            int32_t sx = 150, sy = 160;
            window->GumpToScreenCoords(sx, sy);
            at = {sx, sy};
            qxp::TranslateMouseMove(at.x, at.y);
            waitFrom = pass;
            phase = Phase::DropInChest;
            return;
        }
        case Phase::DropInChest:
            if (pass < waitFrom + 2) return;
            Press(at);
            Release(at);
            phase = Phase::WaitChest;
            return;
        case Phase::WaitChest: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            CDynamicObj* coins = CObjectManager::FindObject(ShardWorld::kLootCoins);
            if (coins == nullptr || coins->container != Chest()) return;
            seen.backInChest = true;
            seen.chestAmount = coins->amount;
            seen.dragGumpGone = CDragGump::Current() == nullptr;
            CContainerGump* window = ChestWindow();
            seen.hitInWindow = window != nullptr && ScreenPointInWindow(window, coins).found();
            phase = Phase::Done;
            qxp::PostQuitMessage(0);
            return;
        }
        case Phase::Done: return;
        }
    });

    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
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

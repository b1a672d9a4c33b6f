// The secure trade as the running client plays it: the whole program on a generated install
// (SDL's dummy video driver) against the loopback test shard, input through the window
// procedure. The player opens the chest by the start, drags its shirt onto the guard, and the
// shard opens a trade: the window shows the shirt in the player's pane and the guard's coins in
// the other. Accepting asks the shard, and the box shows the acceptance only when the shard
// confirms it; the exchange then closes the window and the coins arrive in the backpack. A
// right click on the window cancels instead, and the shirt comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/golden_image.h"
#include "core/app.h"
#include "graphics/display.h"
#include "gumps/container_gump.h"
#include "gumps/drag_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/trade_gump.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "testshard/shard_world.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using qxtest::Point;
using testshard::ShardWorld;

constexpr auto kLimit = std::chrono::seconds(60);

CContainerObj* Chest() {
    CDynamicObj* o = CObjectManager::FindObject(ShardWorld::kLootChest);
    return o != nullptr && o->IsContainer() ? static_cast<CContainerObj*>(o) : nullptr;
}

CMobile* Guard() {
    CDynamicObj* o = CObjectManager::FindObject(ShardWorld::kGuard);
    return o != nullptr && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

CTradeGump* TradeWindow() {
    CMobile* guard = Guard();
    return guard != nullptr && guard->tradeGump != nullptr ? static_cast<CTradeGump*>(guard->tradeGump) : nullptr;
}

bool IsIn(uint32_t serial, uint32_t container) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    return o != nullptr && o->container != nullptr && o->container->IsDynamic() &&
           static_cast<CDynamicObj*>(o->container)->serial == container;
}

// How the trade ends once the window is open.
enum class Ending { Accept, Cancel };

struct Seen {
    bool timedOut = false;
    bool tradeOpened = false;
    bool shirtInOwnPane = false;
    bool coinsInPartnerPane = false;
    std::string partnerName;
    ScreenRect windowRect{};
    std::vector<uint8_t> windowShot;
    bool boxUncheckedAfterClick = false;
    bool boxCheckedOnEcho = false;
    bool partnerCheckedOnEcho = false;
    bool windowClosed = false;
    bool coinsInBackpack = false;
    bool shirtInBackpack = false;
};

class LiveTrade : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        StartShard(TesterShard(), 90000);
        qxtest::Presented() = qxtest::PresentedPart{};
    }

    std::vector<std::string> ShardNotes(uint8_t id) const {
        std::vector<std::string> out;
        for (const auto& m : shard->Log())
            if (m.id == id && m.game) out.push_back(m.note);
        return out;
    }

    // Logs in, opens the chest, drags its shirt onto the guard and ends the trade as asked.
    int Run(Ending ending, Seen& seen) {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        qxtest::WorldEntry entry;
        enum class Phase {
            Enter,
            OpenChest,
            WaitChest,
            DragShirt,
            WaitHeld,
            ToGuard,
            DropOnGuard,
            WaitTrade,
            Shoot,
            Accept,
            WaitEcho,
            Cancel,
            WaitClosed,
            Done
        } phase = Phase::Enter;
        int pass = 0, waitFrom = 0;
        Point at;
        auto fail = [&] {
            phase = Phase::Done;
            qxp::PostQuitMessage(1);
        };
        return RunProgram(kLimit, seen.timedOut, [&] {
            ++pass;
            qxtest::CapturePresentedFrames();
            switch (phase) {
            case Phase::Enter:
                if (!entry.Drive([] { return Chest() != nullptr && Guard() != nullptr; })) return;
                waitFrom = pass;
                phase = Phase::OpenChest;
                return;
            case Phase::OpenChest:
                if (pass < waitFrom + 4) return;  // drawn where the picking finds it
                at = qxtest::ScreenPointOfObject(Chest());
                if (!at.found()) return fail();
                qxtest::Click(at);
                qxtest::Click(at);
                phase = Phase::WaitChest;
                return;
            case Phase::WaitChest: {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                CContainerGump* window = ContainerGumpOf(Chest());
                if (window == nullptr || Chest()->CountContents() < 3) return;
                at = qxtest::ScreenPointInWindow(window, CObjectManager::FindObject(ShardWorld::kLootShirt));
                if (!at.found()) return fail();
                qxtest::Press(at);
                phase = Phase::DragShirt;
                return;
            }
            case Phase::DragShirt:
                // More than 4 pixels with the button held picks the shirt up.
                qxp::TranslateMouseMove(at.x + 6, at.y + 6);
                phase = Phase::WaitHeld;
                return;
            case Phase::WaitHeld:
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (CDragGump::Current() == nullptr) return;
                phase = Phase::ToGuard;
                return;
            case Phase::ToGuard:
                at = qxtest::ScreenPointOfObject(Guard());
                if (!at.found()) return fail();
                qxp::TranslateMouseMove(at.x, at.y);
                waitFrom = pass;
                phase = Phase::DropOnGuard;
                return;
            case Phase::DropOnGuard:
                if (pass < waitFrom + 2) return;  // the item followed the pointer
                // The button held since the pick-up comes up over the guard.
                qxtest::Release(at);
                phase = Phase::WaitTrade;
                return;
            case Phase::WaitTrade: {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                CTradeGump* window = TradeWindow();
                if (window == nullptr || !IsIn(ShardWorld::kLootShirt, ShardWorld::kTradeOwn) ||
                    !IsIn(ShardWorld::kTradeCoins, ShardWorld::kTradePartner))
                    return;
                seen.tradeOpened = true;
                seen.shirtInOwnPane =
                    window->ownPane != nullptr &&
                    qxtest::ScreenPointInWindow(window->ownPane, CObjectManager::FindObject(ShardWorld::kLootShirt))
                        .found();
                seen.coinsInPartnerPane = window->partnerPane != nullptr &&
                                          qxtest::ScreenPointInWindow(
                                              window->partnerPane, CObjectManager::FindObject(ShardWorld::kTradeCoins))
                                              .found();
                seen.partnerName = window->partnerName;
                const Point corner = qxtest::ScreenPointOfGump(window, 0, 0);
                seen.windowRect = ScreenRect{corner.x, corner.y, corner.x + window->width, corner.y + window->height};
                // Away from the window, so no hover look is in the picture.
                qxp::TranslateMouseMove(2, 2);
                qxtest::Presented().part = seen.windowRect;
                waitFrom = pass;
                phase = Phase::Shoot;
                return;
            }
            case Phase::Shoot:
                if (pass < waitFrom + 3) return;  // drawn a few times
                seen.windowShot = qxtest::Presented().rgb;
                qxtest::Presented().part = ScreenRect{};
                phase = ending == Ending::Accept ? Phase::Accept : Phase::Cancel;
                return;
            case Phase::Accept: {
                CTradeGump* window = TradeWindow();
                if (window == nullptr || window->ownBox == nullptr) return fail();
                qxtest::Click(qxtest::ScreenPointOfGump(window->ownBox, 4, 4));
                seen.boxUncheckedAfterClick = !window->ownBox->checked;
                phase = Phase::WaitEcho;
                return;
            }
            case Phase::WaitEcho: {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                CTradeGump* window = TradeWindow();
                if (window == nullptr) return fail();
                if (!window->ownBox->checked) return;
                seen.boxCheckedOnEcho = true;
                seen.partnerCheckedOnEcho = window->partnerBox->checked;
                phase = Phase::WaitClosed;
                return;
            }
            case Phase::Cancel: {
                CTradeGump* window = TradeWindow();
                if (window == nullptr) return fail();
                // On the partner's pane: a right click anywhere on the window cancels.
                qxtest::RightClick(qxtest::ScreenPointOfGump(window->partnerPane, 10, 10));
                phase = Phase::WaitClosed;
                return;
            }
            case Phase::WaitClosed:
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (TradeWindow() != nullptr) return;
                if (ending == Ending::Accept && !IsIn(ShardWorld::kTradeCoins, ShardWorld::kBackpack)) return;
                if (ending == Ending::Cancel && !IsIn(ShardWorld::kLootShirt, ShardWorld::kBackpack)) return;
                seen.windowClosed = true;
                seen.coinsInBackpack = IsIn(ShardWorld::kTradeCoins, ShardWorld::kBackpack);
                seen.shirtInBackpack = IsIn(ShardWorld::kLootShirt, ShardWorld::kBackpack);
                phase = Phase::Done;
                qxp::PostQuitMessage(0);
                return;
            case Phase::Done: return;
            }
        });
    }
};

TEST_F(LiveTrade, AcceptingWaitsForTheShardAndTheExchangeClosesTheWindow) {
    Seen seen;
    const int exitCode = Run(Ending::Accept, seen);
    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(seen.tradeOpened);
    EXPECT_TRUE(seen.shirtInOwnPane) << "the dropped shirt shows in the player's pane";
    EXPECT_TRUE(seen.coinsInPartnerPane) << "the guard's coins show in the other pane";
    EXPECT_EQ(seen.partnerName, "Guard");
    EXPECT_TRUE(seen.boxUncheckedAfterClick) << "the click only asks; the box waits for the shard";
    EXPECT_TRUE(seen.boxCheckedOnEcho);
    EXPECT_TRUE(seen.partnerCheckedOnEcho);
    EXPECT_TRUE(seen.windowClosed);
    EXPECT_TRUE(seen.coinsInBackpack) << "the guard's coins are the player's now";
    EXPECT_FALSE(seen.shirtInBackpack);

    const std::vector<std::string> drops = ShardNotes(0x08);
    ASSERT_FALSE(drops.empty());
    EXPECT_NE(drops.back().find(": a trade with the guard"), std::string::npos) << drops.back();
    const std::vector<std::string> trades = ShardNotes(0x6F);
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0], "trade action 2 container " + std::to_string(ShardWorld::kTradeOwn) + " value 1: accepted");

    ASSERT_FALSE(seen.windowShot.empty());
    qxgfxtest::ExpectGoldenRgb("live_trade.png", seen.windowRect.Width(), seen.windowRect.Height(), seen.windowShot);
}

TEST_F(LiveTrade, ARightClickOnEitherPaneCancelsAndTheOfferComesBack) {
    Seen seen;
    const int exitCode = Run(Ending::Cancel, seen);
    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(seen.tradeOpened);
    EXPECT_TRUE(seen.windowClosed);
    EXPECT_TRUE(seen.shirtInBackpack);
    EXPECT_FALSE(seen.coinsInBackpack);
    const std::vector<std::string> trades = ShardNotes(0x6F);
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0], "trade action 1 container " + std::to_string(ShardWorld::kTradeOwn) + " value 0: cancelled");
}

}  // namespace

// The secure trade as the running client plays it: the whole program on a generated install
// (SDL's dummy video driver) against the loopback test shard, input through the window
// procedure. The player opens the chest by the start, drags its shirt onto the guard, and the
// shard opens a trade: the window shows the shirt in the player's pane and the guard's coins in
// the other. Accepting asks the shard, and the box shows the acceptance only when the shard
// confirms it; the exchange then closes the window and the coins arrive in the backpack. A
// right click on the window cancels instead, and the shirt comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/app.h"
#include "graphics/display.h"
#include "gumps/container_gump.h"
#include "gumps/drag_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_menubar.h"
#include "gumps/trade_gump.h"
#include "gumps/window_handles.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"
#include "testshard/shard_world.h"
#include "window_look.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using qxtest::Point;
using testshard::ShardWorld;

constexpr auto kLimit = std::chrono::seconds(60);
// What the install's tooltips say of the two boxes.
const std::u16string kOwnBoxTip = u"Accept this trade: it is made when both sides have accepted";
const std::u16string kPartnerBoxTip = u"Ticked when the other side has accepted";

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
    return guard != nullptr && guard->tradeGump != nullptr
               ? qxtest::WindowAs<CTradeGump>(WindowHandles::Find(guard->tradeGump))
               : nullptr;
}

bool IsIn(uint32_t serial, uint32_t container) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    return o != nullptr && o->container != nullptr && o->container->IsDynamic() &&
           static_cast<CDynamicObj*>(o->container)->serial == container;
}

// Where the pane finds the item, counted, and of those the points where the frame shows the
// pane's own ground (its commonest colour where it finds no item) instead of the item's picture.
void ItemShown(CContainerGump* pane, const CObj* item, const qxtest::PresentedFrame& f, size_t& points,
               size_t& ground) {
    points = ground = 0;
    if (pane == nullptr || item == nullptr) return;
    std::map<uint16_t, size_t> colours;
    std::vector<uint16_t> onItem;
    for (int32_t y = 0; y < pane->height; ++y)
        for (int32_t x = 0; x < pane->width; ++x) {
            const Point p = qxtest::ScreenPointOfGump(pane, x, y);
            if (p.x < 0 || p.y < 0 || p.x >= f.width || p.y >= f.height) continue;
            const CObj* at = pane->ItemAt(x, y);
            if (at == item)
                onItem.push_back(f.At(p.x, p.y));
            else if (at == nullptr)
                ++colours[f.At(p.x, p.y)];
        }
    if (colours.empty()) return;
    uint16_t commonest = colours.begin()->first;
    for (const auto& [colour, count] : colours)
        if (count > colours[commonest]) commonest = colour;
    points = onItem.size();
    for (uint16_t c : onItem) ground += c == commonest ? 1 : 0;
}

// How the trade ends once the window is open.
enum class Ending { Accept, Cancel };

struct Seen {
    bool timedOut = false;
    bool tradeOpened = false;
    bool shirtInOwnPane = false;
    bool coinsInPartnerPane = false;
    std::string partnerName;
    qxtest::WindowLook look;
    // The offer's pictures in their panes: points on the item, and of them points showing the
    // pane's ground instead.
    size_t shirtPoints = 0, shirtOnGround = 0, coinPoints = 0, coinsOnGround = 0;
    bool boxUncheckedAfterClick = false;
    bool boxCheckedOnEcho = false;
    bool partnerCheckedOnEcho = false;
    bool windowClosed = false;
    std::u16string ownBoxTip, partnerBoxTip;  // the tooltips of the two boxes, read by resting on them
    bool coinsInBackpack = false;
    bool shirtInBackpack = false;
    std::string where;  // where the scenario stopped
};

class LiveTrade : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        StartShard(TesterShard(), 90000);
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
        qxtest::Scenario s;
        const qxtest::TextRecording recording;
        Point at;
        s.CaptureFrames();
        s.LogIn();
        s.Step("enter the world",
               qxtest::EnterWorld("the chest and the guard", [] { return Chest() != nullptr && Guard() != nullptr; }));
        s.Step("open the chest", qxtest::Passes(4), [&] {  // drawn where the picking finds it
            at = qxtest::ScreenPointOfObject(Chest());
            if (!at.found()) return s.Fail("the chest is not where the picking looks");
            qxtest::Click(at);
            qxtest::Click(at);
        });
        s.Step("the chest's window",
               qxtest::Network("the chest's window with its three items",
                               [] { return ContainerGumpOf(Chest()) != nullptr && Chest()->CountContents() >= 3; }),
               [&] {
                   at = qxtest::ScreenPointInWindow(ContainerGumpOf(Chest()),
                                                    CObjectManager::FindObject(ShardWorld::kLootShirt));
                   if (!at.found()) return s.Fail("the shirt is not in the chest's window");
                   qxtest::Press(at);
               });
        // More than 4 pixels with the button held picks the shirt up.
        s.Step("drag the shirt", qxtest::Now(), [&] { qxp::TranslateMouseMove(at.x + 6, at.y + 6); });
        s.Step("the shirt held", qxtest::Network("the shirt held", [] { return CDragGump::Current() != nullptr; }));
        s.Step("to the guard", qxtest::Now(), [&] {
            at = qxtest::ScreenPointOfObject(Guard());
            if (!at.found()) return s.Fail("the guard is not where the picking looks");
            qxp::TranslateMouseMove(at.x, at.y);
        });
        // The button held since the pick-up comes up over the guard.
        s.Step("drop on the guard", qxtest::Passes(2), [&] { qxtest::Release(at); });  // the item followed the pointer
        s.Step("the trade",
               qxtest::Network("the trade window with the shirt and the coins",
                               [] {
                                   return TradeWindow() != nullptr &&
                                          IsIn(ShardWorld::kLootShirt, ShardWorld::kTradeOwn) &&
                                          IsIn(ShardWorld::kTradeCoins, ShardWorld::kTradePartner);
                               }),
               [&] {
                   CTradeGump* window = TradeWindow();
                   seen.tradeOpened = true;
                   seen.shirtInOwnPane =
                       window->ownPane != nullptr &&
                       qxtest::ScreenPointInWindow(window->ownPane, CObjectManager::FindObject(ShardWorld::kLootShirt))
                           .found();
                   seen.coinsInPartnerPane =
                       window->partnerPane != nullptr &&
                       qxtest::ScreenPointInWindow(window->partnerPane,
                                                   CObjectManager::FindObject(ShardWorld::kTradeCoins))
                           .found();
                   seen.partnerName = window->partnerName;
                   // Away from the window, so no hover look is on it.
                   qxp::TranslateMouseMove(2, 2);
               });
        s.Step("look at the window", qxtest::Passes(3), [&] {  // drawn a few times
            if (TradeWindow() == nullptr) return s.Fail("the trade window went");
            const qxtest::PresentedFrame& f = qxtest::LastPresented();
            seen.look = qxtest::LookAt(TradeWindow(), qxtest::Frame{f.width, f.height, f.pixels});
            ItemShown(TradeWindow()->ownPane, CObjectManager::FindObject(ShardWorld::kLootShirt), f, seen.shirtPoints,
                      seen.shirtOnGround);
            ItemShown(TradeWindow()->partnerPane, CObjectManager::FindObject(ShardWorld::kTradeCoins), f,
                      seen.coinPoints, seen.coinsOnGround);
        });
        if (ending == Ending::Accept) {
            s.Step("accept", qxtest::Now(), [&] {
                CTradeGump* window = TradeWindow();
                if (window == nullptr || window->ownBox == nullptr) return s.Fail("no trade window with a box");
                qxtest::Click(qxtest::ScreenPointOfGump(window->ownBox, 4, 4));
                seen.boxUncheckedAfterClick = !window->ownBox->checked;
            });
            s.Step("the echo",
                   qxtest::Network("the player's box checked by the shard",
                                   [&] {
                                       CTradeGump* window = TradeWindow();
                                       if (window == nullptr) {
                                           s.Fail("the trade window went");
                                           return false;
                                       }
                                       return window->ownBox->checked;
                                   }),
                   [&] {
                       seen.boxCheckedOnEcho = true;
                       seen.partnerCheckedOnEcho = TradeWindow()->partnerBox->checked;
                   });
        } else {
            // The boxes are bare squares; resting on each tells which one decides.
            // The tooltip is read once it says what is expected, or after two hundred frames (the
            // tooltip's wait is twenty): the one of the box before may still be up at first.
            const auto hover = [&](const std::string& name, std::function<CGump*(CTradeGump*)> box,
                                   const std::u16string& expected, std::u16string& tip) {
                s.Step("rest on " + name, qxtest::Now(), [&s, box, name] {
                    CTradeGump* window = TradeWindow();
                    if (window == nullptr || box(window) == nullptr) return s.Fail("no " + name);
                    const Point at = qxtest::ScreenPointOfGump(box(window), 6, 6);
                    qxp::TranslateMouseMove(at.x, at.y);
                });
                s.Step("the tooltip of " + name,
                       qxtest::Wait{"the tooltip of " + name + ", or two hundred frames",
                                    [expected](const qxtest::StepClock& clock) {
                                        const CWideString& shown = gumpdraw::ShownTooltipText();
                                        return (gumpdraw::KeptTooltip() != nullptr && shown.GetText() != nullptr &&
                                                std::u16string(shown.GetText()) == expected) ||
                                               clock.frames > 200;
                                    }},
                       [&tip] {
                           const CWideString& text = gumpdraw::ShownTooltipText();
                           tip = text.GetText() ? std::u16string(text.GetText()) : std::u16string();
                           qxp::TranslateMouseMove(2, 2);
                       });
            };
            hover(
                "the player's box", [](CTradeGump* w) -> CGump* { return w->ownBox; }, kOwnBoxTip, seen.ownBoxTip);
            hover(
                "the guard's box", [](CTradeGump* w) -> CGump* { return w->partnerBox; }, kPartnerBoxTip,
                seen.partnerBoxTip);
            s.Step("cancel", qxtest::Frames(2), [&] {
                CTradeGump* window = TradeWindow();
                if (window == nullptr) return s.Fail("the trade window went");
                // On the partner's pane: a right click anywhere on the window cancels.
                qxtest::RightClick(qxtest::ScreenPointOfGump(window->partnerPane, 10, 10));
            });
        }
        s.Step("the window closed",
               qxtest::Network("the window closed and the trade's item in the backpack",
                               [ending] {
                                   if (TradeWindow() != nullptr) return false;
                                   return ending == Ending::Accept
                                              ? IsIn(ShardWorld::kTradeCoins, ShardWorld::kBackpack)
                                              : IsIn(ShardWorld::kLootShirt, ShardWorld::kBackpack);
                               }),
               [&] {
                   seen.windowClosed = true;
                   seen.coinsInBackpack = IsIn(ShardWorld::kTradeCoins, ShardWorld::kBackpack);
                   seen.shirtInBackpack = IsIn(ShardWorld::kLootShirt, ShardWorld::kBackpack);
               });
        const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());
        seen.where = s.Where();
        return exitCode;
    }
};

TEST_F(LiveTrade, AcceptingWaitsForTheShardAndTheExchangeClosesTheWindow) {
    Seen seen;
    const int exitCode = Run(Ending::Accept, seen);
    EXPECT_FALSE(seen.timedOut) << seen.where;
    EXPECT_EQ(exitCode, 0) << seen.where;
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

    // The window's look is still being tuned: what it must show, not how.
    EXPECT_TRUE(seen.look.onScreen) << "the trade window lies wholly on the screen";
    for (const std::u16string& words :
         {std::u16string(u"Tessa"), std::u16string(seen.partnerName.begin(), seen.partnerName.end())})
        EXPECT_TRUE(qxtest::Shows(seen.look, words))
            << "the trade window shows \"" << std::string(words.begin(), words.end()) << "\"";
    for (const std::string& fault : seen.look.faults) ADD_FAILURE() << fault;
    EXPECT_GT(seen.look.ownPixels, 0u);
    // The offer is pictures, not words: where each pane finds its item, the frame shows it.
    EXPECT_GT(seen.shirtPoints, 0u);
    EXPECT_LT(seen.shirtOnGround * 20, seen.shirtPoints) << "the shirt is drawn in the player's pane";
    EXPECT_GT(seen.coinPoints, 0u);
    EXPECT_LT(seen.coinsOnGround * 20, seen.coinPoints) << "the coins are drawn in the guard's pane";
    EXPECT_EQ(seen.look.overdrawn, 0u) << "no world over the trade window, here: " << seen.look.overdrawnAt.left << ","
                                       << seen.look.overdrawnAt.top << " to " << seen.look.overdrawnAt.right << ","
                                       << seen.look.overdrawnAt.bottom;
}

TEST_F(LiveTrade, ARightClickOnEitherPaneCancelsAndTheOfferComesBack) {
    Seen seen;
    const int exitCode = Run(Ending::Cancel, seen);
    EXPECT_FALSE(seen.timedOut) << seen.where;
    EXPECT_EQ(exitCode, 0) << seen.where;
    ASSERT_TRUE(seen.tradeOpened);
    EXPECT_TRUE(seen.windowClosed);
    EXPECT_TRUE(seen.shirtInBackpack);
    EXPECT_FALSE(seen.coinsInBackpack);
    EXPECT_EQ(seen.ownBoxTip, kOwnBoxTip);
    EXPECT_EQ(seen.partnerBoxTip, kPartnerBoxTip);
    const std::vector<std::string> trades = ShardNotes(0x6F);
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0], "trade action 1 container " + std::to_string(ShardWorld::kTradeOwn) + " value 0: cancelled");
}

}  // namespace

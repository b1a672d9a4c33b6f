// Drops the client refuses, as the running client plays them: the whole program on a generated
// install (SDL's dummy video driver) against the loopback test shard, input through the window
// procedure. The player opens the paperdoll and the backpack on it, drags the spare shirt out of
// the pack onto the figure, which already wears a shirt; opens the chest by the start position,
// takes its coin pile and lets it go on land five tiles away. Each time the item stays on the
// mouse, the shard receives nothing, and a system line at the bottom of the screen says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/graphic_tables.h"
#include "graphics/text_record.h"
#include "gumps/container_gump.h"
#include "gumps/drag_gump.h"
#include "gumps/gump_manager.h"
#include "gumps/map_gump_world.h"
#include "gumps/paperdoll_gump.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/journal_lines.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"
#include "testshard/shard_world.h"
#include "text_layout_check.h"
#include "world/draw_item.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/picking.h"

namespace {

using qxtest::Point;
using testshard::ShardWorld;

// Bounds the whole run in RunProgram; the steps that call Within set limits of their own besides.
constexpr auto kLimit = std::chrono::seconds(60);
// Used both to ask the player what is worn and to ask the paperdoll what is drawn at a point, so
// the two checks speak of the same slot.
constexpr int32_t kShirtLayer = 5;
// Both sentences are compared whole, on the screen and in the journal, so they must match the
// client's wording to the last full stop.
constexpr char kTooFar[] = "That is too far away.";
constexpr char kSlotTaken[] = "You are already wearing something there.";

// Searches from the front window back and matches the owner's serial, so another character's
// paperdoll is passed over. Null means that there is no player yet or that the window is closed;
// the steps wait on both answers.
CPaperdollGump* PlayerPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player == nullptr) return nullptr;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsPaperdollGump() && g->ownerSerial == player->serial) return qxtest::WindowAs<CPaperdollGump>(g);
    return nullptr;
}

// Looks the window up anew at each call, so no step keeps a pointer to a window that closed
// between two passes. A null result serves as the sign that the window is closed.
CContainerGump* WindowOf(uint32_t serial) { return ContainerGumpOf(CObjectManager::FindObject(serial)); }

// A system line as the last presented frame shows it: a speech label of its own, its words
// (wrapped over as many lines as it takes) in the frame.
bool LineOnScreen(const char* text) {
    const qxtest::PresentedFrame& f = qxtest::LastPresented();
    if (f.empty()) return false;
    const qxtest::Frame frame{f.width, f.height, f.pixels};
    // Widening character by character is enough because the sentences looked for are plain ASCII.
    const std::u16string wanted(text, text + std::char_traits<char>::length(text));
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        if (!g->IsBarkGump() || !g->visible) continue;
        std::u16string words;
        bool inFrame = true;
        for (const qxtest::ShownText& t : qxtest::ShownTexts(g, frame)) {
            // The wrapped lines are joined again with one space, so "That is too far" and "away."
            // compare equal to the whole sentence.
            words += (words.empty() ? u"" : u" ") + t.text;
            // One piece reaching over an edge of the frame disqualifies the label; the search then
            // goes on with the next one.
            inFrame = inFrame && t.screen.left >= 0 && t.screen.top >= 0 && t.screen.right <= frame.width &&
                      t.screen.bottom <= frame.height;
        }
        if (words == wanted && inFrame) return true;
    }
    return false;
}

// Counts lines equal to the whole text, so a refusal reported twice gives 2 and a line with
// anything added to it is not counted.
size_t JournalCount(const char* text) {
    const std::vector<std::string> lines = qxtest::JournalLines();
    return size_t(std::count(lines.begin(), lines.end(), std::string(text)));
}

class LiveRefusals : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before a shard is started.
        if (HasFatalFailure()) return;
        StartShard(TesterShard(), 90000);
        textrec::Start();
    }
    // GoogleTest calls this even after a fatal failure in SetUp, so Stop can run when Start did
    // not.
    void TearDown() override {
        textrec::Stop();
        ClientOnShard::TearDown();
    }

    // Counts over the shard's whole log, from the start of the session. The result is a running
    // total, not the number since the last step.
    size_t ShardCount(uint8_t id) const {
        size_t n = 0;
        for (const auto& m : shard->Log()) n += m.game && m.id == id ? 1 : 0;
        return n;
    }
};

// Filled in by the steps while the program runs and read by the expectations afterwards. The flags
// start false, so a step that is never reached fails its expectation. The wear count starts at 0,
// which is also the value expected, so it proves something only together with shirtKept.
struct Seen {
    bool timedOut = false;
    bool shirtHeld = false;
    bool shirtKept = false;      // still on the mouse after the refused drop
    bool slotLineShown = false;  // the system line on screen
    bool noSlotPreview = false;  // the taken slot showed no preview of the shirt
    size_t wearsAfterRefusal = 0;
    bool shirtBackInPack = false;
    bool coinsHeld = false;
    // Only for the failure message; all four stay 0 when the run ends before the search for land.
    int32_t farX = 0, farY = 0, playerX = 0, playerY = 0;
    bool coinsKept = false;
    bool farLineShown = false;
    size_t dropsAfterRefusal = 0;
    size_t slotLines = 0, farLines = 0;  // in the journal
};

// The steps are only lined up here and run inside RunProgram, so the locals they capture by
// reference must live until it returns. The variable "at" carries the pointer's place from one
// step to the next: a step that moves the mouse sets it, and the following one presses or releases
// there.
TEST_F(LiveRefusals, AShirtOnATakenSlotAndAPileTooFarAwayStayOnTheMouseAndSayWhy) {
    qxtest::DummySdlVideo video;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    qxtest::Scenario s;
    Seen seen;
    Point at;
    // The objects exist only once the shard has sent them, so both are looked up at each use and
    // may be null.
    auto spareShirt = [] { return CObjectManager::FindObject(ShardWorld::kBackpackShirt); };
    auto coins = [] { return CObjectManager::FindObject(ShardWorld::kLootCoins); };

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the player's backpack and the chest", [] {
               const CPlayerMobile* player = CObjectManager::GetPlayer();
               // The worn shirt is waited for too: with that slot empty there would be no refusal
               // to test.
               return player != nullptr && player->GetLayerItem(CPaperdollGump::kBackpackLayer) != nullptr &&
                      player->GetLayerItem(kShirtLayer) != nullptr &&
                      CObjectManager::FindObject(ShardWorld::kLootChest) != nullptr;
           }));
    s.Step("open the paperdoll", qxtest::Passes(4), [&] {  // drawn where the picking finds it
        at = qxtest::ScreenPointOfObject(CObjectManager::GetPlayer());
        if (!at.found()) return s.Fail("the player is not where the picking looks");
        // Two clicks on the same point within one step make the double click.
        qxtest::Click(at);
        qxtest::Click(at);
    });
    s.Step("open the backpack", qxtest::Network("the player's paperdoll", [] { return PlayerPaperdoll() != nullptr; }),
           [&] {
               // The backpack's picture hangs at the figure's right.
               at = qxtest::ScreenPointOfGump(PlayerPaperdoll(), CPaperdollGump::kBackpackX + 148,
                                              CPaperdollGump::kPictureY + 100);
               qxtest::Click(at);
               qxtest::Click(at);
           });
    s.Step("press the spare shirt",
           qxtest::Network("the backpack's window with the spare shirt",
                           [&] {
                               // The window can stand before its contents have come, so the shirt
                               // must also have a point in it that can be pressed.
                               CContainerGump* pack = WindowOf(ShardWorld::kBackpack);
                               return pack != nullptr && spareShirt() != nullptr &&
                                      qxtest::ScreenPointInWindow(pack, spareShirt()).found();
                           }),
           [&] {
               at = qxtest::ScreenPointInWindow(WindowOf(ShardWorld::kBackpack), spareShirt());
               // Pressed without a release: the button stays down through the next steps, which
               // makes this a drag.
               qxtest::Press(at);
           });
    // More than 4 pixels with the button held picks it up.
    s.Step("pick the shirt up", qxtest::Now(), [&] { qxp::TranslateMouseMove(at.x + 6, at.y + 6); });
    s.Step("over the worn shirt", qxtest::Until("the shirt held", [] { return CDragGump::Current() != nullptr; }), [&] {
        seen.shirtHeld = true;
        CPaperdollGump* doll = PlayerPaperdoll();
        if (doll == nullptr) return s.Fail("the paperdoll went");
        // A point of the figure where the worn shirt shows, not under another window.
        at = {};
        // Tries every second pixel, row by row. The break leaves only the row; the outer loop ends
        // because the point is then found.
        for (int32_t y = 0; y < doll->height && !at.found(); y += 2)
            for (int32_t x = 0; x < doll->width; x += 2) {
                const Point p = qxtest::ScreenPointOfGump(doll, x, y);
                // The layer test finds the shirt's visible part, and the second test makes sure
                // that the paperdoll is the window there. The carried shirt's own gump is handed
                // over to be left out, as it hangs at the pointer.
                if (doll->LayerAt(x, y, false) == kShirtLayer &&
                    CGumpManager::GetGumpAt(p.x, p.y, CDragGump::Current(), true) == doll) {
                    at = p;
                    break;
                }
            }
        if (!at.found()) return s.Fail("the worn shirt is nowhere on the figure");
        qxp::TranslateMouseMove(at.x, at.y);
    });
    s.Step("let the shirt go on it", qxtest::Frames(2), [&] {
        CPaperdollGump* doll = PlayerPaperdoll();
        // Read before the button is released, while the shirt still hangs over the slot; -1 means
        // that no layer is previewed. A paperdoll that has gone counts as a failure.
        seen.noSlotPreview = doll != nullptr && doll->shownLayer == -1;
        qxtest::Release(at);
    });
    // A wear request sent on the release would reach the shard ahead of this exchange, so a count
    // of 0 taken afterwards means that none was sent, not that it is still on its way.
    s.RoundTrip();
    s.Step("the slot's refusal", qxtest::Frames(2), [&] {
        // The gump on the mouse and the object manager's drag state must agree, and the serial
        // must be the shirt's.
        seen.shirtKept = CDragGump::Current() != nullptr && CObjectManager::GetDragState().active &&
                         CObjectManager::GetDragState().serial == ShardWorld::kBackpackShirt;
        seen.wearsAfterRefusal = ShardCount(0x13);
    });
    s.Step("the slot's line", qxtest::Until("the line on screen", [] { return LineOnScreen(kSlotTaken); }), [&] {
         seen.slotLineShown = true;
         // Back into the pack: an empty spot of its window.
         CContainerGump* pack = WindowOf(ShardWorld::kBackpack);
         if (pack == nullptr) return s.Fail("the backpack's window went");
         at = {};
         // Searches the lower right quarter in steps of 4; in a window 200 wide and 100 high it
         // begins at 100,50.
         for (int32_t y = pack->height / 2; y < pack->height && !at.found(); y += 4)
             for (int32_t x = pack->width / 2; x < pack->width; x += 4) {
                 const Point p = qxtest::ScreenPointOfGump(pack, x, y);
                 // The spot must be free of items, so that the shirt goes into the pack itself and
                 // not onto something in it, and no other window may cover it.
                 if (pack->ItemAt(x, y) == nullptr &&
                     CGumpManager::GetGumpAt(p.x, p.y, CDragGump::Current(), true) == pack) {
                     at = p;
                     break;
                 }
             }
         if (!at.found()) return s.Fail("no empty spot in the backpack");
         qxp::TranslateMouseMove(at.x, at.y);
     }).Within(100);
    s.Step("into the pack", qxtest::Frames(2), [&] {
        // The refused release left the shirt on the mouse with no button down, so putting it down
        // takes a new press and release.
        qxtest::Press(at);
        qxtest::Release(at);
    });
    s.Step("the shirt in the pack",
           qxtest::Network("the shirt back in the backpack",
                           [&] {
                               // An empty mouse alone does not show where the shirt went; its
                               // container must be the backpack again.
                               return CDragGump::Current() == nullptr && spareShirt() != nullptr &&
                                      spareShirt()->container == CObjectManager::FindObject(ShardWorld::kBackpack);
                           }),
           [&] {
               seen.shirtBackInPack = true;
               // The windows go (a right click each), so that the chest shows in the world.
               qxtest::RightClick(qxtest::CentreOf(WindowOf(ShardWorld::kBackpack)));
           });
    s.Step("close the paperdoll",
           qxtest::Until("the backpack's window closed", [] { return WindowOf(ShardWorld::kBackpack) == nullptr; }),
           [&] {
               CPaperdollGump* doll = PlayerPaperdoll();
               // Nothing is left to close then, and the next step waits for just that state.
               if (doll == nullptr) return;
               qxtest::RightClick(qxtest::ScreenPointOfGump(doll, 10, 10));
           })
        .Within(50);
    s.Step("open the chest",
           qxtest::Until("the paperdoll closed", [] { return PlayerPaperdoll() == nullptr; }) && qxtest::Passes(3),
           [&] {
               // The chest by the start position: a double click.
               at = qxtest::ScreenPointOfObject(CObjectManager::FindObject(ShardWorld::kLootChest));
               if (!at.found()) return s.Fail("the chest is not on screen");
               qxtest::Click(at);
               qxtest::Click(at);
           })
        .Within(50);
    s.Step("press the coins",
           qxtest::Network("the chest's window with the coins",
                           [&] {
                               CContainerGump* chest = WindowOf(ShardWorld::kLootChest);
                               return chest != nullptr && coins() != nullptr &&
                                      qxtest::ScreenPointInWindow(chest, coins()).found();
                           }) &&
               qxtest::Passes(3),
           [&] {
               at = qxtest::ScreenPointInWindow(WindowOf(ShardWorld::kLootChest), coins());
               qxtest::Press(at);
           });
    s.Step("drag the coins", qxtest::Now(), [&] { qxp::TranslateMouseMove(at.x + 6, at.y + 6); });
    // A pile asks how many first: Enter takes them all.
    s.Step(
        "the amount",
        qxtest::Until("the coins' amount gump", [&] { return coins() != nullptr && coins()->amountGump != nullptr; }),
        [&] {
            // The button goes up before Enter is pressed, so the coins are later carried with no
            // button down, and dropping them takes a full click.
            qxtest::Release({at.x + 6, at.y + 6});
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
        });
    s.Step("over land five tiles away", qxtest::Until("the coins held", [] { return CDragGump::Current() != nullptr; }),
           [&] {
               seen.coinsHeld = true;
               const CPlayerMobile* player = CObjectManager::GetPlayer();
               seen.playerX = player->x;
               seen.playerY = player->y;
               CDragGump* drag = CDragGump::Current();
               // One walk over the game area: the first point of bare land five tiles away where
               // the coins, held with their lower middle there, hang over the game area alone.
               at = {};
               // x and y count from the game area's corner, not the window's, and keep 8 pixels
               // from its edges.
               for (int32_t y = 8; y < GraphicManager::GetScreenHeight() - 8 && !at.found(); y += 2)
                   for (int32_t x = 8; x < GraphicManager::GetScreenWidth() - 8; x += 2) {
                       CDrawItem* land = PickObjectAtScreenPoint(x, y, PickLand::Include);
                       // Distance is the larger of the two axis differences, so a diagonal step
                       // counts as one. From 100,100 the tile 105,103 gives 5 and is taken, while
                       // 104,104 gives 4 and is passed over.
                       if (land == nullptr || !land->IsLand() ||
                           std::max(std::abs(land->x - player->x), std::abs(land->y - player->y)) != 5)
                           continue;
                       // Works back from the land point to where the mouse must be, since the drop
                       // point depends on the picture's size. A picture 60 wide and 44 high gives
                       // 30 - 22 = 8 and 22 - 22 = 0, so the mouse goes 8 pixels left of the land
                       // point and level with it.
                       const Point mouse{x - (drag->width / 2 - 22), y - (drag->height / 2 - 22)};
                       // The shift can carry the mouse out of the area although the land point is
                       // inside: a picture 64 high moves it up by 10, so y = 8 becomes -2.
                       if (!qxtest::OverGameArea(mouse.x, mouse.y)) continue;
                       // The window lookup and the mouse events take window coordinates, so the
                       // game area's origin is added here.
                       const Point screen{mouse.x + qxtest::GameAreaOrigin().x, mouse.y + qxtest::GameAreaOrigin().y};
                       CGump* over = CGumpManager::GetGumpAt(screen.x, screen.y, drag, true);
                       if (over == nullptr || !over->IsMapGump()) continue;
                       // The mouse and the land point may be apart, so what lies under the mouse
                       // is checked as well; an item or a figure there would make it a different
                       // drop.
                       CObj* under = ClientGameAreaObjects().ObjectAt(mouse.x, mouse.y);
                       if (under != nullptr && !under->IsLand()) continue;
                       seen.farX = land->x;
                       seen.farY = land->y;
                       at = screen;
                       break;
                   }
               if (!at.found()) return s.Fail("no bare land five tiles away on screen");
               qxp::TranslateMouseMove(at.x, at.y);
           });
    s.Step("let the coins go", qxtest::Passes(2), [&] {  // the coins followed the mouse
        qxtest::Press(at);
        qxtest::Release(at);
    });
    // As with the shirt, a drop message sent by the click would be in the shard's log once this
    // exchange is done.
    s.RoundTrip();
    s.Step("the distance's refusal", qxtest::Frames(2), [&] {
        seen.coinsKept = CDragGump::Current() != nullptr && CObjectManager::GetDragState().active &&
                         CObjectManager::GetDragState().serial == ShardWorld::kLootCoins;
        // This total includes the shirt's earlier drop into the pack, so 1 and not 0 is the count
        // without a drop of the coins.
        seen.dropsAfterRefusal = ShardCount(0x08);
    });
    s.Step("the distance's line", qxtest::Until("the line on screen", [] { return LineOnScreen(kTooFar); }), [&] {
         seen.farLineShown = true;
         // Both counts are taken at the end of the run, so a refusal line repeated at any time
         // before shows up in them.
         seen.slotLines = JournalCount(kSlotTaken);
         seen.farLines = JournalCount(kTooFar);
     }).Within(100);
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    // These checks do not stop the test, so a run that broke off early still reports each result
    // it missed, with the step it had reached.
    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(seen.shirtHeld);
    EXPECT_TRUE(seen.noSlotPreview) << "a taken slot shows no preview of the carried shirt";
    EXPECT_TRUE(seen.shirtKept) << "the shirt stays on the mouse";
    EXPECT_EQ(seen.wearsAfterRefusal, 0u) << "nothing is worn in a taken slot";
    EXPECT_TRUE(seen.slotLineShown) << kSlotTaken;
    EXPECT_TRUE(seen.shirtBackInPack) << "the refused shirt can still be put elsewhere";
    EXPECT_TRUE(seen.coinsHeld);
    EXPECT_TRUE(seen.coinsKept) << "the coins stay on the mouse";
    EXPECT_EQ(seen.dropsAfterRefusal, 1u) << "only the shirt's drop into the pack went out";
    EXPECT_TRUE(seen.farLineShown) << kTooFar << " (land at " << seen.farX << "," << seen.farY << " from "
                                   << seen.playerX << "," << seen.playerY << ")";
    EXPECT_EQ(seen.slotLines, 1u) << "one refusal, one line";
    EXPECT_EQ(seen.farLines, 1u);
}

}  // namespace

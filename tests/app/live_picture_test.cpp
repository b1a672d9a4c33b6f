// The world picture of the running client stays inside the game area: the whole program starts
// on a generated install (SDL's dummy video driver, the window pulled larger than the game
// area), logs in to the loopback test shard through the window procedure, and walks as a user
// does, with the right button held in the game area toward each side in turn. At many points of
// the walk (while steps scroll the view, after they end, with a window opened over the game area
// and closed again, after the light changed on the shard's word) the frame the client composed
// from its dirty rectangles and scrolling is compared with the same frame composed from scratch,
// over the whole window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/frame_equivalence.h"
#include "core/app.h"
#include "graphics/back_buffer.h"
#include "graphics/graphic_tables.h"
#include "world/light.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "graphics/display.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "world/movement.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

// A bound on the network waits; the comparisons compose whole frames under the sanitizers, so
// it leaves room for a loaded machine.
constexpr auto kLimit = std::chrono::seconds(200);

// The passes a leg of the walk holds the button at most, and how often it is checked meanwhile.
constexpr int kLegPasses = 60;
constexpr int kCheckEvery = 3;
// The overall light level the shard sends for its night.
constexpr int32_t kNightLevel = 26;

// Pointer offsets from the game area's centre: the player walks toward the pointer. On screen
// down-right is east, down-left south, up-left west and up-right north.
struct Leg {
    const char* name;
    int32_t dx, dy;
};
constexpr Leg kLegs[] = {{"east", 110, 110},   {"south", -110, 110},   {"west", -110, -110},
                         {"north", 110, -110}, {"south-east", 0, 150}, {"north-west", 0, -150}};

CGump* PlayerPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player == nullptr) return nullptr;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsPaperdollGump() && g->ownerSerial == player->serial) return g;
    return nullptr;
}

class LivePicture : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        StartShard(TesterShard(), 120000);
    }

    size_t AcceptedWalks() const {
        size_t n = 0;
        for (const auto& m : shard->Log())
            if (m.id == 0x02 && m.note.find("accepted") != std::string::npos) ++n;
        return n;
    }
};

TEST_F(LivePicture, IncrementalFramesEqualFramesFromScratchThroughoutAWalk) {
    qxtest::DummySdlVideo video;
    qxtest::Scenario s;
    bool timedOut = false;

    int checks = 0;
    std::vector<std::string> failures;
    auto check = [&](const std::string& where) {
        ++checks;
        const ::testing::AssertionResult r = qxgfxtest::IncrementalFrameEqualsScratch();
        if (!r && failures.size() < 12) failures.push_back(where + ": " + r.message());
    };

    int32_t windowWidth = 0, windowHeight = 0;
    int32_t legStartX = 0, legStartY = 0;
    std::vector<int32_t> tilesWalked;  // per leg
    size_t walksBefore = 0;
    bool windowOpened = false, windowClosed = false;
    int32_t lightBefore = -1, lightAfter = -1;
    qxtest::Point pointer;

    auto startLeg = [&](size_t leg) {
        const CPlayerMobile* player = CObjectManager::GetPlayer();
        legStartX = player->x;
        legStartY = player->y;
        const qxtest::Point o = qxtest::GameAreaOrigin();
        pointer = {o.x + GraphicManager::GetScreenWidth() / 2 + kLegs[leg].dx,
                   o.y + GraphicManager::GetScreenHeight() / 2 + kLegs[leg].dy};
        qxp::TranslateMouseMove(pointer.x, pointer.y);
        qxp::TranslateMouseButton(qxp::MouseButton::Right, true, pointer.x, pointer.y);
    };

    s.LogIn();
    s.Step("enter the world",
           qxtest::EnterWorld("the player standing and the menu bar",
                              [] {
                                  const CPlayerMobile* p = CObjectManager::GetPlayer();
                                  return p && !p->detached && p->maxStamina != 0 && CMenuBarGump::Current() != nullptr;
                              }),
           [] {
               // The user pulls the window larger than the game area, as the client's own window
               // is once in the world on a desktop larger than the game area.
               qxp::SetClientSize(1024, 740);
           });
    s.Step("settle", qxtest::Passes(6), [&] {
        windowWidth = TheBackBuffer().Width();
        windowHeight = TheBackBuffer().Height();
        check("entered");
        walksBefore = AcceptedWalks();
        startLeg(0);
    });
    for (size_t leg = 0; leg < std::size(kLegs); ++leg) {
        const std::string name = kLegs[leg].name;
        s.Step("walk " + name,
               qxtest::Wait{"three tiles walked or the leg's passes",
                            [&, name](const qxtest::StepClock& clock) {
                                qxp::TranslateMouseMove(pointer.x, pointer.y);
                                if (clock.passes % kCheckEvery == 0)
                                    check(name + " pass " + std::to_string(clock.passes));
                                const CPlayerMobile* player = CObjectManager::GetPlayer();
                                const int32_t moved = std::abs(player->x - legStartX) + std::abs(player->y - legStartY);
                                return moved >= 3 || clock.passes >= kLegPasses;
                            },
                            true},  // the shard's answers
               [&] { qxp::TranslateMouseButton(qxp::MouseButton::Right, false, pointer.x, pointer.y); });
        // The steps under way end (acknowledged and drawn to their end). The queue does not always
        // empty once the button is up (a loaded run saw it keep an entry for 3,000 passes), so a
        // hundred passes end the wait as well.
        s.Step("end " + name,
               qxtest::Network("the walk queue empty, or a hundred passes", [] { return Movement::Queue().Empty(); }) ||
                   qxtest::Passes(100),
               [&, leg, name] {
                   const CPlayerMobile* player = CObjectManager::GetPlayer();
                   tilesWalked.push_back(std::abs(player->x - legStartX) + std::abs(player->y - legStartY));
                   check(name + " ended");
                   if (leg == 2) {
                       lightBefore = LightMap::GetOverallLevel();
                       // The shard's night, or its day when the night is already there.
                       qxtest::Type(lightBefore == kNightLevel ? "day" : "night");
                       qxtest::PostKey(qxp::VK_RETURN, u'\r');
                   } else if (leg != 0 && leg + 1 < std::size(kLegs)) {
                       startLeg(leg + 1);
                   }
               });
        if (leg == 0) {
            s.Step("open the paperdoll", qxtest::Now(), [&] {
                // The menu bar's second button asks for the player's paperdoll.
                std::vector<CGump*> buttons;
                for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
                    if (c->IsButtonGump()) buttons.insert(buttons.begin(), c);
                if (buttons.size() < 2) return s.Fail("the menu bar has fewer than two buttons");
                qxtest::Click(qxtest::CentreOf(buttons[1]));
            });
            s.Step("the paperdoll",
                   qxtest::Network("the player's paperdoll", [] { return PlayerPaperdoll() != nullptr; }), [&] {
                       windowOpened = true;
                       // Over the game area, where the world is drawn under it.
                       PlayerPaperdoll()->MoveTo(GameAreaOffsetX() + 200, GameAreaOffsetY() + 150, true, true);
                   });
            s.Step("close the paperdoll", qxtest::Passes(4), [&] {
                check("paperdoll open");
                qxtest::RightClick(qxtest::CentreOf(PlayerPaperdoll()));
            });
            s.Step(
                 "the paperdoll closed",
                 qxtest::Until("the paperdoll gone", [] { return PlayerPaperdoll() == nullptr; }) && qxtest::Passes(3),
                 [&] {
                     windowClosed = true;
                     check("paperdoll closed");
                     startLeg(1);
                 })
                .Within(100);
        } else if (leg == 2) {
            s.Step("the light",
                   qxtest::Network("the shard's light", [&] { return LightMap::GetOverallLevel() != lightBefore; }),
                   [&] {
                       lightAfter = LightMap::GetOverallLevel();
                       check("the light changed");
                       startLeg(3);
                   });
        }
    }
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    // The window is larger than the game area, so there is an outside to keep clean.
    EXPECT_GT(windowWidth, GraphicManager::GetScreenWidth());
    EXPECT_GT(windowHeight, GraphicManager::GetScreenHeight());
    EXPECT_TRUE(windowOpened);
    EXPECT_TRUE(windowClosed);
    EXPECT_NE(lightAfter, lightBefore) << "the shard's light reached the client";
    ASSERT_EQ(tilesWalked.size(), std::size(kLegs));
    int legsWalked = 0;
    for (int32_t t : tilesWalked) legsWalked += t >= 2 ? 1 : 0;
    EXPECT_GE(legsWalked, 4) << "most legs walked a few tiles";
    EXPECT_GT(AcceptedWalks(), walksBefore + 8);
    EXPECT_GE(checks, 30);
    for (const std::string& f : failures) ADD_FAILURE() << f;
}

}  // namespace

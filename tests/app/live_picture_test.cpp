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

#include "../graphics/frame_equivalence.h"
#include "core/app.h"
#include "graphics/back_buffer.h"
#include "graphics/graphic_tables.h"
#include "graphics/light.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "graphics/display.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "support/live_input.h"
#include "support/running_client.h"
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

qxtest::Point CentreOf(CGump* g) {
    int32_t x = g->width / 2, y = g->height / 2;
    g->GumpToScreenCoords(x, y);
    return {x, y};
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
    qxtest::WorldEntry entry;
    enum class Phase { Enter, Settle, Hold, Finish, OpenWindow, WaitWindow, CloseWindow, WaitClosed, Night, Done };
    Phase phase = Phase::Enter;
    bool timedOut = false;

    int checks = 0;
    std::vector<std::string> failures;
    auto check = [&](const std::string& where) {
        ++checks;
        const ::testing::AssertionResult r = qxgfxtest::IncrementalFrameEqualsScratch();
        if (!r && failures.size() < 12) failures.push_back(where + ": " + r.message());
    };

    int32_t windowWidth = 0, windowHeight = 0;
    size_t leg = 0;
    int legPass = 0, waitPasses = 0;
    int32_t legStartX = 0, legStartY = 0;
    std::vector<int32_t> tilesWalked;  // per leg
    size_t walksBefore = 0;
    bool windowOpened = false, windowClosed = false;
    int32_t lightBefore = -1, lightAfter = -1;
    qxtest::Point pointer;

    auto startLeg = [&] {
        const CPlayerMobile* player = CObjectManager::GetPlayer();
        legStartX = player->x;
        legStartY = player->y;
        legPass = 0;
        const qxtest::Point o = qxtest::GameAreaOrigin();
        pointer = {o.x + GraphicManager::GetScreenWidth() / 2 + kLegs[leg].dx,
                   o.y + GraphicManager::GetScreenHeight() / 2 + kLegs[leg].dy};
        qxp::TranslateMouseMove(pointer.x, pointer.y);
        qxp::TranslateMouseButton(qxp::MouseButton::Right, true, pointer.x, pointer.y);
        phase = Phase::Hold;
    };

    const int exitCode = RunProgram(kLimit, timedOut, [&] {
        switch (phase) {
        case Phase::Enter:
            if (!entry.Drive([] {
                    const CPlayerMobile* p = CObjectManager::GetPlayer();
                    return p && !p->detached && p->maxStamina != 0 && CMenuBarGump::Current() != nullptr;
                }))
                return;
            // The user pulls the window larger than the game area, as the client's own window
            // is once in the world on a desktop larger than the game area.
            qxp::SetClientSize(1024, 740);
            waitPasses = 0;
            phase = Phase::Settle;
            return;
        case Phase::Settle:
            if (++waitPasses < 6) return;
            windowWidth = TheBackBuffer().Width();
            windowHeight = TheBackBuffer().Height();
            check("entered");
            walksBefore = AcceptedWalks();
            startLeg();
            return;
        case Phase::Hold: {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the shard's answers
            qxp::TranslateMouseMove(pointer.x, pointer.y);
            ++legPass;
            if (legPass % kCheckEvery == 0) check(std::string(kLegs[leg].name) + " pass " + std::to_string(legPass));
            const CPlayerMobile* player = CObjectManager::GetPlayer();
            const int32_t moved = std::abs(player->x - legStartX) + std::abs(player->y - legStartY);
            if (moved < 3 && legPass < kLegPasses) return;
            qxp::TranslateMouseButton(qxp::MouseButton::Right, false, pointer.x, pointer.y);
            waitPasses = 0;
            phase = Phase::Finish;
            return;
        }
        case Phase::Finish: {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The steps under way end (acknowledged and drawn to their end).
            if (!Movement::Queue().Empty() && ++waitPasses < 100) return;
            const CPlayerMobile* player = CObjectManager::GetPlayer();
            tilesWalked.push_back(std::abs(player->x - legStartX) + std::abs(player->y - legStartY));
            check(std::string(kLegs[leg].name) + " ended");
            ++leg;
            if (leg == 1) {
                phase = Phase::OpenWindow;
            } else if (leg == 3) {
                phase = Phase::Night;
                waitPasses = 0;
                lightBefore = LightMap::GetOverallLevel();
                // The shard's night, or its day when the night is already there.
                qxtest::Type(lightBefore == kNightLevel ? "day" : "night");
                qxtest::PostKey(qxp::VK_RETURN, u'\r');
            } else if (leg < std::size(kLegs)) {
                startLeg();
            } else {
                phase = Phase::Done;
                qxp::PostQuitMessage(0);
            }
            return;
        }
        case Phase::OpenWindow: {
            // The menu bar's second button asks for the player's paperdoll.
            std::vector<CGump*> buttons;
            for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
                if (c->IsButtonGump()) buttons.insert(buttons.begin(), c);
            if (buttons.size() < 2) {
                qxp::PostQuitMessage(1);
                phase = Phase::Done;
                return;
            }
            qxtest::Click(CentreOf(buttons[1]));
            waitPasses = 0;
            phase = Phase::WaitWindow;
            return;
        }
        case Phase::WaitWindow: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            CGump* doll = PlayerPaperdoll();
            if (doll == nullptr) {
                if (++waitPasses > 400) {
                    qxp::PostQuitMessage(1);
                    phase = Phase::Done;
                }
                return;
            }
            windowOpened = true;
            // Over the game area, where the world is drawn under it.
            doll->MoveTo(GameAreaOffsetX() + 200, GameAreaOffsetY() + 150, true, true);
            waitPasses = 0;
            phase = Phase::CloseWindow;
            return;
        }
        case Phase::CloseWindow:
            if (++waitPasses < 4) return;
            check("paperdoll open");
            qxtest::RightClick(CentreOf(PlayerPaperdoll()));
            waitPasses = 0;
            phase = Phase::WaitClosed;
            return;
        case Phase::WaitClosed:
            if (PlayerPaperdoll() != nullptr) {
                if (++waitPasses > 100) {
                    qxp::PostQuitMessage(1);
                    phase = Phase::Done;
                }
                return;
            }
            windowClosed = true;
            if (++waitPasses < 3) return;
            check("paperdoll closed");
            startLeg();
            return;
        case Phase::Night:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (LightMap::GetOverallLevel() == lightBefore && ++waitPasses < 400) return;
            lightAfter = LightMap::GetOverallLevel();
            check("the light changed");
            startLeg();
            return;
        case Phase::Done: return;
        }
    });

    EXPECT_FALSE(timedOut);
    EXPECT_EQ(exitCode, 0);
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

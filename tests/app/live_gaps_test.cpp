// Leaving the world with settings the server keeps: the whole program starts on a generated
// install (SDL's dummy video driver), logs in to the loopback test shard through the window
// procedure, and the window is closed. While the client waits for the server to store the
// settings, only the "saving settings" box stands: the world's windows (here the paperdoll the
// player opened from the menu bar) are already gone.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "login/igr_save_gump.h"
#include "platform/events.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/test_shard.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

class LiveLeaving : public qxtest::ClientOnShard {};

// The top-level windows other than the box and the ones that belong to the world's frame (the
// world view, the game area's edges, the input line, the pointer and the menu bar, which every
// world frame keeps).
std::vector<CGump*> WindowsBesides(CGump* box) {
    std::vector<CGump*> out;
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling)
        if (g != box && g != CMenuBarGump::Current() && !g->IsMapGump() && !g->IsGameAreaEdgeGump() &&
            !g->IsInputGump() && !g->IsPointerGump())
            out.push_back(g);
    return out;
}

CGump* Paperdoll() {
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling)
        if (g->IsPaperdollGump()) return g;
    return nullptr;
}

TEST_F(LiveLeaving, QuittingWithServerKeptSettingsLeavesOnlyTheSavingBox) {
    testshard::ShardOptions o = TesterShard();
    o.serverStoredSettings = true;
    StartShard(o);

    qxtest::DummySdlVideo video;
    qxtest::Scenario s;
    bool boxSeen = false, paperdollLeft = true;
    size_t windowsLeft = 0;
    bool timedOut = false;
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the menu bar", [] { return CMenuBarGump::Current() != nullptr; }));
    // The client asks the names of the townsfolk as they come into view; the answers, shown over
    // them, come in whenever the shard sends them, and one that came after the quit began would
    // stand beside the saving box. They are in before the quit.
    s.Step("the townsfolk's names asked", qxtest::ShardNoted(*shard, "look", 2));
    s.RoundTrip();
    s.Step("open the paperdoll", qxtest::Passes(5), [&] {
        // The menu bar's second button asks for the player's paperdoll (children are kept front
        // first, the last added first).
        std::vector<CGump*> buttons;
        for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
            if (c->IsButtonGump()) buttons.insert(buttons.begin(), c);
        if (buttons.size() < 2) return s.Fail("the menu bar has fewer than two buttons");
        qxtest::Click(qxtest::CentreOf(buttons[1]));
    });
    s.Step("close the window", qxtest::Network("the paperdoll", [] { return Paperdoll() != nullptr; }),
           [] { qxp::PostMessage(qxp::WM_CLOSE, 0, 0); });
    s.Step("the saving box",
           qxtest::Until("the saving settings box", [] { return CIGR_SaveGump::Current() != nullptr; }), [&] {
               boxSeen = true;
               paperdollLeft = Paperdoll() != nullptr;
               windowsLeft = WindowsBesides(CIGR_SaveGump::Current()).size();
           });
    // The server's answer ends the program.
    s.QuitWhenDone(false);
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(boxSeen) << s.Where();
    EXPECT_FALSE(paperdollLeft);
    EXPECT_EQ(windowsLeft, 0u);
    EXPECT_TRUE(ShardSaw(0xD1));
}

}  // namespace

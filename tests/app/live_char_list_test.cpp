// The character list's buttons as a user clicks them: the whole program on a generated install
// (SDL's dummy video driver) logs in to the loopback test shard through the window procedure.
// On the character list the delete button is drawn where it can be clicked and asks before
// deleting; the row's NEW button opens the registration page in the desktop's browser, and
// says so when no browser starts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_simple.h"
#include "login/char_select_gumps.h"
#include "login/login_state.h"
#include "login/main_menu_gump.h"
#include "login/server_list_gump.h"
#include "platform/events.h"
#include "platform/process.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"
#include "testshard/test_shard.h"

namespace {

// Drives the login screens from server list to character list by queuing named steps in a
// scenario, each with a condition to wait for and an action to take. The steps click real buttons
// and store what they find in a results record, and the expectations read that record only after
// the program has ended. A replacement process launcher records each attempt to start a browser
// and answers success or failure from a flag that the steps switch midway. The step order matters:
// the delete question must be gone before the registration button is pressed, and the first launch
// must be recorded before the flag changes.
constexpr auto kLimit = std::chrono::seconds(30);
constexpr int32_t kRegistrationArt = 5522;

// Looks only at direct children and returns the first button with this art. A null parent gives
// null, so a caller may pass the current list without checking it first.
CButtonGump* ChildButtonWithArt(CGump* parent, int32_t art) {
    for (CGump* c = parent ? parent->firstChild : nullptr; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && c->artId == art) return qxtest::WindowAs<CButtonGump>(c);
    return nullptr;
}

// Matches on "elete" so that "Delete" and "delete" both count. A hidden gump is skipped, so null
// means no such question is on show, which the cancel steps rely on.
CGump* DeleteDialog() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->nameTag != nullptr && std::strstr(g->nameTag, "elete") != nullptr && g->visible) return g;
    return nullptr;
}

class LiveCharList : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the shard would be started on a broken fixture.
        if (HasFatalFailure()) return;
        StartShard(TesterShard());
    }
    void TearDown() override {
        // The launcher holds references to the test body's locals, which are gone by now, so it is
        // removed before the base class tears down.
        qxp::SetProcessLauncher(nullptr);
        ClientOnShard::TearDown();
    }
};

// The defaults are the failing answers, so a step that is never reached shows up as a failed
// expectation.
struct Seen {
    bool timedOut = false;
    int32_t deleteWidth = 0, deleteHeight = 0;
    bool deleteAsked = false;
    bool listBackAfterCancel = false;
    std::vector<std::vector<std::string>> launches;
    std::string noBrowserBox;
};

TEST_F(LiveCharList, DeleteAsksAndTheNewAccountButtonOpensTheRegistrationPage) {
    Seen seen;
    // Captured by reference below, so a step can change the launcher's answer while the program
    // runs.
    bool browserWorks = true;
    qxp::SetProcessLauncher([&](const std::vector<std::string>& argv) {
        seen.launches.push_back(argv);
        return browserWorks;
    });
    int exitCode = 0;
    qxtest::Scenario s;
    {
        qxtest::ScopedEnv video("QX_VIDEO", "sdl");
        qxtest::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
        CLoginGump* list = nullptr;
        int listPasses = 0;
        bool serverChosen = false;
        s.LogIn();
        s.Step("the character list", qxtest::Network("the character list drawn", [&] {
                   // The wait also does the work of getting past the server list. The flag keeps
                   // the server from being chosen again on later passes.
                   if (CServerListGump* servers = CServerListGump::Current(); servers && !serverChosen) {
                       serverChosen = true;
                       servers->ChooseSelectedServer();
                       return false;
                   }
                   list = CLoginGump::Current();
                   // A list that is hidden or covered by a waiting box does not count as a pass.
                   if (list == nullptr || !list->visible || LoginScreens::WaitingBoxOpen()) return false;
                   return ++listPasses >= 3;  // the list has been drawn
               }));
        s.Step("press delete", qxtest::Now(), [&] {
            list = CLoginGump::Current();
            if (list->deleteButton == nullptr) return s.Fail("no delete button");
            seen.deleteWidth = list->deleteButton->width;
            seen.deleteHeight = list->deleteButton->height;
            qxtest::Click(qxtest::CentreOf(list->deleteButton));
        });
        s.Step("cancel the question", qxtest::Until("the delete question", [] { return DeleteDialog() != nullptr; }),
               [&] {
                   CGump* ask = DeleteDialog();
                   seen.deleteAsked = true;
                   // The question's Cancel (its right button) leaves the list as it was.
                   CButtonGump* cancel = nullptr;
                   // Picks the button with the largest x: with buttons at 40 and 120, the one at
                   // 120 wins whichever comes first among the children.
                   for (CGump* c = ask->firstChild; c != nullptr; c = c->nextSibling)
                       if (c->IsButtonGump() && (cancel == nullptr || c->x > cancel->x))
                           cancel = qxtest::WindowAs<CButtonGump>(c);
                   if (cancel == nullptr) return s.Fail("no cancel on the question");
                   qxtest::Click(qxtest::CentreOf(cancel));
               })
            .Within(40);
        s.Step("the list back",
               qxtest::Until("the list without the question",
                             [&] {
                                 list = CLoginGump::Current();
                                 return DeleteDialog() == nullptr && list != nullptr && list->visible;
                             }),
               [&] { seen.listBackAfterCancel = true; })
            .Within(40);
        // Nothing was deleted: anything the cancel sent has reached the shard's log once the
        // keep-alive sent after it has come back.
        s.RoundTrip();
        s.Step("press new account", qxtest::Now(), [&] {
            CButtonGump* newAccount = ChildButtonWithArt(CLoginGump::Current(), kRegistrationArt);
            if (newAccount == nullptr) return s.Fail("no new-account button on the list");
            qxtest::Click(qxtest::CentreOf(newAccount));
        });
        s.Step("press again", qxtest::Until("a browser started", [&] { return !seen.launches.empty(); }), [&] {
             // Set before the click, so the first launch succeeded and the second is refused.
             browserWorks = false;
             qxtest::Click(qxtest::CentreOf(ChildButtonWithArt(CLoginGump::Current(), kRegistrationArt)));
         }).Within(40);
        s.Step("the box",
               qxtest::Until("the box saying no browser started",
                             [] {
                                 CGump* modal = CGumpManager::GetModalGump();
                                 return modal != nullptr && modal->IsWaitingGump();
                             }),
               [&] {
                   // Copied into a string here, since the expectations run after the program has
                   // ended.
                   seen.noBrowserBox = reinterpret_cast<const char*>(
                       qxtest::WindowAs<CWaitingGump>(CGumpManager::GetModalGump())->textBuffer);
               })
            .Within(40);
        exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());
    }
    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_FALSE(s.failed()) << s.Where();
    EXPECT_GT(seen.deleteWidth, 0) << "the delete button is drawn";
    EXPECT_GT(seen.deleteHeight, 0);
    EXPECT_TRUE(seen.deleteAsked) << "a click on it asks before deleting";
    EXPECT_TRUE(seen.listBackAfterCancel);
    EXPECT_FALSE(ShardSaw(0x83)) << "nothing was deleted";
    // Fatal because the next line indexes the first launch. Two are expected: the one that worked
    // and the one refused.
    ASSERT_EQ(seen.launches.size(), 2u);
    EXPECT_EQ(seen.launches[0], (std::vector<std::string>{"xdg-open", MainMenuPages::kRegistrationDefault}));
    EXPECT_EQ(seen.noBrowserBox, "Web browser not found!");
}

}  // namespace

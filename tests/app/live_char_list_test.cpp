// The character list's buttons as a user clicks them: the whole program on a generated install
// (SDL's dummy video driver) logs in to the loopback test shard through the window procedure.
// On the character list the delete button is drawn where it can be clicked and asks before
// deleting; the row's NEW button opens the registration page in the desktop's browser, and
// says so when no browser starts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_simple.h"
#include "login/char_select_gumps.h"
#include "login/login_state.h"
#include "login/main_menu_gump.h"
#include "login/server_list_gump.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "platform/process.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "testshard/test_shard.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(30);
constexpr int32_t kRegistrationArt = 5522;

qxtest::Point CentreOf(CGump* g) {
    return g ? qxtest::ScreenPointOfGump(g, g->width / 2, g->height / 2) : qxtest::Point{};
}

CButtonGump* ChildButtonWithArt(CGump* parent, int32_t art) {
    for (CGump* c = parent ? parent->firstChild : nullptr; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && c->artId == art) return static_cast<CButtonGump*>(c);
    return nullptr;
}

CGump* DeleteDialog() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->nameTag != nullptr && std::strstr(g->nameTag, "elete") != nullptr && g->visible) return g;
    return nullptr;
}

class LiveCharList : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        StartShard(TesterShard());
    }
    void TearDown() override {
        qxp::SetProcessLauncher(nullptr);
        ClientOnShard::TearDown();
    }
};

struct Seen {
    bool timedOut = false;
    std::string stoppedAt;
    int32_t deleteWidth = 0, deleteHeight = 0;
    bool deleteAsked = false;
    bool listBackAfterCancel = false;
    std::vector<std::vector<std::string>> launches;
    std::string noBrowserBox;
};

TEST_F(LiveCharList, DeleteAsksAndTheNewAccountButtonOpensTheRegistrationPage) {
    Seen seen;
    bool browserWorks = true;
    qxp::SetProcessLauncher([&](const std::vector<std::string>& argv) {
        seen.launches.push_back(argv);
        return browserWorks;
    });
    int exitCode = 0;
    {
        qxtest::ScopedEnv video("QX_VIDEO", "sdl");
        qxtest::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
        enum class Phase {
            TypeLogin,
            ChooseServer,
            PressDelete,
            WaitAsk,
            WaitList,
            PressNewAccount,
            PressAgain,
            WaitBox,
            Done
        } phase = Phase::TypeLogin;
        int pass = 0, waitFrom = 0, listPasses = 0;
        bool serverChosen = false;
        auto next = [&](Phase p) {
            phase = p;
            waitFrom = pass;
        };
        auto fail = [&](const char* why) {
            seen.stoppedAt = why;
            phase = Phase::Done;
            qxp::PostQuitMessage(1);
        };
        auto late = [&](int passes) { return pass > waitFrom + passes; };
        exitCode = RunProgram(kLimit, seen.timedOut, [&] {
            ++pass;
            CLoginGump* list = CLoginGump::Current();
            switch (phase) {
            case Phase::TypeLogin:
                if (pass < 5) return;
                qxtest::TypeAccountAndPassword("tester", "secret");
                qxtest::PostKey(qxp::VK_RETURN, u'\r');
                next(Phase::ChooseServer);
                return;
            case Phase::ChooseServer:
                std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a network wait
                if (CServerListGump* servers = CServerListGump::Current(); servers && !serverChosen) {
                    serverChosen = true;
                    servers->ChooseSelectedServer();
                    return;
                }
                if (list == nullptr || !list->visible || LoginScreens::WaitingBoxOpen()) return;
                if (++listPasses < 3) return;  // the list has been drawn
                next(Phase::PressDelete);
                return;
            case Phase::PressDelete:
                if (list->deleteButton == nullptr) return fail("no delete button");
                seen.deleteWidth = list->deleteButton->width;
                seen.deleteHeight = list->deleteButton->height;
                qxtest::Click(CentreOf(list->deleteButton));
                next(Phase::WaitAsk);
                return;
            case Phase::WaitAsk: {
                CGump* ask = DeleteDialog();
                if (ask == nullptr) return late(40) ? fail("no delete question") : void();
                seen.deleteAsked = true;
                // The question's Cancel (its right button) leaves the list as it was.
                CButtonGump* cancel = nullptr;
                for (CGump* c = ask->firstChild; c != nullptr; c = c->nextSibling)
                    if (c->IsButtonGump() && (cancel == nullptr || c->x > cancel->x))
                        cancel = static_cast<CButtonGump*>(c);
                if (cancel == nullptr) return fail("no cancel on the question");
                qxtest::Click(CentreOf(cancel));
                next(Phase::WaitList);
                return;
            }
            case Phase::WaitList:
                if (DeleteDialog() != nullptr || list == nullptr || !list->visible)
                    return late(40) ? fail("the list did not come back") : void();
                seen.listBackAfterCancel = true;
                next(Phase::PressNewAccount);
                return;
            case Phase::PressNewAccount: {
                CButtonGump* newAccount = ChildButtonWithArt(list, kRegistrationArt);
                if (newAccount == nullptr) return fail("no new-account button on the list");
                qxtest::Click(CentreOf(newAccount));
                next(Phase::PressAgain);
                return;
            }
            case Phase::PressAgain:
                if (seen.launches.empty()) return late(40) ? fail("no browser started") : void();
                browserWorks = false;
                qxtest::Click(CentreOf(ChildButtonWithArt(list, kRegistrationArt)));
                next(Phase::WaitBox);
                return;
            case Phase::WaitBox: {
                CGump* modal = CGumpManager::GetModalGump();
                if (modal == nullptr || !modal->IsWaitingGump()) return late(40) ? fail("no box") : void();
                seen.noBrowserBox = reinterpret_cast<const char*>(static_cast<CWaitingGump*>(modal)->textBuffer);
                next(Phase::Done);
                qxp::PostQuitMessage(0);
                return;
            }
            case Phase::Done: return;
            }
        });
    }
    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(seen.stoppedAt, "");
    EXPECT_GT(seen.deleteWidth, 0) << "the delete button is drawn";
    EXPECT_GT(seen.deleteHeight, 0);
    EXPECT_TRUE(seen.deleteAsked) << "a click on it asks before deleting";
    EXPECT_TRUE(seen.listBackAfterCancel);
    EXPECT_FALSE(ShardSaw(0x83)) << "nothing was deleted";
    ASSERT_EQ(seen.launches.size(), 2u);
    EXPECT_EQ(seen.launches[0], (std::vector<std::string>{"xdg-open", MainMenuPages::kRegistrationDefault}));
    EXPECT_EQ(seen.noBrowserBox, "Web browser not found!");
}

}  // namespace

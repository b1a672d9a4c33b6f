// A game-room client as the running program is one: the room identifier lies in the settings
// store, the whole program starts on a generated install (SDL's dummy video driver), logs in to
// the loopback test shard through the window procedure, and the shard's accounting service logs
// what the session reports until the program quits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/app.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "login/acct_login_gump.h"
#include "login/igr_sessions.h"
#include "login/login_gumps.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "platform/settings_store.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_igr.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);
constexpr uint32_t kIntervalSeconds = 1;

size_t CountOf(const std::vector<std::string>& v, const char* what) {
    return static_cast<size_t>(std::count(v.begin(), v.end(), what));
}

class LiveIGR : public qxtest::ClientOnShard {};

TEST_F(LiveIGR, AStoredRoomLogsInWith0xCFAndReportsItsSessionUntilQuit) {
    testshard::ShardOptions options = TesterShard();
    options.igrInterval = kIntervalSeconds;
    StartShard(options);
    ASSERT_TRUE(qxp::SettingsStore::Set("noid", "ROOM-7"));
    ASSERT_TRUE(qxp::SettingsStore::Set("nourl", "http://room.example/"));

    qxtest::DummySdlVideo video;
    qxtest::LoginChoices choices;
    qxtest::Scenario s;
    bool emptyFields = false, accountFocused = false;
    uint32_t startTick = 0, quitTick = 0;
    bool timedOut = false;
    s.Step("type the login",
           qxtest::Passes(5) && qxtest::Until("the login panel", [] { return LoginGumps::AcctLogin() != nullptr; }),
           [&] {
               CAcctLoginGump* panel = LoginGumps::AcctLogin();
               // The room's client keeps no account: the fields are empty and the account comes first.
               emptyFields = panel->accountField && panel->passwordField && panel->accountField->GetText()[0] == 0 &&
                             panel->passwordField->GetText()[0] == 0;
               accountFocused = CGumpManager::GetFocusGump() == panel->accountField;
               qxtest::Type("tester");
               qxtest::PostKey(qxp::VK_TAB, u'\t');
               qxtest::Type("secret");
               qxtest::PostKey(qxp::VK_RETURN, u'\r');
           });
    s.Step("three heartbeats",
           qxtest::Network("the world and three heartbeats",
                           [&] {
                               if (choices.Drive()) return false;
                               const std::vector<std::string> commands = shard->igr()->Commands();
                               if (startTick == 0 && CountOf(commands, "IGRSTARTGAME") > 0)
                                   startTick = qxp::TickCount();
                               return CApp::session().inWorld && CountOf(commands, "IGRHEARTBEAT") >= 3;
                           }),
           [&] {
               // Quit as the window's close button asks.
               quitTick = qxp::TickCount();
               qxp::PostMessage(qxp::WM_CLOSE);
           });
    s.QuitWhenDone(false);
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(emptyFields);
    EXPECT_TRUE(accountFocused);
    EXPECT_TRUE(ShardSaw(0xCF));
    EXPECT_FALSE(ShardSaw(0x80));

    const std::vector<std::string> commands = shard->igr()->Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "IGRSTARTGAME");
    EXPECT_EQ(CountOf(commands, "IGRSTARTGAME"), 1u);
    // The quit waited for the end message.
    EXPECT_EQ(commands.back(), "IGRENDGAME");
    EXPECT_EQ(CountOf(commands, "IGRENDGAME"), 1u);
    // Heartbeats come one interval apart on the program's clock: never more than it allows.
    const size_t beats = CountOf(commands, "IGRHEARTBEAT");
    EXPECT_GE(beats, 3u);
    EXPECT_LE(beats, (quitTick - startTick) / (kIntervalSeconds * 1000) + 2);
    const std::string body = shard->igr()->Bodies().front();
    EXPECT_NE(body.find("username=tester"), std::string::npos) << body;
    EXPECT_NE(body.find("igrID=ROOM-7"), std::string::npos) << body;
    EXPECT_NE(body.find("contextID=" + std::string(testshard::IGRService::kContext)), std::string::npos) << body;
}

TEST_F(LiveIGR, WithoutAStoredRoomTheShardsRecordStartsNothing) {
    testshard::ShardOptions options = TesterShard();
    options.igrInterval = kIntervalSeconds;
    StartShard(options);
    qxtest::DummySdlVideo video;
    qxtest::Scenario s;
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld());
    // Whatever the shard sent at the login has been handled once the keep-alive sent after it is
    // back: the checks below cannot pass because its thread was held back.
    s.RoundTrip();
    s.Step("close the window", qxtest::Passes(39), [] { qxp::PostMessage(qxp::WM_CLOSE); });
    s.QuitWhenDone(false);
    bool timedOut = false;
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(ShardSaw(0x80));
    EXPECT_FALSE(ShardSaw(0xCF));
    EXPECT_TRUE(shard->igr()->Commands().empty());
    EXPECT_FALSE(IsIGREnabled());
}

}  // namespace

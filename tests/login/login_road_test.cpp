// The whole road against the loopback test shard: account login, server list, relay, game
// login, character list, play and the login confirmation, driven through the functions the
// login screens call, with the shard on its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/app.h"
#include "login_fixture.h"
#include "mkdata/world_layout.h"
#include "testshard/test_shard.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using logintest::LoginTest;

constexpr uint32_t kRoadLimitMs = 10000;

class LoginRoad : public LoginTest {
protected:
    void StartShard(const std::string& password = "secret") {
        testshard::ShardOptions o;
        o.account = "tester";
        o.password = password;
        o.character = "Tessa";
        o.startX = mkdata::world::kStartX;
        o.startY = mkdata::world::kStartY;
        shard = std::make_unique<testshard::TestShard>(o);
        ASSERT_TRUE(shard->Start());
        CApp::state().loginServers.push_back({"127.0.0.1", shard->loginPort(), true});
        CApp::state().loginServerIndex = 0;
        thread = std::thread([this] { shard->Run(stop, kRoadLimitMs * 2); });
    }
    void TearDown() override {
        stop = true;
        if (thread.joinable()) thread.join();
        shard.reset();
        LoginTest::TearDown();
    }
    // These screens run without windows: once the characters are listed, the first one is
    // played, as the player picks it on the selection screen.
    static void ChooseTheListedCharacter() {
        const LoginScreenStateValues& screens = LoginScreenState();
        if (screens.characterSelection && !screens.characters.empty() && !screens.box.open && !CApp::session().inWorld)
            LoginScreens::PlayCharacter(0);
    }

    // Polls the network until `done` holds or the limit passes (a network wait, bounded).
    bool PollUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRoadLimitMs);
        while (std::chrono::steady_clock::now() < end) {
            PollNetwork();
            ChooseTheListedCharacter();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool ShardSaw(uint8_t id, uint16_t sub = 0) {
        for (const auto& m : shard->Log())
            if (m.id == id && m.subCommand == sub) return true;
        return false;
    }
    void LogIn(const char* password) {
        LoginScreens::CreateMainMenu();
        LoginScreens::SetCredentials("tester", password);
        LoginScreens::ConnectToLoginServer();
    }

    std::unique_ptr<testshard::TestShard> shard;
    std::thread thread;
    std::atomic<bool> stop{false};
};

TEST_F(LoginRoad, AccountLoginReachesTheWorld) {
    StartShard();
    LogIn("secret");
    ASSERT_TRUE(PollUntil([&] { return CApp::session().inWorld && ShardSaw(0xBF, 15); }));
    const CApp::State& s = CApp::state();
    ASSERT_NE(CObjectManager::GetPlayer(), nullptr);
    EXPECT_EQ(CObjectManager::GetPlayer()->x, mkdata::world::kStartX);
    EXPECT_EQ(CObjectManager::GetPlayer()->y, mkdata::world::kStartY);
    EXPECT_STREQ(s.characterName, "Tessa");
    EXPECT_EQ(s.shardName, "QX Test Shard");
    EXPECT_FALSE(LoginScreenState().mainMenu);
    EXPECT_FALSE(LoginScreenState().box.open);
    EXPECT_TRUE(Net().mainConnection->gamePhase());

    // What the client said, in order: the login road, then the reports after 0x1B.
    std::vector<std::pair<bool, uint8_t>> road;
    std::vector<std::pair<uint8_t, uint16_t>> afterConfirm;
    bool played = false;
    for (const auto& m : shard->Log()) {
        if (m.note.find("secret") != std::string::npos) ADD_FAILURE() << "the password reached the log";
        if (m.id == 0x73) continue;  // keep-alives may come at any time
        if (played)
            afterConfirm.emplace_back(m.id, m.subCommand);
        else
            road.emplace_back(m.game, m.id);
        if (m.id == 0x5D) played = true;
    }
    EXPECT_EQ(road, (std::vector<std::pair<bool, uint8_t>>{
                        {false, 0x80}, {false, 0xA4}, {false, 0xA0}, {true, 0x91}, {true, 0x5D}}));
    EXPECT_EQ(afterConfirm, (std::vector<std::pair<uint8_t, uint16_t>>{
                                {0xA7, 0}, {0x34, 0}, {0xBD, 0}, {0xBF, 5}, {0xBF, 11}, {0xBF, 15}}));
}

TEST_F(LoginRoad, LosingTheGameConnectionReturnsToAFreshMainMenu) {
    StartShard();
    LogIn("secret");
    ASSERT_TRUE(PollUntil([&] { return CApp::session().inWorld; }));
    const uint32_t menus = LoginScreenState().mainMenusBuilt;
    shard->DropGameConnections();
    ASSERT_TRUE(PollUntil([&] { return LoginScreenState().mainMenu; }));
    EXPECT_FALSE(CApp::session().inWorld);
    EXPECT_EQ(LoginScreenState().mainMenusBuilt, menus + 1);
    EXPECT_EQ(LoginScreenState().box.text, "Connection lost");
    EXPECT_TRUE(Net().connections.Empty());
    // The next log-in starts from the beginning and gets in again.
    LoginScreens::CloseWaitingGump();
    LoginScreens::SetCredentials("tester", "secret");
    LoginScreens::ConnectToLoginServer();
    EXPECT_TRUE(PollUntil([&] { return CApp::session().inWorld; }));
}

TEST_F(LoginRoad, WrongPasswordIsRefusedAndTheMenuComesBack) {
    StartShard();
    LogIn("guess");
    ASSERT_TRUE(PollUntil([&] { return LoginScreenState().box.isMessageBox; }));
    EXPECT_EQ(LoginScreenState().box.text.rfind("Either the Account Name or Password", 0), 0u);
    EXPECT_FALSE(IsGameSocketOpen());
    const uint32_t menus = LoginScreenState().mainMenusBuilt;
    LoginScreens::CloseWaitingGump();
    EXPECT_EQ(LoginScreenState().mainMenusBuilt, menus + 1);
    EXPECT_TRUE(LoginScreenState().acctLoginVisible);
    for (const auto& m : shard->Log()) EXPECT_EQ(m.note.find("guess"), std::string::npos);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "support/journal_lines.h"
#include "gumps/mouse_manager.h"
#include "login_fixture.h"
#include "world/containers.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/static_draw.h"
#include "platform/host_lookup.h"
#include "platform/sockets.h"
#include "support/report_capture.h"
#include "world/targeting.h"

namespace {

using logintest::LoginTest;

// A loopback port nobody listens on: bound once, then closed, so a connect is refused at once.
uint16_t ClosedPort() {
    uint16_t port = 0;
    qxp::SocketHandle s = qxp::TcpListen(0x7F000001, 0, &port);
    qxp::SocketClose(s);
    return port;
}

class Connections : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        // The session operations below reach the application through its port: without it
        // each would do nothing and answer no, and the checks for "no" would pass for nothing.
        ASSERT_TRUE(AppPort::Installed());
    }
};

TEST_F(Connections, AllLoginServersUnreachableTriesEachOnceMoreThanTheirCount) {
    CApp::State& s = CApp::state();
    for (int i = 0; i < 3; ++i) s.loginServers.push_back({"127.0.0.1", ClosedPort(), true});
    s.loginServerIndex = 0;
    qxtest::ReportCapture reports;
    EXPECT_FALSE(CAppCore::CreateLoginConnection());
    EXPECT_EQ(reports.count("Function:ChooseServer: begin."), 4u);
    // Starting at a random entry and wrapping: the first entry tried is tried again last.
    std::vector<int> order;
    for (const auto& r : reports.reports()) {
        int index = -1;
        if (std::sscanf(r.text.c_str(), "ChooseServer: login server %d of 3.", &index) == 1) order.push_back(index);
    }
    ASSERT_EQ(order.size(), 4u);
    for (size_t i = 1; i < order.size(); ++i) EXPECT_EQ(order[i], (order[i - 1] + 1) % 3);
    EXPECT_TRUE(Net().connections.Empty());
}

TEST_F(Connections, NoLoginServerChoosesNothing) {
    EXPECT_FALSE(CAppCore::CreateLoginConnection());
    EXPECT_TRUE(CApp::session().quitPending);
    EXPECT_EQ(CApp::session().chosenLoginAddress, 0u);
}

// Host names with several addresses: "three.example" has three, "two.example" two.
std::vector<uint32_t> FakeResolver(const char* name) {
    const std::string host = name;
    if (host == "three.example") return {0x0A000001, 0x0A000002, 0x0A000003};
    if (host == "two.example") return {0x0B000001, 0x0B000002};
    return {};
}

// Each lookup takes the next address of the host's list, with one counter for every lookup:
// it starts over at the first address when it runs past the end of the list in hand.
TEST_F(Connections, HostEntriesWalkRoundTheirAddressesWithOneSharedCounter) {
    qxp::SetHostResolver(&FakeResolver);
    CApp::State& s = CApp::state();
    s.loginServers = {{"three.example", 2593, false}, {"two.example", 2594, false}, {"nowhere.example", 2595, false}};
    auto choose = [&](int32_t index) {
        s.loginServerIndex = index;
        CApp::ChooseServer(0);
        return CApp::session().chosenLoginAddress;
    };
    const std::vector<uint32_t> seen = {choose(0), choose(0), choose(0), choose(0), choose(1), choose(1), choose(0)};
    // three: 0, 1, 2, then round to 0; two (counter at 1): 1, then past its end to 0; three (counter 1): 1.
    const std::vector<uint32_t> expected = {0x0A000001, 0x0A000002, 0x0A000003, 0x0A000001,
                                            0x0B000002, 0x0B000001, 0x0A000002};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(CApp::session().chosenLoginPort, 2593);
    // A host that cannot be resolved chooses address and port 0.
    EXPECT_EQ(choose(2), 0u);
    EXPECT_EQ(CApp::session().chosenLoginPort, 0);
    qxp::SetHostResolver(nullptr);
}

TEST_F(Connections, DevelopmentServerIsChosenInsteadOfTheTable) {
    CApp::state().loginServers.push_back({"10.1.1.1", 2593, true});
    CApp::state().loginServerIndex = 0;
    Config().haveEditServer = true;
    Config().editServer = {"127.0.0.2", 2600, true};
    CApp::ChooseServer(0);
    EXPECT_EQ(CApp::session().chosenLoginAddress, 0x7F000002u);
    EXPECT_EQ(CApp::session().chosenLoginPort, 2600);
    EXPECT_EQ(Net().unencryptedAddress, 0x7F000002u);
}

TEST_F(Connections, LoginConnectionToAListeningServer) {
    uint16_t port = 0;
    qxp::SocketHandle listener = qxp::TcpListen(0x7F000001, 0, &port);
    CApp::state().loginServers.push_back({"127.0.0.1", port, true});
    ASSERT_TRUE(CAppCore::CreateLoginConnection());
    ASSERT_EQ(Net().connections.Size(), 1u);
    ShardConnection* r = Net().connections.First();
    EXPECT_EQ(r->connection, Net().mainConnection);
    EXPECT_EQ(Net().current, r);
    EXPECT_TRUE(r->shardName.empty());
    EXPECT_TRUE(Net().loginReplyPending);
    EXPECT_TRUE(CApp::session().loginConnection);
    EXPECT_TRUE(CAppCore::CreateLoginConnection());  // open already: nothing more
    EXPECT_EQ(Net().connections.Size(), 1u);
    qxp::SocketClose(listener);
}

TEST_F(Connections, OpeningAnOpenShardInAnotherCaseReportsIt) {
    qxtest::ScopedJournalFonts journal;
    Net().connections.Add("Northgate", Net().mainConnection);
    CApp::OpenShard("NORTHGATE", -1);
    EXPECT_EQ(Net().connections.Size(), 1u);
    EXPECT_TRUE(qxtest::JournalHas("You are already connected to that shard!"));
}

TEST_F(Connections, SwitchingShardsRestoresThePlayerAndAsksForThePlace) {
    qxtest::ScopedJournalFonts journal;
    std::snprintf(CApp::state().accountName, sizeof CApp::state().accountName, "acct");
    Net().connections.Add("Alder", Net().mainConnection);  // the main connection is always a record's
    auto* other = new CGameSock;
    ShardConnection* r = Net().connections.Add("Brook", other);
    r->savedSerial = 0x777;
    r->savedX = 100;
    r->savedY = 200;
    r->savedZ = static_cast<uint16_t>(-3);
    r->facet = 2;
    CApp::SwitchShard(r);
    EXPECT_EQ(Net().mainConnection, other);
    EXPECT_EQ(CApp::state().playerSerial, 0x777u);
    EXPECT_EQ(CApp::session().currentFacet, 2);
    EXPECT_EQ(CApp::session().windowTitle, "acct (Brook)");
    // The place is asked for at once as speech on the new main connection (plain form).
    std::string said;
    for (const auto& m : qxtest::QueuedMainConnectionMessages())
        if (m[0] == 0xAD)
            for (size_t i = 12; i + 1 < m.size() && (m[i] || m[i + 1]); i += 2) said += static_cast<char>(m[i + 1]);
    EXPECT_EQ(said, "=tp (100 200 -3)");
    EXPECT_TRUE(qxtest::JournalHas("Switching server!"));
}

TEST_F(Connections, LosingTheMainShardSwitchesToTheNextWithoutALossMessage) {
    CGameSock* main = Net().mainConnection;
    ShardConnection* first = Net().connections.Add("Alder", main);
    auto* other = new CGameSock;
    ShardConnection* second = Net().connections.Add("Brook", other);
    CApp::session().loginConnection = true;
    Net().current = first;
    main->OnClose("Exiting due to closed connection.");
    EXPECT_EQ(Net().mainConnection, other);
    EXPECT_EQ(Net().connections.First(), second);
    EXPECT_EQ(CApp::session().windowTitle, " (Brook)");
    EXPECT_FALSE(LoginScreenState().box.open);
}

TEST_F(Connections, LosingTheOnlyConnectionAfterTheLoginReturnsToAFreshMainMenu) {
    CGameSock* main = Net().mainConnection;
    ShardConnection* record = Net().connections.Add("Alder", main);
    CApp::session().loginConnection = true;
    CApp::session().inWorld = true;
    Net().current = record;
    main->OnClose("Exiting due to closed connection.");
    EXPECT_FALSE(CApp::session().inWorld);
    EXPECT_TRUE(CApp::session().loginScreens);
    EXPECT_TRUE(LoginScreenState().mainMenu);
    EXPECT_TRUE(LoginScreenState().acctLoginVisible);
    EXPECT_EQ(LoginScreenState().box.text, "Connection lost");
    EXPECT_TRUE(Net().connections.Empty());
    PollNetwork();  // the closed connection goes at the next poll; a fresh one stands ready
    ASSERT_NE(Net().mainConnection, nullptr);
    EXPECT_FALSE(Net().mainConnection->IsOpen());
}

TEST_F(Connections, FullServerIsReportedAndItsConnectionClosed) {
    qxtest::ScopedJournalFonts journal;
    ShardConnection* r = LoginRecord();
    r->shardName = "Crowded";
    CAppCore::ConnectGameServer(0, 2593);
    EXPECT_TRUE(qxtest::JournalHas("Crowded is full."));
}

TEST_F(Connections, UnreachableGameServerReturnsToTheMainMenuWhenDismissed) {
    LoginRecord();
    const uint16_t port = ClosedPort();
    CAppCore::ConnectGameServer(0x7F000001, port);
    const LoginBox& box = LoginScreenState().box;
    ASSERT_TRUE(box.open);
    EXPECT_EQ(box.onClose, BoxClose::DisconnectAll);
    EXPECT_FALSE(CApp::session().gameLoginSent);
    LoginScreens::CloseWaitingGump();
    EXPECT_TRUE(LoginScreenState().mainMenu);
    EXPECT_TRUE(Net().connections.Empty());
}

TEST_F(Connections, ClientInformationRaisesTheLoginCounter) {
    Config().clientLogin = 41;
    CApp::session().mapFileMask = 0x0203;
    uint8_t block[30];
    CAppCore::MakeClientInformation(block, 7);
    EXPECT_EQ(Config().clientLogin, 42);
    EXPECT_EQ(block[5], 0x03);
    EXPECT_EQ(block[6], 0x02);
    EXPECT_EQ(block[13], 42);
    EXPECT_EQ(block[14], 7);
    EXPECT_NE(ConfigText().find("ClientLogin=42"), std::string::npos);
}

// Every caller, the application's own code included, spells a session operation CAppCore::X; it
// reaches the application only while the port is installed, and with none it does nothing.
TEST_F(Connections, SessionOperationsReachTheApplicationOnlyThroughItsPort) {
    CAppCore::SetMainWindowTitle("first");
    EXPECT_EQ(CApp::session().windowTitle, "first");

    UninstallClientAppPort();
    EXPECT_FALSE(AppPort::Installed());
    CAppCore::SetMainWindowTitle("second");
    EXPECT_EQ(CApp::session().windowTitle, "first") << "no port: the call goes nowhere";
    Config().clientLogin = 41;
    uint8_t block[30];
    for (uint8_t& b : block) b = 0xAB;
    CAppCore::MakeClientInformation(block, 7);
    for (uint8_t b : block) EXPECT_EQ(b, 0) << "no port: an empty block, not stale bytes";
    EXPECT_EQ(Config().clientLogin, 41) << "no port: the login counter is left alone";

    InstallClientAppPort();
    EXPECT_TRUE(AppPort::Installed());
    CAppCore::SetMainWindowTitle("third");
    EXPECT_EQ(CApp::session().windowTitle, "third");
}

// ---- targeting and war mode -------------------------------------------------------------------

TEST_F(Connections, TextTargetOfKindOneSendsTheNameAndThePlace) {
    CApp::session().inWorld = true;  // the cursor requests hold in the world only
    CAppCore::TargetByText("goto", 1, 0);
    EXPECT_TRUE(Targeting::Active());
    EXPECT_EQ(MouseManager::GetRequestedCursor(), 19);
    ASSERT_NE(Targeting::Receiver(), nullptr);
    CDynamicObj picked(0x40000001, 0x0e00, 0);
    picked.x = 10;
    picked.y = 20;
    picked.z = -1;
    Targeting::Pick(&picked);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 0x12);
    EXPECT_EQ(sent[0][3], 39);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[0][4])), "goto 10 20 -1");
    EXPECT_FALSE(Targeting::Active());
    EXPECT_EQ(MouseManager::GetRequestedCursor(), 17);
}

TEST_F(Connections, TextTargetOfKindTwoOnAnItemSendsNothing) {
    CAppCore::TargetByText("kick", 2, 5);
    CDynamicObj item(0x40000001, 0x0e00, 0);
    CApp::OnTextTarget(&item);
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(Targeting::Active());
    CAppCore::TargetByText("", 0, 12);  // kind 0 sends at once, by number
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][3], 47);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[0][4])), "12");
}

TEST_F(Connections, WarModeWaitsForTheServer) {
    CObjectManager::startup();
    auto* player = new CPlayerMobile(0x1000, 400, 0);
    CObjectManager::SetPlayer(player);
    CApp::Session& s = CApp::session();
    AddCorpseLink(0x40000900, 0x2002, 3, 0);  // a dying mobile waits for its corpse
    SetGameAreaHighlight(0x40000123);         // an item under the game area's pointer
    CAppCore::SetWarMode(-1);
    EXPECT_EQ(CorpseLinks::Count(), 0) << "asking for war frees the marked mobiles";
    EXPECT_EQ(GameAreaHighlightSerial(), 0u) << "and ends the item's highlight";
    CAppCore::SetWarMode(-1);  // the flag has not changed yet: war again
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{0x72, 1, 4, 0, 0}));
    EXPECT_EQ(sent[1], (std::vector<uint8_t>{0x72, 1, 4, 0, 0}));
    CApp::ApplyWarMode(0);  // peace confirmed while war is pending
    EXPECT_EQ(s.pendingWarMode, 1);
    CApp::ApplyWarMode(1);
    EXPECT_EQ(s.pendingWarMode, -1);
    EXPECT_EQ(player->warMode, 1);
    player->dead = 1;
    CAppCore::SetWarMode(0);
    sent = Sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[2], (std::vector<uint8_t>{0x2C, 0}));
    EXPECT_EQ(sent[3][0], 0x72);
    CObjectManager::SetPlayer(nullptr);
    delete player;
    CObjectManager::shutdown();
}

TEST_F(Connections, CipherDirectivesComeFromTheMainFileOnly) {
    const ConfigDirective* d = FindDirective("cipherstep1");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->scope, DirectiveScope::LocalOnly);
    EXPECT_FALSE(ApplyDirective(*d, "0x1234", ConfigSource::ServerCopy, true));
    EXPECT_FALSE(ApplyDirective(*d, "0x1234", ConfigSource::CharacterCopy, true));
    EXPECT_EQ(GetCipherConstants().step1, DefaultCipherConstants().step1);
    EXPECT_TRUE(ApplyDirective(*d, "0x1234", ConfigSource::MainFile, false));
    EXPECT_EQ(GetCipherConstants().step1, 0x1234u);
    qxtest::ReportCapture reports;
    ApplyDirective(*FindDirective("CipherLoginMix"), "many", ConfigSource::MainFile, false);
    EXPECT_TRUE(reports.contains("'CipherLoginMix' needs a 32-bit number"));
    EXPECT_EQ(GetCipherConstants().loginMix, DefaultCipherConstants().loginMix);
}

}  // namespace

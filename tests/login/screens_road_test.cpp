// The login road against the loopback test shard with the server list and the character
// selection screens on the gump layer, driven by mouse presses as a user would: the second shard,
// the second character, and a delete with its confirmation.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "support/control_fixture.h"
#include "app/app.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "login/char_select_gumps.h"
#include "login/choice_gumps.h"
#include "login/igr_sessions.h"
#include "platform/settings_store.h"
#include "login/login_gumps.h"
#include "gumps/gump_simple.h"
#include "login/ping_monitor.h"
#include "login/server_list_gump.h"
#include "login_fixture.h"
#include "mkdata/world_layout.h"
#include "support/fake_clock.h"
#include "testshard/test_shard.h"
#include "graphics/gump_art.h"

namespace {

// Bounds each wait in milliseconds of real time. The fixture hands its shard twice this, so one
// wait that runs out fails its test while the shard may still be running.
constexpr uint32_t kLimitMs = 10000;

// The shard runs on its own thread, while the client runs on the test's thread and moves only when
// a test polls the network or sends a mouse event. What a press changes locally can therefore be
// checked at once, but what the shard must answer needs PollUntil.
class ScreensRoad : public logintest::LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        layer = std::make_unique<gumptest::ControlLayer>();
        gumptest::MakeBackBuffer(640, 480, 0);
        auto put = [&](int32_t first, int32_t last, int32_t w, int32_t h) {
            // Both ends of a range get art, so 3500 to 3508 fills nine ids.
            for (int32_t id = first; id <= last; ++id) layer->PutArt(id, w, h, 0x2108);
        };
        put(3500, 3508, 10, 10);
        put(2600, 2608, 10, 10);
        put(5530, 5542, 20, 20);
        put(5608, 5610, 20, 20);
        put(1417, 1417, 20, 20);
        put(2360, 2371, 12, 12);

        testshard::ShardOptions o;
        o.startX = mkdata::world::kStartX;
        o.startY = mkdata::world::kStartY;
        // Runs before the shard is built from the options, so a derived fixture can still change
        // them.
        Configure(o);
        shard = std::make_unique<testshard::TestShard>(o);
        // A failed start leaves SetUp here with no thread running, and TearDown still runs; its
        // joinable check covers that case.
        ASSERT_TRUE(shard->Start());
        CApp::state().loginServers.push_back({"127.0.0.1", shard->loginPort(), true});
        CApp::state().loginServerIndex = 0;
        PingMonitorOptions p;
        // The options have to be in place before the server list opens, because the monitor is
        // already running while the list shows.
        p.probePort = shard->pingPort();
        p.localPort = 0;
        SetPingMonitorOptions(p);
        // The thread uses the fixture's shard and stop flag, so neither may go away before it is
        // joined.
        thread = std::thread([this] { shard->Run(stop, kLimitMs * 2); });
    }
    void TearDown() override {
        // The order matters: the flag lets Run end early, the join waits for it, and only then is
        // the shard destroyed. Without the flag the join could last until Run's own time limit.
        stop = true;
        if (thread.joinable()) thread.join();
        shard.reset();
        LoginScreens::CloseAllScreens();
        StopPingMonitor();
        // These options outlive the fixture, so the defaults go back in; otherwise a later test in
        // the same process would probe a port of a shard that is gone.
        SetPingMonitorOptions({});
        layer.reset();
        LoginTest::TearDown();
    }
    virtual void Configure(testshard::ShardOptions&) {}
    // Handles network traffic first and then tests the condition, so the client's handlers run
    // between two checks on this same thread. Running out of time gives false, which callers turn
    // into a failed assertion or a null screen.
    bool PollUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
        while (std::chrono::steady_clock::now() < end) {
            PollNetwork();
            if (done()) return true;
            // Gives the shard's thread time to answer instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Finds the first logged message with this id, so a later one with the same id stays hidden.
    // An empty result means no such message was logged, or one without a note.
    std::string NoteOf(uint8_t id) {
        for (const auto& m : shard->Log())
            if (m.id == id) return m.note;
        return {};
    }
    static void Press(int32_t x, int32_t y) {
        MouseManager::SetPosition(x, y);
        MouseManager::OnLButtonDown(x, y);
    }
    static void Release(int32_t x, int32_t y) { MouseManager::OnLButtonUp(x, y); }
    static void Click(int32_t x, int32_t y) {
        Press(x, y);
        Release(x, y);
    }
    // Takes a point in the gump's own coordinates. GumpToScreenCoords rewrites lx and ly in place,
    // so the call after it picks the two-argument overload with screen coordinates.
    static void Click(CGump* g, int32_t lx, int32_t ly) {
        g->GumpToScreenCoords(lx, ly);
        Click(lx, ly);
    }

    // Logs in and waits for the server list screen.
    CServerListGump* ReachServerList() {
        // The menu and the credentials come before the connection, which only starts the login;
        // the list appears later, while the network is polled.
        LoginScreens::CreateMainMenu();
        LoginScreens::SetCredentials("tester", "secret");
        LoginScreens::ConnectToLoginServer();
        if (!PollUntil([] { return CServerListGump::Current() != nullptr; })) return nullptr;
        return CServerListGump::Current();
    }
    // Chooses the shard of that name with a press on its row, as the list chooses: at the
    // next GUI tick.
    bool ChooseShard(CServerListGump* screen, const std::string& name) {
        CScrollChoiceGump* list = screen->List();
        for (size_t row = 0; row < screen->Rows().size(); ++row) {
            if (screen->Rows()[row].name != name) continue;
            // Aims a few pixels in from the left and at the middle of the row. With a row height
            // of 20, row 1 gives top + 20 + 10. No scroll position enters the sum, so the list
            // must stand at its top.
            int32_t x = list->rows.list.left + 4;
            int32_t y = list->rows.list.top + static_cast<int32_t>(row) * list->RowHeight() + list->RowHeight() / 2;
            list->GumpToScreenCoords(x, y);
            Press(x, y);
            // This is the tick that makes the choice, and the list screen is closed by the time
            // the function returns. The release therefore uses the coordinates already worked out
            // and touches neither screen nor list.
            MouseManager::Update();
            Release(x, y);
            return true;
        }
        return false;
    }
    // Null means that one of the steps failed: no list, no row of that name, or no selection
    // screen in time.
    CLoginGump* ReachCharacterSelection(const std::string& shardName) {
        CServerListGump* screen = ReachServerList();
        if (!screen || !ChooseShard(screen, shardName)) return nullptr;
        if (!PollUntil([] { return CLoginGump::Current() != nullptr; })) return nullptr;
        return CLoginGump::Current();
    }

    std::unique_ptr<gumptest::ControlLayer> layer;
    std::unique_ptr<testshard::TestShard> shard;
    // Must be joined before the fixture is destroyed, since destroying a joinable std::thread ends
    // the process.
    std::thread thread;
    // Written by the test's thread and read by the shard's, hence atomic.
    std::atomic<bool> stop{false};
};

TEST_F(ScreensRoad, SecondShardAndSecondCharacterThroughTheMouse) {
    CServerListGump* list = ReachServerList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Rows().size(), 3u);
    EXPECT_NE(GetPingMonitor(), nullptr) << "the servers are measured while the list shows";
    ASSERT_TRUE(ChooseShard(list, "QX Second Shard"));
    // No network poll has happened since the press, so the list closes on the choice itself and
    // not on the shard's answer.
    EXPECT_EQ(CServerListGump::Current(), nullptr);
    EXPECT_EQ(GetPingMonitor(), nullptr) << "the monitor stops with the list";

    ASSERT_TRUE(PollUntil([] { return CLoginGump::Current() != nullptr; }));
    // The notes count from 0: the second shard is server 1, as the second character below is slot
    // 1.
    EXPECT_EQ(NoteOf(0xA0), "server 1");
    CLoginGump* selection = CLoginGump::Current();
    EXPECT_EQ(selection->Slots().Count(), 3);
    EXPECT_STREQ(selection->SlotControl(1)->GetText(), "Rowan");
    Click(selection->SlotControl(1), 140, 15);
    EXPECT_EQ(selection->Slots().Selected(), 1);
    // Screen coordinates of the button's corner, plus 4 to land inside its art.
    Click(610 + 4, 445 + 4);  // play

    ASSERT_TRUE(PollUntil([] { return CApp::session().inWorld; }));
    EXPECT_STREQ(CApp::state().characterName, "Rowan");
    EXPECT_EQ(CApp::state().shardName, "QX Second Shard");
    EXPECT_EQ(NoteOf(0x5D), "play 'Rowan' slot 1");
    EXPECT_EQ(CLoginGump::Current(), nullptr) << "entering the world closes the login screens";
}

TEST_F(ScreensRoad, DeleteACharacterAfterTheConfirmation) {
    CLoginGump* selection = ReachCharacterSelection("QX Test Shard");
    ASSERT_NE(selection, nullptr);
    Click(selection->SlotControl(1), 140, 15);
    // The delete button, then the dialog's Cancel: nothing is sent.
    int32_t cw = 0, ch = 0;
    // The delete button's place depends on this art's width. SetUp made it 10 wide, so the press
    // lands at 412, 354.
    GetGumpArtSize(2600, cw, ch);
    Click(cw + 398 + 4, 350 + 4);
    auto* dialog = GumpCast<CDeleteCharGump>(CGumpManager::GetFrontGump());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(selection->visible);
    Click(dialog->cancelButton, 3, 3);
    EXPECT_TRUE(selection->visible);
    EXPECT_TRUE(NoteOf(0x83).empty());

    // Again, confirmed this time.
    Click(cw + 398 + 4, 350 + 4);
    // The dialog is looked up afresh, because the earlier pointer belongs to the one that was
    // cancelled.
    dialog = GumpCast<CDeleteCharGump>(CGumpManager::GetFrontGump());
    ASSERT_NE(dialog, nullptr);
    Click(dialog->okButton, 3, 3);
    // The waiting box appears with the press and goes away once the shard's answer has been
    // handled, which is what the next line waits for.
    EXPECT_NE(selection->waitingBox, nullptr);
    ASSERT_TRUE(PollUntil([&] { return selection->waitingBox == nullptr; }));
    EXPECT_EQ(NoteOf(0x83), "delete slot 1 'Rowan'");
    // The shard leaves slot 1 empty, while the client's list closes the gap. Wren thus shows at
    // position 1 but keeps server slot 2, and the play message must carry the 2.
    EXPECT_TRUE(shard->Characters()[1].empty());
    EXPECT_TRUE(selection->visible);
    EXPECT_EQ(selection->Slots().Count(), 2);
    EXPECT_STREQ(selection->SlotControl(0)->GetText(), "Tessa");
    EXPECT_STREQ(selection->SlotControl(1)->GetText(), "Wren");
    EXPECT_FALSE(selection->SlotControl(2)->visible);

    // Wren (server slot 2) now plays from the second slot.
    Click(610 + 4, 445 + 4);
    ASSERT_TRUE(PollUntil([] { return CApp::session().inWorld; }));
    EXPECT_EQ(NoteOf(0x5D), "play 'Wren' slot 2");
}

TEST_F(ScreensRoad, AGameRoomMachineKeepsNeitherTheAccountNorThePassword) {
    // Keeps the settings written here inside the test's own install folder.
    qxp::SettingsStore::SetFolderOverride(install.str() + "/cfg");
    ResetIGRForTests();
    ASSERT_TRUE(qxp::SettingsStore::Set("noid", "ROOM-1"));
    // Has to follow the write of "noid", since this call is what picks the value up.
    ReadIGRRegistry();
    ASSERT_TRUE(IsIGREnabled());
    // An earlier account and a wish to keep the password are already on file, so the test shows
    // that the game room rule wins over both.
    install.write("qx.cfg", "AcctID=earlier\r\nRememberAcctPW=yes\r\n");
    LoginScreens::CreateMainMenu();
    LoginScreenState().rememberChoice = true;
    LoginScreens::SetCredentials("tester", "secret");
    LoginScreens::ConnectToLoginServer();
    ASSERT_TRUE(PollUntil([] { return CServerListGump::Current() != nullptr; }));
    const std::string cfg = ConfigText();
    EXPECT_NE(cfg.find("AcctID=earlier\r\n"), std::string::npos) << "the account name typed is not written";
    EXPECT_EQ(cfg.find("tester"), std::string::npos);
    EXPECT_NE(cfg.find("AcctPassword=\r\n"), std::string::npos) << cfg;
    ResetIGRForTests();
    qxp::SettingsStore::SetFolderOverride("");
}

// The shard refuses to play the second character (Rowan, slot 1): it no longer knows it, or the
// game server cannot take the client.
class RefusedPlay : public ScreensRoad, public ::testing::WithParamInterface<uint8_t> {
protected:
    // The reason comes from the suite's parameter, so each value gets a shard of its own.
    void Configure(testshard::ShardOptions& o) override {
        o.playRefusedSlot = 1;
        o.playRefusalReason = GetParam();
    }
};

TEST_P(RefusedPlay, TheBoxBelongsToTheListAndTheListShowsWhatTheShardKnows) {
    // The road's boxes as the running client shows them.
    LoginGumps::Install();
    // The destructor also runs when a failed ASSERT leaves the test early.
    struct Uninstall {
        ~Uninstall() { LoginGumps::Uninstall(); }
    } uninstall;
    CLoginGump* selection = ReachCharacterSelection("QX Test Shard");
    ASSERT_NE(selection, nullptr);
    ASSERT_EQ(selection->Slots().Count(), 3);
    Click(selection->SlotControl(1), 140, 15);
    Click(610 + 4, 445 + 4);  // play
    // "Entering ..." shows at once; the refusal's box replaces it when the shard answers.
    ASSERT_TRUE(PollUntil([] { return LoginScreenState().box.open && LoginScreenState().box.isMessageBox; }));
    EXPECT_EQ(NoteOf(0x5D), "play 'Rowan' slot 1");
    auto* box = GumpCast<CWaitingGump>(CGumpManager::GetModalGump());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->ownerGump, selection);
    // Reason 1 drops Rowan from the list, going from three entries to two; reason 3 leaves all
    // three in place.
    if (GetParam() == 1) {
        // The character is gone from the visible list, and the selection moved one up.
        EXPECT_EQ(selection->Slots().Count(), 2);
        EXPECT_STREQ(selection->SlotControl(0)->GetText(), "Tessa");
        EXPECT_STREQ(selection->SlotControl(1)->GetText(), "Wren");
        EXPECT_FALSE(selection->SlotControl(2)->visible);
        EXPECT_EQ(selection->Slots().Selected(), 0);
    } else {
        EXPECT_EQ(selection->Slots().Count(), 3);
    }
    // The box's button: the list is there again to choose another character.
    ASSERT_NE(box->button, nullptr);
    Click(box->button, 3, 3);
    EXPECT_EQ(CGumpManager::GetModalGump(), nullptr);
    EXPECT_EQ(CLoginGump::Current(), selection);
    EXPECT_TRUE(selection->visible);
}

INSTANTIATE_TEST_SUITE_P(GoneOrNotAttached, RefusedPlay, ::testing::Values(uint8_t{1}, uint8_t{3}));

TEST(TestShardPings, ProbesAreEchoedAndMeasured) {
    // The assertions that can leave the test come before the thread starts, so none of them can
    // skip the join.
    testshard::TestShard shard(testshard::ShardOptions{});
    ASSERT_TRUE(shard.Start());
    ASSERT_NE(shard.pingPort(), 0);
    std::atomic<bool> stop{false};
    std::thread t([&] { shard.Run(stop, kLimitMs); });

    qxtest::FakeClock clock;
    PingMonitorOptions o;
    o.probePort = shard.pingPort();
    o.localPort = 0;
    // Rounds run only inside Poll on this thread, so fake time decides when a probe goes out.
    o.rounds = PingMonitorOptions::Rounds::CallerPolls;
    CPingMonitor monitor(o);
    monitor.AddTarget(0x7F000001);
    clock.advance(5001);
    monitor.Poll();  // the probe leaves
    clock.advance(25);
    const PingTarget* target = monitor.GetTarget(0);
    // This limit uses real time while the fake clock stands still. The echo is therefore measured
    // at exactly 25 ms, and no second probe falls due however long the loop runs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
    while (target->received.load() == 0 && std::chrono::steady_clock::now() < end) {
        monitor.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the echo on loopback, not a timer
    }
    stop = true;
    t.join();
    EXPECT_EQ(target->sent.load(), 1u);
    EXPECT_EQ(target->received.load(), 1u);
    EXPECT_EQ(target->mean.load(), 25u);
    EXPECT_GE(shard.echoes(), 1u);
}

}  // namespace

/*
 * Builds server messages, hands them to the login handlers and checks what they leave behind: the
 * login box and screens, the connection records, the server, city and character lists, and the
 * messages queued for sending. Each test begins with a login connection waiting for its answer
 * behind an open box. Some tests call a handler directly with the form from data(), others inject
 * the form from wire() into the socket so that the dispatcher picks the handler. This state is
 * global, so a test that sends several messages must allow for what the earlier ones left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include "app/app.h"
#include "login_fixture.h"
#include "app/handlers/login_handlers.h"
#include "app/handlers/session_handlers.h"
#include "support/gump_fixture.h"
#include "login/char_select_gumps.h"
#include "world/body_tables.h"
#include "support/report_capture.h"
#include "support/temp_install.h"
#include "login/igr_sessions.h"
#include "platform/settings_store.h"

namespace {

using logintest::LoginTest;
using logintest::Msg;

class LoginHandlers : public LoginTest {
protected:
    // The base runs first because it resets the screens and makes the main connection that
    // LoginRecord then puts in a record. The account login is hidden last, so a test can see when
    // a handler shows it again.
    void SetUp() override {
        LoginTest::SetUp();
        LoginScreens::CreateMainMenu();
        LoginRecord();
        LoginScreens::OpenWaitingBox("Verifying Account... ", BoxOwner::AcctLogin);
        LoginScreens::SetAcctLoginVisible(false);
    }
};

// ---- 0x82 -----------------------------------------------------------------------------------

struct RefusalCase {
    uint8_t reason;
    const char* textStart;  // null: no box, straight back to a fresh main menu
    bool closeDisconnects;  // closing the box goes back to a fresh main menu
};

class LoginRefusal : public LoginHandlers, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LoginRefusal, ShowsTheReasonAndClosesTheConnection) {
    const RefusalCase c = GetParam();
    // SetUp has already built one main menu, so the checks compare with this count and not with
    // zero.
    const uint32_t menus = LoginScreenState().mainMenusBuilt;
    CApp::session().gameLoginSent = true;
    qxtest::ReportCapture reports;
    Msg m(0x82);
    m.u8(c.reason);
    HandleLoginRefused(m.data());

    // The login connection is given up in every case.
    EXPECT_FALSE(Net().loginReplyPending);
    EXPECT_FALSE(CApp::session().gameLoginSent);
    EXPECT_TRUE(Net().connections.Empty());
    EXPECT_FALSE(IsGameSocketOpen());
    const LoginBox& box = LoginScreenState().box;
    // Only reason 254 has no text. The handler goes straight to the new menu, so there is no box
    // to close and closeDisconnects is not read.
    if (!c.textStart) {
        EXPECT_FALSE(box.open);
        EXPECT_EQ(LoginScreenState().mainMenusBuilt, menus + 1);
        EXPECT_TRUE(LoginScreenState().acctLoginVisible);
        return;
    }
    ASSERT_TRUE(box.open);
    EXPECT_TRUE(box.isMessageBox);
    // rfind with position 0 looks only at the start of the text, so 0 means that it begins with
    // textStart, and the rest may vary.
    EXPECT_EQ(box.text.rfind(c.textStart, 0), 0u) << box.text;
    EXPECT_EQ(box.owner, BoxOwner::AcctLogin);
    // The room mode is expected to be off here, hence the 0 in the log line; the test after the
    // table covers the 1.
    if (c.reason >= 5 && c.reason <= 7) {
        EXPECT_TRUE(
            reports.contains("QXIGR: IGR acct login fail reason " + std::to_string(c.reason) + ".  IsIGREnabled(0)"));
    }
    // Dismissing the box: a fresh main menu, or the same account login gump for the player to
    // try again.
    LoginScreens::CloseWaitingGump();
    EXPECT_FALSE(LoginScreenState().box.open);
    EXPECT_EQ(LoginScreenState().mainMenusBuilt, c.closeDisconnects ? menus + 1 : menus);
    EXPECT_TRUE(LoginScreenState().acctLoginVisible);
}

// Reasons 1, 2, 3, 5, 6 and 7 leave the player on the same account login; 0, 4, 8, 253 and 255
// build a new menu when the box closes. Reasons 8, 253 and 255 share the text of 4.
INSTANTIATE_TEST_SUITE_P(
    EveryReason, LoginRefusal,
    ::testing::Values(RefusalCase{0, "Either the Account Name or Password you provided were incorrect.", true},
                      RefusalCase{1, "Someone is already using this account.", false},
                      RefusalCase{2, "Your account has been blocked. Please visit https://", false},
                      RefusalCase{3, "Your account credentials are invalid.", false},
                      RefusalCase{4, "There is some problem communicating with Brenholt.", true},
                      RefusalCase{5, "The IGR concurrency limit has been met.", false},
                      RefusalCase{6, "The IGR time limit has been met.", false},
                      RefusalCase{7, "A general IGR authentication failure has occured.", false},
                      RefusalCase{8, "There is some problem communicating with Brenholt.", true},
                      RefusalCase{253, "There is some problem communicating with Brenholt.", true},
                      RefusalCase{254, nullptr, true},
                      RefusalCase{255, "There is some problem communicating with Brenholt.", true}));

TEST_F(LoginHandlers, AGameRoomRefusalLogsWhetherTheRoomModeIsOn) {
    // A second install, apart from the fixture's own, holds the settings, and the override must
    // point to it before Set writes there.
    qxtest::TempInstall settings;
    qxp::SettingsStore::SetFolderOverride(settings.str() + "/cfg");
    ResetIGRForTests();
    ASSERT_TRUE(qxp::SettingsStore::Set("noid", "ROOM-1"));
    ReadIGRRegistry();
    ASSERT_TRUE(IsIGREnabled());
    qxtest::ReportCapture reports;
    HandleLoginRefused(Msg(0x82).u8(6).data());
    EXPECT_TRUE(reports.contains("QXIGR: IGR acct login fail reason 6.  IsIGREnabled(1)"));
    // LoginTest resets neither the room mode nor the folder override, so a later refusal test
    // would log IsIGREnabled(1) if they stayed.
    ResetIGRForTests();
    qxp::SettingsStore::SetFolderOverride("");
}

TEST_F(LoginHandlers, RefusalThroughTheDispatcherClosesTheConnectionItCameOn) {
    CGameSock* sock = Net().mainConnection;
    sock->InjectReceived(Msg(0x82).u8(3).wire().data(), 2);
    sock->ProcessReceived();
    EXPECT_EQ(LoginScreenState().box.text.rfind("Your account credentials are invalid.", 0), 0u);
    EXPECT_TRUE(Net().connections.Empty());
}

// ---- 0xA8 -----------------------------------------------------------------------------------

TEST_F(LoginHandlers, ServerListWithNoServersSaysTheServersAreDown) {
    Msg m(0xA8);
    m.u8(7).u16(0);
    HandleServerList(m.data());
    const LoginBox& box = LoginScreenState().box;
    ASSERT_TRUE(box.open);
    EXPECT_EQ(box.text, "The Tessaly servers are currently down.  Please try again in a few moments.");
    EXPECT_EQ(box.owner, BoxOwner::AcctLogin);
    EXPECT_FALSE(LoginScreenState().acctLoginVisible);
    EXPECT_FALSE(Net().loginReplyPending);
    EXPECT_TRUE(Net().connections.Empty());
    // The key is taken and written to the configuration file even though the list is empty.
    EXPECT_EQ(CApp::session().nextLoginKey, 7);
    EXPECT_NE(ConfigText().find("NextLoginKey=7"), std::string::npos);
    // Closing the box shows the account login again, ready for the next try.
    LoginScreens::CloseWaitingGump();
    EXPECT_TRUE(LoginScreenState().acctLoginVisible);
}

// A login server's answer that arrives on the game connection in the world ends the session
// visibly: a fresh main menu with a box saying why, never a closed connection under a frozen
// world.
TEST_F(LoginHandlers, LoginAnswersInTheWorldEndTheSessionWithABox) {
    struct Case {
        const char* what;
        std::vector<uint8_t> message;
        const char* box;
    };
    const Case cases[] = {
        {"server list without servers", Msg(0xA8).u8(7).u16(0).wire(), "Connection lost"},
        {"refusal", Msg(0x82).u8(3).wire(), "Your account credentials are invalid."},
        {"refusal without a text", Msg(0x82).u8(254).wire(), "Connection lost"},
    };
    for (const Case& c : cases) {
        // The cases run on the same globals, so the box and menu of the case before must go, or
        // they would pass for this one's.
        ResetLoginScreenState();
        CApp::Session& s = CApp::session();
        s.inWorld = true;
        s.loginConnection = true;
        s.gameLoginSent = true;
        s.loginScreens = false;
        const uint32_t menus = LoginScreenState().mainMenusBuilt;
        CGameSock* sock = Net().mainConnection;
        ASSERT_NE(sock, nullptr) << c.what;
        // The dispatcher needs wire(), which writes the length of a variable-length message high
        // byte first; data() writes it in host order.
        sock->InjectReceived(c.message.data(), c.message.size());
        sock->ProcessReceived();
        EXPECT_FALSE(s.inWorld) << c.what;
        EXPECT_TRUE(s.loginScreens) << c.what;
        EXPECT_TRUE(LoginScreenState().mainMenu) << c.what;
        EXPECT_GT(LoginScreenState().mainMenusBuilt, menus) << c.what;
        const LoginBox& box = LoginScreenState().box;
        EXPECT_TRUE(box.open) << c.what;
        EXPECT_EQ(box.text.rfind(c.box, 0), 0u) << c.what << ": " << box.text;
        // A fresh, unconnected main connection waits for the next log-in.
        ASSERT_NE(Net().mainConnection, nullptr) << c.what;
        EXPECT_FALSE(Net().mainConnection->IsOpen()) << c.what;
    }
}

TEST_F(LoginHandlers, ServerListIsStoredAndTheFirstServerChosen) {
    // A server entry takes 40 bytes: id 2, name 32, percent full 1, time zone 1, address 4.
    Msg m(0xA8);
    m.u8(9).u16(0x0302);                          // only the low byte counts: 2 servers
    m.u16(0x11).text("", 32).u8(0).u8(0).u32(0);  // an empty name leaves its slot unset
    // The zone -5 is sent as 0xFB and must be read back as signed, not as 251.
    m.u16(0x22).text("A Rather Long Shard Name", 32).u8(40).u8(static_cast<uint8_t>(-5)).u8(4).u8(3).u8(2).u8(10);
    HandleServerList(m.data());
    const ServerListValues& list = ServerList();
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_FALSE(list.entries[0].present);
    const ServerListEntry& e = list.entries[1];
    EXPECT_TRUE(e.present);
    EXPECT_EQ(e.id, 0x22);
    EXPECT_EQ(e.name, "A Rather Long S");  // 15 characters kept
    EXPECT_EQ(e.percentFull, 40);
    EXPECT_EQ(e.timeZone, -5);
    EXPECT_EQ(e.address, 0x0A020304u);  // the last byte is the first octet
    // The machine is reported first (nothing was stored yet). Without the gump layer no
    // server list screen opens, and the first server is chosen at once.
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][0], 0xA4);
    EXPECT_EQ(sent[0].size(), 149u);
    // The choice carries an id, not a row: slot 0 is unset, so the first server present is 0x0022,
    // high byte first.
    EXPECT_EQ(sent[1], (std::vector<uint8_t>{0xA0, 0x00, 0x22}));
    // An unchanged machine is not reported again.
    HandleServerList(m.data());
    // The queue is not emptied between the calls, so the first two ids are those of the first
    // list, and only the last 0xA0 is new.
    EXPECT_EQ(SentIds(), (std::vector<uint8_t>{0xA4, 0xA0, 0xA0}));
    EXPECT_EQ(CApp::state().shardName, "A Rather Long S");
    EXPECT_EQ(Net().connections.First()->shardName, "A Rather Long S");
    EXPECT_EQ(LoginScreenState().box.text, "Connecting... ");
}

TEST_F(LoginHandlers, ServerListMeasuresEachTimeZoneFromTheListedZonesSide) {
    // The local zone comes from the machine's clock settings when the list arrives; the zone
    // counts hours west of the prime meridian, as the server's zones do.
    struct Case {
        const char* tz;  // the local zone as the system is told it
        int8_t zone;     // the listed server's
        uint8_t distance;
    };
    // The distance is the difference in hours less any whole day: -14 against 12 is 26 and gives
    // 2, -11 against 14 is 25 and gives 1. It is not the shorter way round: 13 stays 13 rather
    // than becoming 11.
    const Case cases[] = {
        {"QXT-14", -1, 13},  // local -14, listed -1: straight across, not the 11 hours round
        {"QXT-14", 0, 14},   // a listed zone of 0 goes round from its own side: 38 hours
        {"QXT-14", 12, 2},   // round the other side
        {"QXT5", 3, 2},     {"QXT5", -5, 10},
        {"QXT-11", 14, 1},  // more than a day apart: the way round is one hour, never below 0
        {"QXT11", -13, 0},  // a whole day apart is the same hour
    };
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv.
    const std::string savedTz = saved ? saved : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " zone " + std::to_string(c.zone));
        setenv("TZ", c.tz, 1);
        // Makes the C library take up the changed TZ; without it the local zone could stay that of
        // the case before.
        tzset();
        Msg m(0xA8);
        m.u8(9).u16(1);
        m.u16(0x22).text("Zone", 32).u8(0).u8(static_cast<uint8_t>(c.zone)).u8(1).u8(0).u8(0).u8(127);
        HandleServerList(m.data());
        ASSERT_EQ(ServerList().entries.size(), 1u);
        EXPECT_EQ(ServerList().entries[0].timeZoneDistance, c.distance);
    }
    // TZ belongs to the whole process, so tests that run later would otherwise work in the last
    // case's zone.
    if (saved)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(LoginHandlers, ServerListRunningPastItsEndIsDropped) {
    qxtest::ReportCapture reports;
    Msg m(0xA8);
    // Three servers are announced but only one entry of 40 bytes follows, where 120 are needed.
    m.u8(1).u16(3).u16(1).text("Only one", 32).u8(0).u8(0).u32(0);
    HandleServerList(m.data());
    EXPECT_TRUE(reports.contains("HandleServerList: the server entries run past its end"));
    // The complete first entry is dropped too, and the login keeps waiting behind its box as if no
    // list had come.
    EXPECT_TRUE(ServerList().entries.empty());
    EXPECT_TRUE(Net().loginReplyPending);
    EXPECT_EQ(LoginScreenState().box.text, "Verifying Account... ");
}

// ---- 0x81 -----------------------------------------------------------------------------------

Msg ShardListWithCities(const std::vector<std::pair<std::string, std::string>>& cities, int badIndexAt = -1) {
    Msg m(0x81);
    m.u8(0).u8(3);
    m.zeros(5 * 60);
    m.u8(1).u8(4).text("Shard", 16);
    m.u8(static_cast<uint32_t>(cities.size()));
    // With badIndexAt at -1 each city carries its own position as index; a position passed there
    // gets 99 instead, which fits no entry. A city takes 63 bytes: index 1, two texts of 31.
    for (size_t i = 0; i < cities.size(); ++i)
        m.u8(static_cast<int>(i) == badIndexAt ? 99 : static_cast<uint32_t>(i))
            .text(cities[i].first, 31)
            .text(cities[i].second, 31);
    return m;
}

TEST_F(LoginHandlers, ShardListKeepsCityGroupsTogetherWhenShuffled) {
    const std::vector<std::pair<std::string, std::string>> cities = {
        {"Alder", "Gate"}, {"Alder", "Market"}, {"Brook", "Inn"}, {"Cress", "Dock"}, {"Cress", "Hall"}};
    std::set<std::string> orders;
    // Twelve shuffles are compared, because one alone could leave the order as it was. Three
    // groups, A-A, B and C-C, allow six orders.
    for (int run = 0; run < 12; ++run) {
        Msg m = ShardListWithCities(cities);
        HandleShardList(m.data());
        const auto& list = StartingCityList().cities;
        ASSERT_EQ(list.size(), 5u);
        std::string order;
        for (size_t i = 0; i < list.size(); ++i) {
            order += list[i].text.substr(0, 1);
            // Each entry keeps its own index.
            EXPECT_EQ(list[i].text, cities[list[i].index].first + ": " + cities[list[i].index].second);
        }
        // A-A and C-C stay together, each in its own order.
        const size_t a = order.find('A'), c = order.find('C');
        // Reading one past the last letter gives the null character, so a group split at the end
        // fails here without leaving the string.
        EXPECT_EQ(order[a + 1], 'A') << order;
        EXPECT_EQ(order[c + 1], 'C') << order;
        EXPECT_LT(list[a].index, list[a + 1].index);
        EXPECT_LT(list[c].index, list[c + 1].index);
        orders.insert(order);
    }
    EXPECT_GT(orders.size(), 1u);  // the groups do move
}

TEST_F(LoginHandlers, ShardListSkipsCitiesWhoseIndexIsNotTheirPosition) {
    qxtest::ReportCapture reports;
    Msg m = ShardListWithCities({{"Alder", "Gate"}, {"Brook", "Inn"}, {"Cress", "Dock"}}, 1);
    HandleShardList(m.data());
    EXPECT_EQ(StartingCityList().cities.size(), 2u);
    EXPECT_TRUE(reports.contains("city entry 1 is malformed"));
}

TEST_F(LoginHandlers, ShardListWithATooLongCityCountIsDropped) {
    qxtest::ReportCapture reports;
    Msg m(0x81);
    // 200 cities are announced and not one entry follows, though they would need 200 times 63, or
    // 12600, bytes.
    m.u8(0).u8(3).zeros(5 * 60).u8(0).u8(200);
    HandleShardList(m.data());
    EXPECT_TRUE(reports.contains("HandleShardList: the city entries are out of bounds"));
    EXPECT_TRUE(StartingCityList().cities.empty());
}

// ---- 0x8C, 0xA9, 0x86, 0x85 -------------------------------------------------------------------

TEST_F(LoginHandlers, RelaySetsTheSeedAndConnectsOnTheNextPoll) {
    Msg m(0x8C);
    m.u32(0x7F000001).u16(2594).u32(0xCAFEF00D);
    HandleRelay(m.data());
    ShardConnection* r = Net().connections.First();
    EXPECT_EQ(Net().connectionSeed, 0xCAFEF00Du);
    // The handler only notes the target in the record; the connection itself is made by a later
    // poll. Here the address keeps the order it was sent in, unlike the server list's, which
    // arrives reversed.
    EXPECT_EQ(r->pendingConnect, 1);
    EXPECT_EQ(r->pendingAddress, 0x7F000001u);
    EXPECT_EQ(r->pendingPort, 2594);
}

Msg CharacterList(const std::vector<std::string>& names, uint32_t flags) {
    Msg m(0xA9);
    m.u8(static_cast<uint32_t>(names.size()));
    // Five slots are always written, a name and a password of 30 bytes each, whatever the count
    // before them says.
    for (size_t i = 0; i < 5; ++i) m.text(i < names.size() ? names[i] : "", 30).text("", 30);
    m.u8(1).u8(0).text("Alder", 31).text("Gate", 31);
    m.u32(flags);
    return m;
}

TEST_F(LoginHandlers, CharacterListAppliesTheFlagsAndTheScreenPlaysTheChosenCharacter) {
    gumptest::GumpLayer layer;
    gumptest::MakeBackBuffer(640, 480, 0);
    CApp::state().shardName = "Shard";
    Msg m = CharacterList({"", "Bryn", "Cal"}, 0x10 | 0x08);
    HandleCharacterList(m.data());
    EXPECT_EQ(CharacterListFlags().singleSlot, 1);
    EXPECT_EQ(CharacterListFlags().contextMenus, 1);
    EXPECT_EQ(CharacterSlotMaximum(), 1);
    ASSERT_EQ(LoginScreenState().characters.size(), 1u);  // one slot only
    // Slot 0 of the message is empty, so Bryn from slot 1 becomes the first row, and the single
    // slot leaves no room for Cal.
    EXPECT_EQ(LoginScreenState().characters[0].name, "Bryn");
    EXPECT_EQ(StartingCityList().cities.size(), 1u);
    // The screen lists the character and waits for the player's choice.
    CLoginGump* screen = CLoginGump::Current();
    ASSERT_NE(screen, nullptr);
    EXPECT_STREQ(screen->SlotControl(0)->GetText(), "Bryn");
    EXPECT_TRUE(Sent().empty()) << "nobody chose a character yet";
    screen->PlayCharacter();  // the play button
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 73u);
    EXPECT_EQ(sent[0][0], 0x5D);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[0][5])), "Bryn");
    EXPECT_EQ(sent[0][68], 1);  // the slot of the server's list
    EXPECT_STREQ(CApp::state().characterName, "Bryn");
    EXPECT_EQ(LoginScreenState().box.text, "Entering Caldmere...");
    EXPECT_EQ(Config().clientLogin, 1);
}

TEST_F(LoginHandlers, WithoutWindowsNoCharacterIsPlayedUnasked) {
    qxtest::ReportCapture reports;
    const std::string before = CApp::state().characterName;
    HandleCharacterList(CharacterList({"", "Bryn"}, 0).data());
    EXPECT_EQ(LoginScreenState().characters.size(), 1u);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(CApp::state().characterName, before);
    EXPECT_TRUE(reports.contains("no window layer to show 1 characters; nothing is played"));
}

TEST_F(LoginHandlers, AShardOpenedByNameTakesOverAnUnopenedMainConnectionWithoutLosingIt) {
    // The main connection is unopened and no record names it when the shard opened by name
    // answers.
    Net().connections.Destroy(Net().connections.First());
    CGameSock* spare = Net().mainConnection;
    ASSERT_NE(spare, nullptr);
    auto* sock = new CGameSock;
    sock->shardConnection = 1;
    ShardConnection* record = Net().connections.Add("Far Shard", sock);
    Net().current = record;
    HandleCharacterList(CharacterList({"", "Bryn"}, 0).data());
    EXPECT_EQ(Net().mainConnection, sock);
    const auto& doomed = Net().deferredDeletes;
    // Only the address of the old connection is looked up, so nothing is read through spare, whose
    // object may go at the next poll.
    EXPECT_NE(std::find(doomed.begin(), doomed.end(), spare), doomed.end())
        << "the replaced connection goes at the next poll";
    // There is no window layer here either, yet a shard opened by name takes the character without
    // a choice on a screen.
    EXPECT_STREQ(CApp::state().characterName, "Bryn");
}

TEST_F(LoginHandlers, CharacterListWithNoNamesStartsCharacterCreation) {
    Msg m = CharacterList({}, 0);
    HandleCharacterList(m.data());
    EXPECT_FALSE(LoginScreenState().characterSelection);
    EXPECT_TRUE(LoginScreenState().profession);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(LoginHandlers, CharacterListUpdateRefillsTheSelection) {
    gumptest::GumpLayer layer;
    gumptest::MakeBackBuffer(640, 480, 0);
    HandleCharacterList(CharacterList({"Old"}, 0).data());
    CLoginGump* screen = CLoginGump::Current();
    ASSERT_NE(screen, nullptr);
    ASSERT_STREQ(screen->SlotControl(0)->GetText(), "Old");
    Msg m(0x86);
    // The five slots fill 300 bytes: New in slot 0, an empty slot 1, Two in slot 2 and two empty
    // ones at the end.
    m.u8(2).text("New", 30).text("", 30).zeros(60).text("Two", 30).text("pw", 30).zeros(120);
    HandleCharacterListUpdate(m.data());
    ASSERT_EQ(LoginScreenState().characters.size(), 2u);
    EXPECT_EQ(LoginScreenState().characters[1].name, "Two");
    // Two is in row 1 but keeps its slot number 2 of the server's list; passwords are looked up by
    // that slot, not by row.
    EXPECT_EQ(LoginScreenState().characters[1].serverIndex, 2);
    EXPECT_EQ(CharacterSlots().passwords[2], "pw");
    // The screen shows the new list.
    ASSERT_EQ(CLoginGump::Current(), screen);
    // The same screen object is refilled, not rebuilt, so the pointer taken before the update
    // still holds.
    EXPECT_TRUE(screen->visible);
    EXPECT_STREQ(screen->SlotControl(0)->GetText(), "New");
    EXPECT_STREQ(screen->SlotControl(1)->GetText(), "Two");
    EXPECT_EQ(screen->Slots().Count(), 2);
}

TEST_F(LoginHandlers, DeleteRefusalTexts) {
    // Reasons 0 to 4 have a text each; 9 shows that a reason outside them gets the general text.
    const std::pair<uint8_t, const char*> cases[] = {
        {0, "That character password is invalid."},
        {1, "That character does not exist."},
        {2, "That character is being played right now."},
        {3,
         "That character is not old enough to delete. The character must be 7 days old before it can be "
         "deleted."},
        {4, "That character is currently queued for backup and cannot be deleted."},
        {9, "Couldn't carry out your request."},
    };
    Msg none(0x85);
    none.u8(0);
    // SetUp left a waiting box open; it must go, or the check that no box opens would fail.
    LoginScreens::DeleteWaitingBox();
    HandleDeleteRefused(none.data());  // nothing without a character selection
    EXPECT_FALSE(LoginScreenState().box.open);
    LoginScreenState().characterSelection = true;
    for (const auto& [reason, text] : cases) {
        Msg m(0x85);
        m.u8(reason);
        HandleDeleteRefused(m.data());
        EXPECT_EQ(LoginScreenState().box.text, text);
        EXPECT_EQ(LoginScreenState().box.owner, BoxOwner::CharacterSelection);
    }
}

}  // namespace

// ---- the feature word as the body tables read it ----------------------------------------------

TEST_F(LoginHandlers, TheFeatureWordOpensTheAnimationSetsTheInstallHas) {
    // The second animation set is in the install, the third is not.
    install.write("anim2.idx", std::string(12, '\0'));
    install.write("anim2.mul", std::string(4, '\0'));
    ResetFeatureFlags();
    struct Case {
        uint16_t word;  // as 0xB9 carries it (bit 15: the long form)
        bool second, third;
    };
    // With 0x08 the second set opens. 0x10 adds nothing, as the third set's files are absent, and
    // alone it opens none. In the short form, without bit 15, it is 0x02 that opens the second
    // set.
    for (const Case& c : {Case{0x8000 | 0x08, true, false}, Case{0x8000 | 0x18, true, false},
                          Case{0x8000 | 0x10, false, false}, Case{0x8000, false, false}, Case{0x0002, true, false}}) {
        Msg m(0xB9);
        m.u16(c.word);
        HandleFeatureFlags(m.data());
        EXPECT_EQ(IsFeatureAvailable(1), c.second) << std::hex << c.word;
        EXPECT_EQ(IsFeatureAvailable(2), c.third) << std::hex << c.word;
        EXPECT_FALSE(IsFeatureAvailable(3));
    }
    FeatureQuery::Uninstall();
}

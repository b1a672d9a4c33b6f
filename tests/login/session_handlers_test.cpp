/*
 * Feeds hand-built server messages to the session handlers and checks what they leave behind: the
 * session and its player, the login screens and their box, and the messages sent back. The fixture
 * starts each test at the main menu with a login connection on record, and the handlers then work
 * on process-wide state reached through CApp, Net and LoginScreenState. A test therefore sets that
 * state first, calls the handler directly with the message bytes, and reads the results at once;
 * no network polling is involved. Sent gives the client's replies in the order they went out, so
 * the checks depend on that order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/gump_fixture.h"
#include "graphics/back_buffer.h"

#include "app/app.h"
#include "support/journal_lines.h"
#include "login_fixture.h"
#include "net/session_builders.h"
#include "app/handlers/session_handlers.h"
#include "support/fake_clock.h"
#include "support/report_capture.h"
#include "world/object_manager.h"
#include "world/season_remap.h"
#include "world/objects.h"

namespace {

using logintest::LoginTest;
using logintest::Msg;

// Lays the fields out in the order the handler reads them. The height travels as 16 bits, so
// 0xFFFB is -5, and the graphic 0x4190 carries a high bit that the handler drops. The 7168 near
// the end comes back as a map bound.
Msg LoginConfirm(uint32_t serial = 0x1234, uint16_t x = 1496, uint16_t y = 1624) {
    Msg m(0x1B);
    m.u32(serial).u32(0).u16(0x4190).u16(x).u16(y).u16(0xFFFB).u8(2).u8(1).u32(0).u16(0).u16(0).u16(7168).u16(4096);
    m.zeros(6);
    return m;
}

class SessionHandlers : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        // The main menu has to be open, so that a test can see the login confirm close it.
        LoginScreens::CreateMainMenu();
        record = LoginRecord();
        record->shardName = "Shard";
        CApp::state().shardName = "Shard";
        Net().loginReplyPending = false;
    }
    // Fetched again for each test and not freed here.
    ShardConnection* record = nullptr;
};

TEST_F(SessionHandlers, LoginConfirmEntersTheWorldAndReportsInOrder) {
    qxtest::ScopedJournalFonts journal;
    // Opened so that the test can see the handler close it on entering the world.
    LoginScreens::OpenWaitingBox("Entering Caldmere...", BoxOwner::CharacterSelection);
    Msg m = LoginConfirm();
    HandleLoginConfirm(m.data());
    const CApp::State& s = CApp::state();
    EXPECT_TRUE(CApp::session().inWorld);
    EXPECT_FALSE(CApp::session().loginScreens);
    EXPECT_FALSE(LoginScreenState().box.open);
    EXPECT_FALSE(LoginScreenState().mainMenu);
    EXPECT_EQ(s.playerSerial, 0x1234u);
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->serial, 0x1234u);
    // 0x4190 without its 0x4000 bit.
    EXPECT_EQ(player->graphic, 0x0190);
    EXPECT_EQ(player->x, 1496);
    EXPECT_EQ(player->z, -5);
    EXPECT_EQ(player->strength, -1);
    EXPECT_FALSE(player->detached) << "the player is placed";
    EXPECT_EQ(CApp::session().currentFacet, 1);
    EXPECT_EQ(CApp::session().mapBounds[2], 7168);
    EXPECT_EQ(record->savedSerial, 0x1234u);
    EXPECT_EQ(record->savedY, 1624);
    EXPECT_EQ(Net().mainConnection->loginConfirmed, 1);
    EXPECT_TRUE(qxtest::JournalHas("Login confirm on Shard"));
    EXPECT_TRUE(qxtest::JournalHas("Welcome to Tessaly!"));

    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 6u);
    // Goes out only while tips are on; the next test turns them off and expects five messages,
    // starting with 0x34.
    EXPECT_EQ(sent[0][0], 0xA7);
    // The last four bytes are the player's serial, 0x1234, high byte first.
    EXPECT_EQ(sent[1], (std::vector<uint8_t>{0x34, 0xED, 0xED, 0xED, 0xED, 5, 0, 0, 0x12, 0x34}));
    EXPECT_EQ(sent[2][0], 0xBD);
    // The text starts after the id and two length bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[2][3])), "3.0.8Z");
    // The last eight bytes are the screen size as two 32-bit numbers: 0x280 is 640 and 0x1E0 is
    // 480. The 13 is the length of the whole message.
    EXPECT_EQ(sent[3], (std::vector<uint8_t>{0xBF, 0, 13, 0, 5, 0, 0, 2, 0x80, 0, 0, 1, 0xE0}));
    EXPECT_EQ(sent[4], (std::vector<uint8_t>{0xBF, 0, 9, 0, 11, 'e', 'n', 'u', 0}));
    EXPECT_EQ(sent[5][0], 0xBF);
    EXPECT_EQ(sent[5][4], 15);
    EXPECT_EQ(sent[5][5], 10);
}

TEST_F(SessionHandlers, LoginConfirmWithoutTipsAndAtAnotherScreenSize) {
    Config().showTips = 0;
    std::snprintf(Options().gamePlayWindowSize, sizeof Options().gamePlayWindowSize, "800x600");
    Msg m = LoginConfirm();
    HandleLoginConfirm(m.data());
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0][0], 0x34);
    // The size now follows the option: 0x0320 is 800 and 0x0258 is 600.
    EXPECT_EQ(sent[2], (std::vector<uint8_t>{0xBF, 0, 13, 0, 5, 0, 0, 0x03, 0x20, 0, 0, 0x02, 0x58}));
}

TEST_F(SessionHandlers, LoginConfirmOnAFurtherShardOnlyRemembersThePlace) {
    auto* other = new CGameSock;
    ShardConnection* second = Net().connections.Add("Second", other);
    // The confirm now arrives for a connection other than the main one. Only its record may
    // change: no world is entered and nothing is sent.
    Net().current = second;
    Msg m = LoginConfirm(0x99, 10, 20);
    HandleLoginConfirm(m.data());
    EXPECT_EQ(second->savedSerial, 0x99u);
    EXPECT_EQ(second->savedX, 10);
    EXPECT_FALSE(CApp::session().inWorld);
    EXPECT_TRUE(Sent().empty());
    // ShutdownNetwork frees the connections the records name.
}

// ---- 0x53 -----------------------------------------------------------------------------------

struct ErrorCase {
    uint8_t reason;
    // Whether the character selection is up when the error arrives. Reasons 0 and 1 choose their
    // text, owner and closing action by it.
    bool selection;
    const char* text;
    BoxOwner owner;
    // What happens when the user closes the box: it just goes away, or every connection is dropped
    // and a new main menu is built.
    BoxClose onClose;
};

class GameError : public SessionHandlers, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(GameError, ShowsItsTextAndNeverEndsTheProcess) {
    const ErrorCase c = GetParam();
    // The hook captures nothing, so its counter has to be static. It outlives one parameter's run
    // and is therefore set back to 0 each time.
    static int quits = 0;
    quits = 0;
    LoginScreens::QuitHook = [](int) { ++quits; };
    // Both screens are marked open for each reason, so the checks below show that any error closes
    // them.
    LoginScreenState().serverList = true;
    LoginScreenState().cityMap = true;
    if (c.selection) {
        LoginScreenState().characterSelection = true;
        LoginScreenState().characters = {{"One", 0}, {"Two", 1}};
        // Selects "Two", the entry that reason 1 must remove; "One" then stays as the only
        // character and the selection falls back to 0.
        LoginScreenState().selectedCharacter = 1;
    }
    Msg m(0x53);
    m.u8(c.reason);
    HandleGameError(m.data());
    const LoginBox& box = LoginScreenState().box;
    ASSERT_TRUE(box.open);
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.owner, c.owner);
    EXPECT_EQ(box.onClose, c.onClose);
    EXPECT_FALSE(LoginScreenState().serverList);
    EXPECT_FALSE(LoginScreenState().cityMap);
    EXPECT_EQ(quits, 0);
    if (c.reason == 1 && c.selection) {
        ASSERT_EQ(LoginScreenState().characters.size(), 1u);
        EXPECT_EQ(LoginScreenState().characters[0].name, "One");
        EXPECT_EQ(LoginScreenState().selectedCharacter, 0);
    }
    // Here the connections go as soon as the message is handled, before the user closes the box.
    if (c.reason == 5) {
        EXPECT_FALSE(CApp::session().loginConnection);
        EXPECT_TRUE(Net().connections.Empty());
    }
    if (c.onClose == BoxClose::DisconnectAll) {
        // The count is taken just before closing, so the difference of one comes from the close
        // itself.
        const uint32_t menus = LoginScreenState().mainMenusBuilt;
        LoginScreens::CloseWaitingGump();
        EXPECT_EQ(LoginScreenState().mainMenusBuilt, menus + 1);
        EXPECT_TRUE(Net().connections.Empty());
    }
}

// Shared by reasons 3, 4, 8 and 255. In the cases below the box belongs to the character selection
// when that is up and to the account login when it is not.
constexpr const char* kNoAttach =
    "The client could not attach to the game server. It must have been taken down, please wait a few minutes and "
    "try again.";

// Reasons 0 and 1 appear twice because the open screen changes their outcome: with the selection
// up the user stays connected, without it closing the box disconnects. Reason 7 names the
// selection as owner even though its case has none open.
INSTANTIATE_TEST_SUITE_P(
    EveryReason, GameError,
    ::testing::Values(
        ErrorCase{0, true, "Incorrect password.", BoxOwner::CharacterSelection, BoxClose::CloseOnly},
        ErrorCase{0, false, "You entered an incorrect password.  Closing...", BoxOwner::None, BoxClose::DisconnectAll},
        ErrorCase{1, true, "This character does not exist anymore.  You will have to recreate it.",
                  BoxOwner::CharacterSelection, BoxClose::CloseOnly},
        ErrorCase{1, false, "Character does not exist.\n Closing...", BoxOwner::None, BoxClose::DisconnectAll},
        ErrorCase{2, true, "This character already exists.\nPlaying...", BoxOwner::CharacterSelection,
                  BoxClose::CloseOnly},
        ErrorCase{3, true, kNoAttach, BoxOwner::CharacterSelection, BoxClose::CloseOnly},
        ErrorCase{4, false, kNoAttach, BoxOwner::AcctLogin, BoxClose::CloseOnly},
        ErrorCase{5, true,
                  "Another character from this account is currently online in this world.  You must either log in "
                  "as that character or wait for it to time out.",
                  BoxOwner::AcctLogin, BoxClose::DisconnectAll},
        ErrorCase{6, true,
                  "An error has occurred in the synchronization between the login servers and this world.  Please "
                  "close your client and try again.",
                  BoxOwner::CharacterSelection, BoxClose::CloseOnly},
        ErrorCase{7, false,
                  "You have been idle for too long.  If you do not do anything in the next minute, you will be "
                  "logged out.",
                  BoxOwner::CharacterSelection, BoxClose::CloseOnly},
        ErrorCase{8, true, kNoAttach, BoxOwner::CharacterSelection, BoxClose::CloseOnly},
        ErrorCase{255, false, kNoAttach, BoxOwner::AcctLogin, BoxClose::CloseOnly}));

// ---- feature word, season, logout -------------------------------------------------------------

TEST_F(SessionHandlers, FeatureWordForms) {
    EXPECT_EQ(GetFeatureFlags(), 1u);
    EXPECT_FALSE(HasFeature(0x02));
    EXPECT_FALSE(HasFeature(0x08));
    EXPECT_FALSE(HasFeature(0x10));
    // A word with the top bit set is stored as it stands without that bit, so 0x8005 gives 5.
    // Without it the two low bits are translated: bit 0 becomes 2 and bit 1 becomes 8, so 0x0003
    // gives 10.
    const std::pair<uint16_t, uint32_t> cases[] = {{0x8005, 5}, {0x0001, 2}, {0x0003, 10}, {0x0002, 8}};
    for (const auto& [word, stored] : cases) {
        Msg m(0xB9);
        m.u16(word);
        HandleFeatureFlags(m.data());
        EXPECT_EQ(GetFeatureFlags(), stored) << word;
    }
}

TEST_F(SessionHandlers, SkillChoiceFollowsTheFlags) {
    // Names are compared without regard to case, as "STEALTH" here and "stealth" below show.
    EXPECT_FALSE(IsSkillSelectableByName("STEALTH"));
    EXPECT_FALSE(IsSkillSelectableByName("Remove Trap"));
    EXPECT_TRUE(IsSkillSelectableByName("Archery"));
    // This feature bit alone does not open the three skills; they also need 0x20 in the character
    // list flags, set further down.
    SetFeatureFlags(0x10);
    EXPECT_FALSE(IsSkillSelectableByName("necromancy"));
    EXPECT_FALSE(IsSkillSelectableByName("Chivalry"));
    EXPECT_FALSE(IsSkillSelectableByName("Focus"));
    SetCharacterListFlags(0x20);
    EXPECT_TRUE(IsSkillSelectableByName("necromancy"));
    EXPECT_TRUE(IsSkillSelectableByName("Focus"));
    EXPECT_FALSE(IsSkillSelectableByName("stealth"));
}

TEST_F(SessionHandlers, SeasonRules) {
    CApp::Session& s = CApp::session();
    Options().desolation = 0;
    SetSeason(2);
    // The temporary Msg lives until the end of the whole statement, so the pointer from data()
    // stays valid during the call. Each step here starts from the season the one before it left.
    HandleSeason(Msg(0xBC).u8(4).u8(0).data());  // no desolation: resets, keeps 2
    EXPECT_EQ(GetSeason(), 2);
    EXPECT_EQ(s.seasonResets, 1u);
    HandleSeason(Msg(0xBC).u8(2).u8(0).data());  // the same season: nothing
    EXPECT_EQ(s.seasonResets, 1u);
    HandleSeason(Msg(0xBC).u8(9).u8(0).data());  // 5 and more become 0
    EXPECT_EQ(GetSeason(), 0);
    // Sets the season directly, past the handler's rules, to start the next step from desolation.
    SetSeason(4);
    HandleSeason(Msg(0xBC).u8(1).u8(0).data());  // desolation is left only by force
    EXPECT_EQ(GetSeason(), 4);
    HandleSeason(Msg(0xBC).u8(1).u8(1).data());
    EXPECT_EQ(GetSeason(), 1);
}

TEST_F(SessionHandlers, EnteringTheWorldAndANewSeasonStartFromABlankBackBuffer) {
    // Needs a buffer to look at, since all_of is also true for no pixels at all.
    auto blank = [] {
        const std::vector<uint16_t> pixels = gumptest::BackBufferStorage();
        return std::all_of(pixels.begin(), pixels.end(), [](uint16_t p) { return p == 0; });
    };
    // The login screens' last picture is in the buffer when the world is entered.
    gumptest::MakeBackBuffer(64, 48, 0);
    HandleLoginConfirm(LoginConfirm().data());
    EXPECT_TRUE(blank()) << "the login screens' pixels are gone";

    Options().desolation = 0;
    SetSeason(1);
    // The buffer is not blank here, so the check after the next season change can only pass if the
    // handler cleared it.
    gumptest::MakeBackBuffer(64, 48, 5);
    HandleSeason(Msg(0xBC).u8(1).u8(0).data());  // the same season: nothing is redone
    EXPECT_FALSE(blank());
    HandleSeason(Msg(0xBC).u8(3).u8(0).data());
    EXPECT_TRUE(blank()) << "the old season's world is gone";
    TheBackBuffer().Release();
}

TEST_F(SessionHandlers, VersionQueriesAreAnsweredOnTheMainConnection) {
    HandleVersionQuery(Msg(0xBE).u32(0xA1B2C3D4).data());
    HandleVersionRequest(Msg(0xBD).data());
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    // Length 14 is the id, two length bytes, the four bytes echoed from the query, six characters
    // and the closing zero. The answer below echoes nothing, which makes 10.
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{0xBE, 0, 14, 0xA1, 0xB2, 0xC3, 0xD4, '3', '.', '0', '.', '8', 'Z', 0}));
    EXPECT_EQ(sent[1], (std::vector<uint8_t>{0xBD, 0, 10, '3', '.', '0', '.', '8', 'Z', 0}));
}

TEST_F(SessionHandlers, LogoutAnswerWithoutARequestDisconnects) {
    CApp::session().inWorld = true;
    const uint32_t menus = LoginScreenState().mainMenusBuilt;
    // The test made no logout request, so the answer by itself has to end the session and bring
    // back the main menu.
    HandleLogoutOk(Msg(0xD1).u8(0).data());
    EXPECT_FALSE(CApp::session().inWorld);
    EXPECT_EQ(LoginScreenState().mainMenusBuilt, menus + 1);
    EXPECT_TRUE(Net().connections.Empty());
}

TEST_F(SessionHandlers, LogoutAnswerStartsTheNextSessionsSettingsCheckAfresh) {
    qxtest::FakeClock clock;
    // Starts well past one check interval, so time zero cannot pass for a recent check.
    clock.setTick(2 * CServerConfigFiles::kCheckInterval);
    CServerConfigFiles::SetEnabled(1);
    CApp::session().inWorld = true;
    CServerConfigFiles::CheckForChanges(1);  // checked just now
    CServerConfigFiles::SetWillUse(1);
    HandleLogoutOk(Msg(0xD1).u8(0).data());
    EXPECT_EQ(CServerConfigFiles::GetWillUse(), 0);
    // The next session in the world: its first pass finds the check due at once.
    CApp::session().inWorld = true;
    // One millisecond is far short of the interval. The check can be due only because the logout
    // forgot the time of the last one.
    clock.advance(1);
    CServerConfigFiles::CheckForChanges(0);
    EXPECT_TRUE(CServerConfigFiles::CheckDue());
    CApp::session().inWorld = false;
}

TEST_F(SessionHandlers, ServerSettingsLogoutWaitsForTheAnswer) {
    CServerConfigFiles::SetEnabled(1);
    CApp::State& s = CApp::state();
    CApp::session().inWorld = true;
    // IsConnected needs an open connection: the logout request waits only then.
    EXPECT_FALSE(IsConnected());
    // With no open connection there is no answer to wait for, so the call leaves the world and
    // clears the account name at once.
    LoginScreens::DisconnectAll();
    EXPECT_FALSE(CApp::session().inWorld);
    EXPECT_EQ(s.accountName[0], 0);
}

TEST_F(SessionHandlers, SettingsFileMessagesAreDroppedWhileTheServerKeepsNone) {
    install.write("Desktop/common/macros.txt", std::string("keep"));
    HandleConfigFile(Msg(0xD0).u8(11).u8(0x78).u8(0x9C).data());
    std::vector<uint8_t> out;
    PacketBuffer msg;
    // A refused send reports false and leaves the buffer empty, so there is nothing to pass on.
    EXPECT_FALSE(SendConfigFile(msg, 11, 0, nullptr));
    EXPECT_TRUE(msg.empty());
    PacketBuffer logout;
    EXPECT_FALSE(SendLogoutOk(logout));
    CServerConfigFiles::SetEnabled(1);
    EXPECT_TRUE(SendLogoutOk(logout));
    // Both calls used the same buffer. Exactly two bytes show that the refused first call wrote
    // nothing into it.
    EXPECT_EQ(std::vector<uint8_t>(logout.bytes().begin(), logout.bytes().end()), (std::vector<uint8_t>{0xD1, 1}));
}

}  // namespace

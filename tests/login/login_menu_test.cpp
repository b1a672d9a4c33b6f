// The gumps of the login road: the main menu with its account login panel, the road's boxes,
// and how they follow the road's state; the panel's keys, highlight and flashing OK button;
// the version line; and the first screens on a presented frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/control_fixture.h"
#include "app/app.h"
#include "graphics/back_buffer.h"
#include "support/window_as.h"
#include "world/frame_driver.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_simple.h"
#include "gumps/mouse_manager.h"
#include "login/acct_login_gump.h"
#include "login/char_select_gumps.h"
#include "login/igr_sessions.h"
#include "login/choice_gumps.h"
#include "login/login_gumps.h"
#include "login/login_screen_gumps.h"
#include "login/main_menu_gump.h"
#include "login_fixture.h"
#include "support/temp_install.h"
#include "support/test_frame_host.h"
#include "platform/window.h"
#include "platform/settings_store.h"
#include "platform/process.h"
#include "graphics/graphic_manager.h"
#include "graphics/graphic_tables.h"
#include "graphics/display.h"
#include "app/handlers/login_handlers.h"
#include "support/report_capture.h"
#include "testshard/shard_igr.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using logintest::LoginTest;
using logintest::Msg;

// Every test here starts from the same state: the LoginTest set-up, a 640 x 480 back buffer, and
// LoginGumps installed. A main menu is not part of it, so a test that reads Panel() first calls
// CreateMainMenu itself.
class LoginScreensTest : public LoginTest {
protected:
    void SetUp() override {
        // The base goes first and LoginGumps last; TearDown runs the other way round, so the gumps
        // are uninstalled while the base set-up still stands.
        LoginTest::SetUp();
        gumptest::MakeBackBuffer(640, 480, 0);
        LoginGumps::Install();
    }
    void TearDown() override {
        LoginGumps::Uninstall();
        LoginTest::TearDown();
    }

    // Asked afresh on each call because a rebuilt main menu brings another panel. Tests keep the
    // pointer in a local only where the same panel is expected to stay.
    CAcctLoginGump* Panel() { return LoginGumps::AcctLogin(); }

    // Looks at the direct children only, in sibling order. A button on the panel is therefore not
    // found when the menu is the host, which lets a test tell the menu's own row from the panel's.
    std::vector<CButtonGump*> Buttons(CGump* host) {
        std::vector<CButtonGump*> out;
        for (CGump* c = host->firstChild; c; c = c->nextSibling)
            if (c->IsButtonGump()) out.push_back(qxtest::WindowAs<CButtonGump>(c));
        return out;
    }
    // Compares the normal picture only, not the hover or pressed one, and gives the first match or
    // null.
    CButtonGump* ButtonWithArt(CGump* host, int32_t art) {
        for (CButtonGump* b : Buttons(host))
            if (b->artId == art) return b;
        return nullptr;
    }
    // Types through the keyboard focus, as the window procedure hands characters on.
    void Type(const char* text) {
        // The focus is looked up for each character because a typed Tab moves it halfway through.
        // Some gump must hold the focus, as the result is used without a null check. The cast
        // keeps characters above 127 from turning negative.
        for (const char* c = text; *c; ++c) CGumpManager::GetFocusGump()->HandleKey(static_cast<uint8_t>(*c));
    }

    // A member, so it is built before SetUp runs and destroyed after TearDown has finished.
    gumptest::ControlLayer layer;
};

TEST_F(LoginScreensTest, MainMenuHoldsThePanelFilledFromTheConfiguration) {
    // Set before the menu is built, since the panel takes the account name while it is being
    // created.
    std::strcpy(CApp::state().accountName, "tester");
    LoginScreens::CreateMainMenu();
    CMainMenuGump* menu = LoginGumps::MainMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(CGumpManager::GetFrontGump(), menu);
    EXPECT_STREQ(menu->nameTag, "MainMenu gump");
    EXPECT_FALSE(menu->IsClosable());
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->parent, menu);
    EXPECT_TRUE(Panel()->visible);
    EXPECT_TRUE(Panel()->IsAcctLoginGump());
    EXPECT_STREQ(Panel()->accountField->GetText(), "tester");
    // The password is not remembered: the field starts empty and holds the focus.
    EXPECT_STREQ(Panel()->passwordField->GetText(), "");
    EXPECT_TRUE(Panel()->passwordField->password);
    EXPECT_FALSE(Panel()->accountField->password);
    EXPECT_EQ(CGumpManager::GetFocusGump(), Panel()->passwordField);

    // The row: the intro button only on the panel; OK on the panel only.
    EXPECT_EQ(ButtonWithArt(menu, 5510), nullptr);
    EXPECT_NE(ButtonWithArt(Panel(), 5510), nullptr);
    // Each of these pictures exists twice, once on the menu and once on the panel, as separate
    // buttons. The picture number is printed on failure to show which one is absent.
    for (int32_t art : {5519, 5513, 5522, 5525, 5507}) {
        EXPECT_NE(ButtonWithArt(menu, art), nullptr) << art;
        EXPECT_NE(ButtonWithArt(Panel(), art), nullptr) << art;
    }
    CButtonGump* ok = ButtonWithArt(Panel(), CAcctLoginGump::kOkArt);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok, Panel()->okButton);
    EXPECT_EQ(ok->x, 610);
    EXPECT_EQ(ok->y, 445);
    EXPECT_EQ(ok->hoverArt, 5541);
    EXPECT_EQ(ok->pressedArt, 5542);
    EXPECT_EQ(ButtonWithArt(menu, CAcctLoginGump::kOkArt), nullptr);
}

// Every value is first set to something other than what is expected afterwards, so that each check
// proves the menu changed it: 800 x 600 becomes 640 x 480, and the offset 40, 30 becomes 0, 0.
TEST_F(LoginScreensTest, TheMainMenuLaysTheScreenOutFor640x480AfterTheWorld) {
    // The world was played at 800 x 600 with the game area moved (a window of the null video
    // driver).
    ASSERT_TRUE(qxp::StartVideo("null"));
    ASSERT_TRUE(qxp::CreateWindow("Tessaly", 800, 600));
    GraphicManager::SetResolution(800, 600);
    // Replaces the fixture's 640 x 480 buffer; with that one still in place the size checks at the
    // end would pass even if the menu left the buffer alone.
    gumptest::MakeBackBuffer(800, 600, 0);
    SetGameAreaOffset(40, 30);
    CApp::session().inWorld = true;
    Config().allowWindowResize = 1;
    // This one call has to leave the world, forbid resizing and bring resolution, window, game
    // area and back buffer to the login layout.
    LoginScreens::CreateMainMenu();
    ASSERT_NE(LoginGumps::MainMenu(), nullptr);
    EXPECT_FALSE(CApp::session().inWorld);
    EXPECT_EQ(Config().allowWindowResize, 0);
    EXPECT_EQ(GraphicManager::GetScreenWidth(), 640);
    EXPECT_EQ(GraphicManager::GetScreenHeight(), 480);
    EXPECT_EQ(qxp::ClientSize().width, 640);
    EXPECT_EQ(qxp::ClientSize().height, 480);
    EXPECT_EQ(GameAreaOffsetX(), 0);
    EXPECT_EQ(GameAreaOffsetY(), 0);
    EXPECT_EQ(TheBackBuffer().Width(), 640);
    EXPECT_EQ(TheBackBuffer().Height(), 480);
    qxp::DestroyWindow();
    qxp::StopVideo();
}

TEST_F(LoginScreensTest, TheWebButtonsOpenTheirPagesAndTheIntroLeavesTheServer) {
    qxtest::TempInstall settings;
    // Settings go to a temporary folder, so the test neither reads nor changes those of the user.
    // The override is cleared again once the pages have been checked.
    qxp::SettingsStore::SetFolderOverride(settings.str() + "/cfg");
    ASSERT_TRUE(qxp::SettingsStore::Set(MainMenuPages::kSupportKey, "https://help.example.test/"));
    std::vector<std::string> opened;
    // Takes the place of starting a real program: it notes the last argument, where the address
    // stands, and reports success. It holds a reference to the local list, so it has to be taken
    // out before the test returns.
    qxp::SetProcessLauncher([&opened](const std::vector<std::string>& argv) {
        opened.push_back(argv.empty() ? "" : argv.back());
        return true;
    });
    LoginScreens::CreateMainMenu();
    CMainMenuGump* menu = LoginGumps::MainMenu();
    ASSERT_NE(menu, nullptr);
    // The order decides the indexes checked below: 5525 opens the support page and lands in
    // opened[0], 5519 opens the account page and lands in opened[1].
    for (int32_t art : {5525, 5519}) {
        CButtonGump* b = ButtonWithArt(menu, art);
        ASSERT_NE(b, nullptr) << art;
        int32_t x = 3, y = 3;  // pressed and released where it is drawn
        // Turns the point 3, 3 inside the button into screen coordinates in place, because the
        // mouse manager is given screen positions.
        b->GumpToScreenCoords(x, y);
        MouseManager::SetPosition(x, y);
        MouseManager::OnLButtonDown(x, y);
        MouseManager::OnLButtonUp(x, y);
    }
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "https://help.example.test/") << "the address is a setting";
    // A search that may only match at position 0, so it is a test for the beginning. The rest of
    // the default address is left open.
    EXPECT_EQ(opened[1].rfind("https://", 0), 0u) << "the account page's default";
    qxp::SetProcessLauncher(nullptr);
    qxp::SettingsStore::SetFolderOverride("");

    // The intro: the server hears that the client leaves, and the login starts afresh.
    CApp::Session& s = CApp::session();
    // The three flags are set to the opposite of what is expected after leaving, so that none of
    // the checks can pass by its starting value.
    s.loginConnection = true;
    s.gameLoginSent = true;
    s.loginScreens = false;
    LoginScreens::LeaveForIntro();
    const std::vector<uint8_t> ids = SentIds();
    // The message is looked for anywhere among those sent, so others around it do not matter.
    EXPECT_NE(std::find(ids.begin(), ids.end(), uint8_t{0x01}), ids.end());
    EXPECT_FALSE(s.loginConnection);
    EXPECT_FALSE(s.gameLoginSent);
    EXPECT_TRUE(s.loginScreens);
    EXPECT_NE(Net().mainConnection, nullptr);
}

TEST_F(LoginScreensTest, ThePasswordIsShownMaskedAndKeptPlain) {
    LoginScreens::CreateMainMenu();
    Type("hunter2");
    EXPECT_STREQ(Panel()->passwordField->GetText(), "hunter2");
    // The painted face is that of the same field showing as many '*' in the clear.
    CFramedInputControlGump* field = Panel()->passwordField;
    const uint16_t* block = field->frames[0];
    ASSERT_NE(block, nullptr);
    // Covers the whole block: one 16-bit word per pixel and two more. The same count serves all
    // three comparisons, as it is the same field each time.
    const size_t n = size_t(PixelBlockWidth(block)) * size_t(PixelBlockHeight(block)) + 2;
    // A copy, since the redraws below change what the field shows; comparing through the old
    // pointer could end up comparing a block with itself.
    const std::vector<uint16_t> masked(block, block + n);
    field->password = false;
    // Seven stars for the seven characters of the password, now with masking switched off.
    field->SetText("*******");
    field->Redraw();
    EXPECT_EQ(std::vector<uint16_t>(field->frames[0], field->frames[0] + n), masked);
    field->SetText("hunter2");
    field->Redraw();
    // The counter-check: the plain word must paint differently. Without it, a field that painted
    // no text at all would pass the comparison above.
    EXPECT_NE(std::vector<uint16_t>(field->frames[0], field->frames[0] + n), masked);
}

TEST_F(LoginScreensTest, TabSwitchesFieldsAndOkFlashesOnlyWithBoth) {
    LoginScreens::CreateMainMenu();
    CAcctLoginGump* panel = Panel();
    // The flashing is decided in Update, so the test calls it by hand after each change of the
    // fields. A flashArt of 0 means that the button does not flash.
    panel->Update();
    EXPECT_EQ(panel->okButton->flashArt, 0);
    Type("\t");
    EXPECT_EQ(CGumpManager::GetFocusGump(), panel->accountField);
    EXPECT_TRUE(panel->accountField->highlight);
    EXPECT_FALSE(panel->passwordField->highlight);
    Type("tester");
    panel->Update();
    // The account is filled in now but the password is still empty, so one field alone is not
    // enough.
    EXPECT_EQ(panel->okButton->flashArt, 0);
    Type("\t");
    EXPECT_EQ(CGumpManager::GetFocusGump(), panel->passwordField);
    EXPECT_TRUE(panel->passwordField->highlight);
    Type("s");
    panel->Update();
    // The flash picture is 5541, the same one the button uses for hovering.
    EXPECT_EQ(panel->okButton->flashArt, 5541);

    // Tab while neither field has the focus changes nothing.
    CGumpManager::KillFocus();
    // Called directly, because Type needs a focused gump to hand the key to and there is none now.
    panel->HandleTab();
    EXPECT_EQ(CGumpManager::GetFocusGump(), nullptr);
    EXPECT_TRUE(panel->passwordField->highlight);
}

TEST_F(LoginScreensTest, ClickingALabelHighlightsThePasswordFieldWithoutTheFocus) {
    LoginScreens::CreateMainMenu();
    CAcctLoginGump* panel = Panel();
    // Puts the highlight on the account field first; otherwise the click on the label would have
    // nothing visible to change.
    panel->HandleChildClicked(panel->accountField);
    EXPECT_TRUE(panel->accountField->highlight);
    CGump* label = nullptr;
    // A label is an input control that cannot be edited, which sets it apart from the two fields.
    // The loop does not stop at a match, so the last label is taken.
    for (CGump* c = panel->firstChild; c; c = c->nextSibling)
        if (c->IsInputControlGump() && !qxtest::WindowAs<CInputControlGump>(c)->editable) label = c;
    ASSERT_NE(label, nullptr);
    // Remembered before the click, so the last check can show that the highlight moved and the
    // focus did not.
    CGump* focus = CGumpManager::GetFocusGump();
    panel->HandleChildClicked(label);
    EXPECT_TRUE(panel->passwordField->highlight);
    EXPECT_FALSE(panel->accountField->highlight);
    EXPECT_EQ(CGumpManager::GetFocusGump(), focus);
}

TEST_F(LoginScreensTest, TheWaitingBoxFollowsTheRoadAndItsButtonShowsThePanelAgain) {
    LoginScreens::CreateMainMenu();
    LoginScreens::SetAcctLoginVisible(false);
    LoginScreens::OpenWaitingBox("Connecting... ", BoxOwner::MainMenu);
    CGump* box = LoginGumps::RoadBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsWaitingGump());
    EXPECT_EQ(qxtest::WindowAs<CWaitingGump>(box)->ownerGump, Panel());
    EXPECT_FALSE(Panel()->visible);
    // The same box again stays; another text replaces it.
    LoginScreens::OpenWaitingBox("Connecting... ", BoxOwner::MainMenu);
    // The same pointer shows that no second box was made for an identical request.
    EXPECT_EQ(LoginGumps::RoadBox(), box);
    LoginScreens::OpenWaitingBox("Verifying Account... ", BoxOwner::AcctLogin);
    // Fetched again because the new text brought a new box; the old pointer must not be used after
    // that.
    box = LoginGumps::RoadBox();
    ASSERT_NE(box, nullptr);

    // Acts as the press of the box's button. The recorded state and the gump must both go, and the
    // panel must come back.
    CloseWaitingGump(box);
    EXPECT_EQ(LoginGumps::RoadBox(), nullptr);
    EXPECT_FALSE(LoginScreenState().box.open);
    EXPECT_TRUE(Panel()->visible);
    EXPECT_TRUE(LoginScreenState().acctLoginVisible);
    // Walks all top-level gumps, to catch a box that was forgotten by the road but left on the
    // screen.
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) EXPECT_FALSE(g->IsWaitingGump());
}

TEST_F(LoginScreensTest, ARefusalEndsInAFreshMainMenu) {
    LoginScreens::CreateMainMenu();
    LoginRecord();
    LoginScreens::OpenWaitingBox("Verifying Account... ", BoxOwner::AcctLogin);
    LoginScreens::SetAcctLoginVisible(false);
    // Counted before the refusal, so that the later check demands exactly one rebuild. Pointers
    // would not prove it, since a new menu may get the address of the old one.
    const uint32_t menus = LoginScreenState().mainMenusBuilt;
    Msg m(0x82);
    m.u8(0);
    HandleLoginRefused(m.data());
    CGump* box = LoginGumps::RoadBox();
    ASSERT_NE(box, nullptr);
    // The box is modal, so it has to be answered before anything else; the menu is rebuilt on its
    // closing and not when the message arrives.
    EXPECT_EQ(CGumpManager::GetModalGump(), box);
    // Its OK button: every connection ends and a fresh main menu with a shown panel follows.
    CloseWaitingGump(box);
    EXPECT_EQ(LoginScreenState().mainMenusBuilt, menus + 1);
    ASSERT_NE(LoginGumps::MainMenu(), nullptr);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_TRUE(Panel()->visible);
    EXPECT_EQ(LoginGumps::RoadBox(), nullptr);
    EXPECT_EQ(CGumpManager::GetModalGump(), nullptr);
    int menusOnScreen = 0;
    // Adds 1 for each top-level gump that is the current menu, so a menu listed twice would give
    // 2.
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) menusOnScreen += g == LoginGumps::MainMenu();
    EXPECT_EQ(menusOnScreen, 1);
    // The front gump is the head of the sibling list. With nothing behind it, the menu is the only
    // top-level gump, and neither the old menu nor the box is left.
    EXPECT_EQ(CGumpManager::GetFrontGump()->nextSibling, nullptr);
}

TEST_F(LoginScreensTest, ARefusalWithoutAReasonClosesEveryWindowNotOnlyTheLoginScreens) {
    LoginScreens::CreateMainMenu();
    LoginRecord();
    // Windows that are not the login road's own stand beside its screens.
    gumptest::AddTestGump(10, 10, 50, 50);
    gumptest::AddTestGump(100, 10, 50, 50);
    LoginScreens::OpenWaitingBox("Verifying Account... ", BoxOwner::AcctLogin);
    LoginScreens::SetAcctLoginVisible(false);
    // With this reason no box has to be closed: the handler itself ends in the fresh menu. The
    // temporary message lives until the call has returned, so its data stays valid throughout.
    HandleLoginRefused(Msg(0x82).u8(254).data());
    // Only the fresh main menu is left.
    ASSERT_NE(LoginGumps::MainMenu(), nullptr);
    EXPECT_EQ(CGumpManager::GetFrontGump(), LoginGumps::MainMenu());
    EXPECT_EQ(CGumpManager::GetFrontGump()->nextSibling, nullptr);
    EXPECT_EQ(LoginGumps::RoadBox(), nullptr);
}

TEST_F(LoginScreensTest, ARefusalTheUserAnswersLeavesTheKeyboardAtThePanel) {
    LoginScreens::CreateMainMenu();
    LoginRecord();
    // The player had moved the keyboard to the account field before the answer came.
    CGumpManager::SetFocus(Panel()->accountField);
    LoginScreens::OpenWaitingBox("Verifying Account... ", BoxOwner::AcctLogin);
    LoginScreens::SetAcctLoginVisible(false);
    const uint32_t menus = LoginScreenState().mainMenusBuilt;
    HandleLoginRefused(Msg(0x82).u8(3).data());  // wrong credentials: answered at the panel
    CGump* box = LoginGumps::RoadBox();
    ASSERT_NE(box, nullptr);
    // The box takes the keyboard while it is open, away from the account field.
    EXPECT_EQ(CGumpManager::GetFocusGump(), box) << "Enter closes the box";
    CAcctLoginGump* panel = Panel();
    CloseWaitingGump(box);
    EXPECT_EQ(LoginScreenState().mainMenusBuilt, menus) << "the same panel, not a fresh menu";
    EXPECT_EQ(Panel(), panel);
    EXPECT_TRUE(panel->visible);
    // The focus goes to the password field and not back to the account field where it was before,
    // as the password is what has to be typed again.
    EXPECT_EQ(CGumpManager::GetFocusGump(), panel->passwordField);
}

TEST_F(LoginScreensTest, EscapeInThePanelBuildsAFreshMenu) {
    LoginScreens::CreateMainMenu();
    const uint32_t menus = LoginScreenState().mainMenusBuilt;
    // 27 is Escape, given to the focused password field. That field belongs to the menu being
    // replaced, so the checks afterwards ask for the panel again.
    CGumpManager::GetFocusGump()->HandleKey(27);
    EXPECT_EQ(LoginScreenState().mainMenusBuilt, menus + 1);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(CGumpManager::GetFocusGump(), Panel()->passwordField);
    EXPECT_EQ(CGumpManager::GetFrontGump()->nextSibling, nullptr);
}

TEST_F(LoginScreensTest, AFailedConnectShowsItsBoxAndNeverLogsThePassword) {
    // Set up before the menu and the typing, so that it catches reports from every step of the
    // attempt.
    qxtest::ReportCapture reports;
    LoginScreens::CreateMainMenu();
    Type("hunter2");
    Panel()->HandleEnter();  // no login server is configured
    ASSERT_NE(LoginGumps::RoadBox(), nullptr);
    // A message box with the failure, not a box that goes on waiting for the server.
    EXPECT_TRUE(LoginScreenState().box.isMessageBox);
    EXPECT_FALSE(Panel()->visible);
    EXPECT_FALSE(reports.contains("hunter2"));
    CloseWaitingGump(LoginGumps::RoadBox());
    EXPECT_TRUE(Panel()->visible);
}

// Back from the server list ends the game-room session of the log-in: the room's accounting
// service hears the end message.
TEST_F(LoginScreensTest, BackFromTheServerListEndsTheGameRoomSession) {
    testshard::IGRService service;
    ASSERT_TRUE(service.Start());
    std::atomic<bool> stop{false};
    // The service answers only while it is being stepped, and the test's own thread is busy
    // waiting, so the stepping needs a thread of its own. The flag that ends it is atomic because
    // both threads use it.
    std::thread serving([&] {
        while (!stop) {
            service.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Polls every 2 ms for at most 10 seconds. The condition is read once more at the end, so one
    // that comes true during the last sleep still counts.
    auto waitFor = [](const auto& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    };
    // True while exactly one end message has arrived; with none yet, the waiting goes on.
    auto ended = [&] {
        const std::vector<std::string> c = service.Commands();
        return std::count(c.begin(), c.end(), std::string("IGRENDGAME")) == 1;
    };
    CreateIGRMutex();
    SetIGRModeForTests("ROOM-1");
    IGRSessionRecord r;
    r.userName = "tester";
    // The port comes from the running service, which is why the service is started before the
    // record is filled in.
    r.port = service.port();
    r.interval = 600;
    r.igrId = "ROOM-1";
    r.host = "127.0.0.1";
    r.path = testshard::IGRService::kPath;
    ASSERT_TRUE(StartIGRSession(r));
    // The way back is taken only after the session's request has been counted, so that the end
    // cannot overtake the beginning.
    EXPECT_TRUE(waitFor([] { return IGRNewestRequestCount() == 1; })) << "the session began";
    LoginScreens::CreateMainMenu();
    LoginScreens::LeaveServerList();
    EXPECT_TRUE(waitFor(ended)) << "the session ended with the way back";
    EXPECT_TRUE(waitFor([] { return IGRSessionCount() == 0; }));
    ASSERT_NE(LoginGumps::MainMenu(), nullptr);
    // The sessions are reset while the service still answers; only then is its thread told to
    // stop. The join is needed because destroying a running std::thread ends the program.
    ResetIGRForTests();
    stop = true;
    serving.join();
}

TEST_F(LoginScreensTest, TheWorldClosesEveryLoginScreen) {
    LoginScreens::CreateMainMenu();
    // A box without an owner, to show that closing does not depend on the box belonging to the
    // menu or the panel.
    LoginScreens::OpenWaitingBox("Entering Caldmere...", BoxOwner::None);
    LoginScreens::CloseAllScreens();
    EXPECT_EQ(LoginGumps::MainMenu(), nullptr);
    EXPECT_EQ(LoginGumps::RoadBox(), nullptr);
    // Null means that no top-level gump at all is left, not merely none of the login road's.
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);
}

TEST_F(LoginScreensTest, DisconnectingEverythingLeavesOnlyAFreshMainMenu) {
    LoginScreens::CreateMainMenu();
    // Clears the login screens as entering the world does; the two gumps added next play the part
    // of windows opened there.
    LoginScreens::CloseAllScreens();  // in the world
    gumptest::AddTestGump(10, 10, 50, 50);
    gumptest::AddTestGump(100, 10, 50, 50);
    LoginScreens::DisconnectAll();
    ASSERT_NE(LoginGumps::MainMenu(), nullptr);
    EXPECT_EQ(CGumpManager::GetFrontGump(), LoginGumps::MainMenu());
    EXPECT_EQ(CGumpManager::GetFrontGump()->nextSibling, nullptr);
}

TEST_F(LoginScreensTest, DisconnectingForgetsThePlayersStatsSoTheNextCharacterReportsNoChange) {
    CObjectManager::startup();
    auto* player = new CPlayerMobile(0x1000, 400, 0);
    CObjectManager::SetPlayer(player);
    // Three different values, none of them -1, so that the checks below can only pass if
    // disconnecting has reset each one.
    player->strength = 50;
    player->dexterity = 40;
    player->intelligence = 30;
    LoginScreens::CreateMainMenu();
    LoginScreens::CloseAllScreens();  // in the world
    LoginScreens::DisconnectAll();
    EXPECT_EQ(player->strength, -1);
    EXPECT_EQ(player->dexterity, -1);
    EXPECT_EQ(player->intelligence, -1);
    // The manager lets go of the player before it is deleted, so it holds no pointer to freed
    // memory when it shuts down.
    CObjectManager::SetPlayer(nullptr);
    delete player;
    CObjectManager::shutdown();
}

TEST_F(LoginScreensTest, TheLoginScreensAreOnThePresentedFrameOverNoWorld) {
    LoginScreens::CreateMainMenu();
    qxtest::TestFrameHost host;
    // A connection with no world shown is the state in which the login screens alone make up the
    // frame.
    host.connection = true;
    host.worldShown = false;
    host.drawAllGumps = [](const ScreenRect& rect, int32_t flag) { CGumpManager::DrawAllGumps(rect, flag != 0); };
    std::vector<uint16_t> presented;
    // Copies the pixels at the moment of presenting, so the checks look at what was put on the
    // screen and not at what the buffer holds later.
    BackBufferPresentHook() = [&](const ScreenRect&) {
        BackBuffer& bb = TheBackBuffer();
        presented.assign(bb.Pixels(), bb.Pixels() + bb.PixelCount());
    };
    GraphicManager::DrawFrame();
    // Also guards the reads below: had nothing been presented, the list would be empty and the
    // test would stop here.
    ASSERT_EQ(presented.size(), size_t(640 * 480));
    // The menu's picture is on the frame: the sky at the top, the OK button's plate.
    EXPECT_NE(presented[size_t(100) * 640 + 320], 0);
    // The index is row times width plus column: 458 * 640 + 623 = 293743. The point lies 13 pixels
    // right of and below 610, 445, the OK button's corner.
    EXPECT_NE(presented[size_t(458) * 640 + 623], 0);
}

// ---- the version line ----------------------------------------------------------------------

struct PatchCase {
    const char* file;  // null: no "verinfo"
    // The expected result, with -1 when no patch number can be read.
    int32_t patch;
};

class PatchNumber : public LoginTest, public ::testing::WithParamInterface<PatchCase> {};

TEST_P(PatchNumber, ComesFromTheFirstBuildLine) {
    const PatchCase c = GetParam();
    // With a null text no file is written, which tests the absent file and not an empty one.
    if (c.file) install.write("verinfo", std::string(c.file));
    EXPECT_EQ(ReadPatchNumber(), c.patch);
}

// Lines that name no build are skipped, as with the notes before 17. The first build line decides
// even when its number cannot be read: "abc" gives -1 and the 4 on the next line is not used. A
// longer name such as the one ending in _FanEvent still counts, and 0 is a real patch number,
// distinct from -1.
INSTANTIATE_TEST_SUITE_P(Verinfo, PatchNumber,
                         ::testing::Values(PatchCase{nullptr, -1}, PatchCase{"# patch notes\nWin32_KRV2D 17\n", 17},
                                           PatchCase{"Win32_SOV3D abc\nWin32_SOV3D 4\n", -1},
                                           PatchCase{"Win32_KRV3D_FanEvent 5\n", 5}, PatchCase{"Win32_KRV3D 5\n", 5},
                                           PatchCase{"nothing here\n", -1}, PatchCase{"Win32_client_555 0\n", 0}));

TEST(VersionLine, EndsWithThePatchOrUnknown) {
    char line[96];
    FormatVersionLine(line, sizeof line, "3.0.8Z", 17);
    EXPECT_STREQ(line, "QX Version 3.0.8Z (Patch 17)");
    // The -1 that ReadPatchNumber gives for an unknown patch is turned into a word and not printed
    // as a number.
    FormatVersionLine(line, sizeof line, "3.0.8Z", -1);
    EXPECT_STREQ(line, "QX Version 3.0.8Z (Patch Unknown)");
}

}  // namespace

// ---- the older combined list (0x81) -----------------------------------------------------------

namespace {

// A combined list with the characters named (in slot order) and the servers named.
Msg CombinedList(const std::vector<std::string>& characters, const std::vector<std::pair<int, std::string>>& servers) {
    Msg m(0x81);
    // The count of characters, then the count of slots, which is five whatever the first says.
    // Callers should pass no more than five names, as later ones are counted but not written.
    m.u8(static_cast<uint32_t>(characters.size())).u8(5);
    // Unused slots are written too, with an empty name, so the server list starts at the same
    // place for any number of characters. With two names, slots 2 to 4 are empty.
    for (size_t i = 0; i < 5; ++i) m.text(i < characters.size() ? characters[i] : "", 30).zeros(30);
    m.u8(static_cast<uint32_t>(servers.size()));
    // One byte for the server's number and then its name in 16. The number is independent of the
    // position in the list.
    for (const auto& [id, name] : servers) m.u8(static_cast<uint32_t>(id)).text(name, 16);
    m.u8(0);
    return m;
}

}  // namespace

TEST_F(LoginScreensTest, ALoginServersCombinedListOpensAModalShardChoice) {
    LoginScreens::CreateMainMenu();
    LoginRecord();
    LoginScreens::OpenWaitingBox("Verifying Account... ", BoxOwner::AcctLogin);
    // The numbers 4 and 9 differ from the rows 0 and 1, so the reply checked at the end shows
    // whether the server's number or the row was sent.
    Msg m = CombinedList({}, {{4, "North"}, {9, "South"}});
    HandleShardList(m.data());
    CScrollChoiceGump* list = ServerChoiceScreen();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(CGumpManager::GetModalGump(), list);
    EXPECT_EQ(list->ownerGump, LoginGumps::MainMenu());
    EXPECT_EQ(LoginGumps::RoadBox(), nullptr);
    EXPECT_FALSE(Panel()->visible);
    ASSERT_EQ(list->rows.count, 2);
    EXPECT_STREQ(list->rows.texts[0], "North");
    EXPECT_STREQ(list->rows.texts[1], "South");

    // Choosing the second row asks the login server for that shard and waits for the relay.
    list->Choose(list->rows.list.left + 2, list->rows.list.top + list->RowHeight() + 1);
    EXPECT_EQ(ServerChoiceScreen(), nullptr);
    EXPECT_NE(CGumpManager::GetModalGump(), list);
    EXPECT_NE(LoginGumps::RoadBox(), nullptr);
    EXPECT_EQ(LoginScreenState().box.text, "Connecting... ");
    EXPECT_EQ(CApp::state().shardName, "South");
    const auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back()[0], 0xA0);
    // The number is two bytes with the high one first: 0 and 9 give 0 << 8 | 9 = 9, the number of
    // "South".
    EXPECT_EQ(sent.back()[1] << 8 | sent.back()[2], 9);
}

TEST_F(LoginScreensTest, AutoLogInPlaysTheSelectedCharacterOfAGameServersCombinedList) {
    for (const bool autoLogIn : {false, true}) {
        LoginScreens::CreateMainMenu();
        Config().autoLogIn = autoLogIn ? 1 : 0;
        // Marks the game login as already sent, so the same kind of message is taken as a game
        // server's character list and not as a login server's choice of shards.
        CApp::session().gameLoginSent = true;
        Msg m = CombinedList({"Ada", "Bram"}, {});
        HandleShardList(m.data());
        const std::vector<uint8_t> ids = SentIds();
        // Looks for the message that plays a character. Without automatic log-in it must be absent
        // and the selection screen must be open instead.
        const bool played = std::find(ids.begin(), ids.end(), 0x5D) != ids.end();
        EXPECT_EQ(played, autoLogIn);
        if (autoLogIn)
            EXPECT_STREQ(CApp::state().characterName, "Ada");
        else
            EXPECT_NE(CLoginGump::Current(), nullptr);
        LoginScreens::CloseAllScreens();
        // The connection is closed and made anew, so the second round does not go on with the one
        // used by the first.
        Net().mainConnection->Close();
        EnsureGameConnection();
    }
}

TEST_F(LoginScreensTest, TheStoredSettingsBoxDecidesOnlyForADoubleClick) {
    for (const bool checked : {false, true}) {
        // Both flags are set again in each round, because the round before may have left the
        // will-use flag at 0.
        CServerConfigFiles::SetEnabled(1);
        CServerConfigFiles::SetWillUse(1);
        LoginScreens::OpenCharacterSelection({{"Ada", 0}});
        CLoginGump* selection = CLoginGump::Current();
        ASSERT_NE(selection, nullptr);
        ASSERT_NE(selection->storedSettingsBox, nullptr);
        EXPECT_EQ(selection->storedSettingsBox->parent, selection);
        EXPECT_TRUE(selection->storedSettingsBox->checked);  // as the will-use flag was
        // Changes only the box. The will-use flag is expected to follow when a character is
        // chosen, not here.
        selection->storedSettingsBox->checked = checked;
        CGump* slot = nullptr;
        // Picks the character's line: a visible input control that is not the box, which has to be
        // excluded by name because it is an input control as well.
        for (CGump* c = selection->firstChild; c; c = c->nextSibling)
            if (c->IsInputControlGump() && c->visible && c != selection->storedSettingsBox) slot = c;
        ASSERT_NE(slot, nullptr);
        selection->HandleChildReleased(slot);
        // The choice has carried the box's state over: 0 for the unchecked round and 1 for the
        // checked one.
        EXPECT_EQ(CServerConfigFiles::GetWillUse(), checked ? 1 : 0);
        LoginScreens::CloseAllScreens();
    }
    // Without server-stored settings there is no box.
    CServerConfigFiles::SetEnabled(0);
    LoginScreens::OpenCharacterSelection({{"Ada", 0}});
    ASSERT_NE(CLoginGump::Current(), nullptr);
    EXPECT_EQ(CLoginGump::Current()->storedSettingsBox, nullptr);
}

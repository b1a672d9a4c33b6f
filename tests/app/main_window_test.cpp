// The main window: its sizing rules, the start-up size rule, when the system cursor shows,
// the title, the command table, closing, the accelerator, and the mouse timer's guards.
#include <gtest/gtest.h>

#include <cstdio>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/macro_playback.h"
#include "app/main_loop.h"
#include "core/qx_report.h"
#include "app/win_main.h"
#include "gumps/gump_input.h"
#include "login/acct_login_gump.h"
#include "login/login_gumps.h"
#include "login/login_state.h"
#include "support/running_client.h"
#include "support/temp_install.h"
#include <vector>

#include "audio/music_manager.h"
#include "audio/sound_manager.h"
#include "app/app.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "app/main_window.h"
#include "core/option_tables.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "support/gump_fixture.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "support/temp_install.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/targeting.h"

namespace {

// 703 is 4 * 175 + 3 and goes up to 704; 517 is 4 * 129 + 1 and goes up to 520. Both functions
// must round alike, or the back buffer would differ from the client area it is drawn to.
TEST(WindowSizeRules, ResizableClientRoundsUpToMultiplesOfFour) {
    const qxp::WindowSize desktop{1920, 1080};
    const qxp::WindowSize dragged = ClampClientSize(703, 517, true, 640, 480, desktop);
    EXPECT_EQ(dragged.width, 704);
    EXPECT_EQ(dragged.height, 520);
    EXPECT_EQ(SizeBackBufferToClient(703, 517, true, 640, 480, 0, 0), (BackBufferLayout{704, 520, 0, 0}));
    // Already a multiple of four: kept.
    EXPECT_EQ(SizeBackBufferToClient(800, 600, true, 640, 480, 0, 0), (BackBufferLayout{800, 600, 0, 0}));
}

// The floor is the layout size passed in, not a constant: the same 300x200 gives 640x480 in the
// first call and 800x600 in the second.
TEST(WindowSizeRules, ResizableClientNeverGoesBelowTheLayoutSize) {
    const qxp::WindowSize desktop{1920, 1080};
    const qxp::WindowSize small = ClampClientSize(300, 200, true, 640, 480, desktop);
    EXPECT_EQ(small.width, 640);
    EXPECT_EQ(small.height, 480);
    EXPECT_EQ(SizeBackBufferToClient(300, 200, true, 800, 600, 0, 0), (BackBufferLayout{800, 600, 0, 0}));
}

// Neither 1366 nor 766 is a multiple of four (each leaves 2), so these values also pin down that
// the desktop cap wins over the rounding. A result rounded up after the cap would be larger than
// the screen.
TEST(WindowSizeRules, ResizableClientIsCappedAtTheDesktop) {
    const qxp::WindowSize big = ClampClientSize(5000, 4000, true, 640, 480, {1366, 766});
    EXPECT_EQ(big.width, 1366);
    EXPECT_EQ(big.height, 766);
}

// Each axis is clamped separately: -5 becomes 0 while 12 stays.
TEST(WindowSizeRules, GameAreaOffsetIsKeptAtOrAboveZero) {
    EXPECT_EQ(SizeBackBufferToClient(900, 700, true, 640, 480, -5, 12), (BackBufferLayout{900, 700, 0, 12}));
}

// With resizing off, the dragged size and the requested offset (30, 40) are both ignored, so a
// leftover offset cannot push the game area out of a window that has no spare room.
TEST(WindowSizeRules, FixedWindowKeepsTheLayoutSizeAndTheGameAreaAtTheCorner) {
    EXPECT_EQ(SizeBackBufferToClient(703, 517, false, 640, 480, 30, 40), (BackBufferLayout{640, 480, 0, 0}));
    const qxp::WindowSize fixed = ClampClientSize(703, 517, false, 800, 600, {1920, 1080});
    EXPECT_EQ(fixed.width, 800);
    EXPECT_EQ(fixed.height, 600);
}

// Resizing survives when the screen is larger than the chosen game play size: 800x600 with
// "640x480" keeps it, 800x600 with "800x600" loses it. The rule can switch the setting off but not
// on, as the case with allowIn false shows.
TEST(WindowSizeRules, StartUpRuleSwitchesResizingOffOnSmallScreens) {
    struct Case {
        int w, h;
        const char* gamePlay;
        bool allowIn;
        bool allowOut;
    };
    const Case cases[] = {
        {640, 480, "640x480", true, false},  {800, 600, "800x600", true, false}, {800, 600, "640x480", true, true},
        {800, 600, "640x480", false, false}, {1024, 768, "800x600", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.gamePlay);
        EXPECT_EQ(WindowResizeAllowedOnScreen(c.allowIn, c.w, c.h, c.gamePlay), c.allowOut);
    }
}

// The arguments are focus, full screen, pointer x and y, then screen width and height. The right
// edge is exclusive: x = 640 is already outside a width of 640. Full screen hides the cursor even
// at (700, 500), but losing focus brings it back in full screen too.
TEST(SystemCursor, HiddenOnlyWithFocusOverTheScreenOrInFullScreen) {
    EXPECT_FALSE(SystemCursorWanted(true, false, 10, 10, 640, 480));
    EXPECT_TRUE(SystemCursorWanted(true, false, 640, 10, 640, 480));   // right of the screen
    EXPECT_TRUE(SystemCursorWanted(true, false, 10, -1, 640, 480));    // above it
    EXPECT_FALSE(SystemCursorWanted(true, true, 700, 500, 640, 480));  // full screen
    EXPECT_TRUE(SystemCursorWanted(false, true, 10, 10, 640, 480));    // no focus
}

// The values sit on both sides of each range end: 1 to 8 and 31 to 38 map to cursor 0, while the
// neighbours 0, 9, 30 and 39 fall through to 17, as does a negative type.
TEST(MainWindowOperations, GameCursorForType) {
    for (int t : {1, 8, 31, 38}) EXPECT_EQ(GameCursorForType(t), 0) << t;
    for (int t : {0, 9, 30, 39, -1}) EXPECT_EQ(GameCursorForType(t), 17) << t;
}

TEST(MainWindowOperations, TitleFromTheAccountNames) {
    EXPECT_EQ(MainWindowTitleFor("acct", "Smith"), "Tessaly - acct Smith");
    EXPECT_EQ(MainWindowTitleFor("acct", ""), "Tessaly");
    EXPECT_EQ(MainWindowTitleFor("", "Smith"), "Tessaly");
}

// With the null video backend: a real window procedure over a window that shows nothing.
class MainWindowOnNull : public testing::Test {
protected:
    // The order matters: the queue is emptied before the window is made, so what a test pumps
    // comes from its own window, and the file manager is up before any test can switch modes. A
    // failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ResetOptionValues();
        ResetConfigValues();
        CApp::resetState();
        ASSERT_TRUE(qxp::StartVideo("null"));
        qxp::ClearMessageQueue();
        ResetMainWindowForTests();
        // A mode switch saves the options into the scratch install.
        FileManager::startup();
        // The messages posted by creation are still queued when SetUp ends. Tests call Pump first
        // to have them handled; until then the mouse timer is not running.
        ASSERT_TRUE(CreateMainWindow());
    }
    void TearDown() override {
        ResetMainWindowForTests();
        FileManager::shutdown();
        qxp::StopVideo();
        qxp::ClearMessageQueue();
        // The toggle test ends with sound off, and these switches belong to the managers, not to
        // the fixture, so they are put back by hand for the next test.
        MusicManager::SetEnabled(true);
        SoundManager::SetEnabled(true);
        ResetOptionValues();
        ResetConfigValues();
        CApp::resetState();
    }
    // Hands every waiting message to the window procedure; returns the codes seen.
    std::vector<uint32_t> Pump() {
        std::vector<uint32_t> seen;
        qxp::Message msg;
        // Messages that the window procedure posts while handling one are taken by this same loop,
        // so one call runs a chain such as exit, destroy, quit to its end.
        while (qxp::PeekMessage(msg)) {
            seen.push_back(msg.message);
            // The quit code is recorded before the loop stops, so it is the last entry returned.
            // It is not handed to the window procedure, and messages behind it stay queued.
            if (msg.message == qxp::WM_QUIT) break;
            MainWindowProc(msg);
        }
        return seen;
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the scratch install
    // outlasts the file manager's startup and shutdown.
    qxtest::TempInstall install;
};

TEST_F(MainWindowOnNull, CreationOpensA640By480WindowTitledTessaly) {
    EXPECT_EQ(qxp::WindowTitle(), "Tessaly");
    const qxp::WindowSize size = qxp::ClientSize();
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, 480);
    Pump();
    EXPECT_EQ(MainWindowBackBuffer(), (BackBufferLayout{640, 480, 0, 0}));
}

TEST_F(MainWindowOnNull, TheCreateMessageStartsTheMouseTimer) {
    EXPECT_FALSE(MouseTimerRunning());
    Pump();
    EXPECT_TRUE(MouseTimerRunning());
    EXPECT_NE(CurrentMouseTimerId(), 0u);
    KillMouseTimer();
    EXPECT_FALSE(MouseTimerRunning());
    EXPECT_EQ(CurrentMouseTimerId(), 0u);
}

TEST_F(MainWindowOnNull, ClosingOutsideTheWorldDestroysTheWindowAndQuits) {
    Pump();
    EXPECT_TRUE(HandleMainWindowCommand(kCmdExit));
    const std::vector<uint32_t> seen = Pump();
    EXPECT_FALSE(qxp::WindowExists());
    EXPECT_TRUE(IsMainWindowClosing());
    // Calling back() on an empty vector is undefined, so an empty result has to end the test here.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), static_cast<uint32_t>(qxp::WM_QUIT));
}

// The window itself is checked as well as the back buffer: after the pump the client area has been
// moved from 703x517 to 704x520, so the two agree.
TEST_F(MainWindowOnNull, ResizingToAnOddSizeSettlesOnAMultipleOfFour) {
    Pump();
    SetWindowResizeAllowed(true);
    qxp::SetClientSize(703, 517);
    Pump();
    EXPECT_EQ(MainWindowBackBuffer(), (BackBufferLayout{704, 520, 0, 0}));
    const qxp::WindowSize size = qxp::ClientSize();
    EXPECT_EQ(size.width, 704);
    EXPECT_EQ(size.height, 520);
}

TEST_F(MainWindowOnNull, WithoutResizingTheBackBufferKeepsTheLayoutSize) {
    Pump();
    SetWindowResizeAllowed(false);
    qxp::SetClientSize(900, 700);
    Pump();
    EXPECT_EQ(MainWindowBackBuffer(), (BackBufferLayout{640, 480, 0, 0}));
}

TEST_F(MainWindowOnNull, ShrinkingTheWindowKeepsTheGameAreaInside) {
    Pump();
    SetWindowResizeAllowed(true);
    qxp::SetClientSize(900, 700);
    Pump();
    // Valid at this size: a 900x700 buffer leaves 260 by 220 pixels around a 640x480 game area. At
    // 704x520 just 64 by 40 are left, so both offsets have to be pulled in.
    SetGameAreaOffset(200, 150);
    qxp::SetClientSize(704, 520);
    Pump();
    EXPECT_EQ(TheBackBuffer().Width(), 704);
    EXPECT_EQ(GameAreaOffsetX(), 704 - 640);
    EXPECT_EQ(GameAreaOffsetY(), 520 - 480);
    SetGameAreaOffset(0, 0);
}

// The options start switched on, so a first toggle gives 0. For music and sound the manager must
// follow the option, and toggling music must leave sound alone.
TEST_F(MainWindowOnNull, MusicSoundFilterAndFootstepCommandsToggleTheirOptions) {
    EXPECT_TRUE(HandleMainWindowCommand(kCmdToggleMusic));
    EXPECT_EQ(Options().music, 0);
    EXPECT_FALSE(MusicManager::IsEnabled());
    EXPECT_TRUE(SoundManager::IsEnabled());
    EXPECT_TRUE(HandleMainWindowCommand(kCmdToggleSound));
    EXPECT_EQ(Options().sound, 0);
    EXPECT_FALSE(SoundManager::IsEnabled());
    EXPECT_TRUE(HandleMainWindowCommand(kCmdToggleMusic));
    EXPECT_TRUE(MusicManager::IsEnabled());
    EXPECT_TRUE(HandleMainWindowCommand(kCmdToggleObscenityFilter));
    EXPECT_EQ(Options().obscenityFilter, 0);
    EXPECT_TRUE(HandleMainWindowCommand(kCmdToggleFootsteps));
    EXPECT_EQ(Options().footsteps, 0);
}

TEST_F(MainWindowOnNull, TheTitleNamesTheAccountWhenBothNamesAreSet) {
    // The account names are read when the window is created, and the fixture has already made one
    // without them. That window and its queued messages are removed first, so the second creation
    // starts afresh.
    ResetMainWindowForTests();
    qxp::DestroyWindow();
    qxp::ClearMessageQueue();
    std::snprintf(CApp::state().accountName, sizeof CApp::state().accountName, "%s", "acct");
    CApp::state().accountLastName = "Smith";
    ASSERT_TRUE(CreateMainWindow());
    EXPECT_EQ(qxp::WindowTitle(), "Tessaly - acct Smith");
    // A title given explicitly replaces the account names, and a null title gives the bare name
    // although both account names are still set.
    SetMainWindowTitle("Caldmere");
    EXPECT_EQ(qxp::WindowTitle(), "Tessaly - Caldmere");
    SetMainWindowTitle(nullptr);
    EXPECT_EQ(qxp::WindowTitle(), "Tessaly");
}

TEST_F(MainWindowOnNull, CommandsWithoutAHandlerAreNotTaken) {
    EXPECT_FALSE(HandleMainWindowCommand(kCmdUndoKey));
    EXPECT_FALSE(HandleMainWindowCommand(kCmdAltZKey));
    EXPECT_FALSE(HandleMainWindowCommand(12345));
}

TEST_F(MainWindowOnNull, AltEnterTogglesTheScreenMode) {
    Pump();
    EXPECT_EQ(qxp::CurrentScreenMode(), qxp::ScreenMode::Windowed);
    // The message is built by hand and given straight to the accelerator. The mode has changed by
    // the time the call returns, so no pump is needed before checking it.
    qxp::Message key;
    key.message = qxp::WM_SYSKEYDOWN;
    key.wParam = qxp::VK_RETURN;
    key.lParam = qxp::kKeyAltBit;
    EXPECT_TRUE(TranslateAccelerator(key));
    EXPECT_EQ(qxp::CurrentScreenMode(), qxp::ScreenMode::FullScreen);
    RequestScreenModeToggle();
    EXPECT_EQ(qxp::CurrentScreenMode(), qxp::ScreenMode::Windowed);
    // The destruction during a mode switch would not quit; outside one the window stays.
    EXPECT_TRUE(qxp::WindowExists());
}

TEST_F(MainWindowOnNull, MouseTimerDoesNothingForAStaleIdOrWhileSoundIsBusy) {
    Pump();
    const uint32_t id = CurrentMouseTimerId();
    KillMouseTimer();  // the thread stops; the routine is called by hand below
    // Read after the kill, so the timer thread cannot raise the count between this line and the
    // comparison.
    const uint64_t before = MouseTimerWorkCount();
    MouseTimerProc(id, 1);  // the id was cleared by the kill: stale
    EXPECT_EQ(MouseTimerWorkCount(), before);
    ASSERT_TRUE(StartMouseTimer());
    KillMouseTimer();
    EXPECT_EQ(CurrentMouseTimerId(), 0u);
    // A live id, but the sound code holds its busy flag: the timer returns at once.
    ASSERT_TRUE(StartMouseTimer());
    const uint32_t live = CurrentMouseTimerId();
    // Taking the flag can fail while the thread is inside a tick. Once it is held here, the
    // thread's own ticks return early too, which is why the count can be compared for equality
    // below.
    while (!SoundManager::TryTakeBusy()) {
        // the timer thread holds the flag for a moment
    }
    const uint64_t beforeBusy = MouseTimerWorkCount();
    MouseTimerProc(live, 1);
    EXPECT_EQ(MouseTimerWorkCount(), beforeBusy);
    SoundManager::ReleaseBusy();
    MouseTimerProc(live, 1);
    // At least one more, not exactly one: the thread is running again and its ticks may count as
    // well.
    EXPECT_GE(MouseTimerWorkCount(), beforeBusy + 1);
    // The thread is stopped before the flag is tested, since a tick in progress would hold it and
    // make the check fail by chance.
    KillMouseTimer();
    // The routine released the busy flag again.
    EXPECT_TRUE(SoundManager::TryTakeBusy());
    SoundManager::ReleaseBusy();
}

// ---- war mode and targeting through the window procedure ------------------------------------

// The main window on the null video driver with the gump layer running, a player made through
// the object manager in the world, and what the client sends kept on an unconnected game
// connection.
class WorldWindow : public MainWindowOnNull {
protected:
    void SetUp() override {
        MainWindowOnNull::SetUp();
        // Handles the creation messages now, so they do not mix with the keys a test sends.
        Pump();
        CApp::session().inWorld = true;
    }
    void TearDown() override {
        CApp::session().inWorld = false;
        MainWindowOnNull::TearDown();
    }
    void Key(uint32_t message, uint32_t vk, int64_t lParam = 0) {
        // Going through the queue exercises the same path as real input. An lParam of 0 is a fresh
        // press; kKeyPreviousBit marks an auto-repeat of a key held down.
        qxp::PostMessage(message, vk, lParam);
        Pump();
    }
    // The server's war-mode message, through the receive path of the game connection.
    void ServerWarMode(uint8_t war) {
        // Byte 1 is the war flag. The 0x32 is the value the Tab test later finds in the session's
        // fighting style.
        const uint8_t wire[5] = {0x72, war, 0, 0x32, 0};
        Net().mainConnection->InjectReceived(wire, sizeof wire);
        Net().mainConnection->ProcessReceived();
    }
    // The war flags of the 0x72 requests sent so far.
    std::vector<uint8_t> WarRequests() const {
        std::vector<uint8_t> out;
        for (const auto& m : sent.All())
            if (m[0] == 0x72) out.push_back(m[1]);
        return out;
    }
    // Members are built in this order before SetUp and destroyed in reverse after TearDown, so the
    // player goes first and the gump layer last.
    gumptest::GumpLayer layer;
    gumptest::SentMessages sent;
    gumptest::ScopedPlayer player;
};

// A press asks for the opposite of the player's flag and notes it in pendingWarMode; the answer
// sets the flag and returns the pending value to -1. The requests therefore read 1, then 0 once
// the server has confirmed war.
TEST_F(WorldWindow, TabTogglesWarModeThroughTheServersAnswer) {
    Options().holdTabForCombat = 0;
    Key(qxp::WM_KEYDOWN, qxp::VK_TAB);
    Key(qxp::WM_KEYDOWN, qxp::VK_TAB, qxp::kKeyPreviousBit);  // held down: no second request
    EXPECT_EQ(WarRequests(), std::vector<uint8_t>{1});
    EXPECT_EQ(player->warMode, 0) << "the flag waits for the server";
    EXPECT_EQ(CApp::session().pendingWarMode, 1);

    ServerWarMode(1);
    EXPECT_EQ(player->warMode, 1);
    EXPECT_EQ(CApp::session().pendingWarMode, -1);
    EXPECT_EQ(CApp::session().fightingStyle.first, 0x32);
    Key(qxp::WM_KEYUP, qxp::VK_TAB);
    Key(qxp::WM_KEYDOWN, qxp::VK_TAB);
    EXPECT_EQ(WarRequests(), (std::vector<uint8_t>{1, 0}));
    ServerWarMode(0);
    EXPECT_EQ(player->warMode, 0);
}

TEST_F(WorldWindow, HoldingTabFightsUntilItIsReleased) {
    Options().holdTabForCombat = 1;
    Key(qxp::WM_KEYDOWN, qxp::VK_TAB);
    Key(qxp::WM_KEYDOWN, qxp::VK_TAB, qxp::kKeyPreviousBit);  // war is pending: nothing more
    EXPECT_EQ(WarRequests(), std::vector<uint8_t>{1});
    ServerWarMode(1);
    Key(qxp::WM_KEYDOWN, qxp::VK_TAB, qxp::kKeyPreviousBit);  // at war already
    EXPECT_EQ(WarRequests(), std::vector<uint8_t>{1});
    // Releasing asks for peace, but no answer is delivered, so the player's flag is still 1. The
    // next press must weigh the pending peace rather than that flag, or it would take the player
    // to be at war and send nothing.
    Key(qxp::WM_KEYUP, qxp::VK_TAB);
    EXPECT_EQ(WarRequests(), (std::vector<uint8_t>{1, 0}));
    Key(qxp::WM_KEYDOWN, qxp::VK_TAB);  // pressed again before the server confirmed the peace
    EXPECT_EQ(WarRequests(), (std::vector<uint8_t>{1, 0, 1}));
}

TEST_F(WorldWindow, WarCommandTogglesOnlyInTheWorld) {
    qxp::PostMessage(qxp::WM_COMMAND, kCmdToggleWar);
    Pump();
    EXPECT_EQ(WarRequests(), std::vector<uint8_t>{1});
    CApp::session().inWorld = false;
    // Stays queued until the pump inside Key below, which delivers both this command and the Tab;
    // neither may add a request.
    qxp::PostMessage(qxp::WM_COMMAND, kCmdToggleWar);
    Key(qxp::WM_KEYDOWN, qxp::VK_TAB);
    EXPECT_EQ(WarRequests(), std::vector<uint8_t>{1});
}

// The war cursors lie 23 below the normal ones for the same direction, so a peace cursor of 30
// would become 7. Both positions are right of the centre, which keeps the direction the same.
TEST_F(WorldWindow, TheWarCursorsFollowThePlayersFlag) {
    MouseManager::SetCursor(0);
    MouseManager::SetPosition(630, 240);  // far right of the game area's centre
    const int32_t peace = MouseManager::GetCurrentCursor();
    EXPECT_GE(peace, 23) << "the normal set outside war mode";
    ServerWarMode(1);
    MouseManager::SetPosition(631, 240);
    EXPECT_EQ(MouseManager::GetCurrentCursor(), peace - 23);
}

TEST_F(WorldWindow, DeathInWarModeAsksForPeace) {
    ServerWarMode(1);
    const uint8_t death[2] = {0x2C, 0};
    Net().mainConnection->InjectReceived(death, sizeof death);
    Net().mainConnection->ProcessReceived();
    // ServerWarMode injects a received message and sends nothing, so the single 0 here is the
    // client's own request, caused by the death message.
    EXPECT_EQ(WarRequests(), std::vector<uint8_t>{0});
}

TEST_F(WorldWindow, EscapeCancelsATextTargetWithoutAMessage) {
    CAppCore::TargetByText("kick", 2, 0);
    EXPECT_TRUE(Targeting::Active());
    EXPECT_EQ(MouseManager::GetRequestedCursor(), MouseManager::kTargetCursor);
    // Activation resets the requested cursor to the plain pointer but leaves the target pending,
    // so the Escape below still has something to cancel.
    qxp::PostMessage(qxp::WM_ACTIVATE, qxp::WA_ACTIVE);
    Pump();
    EXPECT_EQ(MouseManager::GetRequestedCursor(), MouseManager::kPlainPointer) << "activation while targeting";
    // 27 is the Escape character, delivered as WM_CHAR and not as a key-down message.
    qxp::PostMessage(qxp::WM_CHAR, 27);
    Pump();
    EXPECT_FALSE(Targeting::Active());
    EXPECT_EQ(Targeting::Receiver(), nullptr);
    EXPECT_TRUE(sent.All().empty());
}

// ---- the running client: Tab in the world reaches the shard ---------------------------------

class RunningClient : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so the failure has
        // to be tested here before a shard is started.
        if (HasFatalFailure()) return;
        StartShard(TesterShard());
    }
    int32_t ShardCount(uint8_t id) const {
        int32_t n = 0;
        for (const auto& m : shard->Log()) n += (m.game && m.id == id) ? 1 : 0;
        return n;
    }
};

// The callback is a state machine: each call does at most one step's work and returns, letting the
// client process what was posted. It goes from the menu through typing and the login choices into
// the world, with 20 seconds for the whole run.
TEST_F(RunningClient, TabInTheWorldAsksTheShardForWar) {
    qxtest::DummySdlVideo sdl;
    enum class Step { Menu, Typing, Road, World, Done } step = Step::Menu;
    int pass = 0;
    bool timedOut = false;
    qxtest::LoginChoices choices;
    // -2 means not sampled yet. It differs from -1, which the session uses for no pending request,
    // so a run that stops early fails the checks at the end.
    int32_t pendingAfterTab = -2, warAfterAnswer = 0, pendingAfterAnswer = -2;
    const int exitCode = RunProgram(std::chrono::seconds(20), timedOut, [&] {
        ++pass;
        CAcctLoginGump* panel = LoginGumps::AcctLogin();
        switch (step) {
        case Step::Menu:
            // The first four passes do nothing; typing starts on the fifth.
            if (pass < 5) return;
            qxtest::TypeAccountAndPassword("tester", "secret");
            step = Step::Typing;
            return;
        case Step::Typing:
            // Return is posted once all six characters of "secret" have reached the field; sooner,
            // it would submit a shortened password. The panel can be null on a given pass.
            if (panel && panel->passwordField->TextLength() == 6) {
                qxtest::PostKey(qxp::VK_RETURN, u'\r');
                step = Step::Road;
            }
            return;
        case Step::Road:
            if (choices.Drive()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a network wait
            if (CApp::session().inWorld && ShardSaw(0xBF, 15)) {
                Options().holdTabForCombat = 0;
                qxp::PostMessage(qxp::WM_KEYDOWN, qxp::VK_TAB, 1);
                step = Step::World;
            }
            return;
        case Step::World:
            // Sampled once, on the pass after Tab was posted. Without the -2 guard later passes
            // would overwrite it, and the answer would turn the expected 1 into -1.
            if (pendingAfterTab == -2) pendingAfterTab = CApp::session().pendingWarMode;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a network wait
            // The shard grants the request; its answer is what sets the player's war flag.
            if (ShardCount(0x72) > 0 && CObjectManager::GetPlayer() && CObjectManager::GetPlayer()->warMode) {
                // Both values are copied while the player is known to exist, since the checks run
                // after the program has ended. The 0 posted below is the exit code expected there.
                warAfterAnswer = CObjectManager::GetPlayer()->warMode;
                pendingAfterAnswer = CApp::session().pendingWarMode;
                step = Step::Done;
                qxp::PostQuitMessage(0);
            }
            return;
        case Step::Done: return;
        }
    });
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(pendingAfterTab, 1) << "war asked, waiting for the server";
    EXPECT_EQ(ShardCount(0x72), 1);
    EXPECT_EQ(warAfterAnswer, 1);
    EXPECT_EQ(pendingAfterAnswer, -1) << "the answer ends the request";
}

}  // namespace

// Macros start from their key going down or from a hot-key message naming them, the latter only
// while the main window is the active one.
TEST_F(MainWindowOnNull, MacroKeysAndHotKeysStartTheirMacros) {
    Pump();
    FreeMacros();
    ResetMacroPlayback();
    MacroAction bow{kMacroBow};
    // Both macros use scan code 68, which is F10, and differ in the last flag alone. A plain F10
    // must therefore pick index 0, not just the first or last macro with that key.
    Macros() = {MakeMacroForScanCode(68, false, false, false), MakeMacroForScanCode(68, false, false, true)};
    for (Macro& m : Macros()) m.actions[m.actionCount++] = bow;

    qxp::PostMessage(qxp::WM_KEYDOWN, qxp::VK_F10, 1);
    Pump();
    EXPECT_TRUE(MacroPlaying());
    EXPECT_EQ(MacroPlaybackState().current, 0);

    ResetMacroPlayback();
    // The message's first parameter is the macro's index, so 1 starts the second macro without its
    // key being pressed.
    qxp::PostMessage(WM_HOTKEY, 1, 0);
    Pump();
    EXPECT_TRUE(MacroPlaying());
    EXPECT_EQ(MacroPlaybackState().current, 1);

    ResetMacroPlayback();
    qxp::DestroyWindow();
    // Posted after the window is gone, so there is no active main window and the macro must not
    // start. The loop below replaces Pump because it hands over the hot-key message alone and does
    // not stop at a quit message queued ahead of it.
    qxp::PostMessage(WM_HOTKEY, 1, 0);
    qxp::Message msg;
    while (qxp::PeekMessage(msg))
        if (msg.message == WM_HOTKEY) MainWindowProc(msg);
    EXPECT_FALSE(MacroPlaying());
    // The fixture's TearDown does not touch the macro table, so the test empties it itself.
    FreeMacros();
}

// An interrupt from outside ends the running client as its window's close does: the whole
// program on a generated install (SDL's dummy video driver), signalled as a terminal's Ctrl+C,
// a logout's SIGTERM or a closed terminal would signal it. It ends with code 0 through its own
// quit road: in the world the character's layout is saved and the shard hears the goodbye,
// and every manager is shut down. Afterwards the signals mean what they meant before. The
// program itself, started as a user starts it on an X display of its own, ends with code 0 on
// SIGTERM after its shutdowns (and, built with the sanitizers, after the leak check at its
// exit, which knows the system libraries' own leaks from scripts/lsan.supp).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/child_process.h"
#include "app/main_loop.h"
#include "app/win_main.h"
#include "core/running_managers.h"
#include "login/login_gumps.h"
#include "platform/interrupt.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/virtual_display.h"
#include "testshard/test_shard.h"
#include "world/object_manager.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

// Whether the install holds a saved character layout.
bool LayoutSaved(const std::filesystem::path& install) {
    std::error_code ec;
    if (!std::filesystem::exists(install / "Desktop", ec)) return false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(install / "Desktop", ec))
        if (e.path().filename() == "desktop.qxs") return true;
    return false;
}

// What a signal does when it comes (its handler's address, or the default or ignore mark).
void (*Disposition(int sig))(int) {
    struct sigaction now = {};
    sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

using LiveInterrupt = qxtest::ClientOnShard;

TEST_F(LiveInterrupt, SigtermInTheWorldSavesTheLayoutSaysGoodbyeAndEndsWithZero) {
    qxtest::DummySdlVideo video;
    StartShard(TesterShard());
    const auto before = Disposition(SIGTERM);
    bool timedOut = false, savedBefore = true, entered = false;
    qxtest::Scenario s;
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }),
           [&] { entered = true; });
    s.Step("the world drawn", qxtest::Passes(10), [&] {
        savedBefore = LayoutSaved(install.path());
        kill(getpid(), SIGTERM);
    });
    // The program ends by itself now; a scenario's quit would hide a signal that did nothing.
    s.QuitWhenDone(false);
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    // The goodbye left just before the program ended; the shard's thread, which a loaded
    // machine may hold back for any time, reads it when it gets to it.
    const auto goodbyeBy = std::chrono::steady_clock::now() + kLimit;
    while (!shard->goodbye() && std::chrono::steady_clock::now() < goodbyeBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));

    EXPECT_FALSE(timedOut) << "the program did not end on SIGTERM; " << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(entered);
    EXPECT_FALSE(savedBefore) << "the layout was there before the quit";
    EXPECT_TRUE(LayoutSaved(install.path())) << "the quit saved the character's layout";
    EXPECT_TRUE(shard->goodbye()) << "the shard heard the client go";
    EXPECT_TRUE(RunningManagers::List().empty());
    EXPECT_EQ(Disposition(SIGTERM), before);
}

// Before the world: the main menu's close, for the terminal's Ctrl+C and the terminal's end.
TEST_F(LiveInterrupt, SigintAndSighupAtTheMainMenuEndTheProgramWithZero) {
    qxtest::DummySdlVideo video;
    for (const int sig : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGHUP");
        // As a program started from a terminal has them (a test runner started with nohup
        // ignores hangups, and so would the program).
        struct sigaction started = {}, plain = {};
        plain.sa_handler = SIG_DFL;
        sigaction(sig, &plain, &started);
        const auto before = Disposition(sig);
        int pass = 0;
        bool menuShown = false, signalled = false, timedOut = false;
        const int exitCode = RunProgram(kLimit, timedOut, [&] {
            if (signalled) return;
            if (LoginGumps::MainMenu() != nullptr) menuShown = true;
            if (++pass >= 10 && menuShown) {
                kill(getpid(), sig);
                signalled = true;
            }
        });
        EXPECT_FALSE(timedOut) << "the program did not end on the signal";
        EXPECT_TRUE(signalled);
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(RunningManagers::List().empty());
        EXPECT_EQ(Disposition(sig), before);
        sigaction(sig, &started, nullptr);
        qxtest::ResetProgramState();
    }
}

// Started with nohup, the program outlives its terminal: the hangup stays ignored.
TEST(InterruptHandlers, AHangupIgnoredAtTheStartStaysIgnored) {
    struct sigaction started = {}, ignored = {};
    ignored.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignored, &started);
    const auto interruptBefore = Disposition(SIGINT);
    EXPECT_TRUE(qxp::InstallInterruptHandlers());
    EXPECT_EQ(Disposition(SIGHUP), SIG_IGN);
    // raise: the signal is handled before it returns.
    raise(SIGHUP);
    EXPECT_FALSE(qxp::TakeInterrupt());
    // The others are caught all the same.
    raise(SIGINT);
    EXPECT_TRUE(qxp::TakeInterrupt());
    EXPECT_FALSE(qxp::TakeInterrupt()) << "one interrupt is taken once";
    qxp::RemoveInterruptHandlers();
    EXPECT_EQ(Disposition(SIGHUP), SIG_IGN);
    EXPECT_EQ(Disposition(SIGINT), interruptBefore);
    sigaction(SIGHUP, &started, nullptr);
}

using InterruptedProgram = qxtest::ProgramOnInstall;

TEST_F(InterruptedProgram, TheClientOnItsOwnEndsWithZeroAfterItsShutdownsOnSigterm) {
    const std::filesystem::path scratch = install.path() / "interrupted-run";
    std::filesystem::create_directories(scratch / "lock");
    qxtest::ChildEnvironment env;
    // A real X server brings what a player's display brings (the system libraries SDL starts
    // with it); without one SDL's dummy driver stands in.
    qxtest::VirtualDisplay display("800x600x24");
    if (display.Running())
        env.set("DISPLAY", display.Name()).unset("SDL_VIDEODRIVER").unset("WAYLAND_DISPLAY");
    else
        env.set("SDL_VIDEODRIVER", "dummy");
    env.set("QX_INSTALL", install.str())
        .set("QX_VIDEO", "sdl")
        .set("SDL_AUDIODRIVER", "dummy")
        .set("LSAN_OPTIONS", std::string("suppressions=") + QX_LSAN_SUPPRESSIONS + ":print_suppressions=0")
        .set("QX_CONFIG_HOME", (scratch / "config").string())
        .set("XDG_STATE_HOME", (scratch / "state").string())
        .set("QX_LOCK_DIR", (scratch / "lock").string())
        .set("QX_HIVE_SOCKET", (scratch / "hive.sock").string())
        // The reports go to the error stream too, where the test reads how far the program is.
        .set("QX_DEBUG", "1");
    qxtest::ChildProcess client({QX_CLIENT_PATH}, env, scratch, "client");
    ASSERT_TRUE(client.Started());
    // The start-up of a sanitizer build on a loaded machine takes its time; the main loop is
    // awaited as long as the program runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool looping = false;
    while (!looping && client.Running() && std::chrono::steady_clock::now() < deadline) {
        looping = client.Err().find("WinMain: just before main program loop.") != std::string::npos;
        if (!looping) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(looping) << "the client never reached its main loop:\n" << client.Err();
    kill(client.Pid(), SIGTERM);
    const int exitCode = client.Wait(std::chrono::seconds(120));
    const std::string err = client.Err();
    EXPECT_EQ(exitCode, 0) << err.substr(err.size() > 6000 ? err.size() - 6000 : 0);
    EXPECT_NE(err.find("CApp::shutdown: begin."), std::string::npos) << "the shutdowns did not run";
}

}  // namespace

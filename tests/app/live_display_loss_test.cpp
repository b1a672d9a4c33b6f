// The display going away under the running client: the whole program on a generated install,
// its window on a virtual X display of its own, in the world on the loopback test shard. The
// display server is ended; the program leaves through its own quit path (the character's
// layout is saved as on a close) with the lost-display exit code, instead of hanging inside
// the window system's library or ending from within it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/display_loss.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/virtual_display.h"
#include "world/object_manager.h"

// After its display is lost the program never frees the window system's state (that would talk
// to the dead connection), so the message-bus connection SDL opened with the X11 driver stays
// behind at the end of this test program; it is the bus library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

using LiveDisplayLoss = qxtest::ClientOnShard;

TEST_F(LiveDisplayLoss, EndingTheDisplayEndsTheClientThroughItsQuitPath) {
    qxtest::VirtualDisplay display("800x600x16");
    if (!display.Running()) GTEST_SKIP() << "no virtual X display (Xvfb) here";
    qxtest::ScopedEnv video("QX_VIDEO", "sdl");
    qxtest::ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    qxtest::ScopedEnv where("DISPLAY", display.Name().c_str());
    StartShard(TesterShard(), 90000);

    qxtest::Scenario s;
    bool timedOut = false, inWorld = false, ended = false;
    int passesAfter = 0;
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }),
           [&] { inWorld = true; });
    s.Step("end the display", qxtest::Now(), [&] {
        display.End();
        ended = true;
    });
    s.Step("the quit", qxtest::Until("the program's own quit", [&] {
               ++passesAfter;
               return false;
           }));
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    ASSERT_TRUE(inWorld);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(timedOut) << "the program went on after its display had gone; " << s.Where();
    EXPECT_EQ(exitCode, qxp::kDisplayLostExitCode);
    EXPECT_TRUE(qxp::DisplayLost());
    EXPECT_LT(passesAfter, 10) << "the quit follows the loss at once";
    bool saved = false;
    if (std::filesystem::exists(install.path() / "Desktop"))
        for (const auto& e : std::filesystem::recursive_directory_iterator(install.path() / "Desktop"))
            saved = saved || e.path().filename() == "desktop.qxs";
    EXPECT_TRUE(saved) << "the quit saved the character's layout";
}

}  // namespace

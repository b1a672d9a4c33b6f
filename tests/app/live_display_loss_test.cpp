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
#include "world/object_manager.h"

// After its display is lost the program never frees the window system's state (that would talk
// to the dead connection), so the message-bus connection SDL opened with the X11 driver stays
// behind at the end of this test program; it is the bus library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

// A virtual X display on a free number, ended by the test (or at the end of the scope).
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x16", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        // The server writes its display number once it accepts connections.
        char buffer[16] = {};
        size_t got = 0;
        while (got < sizeof buffer - 1) {
            const ssize_t n = read(fds[0], buffer + got, sizeof buffer - 1 - got);
            if (n <= 0 || buffer[got + static_cast<size_t>(n) - 1] == '\n') {
                if (n > 0) got += static_cast<size_t>(n);
                break;
            }
            got += static_cast<size_t>(n);
        }
        close(fds[0]);
        if (got > 0 && buffer[0] >= '0' && buffer[0] <= '9')
            name_ = ":" + std::string(buffer, buffer + got - (buffer[got - 1] == '\n'));
    }
    ~VirtualDisplay() { End(); }

    bool Running() const { return pid_ > 0 && !name_.empty(); }
    const std::string& Name() const { return name_; }
    void End() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

using LiveDisplayLoss = qxtest::ClientOnShard;

TEST_F(LiveDisplayLoss, EndingTheDisplayEndsTheClientThroughItsQuitPath) {
    VirtualDisplay display;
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

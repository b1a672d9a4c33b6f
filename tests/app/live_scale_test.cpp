// The window scale on a large desktop: the whole program on a generated install, its window on
// a virtual X display of 2048 x 1536 of its own, the pointer moved and clicked by the X server's
// own test input (xdotool), as a user's mouse gives it. The window stands on the desktop at the
// factor the configuration asks for, the program's picture and sizes stay 640 x 480, and a
// click at the scaled place of a control reaches that control: the login panel's OK button
// logs in, and in the world the menu bar's Help button asks the shard for help.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gumps/gump_buttons.h"
#include "gumps/gump_menubar.h"
#include "login/acct_login_gump.h"
#include "login/login_gumps.h"
#include "platform/events.h"
#include "platform/window.h"
#include "support/live_input.h"
#include "support/virtual_display.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/test_shard.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(90);

// Runs xdotool with the arguments on the display in DISPLAY; its standard output, and whether
// it ended well.
bool Xdotool(const std::vector<std::string>& args, std::string* out = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>("xdotool"));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp("xdotool", argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
    if (out) *out = text;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool XdotoolPresent() {
    std::string version;
    return Xdotool({"version"}, &version);
}

// The program's window as the X server knows it: its id and its size in desktop pixels.
struct XWindow {
    std::string id;
    int width = 0, height = 0;
};

bool FindWindow(XWindow& w) {
    std::string ids;
    if (!Xdotool({"search", "--pid", std::to_string(getpid())}, &ids)) return false;
    // The window that carries the client area: the largest of those the process owns.
    size_t start = 0;
    XWindow best;
    while (start < ids.size()) {
        size_t end = ids.find('\n', start);
        if (end == std::string::npos) end = ids.size();
        const std::string id = ids.substr(start, end - start);
        start = end + 1;
        if (id.empty()) continue;
        std::string shell;
        if (!Xdotool({"getwindowgeometry", "--shell", id}, &shell)) continue;
        int width = 0, height = 0;
        const size_t wAt = shell.find("WIDTH="), hAt = shell.find("HEIGHT=");
        if (wAt == std::string::npos || hAt == std::string::npos) continue;
        width = std::atoi(shell.c_str() + wAt + 6);
        height = std::atoi(shell.c_str() + hAt + 7);
        if (width * height > best.width * best.height) best = XWindow{id, width, height};
    }
    w = best;
    return !w.id.empty();
}

// The desktop pixel in the middle of the client pixel's square.
int Scaled(int32_t client, int factor) { return client * factor + factor / 2; }

class LiveScale : public qxtest::ClientOnShard {
protected:
    // The install's qx.cfg with the scale line added.
    void AskForScale(const char* value) {
        std::ifstream in(install.path() / "qx.cfg", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        install.write("qx.cfg", text + "WindowScale=" + value + "\r\n");
    }
};

struct Seen {
    bool timedOut = false;
    XWindow window;
    int scale = 0;
    qxp::WindowSize client{};
    qxp::WindowSize pixels{};
    int32_t pointerX = -1, pointerY = -1;
    int32_t wantedX = -2, wantedY = -2;
};

// A step's actions for the OK button: the pointer moved to its scaled middle (checked where
// the program saw it land), then the click.
void ClickOkButton(qxtest::Scenario& s, Seen& seen, int factor) {
    s.Step("the pointer onto OK", qxtest::Now(), [&s, &seen, factor] {
        if (!FindWindow(seen.window)) return s.Fail("the program's window is not on the X display");
        seen.scale = qxp::WindowScale();
        seen.client = qxp::ClientSize();
        seen.pixels = qxp::WindowPixelSize();
        CGump* ok = nullptr;
        if (CAcctLoginGump* panel = LoginGumps::AcctLogin()) ok = panel->okButton;
        if (ok == nullptr) return s.Fail("no OK button on the login panel");
        const qxtest::Point p = qxtest::CentreOf(ok);
        seen.wantedX = p.x;
        seen.wantedY = p.y;
        if (!Xdotool({"mousemove", "--window", seen.window.id, std::to_string(Scaled(p.x, factor)),
                      std::to_string(Scaled(p.y, factor))}))
            s.Fail("xdotool could not move the pointer");
    });
    s.Step("the pointer arrived",
           qxtest::Until("the pointer over OK",
                         [&seen] {
                             qxp::CursorClientPosition(seen.pointerX, seen.pointerY);
                             return seen.pointerX == seen.wantedX && seen.pointerY == seen.wantedY;
                         }),
           [&s] {
               if (!Xdotool({"click", "1"})) s.Fail("xdotool could not click");
           })
        .Within(100);
}

TEST_F(LiveScale, TwiceAsLargeOnTheDesktopAndEveryClickLandsOnItsControl) {
    qxtest::VirtualDisplay display("2048x1536x24");
    if (!display.Running()) GTEST_SKIP() << "no virtual X display (Xvfb) here";
    qxtest::ScopedEnv where("DISPLAY", display.Name().c_str());
    if (!XdotoolPresent()) GTEST_SKIP() << "no xdotool here";
    qxtest::ScopedEnv video("QX_VIDEO", "sdl");
    qxtest::ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    AskForScale("2");
    StartShard(TesterShard(), 120000);

    Seen seen;
    qxtest::Scenario s;
    bool helpPressed = false;
    int32_t helpX = -1, helpY = -1;
    s.Step("type the account", qxtest::Passes(5), [] { qxtest::TypeAccountAndPassword("tester", "secret"); });
    ClickOkButton(s, seen, 2);
    s.Step("the login", qxtest::ShardReceived(*shard, 0x80));
    s.Step("enter the world", qxtest::EnterWorld("the menu bar", [] { return CMenuBarGump::Current() != nullptr; }));
    s.Step("press Help on the menu bar", qxtest::Passes(10), [&] {
        CGump* help = nullptr;
        for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
            if (c->tooltipTextNumber == CMenuBarGump::kFirstTooltip + 5) help = c;
        if (help == nullptr) return s.Fail("no Help button on the menu bar");
        const qxtest::Point p = qxtest::CentreOf(help);
        helpX = p.x;
        helpY = p.y;
        XWindow w;
        if (!FindWindow(w)) return s.Fail("the program's window is not on the X display");
        helpPressed = Xdotool({"mousemove", "--window", w.id, std::to_string(Scaled(p.x, 2)),
                               std::to_string(Scaled(p.y, 2)), "click", "1"});
        if (!helpPressed) s.Fail("xdotool could not click");
    });
    s.Step("the shard's help request", qxtest::ShardReceived(*shard, 0x9B));
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_EQ(seen.scale, 2);
    EXPECT_EQ(seen.client.width, 640);
    EXPECT_EQ(seen.client.height, 480);
    EXPECT_EQ(seen.pixels.width, 1280);
    EXPECT_EQ(seen.pixels.height, 960);
    EXPECT_EQ(seen.window.width, 1280) << "the window on the X display";
    EXPECT_EQ(seen.window.height, 960);
    EXPECT_EQ(seen.pointerX, seen.wantedX) << "the pointer maps back to the same client pixel";
    EXPECT_EQ(seen.pointerY, seen.wantedY);
    EXPECT_TRUE(helpPressed);
    EXPECT_GE(helpX, 0);
    EXPECT_GE(helpY, 0);
}

// "auto" on the same desktop: three times fits (1920 x 1440), four does not.
TEST_F(LiveScale, AutomaticTakesTheLargestFactorThatFitsTheDesktop) {
    qxtest::VirtualDisplay display("2048x1536x24");
    if (!display.Running()) GTEST_SKIP() << "no virtual X display (Xvfb) here";
    qxtest::ScopedEnv where("DISPLAY", display.Name().c_str());
    if (!XdotoolPresent()) GTEST_SKIP() << "no xdotool here";
    qxtest::ScopedEnv video("QX_VIDEO", "sdl");
    qxtest::ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    AskForScale("auto");
    StartShard(TesterShard(), 120000);

    Seen seen;
    qxtest::Scenario s;
    s.Step("type the account", qxtest::Passes(5), [] { qxtest::TypeAccountAndPassword("tester", "secret"); });
    ClickOkButton(s, seen, 3);
    s.Step("the login", qxtest::ShardReceived(*shard, 0x80));
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_EQ(seen.scale, 3);
    EXPECT_EQ(seen.window.width, 1920);
    EXPECT_EQ(seen.window.height, 1440);
    EXPECT_EQ(seen.client.width, 640);
    EXPECT_EQ(seen.pointerX, seen.wantedX);
    EXPECT_EQ(seen.pointerY, seen.wantedY);
}

}  // namespace

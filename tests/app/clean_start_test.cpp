// A clean start on the install tools/mkdata writes: the whole program starts through WinMain,
// shows the main menu, logs in through the window procedure against the loopback test shard,
// draws the world for a while and quits. Every file the client reads is there, so no report
// along that road may say that a file is missing, unreadable or short, and nothing may be
// reported as an error.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/main_loop.h"
#include "core/running_managers.h"
#include "app/win_main.h"
#include "login/login_gumps.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "support/report_capture.h"
#include "support/running_client.h"

namespace {

constexpr auto kRoadLimit = std::chrono::seconds(20);

using qxtest::PostKey;

// Words of reports that speak of a file the client looked for and did not get whole.
bool SpeaksOfAMissingFile(const std::string& text) {
    static const char* const kWords[] = {
        "failed to open", "cannot open", "failed to load", "cannot load", "no bytes read",
        "items_read",     "not found",   "missing",        "could not",   "Couldn't open",
    };
    for (const char* w : kWords)
        if (text.find(w) != std::string::npos) return true;
    return false;
}

// Every error, and every warning or message about a missing file, one per line.
std::string Complaints(const qxtest::ReportCapture& reports) {
    std::string out;
    for (const auto& r : reports.reports()) {
        const bool error = r.caption.find("error") != std::string::npos || r.caption.find("fatal") != std::string::npos;
        if (error || SpeaksOfAMissingFile(r.text)) out += r.caption + r.text + (r.text.ends_with('\n') ? "" : "\n");
    }
    return out;
}

using CleanStart = qxtest::ClientOnShard;

TEST_F(CleanStart, MainMenuComesUpWithoutAMissingFile) {
    qxtest::DummySdlVideo sdl;
    qxtest::ReportCapture reports;
    int pass = 0;
    bool menuShown = false;
    MainLoop::SetPassObserver([&] {
        clock.advance(50);
        if (++pass == 10) {
            menuShown = LoginGumps::MainMenu() != nullptr;
            qxp::PostMessage(qxp::WM_CLOSE);
        }
    });
    EXPECT_EQ(WinMain(), 0);
    MainLoop::SetPassObserver(nullptr);
    EXPECT_TRUE(menuShown);
    EXPECT_EQ(Complaints(reports), "");
    // The language files were read: the preloaded sections are there.
    EXPECT_FALSE(reports.contains("LanguageSection::load: cannot load"));
    EXPECT_TRUE(RunningManagers::List().empty());
}

TEST_F(CleanStart, LoggingInAndPlayingReportsNoMissingFile) {
    qxtest::DummySdlVideo sdl;
    StartShard(TesterShard());
    qxtest::ReportCapture reports;
    int pass = 0;
    int worldPasses = 0;
    bool typed = false, entered = false, timedOut = false;
    qxtest::LoginChoices choices;
    const int exitCode = RunProgram(kRoadLimit, timedOut, [&] {
        ++pass;
        if (!typed && pass == 5) {
            // The account name field first (Tab from the password field), then the password.
            qxtest::TypeAccountAndPassword("tester", "secret");
            PostKey(qxp::VK_RETURN, u'\r');
            typed = true;
            return;
        }
        if (!typed) return;
        if (entered) {
            // Some world steps with frames drawn around the start position, then quit.
            if (++worldPasses == 40) qxp::PostMessage(qxp::WM_CLOSE);
            return;
        }
        if (choices.Drive()) return;
        // Waiting for the shard: a network wait, not a timer.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (CApp::session().inWorld) entered = true;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(entered);
    EXPECT_EQ(Complaints(reports), "");
    EXPECT_TRUE(RunningManagers::List().empty());
}

}  // namespace

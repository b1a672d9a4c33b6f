// The whole program on a generated install: it starts in order, opens its window (null
// video and SDL's dummy driver), runs its loop, quits from the window's close with the
// shutdowns in reverse order, and refuses a second copy, a running patcher and a missing
// display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app.h"
#include "app/exit_list.h"
#include "app/main_loop.h"
#include "app/main_window.h"
#include "core/qx_report.h"
#include "core/running_managers.h"
#include "app/win_main.h"
#include "platform/events.h"
#include "platform/instance_lock.h"
#include "platform/window.h"
#include "support/report_capture.h"
#include "support/running_client.h"

namespace {

using qxtest::ScopedEnv;

// The names registered and the names run, from the exit list's call log.
void SplitLog(std::vector<std::string>& registered, std::vector<std::string>& ran) {
    for (const std::string& entry : ExitList::CallLog()) {
        if (entry.rfind("register ", 0) == 0) registered.push_back(entry.substr(9));
        if (entry.rfind("run ", 0) == 0) ran.push_back(entry.substr(4));
    }
}

class WinMainTest : public qxtest::ProgramOnInstall {
protected:
    // Runs the program, closing its window after `passes` main-loop passes of 50 ms each.
    int RunAndCloseAfter(int passes) {
        int seen = 0;
        MainLoop::SetPassObserver([this, &seen, passes] {
            clock.advance(50);
            if (++seen == passes) qxp::PostMessage(qxp::WM_CLOSE);
        });
        return WinMain();
    }

    void ExpectShutdownsInReverse() {
        std::vector<std::string> registered;
        std::vector<std::string> ran;
        SplitLog(registered, ran);
        std::reverse(registered.begin(), registered.end());
        EXPECT_EQ(ran, registered);
        EXPECT_TRUE(ExitList::Pending().empty());
        EXPECT_TRUE(RunningManagers::List().empty());
    }
};

TEST_F(WinMainTest, StartsRunsAndQuitsFromTheWindowCloseOnNullVideo) {
    ScopedEnv video("QX_VIDEO", "null");
    qxtest::ReportCapture reports;
    EXPECT_EQ(RunAndCloseAfter(20), 0);

    const std::vector<std::string>& started = StartupLog();
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started.front(), "QXReport");
    EXPECT_EQ(started.back(), "CreateGameConnection");
    const auto position = [&](const char* name) {
        return std::find(started.begin(), started.end(), name) - started.begin();
    };
    EXPECT_LT(position("MemoryManager"), position("FileManager"));
    EXPECT_LT(position("CDHDCache"), position("CDHDCache::Init"));
    EXPECT_LT(position("CDHDCache::Init"), position("LoadVersionFile"));
    EXPECT_LT(position("display and colour check"), position("CreateMainWindow"));

    // 20 passes of 50 ms, each due: one tick per pass until the close.
    EXPECT_GE(MainLoop::GetCounts().ticks, 19u);
    EXPECT_TRUE(reports.contains("reached winmain!"));
    EXPECT_TRUE(reports.contains("WinMain: just before main program loop."));
    EXPECT_FALSE(qxp::WindowExists());
    EXPECT_TRUE(IsExiting());
    ExpectShutdownsInReverse();

    std::vector<std::string> registered;
    std::vector<std::string> ran;
    SplitLog(registered, ran);
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(ran.front(), "exiting flag");
    EXPECT_EQ(ran.back(), "QXReport::stop");
}

TEST_F(WinMainTest, StartsInARealWindowOnSdlsDummyDriver) {
    ScopedEnv video("QX_VIDEO", "sdl");
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    EXPECT_EQ(RunAndCloseAfter(10), 0);
    EXPECT_NE(std::find(StartupLog().begin(), StartupLog().end(), "CreateMainWindow"), StartupLog().end());
    EXPECT_GE(MainLoop::GetCounts().ticks, 9u);
    ExpectShutdownsInReverse();
}

TEST_F(WinMainTest, RefusesASecondCopy) {
    ScopedEnv video("QX_VIDEO", "null");
    qxp::InstanceLock first;
    ASSERT_EQ(first.acquire("Tessaly"), qxp::InstanceLock::Result::Acquired);
    qxtest::ReportCapture reports;
    EXPECT_EQ(WinMain(), 0);
    EXPECT_TRUE(reports.contains("Another copy of QX is already running!"));
    EXPECT_EQ(StartupLog(), (std::vector<std::string>{"QXReport", "single-instance check"}));
    EXPECT_EQ(ExitList::CallLog(), (std::vector<std::string>{"register QXReport::stop", "run QXReport::stop"}));
    ExpectShutdownsInReverse();
}

TEST_F(WinMainTest, RefusesACopyCaughtByTheSecondCheck) {
    ScopedEnv video("QX_VIDEO", "null");
    qxp::InstanceLock early;
    ASSERT_EQ(early.acquire("QxClientApp"), qxp::InstanceLock::Result::Acquired);
    qxtest::ReportCapture reports;
    EXPECT_EQ(WinMain(), 1);
    EXPECT_TRUE(reports.contains("Another instance of QX is already running."));
    EXPECT_EQ(StartupLog().back(), "second single-instance check");
    ExpectShutdownsInReverse();
}

TEST_F(WinMainTest, RefusesToRunBesideThePatcher) {
    ScopedEnv video("QX_VIDEO", "null");
    qxp::InstanceLock patcher;
    ASSERT_EQ(patcher.acquire("QxPatchApp"), qxp::InstanceLock::Result::Acquired);
    qxtest::ReportCapture reports;
    EXPECT_EQ(WinMain(), 1);
    EXPECT_TRUE(reports.contains("An instance of QX Patch is already running."));
    ExpectShutdownsInReverse();
}

TEST_F(WinMainTest, EndsWithAClearMessageWhenNoDisplayOpens) {
    // No display named, and one named where no display server listens.
    for (const char* name : {static_cast<const char*>(nullptr), ":999999"}) {
        SCOPED_TRACE(name ? name : "(unset)");
        ScopedEnv video("QX_VIDEO", "sdl");
        ScopedEnv driver("SDL_VIDEODRIVER", "x11");
        ScopedEnv display("DISPLAY", name);
        qxtest::ReportCapture reports;
        EXPECT_EQ(WinMain(), 1);
        EXPECT_TRUE(reports.contains(kNoDisplayText));
        EXPECT_FALSE(qxp::VideoStarted());
        ExpectShutdownsInReverse();
        qxtest::ResetProgramState();
        QXReport::resetForTests();
    }
}

TEST_F(WinMainTest, RunsAgainAfterAFullShutdown) {
    ScopedEnv video("QX_VIDEO", "null");
    EXPECT_EQ(RunAndCloseAfter(3), 0);
    qxtest::ResetProgramState();
    QXReport::resetForTests();
    EXPECT_EQ(RunAndCloseAfter(3), 0);
    ExpectShutdownsInReverse();
}

// A static the start-up makes after the exit list has hooked the process's exit: the process's
// exit destroys it before that hook runs, as it does the registries the shutdowns reach.
bool gMadeLateDestroyed = false;
struct MadeLate {
    ~MadeLate() { gMadeLateDestroyed = true; }
};
void MakeLate() { static MadeLate late; }

void SayWhenShutdownsRan() {
    std::fputs(gMadeLateDestroyed ? "shutdowns ran after the statics went\n" : "shutdowns ran before the end\n",
               stderr);
}

using WinMainDeathTest = WinMainTest;

TEST_F(WinMainDeathTest, AFatalReportAtStartRunsTheShutdownsBeforeAnythingIsDestroyed) {
    // The shutdowns of the steps started before the fatal one reach objects of their own (the
    // list of running managers among them); run at the process's exit they would read them
    // after destruction.
    std::filesystem::remove(install.path() / "fonts.mul");
    EXPECT_EXIT(
        {
            setenv("QX_VIDEO", "null", 1);
            QXReport::setFatalHandler(nullptr);
            ExitList::Register("probe", &SayWhenShutdownsRan);
            MakeLate();
            WinMain();
        },
        testing::ExitedWithCode(EXIT_FAILURE), "cannot open 'fonts.mul'(.|\n)*shutdowns ran before the end");
}

TEST(StartupTable, EveryRowHasANameAndExitsAreNamed) {
    for (const StartupStep& step : StartupTable()) {
        ASSERT_NE(step.name, nullptr);
        if (step.exit) {
            EXPECT_NE(step.exitName, nullptr) << step.name;
        }
    }
}

}  // namespace

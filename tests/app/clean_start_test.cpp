// A clean start on the install tools/mkdata writes: the whole program starts through WinMain,
// shows the main menu, logs in through the window procedure against the loopback test shard,
// draws the world for a while and quits. Every file the client reads is there, so no report
// along that road may say that a file is missing, unreadable or short, and nothing may be
// reported as an error.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../platform/lock_folder_fixture.h"
#include "core/app.h"
#include "core/app_tick.h"
#include "core/config.h"
#include "core/exit_list.h"
#include "core/main_loop.h"
#include "core/main_window.h"
#include "core/monochrome_monitor.h"
#include "core/option_tables.h"
#include "core/pending_services.h"
#include "core/qx_report.h"
#include "core/running_managers.h"
#include "core/settings_files.h"
#include "core/win_main.h"
#include "login/char_select_gumps.h"
#include "login/login_gumps.h"
#include "login/login_state.h"
#include "login/server_list_gump.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/world_layout.h"
#include "net/network.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "platform/settings_store.h"
#include "platform/window.h"
#include "support/fake_clock.h"
#include "support/report_capture.h"
#include "support/temp_install.h"
#include "testshard/test_shard.h"

namespace {

constexpr auto kRoadLimit = std::chrono::seconds(20);

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

void ResetProgramState() {
    MainLoop::Reset();
    SessionTick::Reset();
    ResetMainWindowForTests();
    ResetWinMainForTests();
    ExitList::ResetForTests();
    qxp::StopVideo();
    qxp::ClearMessageQueue();
    MonochromeMonitor::resetForTests();
    CApp::resetState();
    ResetOptionValues();
    ResetConfigValues();
    CServerConfigFiles::Reset();
    PendingServices::Reset();
    ResetLoginScreenState();
    ShutdownNetwork();
}

void PostKey(uint32_t vk, char16_t character) {
    qxp::PostMessage(qxp::WM_KEYDOWN, vk, 1);
    if (character != 0) qxp::PostMessage(qxp::WM_CHAR, character, 1);
    qxp::PostMessage(qxp::WM_KEYUP, vk, int64_t{3} << 30 | 1);
}

void Type(const char* text) {
    for (const char* c = text; *c; ++c) {
        const char upper = (*c >= 'a' && *c <= 'z') ? static_cast<char>(*c - 'a' + 'A') : *c;
        PostKey(static_cast<uint32_t>(upper), static_cast<char16_t>(*c));
    }
}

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

class CleanStart : public testing::Test {
protected:
    void SetUp() override {
        qxp::SettingsStore::SetFolderOverride(install.str() + "/.cfg");
        ASSERT_TRUE(mkdata::WriteInstall(install.str()));
        ResetProgramState();
    }
    void TearDown() override {
        stop = true;
        if (thread.joinable()) thread.join();
        shard.reset();
        ResetProgramState();
        qxp::SettingsStore::SetFolderOverride("");
        QXReport::resetForTests();
    }

    void StartShard() {
        testshard::ShardOptions o;
        o.account = "tester";
        o.password = "secret";
        o.character = "Tessa";
        o.startX = mkdata::world::kStartX;
        o.startY = mkdata::world::kStartY;
        shard = std::make_unique<testshard::TestShard>(o);
        ASSERT_TRUE(shard->Start());
        const std::string login = "LoginServer=127.0.0.1," + std::to_string(shard->loginPort()) + "\r\n";
        install.write("login.cfg", std::vector<uint8_t>(login.begin(), login.end()));
        thread = std::thread([this] { shard->Run(stop, 60000); });
    }

    qxtest::PrivateLockFolder locks;
    qxtest::TempInstall install;
    qxtest::FakeClock clock{100'000};
    std::unique_ptr<testshard::TestShard> shard;
    std::thread thread;
    std::atomic<bool> stop{false};
};

TEST_F(CleanStart, MainMenuComesUpWithoutAMissingFile) {
    ScopedEnv video("QX_VIDEO", "sdl");
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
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
    ScopedEnv video("QX_VIDEO", "sdl");
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    StartShard();
    qxtest::ReportCapture reports;
    int pass = 0;
    int worldPasses = 0;
    bool typed = false, entered = false, timedOut = false, chosen = false, played = false;
    const auto deadline = std::chrono::steady_clock::now() + kRoadLimit;
    MainLoop::SetPassObserver([&] {
        clock.advance(50);
        ++pass;
        if (std::chrono::steady_clock::now() > deadline) {
            timedOut = true;
            qxp::PostQuitMessage(1);
            return;
        }
        if (!typed && pass == 5) {
            // The account name field first (Tab from the password field), then the password.
            PostKey(qxp::VK_TAB, u'\t');
            Type("tester");
            PostKey(qxp::VK_TAB, u'\t');
            Type("secret");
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
        if (CServerListGump* list = CServerListGump::Current(); list && !chosen) {
            chosen = true;
            list->ChooseSelectedServer();
            return;
        }
        if (CLoginGump* selection = CLoginGump::Current(); selection && !played) {
            played = true;
            selection->PlayCharacter();
            return;
        }
        // Waiting for the shard: a network wait, not a timer.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (CApp::state().inWorld) entered = true;
    });
    EXPECT_EQ(WinMain(), 0);
    MainLoop::SetPassObserver(nullptr);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(entered);
    EXPECT_EQ(Complaints(reports), "");
    EXPECT_TRUE(RunningManagers::List().empty());
}

}  // namespace

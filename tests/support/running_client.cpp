#include "support/running_client.h"

#include "chat/gm_chat_socket.h"
#include "windows/skill_gump.h"
#include "gumps/skill_table.h"
#include "windows/target_gump.h"
#include "windows/weapon_ability.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "audio/video_playback.h"
#include "app/app.h"
#include "core/app_tick.h"
#include "core/config.h"
#include "app/exit_list.h"
#include "app/main_loop.h"
#include "app/macro_playback.h"
#include "app/main_window.h"
#include "core/monochrome_monitor.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/settings_files.h"
#include "app/win_main.h"
#include "windows/desktop_layout.h"
#include "graphics/display.h"
#include "world/light.h"
#include "login/char_select_gumps.h"
#include "login/credits_roll.h"
#include "login/igr_sessions.h"
#include "login/login_state.h"
#include "login/server_list_gump.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/world_layout.h"
#include "support/generated_install.h"
#include "net/network.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "platform/settings_store.h"
#include "platform/window.h"
#include "windows/item_props.h"

namespace qxtest {

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

void ResetProgramState() {
    MainLoop::Reset();
    SessionTick::Reset();
    ResetMainWindowForTests();
    ResetWinMainForTests();
    ExitList::ResetForTests();
    ExitList::ClearCallLog();
    qxp::StopVideo();
    ResetVideoWrappers();
    qxp::ClearMessageQueue();
    MonochromeMonitor::resetForTests();
    CApp::resetState();
    ResetOptionValues();
    ResetConfigValues();
    CServerConfigFiles::Reset();
    ItemProps::Reset();
    ResetLoginScreenState();
    ShutdownNetwork();
    ResetGMChatModule();
    SkillTable::Free();
    SkillGroups::SetDefaults(SkillGroups::Get());
    SetSkillGumpRequested(false);
    WeaponAbility::ResetWeaponAbility();
    ResetSkillReports();
    ResetIGRForTests();
    ResetCreditsDefaults();
    FreeMacros();
    ResetMacroPlayback();
    DesktopLayout::Reset();
    // A run that ended in the world leaves the shard's light level behind.
    LightMap::ClearInputs();
    LightMap::SetPlayerWalkOffsets(0, 0);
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

void TypeAccountAndPassword(const char* account, const char* password) {
    PostKey(qxp::VK_TAB, u'\t');
    Type(account);
    PostKey(qxp::VK_TAB, u'\t');
    Type(password);
}

bool LoginChoices::Drive() {
    if (CServerListGump* list = CServerListGump::Current(); list && !serverChosen_) {
        serverChosen_ = true;
        list->ChooseSelectedServer();
        return true;
    }
    if (CLoginGump* selection = CLoginGump::Current(); selection && !characterPlayed_) {
        characterPlayed_ = true;
        selection->PlayCharacter();
        return true;
    }
    return false;
}

void ProgramOnInstall::SetUp() {
    qxp::SettingsStore::SetFolderOverride(install.str() + "/.cfg");
    ASSERT_TRUE(qxtest::WriteGeneratedInstall(install.str()));
    // The player plays as a returning one: the first slot's layout exists (it names no player,
    // so it opens nothing), and the new player's default desktop stays out of the picture.
    install.write("desktop.qx1", std::vector<uint8_t>(4, 0));
    ResetProgramState();
}

void ProgramOnInstall::TearDown() {
    ResetProgramState();
    qxp::SettingsStore::SetFolderOverride("");
    QXReport::resetForTests();
}

int ProgramOnInstall::RunProgram(std::chrono::steady_clock::duration limit, bool& timedOut,
                                 std::function<void()> pass) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    MainLoop::SetPassObserver([&] {
        clock.advance(50);
        if (std::chrono::steady_clock::now() > deadline) {
            timedOut = true;
            qxp::PostQuitMessage(1);
            return;
        }
        pass();
    });
    const int exitCode = WinMain();
    MainLoop::SetPassObserver(nullptr);
    return exitCode;
}

void ClientOnShard::TearDown() {
    // A test's frame capture must not outlive the test.
    BackBufferPresentHook() = nullptr;
    stop = true;
    if (thread.joinable()) thread.join();
    shard.reset();
    ProgramOnInstall::TearDown();
}

testshard::ShardOptions ClientOnShard::TesterShard() {
    testshard::ShardOptions o;
    o.account = "tester";
    o.password = "secret";
    o.character = "Tessa";
    o.startX = mkdata::world::kStartX;
    o.startY = mkdata::world::kStartY;
    return o;
}

void ClientOnShard::StartShard(const testshard::ShardOptions& options, uint32_t runMs, LoginFile loginFile) {
    shard = std::make_unique<testshard::TestShard>(options);
    ASSERT_TRUE(shard->Start());
    const std::string server = "LoginServer=127.0.0.1," + std::to_string(shard->loginPort());
    std::string login = server + "\r\n";
    if (loginFile == LoginFile::KeepGenerated) {
        // The generated login file names the install's account; its login server line gets the
        // shard's port of this run.
        {
            std::ifstream in(install.str() + "/login.cfg", std::ios::binary);
            login.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const size_t at = login.find("LoginServer=");
        ASSERT_NE(at, std::string::npos);
        login.replace(at, login.find("\r\n", at) - at, server);
    }
    // A shard without the messenger service: the client is told not to look for one, or every
    // run would begin with the line saying the service cannot be reached.
    if (!options.messenger) login += "EnableMessenger=off\r\n";
    install.write("login.cfg", std::vector<uint8_t>(login.begin(), login.end()));
    // The shard must outlast the client's run, whose limit only ends a run gone wrong: a run on
    // a starved machine may take several times its usual length, and a shard that stopped
    // serving first would leave the client waiting for an answer that never comes. TearDown
    // stops it as soon as the test is over.
    const uint32_t serveMs = std::max(runMs, kLongestServeMs);
    thread = std::thread([this, serveMs] { shard->Run(stop, serveMs); });
}

bool ClientOnShard::ShardSaw(uint8_t id, uint16_t sub) const {
    for (const auto& m : shard->Log())
        if (m.id == id && m.subCommand == sub) return true;
    return false;
}

std::vector<uint8_t> ClientOnShard::GameIdsAfterConfirmation() const {
    std::vector<uint8_t> ids;
    bool played = false;
    for (const auto& m : shard->Log()) {
        if (!m.game) continue;
        if (m.id == 0x5D) {
            played = true;
            continue;
        }
        if (played) ids.push_back(m.id);
    }
    return ids;
}

}  // namespace qxtest

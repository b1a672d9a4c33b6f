/*
 * Brings the session up and down around one started flag, and makes and deletes the player object
 * apart from both. Start-up first clears the old state, then finds the install folder, and only
 * after that reads settings, config files and the character's data, since each later step fills
 * state the reset would wipe. The flag is raised last, so a missing install folder leaves the
 * session unstarted, and shutdown then frees nothing.
 */
#include "app/app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "audio/sound_manager.h"
#include "automation/hive_host.h"
#include "gumps/text_manager.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "core/language_manager.h"
#include "core/memory_manager.h"
#include "core/macros.h"
#include "core/qx_report.h"
#include "core/running_managers.h"
#include "core/speech_budget.h"
#include "login/igr_sessions.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/targeting.h"

namespace {

// Runs when operator new finds no memory, once startup has installed it. A new handler that
// returned would make new try again, so this one ends the process, without running destructors or
// exit handlers.
[[noreturn]] void OutOfMemory() {
    LeaveFullScreen();
    qxp::ShowMessageBox(
        "There is not enough memory to continue execution.  If you do not have virtual memory enabled, this could be "
        "the problem. Otherwise, you may be low on disk space, or may need to increase the amount of space allocated "
        "for virtual memory.",
        "Out of memory", qxp::MessageBoxIcon::Error);
    std::_Exit(1);
}

}  // namespace

void CApp::LoadPlayerFile() {
    State& s = state();
    if (CObjectManager::GetPlayer()) return;
    auto* player = new (std::nothrow) CPlayerMobile(s.playerSerial, 0, 0);
    // The null test comes first because the second test reads a field of the object. Only null
    // stops the load; an object that fails validation is reported and still handed over.
    if (!player || !MemoryManager::validateRawPointer(player, player->validity, __FILE__, __LINE__)) {
        QXReport::error(
            "CApp::LoadPlayerFile: either pointer 'pPlayerObject' is not valid, or the data it points to is not "
            "valid. the program may crash!\n");
        if (!player) return;
    }
    CObjectManager::SetPlayer(player);
}

void CApp::DeletePlayerObject() {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (!player) return;
    if (!player->detached) player->Unlink();
    delete player;  // its destructor lets go of the object manager's pointer
    CObjectManager::SetPlayer(nullptr);
}

namespace {

CApp::Session g_session;

}  // namespace

CApp::Session& CApp::session() { return g_session; }

bool CApp::isStarted() { return g_session.started != 0; }

void CApp::resetState() {
    CAppCore::resetState();
    // This clears the started flag too, so startup must call it before anything is stored in the
    // session.
    g_session = Session{};
    Targeting::Reset();
}

void CApp::startup() {
    State& s = state();
    if (CApp::session().started) return;
    std::set_new_handler(OutOfMemory);
    // A fresh session starts with the sound busy flag clear (its lock is the sound manager's).
    UnlockSoundBusy();
    resetState();

    const std::string install = qxp::SettingsStore::InstallPath();
    if (install.empty() || !qxp::FolderExists(install)) {
        qxp::ShowMessageBox(
            "Tessaly does not appear to be installed correctly on your system.\n\nPlease re-install QX by running the "
            "setup.exe program located on your QX CD-ROM",
            "ERROR", qxp::MessageBoxIcon::Error);
        return;
    }
    std::snprintf(s.installFolder, sizeof s.installFolder, "%s", install.c_str());
    CHiveHost::Instance().Load();
    ReadIGRRegistry();

    s.currentSlot = 0;
    CApp::session().nextLoginKey = 0;
    readConfig(kMainConfigFile, 1);
    // The main config is read first because it may name the login server file; an empty name falls
    // back to the default.
    const std::string loginFile = Config().loginServerFile.empty() ? kDefaultLoginFile : Config().loginServerFile;
    readConfig(loginFile.c_str(), 0);

    LoadCharData();
    LoadMacros();
    LoadSpeechKeywords();

    SpeechBudget().budget = 0;
    SpeechBudget().decayRemainder = 0;
    // Decay is counted from now, with an empty budget and no remainder from an earlier session.
    SpeechBudget().lastDecayTick = qxp::TickCount();
    CApp::session().mapFileMask = ComputeMapFileMask();
    CApp::session().started = 1;
    RunningManagers::Mark("CApp");
}

void CApp::shutdown() {
    QXReport::print("CApp::shutdown: begin.\n");
    State& s = state();
    if (!CApp::session().started) return;
    s.loginServers.clear();
    s.backupLoginServers.clear();
    FreeMacros();
    CApp::session().started = 0;
    RunningManagers::Unmark("CApp");
}

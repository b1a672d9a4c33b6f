/*
 * Holds the session state and brings the session up and down. startup resets the state, checks the
 * install folder, then reads the configuration, character data, macros and speech keywords into
 * it, and sets the started flag last; shutdown acts only when that flag is set. The player object
 * is created from the state's serial and registered with the object manager, which is also where
 * deletion finds it. Map detection and the path builders depend on the file manager's folders, so
 * it has to be running before they give real results.
 */
#include "core/app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "audio/sound_manager.h"
#include "automation/hive_host.h"
#include "chat/text_manager.h"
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

namespace {

CApp::State g_state;

constexpr int32_t kMapFiles = 16;
// A folder of 1024 characters, a separator and the terminating zero leave 74 characters for the
// file name; snprintf cuts whatever is longer.
constexpr size_t kPathBuffer = 1100;  // the file manager's folders are at most 1024 bytes

// Serves as the new handler. Returning without freeing memory would make operator new call it
// again and again, so it ends the process.
[[noreturn]] void OutOfMemory() {
    LeaveFullScreen();
    qxp::ShowMessageBox(
        "There is not enough memory to continue execution.  If you do not have virtual memory enabled, this could be "
        "the problem. Otherwise, you may be low on disk space, or may need to increase the amount of space allocated "
        "for virtual memory.",
        "Out of memory", qxp::MessageBoxIcon::Error);
    // Ends at once, without static destructors or exit handlers, which could need memory
    // themselves.
    std::_Exit(1);
}

void SetDefaults(CApp::State& s) {
    s = CApp::State{};
    std::snprintf(s.characterName, sizeof s.characterName, "%s", CApp::kDefaultCharacterName);
    for (int32_t i = 0; i < CApp::kCharacterSlots; ++i) {
        s.slotSpeechHues[i] = 690;
        s.slotEmoteHues[i] = 549;
    }
}

}  // namespace

CApp::State& CApp::state() { return g_state; }

void CApp::resetState() { SetDefaults(g_state); }

void CApp::LoadPlayerFile() {
    // An existing player is kept, so a changed serial takes effect only after DeletePlayerObject.
    if (CObjectManager::GetPlayer()) return;
    auto* player = new (std::nothrow) CPlayerMobile(g_state.playerSerial, 0, 0);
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

bool CApp::isStarted() { return g_state.started != 0; }

// Example: with map0.mul and map2.mul present the mask is 1 | 2 | 4 = 7; with map2.mul alone it is
// 4.
uint32_t CApp::ComputeMapFileMask() {
    if (!FileManager::isStarted()) return 0;
    const std::string folder = FileManager::getHDPath();
    uint32_t mask = 0;
    for (int32_t i = 0; i < kMapFiles; ++i) {
        // Relies on the loop going upward: bit 0 is already decided when this slot copies it.
        if (i == 1) {
            // The second facet uses the first facet's map file.
            if (mask & 1u) mask |= 2u;
            continue;
        }
        char name[32];
        std::snprintf(name, sizeof name, "map%d.mul", i);
        if (qxp::FileExists(qxp::JoinPath(folder, name))) mask |= 1u << i;
    }
    return mask;
}

void CApp::startup() {
    if (g_state.started) return;
    std::set_new_handler(OutOfMemory);
    // A fresh session starts with the sound busy flag clear (its lock is the sound manager's).
    UnlockSoundBusy();
    // Wipes the whole state, so it has to precede every step below that fills it.
    SetDefaults(g_state);

    const std::string install = qxp::SettingsStore::InstallPath();
    if (install.empty() || !qxp::FolderExists(install)) {
        qxp::ShowMessageBox(
            "Tessaly does not appear to be installed correctly on your system.\n\nPlease re-install QX by running the "
            "setup.exe program located on your QX CD-ROM",
            "ERROR", qxp::MessageBoxIcon::Error);
        // The started flag is still clear here, so shutdown does nothing and a later startup runs
        // all the steps again.
        return;
    }
    std::snprintf(g_state.installFolder, sizeof g_state.installFolder, "%s", install.c_str());
    CHiveHost::Instance().Load();
    ReadIGRRegistry();

    g_state.currentSlot = 0;
    g_state.nextLoginKey = 0;
    readConfig(kMainConfigFile, 1);
    // The main configuration has to be read first, since the login file's name is taken from its
    // result.
    const std::string loginFile = Config().loginServerFile.empty() ? kDefaultLoginFile : Config().loginServerFile;
    readConfig(loginFile.c_str(), 0);

    LoadCharData();
    LoadMacros();
    LoadSpeechKeywords();

    SpeechBudget().budget = 0;
    SpeechBudget().decayRemainder = 0;
    // Decay is measured from this tick, so time before start-up does not count.
    SpeechBudget().lastDecayTick = qxp::TickCount();
    g_state.mapFileMask = ComputeMapFileMask();
    g_state.started = 1;
    RunningManagers::Mark("CApp");
}

void CApp::shutdown() {
    QXReport::print("CApp::shutdown: begin.\n");
    if (!g_state.started) return;
    // Only the server lists are emptied; the other values stay until the next startup resets them.
    g_state.loginServers.clear();
    g_state.backupLoginServers.clear();
    FreeMacros();
    g_state.started = 0;
    RunningManagers::Unmark("CApp");
}

const char* CApp::MakeInstallPath(const char* file) {
    static char buffer[kPathBuffer];
    const char* name = file ? file : "";
    const char* folder = FileManager::isStarted() ? FileManager::getHDPath() : "";
    if (!folder[0]) {
        std::snprintf(buffer, sizeof buffer, "./%s", name);
        return buffer;
    }
    size_t n = std::strlen(folder);
    // The folder is not empty here, so n - 1 is a valid index. Either slash counts as a separator
    // and is not doubled.
    const bool hasSeparator = folder[n - 1] == '/' || folder[n - 1] == '\\';
    std::snprintf(buffer, sizeof buffer, "%s%s%s", folder, hasSeparator ? "" : "/", name);
    return buffer;
}

const char* CApp::get_CDpath(const char* file) {
    static char buffer[kPathBuffer];
    const char* folder = FileManager::isStarted() ? FileManager::getCDPath() : "";
    // Unlike MakeInstallPath, there is no fallback to the current folder: a missing CD folder is a
    // fatal error.
    if (!folder[0]) QXReport::fatal("CApp::get_CDpath: currently no code support for this hardware version of the client.\n");
    size_t n = std::strlen(folder);
    const bool hasSeparator = folder[n - 1] == '/' || folder[n - 1] == '\\';
    std::snprintf(buffer, sizeof buffer, "%s%s%s", folder, hasSeparator ? "" : "/", file ? file : "");
    return buffer;
}

#include "app/win_main.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/music_manager.h"
#include "audio/sound_manager.h"
#include "audio/video_playback.h"
#include "chat/gm_chat_socket.h"
#include "chat/input_window.h"
#include "gumps/text_manager.h"
#include "app/app.h"
#include "app/client_frame_host.h"
#include "app/client_ports.h"
#include "app/client_gump_host.h"
#include "app/handlers/server_handlers.h"
#include "app/install_folder.h"
#include "core/config.h"
#include "core/data_cache.h"
#include "core/file_manager.h"
#include "app/main_loop.h"
#include "core/language_manager.h"
#include "app/main_window.h"
#include "core/memory_manager.h"
#include "core/monochrome_monitor.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/translation_server.h"
#include "core/verdata.h"
#include "core/version_manager.h"
#include "world/multi_preview.h"
#include "graphics/display.h"
#include "world/draw_map.h"
#include "graphics/font_manager.h"
#include "graphics/graphic_manager.h"
#include "graphics/hue_manager.h"
#include "world/light.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/unicode_font.h"
#include "gumps/weather.h"
#include "gumps/context_help_manager.h"
#include "gumps/gump_manager.h"
#include "gumps/map_gump.h"
#include "gumps/map_gump_world.h"
#include "gumps/mouse_manager.h"
#include "login/igr_sessions.h"
#include "login/login_gumps.h"
#include "login/login_state.h"
#include "login/video_gump.h"
#include "net/client_sock.h"
#include "net/network.h"
#include "net/packet_manager.h"
#include "net/session_builders.h"
#include "platform/instance_lock.h"
#include "platform/interrupt.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "platform/window.h"
#include "gumps/skill_table.h"
#include "world/multi_cache.h"
#include "world/multis.h"
#include "world/anim_data.h"
#include "world/art_table.h"
#include "world/body_tables.h"
#include "world/map_manager.h"
#include "world/containers.h"
#include "world/object_manager.h"
#include "world/tile_data.h"
#include "world/region_manager.h"
#include "gumps/display_client.h"
#include "gumps/movement_client.h"
#include "world/path_finding.h"
#include "world/spell_table.h"

namespace {

struct EntryState {
    std::vector<std::string> startLog;
    bool exiting = false;
    CNetInfo* netInfo = nullptr;  // the socket service holder, deleted at shutdown
};

EntryState g;

// The single-instance locks stand in for the window class "Tessaly" and the named mapping
// "QxClientApp"; both are held for the life of the process.
qxp::InstanceLock gWindowClassLock;
qxp::InstanceLock gClientMappingLock;

// ---- the steps ----------------------------------------------------------------------

StepOutcome StartReport() {
    // The lower floors reach the floors above them from the first step on; the ports that
    // answer with something made later are installed by the steps that make it.
    InstallClientPorts();
    QXReport::start();
    QXReport::print("reached winmain!\n");
    return StepOutcome::Continue();
}

StepOutcome FirstInstanceCheck() {
    switch (gWindowClassLock.acquire("Tessaly")) {
    case qxp::InstanceLock::Result::Acquired: break;
    case qxp::InstanceLock::Result::HeldElsewhere:
        QXReport::message("WinMain: %s\n", kAnotherCopyText);
        qxp::ShowMessageBox(kAnotherCopyText, "", qxp::MessageBoxIcon::Information);
        return StepOutcome::Stop(0);
    case qxp::InstanceLock::Result::Failed:
        // Without a lock folder the check cannot be made; the second check may still be.
        QXReport::warning("WinMain: the single-instance lock could not be made.\n");
        break;
    }
    return StepOutcome::Continue();
}

// Ctrl+C, a logout's SIGTERM or a closed terminal end the program as the window's close does
// (the message pump makes the close), so the player's files are saved and every shutdown runs.
StepOutcome CatchInterrupts() {
    if (!qxp::InstallInterruptHandlers())
        QXReport::warning("WinMain: an interrupt from outside may end the program without saving.\n");
    return StepOutcome::Continue();
}

StepOutcome StartMemoryManager() {
    MemoryManager::start();
    return StepOutcome::Continue();
}

StepOutcome StartSpellTable() {
    SpellTable::startup();
    return StepOutcome::Continue();
}

StepOutcome StartMonochromeMonitor() {
    MonochromeMonitor::init();
    MonochromeMonitor::setMode(2);
    return StepOutcome::Continue();
}

// A display the box could be shown on; without one the box's text would only repeat the
// line already written to the error stream.
bool DisplayNamed() {
    const char* video = std::getenv("QX_VIDEO");
    if (video && std::string(video) == "null") return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// The install is settled before the first manager reads a data file: without one the player
// learns where the program looked and how to make one, not which data file came first.
StepOutcome FindInstallFolder() {
    const InstallFolder::Search search = InstallFolder::Find();
    for (const InstallFolder::Place& place : search.places)
        if (place.verdict != InstallFolder::Verdict::Usable && !place.folder.empty())
            QXReport::message("WinMain: no install in '%s' (%s)\n", place.folder.c_str(), place.label.c_str());
    if (search.chosen.empty()) {
        const std::string text = InstallFolder::NoInstallText(search);
        QXReport::message("WinMain: %s\n", text.c_str());
        // The terminal a player started the program from says it too; the box may not be seen
        // (or, without a display, goes to the same stream).
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
        if (DisplayNamed()) qxp::ShowMessageBox(text.c_str(), "ERROR", qxp::MessageBoxIcon::Error);
        return StepOutcome::Stop(1);
    }
    qxp::SettingsStore::SetInstallOverride(search.chosen);
    QXReport::message("WinMain: install folder '%s'\n", search.chosen.c_str());
    return StepOutcome::Continue();
}

void ForgetInstallFolder() { qxp::SettingsStore::SetInstallOverride(""); }

StepOutcome StartFileManager() {
    FileManager::startup();
    return StepOutcome::Continue();
}

StepOutcome StartTextManager() {
    TextManager::startup();
    return StepOutcome::Continue();
}

StepOutcome StartWeather() {
    WeatherManager::startup();
    return StepOutcome::Continue();
}

StepOutcome StartMapManager() {
    MapManager::startup();
    return StepOutcome::Continue();
}

StepOutcome LoadTileData() {
    TileData::Load();
    CObjectManager::startup();
    return StepOutcome::Continue();
}

StepOutcome StartLightFiles() {
    thelightthingie::startup();
    return StepOutcome::Continue();
}

// The first screen: the world is composed only once the player is in it (the login screens
// draw over the cleared back buffer), and the main menu follows the login road's state.
StepOutcome CreateLoginScreens() {
    LoginGumps::Install();
    LoginScreens::CreateMainMenu();
    return StepOutcome::Continue();
}

void RemoveLoginScreens() { LoginGumps::Uninstall(); }

StepOutcome StartVersionManager() {
    CVersionManager::startup();
    return StepOutcome::Continue();
}

StepOutcome StartMouseManager() {
    // The windows and the cursor reach the application (closing flag, cursor settings, the
    // picked object, the menu bar's requests) through their host.
    InstallClientGumpHost();
    MouseManager::startup();
    // The mouse manager's display lock is the one presentation and the mode switches take,
    // and it draws and erases the software cursor around each presentation.
    InstallClientDisplayLockAndCursor();
    return StepOutcome::Continue();
}

void StopMouseManager() {
    UninstallClientDisplayLockAndCursor();
    MouseManager::shutdown();
    UninstallClientGumpHost();
}

StepOutcome StartGraphicManager() {
    // The frame reaches the windows, the game connection and the game area through the host.
    InstallClientFrameHost();
    GraphicManager::startup();
    return StepOutcome::Continue();
}

void StopGraphicManager() {
    GraphicManager::shutdown();
    UninstallClientFrameHost();
}

StepOutcome ClearDrawTable() {
    DrawMapThingie::Clear();
    return StepOutcome::Continue();
}

StepOutcome StartDrawManager() {
    DrawManager::startup();
    return StepOutcome::Continue();
}

StepOutcome StartGumpManager() {
    CGumpManager::startup();
    return StepOutcome::Continue();
}

StepOutcome LoadCursors() {
    MouseManager::LoadCursors();
    return StepOutcome::Continue();
}

StepOutcome StartSkipDrawHandler() {
    SkipDrawHandler::startup();
    return StepOutcome::Continue();
}

StepOutcome StartHueManager() {
    HueManager::startup();
    return StepOutcome::Continue();
}

StepOutcome StartFontManager() {
    FontManager::startup();
    // The unicode fonts come in with the 8-bit ones: the text buttons, tooltips and labels
    // measure and draw nothing while they are not loaded.
    LoadUnicodeFont();
    return StepOutcome::Continue();
}

void StopFontManager() {
    FontManager::shutdown();
    UnicodeResetFonts();
}

StepOutcome StartPacketManager() {
    PacketManager::startup();
    RegisterServerMessageHandlers();
    // The session core's settings uploads leave through the network layer from here on.
    InstallSettingsFileSender();
    return StepOutcome::Continue();
}

StepOutcome StartApp() {
    CApp::startup();
    return StepOutcome::Continue();
}

StepOutcome LoadTextLists() {
    CApp::LoadTextLists();
    return StepOutcome::Continue();
}

StepOutcome StartNetInfo() {
    g.netInfo = new CNetInfo;
    return StepOutcome::Continue();
}

// The first logo; the gump layer owns it and it makes the rest of the chain itself.
StepOutcome OpenFirstVideo() {
    OpenFirstLogoVideo();
    return StepOutcome::Continue();
}

StepOutcome SaveFirstLaunch() {
    if (Config().clientFirstLaunch) {
        saveConfigDirective(DirectiveId::ClientFirstLaunch, "no");
        Config().clientFirstLaunch = 0;
    }
    return StepOutcome::Continue();
}

StepOutcome StartGameConnection() {
    CreateGameConnection();
    return StepOutcome::Continue();
}

StepOutcome LoadBodyConversions() {
    LoadBodyConv();
    return StepOutcome::Continue();
}

StepOutcome LoadArtRemaps() {
    LoadArtTables();
    return StepOutcome::Continue();
}

StepOutcome EmptyMarkedMobiles() {
    ResetMarkedMobiles();
    return StepOutcome::Continue();
}

StepOutcome StartPathManager() {
    PathManager::startup();
    Movement::InstallClientWorld();
    return StepOutcome::Continue();
}

StepOutcome CreateMapGump() {
    // The gump layer owns it from here and deletes it at its shutdown.
    if (!CMapGump::Instance()) new CMapGump();
    InstallClientGameArea();
    return StepOutcome::Continue();
}

// The game-area gump lies behind everything; the login screens come up in front of it.
StepOutcome CreateGameAreaAndLoginScreens() {
    CreateMapGump();
    return CreateLoginScreens();
}

StepOutcome CreateMultiPreview() {
    CMultiPreview::Create();
    return StepOutcome::Continue();
}

// Every port is installed by now. A port left on its default fails silently, so a debug build
// names the missing ones and stops.
StepOutcome CheckClientPorts() {
#ifndef NDEBUG
    const std::vector<std::string> missing = MissingClientPorts();
    if (!missing.empty()) {
        std::string names;
        for (const std::string& name : missing) names += " " + name;
        QXReport::print("WinMain: ports left on their defaults:%s\n", names.c_str());
        return StepOutcome::Stop(1);
    }
#endif
    return StepOutcome::Continue();
}

StepOutcome StartMultiManager() {
    MzoroVanager::startup();
    return StepOutcome::Continue();
}

StepOutcome StartRegionManager() {
    RegionManager::startup();
    return StepOutcome::Continue();
}

StepOutcome LoadAnimData() {
    AnimDataTable::Load();
    return StepOutcome::Continue();
}

StepOutcome LoadBodyTypes() {
    BodyTypeTable::Init();
    return StepOutcome::Continue();
}

StepOutcome StartContextHelp() {
    ContextHelpManager::startup();
    return StepOutcome::Continue();
}

StepOutcome StartIGRMutex() {
    CreateIGRMutex();
    return StepOutcome::Continue();
}

StepOutcome StartDataCache() {
    CDHDCache::startup();
    return StepOutcome::Continue();
}

StepOutcome InitDataCache() {
    CDHDCache::Init();
    return StepOutcome::Continue();
}

StepOutcome StartCom() {
    // Nothing to initialise here; the line keeps the start-up log as it always read.
    QXReport::print("CWinApp::startup(): begin.\n");
    KillMouseTimer();
    return StepOutcome::Continue();
}

StepOutcome StartSoundManager() {
    SoundManager::startup();
    return StepOutcome::Continue();
}

StepOutcome SecondInstanceCheck() {
    if (gClientMappingLock.acquire("QxClientApp") == qxp::InstanceLock::Result::HeldElsewhere) {
        QXReport::message("WinMain: %s\n", kAnotherInstanceText);
        qxp::ShowMessageBox(kAnotherInstanceText, "ERROR", qxp::MessageBoxIcon::None);
        return StepOutcome::Stop(1);
    }
    return StepOutcome::Continue();
}

StepOutcome PatcherCheck() {
    // The patcher holds this lock while it runs; taking it for a moment tells whether it does.
    qxp::InstanceLock patcher;
    if (patcher.acquire("QxPatchApp") == qxp::InstanceLock::Result::HeldElsewhere) {
        QXReport::message("WinMain: %s\n", kPatcherRunningText);
        qxp::ShowMessageBox(kPatcherRunningText, "ERROR", qxp::MessageBoxIcon::None);
        return StepOutcome::Stop(1);
    }
    return StepOutcome::Continue();
}

// SDL falls back to drawing off screen when it finds no display; a window nobody can see
// (or close) would leave the program running for ever. Those drivers count only when they
// were asked for by name (tests ask for the dummy driver).
bool DisplayIsReal() {
    const std::string driver = qxp::VideoDriverName();
    if (driver != "offscreen" && driver != "dummy") return true;
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    return requested && *requested;
}

StepOutcome OpenDisplay() {
    // The display is opened here, where the desktop's colour depth is first needed. Without
    // one the program says so and ends instead of waiting for a window that cannot come.
    if (!qxp::StartVideo() || !DisplayIsReal()) {
        qxp::StopVideo();
        QXReport::message("WinMain: %s\n", kNoDisplayText);
        qxp::ShowMessageBox(kNoDisplayText, "ERROR", qxp::MessageBoxIcon::Error);
        return StepOutcome::Stop(1);
    }
    if (qxp::DesktopBitsPerPixel() < 16) {
        static constexpr const char* kColourText =
            "ERROR: Tessaly requires that Windows be in 16-bit color mode in order to run.\n\n"
            "Please go to the Windows Display Settings in the Control Panel and change the color "
            "setting before attempting to run QX.";
        QXReport::message("WinMain: %s\n", kColourText);
        qxp::ShowMessageBox(kColourText, "Error: Color Mode", qxp::MessageBoxIcon::None);
        return StepOutcome::Stop(1);
    }
    return StepOutcome::Continue();
}

void StopDisplay() { qxp::StopVideo(); }
void ReleaseClientMapping() { gClientMappingLock.release(); }

StepOutcome ApplyWindowSizeRule() {
    const qxp::WindowSize screen = qxp::DesktopSize();
    SetWindowResizeAllowed(
        WindowResizeAllowedOnScreen(WindowResizeAllowed(), screen.width, screen.height, Options().gamePlayWindowSize));
    return StepOutcome::Continue();
}

StepOutcome StartVersionFile() {
    LoadVersionFile();
    // The hue table, the fonts and the animation data are loaded by now; their patches go
    // over them.
    HueManager::ApplyVersionPatches();
    FontManager::ApplyVersionPatches();
    AnimDataTable::ApplyVersionPatches();
    return StepOutcome::Continue();
}

StepOutcome LoadPlayerFile() {
    CApp::LoadPlayerFile();
    return StepOutcome::Continue();
}

StepOutcome LoadSkillNames() {
    SkillTable::Load();
    return StepOutcome::Continue();
}

StepOutcome OpenMainWindow() {
    if (!CreateMainWindow()) {
        qxp::ShowMessageBox("CreateMainWindow: the main window could not be created.", "ERROR",
                            qxp::MessageBoxIcon::Error);
        return StepOutcome::Stop(1);
    }
    return StepOutcome::Continue();
}

StepOutcome HideSystemCursor() {
    HideSystemCursorOnce();
    MouseManager::SetCursorVisible(true);
    return StepOutcome::Continue();
}

StepOutcome OpenSoundDevice() {
    SoundManager::InitDirectSound();
    return StepOutcome::Continue();
}

StepOutcome StartMusicManager() {
    MusicManager::startup();
    return StepOutcome::Continue();
}

StepOutcome StartLanguages() {
    LanguageManager::startup();
    LanguageTranslationServer::install();
    LanguageTranslationServer::setUserLanguageCode(LanguageManager::getUserLanguageCodeString());
    return StepOutcome::Continue();
}

// The language manager's shutdown also shuts the translation server client down.
void StopLanguages() { LanguageManager::shutdown(); }

StepOutcome CreateGMChatSocket() {
    delete GetGMChatSocket();
    SetGMChatSocket(new CGMSSock);
    return StepOutcome::Continue();
}

StepOutcome CreateChatInputLine() {
    auto* input = new CInputWindow;
    SetInputWindow(input);
    FocusMainWindow(input);
    return StepOutcome::Continue();
}

void SetExiting() {
    g.exiting = true;
    CDHDCache::SetShutdownSequenceStarted(true);
    MusicManager::SetShutdownSequenceStarted(true);
}

// What WinMain releases itself when the quit message arrives, before the exit list runs.
void ShutdownOnQuit() {
    if (CApp::session().inWorld) CMultiCache::Save();
    StopLanguages();
    KillMouseTimer();
    CApp::DeletePlayerObject();
    delete GetInputWindow();
    SetInputWindow(nullptr);
    CloseAllSockets();
    delete g.netInfo;
    g.netInfo = nullptr;
    StopVideo();
    TextManager::CloseJournalFile();
    CMultiPreview::Destroy();
    delete GetGMChatSocket();
    SetGMChatSocket(nullptr);
}

// clang-format off
const std::vector<StartupStep> kStartupTable = {
    {"QXReport", &StartReport, "QXReport::stop", &QXReport::stop},
    {"single-instance check", &FirstInstanceCheck, nullptr, nullptr},
    {"interrupt handlers", &CatchInterrupts, "RemoveInterruptHandlers", &qxp::RemoveInterruptHandlers},
    {"MemoryManager", &StartMemoryManager, "MemoryManager::shutdown", &MemoryManager::shutdown},
    {"MonochromeMonitor", &StartMonochromeMonitor, nullptr, nullptr},
    {"install folder", &FindInstallFolder, "forget install folder", &ForgetInstallFolder},
    {"FileManager", &StartFileManager, "FileManager::shutdown", &FileManager::shutdown},
    {"SpellTable", &StartSpellTable, "SpellTable::shutdown", &SpellTable::shutdown},
    {"MouseManager", &StartMouseManager, "MouseManager::shutdown", &StopMouseManager},
    {"GraphicManager", &StartGraphicManager, "GraphicManager::shutdown", &StopGraphicManager},
    {"DrawMapThingie::Clear", &ClearDrawTable, nullptr, nullptr},
    {"DrawManager", &StartDrawManager, "DrawManager::shutdown", &DrawManager::shutdown},
    {"TextManager", &StartTextManager, "TextManager::shutdown", &TextManager::shutdown},
    {"MapManager", &StartMapManager, "MapManager::shutdown", &MapManager::shutdown},
    {"SkipDrawHandler", &StartSkipDrawHandler, nullptr, nullptr},
    {"CVersionManager", &StartVersionManager, "CVersionManager::shutdown", &CVersionManager::shutdown},
    {"CreateIGRMutex", &StartIGRMutex, nullptr, nullptr},
    {"HueManager", &StartHueManager, "HueManager::shutdown", &HueManager::shutdown},
    {"FontManager", &StartFontManager, "FontManager::shutdown", &StopFontManager},
    {"CDHDCache", &StartDataCache, "CDHDCache::shutdown", &CDHDCache::shutdown},
    {"CDHDCache::Init", &InitDataCache, nullptr, nullptr},
    {"CObjectManager", &LoadTileData, "CObjectManager::shutdown", &CObjectManager::shutdown},
    {"LoadBodyConv", &LoadBodyConversions, nullptr, nullptr},
    {"LoadArtTables", &LoadArtRemaps, "FreeArtTables", &FreeArtTables},
    {"kept pixel blocks", nullptr, "ReleaseKeptPixelBlocks", &ReleaseKeptPixelBlocks},
    {"CGumpManager", &StartGumpManager, "CGumpManager::shutdown", &CGumpManager::shutdown},
    {"PacketManager", &StartPacketManager, "PacketManager::shutdown", &PacketManager::shutdown},
    {"CWinApp", &StartCom, nullptr, nullptr},
    {"CApp", &StartApp, "CApp::shutdown", &CApp::shutdown},
    {"SoundManager", &StartSoundManager, "SoundManager::shutdown", &SoundManager::shutdown},
    {"music shutdown", nullptr, "MusicManager::shutdown", &MusicManager::shutdown},
    {"PathManager", &StartPathManager, "PathManager::shutdown", &PathManager::shutdown},
    {"ResetMarkedMobiles", &EmptyMarkedMobiles, nullptr, nullptr},
    {"multi manager", &StartMultiManager, nullptr, nullptr},
    {"RegionManager", &StartRegionManager, "RegionManager::shutdown", &RegionManager::shutdown},
    {"WeatherManager", &StartWeather, "WeatherManager::shutdown", &WeatherManager::shutdown},
    {"AnimDataTable", &LoadAnimData, nullptr, nullptr},
    {"thelightthingie", &StartLightFiles, "thelightthingie::shutdown", &thelightthingie::shutdown},
    {"BodyTypeTable", &LoadBodyTypes, nullptr, nullptr},
    {"ContextHelpManager", &StartContextHelp, "ContextHelpManager::shutdown", &ContextHelpManager::shutdown},
    {"second single-instance check", &SecondInstanceCheck, nullptr, nullptr},
    {"patcher check", &PatcherCheck, nullptr, nullptr},
    {"display and colour check", &OpenDisplay, "StopVideo", &StopDisplay},
    {"instance mapping", nullptr, "release instance mapping", &ReleaseClientMapping},
    {"mouse timer", nullptr, "KillMouseTimer", &KillMouseTimer},
    {"CMultiPreview", &CreateMultiPreview, nullptr, nullptr},  // deleted by ShutdownOnQuit
    {"CApp::LoadTextLists", &LoadTextLists, nullptr, nullptr},
    {"window-size rule", &ApplyWindowSizeRule, nullptr, nullptr},
    {"LoadVersionFile", &StartVersionFile, nullptr, nullptr},
    {"MouseManager::LoadCursors", &LoadCursors, nullptr, nullptr},
    {"CApp::LoadPlayerFile", &LoadPlayerFile, nullptr, nullptr},
    {"SkillTable", &LoadSkillNames, nullptr, nullptr},
    {"CreateMainWindow", &OpenMainWindow, nullptr, nullptr},
    {"software cursor", &HideSystemCursor, nullptr, nullptr},
    {"sound device", &OpenSoundDevice, nullptr, nullptr},
    {"MusicManager", &StartMusicManager, nullptr, nullptr},
    {"CNetInfo", &StartNetInfo, nullptr, nullptr},
    {"LanguageManager and translation server", &StartLanguages, "LanguageManager::shutdown", &StopLanguages},
    {"CVideoGump", &OpenFirstVideo, nullptr, nullptr},
    {"ClientFirstLaunch", &SaveFirstLaunch, nullptr, nullptr},
    {"CGMSSock", &CreateGMChatSocket, nullptr, nullptr},
    {"GraphicManager::CreateMapGump", &CreateGameAreaAndLoginScreens, "login screens", &RemoveLoginScreens},
    {"CInputWindow", &CreateChatInputLine, nullptr, nullptr},
    {"client ports check", &CheckClientPorts, nullptr, nullptr},
    {"CreateGameConnection", &StartGameConnection, nullptr, nullptr},
};
// clang-format on

}  // namespace

const std::vector<StartupStep>& StartupTable() { return kStartupTable; }
const std::vector<std::string>& StartupLog() { return g.startLog; }
bool IsExiting() { return g.exiting; }

int WinMain() {
    QXReport::setExitRoutine(&ExitList::Run);
    g.startLog.clear();
    g.exiting = false;
    for (const StartupStep& step : kStartupTable) {
        if (step.start) {
            g.startLog.emplace_back(step.name);
            const StepOutcome outcome = step.start();
            if (outcome.stop) {
                ExitList::Run();
                return outcome.exitCode;
            }
        }
        if (step.exit) ExitList::Register(step.exitName, step.exit);
    }

    MainLoop::Begin();
    ExitList::Register("exiting flag", &SetExiting);
    QXReport::print("WinMain: just before main program loop.\n");

    const int exitCode = MainLoop::Run();
    ShutdownOnQuit();
    ExitList::Run();
    return exitCode;
}

void ResetWinMainForTests() {
    g = EntryState{};
    gWindowClassLock.release();
    gClientMappingLock.release();
}

#include "app/client_ports.h"

#include "app/app.h"
#include "app/client_frame_host.h"
#include "app/client_gump_host.h"
#include "app/macro_playback.h"
#include "app/main_window.h"
#include "app/net_app_hooks.h"
#include "app/option_owners_client.h"
#include "app/screen_windows_client.h"
#include "app/upper_windows_client.h"
#include "audio/audio_world.h"
#include "automation/hive_host.h"
#include "automation/hive_world_handles.h"
#include "core/hive_events.h"
#include "core/macros.h"
#include "core/main_window_ops.h"
#include "core/session_view.h"
#include "core/settings_files.h"
#include "core/speech_budget.h"
#include "core/system_messages.h"
#include "graphics/display.h"
#include "world/effect_port.h"
#include "graphics/frame_host.h"
#include "graphics/screen_windows.h"
#include "gumps/feature_flags.h"
#include "gumps/gump_host.h"
#include "gumps/map_gump.h"
#include "gumps/map_gump_world.h"
#include "gumps/missile_gump.h"
#include "gumps/movement_client.h"
#include "gumps/skill_table.h"
#include "gumps/text_manager.h"
#include "gumps/upper_windows.h"
#include "gumps/window_openers.h"
#include "gumps/window_openers_client.h"
#include "login/content_features_client.h"
#include "net/app_hooks.h"
#include "net/speech_senders.h"
#include "net/world_wire_client.h"
#include "windows/world_windows_client.h"
#include "world/body_tables.h"
#include "world/content_features.h"
#include "world/movement.h"
#include "world/object_handles.h"
#include "world/path_finding.h"
#include "world/targeting.h"
#include "world/world_ports.h"
#include "world/world_windows.h"
#include "world/world_wire.h"

// The ports, bottom floor first.
//
// port                     declared in                implemented in                     installed by
// -----------------------  -------------------------  ---------------------------------  ------------------------------
// AppPort                  core/app.h                 app/app_port_client.cpp (CApp)     InstallClientPorts
// SessionView              core/session_view.h        app/app_port_client.cpp (CApp)     InstallClientPorts
// TargetingHost            world/targeting.h          app/app_targeting.cpp              InstallClientPorts
// SystemMessageSink        core/system_messages.h     gumps/text_manager.cpp (journal)   InstallClientPorts
// SpeechLineSenders        core/speech_budget.h       net/speech_senders.cpp             InstallClientPorts
// SkillGroupsLoader        core/settings_files.h      gumps/skill_table.cpp              InstallClientPorts
// SettingsFileSender       core/settings_files.h      net/session_builders.cpp           win_main StartPacketManager
// HiveServerSource         core/hive_events.h         automation/hive_host.cpp           InstallClientPorts
// MacroNameSource          core/macros.h              app/macro_playback.cpp             InstallClientPorts
// DrawingOptions           core/option_owners.h       app/option_owners_client.cpp       InstallClientPorts
// WorldOptions             core/option_owners.h       app/option_owners_client.cpp       InstallClientPorts
// ScreenOptions            core/option_owners.h       app/option_owners_client.cpp       InstallClientPorts
// SoundOptions             core/option_owners.h       app/option_owners_client.cpp       InstallClientPorts
// WindowOptions            core/option_owners.h       app/option_owners_client.cpp       InstallClientPorts
// LoginOptions             core/option_owners.h       app/option_owners_client.cpp       InstallClientPorts
// MainWindowHost           core/main_window_ops.h     app/main_window.cpp                InstallClientPorts
// AudioWorld               audio/audio_world.h        world/world_ports.cpp              InstallClientPorts
// DisplayWorld             graphics/display.h         world/world_ports.cpp              InstallClientPorts
// DisplayLock              graphics/display.h         gumps/display_client.cpp           win_main StartMouseManager
// SoftwareCursor           graphics/display.h         gumps/display_client.cpp           win_main StartMouseManager
// FrameHost                graphics/frame_host.h      app/client_frame_host.cpp          win_main StartGraphicManager
// ScreenWindows            graphics/screen_windows.h  app/screen_windows_client.cpp      InstallClientPorts
// EffectPort               world/effect_port.h        gumps/missile_gump.cpp             InstallClientPorts
// WorldWire                world/world_wire.h         net/world_wire_client.cpp          InstallClientPorts
// ObjectWindows            world/world_windows.h      windows/world_windows_client.cpp   InstallClientPorts
// ContainerWindows         world/world_windows.h      windows/world_windows_client.cpp   InstallClientPorts
// WorldViews               world/world_windows.h      windows/world_windows_client.cpp   InstallClientPorts
// WorldTexts               world/world_windows.h      windows/world_windows_client.cpp   InstallClientPorts
// HandWindows              world/world_windows.h      windows/world_windows_client.cpp   InstallClientPorts
// HouseBarWindows          world/world_windows.h      windows/world_windows_client.cpp   InstallClientPorts
// ContentFeatures          world/content_features.h   login/content_features_client.cpp  InstallClientPorts
// FeatureQuery             world/body_tables.h        gumps/feature_flags.cpp            InstallClientPorts
// ObjectHandlesForget      world/object_handles.h     automation/hive_world_handles.cpp  InstallClientPorts
// Movement::PlayerObject   world/movement.h           gumps/movement_client.cpp          win_main StartPathManager
// Movement::Surroundings   world/movement.h           gumps/movement_client.cpp          win_main StartPathManager
// Movement::View           world/movement.h           gumps/movement_client.cpp          win_main StartPathManager
// Movement::StepRules      world/movement.h           gumps/movement_client.cpp          win_main StartPathManager
// Movement::Wire           world/movement.h           gumps/movement_client.cpp          win_main StartPathManager
// Movement::ClockAndSound  world/movement.h           gumps/movement_client.cpp          win_main StartPathManager
// StandingZSource          world/path_finding.h       gumps/movement_client.cpp          win_main StartPathManager
// NetAppHooks              net/app_hooks.h            app/net_app_hooks.cpp              InstallClientPorts
// SessionWindows           gumps/upper_windows.h      app/upper_windows_client.cpp       InstallClientPorts
// ChatWindows              gumps/upper_windows.h      app/upper_windows_client.cpp       InstallClientPorts
// GMToolWindows            gumps/upper_windows.h      app/upper_windows_client.cpp       InstallClientPorts
// OptionsWindows           gumps/upper_windows.h      app/upper_windows_client.cpp       InstallClientPorts
// PlayWindows              gumps/upper_windows.h      app/upper_windows_client.cpp       InstallClientPorts
// FocusLossEdits           gumps/upper_windows.h      app/upper_windows_client.cpp       InstallClientPorts
// ItemPropertiesDisplay    gumps/upper_windows.h      app/upper_windows_client.cpp       InstallClientPorts
// WindowOpeners            gumps/window_openers.h     gumps/window_openers_client.cpp    InstallClientPorts
// GumpHost                 gumps/gump_host.h          app/client_gump_host.cpp           win_main StartMouseManager
// GameAreaObjects          gumps/map_gump.h           gumps/map_gump_world.cpp           win_main CreateMapGump
// GameAreaPlayer           gumps/map_gump.h           gumps/map_gump_world.cpp           win_main CreateMapGump
// GameAreaTargeting        gumps/map_gump.h           gumps/map_gump_world.cpp           win_main CreateMapGump
// GameAreaSettings         gumps/map_gump.h           gumps/map_gump_world.cpp           win_main CreateMapGump
// GameAreaMessages         gumps/map_gump.h           gumps/map_gump_world.cpp           win_main CreateMapGump
// GameAreaWindows          gumps/map_gump.h           gumps/map_gump_world.cpp           win_main CreateMapGump
//
// The late ones wait for what they answer with: the mouse manager's lock and cursor, the frame's
// and the windows' hosts (they reach managers started in their steps), the packet manager the
// settings uploads leave through, the walk's world and step rules, and the game area.
// FrameHost, Movement::ClockAndSound and the display lock have working defaults of their own (a
// frame presented without windows, a clock and sound that are the program's, the display
// module's lock), so for them "installed" means the client's own answer is.

namespace {

// One row per port: how the map installs it (null: its start-up step does), whether it is
// installed, and how it goes back to its default.
struct PortRow {
    const char* name;
    void (*install)();
    bool (*installed)();
    void (*uninstall)();
};

// clang-format off
const PortRow kPorts[] = {
    {"AppPort", &InstallClientAppPort, &AppPort::Installed, &UninstallClientAppPort},
    {"SessionView", &InstallClientSessionView, &SessionView::Installed, &SessionView::Uninstall},
    {"TargetingHost", &InstallClientTargetingHost, &TargetingHost::Installed, &TargetingHost::Uninstall},
    {"SystemMessageSink", &InstallClientSystemMessages, &SystemMessageSink::Installed, &SystemMessageSink::Uninstall},
    {"SpeechLineSenders", &InstallClientSpeechLineSenders,
     &SpeechLineSenders::Installed,
     &SpeechLineSenders::Uninstall},
    {"SkillGroupsLoader", &InstallClientSkillGroupsLoader, &SkillGroupsLoader::Installed, &SkillGroupsLoader::Uninstall},
    {"SettingsFileSender", nullptr, &SettingsFileSender::Installed, &SettingsFileSender::Uninstall},
    {"HiveServerSource", &InstallHiveEventServer, &HiveEvents::ServerSource::Installed,
     &HiveEvents::ServerSource::Uninstall},
    {"MacroNameSource", &InstallClientMacroNames, &MacroNameSource::Installed, &MacroNameSource::Uninstall},
    {"DrawingOptions", [] { DrawingOptions::Install(ClientDrawingOptions()); }, &DrawingOptions::Installed, &DrawingOptions::Uninstall},
    {"WorldOptions", [] { WorldOptions::Install(ClientWorldOptions()); }, &WorldOptions::Installed, &WorldOptions::Uninstall},
    {"ScreenOptions", [] { ScreenOptions::Install(ClientScreenOptions()); }, &ScreenOptions::Installed, &ScreenOptions::Uninstall},
    {"SoundOptions", [] { SoundOptions::Install(ClientSoundOptions()); }, &SoundOptions::Installed, &SoundOptions::Uninstall},
    {"WindowOptions", [] { WindowOptions::Install(ClientWindowOptions()); }, &WindowOptions::Installed, &WindowOptions::Uninstall},
    {"LoginOptions", [] { LoginOptions::Install(ClientLoginOptions()); }, &LoginOptions::Installed, &LoginOptions::Uninstall},
    {"MainWindowHost", &InstallClientMainWindowHost, &MainWindowHost::Installed, &MainWindowHost::Uninstall},
    {"AudioWorld", &InstallClientAudioWorld, &AudioWorld::Installed, &AudioWorld::Uninstall},
    {"DisplayWorld", &InstallClientDisplayWorld, &DisplayWorld::Installed, &DisplayWorld::Uninstall},
    {"DisplayLock", nullptr, &DisplayLock::Installed, &DisplayLock::Uninstall},
    {"SoftwareCursor", nullptr, &SoftwareCursor::Installed, &SoftwareCursor::Uninstall},
    {"FrameHost", nullptr,
     [] { return &GetFrameHost() == &ClientFrameHost(); },
     &UninstallClientFrameHost},
    {"ScreenWindows", &InstallClientScreenWindows, &ScreenWindows::Installed, &ScreenWindows::Uninstall},
    {"EffectPort", &InstallClientEffects, &EffectPort::Installed, &EffectPort::Uninstall},
    {"WorldWire", &InstallClientWorldWire, &WorldWire::Installed, &WorldWire::Uninstall},
    {"ObjectWindows", [] { ObjectWindows::Install(ClientObjectWindows()); },
     &ObjectWindows::Installed,
     &ObjectWindows::Uninstall},
    {"ContainerWindows", [] { ContainerWindows::Install(ClientContainerWindows()); },
     &ContainerWindows::Installed,
     &ContainerWindows::Uninstall},
    {"WorldViews", [] { WorldViews::Install(ClientWorldViews()); },
     &WorldViews::Installed,
     &WorldViews::Uninstall},
    {"WorldTexts", [] { WorldTexts::Install(ClientWorldTexts()); },
     &WorldTexts::Installed,
     &WorldTexts::Uninstall},
    {"HandWindows", [] { HandWindows::Install(ClientHandWindows()); },
     &HandWindows::Installed,
     &HandWindows::Uninstall},
    {"HouseBarWindows", [] { HouseBarWindows::Install(ClientHouseBarWindows()); },
     &HouseBarWindows::Installed,
     &HouseBarWindows::Uninstall},
    {"ContentFeatures", &InstallClientContentFeatures, &ContentFeatures::Installed, &ContentFeatures::Uninstall},
    {"FeatureQuery", &InstallClientFeatureQuery, &FeatureQuery::Installed, &FeatureQuery::Uninstall},
    {"ObjectHandlesForget", &InstallHiveWorldHandles, &ObjectHandlesForget::Installed, &ObjectHandlesForget::Uninstall},
    {"Movement::PlayerObject", nullptr, &Movement::PlayerObject::Installed, &Movement::PlayerObject::Uninstall},
    {"Movement::Surroundings", nullptr, &Movement::Surroundings::Installed, &Movement::Surroundings::Uninstall},
    {"Movement::View", nullptr, &Movement::View::Installed, &Movement::View::Uninstall},
    {"Movement::StepRules", nullptr, &Movement::StepRules::Installed, &Movement::StepRules::Uninstall},
    {"Movement::Wire", nullptr, &Movement::Wire::Installed, &Movement::Wire::Uninstall},
    {"Movement::ClockAndSound", nullptr, &Movement::ClientClockAndSoundInstalled, &Movement::ClockAndSound::Uninstall},
    {"StandingZSource", nullptr, &PathManager::StandingZSource::Installed, &PathManager::StandingZSource::Uninstall},
    {"NetAppHooks", &InstallClientAppHooks, &NetAppHooks::Installed, &NetAppHooks::Uninstall},
    {"SessionWindows", [] { SessionWindows::Install(ClientSessionWindows()); },
     &SessionWindows::Installed,
     &SessionWindows::Uninstall},
    {"ChatWindows", [] { ChatWindows::Install(ClientChatWindows()); },
     &ChatWindows::Installed,
     &ChatWindows::Uninstall},
    {"GMToolWindows", [] { GMToolWindows::Install(ClientGMToolWindows()); },
     &GMToolWindows::Installed,
     &GMToolWindows::Uninstall},
    {"OptionsWindows", [] { OptionsWindows::Install(ClientOptionsWindows()); },
     &OptionsWindows::Installed,
     &OptionsWindows::Uninstall},
    {"PlayWindows", [] { PlayWindows::Install(ClientPlayWindows()); },
     &PlayWindows::Installed,
     &PlayWindows::Uninstall},
    {"FocusLossEdits", [] { FocusLossEdits::Install(ClientFocusLossEdits()); },
     &FocusLossEdits::Installed,
     &FocusLossEdits::Uninstall},
    {"ItemPropertiesDisplay", [] { ItemPropertiesDisplay::Install(ClientItemPropertiesDisplay()); },
     &ItemPropertiesDisplay::Installed,
     &ItemPropertiesDisplay::Uninstall},
    {"WindowOpeners", &InstallClientWindowOpeners, &WindowOpeners::Installed, &WindowOpeners::Uninstall},
    {"GumpHost", nullptr, &GumpHost::Installed, &UninstallClientGumpHost},
    {"GameAreaObjects", nullptr, &GameAreaObjects::Installed, &GameAreaObjects::Uninstall},
    {"GameAreaPlayer", nullptr, &GameAreaPlayer::Installed, &GameAreaPlayer::Uninstall},
    {"GameAreaTargeting", nullptr, &GameAreaTargeting::Installed, &GameAreaTargeting::Uninstall},
    {"GameAreaSettings", nullptr, &GameAreaSettings::Installed, &GameAreaSettings::Uninstall},
    {"GameAreaMessages", nullptr, &GameAreaMessages::Installed, &GameAreaMessages::Uninstall},
    {"GameAreaWindows", nullptr, &GameAreaWindows::Installed, &GameAreaWindows::Uninstall},
};
// clang-format on

}  // namespace

void InstallClientPorts() {
    for (const PortRow& port : kPorts)
        if (port.install) port.install();
}

void UninstallClientPorts() {
    for (const PortRow& port : kPorts) port.uninstall();
}

std::vector<std::string> MissingClientPorts() {
    std::vector<std::string> missing;
    for (const PortRow& port : kPorts)
        if (!port.installed()) missing.emplace_back(port.name);
    return missing;
}

std::vector<std::string> ClientPortNames() {
    std::vector<std::string> names;
    for (const PortRow& port : kPorts) names.emplace_back(port.name);
    return names;
}

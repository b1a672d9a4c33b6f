/*
 * Gathers the client's separate install functions behind one call, so a test fixture needs one
 * include and one line. InstallClientPorts keeps no state of its own and checks no result; the
 * installers simply run one after another in the order written.
 */
#include "support/client_ports.h"

#include "app/base_ports_client.h"
#include "app/macro_playback.h"
#include "app/main_window.h"
#include "app/option_owners_client.h"
#include "app/net_app_hooks.h"
#include "automation/hive_host.h"
#include "automation/hive_world_handles.h"
#include "gumps/missile_gump.h"
#include "app/screen_windows_client.h"
#include "windows/world_windows_client.h"
#include "login/content_features_client.h"
#include "net/world_wire_client.h"

void InstallClientPorts() {
    InstallClientWorldWindows();
    InstallClientScreenWindows();
    InstallClientWorldWire();
    InstallClientContentFeatures();
    InstallHiveWorldHandles();
    InstallClientMainWindowHost();
    InstallClientMacroNames();
    InstallClientOptionOwners();
    InstallHiveEventServer();
    InstallClientAppHooks();
    InstallClientEffects();
    InstallClientBasePorts();
}

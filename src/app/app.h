// CApp: the application's side of the session core. The session state and the operations every
// floor uses are CAppCore's (core/app.h); CApp adds what reaches the managers above the base:
//   app.cpp              start-up, shutdown, the player object
//   session_tick.cpp     the session tick
//   macro_playback.cpp   loading and saving the character's macros
//   app_connections.cpp  login and game server connections, shard switching, entering the world
//   app_targeting.cpp    text-command targets and war mode
// The session operations every floor calls (connecting, entering the world, the macros file, war
// mode, ...) are spelled one way, CAppCore::X, by every caller, the application and the tests
// included: they go through AppPort (core/app.h), which InstallClientPorts (app/client_ports.h) fills with
// CApp's own, kept private here so nothing can call them around the port.
#pragma once
#include <cstdint>
#include <string>

#include "core/app.h"
#include "core/session_view.h"

class CDrawItem;
struct ShardConnection;
class ClientAppPort;

class CApp : public CAppCore {
public:
    // The session values the application owns: the login road and its choices, the facet it
    // entered, the text-command target, the war mode asked of the server and the fighting
    // style. The floors below read (and change, where they must) what SessionView shows of them.
    struct Session {
        uint8_t started = 0;              // set by startup, cleared by shutdown
        uint32_t chosenLoginAddress = 0;  // host order, written by ChooseServer
        uint16_t chosenLoginPort = 0;
        uint32_t hostLookupCounter = 0;  // round robin over a host's addresses
        std::string windowTitle;         // the text after the product name
        uint32_t mapFileMask = 0;
        int32_t stepLength = 50;
        // The player's place, look and view range live in the player object
        // (CObjectManager::GetPlayer); the session keeps the facet it entered.
        int32_t currentFacet = -1;
        int32_t facetCompanion = 0;
        uint8_t playerNameBlock[20] = {};
        int32_t mapBounds[4] = {};  // left, top, width, height
        uint32_t seasonResets = 0;  // how often a season change reset the world
        // The text command a text-command target sends (app_targeting.cpp).
        std::string textTargetName;
        int32_t textTargetKind = 0;
        int32_t textTargetNumber = 0;
        // -1 when none; else the state asked of the server. The war state itself is the
        // player mobile's war flag, set only from the server's answer.
        int32_t pendingWarMode = -1;
        // Set by the server's war-mode message and the fighting style window; every war-mode
        // request carries it.
        FightingStyle fightingStyle;

        // ---- the login road (the floors below see it through SessionView) ----
        bool inWorld = false;          // from the login confirmation to the way out
        bool worldShown = false;       // from the login completion's world screen to the way out
        bool loginConnection = false;  // a login connection record was created
        bool gameLoginSent = false;    // 0x91 was queued; cleared by a refusal
        bool loginScreens = true;      // the login screens are up (clear while in the world)
        bool quitPending = false;      // `QuitPending` / `ApplicationClosing`
        uint8_t nextLoginKey = 0;      // the key the next account login carries
    };
    static Session& session();
    // Set by startup and cleared by shutdown.
    static bool isStarted();

    // ---- start-up and shutdown (app.cpp) ----
    static void startup();
    static void shutdown();
    // Back to the defaults of a fresh process: the base's state, the application's and the
    // target cursor's.
    static void resetState();
    // Makes the player object (one for the whole process) with the session's player serial;
    // the object manager holds it. DeletePlayerObject ends it at quit.
    static void LoadPlayerFile();
    static void DeletePlayerObject();

    // ---- the session tick (session_tick.cpp) ----
    // Once per fixed step of the main loop; catchUp 1 for the extra FrameSkipping step,
    // which does the world work but draws no frame.
    static void Tick(int32_t catchUp);

    // ---- connections and entering the world (app_connections.cpp) ----
    // Picks the login address: the `EditServer` address when one is set, else the current
    // entry of the login server table (a host entry is looked up now). `backup` selects the
    // backup table, which no login uses. No entry: sets the closing flag and chooses nothing.
    static void ChooseServer(int32_t backup);
    static void ResetSession();
    static void OpenShard(const char* name, int32_t presetId);
    static int32_t ShowShardMenu(int32_t greyActive);
    // Makes another shard's record the main connection (the wire asks, through its
    // NetAppHooks, when the main connection goes and another shard's stays).
    static void SwitchShard(ShardConnection* record);

    // ---- text-command targets and war mode (app_targeting.cpp) ----
    static void IssueTextCommand(uint8_t type, const char* text);
    static void OnTextTarget(CDrawItem* picked);
    static void ApplyWarMode(int32_t state);

private:
    friend class ClientAppPort;

    // ---- the character's macros (macro_playback.cpp) ----
    // Nonzero when a macros file was read; false from SaveMacros when nothing could be written
    // (reported, the old file kept).
    static int32_t LoadMacros();
    static bool SaveMacros();

    // ---- connections and entering the world (app_connections.cpp) ----
    static bool CreateLoginConnection();
    static void VerifyAccount(const char* account, const char* password, uint8_t loginKey);
    static void EnterWorld(const char* characterName, const char* unused, int32_t slot);
    static void ConnectGameServer(uint32_t address, uint16_t port);
    static void EndSession();
    static void ClearWorld();
    static void ConnectShard(const char* name);
    static void SelectShard(int32_t id);
    static void DisconnectShard();
    static void SaveShardPlayerState();
    // The 30-byte block of the play and create requests; raises and saves the login counter.
    static void MakeClientInformation(uint8_t out[30], uint8_t profession);
    // The window title's text after the product name (empty: the product name alone).
    static void SetMainWindowTitle(const char* text);

    // ---- text-command targets and war mode (app_targeting.cpp) ----
    static void TargetByText(const char* name, int32_t kind, int32_t number);
    static void SetWarMode(int32_t state);
};

// Installs CApp's session operations as AppPort (start-up, and every test's start).
void InstallClientAppPort();
void UninstallClientAppPort();
// Installs the view of CApp::Session the floors below read (SessionView).
void InstallClientSessionView();
// Installs the target cursor's look (the mouse's target cursor and plain pointer).
void InstallClientTargetingHost();

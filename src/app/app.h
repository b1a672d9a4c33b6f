// CApp: the application's side of the session core. The session state and the operations every
// floor uses are CAppCore's (core/app.h); CApp adds what reaches the managers above the base:
//   app.cpp              start-up, shutdown, the player object
//   session_tick.cpp     the session tick
//   macro_playback.cpp   loading and saving the character's macros
//   app_connections.cpp  login and game server connections, shard switching, entering the world
//   app_targeting.cpp    targeting and war mode
// The floors below reach the operations they need through AppPort (core/app.h), which
// InstallClientBasePorts (app/base_ports_client.h) fills with these.
#pragma once
#include <cstdint>

#include "core/app.h"

class CApp : public CAppCore {
public:
    // ---- start-up and shutdown (app.cpp) ----
    static void startup();
    static void shutdown();
    // Back to the defaults of a fresh process: the base's state and the target cursor's.
    static void resetState();
    // Makes the player object (one for the whole process) with the session's player serial;
    // the object manager holds it. DeletePlayerObject ends it at quit.
    static void LoadPlayerFile();
    static void DeletePlayerObject();

    // ---- the session tick (session_tick.cpp) ----
    // Once per fixed step of the main loop; catchUp 1 for the extra FrameSkipping step,
    // which does the world work but draws no frame.
    static void Tick(int32_t catchUp);

    // ---- the character's macros (macro_playback.cpp) ----
    // Nonzero when a macros file was read; false from SaveMacros when nothing could be written
    // (reported, the old file kept).
    static int32_t LoadMacros();
    static bool SaveMacros();

    // ---- connections and entering the world (app_connections.cpp) ----
    // Picks the login address: the `EditServer` address when one is set, else the current
    // entry of the login server table (a host entry is looked up now). `backup` selects the
    // backup table, which no login uses. No entry: sets the closing flag and chooses nothing.
    static void ChooseServer(int32_t backup);
    static bool CreateLoginConnection();
    static void VerifyAccount(const char* account, const char* password, uint8_t loginKey);
    static void EnterWorld(const char* characterName, const char* unused, int32_t slot);
    static void ConnectGameServer(uint32_t address, uint16_t port);
    static void ResetSession();
    static void EndSession();
    static void ClearWorld();
    static void OpenShard(const char* name, int32_t presetId);
    static void ConnectShard(const char* name);
    static void SelectShard(int32_t id);
    static void DisconnectShard();
    static int32_t ShowShardMenu(int32_t greyActive);
    static void SwitchShard(ShardConnection* record);
    static void SaveShardPlayerState();
    // The 30-byte block of the play and create requests; raises and saves the login counter.
    static void MakeClientInformation(uint8_t out[30], uint8_t profession);
    // The record whose connection is the main connection, or null.
    static ShardConnection* ActiveRecord();
    // The window title's text after the product name (empty: the product name alone).
    static void SetMainWindowTitle(const char* text);

    // ---- targeting and war mode (app_targeting.cpp) ----
    static void IssueTextCommand(uint8_t type, const char* text);
    static void TargetByText(const char* name, int32_t kind, int32_t number);
    static void OnTextTarget(CDrawItem* picked);
    static void SetWarMode(int32_t state);
    static void ApplyWarMode(int32_t state);
};

// Installs the target cursor's look (the mouse's target cursor and plain pointer).
void InstallClientTargetingHost();

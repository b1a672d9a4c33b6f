// CAppCore: the session core as every floor sees it. It is a set of module-level values (the
// session state) with free operations over them; other parts of the client read and write the
// state directly through CAppCore::state(). The application's own class, CApp (app/app.h),
// derives from it and adds start-up, the tick, the connections and the targeting. The base's
// operations live in the files named after what they hold:
//   app_state.cpp      the state itself, install and CD paths, map file mask
//   char_data.cpp      the character data file and the per-character settings paths
//   speech_budget.cpp  the speech spam budget and the queued speech
//   word_lists.cpp     ignore list, obscene words, speech keywords, character-name rules
//   config.cpp         the configuration file and its directives
//   option_tables.cpp  the stored passwords
// The session operations of CApp (connecting, entering the world, the macros file, war mode) are
// spelled CAppCore::X by every caller and reach the application through AppPort, which it
// installs at start-up. The target cursor is world/targeting.h's; the login road and the fighting
// style are the application's, which the floors below see through core/session_view.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/port_slot.h"

// One configured login server: a numeric address or a host name, and a port.
struct LoginServerEntry {
    std::string host;  // dotted numbers when `numeric`, else a host name
    uint16_t port = 0;
    bool numeric = false;
};

// What the floors below the application call of it: the session operations of CApp
// (app/app.h), reached as CAppCore's (below), which the application installs at start-up
// (InstallClientPorts, app/client_ports.h; every test starts with it). Until then each does nothing and
// answers no.
class AppPort : public PortSlot<AppPort> {
public:
    virtual ~AppPort() = default;

    // ---- text-command targets and war mode (app_targeting.cpp) ----
    virtual void TargetByText(const char* /*name*/, int32_t /*kind*/, int32_t /*number*/) {}
    virtual void SetWarMode(int32_t /*state*/) {}
    // ---- the character's macros (macro_playback.cpp) ----
    virtual int32_t LoadMacros() { return 0; }
    virtual bool SaveMacros() { return false; }
    // ---- connections and entering the world (app_connections.cpp) ----
    virtual void ClearWorld() {}
    virtual void ConnectGameServer(uint32_t /*address*/, uint16_t /*port*/) {}
    virtual void ConnectShard(const char* /*name*/) {}
    virtual void DisconnectShard() {}
    virtual void SelectShard(int32_t /*id*/) {}
    virtual void SaveShardPlayerState() {}
    virtual bool CreateLoginConnection() { return false; }
    virtual void EndSession() {}
    virtual void EnterWorld(const char* /*characterName*/, const char* /*unused*/, int32_t /*slot*/) {}
    virtual void MakeClientInformation(uint8_t out[30], uint8_t /*profession*/);
    virtual void SetMainWindowTitle(const char* /*text*/) {}
    virtual void VerifyAccount(const char* /*account*/, const char* /*password*/, uint8_t /*loginKey*/) {}
};
inline AppPort& CurrentAppPort() { return AppPort::Current(); }

class CAppCore {
public:
    static constexpr int32_t kCharacterSlots = 5;
    static constexpr int32_t kNameField = 32;
    static constexpr int32_t kPathField = 260;
    static constexpr const char* kDefaultCharacterName = "QX Player";

    struct State {
        char installFolder[kPathField] = {};
        char accountName[kNameField] = {};
        std::string accountLastName;
        char accountPassword[kNameField] = {};  // plain in memory, scrambled in the file
        std::string password;
        char filterPassword[40] = {};
        std::string shardName;
        char characterName[kNameField] = {};
        int32_t currentSlot = 0;
        uint16_t speechHue = 995, emoteHue = 995;
        uint16_t speechFont = 3, emoteFont = 3;
        uint16_t partyMessageColor = 144;
        uint16_t slotSpeechHues[kCharacterSlots] = {};
        uint16_t slotEmoteHues[kCharacterSlots] = {};
        uint32_t playerSerial = 0;  // the player object (CObjectManager::GetPlayer) follows it
        std::vector<LoginServerEntry> loginServers;
        std::vector<LoginServerEntry> backupLoginServers;
        int32_t loginServerIndex = -1;
        char cdRomDataPath[kPathField] = {};
        int32_t hdUsage = 1;
        int32_t cacheSize = 0;
    };
    static State& state();
    // Back to the defaults of a fresh process (start-up step 2, and tests).
    static void resetState();

    // Hard-disk folder of FileManager + file, in a buffer every call overwrites.
    static const char* MakeInstallPath(const char* file);
    static const char* get_CDpath(const char* file);
    // Bit i set when "map<i>.mul" exists in the install folder; bit 1 follows bit 0.
    static uint32_t ComputeMapFileMask();

    // ---- character data (char_data.cpp) ----
    static void LoadCharData();
    // The character's macros (CApp, through the port): nonzero when a macros file was read;
    // false from SaveMacros when nothing could be written (reported, the old file kept).
    static int32_t LoadMacros() { return CurrentAppPort().LoadMacros(); }
    static bool SaveMacros() { return CurrentAppPort().SaveMacros(); }
    static void SaveCharData();

    // ---- speech budget (speech_budget.cpp) ----
    static bool IsUnderSpamLimit(int32_t length = 0);
    static void AddSpeechCost(int32_t cost);
    static void QueueSpeech(const char* text, int32_t value1, int32_t value2);
    static void QueueUnicodeSpeech(const char16_t* text, int32_t value1, int32_t value2);
    // The decay of the world step: drains the budget by the time passed since the last one.
    static void DecaySpeechBudget();
    static void ReleaseQueuedSpeech();
    static void ShowSpamDelay();

    // ---- word lists (word_lists.cpp) ----
    static void LoadTextLists();
    // 1: "ignore.lst"; 0: "qxbscene.lst"; anything else does nothing.
    static void SaveTextLists(int32_t mode);
    static bool IsIgnored(uint32_t serial);
    static void LoadSpeechKeywords();
    // 1 when the name is refused, 0 when it is accepted.
    static int32_t ValidateCharacterName(const char* name);

    // ---- configuration (config.cpp) ----
    static void readConfig(const char* path, int32_t perCharacter);

    // ---- the application's operations, through the port (CApp, app/app.h) ----
    static void EnterWorld(const char* characterName, const char* unused, int32_t slot) {
        CurrentAppPort().EnterWorld(characterName, unused, slot);
    }
    static bool CreateLoginConnection() { return CurrentAppPort().CreateLoginConnection(); }
    static void VerifyAccount(const char* account, const char* password, uint8_t loginKey) {
        CurrentAppPort().VerifyAccount(account, password, loginKey);
    }
    static void ConnectGameServer(uint32_t address, uint16_t port) {
        CurrentAppPort().ConnectGameServer(address, port);
    }
    static void EndSession() { CurrentAppPort().EndSession(); }
    static void ClearWorld() { CurrentAppPort().ClearWorld(); }
    static void ConnectShard(const char* name) { CurrentAppPort().ConnectShard(name); }
    static void SelectShard(int32_t id) { CurrentAppPort().SelectShard(id); }
    static void DisconnectShard() { CurrentAppPort().DisconnectShard(); }
    static void SaveShardPlayerState() { CurrentAppPort().SaveShardPlayerState(); }
    static void MakeClientInformation(uint8_t out[30], uint8_t profession) {
        CurrentAppPort().MakeClientInformation(out, profession);
    }
    static void SetMainWindowTitle(const char* text) { CurrentAppPort().SetMainWindowTitle(text); }
    static void TargetByText(const char* name, int32_t kind, int32_t number) {
        CurrentAppPort().TargetByText(name, kind, number);
    }
    static void SetWarMode(int32_t state) { CurrentAppPort().SetWarMode(state); }

    // ---- stored passwords (option_tables.cpp) ----
    static void ScrambleText(char* text);
    static void UnscrambleText(char* text);
};

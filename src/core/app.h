// CApp: the session core. It is a set of module-level values (the session state) with
// free operations over them; other parts of the client read and write the state directly
// through CApp::state(). The operations live in the files named after what they hold:
//   app.cpp            start-up, shutdown, install and CD paths, map file mask
//   char_data.cpp      the character data file and the per-character settings paths
//   speech_budget.cpp  the speech spam budget and the queued speech
//   word_lists.cpp     ignore list, obscene words, speech keywords, character-name rules
//   config.cpp         the configuration file and its directives
// The class stays open: connections, targeting, war mode and the tick join it later.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One configured login server: a numeric address or a host name, and a port.
struct LoginServerEntry {
    std::string host;     // dotted numbers when `numeric`, else a host name
    uint16_t port = 0;
    bool numeric = false;
};

class CApp {
public:
    static constexpr int32_t kCharacterSlots = 5;
    static constexpr int32_t kNameField = 32;
    static constexpr int32_t kPathField = 260;
    static constexpr const char* kDefaultCharacterName = "QX Player";

    struct State {
        uint8_t started = 0;
        char installFolder[kPathField] = {};
        char accountName[kNameField] = {};
        std::string accountLastName;
        char accountPassword[kNameField] = {};  // plain in memory, scrambled in the file
        std::string password;
        char filterPassword[40] = {};
        uint8_t nextLoginKey = 0;
        std::string shardName;
        char characterName[kNameField] = {};
        int32_t currentSlot = 0;
        uint16_t speechHue = 995, emoteHue = 995;
        uint16_t speechFont = 3, emoteFont = 3;
        uint16_t partyMessageColor = 144;
        uint16_t slotSpeechHues[kCharacterSlots] = {};
        uint16_t slotEmoteHues[kCharacterSlots] = {};
        uint32_t playerSerial = 0;
        void* playerObject = nullptr;  // FIXME: CPlayerMobile once the world objects exist
        int32_t stepLength = 50;
        uint32_t mapFileMask = 0;
        bool inWorld = false;          // set by the login flow when the player enters
        std::vector<LoginServerEntry> loginServers;
        std::vector<LoginServerEntry> backupLoginServers;
        int32_t loginServerIndex = -1;
        char cdRomDataPath[kPathField] = {};
        int32_t hdUsage = 1;
        int32_t cacheSize = 0;
        // The language the configuration asks for (`UserLanguageCodeString`).
        // CApp::startup hands it to LanguageManager::setConfiguredLanguage.
        std::string configuredLanguage;
    };
    static State& state();
    // Back to the defaults of a fresh process (start-up step 2, and tests).
    static void resetState();

    // ---- start-up and shutdown (app.cpp) ----
    static void startup();
    static void shutdown();
    static bool isStarted();

    // ---- the session tick (app_tick.cpp) ----
    // Once per fixed step of the main loop; catchUp 1 for the extra FrameSkipping step,
    // which does the world work but draws no frame.
    static void Tick(int32_t catchUp);
    // Hard-disk folder of FileManager + file, in a buffer every call overwrites.
    static const char* MakeInstallPath(const char* file);
    static const char* get_CDpath(const char* file);
    // Bit i set when "map<i>.mul" exists in the install folder; bit 1 follows bit 0.
    static uint32_t ComputeMapFileMask();

    // ---- character data (char_data.cpp) ----
    static void LoadCharData();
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

    // ---- stored passwords (option_tables.cpp) ----
    static void ScrambleText(char* text);
    static void UnscrambleText(char* text);
};

// Where the network layer calls into the application core, and the core's connection records.
//
// FIXME: the application core (CApp, the login flow, the gump layer) is built later. Until then
// each call below has the least body the network layer needs: the core replaces the hook
// functions (or this file) with its own when it exists. Tests install their own hooks to watch
// the calls.
#pragma once
#include <cstdint>
#include <list>
#include <set>
#include <string>

class CGameSock;

// `ShardConnection`: one open server connection record.
struct ShardConnection {
    std::string shardName;
    CGameSock* connection = nullptr;
    int32_t closeRequest = 0;      // the next poll closes the connection
    uint8_t pendingConnect = 0;    // the next poll connects to the pending address
    uint32_t pendingAddress = 0;   // host order
    uint16_t pendingPort = 0;
    std::string characterName;
    uint32_t savedSerial = 0;
    uint16_t savedX = 0, savedY = 0, savedZ = 0;
    int32_t savedZWord = 0;
    uint8_t direction = 0;
    uint16_t facet = 0;
    int32_t presetIndex = -1;
    uint32_t walkKeys[5] = {};
    uint32_t savedSeason = 0;
    std::set<uint32_t> semiVisible;
};

// The list of open server connections, in order. The list owns its records: `Destroy` removes
// every entry of a record and frees it.
class ShardConnectionList {
public:
    ShardConnectionList() = default;
    ~ShardConnectionList() { Clear(); }
    ShardConnectionList(const ShardConnectionList&) = delete;
    ShardConnectionList& operator=(const ShardConnectionList&) = delete;

    ShardConnection* Add(const std::string& shardName, CGameSock* connection);
    void Destroy(ShardConnection* record);
    bool Contains(const ShardConnection* record) const;
    ShardConnection* FindByConnection(const CGameSock* connection) const;
    ShardConnection* First() const { return records_.empty() ? nullptr : records_.front(); }
    // The record after `record` in the list, or null.
    ShardConnection* Next(const ShardConnection* record) const;
    bool Empty() const { return records_.empty(); }
    size_t Size() const { return records_.size(); }
    // Frees every record (the connections they name are not touched).
    void Clear();

private:
    std::list<ShardConnection*> records_;
};

// The application core's session values the network layer reads (stand-in).
struct NetAppState {
    bool inWorld = false;           // `CApp` in-world flag
    bool quitPending = false;       // `QuitPending`
    bool gameLoginSent = false;     // set once 0x91 was queued
    bool waitingBoxOpen = false;    // a waiting box of the login screens is open
    char accountName[32] = {};      // the first 30 bytes are sent
    char password[32] = {};
};
NetAppState& AppState();

// The calls into the application core, the gump layer and the renderer.
struct NetAppHooks {
    // `CApp::ConnectGameServer` (address, port) for the current record.
    void (*connectGameServer)(uint32_t address, uint16_t port);
    // `CApp::ClearWorld`.
    void (*clearWorld)();
    // `CApp::SwitchShard` (record).
    void (*switchShard)(ShardConnection* record);
    // `GetCurrentSeconds`: the frame's seconds clock.
    uint64_t (*currentSeconds)();
    // Deletes the dragged-item gump if there is one and opens the "Connection lost" box, which
    // becomes the waiting box.
    void (*openConnectionLostBox)();
    // `GraphicManager::DrawFrame`.
    void (*redrawScreen)();
    // Shows a text to the user (a message box of the login screens, later).
    void (*showText)(const char* text);
    // Services the GM chat socket once per network poll, when it exists.
    void (*pollGMChat)();
};
NetAppHooks& AppHooks();
// Back to the stand-in bodies and a fresh NetAppState (tests).
void ResetAppHooks();

// Where the network layer calls into the session core and the login screens. Each call is a
// function pointer whose default is the real operation (CApp, LoginScreens); the network tests
// install their own to watch the calls without a session around them.
#pragma once
#include <cstdint>

#include "core/app.h"
#include "net/shard_connection.h"

// The session values the network layer reads and writes: the session core's own state.
using NetAppState = CApp::State;
NetAppState& AppState();

struct NetAppHooks {
    // `CApp::ConnectGameServer` (address, port) for the current record.
    void (*connectGameServer)(uint32_t address, uint16_t port);
    // `CApp::ClearWorld`.
    void (*clearWorld)();
    // `CApp::SwitchShard` (record).
    void (*switchShard)(ShardConnection* record);
    // `GetCurrentSeconds`: the frame's seconds clock.
    uint64_t (*currentSeconds)();
    // Whether the login road's waiting box (or a message box standing in for it) is open.
    bool (*waitingBoxOpen)();
    // A log-in lost its connection: deletes the dragged-item gump if there is one and opens the
    // "Connection lost" box, which becomes the waiting box; closing it returns to the main menu.
    void (*openConnectionLostBox)();
    // The main connection was lost after the log-in with no other shard open: back to a fresh
    // main menu with the "Connection lost" box.
    void (*connectionLost)();
    // `GraphicManager::DrawFrame`.
    void (*redrawScreen)();
    // Services the GM chat socket once per network poll, when it exists.
    void (*pollGMChat)();
};
NetAppHooks& AppHooks();
// Back to the real operations (tests).
void ResetAppHooks();

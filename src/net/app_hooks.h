// Where the network layer calls into the session core, the login screens, the chat and the
// overhead texts. Each call is a function pointer. The session core's operations are the
// defaults; the calls into the windows above the wire default to doing nothing (a closed
// waiting box, no party) until the application installs its set at start-up
// (InstallClientAppHooks, app/net_app_hooks.h). The network tests install their own to watch
// the calls without a session around them.
#pragma once
#include <cstdint>

#include "core/app.h"
#include "net/shard_connection.h"

class CObj;

// What the network layer reads of the session, and all it reads: the look its speech carries,
// the player's serial, and whether a closed connection is worth reporting. It writes none of it.
namespace NetSession {
uint16_t SpeechHue();
uint16_t EmoteHue();
uint16_t SpeechFont();
uint16_t EmoteFont();
uint32_t PlayerSerial();
// The player is in the world: a closed game connection ends the session.
bool InWorld();
// A login connection record was made.
bool LoginConnection();
// The client is closing: closed sockets are not reported.
bool QuitPending();
}  // namespace NetSession

struct NetAppHooks {
    // Connects the current record to a game server (address, port). Default: the session
    // core's CAppCore::ConnectGameServer, which reaches the application through AppPort.
    void (*connectGameServer)(uint32_t address, uint16_t port);
    // Empties the world. Default: CAppCore::ClearWorld, through AppPort.
    void (*clearWorld)();
    // Makes another shard's record the main connection. Default: nothing (the application
    // installs CApp::SwitchShard).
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
    // A system message in the journal and the game area (hue, font, text).
    void (*systemMessageUnicode)(uint16_t hue, uint16_t font, const char16_t* text);
    // A text over a world object, which is never null (text, hue, font).
    void (*textOver)(CObj* object, const char* text, uint16_t hue, uint16_t font);
    // The party's loot permission (0 or 1) and the serial of the last party invitation's leader.
    uint8_t (*partyLootPermission)();
    uint32_t (*partyInviteLeader)();
};
NetAppHooks& AppHooks();
// The calls as the network layer knows them, with nothing installed above it.
const NetAppHooks& DefaultAppHooks();
// Makes `hooks` the calls in use and the set ResetAppHooks returns to (start-up).
void InstallAppHooks(const NetAppHooks& hooks);
// Whether the installed calls are other than the defaults.
bool AppHooksInstalled();
// Back to the installed calls (tests).
void ResetAppHooks();

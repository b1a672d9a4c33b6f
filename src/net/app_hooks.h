// Where the network layer calls into the session core, the login screens, the chat and the
// overhead texts. The session core's operations are the defaults; the calls into the windows
// above the wire default to doing nothing (a closed waiting box, no party) until the
// application installs its answer at start-up (InstallClientPorts, app/client_ports.h; the
// answer is InstallClientAppHooks, app/net_app_hooks.h). The network tests install their own
// to watch the calls without a session around them.
#pragma once
#include <cstdint>

#include "core/app.h"
#include "core/port_slot.h"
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

class NetAppHooks : public PortSlot<NetAppHooks> {
public:
    virtual ~NetAppHooks() = default;

    // Connects the current record to a game server (address, port). Default: the session
    // core's CAppCore::ConnectGameServer, which reaches the application through AppPort.
    virtual void ConnectGameServer(uint32_t address, uint16_t port) { CAppCore::ConnectGameServer(address, port); }
    // Empties the world. Default: CAppCore::ClearWorld, through AppPort.
    virtual void ClearWorld() { CAppCore::ClearWorld(); }
    // Makes another shard's record the main connection. Default: nothing (the application
    // answers with CApp::SwitchShard).
    virtual void SwitchShard(ShardConnection* /*record*/) {}
    // `GetCurrentSeconds`: the frame's seconds clock (default: the wall clock).
    virtual uint64_t CurrentSeconds();
    // Whether the login road's waiting box (or a message box standing in for it) is open.
    virtual bool WaitingBoxOpen() { return false; }
    // A log-in lost its connection: deletes the dragged-item gump if there is one and opens the
    // "Connection lost" box, which becomes the waiting box; closing it returns to the main menu.
    virtual void OpenConnectionLostBox() {}
    // The main connection was lost after the log-in with no other shard open: back to a fresh
    // main menu with the "Connection lost" box.
    virtual void ConnectionLost() {}
    // `GraphicManager::DrawFrame` (the default draws it).
    virtual void RedrawScreen();
    // Services the GM chat socket once per network poll, when it exists.
    virtual void PollGMChat() {}
    // A system message in the journal and the game area (hue, font, text).
    virtual void SystemMessageUnicode(uint16_t /*hue*/, uint16_t /*font*/, const char16_t* /*text*/) {}
    // A text over a world object, which is never null (text, hue, font).
    virtual void TextOver(CObj* /*object*/, const char* /*text*/, uint16_t /*hue*/, uint16_t /*font*/) {}
    // The party's loot permission (0 or 1) and the serial of the last party invitation's leader;
    // a party that was never joined allows looting and has no invitation.
    virtual uint8_t PartyLootPermission() { return 1; }
    virtual uint32_t PartyInviteLeader() { return 0; }
};
// The calls in use (the network layer's own while none is installed).
inline NetAppHooks& AppHooks() { return NetAppHooks::Current(); }

// `CGameSock`: every login and game server connection. It adds the dispatcher and the close
// handling to `CClientSock`.
#pragma once
#include "net/client_sock.h"

class CGameSock : public CClientSock {
public:
    CGameSock() = default;
    ~CGameSock() override = default;

    // Counts one complete message, filters what a secondary connection may deliver, and calls
    // the handler of its id.
    void HandlePacket(const uint8_t* msg) override;
    // Removes the connection's record and switches to another shard or reports the loss.
    void OnClose(const char* text) override;
};

// True for the ids a secondary shard connection in the game phase may deliver.
bool IsSecondaryConnectionMessage(uint8_t id);

// The network layer's module state and the free functions through which the rest of the client
// uses it: the main game connection, sending, connecting and closing, the phase switches of the
// login flow, the relay request, the keep-alive, deferred socket deletion and the network poll.
#pragma once
#include <cstdint>
#include <vector>

#include "net/app_hooks.h"
#include "net/packet_buffer.h"

class CGameSock;
class CSocketBase;

// `NetworkGlobals`: everything the module keeps, in one place.
struct NetworkGlobals {
    CGameSock* mainConnection = nullptr;
    ShardConnectionList connections;
    ShardConnection* current = nullptr;         // the record being serviced
    CGameSock* dispatching = nullptr;           // the connection whose message is being handled
    std::vector<CSocketBase*> deferredDeletes;  // no duplicates
    uint32_t connectionSeed = 0;                // `ConnectionSeed`, host order
    uint32_t unencryptedAddress = 0;            // `UnencryptedServer`, 0 when not configured
    uint16_t unencryptedPort = 0;
    uint64_t lastKeepAlive = 0;      // seconds
    bool keepAliveForced = false;    // `KeepAliveForced`
    bool loginReplyPending = false;  // `LoginReplyPending`
    int32_t lostConnectionCounter = 0;
};
NetworkGlobals& Net();

// The record whose connection is the main connection, or null.
ShardConnection* ActiveShardRecord();

void CreateGameConnection();
void EnsureGameConnection();
bool IsConnected();
bool IsGameSocketOpen();
bool ConnectToServer(uint32_t address, uint16_t port);
void CloseConnection();
// Queues a message on the main connection; 0 when there is none (or the message was refused).
int SendPacket(const PacketBuffer& msg);
// Queues an answer on the connection whose message is being handled (the main connection
// outside a handler), so a request from a secondary shard is answered there.
int SendReplyPacket(const PacketBuffer& msg);
void SetGameServerFlag(int value);
void SetGamePhase(int value);
void RequestRelayConnect(uint32_t address, uint16_t port);
void DeferSocketDelete(CSocketBase* socket);
void PollNetwork();
void SendKeepAlive();
void CloseAllSockets();
// The first address of this machine's host name, host order; 0 when the lookup fails.
uint32_t GetLocalAddress();

// Closes and frees everything and returns the module to its start state (shutdown and tests).
void ShutdownNetwork();

/*
 * Keeps the connection state behind one heap pointer and services it from PollNetwork. A pass
 * frees the sockets queued earlier, makes a main connection if there is none, then walks the shard
 * records to close, connect and poll them. Code running inside the pass changes that state through
 * requests: RequestRelayConnect marks the current record, and DeferSocketDelete queues a socket
 * for a later sweep. Nothing here takes a lock, so all calls belong on one thread.
 */
#include "net/network.h"

#include <algorithm>

#include "net/client_builders.h"
#include "net/game_sock.h"
#include "platform/sockets.h"

namespace {
NetworkGlobals* g_net = new NetworkGlobals;  // never freed: sockets may be closed at exit
}

NetworkGlobals& Net() { return *g_net; }

ShardConnection* ActiveShardRecord() {
    NetworkGlobals& net = Net();
    if (!net.mainConnection) return nullptr;
    return net.connections.FindByConnection(net.mainConnection);
}

// Call only while mainConnection is null, as both callers here do: the pointer is overwritten and
// an earlier object is not freed.
void CreateGameConnection() { Net().mainConnection = new CGameSock; }

void EnsureGameConnection() {
    if (!Net().mainConnection) CreateGameConnection();
}

bool IsConnected() {
    CGameSock* m = Net().mainConnection;
    return m && m->IsOpen();
}

bool IsGameSocketOpen() { return IsConnected(); }

bool ConnectToServer(uint32_t address, uint16_t port) {
    CGameSock* m = Net().mainConnection;
    return m && m->Connect(address, port);
}

void CloseConnection() {
    CGameSock* m = Net().mainConnection;
    if (m && m->IsOpen()) m->Close();
}

int SendPacket(const PacketBuffer& msg) {
    CGameSock* m = Net().mainConnection;
    return m ? m->SendPacket(msg) : 0;
}

int SendReplyPacket(const PacketBuffer& msg) {
    NetworkGlobals& net = Net();
    CGameSock* to = net.dispatching ? net.dispatching : net.mainConnection;
    return to ? to->SendPacket(msg) : 0;
}

void SetGameServerFlag(int value) {
    if (CGameSock* m = Net().mainConnection) m->SetGameServerFlag(value != 0);
}

void SetGamePhase(int value) {
    if (CGameSock* m = Net().mainConnection) m->SetGamePhase(value != 0);
}

// Only notes the target; PollNetwork connects when it next reaches the record. With no current
// record the request is dropped, and a second one before the connect replaces the first.
void RequestRelayConnect(uint32_t address, uint16_t port) {
    ShardConnection* r = Net().current;
    if (!r) return;
    r->pendingConnect = 1;
    r->pendingAddress = address;
    r->pendingPort = port;
}

void DeferSocketDelete(CSocketBase* socket) {
    auto& v = Net().deferredDeletes;
    // The search keeps a socket from being listed, and so deleted, twice.
    if (socket && std::find(v.begin(), v.end(), socket) == v.end()) v.push_back(socket);
}

namespace {

void DeleteDeferredSockets() {
    NetworkGlobals& net = Net();
    std::vector<CSocketBase*> doomed;
    // Taking the list out first means a socket deferred during these deletes lands in the fresh
    // list and waits for the next sweep, instead of changing the vector under the loop.
    doomed.swap(net.deferredDeletes);
    for (CSocketBase* s : doomed) {
        if (s == net.mainConnection) net.mainConnection = nullptr;
        if (s == net.dispatching) net.dispatching = nullptr;
        delete s;
    }
}

}  // namespace

void PollNetwork() {
    NetworkGlobals& net = Net();
    // Comes before the null check so that a main connection freed here is replaced in the same
    // pass.
    DeleteDeferredSockets();
    if (!net.mainConnection) CreateGameConnection();

    ShardConnection* record = net.connections.First();
    while (record) {
        net.current = record;
        if (record->closeRequest && record->connection) record->connection->Close();
        if (record->pendingConnect) {
            // Cleared before the call, so a request made during the connect is kept for the next
            // pass and this one is not repeated.
            record->pendingConnect = 0;
            AppHooks().ConnectGameServer(record->pendingAddress, record->pendingPort);
        }
        // Closing or connecting can remove the record, so membership is checked before the pointer
        // is used again.
        if (!net.current || !net.connections.Contains(record)) break;
        if (record->connection) record->connection->Poll();
        // The close handler removes the record and clears the current one: stop for this pass.
        if (!net.current || !net.connections.Contains(record)) break;
        record = net.connections.Next(record);
    }
    net.current = nullptr;
    AppHooks().PollGMChat();
}

void SendKeepAlive() {
    NetworkGlobals& net = Net();
    const uint64_t now = AppHooks().CurrentSeconds();
    CGameSock* m = net.mainConnection;
    if (!net.keepAliveForced && (!m || !m->gamePhase())) {
        // Outside the game phase the timer is held at the present, so the wait starts when the
        // phase does.
        net.lastKeepAlive = now;
        return;
    }
    // More than 60 seconds must pass: after a send at 1000, 1060 sends nothing and 1061 does.
    if (now - net.lastKeepAlive > 60) {
        net.lastKeepAlive = now;
        PacketBuffer msg;
        BuildKeepAlive(msg, 0);
        if (m) m->SendPacket(msg);
    }
}

// Frees the queued sockets and the main connection; secondary connections stay open until
// ShutdownNetwork.
void CloseAllSockets() {
    NetworkGlobals& net = Net();
    DeleteDeferredSockets();
    if (net.mainConnection) {
        if (net.mainConnection->IsOpen()) net.mainConnection->Close();
        // A record may still name it: forget it there so nothing polls a freed socket.
        for (ShardConnection* r = net.connections.First(); r; r = net.connections.Next(r))
            if (r->connection == net.mainConnection) r->connection = nullptr;
        delete net.mainConnection;
        net.mainConnection = nullptr;
    }
}

uint32_t GetLocalAddress() { return qxp::LocalAddress(); }

void ShutdownNetwork() {
    NetworkGlobals& net = Net();
    CloseAllSockets();
    // Secondary connections belong to their records.
    std::vector<CGameSock*> others;
    for (ShardConnection* r = net.connections.First(); r; r = net.connections.Next(r))
        if (r->connection) others.push_back(r->connection);
    // Two records may name one connection; sorting and removing repeats makes each be deleted
    // once. The pointers were gathered before Clear drops the records.
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    net.connections.Clear();
    for (CGameSock* s : others) delete s;
    // References obtained from Net() before this point are invalid afterwards; fetch them anew.
    delete g_net;
    g_net = new NetworkGlobals;
}

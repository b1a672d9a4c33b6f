// FIXME: stand-in bodies of the application core's services until the core exists.
#include "net/app_hooks.h"

#include <algorithm>
#include <cstdio>

#include "core/qx_report.h"
#include "net/client_builders.h"
#include "net/game_sock.h"
#include "net/network.h"
#include "platform/clock.h"

ShardConnection* ShardConnectionList::Add(const std::string& shardName, CGameSock* connection) {
    auto* r = new ShardConnection;
    r->shardName = shardName;
    r->connection = connection;
    records_.push_back(r);
    return r;
}

void ShardConnectionList::Destroy(ShardConnection* record) {
    if (!record) return;
    const bool present = Contains(record);
    records_.remove(record);
    if (present) delete record;
}

bool ShardConnectionList::Contains(const ShardConnection* record) const {
    return std::find(records_.begin(), records_.end(), record) != records_.end();
}

ShardConnection* ShardConnectionList::FindByConnection(const CGameSock* connection) const {
    for (ShardConnection* r : records_)
        if (r->connection == connection) return r;
    return nullptr;
}

ShardConnection* ShardConnectionList::Next(const ShardConnection* record) const {
    auto it = std::find(records_.begin(), records_.end(), record);
    if (it == records_.end()) return nullptr;
    ++it;
    return it == records_.end() ? nullptr : *it;
}

void ShardConnectionList::Clear() {
    for (ShardConnection* r : records_) delete r;
    records_.clear();
}

namespace {

NetAppState g_state;

void StandInShowText(const char* text) { QXReport::message("%s\n", text); }

// FIXME: `CApp::ConnectGameServer`, least body: the relay's two roads.
void StandInConnectGameServer(uint32_t address, uint16_t port) {
    NetworkGlobals& net = Net();
    ShardConnection* record = net.current;
    char text[256];
    if (address == 0) {
        std::snprintf(text, sizeof text, "%s is full.", record ? record->shardName.c_str() : "");
        AppHooks().showText(text);
        if (record && record->connection) record->connection->Close();
        return;
    }
    PacketBuffer login;
    BuildGameLogin(login, net.connectionSeed, g_state.accountName, g_state.password);
    if (record && record->connection && record->connection->shardConnection) {
        // A further shard: a fresh connection in the game phase from the start.
        CGameSock* old = record->connection;
        auto* sock = new CGameSock;
        sock->shardConnection = 1;
        sock->SetGameServerFlag(true);
        sock->SetGamePhase(true);
        record->connection = sock;
        if (old == net.mainConnection) net.mainConnection = sock;
        old->Close();
        DeferSocketDelete(old);
        if (sock->Connect(address, port)) {
            sock->SendPacket(login);
            std::snprintf(text, sizeof text, "Logging into %s.", record->shardName.c_str());
            AppHooks().showText(text);
        }
        return;
    }
    CloseConnection();
    SetGameServerFlag(1);
    bool connected = false;
    for (int attempt = 0; attempt < 3 && !connected; ++attempt) connected = ConnectToServer(address, port);
    if (!connected) {
        AppHooks().showText(
            "The client could not attach to the game server. It must have been taken down, please wait a few "
            "minutes and try again.");
        return;
    }
    SendPacket(login);
    g_state.gameLoginSent = true;
    SetGamePhase(1);
}

void StandInClearWorld() {}

// FIXME: `CApp::SwitchShard`, least body: the record's connection becomes the main one.
void StandInSwitchShard(ShardConnection* record) {
    if (record && record->connection) Net().mainConnection = record->connection;
}

uint64_t StandInCurrentSeconds() { return qxp::WallTimeMillis() / 1000; }

// FIXME: the gump layer's message box; least body: remember that the box is open.
void StandInOpenConnectionLostBox() {
    g_state.waitingBoxOpen = true;
    AppHooks().showText("Connection lost");
}

void StandInRedraw() {}
void StandInPollGMChat() {}

const NetAppHooks kStandIns = {
    &StandInConnectGameServer, &StandInClearWorld,           &StandInSwitchShard, &StandInCurrentSeconds,
    &StandInOpenConnectionLostBox, &StandInRedraw, &StandInShowText,   &StandInPollGMChat,
};

NetAppHooks g_hooks = kStandIns;

}  // namespace

NetAppState& AppState() { return g_state; }
NetAppHooks& AppHooks() { return g_hooks; }

void ResetAppHooks() {
    g_hooks = kStandIns;
    g_state = NetAppState{};
}

/*
 * Passes a game connection's messages to the packet manager and decides what its loss means.
 * HandlePacket makes the connection's shard record current, and OnClose takes down whichever
 * record is current, then switches shard, reports the loss or keeps a waiting box up.
 */
#include "net/game_sock.h"

#include "net/app_hooks.h"
#include "net/network.h"
#include "net/packet_manager.h"
#include "platform/clock.h"

// An id missing here is dropped uncounted on a secondary connection in the game phase.
bool IsSecondaryConnectionMessage(uint8_t id) {
    switch (id) {
    case 0x0E:
    case 0x1B:
    case 0x33:
    case 0x35:
    case 0x73:
    case 0x8C:
    case 0xA9:
    case 0xBD:
    case 0xBE:
    case 0xBF:
    case 0xC3:
    case 0xCB: return true;
    default: return false;
    }
}

void CGameSock::HandlePacket(const uint8_t* msg) {
    NetworkGlobals& net = Net();
    if (ShardConnection* record = net.connections.FindByConnection(this)) net.current = record;
    if (this != net.mainConnection && gamePhase() && !IsSecondaryConnectionMessage(msg[0])) return;
    CountReceivedMessage(msg);
    // Saved and restored so that a nested dispatch leaves the outer one's value intact.
    CGameSock* outer = net.dispatching;
    net.dispatching = this;
    PacketManager::Dispatch(*this, msg);
    // The socket may have been handed to the deferred deletions, never freed here.
    net.dispatching = outer;
}

void CGameSock::OnClose(const char* /*text*/) {
    NetworkGlobals& net = Net();
    if (ShardConnection* record = net.current) {
        CGameSock* conn = record->connection;
        record->connection = nullptr;
        net.connections.Destroy(record);
        net.current = nullptr;
        if (conn) {
            conn->Close();
            // The connection can be this very object, still running this method, so its deletion
            // has to wait.
            DeferSocketDelete(conn);
        }
        if (this != net.mainConnection) return;
        if (ShardConnection* other = net.connections.First()) {
            AppHooks().ClearWorld();
            AppHooks().SwitchShard(other);
            return;
        }
    }
    if (!net.loginReplyPending) {
        // After the log-in the loss of the main connection ends the session: back to a fresh
        // main menu, never a frozen world.
        if (this == net.mainConnection && NetSession::LoginConnection() && !NetSession::QuitPending())
            AppHooks().ConnectionLost();
        return;
    }
    if (!AppHooks().WaitingBoxOpen()) AppHooks().OpenConnectionLostBox();
    // Thirteen calls at 76 ms each space the CloseConnection attempts roughly one second apart.
    if (--net.lostConnectionCounter <= 0) {
        net.lostConnectionCounter = 13;
        if (!NetSession::InWorld()) CloseConnection();
    }
    AppHooks().RedrawScreen();
    qxp::SleepMillis(76);
}

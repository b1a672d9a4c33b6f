#include "net/packet_manager.h"

#include "core/qx_report.h"
#include "core/running_managers.h"
#include "net/game_sock.h"
#include "net/message_length_table.h"

namespace PacketManager {
namespace {

struct State {
    Entry entries[256];
    uint64_t unhandled[256] = {};
};

State g_state;

void FillLengthRules() {
    for (int id = 0; id < 256; ++id) g_state.entries[id].lengthRule = GetMessageLength(static_cast<uint8_t>(id));
}

// The one place where an id without a handler ends: counted, and reported the first time it
// is seen so a chatty server cannot flood the log.
void ReportUnhandled(const uint8_t* msg) {
    const uint8_t id = msg[0];
    if (g_state.unhandled[id]++ == 0)
        QXReport::warning("PacketManager::HandlePacket: no handler for message 0x%02X (%u bytes); dropped\n", id,
                          GetPacketLength(msg));
}

}  // namespace

void startup() {
    QXReport::message("PacketManager::startup: begin.\n");
    g_state = State{};
    FillLengthRules();
    RunningManagers::Mark("PacketManager");
}

void shutdown() {
    g_state = State{};
    RunningManagers::Unmark("PacketManager");
}

bool RegisterHandler(uint8_t id, ServerMessageHandler handler, const char* name) {
    if (!IsKnownMessageId(id)) return false;
    Entry& e = g_state.entries[id];
    e.lengthRule = GetMessageLength(id);
    e.handler = handler;
    e.name = name;
    return true;
}

void UnregisterHandler(uint8_t id) {
    g_state.entries[id].handler = nullptr;
    g_state.entries[id].name = nullptr;
}

const Entry& GetEntry(uint8_t id) { return g_state.entries[id]; }

void Dispatch(CGameSock& sock, const uint8_t* msg) {
    const uint8_t id = msg[0];
    if (id == 0x33) {  // grouped messages: a non-zero byte 1 starts holding
        if (msg[1] != 0) sock.grouped().hold = true;
        return;
    }
    if (ServerMessageHandler h = g_state.entries[id].handler) {
        h(msg);
        return;
    }
    ReportUnhandled(msg);
}

uint64_t UnhandledCount(uint8_t id) { return g_state.unhandled[id]; }

}  // namespace PacketManager

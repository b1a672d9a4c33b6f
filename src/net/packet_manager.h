// PacketManager: the one table of server message ids. Each entry holds the id's length rule
// (from the message length table) and its handler. The table starts empty of handlers: the
// application registers them after start-up (RegisterServerMessageHandlers, in
// app/handlers/server_handlers.h), so the wire names none; an id without a handler is counted
// and dropped with a report in one place.
#pragma once
#include <cstdint>

class CGameSock;

// `ServerMessageHandler`: takes the whole received message (id byte first, bytes 1-2 of a
// variable-length message in host order). The message is valid only during the call.
using ServerMessageHandler = void (*)(const uint8_t* msg);

namespace PacketManager {

struct Entry {
    uint16_t lengthRule = 0;  // fixed total length, or kVariableLengthMark
    ServerMessageHandler handler = nullptr;
    const char* name = nullptr;
};

void startup();
void shutdown();

// Registers (or replaces) the handler of an id; false for an id with no length rule.
bool RegisterHandler(uint8_t id, ServerMessageHandler handler, const char* name);
void UnregisterHandler(uint8_t id);
const Entry& GetEntry(uint8_t id);

// Dispatches one counted message of a connection: 0x33 sets the hold flag inline, a
// registered handler is called, anything else goes to the unhandled report.
void Dispatch(CGameSock& sock, const uint8_t* msg);

// How many messages of an id arrived without a handler since start-up.
uint64_t UnhandledCount(uint8_t id);

}  // namespace PacketManager

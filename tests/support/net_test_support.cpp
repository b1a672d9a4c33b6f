/*
 * Gives network tests a freshly started dispatcher, a shared record of handled messages and
 * helpers for wire bytes. RegisterFor points ids at Handler, which appends a copy of each message
 * to one static list. SetUp and TearDown both empty that list, so nothing carries over between
 * tests.
 */
#include "support/net_test_support.h"

#include <cstdio>

#include "app/handlers/server_handlers.h"
#include "net/game_sock.h"
#include "net/message_length_table.h"
#include "net/packet_buffer.h"

namespace nettest {

std::string Hex(const std::vector<uint8_t>& v) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < v.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", v[i]);
        if (i) s += ' ';
        s += buf;
    }
    return s;
}

std::vector<std::vector<uint8_t>>& HandledLog::Messages() {
    static std::vector<std::vector<uint8_t>> messages;
    return messages;
}

void HandledLog::Handler(const uint8_t* msg) {
    // The handler gets only a pointer, so the size to copy is worked out from the message itself.
    const uint32_t len = GetPacketLength(msg);
    Messages().emplace_back(msg, msg + len);
}

void HandledLog::RegisterFor(std::initializer_list<uint8_t> ids) {
    for (uint8_t id : ids) PacketManager::RegisterHandler(id, &HandledLog::Handler, "HandledLog");
}

void NetFixture::SetUp() {
    ResetCipherConstants();
    ShutdownNetwork();
    PacketManager::startup();
    RegisterServerMessageHandlers();
    HandledLog::Messages().clear();
}

void NetFixture::TearDown() {
    ShutdownNetwork();
    PacketManager::shutdown();
    ResetCipherConstants();
    HandledLog::Messages().clear();
}

std::vector<uint8_t> WireMessage(std::vector<uint8_t> bytes) {
    // A 300-byte message gets 0x01, 0x2C written over its bytes 1-2; one under 3 bytes has no room
    // and passes unchanged.
    if (!bytes.empty() && IsVariableLengthId(bytes[0]) && bytes.size() >= 3) {
        bytes[1] = static_cast<uint8_t>(bytes.size() >> 8);
        bytes[2] = static_cast<uint8_t>(bytes.size());
    }
    return bytes;
}

}  // namespace nettest

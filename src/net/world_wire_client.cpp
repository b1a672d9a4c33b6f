/*
 * Turns what the world asks for into packets for the server. Each method fills a fresh local
 * PacketBuffer and sends it before returning, so no message state is kept between calls. Pick-up,
 * drop, double click and range go out through CObjectManager::Send, the others straight through
 * SendPacket, and Send alone hands a result back. InstallClientWorldWire must run before the world
 * sends through this object.
 */
#include "net/world_wire_client.h"

#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "net/property_messages.h"
#include "world/object_manager.h"
#include "world/world_wire.h"

namespace {

class ClientWire final : public WorldWire {
public:
    int Send(const PacketBuffer& msg) override { return SendPacket(msg); }

    void PickUp(uint32_t serial, uint16_t amount) override {
        PacketBuffer msg;
        BuildPickUpItem(msg, serial, amount);
        CObjectManager::Send(msg);
    }
    void Drop(uint32_t serial, uint16_t x, uint16_t y, uint8_t z, uint32_t container) override {
        PacketBuffer msg;
        BuildDropItem(msg, serial, x, y, z, container);
        CObjectManager::Send(msg);
    }
    void DoubleClick(uint32_t serial) override {
        PacketBuffer msg;
        BuildDoubleClick(msg, serial);
        CObjectManager::Send(msg);
    }
    void UpdateRange(uint8_t range) override {
        PacketBuffer msg;
        BuildUpdateRange(msg, range);
        CObjectManager::Send(msg);
    }

    void TextCommand(uint8_t type, const char* text) override {
        PacketBuffer msg;
        BuildTextCommand(msg, type, text);
        SendPacket(msg);
    }
    // The word after 0x1C tells whether a book serial follows: 1 with the serial, 2 without. Spell
    // 5 with no book is written as 0x1C, 2, 5.
    void CastSpell(int32_t id, uint32_t spellbook) override {
        PacketBuffer msg;
        PacketBegin(msg, 0xBF);
        PacketWriteWord(msg, 0x1C);
        if (spellbook != 0) {
            PacketWriteWord(msg, 1);
            PacketWriteDword(msg, spellbook);
        } else {
            PacketWriteWord(msg, 2);
        }
        PacketWriteWord(msg, static_cast<uint32_t>(id));
        SendPacket(msg);
    }
    // v must hold at least count values, up to four; with count 0 it is not read. A count above 4
    // still sends just the first four.
    void HouseCommand(uint32_t playerSerial, uint16_t command, const int32_t* v, size_t count) override {
        PacketBuffer msg;
        auto I = [](int32_t value) { return EncodedArg::Integer(static_cast<uint32_t>(value)); };
        switch (count) {
        case 0: BuildEncodedCommand(msg, playerSerial, command, {}); break;
        case 1: BuildEncodedCommand(msg, playerSerial, command, {I(v[0])}); break;
        case 2: BuildEncodedCommand(msg, playerSerial, command, {I(v[0]), I(v[1])}); break;
        case 3: BuildEncodedCommand(msg, playerSerial, command, {I(v[0]), I(v[1]), I(v[2])}); break;
        default: BuildEncodedCommand(msg, playerSerial, command, {I(v[0]), I(v[1]), I(v[2]), I(v[3])}); break;
        }
        SendPacket(msg);
    }
};

}  // namespace

WorldWire& ClientWorldWire() {
    // Built on the first call and kept until exit, so the installed reference stays valid.
    static ClientWire wire;
    return wire;
}

void InstallClientWorldWire() { WorldWire::Install(ClientWorldWire()); }

// A world wire for tests: installed while it lives, it keeps every message that reaches the
// object manager's send point instead of putting it on the game connection. The world's own
// requests (picking up, dropping, using, the update range) still go to the wire it replaced,
// which builds them and hands them back to the send point, so they are kept too; the messages
// that go straight onto the connection go on as before.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/packet_buffer.h"
#include "world/world_wire.h"

namespace qxtest {

class RecordingWorldWire final : public WorldWire {
public:
    RecordingWorldWire() : previous_(WorldWire::Installed() ? &WorldWire::Current() : nullptr) {
        WorldWire::Install(*this);
    }
    ~RecordingWorldWire() override {
        if (previous_ != nullptr)
            WorldWire::Install(*previous_);
        else
            WorldWire::Uninstall();
    }
    RecordingWorldWire(const RecordingWorldWire&) = delete;
    RecordingWorldWire& operator=(const RecordingWorldWire&) = delete;

    // Kept, and reported sent.
    int Send(const PacketBuffer& msg) override {
        sent.emplace_back(msg.data(), msg.data() + msg.length());
        return 1;
    }

    void PickUp(uint32_t serial, uint16_t amount) override { Next().PickUp(serial, amount); }
    void Drop(uint32_t serial, uint16_t x, uint16_t y, uint8_t z, uint32_t container) override {
        Next().Drop(serial, x, y, z, container);
    }
    void DoubleClick(uint32_t serial) override { Next().DoubleClick(serial); }
    void UpdateRange(uint8_t range) override { Next().UpdateRange(range); }
    void TextCommand(uint8_t type, const char* text) override { Next().TextCommand(type, text); }
    void CastSpell(int32_t id, uint32_t spellbook) override { Next().CastSpell(id, spellbook); }
    void HouseCommand(uint32_t playerSerial, uint16_t command, const int32_t* values, size_t count) override {
        Next().HouseCommand(playerSerial, command, values, count);
    }

    // Every message sent, its bytes as they would have left.
    std::vector<std::vector<uint8_t>> sent;

private:
    WorldWire& Next() { return previous_ != nullptr ? *previous_ : none_; }

    WorldWire* previous_;
    WorldWire none_;
};

}  // namespace qxtest

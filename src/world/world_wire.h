// The messages the world sends on its own account (picking up, dropping and using objects,
// the update range, text commands, spells, the house designer's commands). The wire lies above
// the world, so the world only names what it sends here; the network layer installs its answer
// at start-up (InstallClientWorldWire, net/world_wire_client.h). Until one is installed nothing
// leaves.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/port_slot.h"

class PacketBuffer;

class WorldWire : public PortSlot<WorldWire> {
public:
    virtual ~WorldWire() = default;

    // A finished message onto the game connection (the object manager's send point).
    virtual int Send(const PacketBuffer& /*msg*/) { return 0; }

    // These go through the object manager's send point.
    virtual void PickUp(uint32_t /*serial*/, uint16_t /*amount*/) {}
    virtual void Drop(uint32_t /*serial*/, uint16_t /*x*/, uint16_t /*y*/, uint8_t /*z*/, uint32_t /*container*/) {}
    virtual void DoubleClick(uint32_t /*serial*/) {}
    virtual void UpdateRange(uint8_t /*range*/) {}

    // These go straight onto the game connection.
    virtual void TextCommand(uint8_t /*type*/, const char* /*text*/) {}
    // The newer spell cast: from the spellbook with that serial, or by id alone (0).
    virtual void CastSpell(int32_t /*id*/, uint32_t /*spellbook*/) {}
    // A house designer's command with its integer arguments (at most four are sent).
    virtual void HouseCommand(uint32_t /*playerSerial*/, uint16_t /*command*/, const int32_t* /*values*/,
                              size_t /*count*/) {}
};

// The installed wire (a silent one while none is installed).
inline WorldWire& GetWorldWire() { return WorldWire::Current(); }

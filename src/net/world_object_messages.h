// The world object messages: items in the world (0x1A), deletion (0x1D), items into
// containers (0x25, 0x3C), the pick-up and drag answers (0x27, 0x28, 0x29), equipment
// (0x2E), incoming mobiles (0x78, 0xD3), corpse equipment (0x89), semi-visible objects
// (0xC4), the death animation (0xAF) and the fight report (0x2F).
//
// Each message is decoded whole into a local record first (Decode*: false for a message
// that is short, overlong in its counts or names a layer no table has); the handler applies
// a record only when the decoding succeeded, so a bad message is dropped with a report and
// never half applied.
#pragma once
#include <cstdint>
#include <vector>

namespace WorldMsg {

constexpr int32_t kMobileLayers = 30;  // equipment layers of a mobile
constexpr int32_t kCorpseLayers = 26;  // equipment slots of a corpse
constexpr int32_t kCorpseRecordLimit = 40;

struct WorldItem {  // 0x1A
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint8_t increment = 0;
    uint16_t amount = 1;
    uint16_t x = 0;
    uint16_t y = 0;
    uint8_t direction = 0;
    int8_t z = 0;
    uint16_t hue = 0;
    uint8_t flags = 0;
};

struct ContainerItem {  // 0x25, and each record of 0x3C
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint8_t increment = 0;
    uint16_t amount = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint32_t container = 0;
    uint16_t hue = 0;
};

struct EquipItem {  // 0x2E
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint8_t increment = 0;
    uint8_t layer = 0;
    uint32_t mobile = 0;
    uint16_t hue = 0;
};

struct MobileEquipment {
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint8_t layer = 0;
    uint16_t hue = 0;
};

struct MobileIncoming {  // 0x78 and 0xD3
    uint32_t serial = 0;
    uint16_t body = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    int8_t z = 0;
    uint8_t direction = 0;
    uint16_t hue = 0;
    uint8_t flags = 0;
    uint8_t notoriety = 0;
    std::vector<MobileEquipment> equipment;
};

struct CorpseEquipment {  // 0x89
    uint32_t corpse = 0;
    struct Entry {
        uint8_t layer = 0;
        uint32_t serial = 0;
    };
    std::vector<Entry> entries;
};

struct DeathAnimation {  // 0xAF
    uint32_t mobile = 0;
    uint32_t corpse = 0;
    uint32_t value = 0;
};

struct FightReport {  // 0x2F
    uint8_t value = 0;
    uint32_t first = 0;
    uint32_t second = 0;
};

[[nodiscard]] bool DecodeWorldItem(const uint8_t* msg, WorldItem& out);
[[nodiscard]] bool DecodeDeleteObject(const uint8_t* msg, uint32_t& serial);
[[nodiscard]] bool DecodeAddToContainer(const uint8_t* msg, ContainerItem& out);
[[nodiscard]] bool DecodeContainerContents(const uint8_t* msg, std::vector<ContainerItem>& out);
[[nodiscard]] bool DecodePickUpRefused(const uint8_t* msg, uint8_t& reason);
[[nodiscard]] bool DecodeEquipItem(const uint8_t* msg, EquipItem& out);
[[nodiscard]] bool DecodeMobileIncoming(const uint8_t* msg, MobileIncoming& out);  // 0x78 and 0xD3
[[nodiscard]] bool DecodeCorpseEquipment(const uint8_t* msg, CorpseEquipment& out);
[[nodiscard]] bool DecodeSemiVisible(const uint8_t* msg, uint32_t& serial, uint8_t& flag);
[[nodiscard]] bool DecodeDeathAnimation(const uint8_t* msg, DeathAnimation& out);
[[nodiscard]] bool DecodeFightReport(const uint8_t* msg, FightReport& out);

}  // namespace WorldMsg

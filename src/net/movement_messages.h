// The movement and player messages: the player update (0x20), the walk answers (0x21
// rejected, 0x22 accepted), other mobiles moving (0x77, 0xD2), the server's own step for the
// player (0x97), the server's path-find request (0x38), following (0x15), the attack answers
// (0x30, 0x31), mobile animations (0x6E) and war mode (0x72). They feed the walk queue and
// the step interpolation of the world model.
//
// Each message is decoded whole into a local record first; a bad one is dropped with a report.
#pragma once
#include <cstdint>

namespace MoveMsg {

struct PlayerUpdate {  // 0x20
    uint32_t serial = 0;
    uint16_t body = 0;
    uint8_t unused = 0;
    uint16_t hue = 0;
    uint8_t flags = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t facet = 0;
    uint8_t direction = 0;
    int8_t z = 0;
};

struct MoveReject {  // 0x21
    uint8_t sequence = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint8_t direction = 0;
    int8_t z = 0;
};

struct MoveAck {  // 0x22
    uint8_t sequence = 0;
    uint8_t notoriety = 0;
};

struct MobileMoving {  // 0x77 and 0xD2
    uint32_t serial = 0;
    uint16_t body = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    int8_t z = 0;
    uint8_t direction = 0;
    uint16_t hue = 0;
    uint8_t flags = 0;
    uint8_t notoriety = 0;
};

struct Pathfind {  // 0x38
    uint16_t x = 0;
    uint16_t y = 0;
    int16_t z = 0;
};

struct Follow {  // 0x15
    uint32_t first = 0;
    uint32_t followed = 0;
};

struct Animation {  // 0x6E
    uint32_t serial = 0;
    uint16_t action = 0;
    uint16_t valueA = 0;
    uint16_t valueB = 0;
    uint8_t flagA = 0;
    uint8_t flagB = 0;
    uint8_t valueC = 0;
};

struct WarMode {  // 0x72
    uint8_t war = 0;
    uint8_t status[3] = {};
};

[[nodiscard]] bool DecodePlayerUpdate(const uint8_t* msg, PlayerUpdate& out);
[[nodiscard]] bool DecodeMoveReject(const uint8_t* msg, MoveReject& out);
[[nodiscard]] bool DecodeMoveAck(const uint8_t* msg, MoveAck& out);
[[nodiscard]] bool DecodeMobileMoving(const uint8_t* msg, MobileMoving& out);  // 0x77 and 0xD2
[[nodiscard]] bool DecodeServerStep(const uint8_t* msg, uint8_t& direction);
[[nodiscard]] bool DecodePathfind(const uint8_t* msg, Pathfind& out);
[[nodiscard]] bool DecodeFollow(const uint8_t* msg, Follow& out);
[[nodiscard]] bool DecodeSerial(const uint8_t* msg, uint32_t& serial);  // 0x30 and other one-serial messages
[[nodiscard]] bool DecodeAnimation(const uint8_t* msg, Animation& out);
[[nodiscard]] bool DecodeWarMode(const uint8_t* msg, WarMode& out);

}  // namespace MoveMsg

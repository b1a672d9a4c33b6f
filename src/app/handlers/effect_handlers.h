// The effect, light and weather messages: decoded whole into a record first, checked, and only
// then applied; a malformed message is dropped with a report.
#pragma once
#include <cstdint>

namespace EffectMsg {

struct DragEffect {
    uint16_t graphic = 0;
    uint8_t graphicOffset = 0;
    uint32_t sourceSerial = 0;
    uint16_t sourceX = 0, sourceY = 0;
    int8_t sourceZ = 0;
    uint32_t targetSerial = 0;
    uint16_t targetX = 0, targetY = 0;
    int8_t targetZ = 0;
};

// 0x70, and the first part of 0xC0 and 0xC7.
struct GraphicEffect {
    uint8_t kind = 0;
    uint32_t sourceSerial = 0;
    uint32_t targetSerial = 0;
    uint16_t graphic = 0;
    uint16_t sourceX = 0, sourceY = 0;
    int8_t sourceZ = 0;
    uint16_t targetX = 0, targetY = 0;
    int8_t targetZ = 0;
    uint8_t speed = 0, duration = 0, reverse = 0, bounce = 0, fixedDirection = 0, explode = 0;
    uint32_t hue = 0;
    uint32_t renderMode = 0;
};

struct PersonalLight {
    uint32_t serial = 0;
    uint8_t level = 0;
};

struct Weather {
    uint8_t type = 0;
    uint8_t count = 0;
    int8_t temperature = 0;
};

[[nodiscard]] bool DecodeDragEffect(const uint8_t* msg, DragEffect& out);
[[nodiscard]] bool DecodeGraphicEffect(const uint8_t* msg, GraphicEffect& out);
// 0xC0 and 0xC7 (the tail of 0xC7 is read and not used).
[[nodiscard]] bool DecodeHuedEffect(const uint8_t* msg, GraphicEffect& out);
[[nodiscard]] bool DecodeParticleEffect(const uint8_t* msg, GraphicEffect& out);
[[nodiscard]] bool DecodeSequence(const uint8_t* msg, uint8_t& flag);
[[nodiscard]] bool DecodePersonalLight(const uint8_t* msg, PersonalLight& out);
[[nodiscard]] bool DecodeOverallLight(const uint8_t* msg, uint8_t& level);
[[nodiscard]] bool DecodeWeather(const uint8_t* msg, Weather& out);

}  // namespace EffectMsg

void HandleDragEffect(const uint8_t* msg);
void HandleGraphicEffect(const uint8_t* msg);
void HandleHuedEffect(const uint8_t* msg);
void HandleParticleEffect(const uint8_t* msg);
void HandleSequence(const uint8_t* msg);
void HandlePersonalLight(const uint8_t* msg);
void HandleOverallLight(const uint8_t* msg);
void HandleWeather(const uint8_t* msg);

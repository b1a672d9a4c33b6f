// The server's tips (0xA6), course map (0x90) and map plot (0x56) messages, decoded and bounded
// before anything opens or changes.
#pragma once
#include <cstdint>
#include <string>

namespace MapTipsMsg {

struct Tips {
    uint8_t kind = 0;  // 0 tip, 1 version notice (no window), others a notice
    uint32_t number = 0;
    std::string text;  // exactly the bytes the length word names
};
[[nodiscard]] bool DecodeTips(const uint8_t* msg, Tips& out);

struct CourseMap {
    uint32_t serial = 0;
    uint16_t art = 0;
    uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint16_t width = 0, height = 0;
};
[[nodiscard]] bool DecodeCourseMap(const uint8_t* msg, CourseMap& out);

struct MapPins {
    uint32_t serial = 0;
    uint8_t action = 0;
    uint8_t pin = 0;
    uint16_t x = 0, y = 0;
};
[[nodiscard]] bool DecodeMapPins(const uint8_t* msg, MapPins& out);

}  // namespace MapTipsMsg

void HandleTips(const uint8_t* msg);
void HandleCourseMap(const uint8_t* msg);
void HandleMapPins(const uint8_t* msg);
void RegisterMapTipsHandlers();

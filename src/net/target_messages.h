// The server asks the player to pick something: target requests (0x6C, and the placement
// targets 0x99 and 0xB4), text prompts (0x9A, 0xC2), the object and string pickers (0x7C), the
// text query (0xAB), the hue picker (0x95), and the name reply (0x98). Each message is decoded
// whole into a record (the tests and the fuzz harness call the decoders directly).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace TargetMsg {

struct TargetRequest {  // 0x6C
    uint8_t kind = 0;
    uint32_t requestId = 0;
    uint8_t flags = 0;
};

struct MultiPlacement {  // 0x99
    uint8_t kind = 0;
    uint32_t requestId = 0;
    uint16_t multiId = 0;
    uint16_t xOffset = 0, yOffset = 0, zOffset = 0;
};

struct ListPlacement {  // 0xB4
    uint8_t kind = 0;
    uint32_t requestId = 0;
    uint16_t xOffset = 0, yOffset = 0, zOffset = 0;
    std::vector<int32_t> values;  // five per component
};

// The longest prompt question kept; the rest of a longer one is not shown.
constexpr size_t kPromptTextMax = 100;

struct Prompt {  // 0x9A and 0xC2
    uint32_t serial = 0;
    uint32_t promptId = 0;
    uint32_t type = 0;
    bool unicode = false;
    // The question, up to its first zero (8-bit texts widened byte by byte; control
    // characters made blanks).
    std::u16string text;
};

// The longest title and entry name a picker keeps.
constexpr size_t kPickerTitleMax = 79;
constexpr size_t kPickerNameMax = 30;

struct Picker {  // 0x7C
    uint32_t serial = 0;
    uint16_t menuId = 0;
    std::string title;
    std::vector<uint16_t> graphics, hues;
    std::vector<std::string> names;
};

struct StringQuery {  // 0xAB
    uint32_t serial = 0;
    uint16_t parentId = 0;
    std::string text;
    uint8_t cancelFlag = 0;
    uint8_t style = 0;
    uint32_t limit = 0;
    std::string description;
};

struct HuePicker {  // 0x95
    uint32_t serial = 0;
    uint16_t value = 0;
    uint16_t graphic = 0;
};

constexpr size_t kNameReplyMax = 30;

// Each reads a whole received message (id byte first) and returns false when it is malformed.
[[nodiscard]] bool DecodeTargetRequest(const uint8_t* msg, TargetRequest& out);
[[nodiscard]] bool DecodeMultiPlacement(const uint8_t* msg, MultiPlacement& out);
[[nodiscard]] bool DecodeListPlacement(const uint8_t* msg, ListPlacement& out);
[[nodiscard]] bool DecodePrompt(const uint8_t* msg, Prompt& out);
[[nodiscard]] bool DecodePicker(const uint8_t* msg, Picker& out);
[[nodiscard]] bool DecodeStringQuery(const uint8_t* msg, StringQuery& out);
[[nodiscard]] bool DecodeHuePicker(const uint8_t* msg, HuePicker& out);
[[nodiscard]] bool DecodeNameReply(const uint8_t* msg, std::string& name);

}  // namespace TargetMsg

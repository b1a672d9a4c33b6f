// The server asks the player to pick something and the client answers: target requests (0x6C,
// and the placement targets 0x99 and 0xB4), text prompts (0x9A, 0xC2), the object and string
// pickers (0x7C), the text query (0xAB), the hue picker (0x95), and the name reply (0x98) that
// completes an input control's player pick.
//
// Every message is decoded whole into a local record first (the Decode functions, which the
// tests and the fuzz harness call directly); a malformed one is dropped with a report.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CDrawItem;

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

struct Prompt {  // 0x9A and 0xC2
    uint32_t serial = 0;
    uint32_t promptId = 0;
    uint32_t type = 0;
    bool unicode = false;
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
bool DecodeTargetRequest(const uint8_t* msg, TargetRequest& out);
bool DecodeMultiPlacement(const uint8_t* msg, MultiPlacement& out);
bool DecodeListPlacement(const uint8_t* msg, ListPlacement& out);
bool DecodePrompt(const uint8_t* msg, Prompt& out);
bool DecodePicker(const uint8_t* msg, Picker& out);
bool DecodeStringQuery(const uint8_t* msg, StringQuery& out);
bool DecodeHuePicker(const uint8_t* msg, HuePicker& out);
bool DecodeNameReply(const uint8_t* msg, std::string& name);

}  // namespace TargetMsg

// The one pending server text prompt. The chat input line reads it and answers it.
struct TextPromptState {
    bool pending = false;
    bool unicode = false;  // came in as 0xC2: the answer goes out as 0xC2
    uint32_t serial = 0;
    uint32_t promptId = 0;
};
TextPromptState& TextPrompt();
// A prompt from the server (0x9A, 0xC2) is pending from now on.
void BeginTextPrompt(uint32_t serial, uint32_t promptId, bool unicode);
// Answers the pending prompt (flag 1: the text; 0: cancelled, Escape) in the form it came
// in, and clears it. Nothing happens without a pending prompt.
void SendTextPromptReply(int32_t flag, const char16_t* text);

// Answers the pending target request with a picked world object or land tile; 0 and nothing
// sent when `picked` is null (the request stays).
int32_t SendTargetResponse(CDrawItem* picked);
// SendTargetResponse as the target callback a server request installs.
void SendTargetResponseCallback(CDrawItem* picked);
// Answers the pending target request with nothing (Escape, or the server's own cancel).
void SendTargetCancel();
// Asks the server for a mobile's name; the reply (0x98) completes an input control's pick.
void SendNameRequest(uint32_t serial);

void HandleTargetRequest(const uint8_t* msg);
void HandleMultiPlacementTarget(const uint8_t* msg);
void HandleListPlacementTarget(const uint8_t* msg);
void HandleTextPrompt(const uint8_t* msg);
void HandleUnicodeTextPrompt(const uint8_t* msg);
void HandlePicker(const uint8_t* msg);
void HandleStringQuery(const uint8_t* msg);
void HandleHuePicker(const uint8_t* msg);
void HandleNameReply(const uint8_t* msg);

// Adds the handlers above to the dispatch table.
void RegisterTargetHandlers();

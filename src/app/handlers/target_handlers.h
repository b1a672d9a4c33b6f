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

#include "gumps/target_replies.h"
#include "net/target_messages.h"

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

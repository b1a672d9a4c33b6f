// The handlers of the item property list (0xD6) and the encoded command (0xD7); the messages'
// records and value lists are net/property_messages.h's.
#pragma once
#include <cstdint>

// `HandlePropertyList` (0xD6) and `HandleEncodedCommand` (0xD7).
void HandlePropertyList(const uint8_t* msg);
void HandleEncodedCommand(const uint8_t* msg);
// Their dispatcher rows.
void RegisterPropertyHandlers();

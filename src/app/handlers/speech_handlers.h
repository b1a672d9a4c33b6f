// The server's speech and text messages: 8-bit speech 0x1C, UTF-16 speech 0xAE, the localized
// message 0xC1 and the localized message with an affix 0xCC, and the two routers that show a
// line over its speaker, as a label, or as a system line at the bottom left.
//
// Each handler decodes its whole message into a local record first (every field bounded by the
// message's end, every text copied out and terminated) and drops a malformed message with a
// report; only then does it route the line.
#pragma once
#include <cstdint>
#include <string>

#include "gumps/speech_translation.h"
#include "net/speech_messages.h"

void HandleAsciiSpeech(const uint8_t* msg);
void HandleUnicodeSpeech(const uint8_t* msg);
void HandleLocalizedMessage(const uint8_t* msg);
void HandleLocalizedAffixMessage(const uint8_t* msg);
void RegisterSpeechHandlers();

void RouteAsciiSpeech(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font, const char* name,
                      char* text);
void RouteUnicodeSpeech(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
                        const char* language, const char* name, char16_t* text);
// Masks the obscene words of incoming UTF-16 speech in place.
void MaskObsceneSpeech(char16_t* text);

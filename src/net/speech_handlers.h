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

namespace Speech {

// One decoded speech message (the fields the four messages share, and the text as it is shown).
struct SpeechRecord {
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint8_t type = 0;
    uint16_t hue = 0;
    uint16_t font = 0;
    char language[4] = {};
    std::string name;      // at most 29 characters
    std::string text;      // 0x1C
    std::u16string wide;   // 0xAE, 0xC1, 0xCC (the formatted text)
    // 0xC1 and 0xCC
    uint32_t number = 0;
    std::u16string arguments;
    // 0xCC
    uint8_t affixFlags = 0;
    std::string affix;
};

constexpr size_t kMaxSpeechUnits = 2048;
constexpr size_t kMaxLocalizedUnits = 1023;
constexpr size_t kMaxAffixArgumentUnits = 512;

// Decoders (id byte first, bytes 1-2 the length in host order): false for a malformed message.
bool DecodeAsciiSpeech(const uint8_t* msg, SpeechRecord& out);
bool DecodeUnicodeSpeech(const uint8_t* msg, SpeechRecord& out);
bool DecodeLocalizedMessage(const uint8_t* msg, SpeechRecord& out);
bool DecodeLocalizedAffixMessage(const uint8_t* msg, SpeechRecord& out);

// The text a localized record shows: the localized text with its arguments (the affix
// before or after it by the flags), at most 1023 characters.
std::u16string LocalizedText(const SpeechRecord& record, bool withAffix);

}  // namespace Speech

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
// The translation server's answer: the translated text over the object when it still exists.
void OnSpeechTranslated(const char16_t* text, uint32_t serial);
// Asks the translation server for the speech in the user's language, answered through
// OnSpeechTranslated; false when the language is the user's own or no request could be made.
bool RequestSpeechTranslation(const char16_t* text, uint32_t serial, const char* language);

// The server's speech and text messages: 8-bit speech 0x1C, UTF-16 speech 0xAE, the localized
// message 0xC1 and the localized message with an affix 0xCC, each decoded whole into a record
// (every field bounded by the message's end, every text copied out and terminated).
#pragma once
#include <cstddef>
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
    std::string name;     // at most 29 characters
    std::string text;     // 0x1C
    std::u16string wide;  // 0xAE, 0xC1, 0xCC (the formatted text)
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
[[nodiscard]] bool DecodeAsciiSpeech(const uint8_t* msg, SpeechRecord& out);
[[nodiscard]] bool DecodeUnicodeSpeech(const uint8_t* msg, SpeechRecord& out);
[[nodiscard]] bool DecodeLocalizedMessage(const uint8_t* msg, SpeechRecord& out);
[[nodiscard]] bool DecodeLocalizedAffixMessage(const uint8_t* msg, SpeechRecord& out);

// The text a localized record shows: the localized text with its arguments (the affix
// before or after it by the flags), at most 1023 characters.
std::u16string LocalizedText(const SpeechRecord& record, bool withAffix);

}  // namespace Speech

// Speech in another language than the client's: when the player says the word kForeignWord the
// shard's answer is UTF-16 speech 0xAE from the player in French (for the translation tests).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testshard {

constexpr const char* kForeignWord = "parlez";
constexpr const char16_t* kForeignText = u"Bonjour voyageur";
constexpr const char* kForeignLanguage = "fra";

std::vector<uint8_t> ForeignSpeech(uint32_t speakerSerial, const std::string& speakerName);

}  // namespace testshard

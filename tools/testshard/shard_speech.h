// What the test shard says: it echoes every speech request 0xAD (plain and keyword form) as
// UTF-16 speech 0xAE from the player, greets a player who logs in with an 8-bit system line
// 0x1C and a localized greeting 0xC1 with arguments, and lets its guard answer a double click
// with UTF-16 speech, a localized text with an affix 0xCC and a damage number (0xBF 0x22).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testshard {

using SpeechMessage = std::vector<uint8_t>;

// A client speech request as the shard reads it.
struct HeardSpeech {
    bool ok = false;
    bool keywords = false;
    uint8_t type = 0;
    uint16_t hue = 0, font = 0;
    std::string language;
    std::vector<uint16_t> keywordIds;
    std::u16string text;
};

// Reads 0xAD (either form); `ok` false for a message too short for its fields.
HeardSpeech HearSpeech(const std::vector<uint8_t>& msg);
// The log note of a speech request: "type N keywords 'text'" (or "plain").
std::string SpeechNote(const HeardSpeech& heard);
// 0xAE from the player with the text heard.
SpeechMessage EchoSpeech(const HeardSpeech& heard, uint32_t playerSerial, const std::string& playerName);
// After the login: the system line and the localized greeting.
std::vector<SpeechMessage> LoginGreeting(const std::string& playerName);
// The guard's answer to a double click.
std::vector<SpeechMessage> GuardAnswer(uint32_t guardSerial, const std::string& guardName,
                                       const std::string& playerName);

constexpr const char* kWelcomeLine = "Welcome to the test shard.";
constexpr const char* kGuardSays = "Halt! Who goes there?";
constexpr const char* kGuardAffix = " (sternly)";
constexpr uint8_t kGuardDamage = 7;

}  // namespace testshard

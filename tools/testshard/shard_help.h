// The test shard's help: the context-help message (0xBF sub-command 0x17) that shows a help
// topic, and the object help text 0xB7 with which it answers a help request 0xB6.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testshard {

// 0xBF 0x17 command 1: show `topic`, opening the help window when `forced`.
std::vector<uint8_t> HelpTopicMessage(uint32_t topic, bool forced);
// The help text of an object, as the shard sends it for `serial`.
std::u16string HelpTextFor(uint32_t serial);
// 0xB7 for the request 0xB6 `request` (empty for a request too short for its serial).
std::vector<uint8_t> HelpTextAnswer(const std::vector<uint8_t>& request);
// The log note of a help request: "object help <serial> language '<code>'".
std::string HelpRequestNote(const std::vector<uint8_t>& request);

// The word that asks for the forced help topic, and that topic.
constexpr const char* kHelpWord = "help";
constexpr uint32_t kSpokenHelpTopic = 1;

}  // namespace testshard

// What the test shard asks the player to choose, and what it makes of the answers: a target
// request, the text prompts, both pickers, the text query, the hue picker and the context menu
// of an object. The answers are decoded into log notes ("target object 0x40000101 at
// 101,100,0 graphic 0x0E77", "picker 0x7C01 menu 7 index 2 graphic 0x0E77 hue 0", ...).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testshard {

enum class Choice : uint8_t { Target, Prompt, UnicodePrompt, StringPicker, ObjectPicker, Query, Hue };

// The trigger words of the shard's speech ("target", "prompt", "uprompt", "pick", "pickitem",
// "query", "hue"); false for any other word.
bool ChoiceForWord(const std::string& word, Choice& out);

// The server message that asks for the choice.
std::vector<uint8_t> ChoiceRequest(Choice choice);

// The context menu the shard answers 0xBF 0x13 with, for an object: six entries (one
// disabled, one coloured, two hidden in the short form, and each optional word).
std::vector<uint8_t> ContextMenu(uint32_t serial);

// The serials, ids and values the requests carry, for the tests.
namespace choice {
constexpr uint32_t kTargetId = 0x7A12;
constexpr uint32_t kPromptSerial = 0x40000101;
constexpr uint32_t kPromptId = 0x0BEEF;
constexpr uint32_t kPickerSerial = 0x7C01;
constexpr uint16_t kStringMenuId = 7;
constexpr uint16_t kObjectMenuId = 8;
constexpr uint32_t kQuerySerial = 0xAB01;
constexpr uint16_t kQueryId = 42;
constexpr uint32_t kHueSerial = 0x9501;
constexpr uint16_t kHueWord = 0x0E77;
// The object picker's three pictures and hues, the string picker's three texts.
constexpr uint16_t kObjectGraphics[3] = {0x0030, 0x0031, 0x0030};  // barrel, chest, barrel
constexpr uint16_t kStringGraphic = 0x0031;                        // the string picker's second entry
constexpr uint16_t kObjectHues[3] = {0, 0, 33};
}  // namespace choice

// A log note for a client answer this file knows (0x6C, 0x7D, 0x95, 0x9A, 0xAC, 0xC2 and 0xBF
// sub-commands 0x13 and 0x15); empty for anything else.
std::string DescribeAnswer(const std::vector<uint8_t>& msg);

}  // namespace testshard

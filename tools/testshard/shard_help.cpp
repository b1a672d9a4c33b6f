/*
 * Builds the help messages and reads the client's help request, whose serial is copied into the
 * answer and the log note.
 */
#include "testshard/shard_help.h"

#include <cstdio>

#include "testshard/shard_message.h"

namespace testshard {

namespace {
// The highest byte read is index 8, the last language letter. SerialOf does not check the length
// itself, so its callers compare with this first.
constexpr size_t kRequestLength = 9;
uint32_t SerialOf(const std::vector<uint8_t>& m) {
    return (uint32_t(m[1]) << 24) | (uint32_t(m[2]) << 16) | (uint32_t(m[3]) << 8) | uint32_t(m[4]);
}
}  // namespace

std::vector<uint8_t> HelpTopicMessage(uint32_t topic, bool forced) {
    return ShardMessage(0xBF).u16(0x17).u8(1).u32(topic).u8(forced ? 1 : 0).done();
}

std::u16string HelpTextFor(uint32_t serial) {
    char text[96];
    std::snprintf(text, sizeof text, "Object %u. Look closer to learn more about it.", serial);
    const std::string s(text);
    // Widening char by char works because the text is plain ASCII.
    return std::u16string(s.begin(), s.end());
}

std::vector<uint8_t> HelpTextAnswer(const std::vector<uint8_t>& request) {
    if (request.size() < kRequestLength) return {};
    const uint32_t serial = SerialOf(request);
    return ShardMessage(0xB7).u32(serial).wideBE(HelpTextFor(serial)).done();
}

std::string HelpRequestNote(const std::vector<uint8_t>& request) {
    if (request.size() < kRequestLength) return "object help (short)";
    std::string code;
    // Unprintable bytes are dropped, so the code may come out shorter than three letters or empty.
    for (size_t i = 6; i < 9; ++i)
        if (request[i] >= 0x20 && request[i] < 0x7F) code.push_back(char(request[i]));
    return "object help " + std::to_string(SerialOf(request)) + " language '" + code + "'";
}

}  // namespace testshard

/*
 * Turns incoming stat lock and rename messages into log notes, and lays out two outgoing messages
 * byte by byte with the high byte first. The functions share no state and can be called in any
 * order.
 */
#include "testshard/shard_paperdoll.h"

#include "testshard/shard_message.h"
#include "testshard/shard_world.h"

namespace testshard {

std::string GeneralInfoNote(const std::vector<uint8_t>& msg) {
    // Byte 5 picks the stat and byte 6 is the new lock, so 1 and 2 give "stat lock dexterity ->
    // 2".
    if (FieldU16(msg, 3) != 0x1A || msg.size() < 7) return "";
    static const char* const kStats[3] = {"strength", "dexterity", "intelligence"};
    const char* stat = msg[5] < 3 ? kStats[msg[5]] : "?";
    return std::string("stat lock ") + stat + " -> " + std::to_string(msg[6]);
}

std::vector<uint8_t> StatLocksMessage(uint32_t serial) {
    // The size never changes, so the length 0x000C is written out; it must follow if bytes are
    // added.
    return {0xBF,
            0x00,
            0x0C,
            0x00,
            0x19,
            0x02,
            uint8_t(serial >> 24),
            uint8_t(serial >> 16),
            uint8_t(serial >> 8),
            uint8_t(serial),
            0x00,
            0x00};
}

std::vector<uint8_t> SignMessage(uint32_t serial, uint16_t art, const std::string& first, const std::string& second) {
    std::vector<uint8_t> m = {0x8B,
                              0,
                              0,
                              uint8_t(serial >> 24),
                              uint8_t(serial >> 16),
                              uint8_t(serial >> 8),
                              uint8_t(serial),
                              uint8_t(art >> 8),
                              uint8_t(art)};
    for (const std::string* text : {&first, &second}) {
        // The count includes the closing zero: "Inn" is sent as 00 04 and four bytes, an empty
        // text as 00 01 00.
        const size_t n = text->size() + 1;
        m.push_back(uint8_t(n >> 8));
        m.push_back(uint8_t(n));
        m.insert(m.end(), text->begin(), text->end());
        m.push_back(0);
    }
    // The total is known once both texts are in, so it replaces the two placeholder zeros here.
    m[1] = uint8_t(m.size() >> 8);
    m[2] = uint8_t(m.size());
    return m;
}

std::string RenameNote(const std::vector<uint8_t>& msg) {
    std::string name;
    // Reads at most 30 characters, from byte 5 to 34.
    for (size_t i = 5; i < msg.size() && i < 35 && msg[i] != 0; ++i)
        name.push_back(msg[i] >= 32 && msg[i] < 127 ? char(msg[i]) : '?');
    return "rename " + std::to_string(FieldU32(msg, 1)) + " to '" + name + "'";
}

}  // namespace testshard

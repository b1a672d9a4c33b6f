/*
 * Builds the chat and GM call queue messages and the log notes for what the client answers. The
 * only state is name_, which a 0xB5 sets and a later 0xB3 puts in front of the echoed line, so the
 * open request has to come first for talk to carry a name. The spoken words and the GM notes
 * depend on their arguments alone.
 */
#include "testshard/shard_chat.h"

#include "testshard/shard_message.h"

namespace testshard {
namespace {

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out.push_back(c >= 32 && c < 127 ? char(c) : '?');
    return out;
}

// UTF-16 big-endian from `at` up to a zero or the end.
std::u16string WideAt(const std::vector<uint8_t>& m, size_t at) {
    std::u16string s;
    // Needs two bytes for each unit; an odd last byte is ignored.
    for (; at + 1 < m.size(); at += 2) {
        const char16_t u = char16_t(m[at] << 8 | m[at + 1]);
        if (u == 0) break;
        s.push_back(u);
    }
    return s;
}

}  // namespace

std::vector<uint8_t> ChatEvent(uint16_t event, const std::u16string& first, const std::u16string& second) {
    // Both arguments are written even when unused, an empty one being just its terminator.
    return ShardMessage(0xB2).u16(event).chars("enu").u8(0).wideBE(first).wideBE(second).done();
}

std::vector<std::vector<uint8_t>> ShardChat::OnMessage(const std::vector<uint8_t>& msg, std::string& note) {
    std::vector<std::vector<uint8_t>> out;
    if (msg.empty()) return out;
    if (msg[0] == 0xB5 && msg.size() >= 64) {
        // The name is cut to 30 units. It is stored before the empty check, so an open request
        // without a name also clears an earlier one.
        name_ = WideAt(msg, 2).substr(0, 30);
        note = "chat open '" + Narrow(name_) + "'";
        if (name_.empty()) {
            out.push_back(ChatEvent(1003, u"", u""));
            return out;
        }
        // The window comes first, then the conference, then its users. The digit in front of a
        // user's name is a status: "3" for the operator, "0" for the player.
        out.push_back(ChatEvent(1005, name_, u""));
        out.push_back(ChatEvent(1000, kChatConference, u"0"));
        out.push_back(ChatEvent(1009, kChatConference, u""));
        out.push_back(ChatEvent(1006, u"0" + name_, u""));
        out.push_back(ChatEvent(1006, std::u16string(u"3") + kChatOtherUser, u""));
        return out;
    }
    if (msg[0] == 0xB3 && msg.size() >= 9) {
        const std::u16string line = WideAt(msg, 7);
        // The first character is the command and the rest its text: "ahello" gives letter 'a' and
        // "hello". An empty line is logged as '?' with no text.
        const char16_t letter = line.empty() ? u'?' : line[0];
        const std::u16string text = line.empty() ? line : line.substr(1);
        note = "chat " + Narrow(std::u16string(1, letter)) + " '" + Narrow(text) + "'";
        // Only conference talk is echoed; other commands end up in the note alone.
        if (letter == u'a') out.push_back(ChatEvent(37, u"0" + name_, text));
        return out;
    }
    return out;
}

std::vector<std::vector<uint8_t>> ShardChat::OnWord(const std::string& word, const std::string& shardName,
                                                    uint32_t customer, uint16_t x, uint16_t y, int8_t z) {
    std::vector<std::vector<uint8_t>> out;
    // The words are matched whole and with their case. The position and customer matter only to
    // the GM call.
    if (word == kChatWord) out.push_back(ChatEvent(1003, u"", u""));
    if (word == kGMCallWord) {
        out.push_back(GlobalQueueCountMessage(kGMCallQueueSize));
        out.push_back(GlobalQueueCallMessage(shardName, customer, x, y, z));
    }
    return out;
}

std::vector<uint8_t> GlobalQueueCountMessage(uint32_t calls) { return ShardMessage(0xCB).u16(0).u32(calls).done(); }

std::vector<uint8_t> GlobalQueueCallMessage(const std::string& shardName, uint32_t customerSerial, uint16_t x,
                                            uint16_t y, int8_t z) {
    ShardMessage m(0xC3);
    m.u32(0).u32(kGMCallId).u32(kGMCallQueueNumber).u32(kGMCallCustomer).u32(customerSerial);
    const std::string name = kGMCallCustomerName;
    // The length bytes here count the characters without a terminator, unlike the book headers.
    m.u8(uint32_t(name.size())).chars(name).u16(0);
    m.u8(uint32_t(shardName.size())).chars(shardName);
    m.u32(kGMCallSeconds).u16(0);
    // z is widened as a signed value first, so -5 is sent as 0xFFFFFFFB and not as 251.
    m.u32(x).u32(y).u32(uint32_t(int32_t(z))).u32(2).u32(5).u32(0).u32(0);  // volume 2, rank 5, stuck
    m.u8(1).chars("GEN");
    const std::u16string text = u"I am stuck & need <help>";
    // The length counts UTF-16 units, not bytes: 24 for this text, which takes 48 bytes. The units
    // are little-endian, while chat events are big-endian.
    m.u16(uint32_t(text.size())).wideLEChars(text);
    return m.done();
}

std::string GMToolNote(const std::vector<uint8_t>& msg) {
    if (msg.size() < 5 || msg[0] != 0x12) return {};
    const uint8_t type = msg[3];
    if (type != 107 && type != 219 && type != 239) return {};
    std::string text;
    size_t at = 4;
    for (; at < msg.size() && msg[at] != 0; ++at) text.push_back(char(msg[at]));
    std::string note = "gm " + std::to_string(type) + " '" + text + "'";
    // `at` is on the zero that ended the first text, and the two bytes after it hold the second
    // text's length in bytes, big-endian.
    if (type == 239 && at + 3 <= msg.size()) {
        const size_t bytes = size_t(msg[at + 1] << 8 | msg[at + 2]);
        std::u16string wide;
        // Bounded by the message and by the stated length; an odd length drops its last byte, so 5
        // bytes give two characters.
        for (size_t i = at + 3; i + 1 < msg.size() && i + 1 < at + 3 + bytes; i += 2)
            wide.push_back(char16_t(msg[i] | msg[i + 1] << 8));
        note += " '" + Narrow(wide) + "'";
    }
    return note;
}

}  // namespace testshard

/*
 * Decodes the client's speech message and builds the speech that the shard sends back. HearSpeech
 * turns the bytes into a HeardSpeech, which SpeechNote words for the log and EchoSpeech sends on
 * under the player's name. Its ok flag is set last, so callers should test it before using the
 * text. The greeting and the guard's answer are built from names and constants and need no heard
 * speech.
 */
#include "testshard/shard_speech.h"

#include "mkdata/write_language.h"
#include "testshard/shard_message.h"

namespace testshard {
namespace {

// Copies byte by byte, so only ASCII comes out right; text from the client goes through FromUtf8.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// UTF-8 to UTF-16 (characters above the basic plane become '?').
std::u16string FromUtf8(const std::vector<uint8_t>& msg, size_t at) {
    std::u16string out;
    while (at < msg.size() && msg[at]) {
        const uint8_t b = msg[at];
        // The high bits of the first byte tell how many bytes follow. For C3 A9 one follows: 0xC3
        // leaves 3, and (3 << 6) | 0x29 is 0xE9.
        size_t extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : 3;
        uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        ++at;
        // The bounds check ends a character that is cut off by the end of the message.
        for (size_t i = 0; i < extra && at < msg.size(); ++i, ++at) c = (c << 6) | (msg[at] & 0x3F);
        out += c < 0x10000 ? static_cast<char16_t>(c) : u'?';
    }
    return out;
}

}  // namespace

HeardSpeech HearSpeech(const std::vector<uint8_t>& msg) {
    HeardSpeech h;
    // The fixed part is 12 bytes, with the language in the last four; a shorter message returns
    // with ok unset.
    if (msg.size() < 12 || msg[0] != 0xAD) return h;
    h.type = msg[3];
    h.hue = static_cast<uint16_t>((msg[4] << 8) | msg[5]);
    h.font = static_cast<uint16_t>((msg[6] << 8) | msg[7]);
    for (size_t i = 8; i < 11 && msg[i]; ++i) h.language += static_cast<char>(msg[i]);
    size_t at = 12;
    // The two top bits mark speech with keywords. They are stripped so that the type compares and
    // echoes like plain speech.
    if (h.type & 0xC0) {
        h.keywords = true;
        h.type &= 0x3F;
        // 12-bit values packed big-endian: the count, then the ids.
        auto value = [&](size_t index, bool& inside) -> uint16_t {
            // Even indexes start on a whole byte and odd ones on a half byte. In 00 10 05, value 0
            // is 0x0010 >> 4 = 1 and value 1 is 0x1005 & 0x0FFF = 5.
            const size_t bit = index * 12;
            const size_t byte = at + bit / 8;
            if (byte + 1 >= msg.size()) {
                inside = false;
                return 0;
            }
            const uint16_t pair = static_cast<uint16_t>((msg[byte] << 8) | msg[byte + 1]);
            return bit % 8 == 0 ? static_cast<uint16_t>(pair >> 4) : static_cast<uint16_t>(pair & 0x0FFF);
        };
        bool inside = true;
        const uint16_t count = value(0, inside);
        // A count larger than the message stops at the first value outside it, and the speech is
        // then returned without ok or text.
        for (size_t i = 1; i <= count && inside; ++i) h.keywordIds.push_back(value(i, inside));
        if (!inside) return h;
        // Rounds a half byte up to where the text starts: one id takes 24 bits and 3 bytes, two
        // ids take 36 bits and 5 bytes.
        at += (12 * (count + 1) + 4) / 8;
        h.text = FromUtf8(msg, at);
    } else {
        // Without keywords the text is big-endian UTF-16, ended by a zero unit or the end of the
        // message.
        for (; at + 1 < msg.size(); at += 2) {
            const char16_t c = static_cast<char16_t>((msg[at] << 8) | msg[at + 1]);
            if (c == 0) break;
            h.text += c;
        }
    }
    h.ok = true;
    return h;
}

std::string SpeechNote(const HeardSpeech& heard) {
    // Type 0 with keyword 5 reads "type 0 keywords 5".
    std::string note = "type " + std::to_string(heard.type) + (heard.keywords ? " keywords" : " plain");
    for (uint16_t id : heard.keywordIds) note += " " + std::to_string(id);
    return note;
}

SpeechMessage EchoSpeech(const HeardSpeech& heard, uint32_t playerSerial, const std::string& playerName) {
    // The type goes out without the keyword bits, since the text is sent as plain UTF-16 with no
    // ids before it.
    return ShardMessage(0xAE)
        .u32(playerSerial)
        .u16(0x0190)
        .u8(heard.type)
        .u16(heard.hue)
        .u16(heard.font)
        .text(heard.language.empty() ? "enu" : heard.language, 4)
        .text(playerName, 30)
        .wideBE(heard.text)
        .done();
}

std::vector<SpeechMessage> LoginGreeting(const std::string& playerName) {
    std::vector<SpeechMessage> out;
    // No mobile speaks here: the serial and graphic are all ones and the name is "System".
    out.push_back(ShardMessage(0x1C)
                      .u32(0xFFFFFFFF)
                      .u16(0xFFFF)
                      .u8(0)
                      .u16(0x3B2)
                      .u16(3)
                      .text("System", 30)
                      .cstr(kWelcomeLine)
                      .done());
    // The localized greeting's arguments lie little-endian in this message.
    out.push_back(ShardMessage(0xC1)
                      .u32(0xFFFFFFFF)
                      .u16(0xFFFF)
                      .u8(0)
                      .u16(0x59)
                      .u16(3)
                      .u32(mkdata::kGreetingCliloc)
                      .text("System", 30)
                      .wideLE(Widen(playerName) + u"\tLakeshire")
                      .done());
    // The localized line's two arguments, the player's name and the place, are separated by a tab.
    return out;
}

std::vector<SpeechMessage> GuardAnswer(uint32_t guardSerial, const std::string& guardName,
                                       const std::string& playerName) {
    std::vector<SpeechMessage> out;
    out.push_back(ShardMessage(0xAE)
                      .u32(guardSerial)
                      .u16(0x0190)
                      .u8(0)
                      .u16(0x3B2)
                      .u16(3)
                      .text("enu", 4)
                      .text(guardName, 30)
                      .wideBE(Widen(kGuardSays))
                      .done());
    // Affix after the text (flags 0), arguments in network order.
    out.push_back(ShardMessage(0xCC)
                      .u32(guardSerial)
                      .u16(0x0190)
                      .u8(0)
                      .u16(0x22)
                      .u16(3)
                      .u32(mkdata::kWarningCliloc)
                      .u8(0)
                      .text(guardName, 30)
                      .cstr(kGuardAffix)
                      .wideBE(Widen(playerName))
                      .done());
    // The damage names the guard's serial, so it belongs to the same mobile as the two lines
    // before it.
    out.push_back(ShardMessage(0xBF).u16(0x22).u8(1).u32(guardSerial).u8(kGuardDamage).done());
    return out;
}

}  // namespace testshard

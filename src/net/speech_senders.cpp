/*
 * Turns what the player says and asks into outgoing messages. SendSpeech and SendUnicodeSpeech
 * consult the spam budget first: under the limit the line goes to BuildUnicodeSpeech and its
 * length is charged, otherwise it is queued and later returns to the same two functions through
 * the installed line senders. BuildUnicodeSpeech tries the keyword form and falls back to the
 * plain one, both sharing one header writer. The party and help requests go to SendPacket without
 * consulting the budget.
 */
#include "net/speech_senders.h"

#include <algorithm>
#include <cctype>

#include "core/app.h"
#include "core/language_manager.h"
#include "core/speech_budget.h"
#include "core/wide_text.h"
#include "core/word_lists.h"
#include "net/app_hooks.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "net/session_builders.h"

namespace {

// Copies until the first zero or `length` characters, whichever comes first; a negative length
// leaves the zero as the sole end, and null gives an empty string. Each byte passes through
// unsigned char, since a signed char 0xE9 would otherwise widen to 0xFFE9.
std::u16string Widen(const char* text, int32_t length) {
    std::u16string out;
    if (!text) return out;
    for (int32_t i = 0; (length < 0 || i < length) && text[i]; ++i)
        out += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    return out;
}

// Same ending rules as Widen, for text that is already UTF-16. The result's size is the true
// length, which callers use in place of the `length` they were given.
std::u16string Bounded(const char16_t* text, int32_t length) {
    std::u16string out;
    if (!text) return out;
    for (int32_t i = 0; (length < 0 || i < length) && text[i]; ++i) out += text[i];
    return out;
}

std::string Utf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high and a low surrogate join into one code point: 0xD83D 0xDE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600. The test on i + 1 keeps the look-ahead inside the view.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        // The value's range picks one to four bytes. For 0xE9 the two-byte branch gives 0xC0 | 3 =
        // 0xC3 and 0x80 | 0x29 = 0xA9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// `type` selects the hue and font while `typeByte` is what goes on the wire; they differ in the
// keyword form, which sets extra high bits. The body must follow directly after the language
// field.
void WriteSpeechHeader(PacketBuffer& msg, uint8_t type, uint8_t typeByte) {
    // The mask drops the two high bits, so 0xC2 still counts as an emote (0xC2 & 0x3F = 2).
    const bool emote = (type & 0x3F) == kSpeechEmote;
    PacketBegin(msg, 0xAD);
    PacketWriteByte(msg, typeByte);
    PacketWriteWord(msg, emote ? NetSession::EmoteHue() : NetSession::SpeechHue());
    PacketWriteWord(msg, emote ? NetSession::EmoteFont() : NetSession::SpeechFont());
    PacketWriteFixedText(msg, LanguageManager::getUserLanguageCodeString(), 4);
}

// The character classes need a value in the unsigned char range; a negative char passed straight
// in would be undefined behaviour. UTF-8 bytes from 0x80 up are classed by the current C locale.
bool IsBoundary(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isspace(u) || std::ispunct(u);
}

// The stars in the pattern choose the test: "abc" needs the whole text equal, "*abc" an ending,
// "abc*" a beginning and "*abc*" a whole word inside. Three or more stars match nothing. The
// comparison is case-sensitive, so the stored patterns are matched as they stand against
// lower-cased text.
bool Matches(const std::string& text, const std::string& pattern) {
    const auto stars = std::count(pattern.begin(), pattern.end(), '*');
    switch (stars) {
    case 0: return text == pattern;
    case 1:
        if (pattern[0] == '*') {
            const std::string rest = pattern.substr(1);
            // The size test has to come first: with a text shorter than the ending the subtraction
            // would wrap and compare would throw.
            return text.size() >= rest.size() && text.compare(text.size() - rest.size(), rest.size(), rest) == 0;
        } else {
            const std::string rest = pattern.substr(0, pattern.size() - 1);
            // compare clamps to the text's end, so a text shorter than the beginning simply
            // compares unequal.
            return text.compare(0, rest.size(), rest) == 0;
        }
    case 2:
        if (pattern.size() < 2) return false;
        return MatchWholeWord(text, std::string_view(pattern).substr(1, pattern.size() - 2));
    default: return false;
    }
}

// A null `serial` leaves the field out altogether, which is how the message to the whole party
// differs from the private one. The text goes as big-endian UTF-16 closed by a zero word.
void SendPartyMessageBody(uint8_t action, const std::u16string& text, const uint32_t* serial) {
    PacketBuffer msg;
    PacketBegin(msg, 0xBF);
    PacketWriteWord(msg, 6);
    PacketWriteByte(msg, action);
    if (serial) PacketWriteDword(msg, *serial);
    PacketWriteUnicodeBE(msg, text.data(), text.size());
    PacketWriteWord(msg, 0);
    SendPacket(msg);
}

void SendPartySerial(uint8_t action, uint32_t serial) {
    PacketBuffer msg;
    PacketBegin(msg, 0xBF);
    PacketWriteWord(msg, 6);
    PacketWriteByte(msg, action);
    PacketWriteDword(msg, serial);
    SendPacket(msg);
}

}  // namespace

bool MatchWholeWord(std::string_view text, std::string_view word) {
    // find would report an empty word at every position, so it is refused here.
    if (word.empty()) return false;
    // After a rejected hit the search resumes one character later, so a hit inside a longer word
    // does not hide a proper one. With "banking bank" and "bank", the hit at 0 fails on the 'i'
    // and the hit at 8 succeeds at the text's end.
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const bool before = at == 0 || IsBoundary(text[at - 1]);
        const size_t end = at + word.size();
        const bool after = end == text.size() || IsBoundary(text[end]);
        if (before && after) return true;
    }
    return false;
}

std::vector<uint16_t> MatchSpeechKeywords(const std::string& lowerUtf8) {
    std::vector<uint16_t> ids;
    // Ids are cut to 12 bits here, before duplicates are removed, because that is the width the
    // message packs them in.
    for (const SpeechKeyword& k : WordLists().keywords)
        if (!k.text.empty() && Matches(lowerUtf8, k.text)) ids.push_back(k.id & 0x0FFF);
    // unique drops equal neighbours and nothing else, so the sort must come before it; several
    // patterns may share one id.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

void BuildPlainSpeechMessage(PacketBuffer& msg, std::u16string_view text, uint8_t type) {
    WriteSpeechHeader(msg, type, type);
    PacketWriteUnicodeBE(msg, text.data(), text.size());
    PacketWriteWord(msg, 0);
}

// Sets the two high bits of the type byte to mark the keyword form. Unlike the plain form, the
// text follows as UTF-8 with a single zero byte.
void BuildKeywordSpeechMessage(PacketBuffer& msg, std::u16string_view text, uint8_t type,
                               const std::vector<uint16_t>& ids) {
    WriteSpeechHeader(msg, type, static_cast<uint8_t>(type | 0xC0));
    // The count and the ids as 12-bit values, packed big-endian; an odd number of values
    // leaves the last half byte zero.
    std::vector<uint16_t> values;
    // The count travels as the first 12-bit value, so an odd number of ids fills whole bytes and
    // an even number leaves the spare half byte.
    values.push_back(static_cast<uint16_t>(ids.size() & 0x0FFF));
    values.insert(values.end(), ids.begin(), ids.end());
    std::vector<uint8_t> packed;
    // Two values fill three bytes. Ids 0x012 and 0x345 with their count 2 become 0x002, 0x012,
    // 0x345 and pack to 00 20 12 34 50.
    for (size_t i = 0; i < values.size(); i += 2) {
        const uint16_t a = values[i] & 0x0FFF;
        packed.push_back(static_cast<uint8_t>(a >> 4));
        if (i + 1 < values.size()) {
            const uint16_t b = values[i + 1] & 0x0FFF;
            packed.push_back(static_cast<uint8_t>(((a & 0x0F) << 4) | (b >> 8)));
            packed.push_back(static_cast<uint8_t>(b & 0xFF));
        } else {
            packed.push_back(static_cast<uint8_t>((a & 0x0F) << 4));
        }
    }
    PacketWriteBytes(msg, packed.data(), packed.size());
    const std::string utf8 = Utf8(text);
    PacketWriteBytes(msg, utf8.data(), utf8.size());
    PacketWriteByte(msg, 0);
}

int32_t BuildKeywordSpeech(const char16_t* text, int32_t length, int32_t type) {
    const std::u16string line = Bounded(text, length);
    // The lower-cased copy serves the matching alone; the message carries `line` with its
    // capitals.
    std::string lower = Utf8(line);
    // Folding is limited to A-Z. Bytes of multi-byte UTF-8 characters lie outside that range, so
    // no character is broken.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::vector<uint16_t> ids = MatchSpeechKeywords(lower);
    // Returning 0 tells BuildUnicodeSpeech that nothing has left yet and the plain form is still
    // due.
    if (ids.empty()) return 0;
    PacketBuffer msg;
    BuildKeywordSpeechMessage(msg, line, static_cast<uint8_t>(type), ids);
    SendPacket(msg);
    return static_cast<int32_t>(ids.size());
}

void BuildUnicodeSpeech(const char16_t* text, int32_t length, int32_t type) {
    // Trailing spaces are removed before the keyword search, so they cannot defeat an exact or an
    // ending pattern.
    std::u16string line = Bounded(text, length);
    while (!line.empty() && line.back() == u' ') line.pop_back();
    if (type == kSpeechEmote) {
        // Emotes get their stars here and skip the keyword search; "waves " is sent as "*waves*".
        line = u"*" + line + u"*";
    } else if (BuildKeywordSpeech(line.c_str(), static_cast<int32_t>(line.size()), type) > 0) {
        return;
    }
    PacketBuffer msg;
    BuildPlainSpeechMessage(msg, line, static_cast<uint8_t>(type));
    SendPacket(msg);
}

void SendSpeech(const char* text, int32_t length, int32_t type) {
    if (!text) return;
    const std::u16string wide = Widen(text, length);
    if (CAppCore::IsUnderSpamLimit()) {
        BuildUnicodeSpeech(wide.c_str(), static_cast<int32_t>(wide.size()), type);
        // The charge is the length before trailing spaces are trimmed or stars added. A queued
        // line is not charged here until it comes back and is sent.
        CAppCore::AddSpeechCost(static_cast<int32_t>(wide.size()));
    } else {
        CAppCore::ShowSpamDelay();
        // wide.size() is the number of bytes before the zero or the limit, so this copy holds
        // exactly the widened part and is terminated even when `text` was cut by `length`.
        const std::string narrow(text, wide.size());
        CAppCore::QueueSpeech(narrow.c_str(), static_cast<int32_t>(wide.size()), type);
    }
}

void SendUnicodeSpeech(const char16_t* text, int32_t length, int32_t type) {
    if (!text) return;
    // Taking the bounded copy first turns a negative length into a real one for the budget and the
    // queue alike.
    const std::u16string line = Bounded(text, length);
    if (CAppCore::IsUnderSpamLimit()) {
        BuildUnicodeSpeech(line.c_str(), static_cast<int32_t>(line.size()), type);
        CAppCore::AddSpeechCost(static_cast<int32_t>(line.size()));
    } else {
        CAppCore::ShowSpamDelay();
        CAppCore::QueueUnicodeSpeech(line.c_str(), static_cast<int32_t>(line.size()), type);
    }
}

namespace {

// A line the spam budget held back leaves as a fresh send when the budget releases it.
class ClientSpeechLineSenders final : public SpeechLineSenders {
public:
    // value1 is the length and value2 the type. Going through SendSpeech means a released line
    // meets the budget check again and is charged then.
    void Narrow(const char* text, int32_t value1, int32_t value2) override { SendSpeech(text, value1, value2); }
    void Unicode(const char16_t* text, int32_t value1, int32_t value2) override {
        SendUnicodeSpeech(text, value1, value2);
    }
};

// Static storage keeps the object in place for the whole run, since Install is handed a reference
// to it.
ClientSpeechLineSenders g_speechLineSenders;

}  // namespace

void InstallClientSpeechLineSenders() { SpeechLineSenders::Install(g_speechLineSenders); }

// Neither checks nor charges the budget. A null text is widened to an empty line, where SendSpeech
// would return early.
void SendSpeechNow(const char* text, int32_t length, int32_t type) {
    const std::u16string wide = Widen(text, length);
    BuildUnicodeSpeech(wide.c_str(), static_cast<int32_t>(wide.size()), type);
}

void SendHelpRequest() {
    PacketBuffer msg;
    BuildHelpRequest(msg, 0, "");
    SendPacket(msg);
}

void SendPartyAddMember(uint32_t serial) { SendPartySerial(1, serial); }
void SendPartyRemoveMember(uint32_t serial) { SendPartySerial(2, serial); }

void SendPartyPrivateMessage(const char16_t* text, uint32_t serial) {
    std::u16string line = Bounded(text, -1);
    // The limit is 116 UTF-16 units. With the four-byte serial that makes 232 + 4 = 236 bytes, the
    // same as the 118 units SendPartyMessage allows.
    if (line.size() >= 117) line.resize(116);
    SendPartyMessageBody(3, line, &serial);
}

void SendPartyMessage(const char16_t* text) {
    std::u16string line = Bounded(text, -1);
    if (line.size() >= 119) line.resize(118);
    SendPartyMessageBody(4, line, nullptr);
}

void SendPartyLootPermission() {
    PacketBuffer msg;
    PacketBegin(msg, 0xBF);
    PacketWriteWord(msg, 6);
    PacketWriteByte(msg, 6);
    PacketWriteByte(msg, AppHooks().PartyLootPermission());
    SendPacket(msg);
}

// The acceptance goes out first and the loot permission follows as a message of its own. The
// leader's serial is read from the hooks at this moment, as it is for a refusal, so it must still
// be set there.
void SendPartyAccept() {
    SendPartySerial(8, AppHooks().PartyInviteLeader());
    SendPartyLootPermission();
}

void SendPartyDecline() { SendPartySerial(9, AppHooks().PartyInviteLeader()); }

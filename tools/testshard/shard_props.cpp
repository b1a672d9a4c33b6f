/*
 * Shows a spellbook with its properties and spells, and puts the client's spell, book and property
 * messages into words for the log. PropsShow sends the item first, then the messages that refer to
 * its serial; PropsOpen repeats the spells after the window message. The book is made up of
 * constants, so nothing is remembered between calls.
 */
#include "testshard/shard_props.h"

#include "mkdata/write_language.h"
#include "testshard/shard_message.h"

namespace testshard {
namespace {

std::string Text(const std::vector<uint8_t>& m, size_t from) {
    std::string s;
    // Stops at a zero, the end of the message or 40 characters, which bounds the log note.
    for (size_t i = from; i < m.size() && m[i] != 0 && s.size() < 40; ++i)
        s.push_back(m[i] >= 32 && m[i] < 127 ? char(m[i]) : '?');
    return s;
}

}  // namespace

std::vector<std::vector<uint8_t>> PropsShow(int32_t x, int32_t y, int32_t z) {
    std::vector<std::vector<uint8_t>> out;
    // The book lies one tile further along both axes than the given point.
    out.push_back(ShardMessage(0x1A)
                      .u32(kPropsBook)
                      .u16(kPropsBookGraphic)
                      .u16(uint32_t(x + 1))
                      .u16(uint32_t(y + 1))
                      .u8(uint32_t(z))
                      .done());
    ShardMessage properties(0xD6);
    properties.u16(1).u32(kPropsBook).u16(0).u32(kPropsBookRevision);
    properties.property(mkdata::kPropertyNameCliloc, u"spellbook");
    properties.property(mkdata::kPropertyWeightCliloc, u"3");
    properties.property(1061170, u"60");
    // A zero in place of a further property number ends the list.
    out.push_back(properties.u32(0).done());
    ShardMessage content(0xBF);
    content.u16(0x1B).u16(1).u32(kPropsBook).u16(kPropsBookGraphic).u16(1);
    // Bit 0 of the first byte is spell 1. 0x0D sets bits 0, 2 and 3 for spells 1, 3 and 4; 0x10 in
    // the fourth byte is 24 + 4 + 1 = 29. PropsOpen must send the same layout.
    for (uint8_t b : kPropsBookBits) content.u8(b);
    out.push_back(content.done());
    return out;
}

std::vector<std::vector<uint8_t>> PropsOpen(uint32_t serial) {
    // The top bit is dropped before comparing, so 0xC0000900 matches the book as well.
    if ((serial & 0x7FFFFFFF) != kPropsBook) return {};
    std::vector<std::vector<uint8_t>> out;
    out.push_back(ShardMessage(0x24).u32(kPropsBook).u16(0xFFFF).done());
    ShardMessage content(0xBF);
    content.u16(0x1B).u16(1).u32(kPropsBook).u16(kPropsBookGraphic).u16(1);
    for (uint8_t b : kPropsBookBits) content.u8(b);
    out.push_back(content.done());
    return out;
}

std::string PropsNote(const std::vector<uint8_t>& msg) {
    if (msg.empty()) return "";
    switch (msg[0]) {
    case 0x12: {
        if (msg.size() < 4) return "";
        const std::string text = Text(msg, 4);
        if (msg[3] == 0x56) return "cast spell " + text;
        // The text is the spell, a space, then the book: "29 7" gives spell 29 from book 7.
        // Without a space the whole text is the spell and the book is "?".
        if (msg[3] == 0x27)
            return "cast spell " + text.substr(0, text.find(' ')) + " from book " +
                   (text.find(' ') == std::string::npos ? "?" : text.substr(text.find(' ') + 1));
        if (msg[3] == 0x43) return "open spellbook " + text;
        return "text command " + std::to_string(msg[3]) + " '" + text + "'";
    }
    case 0xD7:
        return "encoded command " + std::to_string(FieldU16(msg, 7)) + " for " + std::to_string(FieldU32(msg, 3));
    case 0xBF:
        if (FieldU16(msg, 3) == 0x10) return "properties of " + std::to_string(FieldU32(msg, 5));
        if (FieldU16(msg, 3) == 0x1C) {
            // Form 1 puts the book's serial at byte 7 and so moves the spell to byte 11; otherwise
            // the spell itself is at byte 7.
            if (FieldU16(msg, 5) == 1)
                return "cast spell " + std::to_string(FieldU16(msg, 11)) + " from book " +
                       std::to_string(FieldU32(msg, 7));
            return "cast spell " + std::to_string(FieldU16(msg, 7));
        }
        return "";
    default: return "";
    }
}

}  // namespace testshard

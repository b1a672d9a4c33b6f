/*
 * Runs the shard's interactive requests: a spoken word selects a Choice, ChoiceRequest builds its
 * message, and DescribeAnswer turns the client's reply into a log line. Nothing is remembered
 * between the steps. The serials and ids put into a request are printed again from the answer, and
 * that is how a reply can be matched to its question. ContextMenu and the 0xBF answers form a
 * separate pair, joined by the entry tags.
 */
#include "testshard/shard_choices.h"

#include <cstdio>

#include "testshard/shard_message.h"

namespace testshard {

namespace {

std::string Printable(const std::string& s) {
    std::string out;
    // Cuts the text to 64 characters and replaces the unprintable ones, so a client's text cannot
    // flood or break the log line.
    for (char c : s.substr(0, 64)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
    return out;
}

std::string Hex(uint32_t v) {
    char b[16];
    // The longest result, "0xFFFFFFFF", takes 11 bytes with its zero and fits the buffer.
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

}  // namespace

bool ChoiceForWord(const std::string& word, Choice& out) {
    static const struct {
        const char* word;
        Choice choice;
    } kWords[] = {{"target", Choice::Target},
                  {"prompt", Choice::Prompt},
                  {"uprompt", Choice::UnicodePrompt},
                  {"pick", Choice::StringPicker},
                  {"pickitem", Choice::ObjectPicker},
                  {"query", Choice::Query},
                  {"hue", Choice::Hue}};
    // An exact, case-sensitive match. `out` is written only on success, so a caller must check the
    // result before using it.
    for (const auto& w : kWords)
        if (word == w.word) {
            out = w.choice;
            return true;
        }
    return false;
}

std::vector<uint8_t> ChoiceRequest(Choice c) {
    using namespace choice;
    switch (c) {
    case Choice::Target: return ShardMessage(0x6C).u8(0).u32(kTargetId).u8(0).u32(0).u16(0).u16(0).u16(0).u16(0).done();
    case Choice::Prompt: return ShardMessage(0x9A).u32(kPromptSerial).u32(kPromptId).u32(0).cstr("Name it:").done();
    case Choice::UnicodePrompt:
        // The id is one above the plain prompt's, which keeps the two apart in the log. The prompt
        // is sent big-endian, though the reply's text is read as little-endian.
        return ShardMessage(0xC2).u32(kPromptSerial).u32(kPromptId + 1).u32(0).cstr("ENU").wideBE(u"Name it:").done();
    case Choice::StringPicker: {
        ShardMessage m(0x7C);
        // The 16 is the length of "Choose a colour:" and the 3 is the number of entries. Both are
        // written by hand and must change along with the text and the arrays.
        m.u32(kPickerSerial).u16(kStringMenuId).u8(16).chars("Choose a colour:").u8(3);
        // The first entry has no graphic, so the texts are listed even though later ones have.
        const char* names[3] = {"Red", "Green", "Blue"};
        const uint16_t graphics[3] = {0, kStringGraphic, 0};
        // Each entry is a graphic, a second word, a length byte and the name without a terminator,
        // so a wrong length would shift every entry after it.
        for (int i = 0; i < 3; ++i) m.u16(graphics[i]).u16(0).u8(uint8_t(std::string(names[i]).size())).chars(names[i]);
        return m.done();
    }
    case Choice::ObjectPicker: {
        ShardMessage m(0x7C);
        // Both menus use 0x7C and are answered by 0x7D, so the serial and menu id are what tell
        // them apart. The 12 is the length of "Pick a thing".
        m.u32(kPickerSerial + 1).u16(kObjectMenuId).u8(12).chars("Pick a thing").u8(3);
        // The middle entry has no name and is sent with length 0, still keeping its graphic and
        // hue.
        const char* names[3] = {"a barrel", "", "a blue barrel"};
        for (int i = 0; i < 3; ++i)
            m.u16(kObjectGraphics[i]).u16(kObjectHues[i]).u8(uint8_t(std::string(names[i]).size())).chars(names[i]);
        return m.done();
    }
    case Choice::Query: {
        const std::string prompt = "How many?", description = "A number from 0 to 100";
        return ShardMessage(0xAB)
            .u32(kQuerySerial)
            .u16(kQueryId)
            .u16(uint32_t(prompt.size()))
            .chars(prompt)
            .u8(1)  // Cancel offered
            .u8(2)  // a number
            .u32(100)
            .u16(uint32_t(description.size()))
            .chars(description)
            .done();
    }
    case Choice::Hue: return ShardMessage(0x95).u32(kHueSerial).u16(kHueWord).u16(kObjectGraphics[0]).done();
    }
    // Reached only for a value outside the enumeration; the caller then gets an empty message.
    return {};
}

std::vector<uint8_t> ContextMenu(uint32_t serial) {
    ShardMessage m(0xBF);
    // The 6 is the number of entries below and must follow any change to them. Each entry is a
    // tag, a text number and flags, then an extra word if flags such as 0x20 or 0x40 call for one.
    m.u16(0x14).u16(1).u32(serial).u8(6);
    m.u16(1).u16(6100).u16(0);                          // Talk
    m.u16(2).u16(6101).u16(0x01);                       // Hire: disabled
    m.u16(3).u16(6102).u16(0x20).u16(0x7FE0);           // Bank: yellow, its own colour reads on the dark menu
    m.u16(4).u16(6103).u16(0x02);                       // Buy: only in the full menu
    // The flags add up to 0x86. Although 0x04 and 0x80 are both set, only the single word 9
    // follows; a second one would be read as the next entry's tag.
    m.u16(5).u16(6104).u16(0x02 | 0x04 | 0x80).u16(9);  // Sell: full menu, one word for 0x04 and 0x80
    m.u16(6).u16(6105).u16(0x40).u16(10);               // Train: the 0x40 word
    return m.done();
}

// Gives one log line for a known answer and an empty string for anything else. The fixed-size
// answers are checked against their full length before their fields are read.
std::string DescribeAnswer(const std::vector<uint8_t>& m) {
    if (m.empty()) return {};
    switch (m[0]) {
    case 0x6C: {
        if (m.size() < 19) return "target (short)";
        const uint32_t serial = FieldU32(m, 7);
        // A cancel has no object and both coordinates at 0xFFFF. It is tested first, as otherwise
        // it would be logged as a target at 65535,65535.
        const bool cancel = serial == 0 && FieldU16(m, 11) == 0xFFFF && FieldU16(m, 13) == 0xFFFF;
        if (cancel) return "target cancel id " + Hex(FieldU32(m, 2));
        // Byte 1 tells an object (0) from a location. The height is printed as signed, so 0xFFFB
        // shows as -5.
        return std::string("target ") + (m[1] == 0 ? "object " + Hex(serial) : "location") + " at " +
               std::to_string(FieldU16(m, 11)) + "," + std::to_string(FieldU16(m, 13)) + "," +
               std::to_string(int16_t(FieldU16(m, 15))) + " graphic " + Hex(FieldU16(m, 17)) + " id " +
               Hex(FieldU32(m, 2));
    }
    case 0x7D:
        // The last field, the hue, fills bytes 11 and 12, so 13 bytes are needed.
        if (m.size() < 13) return "picker (short)";
        return "picker " + Hex(FieldU32(m, 1)) + " menu " + std::to_string(FieldU16(m, 5)) + " index " +
               std::to_string(FieldU16(m, 7)) + " graphic " + Hex(FieldU16(m, 9)) + " hue " +
               std::to_string(FieldU16(m, 11));
    case 0x95:
        if (m.size() < 9) return "hue (short)";
        return "hue " + Hex(FieldU32(m, 1)) + " word " + Hex(FieldU16(m, 5)) + " hue " + std::to_string(FieldU16(m, 7));
    case 0x9A: {
        std::string text;
        // The text follows three 32-bit fields at 3, 7 and 11 and ends at a zero or at the end of
        // the message.
        for (size_t i = 15; i < m.size() && m[i]; ++i) text += char(m[i]);
        return "prompt " + Hex(FieldU32(m, 3)) + " id " + Hex(FieldU32(m, 7)) + " type " +
               std::to_string(FieldU32(m, 11)) + " text '" + Printable(text) + "'";
    }
    case 0xC2: {
        std::string text;  // UTF-16 little-endian from offset 19
        for (size_t i = 19; i + 1 < m.size(); i += 2) {
            const uint16_t c = uint16_t(m[i] | m[i + 1] << 8);
            if (c == 0) break;
            // Characters beyond ASCII become '?' here, and Printable then replaces the control
            // characters that are left.
            text += c < 0x80 ? char(c) : '?';
        }
        return "uprompt " + Hex(FieldU32(m, 3)) + " id " + Hex(FieldU32(m, 7)) + " type " +
               std::to_string(FieldU32(m, 11)) + " text '" + Printable(text) + "'";
    }
    case 0xAC: {
        if (m.size() < 12) return "query (short)";
        const uint16_t length = FieldU16(m, 10);
        std::string text;
        // Stops at the message's end, the stated length or a zero, whichever comes first. "42"
        // with length 3 gives two characters, while the note still prints the stated 3.
        for (size_t i = 12; i < m.size() && i < 12u + length && m[i]; ++i) text += char(m[i]);
        return "query " + Hex(FieldU32(m, 3)) + " id " + std::to_string(FieldU16(m, 7)) + " button " +
               std::to_string(m[9]) + " length " + std::to_string(length) + " text '" + Printable(text) + "'";
    }
    case 0xBF: {
        const uint16_t sub = FieldU16(m, 3);
        if (sub == 0x13) return "menu request " + Hex(FieldU32(m, 5));
        // The tag is the one ContextMenu gave the entry, so choosing Bank is logged as tag 3.
        if (sub == 0x15) return "menu choice " + Hex(FieldU32(m, 5)) + " tag " + std::to_string(FieldU16(m, 9));
        return {};
    }
    default: return {};
    }
}

}  // namespace testshard

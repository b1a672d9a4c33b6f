/*
 * Decodes the server's target, placement, prompt, picker and query messages into plain records.
 * The decoders read fields in wire order and report the reader's state, so a record may be partly
 * filled when the result is false. Counts of list entries are checked against the bytes left
 * before room is made for them.
 */
#include "net/target_messages.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "net/message_length_table.h"
#include "net/packet_buffer.h"

namespace TargetMsg {
namespace {

// An 8-bit text of n bytes: up to its first zero byte, at most `keep` characters kept.
std::string Text(ByteReader& r, size_t n, size_t keep) {
    std::span<const uint8_t> bytes;
    // All n bytes are consumed even if the text ends early, so the next field starts in the right
    // place. If they cannot be read the result is empty, and callers tell that from an empty text
    // by r.ok().
    if (!r.tryReadBytes(n, bytes)) return {};
    std::string s;
    for (uint8_t b : bytes) {
        if (b == 0 || s.size() >= keep) break;
        s += static_cast<char>(b);
    }
    return s;
}

}  // namespace

bool DecodeTargetRequest(const uint8_t* msg, TargetRequest& out) {
    ByteReader r = PacketPayload(msg);
    out.kind = r.readU8();
    out.requestId = r.readU32BE();
    out.flags = r.readU8();
    return r.ok();
}

bool DecodeMultiPlacement(const uint8_t* msg, MultiPlacement& out) {
    ByteReader r = PacketPayload(msg);
    out.kind = r.readU8();
    out.requestId = r.readU32BE();
    r.skip(12);  // read by the design, used by nothing
    out.multiId = r.readU16BE();
    out.xOffset = r.readU16BE();
    out.yOffset = r.readU16BE();
    out.zOffset = r.readU16BE();
    return r.ok();
}

bool DecodeListPlacement(const uint8_t* msg, ListPlacement& out) {
    ByteReader r = PacketPayload(msg);
    out.kind = r.readU8();
    out.requestId = r.readU32BE();
    out.xOffset = r.readU16BE();
    out.yOffset = r.readU16BE();
    out.zOffset = r.readU16BE();
    const uint16_t count = r.readU16BE();
    // Every component is five words: the count must fit the bytes left before anything is kept.
    if (!r.ok() || r.remaining() / 10 < count) return false;
    // The list is flat: component i occupies values[i * 5] to values[i * 5 + 4].
    out.values.resize(size_t(count) * 5);
    // The words are widened unsigned, so 0xFFFF is stored as 65535.
    for (int32_t& v : out.values) v = r.readU16BE();
    return r.ok();
}

bool DecodePrompt(const uint8_t* msg, Prompt& out) {
    ByteReader r = PacketPayload(msg);
    // The id byte alone decides the layout: 0xC2 has the extra language field and two-byte
    // characters, other ids have one-byte characters.
    out.unicode = msg[0] == 0xC2;
    out.serial = r.readU32BE();
    out.promptId = r.readU32BE();
    out.type = r.readU32BE();
    if (out.unicode) r.skip(4);  // language
    if (!r.ok()) return false;
    // The question runs to the end of the message or its first zero; a trailing odd byte of
    // a UTF-16 text is no character.
    out.text.clear();
    while (r.remaining() >= (out.unicode ? 2u : 1u)) {
        const char16_t c = out.unicode ? char16_t(r.readU16BE()) : char16_t(r.readU8());
        if (c == 0) break;
        // Characters past the limit are still read but not kept. Control characters become spaces,
        // so a tab or line break does not reach the text.
        if (out.text.size() < kPromptTextMax) out.text += c < 0x20 ? u' ' : c;
    }
    return r.ok();
}

// The three lists are appended to, not replaced, so `out` must come in empty. They grow together,
// and the same position in each belongs to one entry.
bool DecodePicker(const uint8_t* msg, Picker& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.menuId = r.readU16BE();
    const uint8_t titleLength = r.readU8();
    out.title = Text(r, titleLength, kPickerTitleMax);
    const uint8_t count = r.readU8();
    // Each entry takes at least five bytes.
    if (!r.ok() || r.remaining() / 5 < count) return false;
    out.graphics.reserve(count);
    out.hues.reserve(count);
    out.names.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        out.graphics.push_back(r.readU16BE());
        out.hues.push_back(r.readU16BE());
        const uint8_t nameLength = r.readU8();
        out.names.push_back(Text(r, nameLength, kPickerNameMax));
        // The names vary in length, so the earlier count check covers only the five fixed bytes of
        // an entry; this one stops at the first entry cut short.
        if (!r.ok()) return false;
    }
    return r.ok();
}

bool DecodeStringQuery(const uint8_t* msg, StringQuery& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.parentId = r.readU16BE();
    const uint16_t textLength = r.readU16BE();
    if (!r.ok() || textLength > r.remaining()) return false;
    // The keep limit equals the field length, so nothing but a zero byte shortens the text. The
    // fields after it are found by the stated length.
    out.text = Text(r, textLength, textLength);
    out.cancelFlag = r.readU8();
    out.style = r.readU8();
    out.limit = r.readU32BE();
    const uint16_t descriptionLength = r.readU16BE();
    if (!r.ok() || descriptionLength > r.remaining()) return false;
    out.description = Text(r, descriptionLength, descriptionLength);
    return r.ok();
}

bool DecodeHuePicker(const uint8_t* msg, HuePicker& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.value = r.readU16BE();
    out.graphic = r.readU16BE();
    return r.ok();
}

bool DecodeNameReply(const uint8_t* msg, std::string& name) {
    ByteReader r = PacketPayload(msg);
    r.readU32BE();  // serial, not used
    if (!r.ok()) return false;
    // Text needs its full byte count present, so the request is lowered to what is left; a name
    // shorter than the maximum field is then accepted.
    name = Text(r, std::min(r.remaining(), kNameReplyMax), kNameReplyMax);
    return r.ok();
}

}  // namespace TargetMsg

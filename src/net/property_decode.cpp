// Reading and writing the item property list and the encoded command's value lists (no world
// change here).
#include "net/property_messages.h"

#include <algorithm>

#include "core/byte_reader.h"
#include "net/packet_buffer.h"

namespace {

constexpr uint8_t kTypeInteger = 0;
constexpr uint8_t kTypeBytes = 1;
constexpr uint8_t kTypeText = 2;
constexpr uint8_t kTypeTriple = 3;
constexpr uint8_t kTypeList = 5;
constexpr uint8_t kTypeEnd = 7;

// Appends one code point in one to four bytes: the lead byte tells the length and each later byte
// carries six bits. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(char32_t c, std::vector<uint8_t>& out) {
    if (c < 0x80) {
        out.push_back(static_cast<uint8_t>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<uint8_t>(0xC0 | (c >> 6)));
        out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<uint8_t>(0xE0 | (c >> 12)));
        out.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<uint8_t>(0xF0 | (c >> 18)));
        out.push_back(static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    }
}

// UTF-16 units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::vector<uint8_t> Utf8Of(const std::u16string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The high half supplies the upper ten bits and the low half the lower ten: D83D DE00
            // gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i keeps the low half
            // from being read again as unpaired.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(c, out);
    }
    return out;
}

}  // namespace

// Nested lists share one reader, so when an inner call returns at its end byte the outer one goes
// on with the byte after it. Nodes are appended to the list, which is not cleared first.
void ReadEncodedValues(ByteReader& r, std::vector<CEncodedValue>& list, int32_t depth) {
    for (;;) {
        uint8_t type = 0;
        if (!r.tryReadU8(type) || type == kTypeEnd) return;
        CEncodedValue node;
        switch (type) {
        case kTypeInteger: {
            uint32_t v = 0;
            if (!r.tryReadU32BE(v)) return;
            node.kind = CEncodedValue::kInteger;
            // The four bytes go in host order, since the reader has already turned the value
            // around from the big-endian message.
            node.value.Append(&v, 4);
            break;
        }
        case kTypeBytes: {
            uint16_t n = 0;
            if (!r.tryReadU16BE(n) || r.remaining() < n) {
                // Draining the reader makes the enclosing lists stop too; otherwise they would
                // take the leftover bytes for type bytes.
                r.skip(r.remaining());
                return;
            }
            node.kind = CEncodedValue::kBytes;
            node.value.Append(r.rest().data(), n);
            r.skip(n);
            break;
        }
        case kTypeText: {
            uint16_t n = 0;
            // The count is in 16-bit units, so the bytes left are halved: with 5 bytes left, a
            // count of 3 fails because 5 / 2 is 2.
            if (!r.tryReadU16BE(n) || r.remaining() / 2 < n) {
                r.skip(r.remaining());
                return;
            }
            std::u16string text;
            text.reserve(n);
            for (uint16_t i = 0; i < n; ++i) text.push_back(static_cast<char16_t>(r.readU16BE()));
            // Text is stored as UTF-8 under the same kind as raw bytes, so the node no longer
            // tells which of the two arrived.
            node.kind = CEncodedValue::kBytes;
            const std::vector<uint8_t> utf8 = Utf8Of(text);
            node.value.Append(utf8.data(), static_cast<uint32_t>(utf8.size()));
            break;
        }
        case kTypeList:
            // A tree deeper than any the client uses ends the reading (no stack runs out).
            if (depth + 1 >= kMaxEncodedDepth) {
                r.skip(r.remaining());
                return;
            }
            node.kind = CEncodedValue::kList;
            ReadEncodedValues(r, node.children, depth + 1);
            break;
        // This continues the outer loop and so passes over the push_back below; no empty node is
        // added.
        default: continue;  // a type the client does not know carries nothing
        }
        list.push_back(std::move(node));
    }
}

void BuildEncodedCommand(PacketBuffer& msg, uint32_t serial, uint16_t command, std::initializer_list<EncodedArg> args) {
    PacketBegin(msg, 0xD7);
    PacketWriteDword(msg, serial);
    PacketWriteWord(msg, command);
    for (const EncodedArg& a : args) {
        switch (a.type) {
        case kTypeInteger:
            PacketWriteByte(msg, kTypeInteger);
            PacketWriteDword(msg, a.integer);
            break;
        case kTypeText: {
            // The length field is one word, so longer text is cut to 65535 units; the same n goes
            // to the count and to the characters, which keeps them in step.
            const size_t n = std::min<size_t>(a.text.size(), 0xFFFF);
            PacketWriteByte(msg, kTypeText);
            PacketWriteWord(msg, static_cast<uint32_t>(n));
            PacketWriteUnicodeBE(msg, a.text.data(), n);
            break;
        }
        case kTypeTriple:
            PacketWriteByte(msg, kTypeTriple);
            PacketWriteWord(msg, a.a);
            PacketWriteWord(msg, a.b);
            PacketWriteByte(msg, a.c);
            break;
        default: break;
        }
    }
    PacketWriteByte(msg, kTypeEnd);
}

// The bytes must already be typed values without an end byte, because one is written here. Null
// bytes give an empty list.
void BuildEncodedCommandRaw(PacketBuffer& msg, uint32_t serial, uint16_t command, const uint8_t* bytes, size_t n) {
    PacketBegin(msg, 0xD7);
    PacketWriteDword(msg, serial);
    PacketWriteWord(msg, command);
    if (bytes) PacketWriteBytes(msg, bytes, n);
    PacketWriteByte(msg, kTypeEnd);
}

// The version is judged before the other fields are read, so a message with a version above 1 is
// ignored even if the rest is short. After Malformed, out may hold the entries read so far; use it
// only on Ok.
PropertyListDecode DecodePropertyList(const uint8_t* msg, PropertyListRecord& out) {
    out = PropertyListRecord{};
    ByteReader r = PacketPayload(msg);
    out.version = r.readU16BE();
    if (!r.ok()) return PropertyListDecode::Malformed;
    if (out.version > 1) return PropertyListDecode::Ignored;
    out.serial = r.readU32BE();
    r.skip(2);  // two bytes the client has no use for
    out.revision = r.readU32BE();
    if (!r.ok()) return PropertyListDecode::Malformed;
    // Entries up to a zero number; a list that ends with the message at an entry's start is whole.
    while (!r.atEnd()) {
        PropertyListEntry e;
        e.cliloc = r.readU32BE();
        if (!r.ok()) return PropertyListDecode::Malformed;
        if (e.cliloc == 0) break;
        const uint16_t length = r.readU16BE();
        if (!r.ok() || r.remaining() < length) return PropertyListDecode::Malformed;
        const uint8_t* p = r.rest().data();
        // Unlike the numbers around it, the text is low byte first: 41 00 is the letter A. An odd
        // last byte is left out, so a length of 5 gives at most two characters.
        for (size_t i = 0; i + 1 < length && e.text.size() < kPropertyTextMax; i += 2) {
            const char16_t c = static_cast<char16_t>(p[i] | (p[i + 1] << 8));
            if (c == 0) break;  // the text ends at its terminator
            e.text.push_back(c);
        }
        // Skips the stated length and not just the characters kept, so text cut short by a zero or
        // the limit still leaves the reader at the next entry.
        r.skip(length);
        out.entries.push_back(std::move(e));
    }
    return PropertyListDecode::Ok;
}

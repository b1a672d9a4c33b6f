#include "net/speech_messages.h"

#include <cstring>

#include "core/byte_reader.h"
#include "core/language_manager.h"
#include "core/wide_string.h"
#include "core/wide_text.h"
#include "net/packet_buffer.h"

namespace Speech {
namespace {

// A fixed 8-bit field: up to its first zero, or its whole width when it has none.
std::string FixedField(ByteReader& r, size_t width, size_t keep) {
    std::string s;
    std::span<const uint8_t> bytes;
    if (!r.tryReadBytes(width, bytes)) return s;
    for (size_t i = 0; i < bytes.size() && bytes[i] && s.size() < keep; ++i) s += static_cast<char>(bytes[i]);
    return s;
}

void ReadLanguage(ByteReader& r, char (&out)[4]) {
    std::span<const uint8_t> bytes;
    std::memset(out, 0, sizeof out);
    if (!r.tryReadBytes(4, bytes)) return;
    for (size_t i = 0; i < 3 && bytes[i]; ++i) out[i] = static_cast<char>(bytes[i]);
}

// UTF-16 units up to a zero, the end of the bytes or `limit` units; a half unit at the end
// is dropped.
std::u16string ReadWide(ByteReader& r, bool bigEndian, size_t limit) {
    std::u16string s;
    while (r.remaining() >= 2 && s.size() < limit) {
        const uint16_t u = bigEndian ? r.readU16BE() : r.readU16LE();
        if (u == 0) break;
        s += static_cast<char16_t>(u);
    }
    return s;
}

// An 8-bit text up to a zero or the end of the bytes.
std::string ReadNarrow(ByteReader& r, size_t limit) {
    std::string s;
    while (r.remaining() > 0) {
        const uint8_t b = r.readU8();
        if (b == 0) break;
        if (s.size() < limit) s += static_cast<char>(b);
    }
    return s;
}

bool ReadHeader(ByteReader& r, SpeechRecord& o) {
    o.serial = r.readU32BE();
    o.graphic = r.readU16BE();
    o.type = r.readU8();
    o.hue = r.readU16BE();
    o.font = r.readU16BE();
    return r.ok();
}

}  // namespace

bool DecodeAsciiSpeech(const uint8_t* msg, SpeechRecord& out) {
    out = SpeechRecord{};
    ByteReader r = PacketPayload(msg);
    if (!ReadHeader(r, out)) return false;
    out.name = FixedField(r, 30, 29);
    if (!r.ok()) return false;
    out.text = ReadNarrow(r, 4096);
    return true;
}

bool DecodeUnicodeSpeech(const uint8_t* msg, SpeechRecord& out) {
    out = SpeechRecord{};
    ByteReader r = PacketPayload(msg);
    if (!ReadHeader(r, out)) return false;
    ReadLanguage(r, out.language);
    out.name = FixedField(r, 30, 29);
    if (!r.ok()) return false;
    // Copied out of the message and terminated here: the message itself is never written.
    out.wide = ReadWide(r, true, kMaxSpeechUnits);
    return true;
}

bool DecodeLocalizedMessage(const uint8_t* msg, SpeechRecord& out) {
    out = SpeechRecord{};
    ByteReader r = PacketPayload(msg);
    if (!ReadHeader(r, out)) return false;
    out.number = r.readU32BE();
    out.name = FixedField(r, 30, 29);
    if (!r.ok()) return false;
    // The arguments of this message are little-endian.
    out.arguments = ReadWide(r, false, kMaxLocalizedUnits);
    return true;
}

bool DecodeLocalizedAffixMessage(const uint8_t* msg, SpeechRecord& out) {
    out = SpeechRecord{};
    ByteReader r = PacketPayload(msg);
    if (!ReadHeader(r, out)) return false;
    out.number = r.readU32BE();
    out.affixFlags = r.readU8();
    out.name = FixedField(r, 30, 29);
    if (!r.ok()) return false;
    out.affix = ReadNarrow(r, kMaxLocalizedUnits);
    // These arguments travel in network order.
    out.arguments = ReadWide(r, true, kMaxAffixArgumentUnits);
    return true;
}

std::u16string LocalizedText(const SpeechRecord& record, bool withAffix) {
    CWideString text = LanguageManager::GetClilocString(static_cast<int32_t>(record.number), 0, 1);
    if (!record.arguments.empty() || withAffix)
        LanguageManager::FormatCliloc(text, record.arguments.c_str(), static_cast<int32_t>(record.number));
    std::u16string out(text.GetText() ? text.GetText() : u"");
    if (withAffix) {
        std::u16string affix;
        for (char c : record.affix) affix += static_cast<char16_t>(static_cast<unsigned char>(c));
        switch (record.affixFlags) {
        case 1:
        case 3:
        case 5: out = affix + out; break;
        case 0:
        case 2:
        case 4: out += affix; break;
        default: break;
        }
    }
    if (out.size() > kMaxLocalizedUnits) out.resize(kMaxLocalizedUnits);
    return out;
}

}  // namespace Speech

/*
 * Turns the server's text messages into lines on the screen. A handler decodes the raw bytes into
 * a SpeechRecord, drops the message when a required field is missing, makes a writable copy of the
 * text and passes it to one of two routers, for 8-bit or UTF-16 text. The router reports the line
 * to the automation host, then filters it, looks up the speaker by serial and shows the line over
 * that object or, when there is none, as a system line. Speech sent for translation leaves this
 * path and comes back later through OnSpeechTranslated.
 */
#include "net/speech_handlers.h"

#include <cstring>
#include <vector>

#include "automation/hive_events.h"
#include "chat/text_manager.h"
#include "core/app.h"
#include "core/byte_reader.h"
#include "core/language_manager.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/translation_server.h"
#include "core/wide_string.h"
#include "core/wide_text.h"
#include "core/word_lists.h"
#include "graphics/frame_driver.h"
#include "gumps/bark_gump.h"
#include "gumps/gump_manager.h"
#include "net/packet_buffer.h"
#include "net/packet_manager.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "gumps/overhead_text.h"

namespace Speech {
namespace {

// A fixed 8-bit field: up to its first zero, or its whole width when it has none.
std::string FixedField(ByteReader& r, size_t width, size_t keep) {
    std::string s;
    std::span<const uint8_t> bytes;
    // The full width is taken in one read, however short the text in it, so the next field starts
    // at its proper place. A failed read gives an empty string just as an empty field does; the
    // decoders tell the two apart with r.ok().
    if (!r.tryReadBytes(width, bytes)) return s;
    for (size_t i = 0; i < bytes.size() && bytes[i] && s.size() < keep; ++i) s += static_cast<char>(bytes[i]);
    return s;
}

void ReadLanguage(ByteReader& r, char (&out)[4]) {
    std::span<const uint8_t> bytes;
    std::memset(out, 0, sizeof out);
    if (!r.tryReadBytes(4, bytes)) return;
    // Four bytes are read but at most three are copied, so out[3] keeps the zero from the memset
    // and the code can be used as a C string.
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
        // Characters past the limit are dropped but still read, up to the zero. An affix of 1100
        // bytes keeps 1023, and the UTF-16 arguments behind it are still read from their true
        // start.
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
    // One check covers all five reads, 4 + 2 + 1 + 2 + 2 = 11 bytes; on false the record may be
    // partly filled and must not be used.
    return r.ok();
}

}  // namespace

bool DecodeAsciiSpeech(const uint8_t* msg, SpeechRecord& out) {
    out = SpeechRecord{};
    ByteReader r = PacketPayload(msg);
    if (!ReadHeader(r, out)) return false;
    out.name = FixedField(r, 30, 29);
    if (!r.ok()) return false;
    // The text is optional: a message that ends right after the name decodes as an empty line and
    // is not malformed.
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
    // The flags byte sits between the number and the name, which is the first difference from the
    // layout of DecodeLocalizedMessage; the narrow affix before the arguments is the second.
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
    // With neither arguments nor an affix to add, the looked-up text is used as it stands.
    if (!record.arguments.empty() || withAffix)
        LanguageManager::FormatCliloc(text, record.arguments.c_str(), static_cast<int32_t>(record.number));
    std::u16string out(text.GetText() ? text.GetText() : u"");
    if (withAffix) {
        std::u16string affix;
        // Going through unsigned char keeps bytes above 127 from being sign-extended where char is
        // signed: 0xE9 becomes 0x00E9, not 0xFFE9.
        for (char c : record.affix) affix += static_cast<char16_t>(static_cast<unsigned char>(c));
        // Odd flags put the affix in front, even ones behind: affix "A" and text "B" give "AB" for
        // 1 and "BA" for 0. Above 5 the affix is left out, and HandleLocalizedAffixMessage drops
        // such a message anyway.
        switch (record.affixFlags) {
        case 1: case 3: case 5: out = affix + out; break;
        case 0: case 2: case 4: out += affix; break;
        default: break;
        }
    }
    // Cut after the affix is joined, so the limit holds for the whole line: 1000 units with a
    // 100-unit affix behind them lose the last 77 units of the affix.
    if (out.size() > kMaxLocalizedUnits) out.resize(kMaxLocalizedUnits);
    return out;
}

}  // namespace Speech

namespace {

using Speech::SpeechRecord;

constexpr uint32_t kNoSpeaker = 0xFFFFFFFFu;

// Returns void so that a handler, itself void, can report and leave in one return statement.
void Malformed(const char* handler, const uint8_t* msg) {
    QXReport::warning("%s: malformed message 0x%02X (%u bytes); dropped\n", handler, msg[0], GetPacketLength(msg));
}

// The gump that shows an item's parent (its open container), or null.
CGump* ParentGumpOf(CObj* object) {
    // Only items can sit in a container gump; for anything else, or an item without a container,
    // the caller gets null and passes it on as "no gump".
    if (!object || !object->IsDynamic() || object->IsMobile()) return nullptr;
    CObj* container = object->ContainerOf();
    if (!container || !CGumpManager::IsStarted()) return nullptr;
    return CGumpManager::FindObjectGump(container, false, false, CGumpManager::GetFrontGump(), false);
}

bool DeathScreenActive() { return GraphicManager::DeathFadeStep() != 0; }

bool PlayerDead() {
    const CPlayerMobile* p = CObjectManager::GetPlayer();
    return p && p->IsDead();
}

}  // namespace

void MaskObsceneSpeech(char16_t* text) {
    if (!text) return;
    // Works in two passes. The text is first copied to 8 bits, one byte per unit with a space for
    // each non-ASCII unit, so that index i means the same character in both buffers; the wide word
    // list then runs over the result.
    const size_t n = static_cast<size_t>(WideStrLen(text));
    std::string narrow(n, ' ');
    for (size_t i = 0; i < n; ++i) narrow[i] = text[i] < 128 ? static_cast<char>(text[i]) : ' ';
    std::string masked = narrow;
    MaskObsceneWordsNarrow(masked.data());
    // Just the ASCII positions that the narrow pass changed are written back, so a non-ASCII
    // character is not lost to the space that stood in for it.
    for (size_t i = 0; i < n; ++i)
        if (text[i] < 128 && masked[i] != narrow[i]) text[i] = static_cast<char16_t>(static_cast<unsigned char>(masked[i]));
    MaskObsceneWords(text);
}

namespace {
// Adapts the translation server's callback to OnSpeechTranslated. The serial crosses as a signed
// value and is cast back with the same 32 bits: 0xFFFFFFFE travels as -2.
void SpeechTranslated(void*, int32_t serial, const char16_t*, const char16_t* text) {
    OnSpeechTranslated(text, static_cast<uint32_t>(serial));
}
}  // namespace

// True means an answer is expected through the callback, so the caller holds back the original
// line; on false it has to show the line itself.
bool RequestSpeechTranslation(const char16_t* text, uint32_t serial, const char* language) {
    if (!LanguageTranslationServer::setTargetLanguageCode(language)) return false;
    return LanguageTranslationServer::requestTranslation(nullptr, text, &SpeechTranslated, nullptr,
                                                         static_cast<int32_t>(serial)) != -1;
}

void OnSpeechTranslated(const char16_t* text, uint32_t serial) {
    CDynamicObj* object = CObjectManager::FindObject(serial);
    // The answer arrives later, when the speaker may have left the world; the translation is then
    // dropped.
    if (!object || !text) return;
    MakeUnicodeBarkGump(object, text, 53, static_cast<uint16_t>(Options().barkFontNumber),
                        LanguageManager::getUserLanguageCodeString(), nullptr);
}

void RouteUnicodeSpeech(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
                        const char* language, const char* name, char16_t* text) {
    // Every line reaches the automation host first, filtered or not.
    {
        // At most 2047 bytes and always a terminator: a long line stops before the character
        // that would not fit, and the encoder writes no terminator then.
        char utf8[2048] = {};
        WideToUtf8(utf8, text ? text : u"", static_cast<int32_t>(sizeof utf8) - 1);
        CHiveHost::Instance().GetServer()->PostEvent(16, "iiiiiss", int32_t(serial), int32_t(graphic), int32_t(type),
            int32_t(hue), int32_t(font), name ? name : "", utf8);
    }
    if (!name || !text || DeathScreenActive()) return;
    // Masks the caller's buffer in place, so the text must be writable and zero-terminated. It
    // runs after the event, which therefore carries the unmasked line.
    if (Options().obscenityFilter) MaskObsceneSpeech(text);
    // These types reach the automation host but not the screen. RouteAsciiSpeech differs: it shows
    // types 1 and 10.
    if (type == 1 || type == 5 || type >= 10) return;
    CDynamicObj* object = serial == kNoSpeaker ? nullptr : CObjectManager::FindObject(serial);
    if (!object) {
        TextManager::SystemMessageUnicode(hue, font, text, language);
        return;
    }
    // Checked after the object lookup, so a line whose speaker is not found is shown as a system
    // line without consulting the ignore list.
    if (CApp::IsIgnored(serial)) return;
    switch (type) {
    case 6:
        TextManager::SetSpeaker(TextManager::kLabel, name);
        ShowOverheadText(object, text, hue, font, language, ParentGumpOf(object));
        return;
    case 7:
        TextManager::SetSpeaker(TextManager::kSpeech, name);
        ReplaceOverheadTextsUnicode(object, text, hue, font, language, nullptr);
        return;
    default:
        TextManager::SetSpeaker(TextManager::kSpeech, name);
        // A foreign language is translated first when the automatic translation is on; the
        // translation shows later through OnSpeechTranslated.
        if (Options().translationServerAutomatic && RequestSpeechTranslation(text, serial, language)) return;
        // Also reached when the translation request returns false, so the original text is shown
        // at once.
        ShowOverheadText(object, text, hue, font, language, nullptr);
        return;
    }
}

void RouteAsciiSpeech(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font, const char* name,
                      char* text) {
    CHiveHost::Instance().GetServer()->PostEvent(8, "iiiiiss", int32_t(serial), int32_t(graphic), int32_t(type),
        int32_t(hue), int32_t(font), name ? name : "", text ? text : "");
    // This router tests whether the player is dead, while the UTF-16 one tests the death fade;
    // with no player object yet, the line is shown.
    if (!name || !text || PlayerDead()) return;
    if (Options().obscenityFilter) MaskObsceneWordsNarrow(text);
    CDynamicObj* object = serial == kNoSpeaker ? nullptr : CObjectManager::FindObject(serial);
    // Handled before the ignore check and whether or not the speaker is found. Name "Ann" and text
    // "hi" give "Ann: hi", or "[System]: hi" when the serial is kNoSpeaker.
    if (type == 1) {
        // Server text is shown as text, never used as a format.
        const std::string line = serial == kNoSpeaker ? std::string("[System]: ") + text
                                                      : std::string(name) + ": " + text;
        TextManager::SystemMessage(hue, font, line.c_str());
        return;
    }
    if (type == 5 || type > 10) return;
    if (!object) {
        TextManager::SystemMessage(hue, font, text);
        return;
    }
    if (CApp::IsIgnored(serial)) return;
    switch (type) {
    case 6:
        TextManager::SetSpeaker(TextManager::kLabel, name);
        AddOverheadText(object, text, hue, font, ParentGumpOf(object), 0);
        return;
    case 7:
        TextManager::SetSpeaker(TextManager::kSpeech, name);
        ReplaceOverheadTexts(object, text, hue, font, nullptr);
        return;
    // Differs from the default case in the last argument alone, 1 instead of 0.
    case 10:
        TextManager::SetSpeaker(TextManager::kSpeech, name);
        AddOverheadText(object, text, hue, font, nullptr, 1);
        return;
    default:
        TextManager::SetSpeaker(TextManager::kSpeech, name);
        AddOverheadText(object, text, hue, font, nullptr, 0);
        return;
    }
}

void HandleAsciiSpeech(const uint8_t* msg) {
    SpeechRecord r;
    if (!Speech::DecodeAsciiSpeech(msg, r)) return Malformed("HandleAsciiSpeech", msg);
    // The router masks words in place and expects a C string, so it gets a writable copy with its
    // own terminator, which also exists when the text is empty.
    std::vector<char> text(r.text.begin(), r.text.end());
    text.push_back(0);
    RouteAsciiSpeech(r.serial, r.graphic, r.type, r.hue, r.font, r.name.c_str(), text.data());
}

void HandleUnicodeSpeech(const uint8_t* msg) {
    SpeechRecord r;
    if (!Speech::DecodeUnicodeSpeech(msg, r)) return Malformed("HandleUnicodeSpeech", msg);
    std::u16string text = r.wide;
    RouteUnicodeSpeech(r.serial, r.graphic, r.type, r.hue, r.font, r.language, r.name.c_str(), text.data());
    // The language code and the speaker's name travel as texts; the message's four language
    // bytes need not end in a zero.
    const std::string language(r.language, strnlen(r.language, sizeof r.language));
    // Posted after the routing and whatever its outcome, so it also goes out for a line the router
    // did not show.
    CHiveHost::Instance().GetServer()->PostEvent(8, "iiiiiss", int32_t(r.serial), int32_t(r.graphic), int32_t(r.type),
        int32_t(r.hue), int32_t(r.font), language.c_str(), r.name.c_str());
}

void HandleLocalizedMessage(const uint8_t* msg) {
    SpeechRecord r;
    if (!Speech::DecodeLocalizedMessage(msg, r)) return Malformed("HandleLocalizedMessage", msg);
    std::u16string text = Speech::LocalizedText(r, false);
    // The text was looked up on this side and the message has no language field, so the user's own
    // language code is passed.
    RouteUnicodeSpeech(r.serial, r.graphic, r.type, r.hue, r.font, LanguageManager::getUserLanguageCodeString(),
                       r.name.c_str(), text.data());
}

void HandleLocalizedAffixMessage(const uint8_t* msg) {
    SpeechRecord r;
    if (!Speech::DecodeLocalizedAffixMessage(msg, r)) return Malformed("HandleLocalizedAffixMessage", msg);
    std::u16string text = Speech::LocalizedText(r, true);
    uint32_t serial = r.serial;
    // Flags 2 and 3 replace the speaker's serial with 0, while bit 0 has already placed the affix
    // in LocalizedText: 3 means affix in front and serial 0. Values above 5 end here, before the
    // router posts its event.
    switch (r.affixFlags) {
    case 0: case 1: case 4: case 5: break;
    case 2: case 3: serial = 0; break;
    default: return;
    }
    RouteUnicodeSpeech(serial, r.graphic, r.type, r.hue, r.font, LanguageManager::getUserLanguageCodeString(),
                       r.name.c_str(), text.data());
}

// Each id must stay with its own handler, since the layouts differ: 0xC1 carries little-endian
// arguments, 0xCC big-endian ones after an affix.
void RegisterSpeechHandlers() {
    PacketManager::RegisterHandler(0x1C, &HandleAsciiSpeech, "HandleAsciiSpeech");
    PacketManager::RegisterHandler(0xAE, &HandleUnicodeSpeech, "HandleUnicodeSpeech");
    PacketManager::RegisterHandler(0xC1, &HandleLocalizedMessage, "HandleLocalizedMessage");
    PacketManager::RegisterHandler(0xCC, &HandleLocalizedAffixMessage, "HandleLocalizedAffixMessage");
}

/*
 * Takes speech messages from decoding to the screen. The handlers decode into a SpeechRecord, and
 * the plain, Unicode and localized forms then meet in two routers, one for narrow and one for wide
 * text. A router posts the line to the automation host, applies the death-screen test and the
 * obscenity filter, and then picks by type and speaker between a system message, overhead text or
 * nothing. The filter rewrites text in place, so a router must be given a writable,
 * zero-terminated buffer.
 */
#include "app/handlers/speech_handlers.h"
#include "net/dropped_message.h"

#include <cstring>
#include <vector>

#include "core/hive_events.h"
#include "gumps/text_manager.h"
#include "app/app.h"
#include "core/byte_reader.h"
#include "core/language_manager.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/translation_server.h"
#include "core/wide_string.h"
#include "core/wide_text.h"
#include "core/word_lists.h"
#include "world/frame_driver.h"
#include "gumps/bark_gump.h"
#include "gumps/gump_manager.h"
#include "net/packet_buffer.h"
#include "net/packet_manager.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "gumps/overhead_text.h"

namespace {

using Speech::SpeechRecord;

// Marks a line without a speaker: the routers skip the object lookup for it, and the text ends up
// as a system message if its type is shown.
constexpr uint32_t kNoSpeaker = 0xFFFFFFFFu;

// The window that shows where an item is held (its open container, or the paperdoll of the
// mobile wearing it), or null.
CGump* ParentGumpOf(CObj* object) { return FindParentGumpOfItem(object); }

// Speech is held back while the death fade runs; the body's dead mark is no guide, as nothing
// clears it when the player is brought back.
bool DeathScreenActive() { return GraphicManager::DeathFadeStep() != 0; }

}  // namespace

// Masks in two passes: the narrow word list runs over an ASCII copy of the same length, then the
// wide one over the text itself. In the copy each character from 128 up becomes a space, so index
// i means the same character in both.
void MaskObsceneSpeech(char16_t* text) {
    if (!text) return;
    const size_t n = static_cast<size_t>(WideStrLen(text));
    std::string narrow(n, ' ');
    for (size_t i = 0; i < n; ++i) narrow[i] = text[i] < 128 ? static_cast<char>(text[i]) : ' ';
    std::string masked = narrow;
    MaskObsceneWordsNarrow(masked.data());
    // Only ASCII characters that the narrow pass changed are copied back. In "año" the copy holds
    // a space at index 1, but the ñ is kept because its code is not below 128.
    for (size_t i = 0; i < n; ++i)
        if (text[i] < 128 && masked[i] != narrow[i])
            text[i] = static_cast<char16_t>(static_cast<unsigned char>(masked[i]));
    MaskObsceneWords(text);
}

void RouteUnicodeSpeech(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
                        const char* language, const char* name, char16_t* text) {
    // Every line reaches the automation host first, filtered or not.
    {
        // At most 2047 bytes and always a terminator: a long line stops before the character
        // that would not fit, and the encoder writes no terminator then.
        char utf8[2048] = {};
        WideToUtf8(utf8, text ? text : u"", static_cast<int32_t>(sizeof utf8) - 1);
        HiveEvents::Server()->PostEvent(16, "iiiiiss", int32_t(serial), int32_t(graphic), int32_t(type), int32_t(hue),
                                        int32_t(font), name ? name : "", utf8);
    }
    // A line arriving during the death fade is dropped, not queued; the host has already had it.
    if (!name || !text || DeathScreenActive()) return;
    if (Options().obscenityFilter) MaskObsceneSpeech(text);
    // Types 1, 5 and everything from 10 up show nothing here, unlike the narrow router, which
    // shows 1 and 10.
    if (type == 1 || type == 5 || type >= 10) return;
    CDynamicObj* object = serial == kNoSpeaker ? nullptr : CObjectManager::FindObject(serial);
    // Without an object there is nothing to hang the text over, so it goes to the system messages,
    // without the name.
    if (!object) {
        TextManager::SystemMessageUnicode(hue, font, text, language);
        return;
    }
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
        // Reached when automatic translation is off or the request returned false, so the original
        // text is shown at once.
        ShowOverheadText(object, text, hue, font, language, nullptr);
        return;
    }
}

void RouteAsciiSpeech(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font, const char* name,
                      char* text) {
    HiveEvents::Server()->PostEvent(8, "iiiiiss", int32_t(serial), int32_t(graphic), int32_t(type), int32_t(hue),
                                    int32_t(font), name ? name : "", text ? text : "");
    if (!name || !text || DeathScreenActive()) return;
    if (Options().obscenityFilter) MaskObsceneWordsNarrow(text);
    CDynamicObj* object = serial == kNoSpeaker ? nullptr : CObjectManager::FindObject(serial);
    // Type 1 is settled before the object and ignore tests, so it needs no known speaker. Name
    // "Guard" with text "Halt" gives "Guard: Halt", and kNoSpeaker gives "[System]: Halt".
    if (type == 1) {
        // Server text is shown as text, never used as a format.
        const std::string line =
            serial == kNoSpeaker ? std::string("[System]: ") + text : std::string(name) + ": " + text;
        TextManager::SystemMessage(hue, font, line.c_str());
        return;
    }
    // Type 10 passes here and has its own case below, which differs from the default only in the
    // last argument, 1 instead of 0.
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
    if (!Speech::DecodeAsciiSpeech(msg, r)) return ReportDroppedMessage("HandleAsciiSpeech", msg);
    // The router needs a buffer it may change. The added zero ends the text and gives even an
    // empty one a valid pointer.
    std::vector<char> text(r.text.begin(), r.text.end());
    text.push_back(0);
    RouteAsciiSpeech(r.serial, r.graphic, r.type, r.hue, r.font, r.name.c_str(), text.data());
}

void HandleUnicodeSpeech(const uint8_t* msg) {
    SpeechRecord r;
    if (!Speech::DecodeUnicodeSpeech(msg, r)) return ReportDroppedMessage("HandleUnicodeSpeech", msg);
    std::u16string text = r.wide;
    RouteUnicodeSpeech(r.serial, r.graphic, r.type, r.hue, r.font, r.language, r.name.c_str(), text.data());
    // The language code and the speaker's name travel as texts; the message's four language
    // bytes need not end in a zero.
    const std::string language(r.language, strnlen(r.language, sizeof r.language));
    HiveEvents::Server()->PostEvent(8, "iiiiiss", int32_t(r.serial), int32_t(r.graphic), int32_t(r.type),
                                    int32_t(r.hue), int32_t(r.font), language.c_str(), r.name.c_str());
}

void HandleLocalizedMessage(const uint8_t* msg) {
    SpeechRecord r;
    if (!Speech::DecodeLocalizedMessage(msg, r)) return ReportDroppedMessage("HandleLocalizedMessage", msg);
    std::u16string text = Speech::LocalizedText(r, false);
    // The language passed on is the user's own setting, not one taken from the message.
    RouteUnicodeSpeech(r.serial, r.graphic, r.type, r.hue, r.font, LanguageManager::getUserLanguageCodeString(),
                       r.name.c_str(), text.data());
}

void HandleLocalizedAffixMessage(const uint8_t* msg) {
    SpeechRecord r;
    if (!Speech::DecodeLocalizedAffixMessage(msg, r)) return ReportDroppedMessage("HandleLocalizedAffixMessage", msg);
    std::u16string text = Speech::LocalizedText(r, true);
    uint32_t serial = r.serial;
    // The flags decide whether the line keeps its speaker. Any value not listed, such as 6, ends
    // the handler before the router, so neither the screen nor the automation host gets the line.
    switch (r.affixFlags) {
    case 0:
    case 1:
    case 4:
    case 5: break;
    case 2:
    // Serial 0 is not kNoSpeaker, so the router still looks it up and uses a system message when
    // no object is found.
    case 3: serial = 0; break;
    default: return;
    }
    RouteUnicodeSpeech(serial, r.graphic, r.type, r.hue, r.font, LanguageManager::getUserLanguageCodeString(),
                       r.name.c_str(), text.data());
}

void RegisterSpeechHandlers() {
    PacketManager::RegisterHandler(0x1C, &HandleAsciiSpeech, "HandleAsciiSpeech");
    PacketManager::RegisterHandler(0xAE, &HandleUnicodeSpeech, "HandleUnicodeSpeech");
    PacketManager::RegisterHandler(0xC1, &HandleLocalizedMessage, "HandleLocalizedMessage");
    PacketManager::RegisterHandler(0xCC, &HandleLocalizedAffixMessage, "HandleLocalizedAffixMessage");
}

/*
 * Passes a line of speech to the translation server and, when the answer arrives through a
 * callback, shows it as a bark over the speaker, found again by serial because the object may be
 * gone by then.
 */
#include "gumps/speech_translation.h"

#include "core/language_manager.h"
#include "core/option_tables.h"
#include "core/translation_server.h"
#include "gumps/bark_gump.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {
void SpeechTranslated(void*, int32_t serial, const char16_t*, const char16_t* text) {
    OnSpeechTranslated(text, static_cast<uint32_t>(serial));
}
}  // namespace

bool RequestSpeechTranslation(const char16_t* text, uint32_t serial, const char* language) {
    if (!LanguageTranslationServer::setTargetLanguageCode(language)) return false;
    // The serial rides along as a signed tag that SpeechTranslated casts back; a result of -1
    // counts as no request made.
    return LanguageTranslationServer::requestTranslation(nullptr, text, &SpeechTranslated, nullptr,
                                                         static_cast<int32_t>(serial)) != -1;
}

void OnSpeechTranslated(const char16_t* text, uint32_t serial) {
    CDynamicObj* object = CObjectManager::FindObject(serial);
    if (!object || !text) return;
    MakeUnicodeBarkGump(object, text, 53, static_cast<uint16_t>(Options().barkFontNumber),
                        LanguageManager::getUserLanguageCodeString(), nullptr);
}

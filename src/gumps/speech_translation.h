// Speech in another language, translated on request: the answer shows over the speaker.
#pragma once
#include <cstdint>

// The translation server's answer: the translated text over the object when it still exists.
void OnSpeechTranslated(const char16_t* text, uint32_t serial);
// Asks the translation server for the speech in the user's language, answered through
// OnSpeechTranslated; false when the language is the user's own or no request could be made.
bool RequestSpeechTranslation(const char16_t* text, uint32_t serial, const char* language);

/*
 * Passes each message on unchanged to whichever sink is current at the time of the call.
 */
#include "core/system_messages.h"

void PostSystemMessage(uint16_t hue, uint16_t font, const char* text) {
    SystemMessageSink::Current().Message(hue, font, text);
}

void PostSystemMessageUnicode(uint16_t hue, uint16_t font, const char16_t* text, const char* language) {
    SystemMessageSink::Current().MessageUnicode(hue, font, text, language);
}

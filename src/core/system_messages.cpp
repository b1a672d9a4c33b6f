#include "core/system_messages.h"

namespace {

void NoMessage(uint16_t, uint16_t, const char*) {}
void NoUnicodeMessage(uint16_t, uint16_t, const char16_t*, const char*) {}

SystemMessageSink gSink{&NoMessage, &NoUnicodeMessage};

}  // namespace

void InstallSystemMessageSink(const SystemMessageSink& sink) {
    gSink.message = sink.message ? sink.message : &NoMessage;
    gSink.unicode = sink.unicode ? sink.unicode : &NoUnicodeMessage;
}

bool SystemMessageSinkInstalled() { return gSink.message != &NoMessage || gSink.unicode != &NoUnicodeMessage; }

void PostSystemMessage(uint16_t hue, uint16_t font, const char* text) { gSink.message(hue, font, text); }

void PostSystemMessageUnicode(uint16_t hue, uint16_t font, const char16_t* text, const char* language) {
    gSink.unicode(hue, font, text, language);
}

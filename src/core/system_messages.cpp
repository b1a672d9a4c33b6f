#include "core/system_messages.h"

namespace {

SystemMessageSink g_nowhere;
SystemMessageSink* g_sink = &g_nowhere;

}  // namespace

void SystemMessageSink::Install(SystemMessageSink& sink) { g_sink = &sink; }
void SystemMessageSink::Uninstall() { g_sink = &g_nowhere; }
bool SystemMessageSink::Installed() { return g_sink != &g_nowhere; }

void PostSystemMessage(uint16_t hue, uint16_t font, const char* text) { g_sink->Message(hue, font, text); }

void PostSystemMessageUnicode(uint16_t hue, uint16_t font, const char16_t* text, const char* language) {
    g_sink->MessageUnicode(hue, font, text, language);
}

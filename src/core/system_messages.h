// System messages from the base: the journal and the game area belong to the chat floor
// above, so the few lines the base posts itself (a settings-file notice, the spam delay, a
// translation nobody asked for) go through a sink the application installs at start-up
// (InstallClientPorts, app/client_ports.h). Until one is installed they go nowhere.
#pragma once
#include <cstdint>

struct SystemMessageSink {
    // An 8-bit line (hue, font, text).
    void (*message)(uint16_t hue, uint16_t font, const char* text);
    // A UTF-16 line with its three-letter language code.
    void (*unicode)(uint16_t hue, uint16_t font, const char16_t* text, const char* language);
};

// Null members fall back to doing nothing.
void InstallSystemMessageSink(const SystemMessageSink& sink);
// Whether a sink is installed (a member other than the do-nothing one).
bool SystemMessageSinkInstalled();
void PostSystemMessage(uint16_t hue, uint16_t font, const char* text);
void PostSystemMessageUnicode(uint16_t hue, uint16_t font, const char16_t* text, const char* language);

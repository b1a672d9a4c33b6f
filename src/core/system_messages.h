// System messages from the base: the journal and the game area belong to the chat floor
// above, so the few lines the base posts itself (a settings-file notice, the spam delay, a
// translation nobody asked for) go through a sink the application installs at start-up
// (InstallClientPorts, app/client_ports.h; the journal's answer is InstallClientSystemMessages,
// gumps/text_manager.h). Until one is installed they go nowhere.
#pragma once
#include <cstdint>

#include "core/port_slot.h"

class SystemMessageSink : public PortSlot<SystemMessageSink> {
public:
    virtual ~SystemMessageSink() = default;

    // An 8-bit line (hue, font, text).
    virtual void Message(uint16_t /*hue*/, uint16_t /*font*/, const char* /*text*/) {}
    // A UTF-16 line with its three-letter language code.
    virtual void MessageUnicode(uint16_t /*hue*/, uint16_t /*font*/, const char16_t* /*text*/,
                                const char* /*language*/) {}
};

void PostSystemMessage(uint16_t hue, uint16_t font, const char* text);
void PostSystemMessageUnicode(uint16_t hue, uint16_t font, const char16_t* text, const char* language);

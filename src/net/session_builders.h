// Builders of the session messages the login confirmation and the server-stored settings send:
// the version text (0xBD, 0xBE), the general information message (0xBF), the settings file
// (0xD0) and the logout request (0xD1).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "net/packet_buffer.h"

// 0xBD: the version text and its terminating zero.
void BuildVersionText(PacketBuffer& msg, std::string_view version);
// 0xBE: the value the server asked with, then the version text and its zero.
void BuildVersionAnswer(PacketBuffer& msg, uint32_t value, std::string_view version);
// 0xBF: a sub-command and its payload bytes.
void BuildGeneralInfo(PacketBuffer& msg, uint16_t subCommand, std::span<const uint8_t> payload);
// `SendConfigFile`: 0xD0 with the kind and the bytes; false (the buffer untouched) while the
// server does not store the settings.
bool SendConfigFile(PacketBuffer& msg, uint8_t kind, uint32_t length, const uint8_t* bytes);
// Builds the settings file's 0xD0 and sends it on the main connection; false when it was not
// sent. The session core uploads through it once InstallSettingsFileSender has run (start-up).
bool SendSettingsFile(uint8_t kind, uint16_t length, const uint8_t* compressed);
void InstallSettingsFileSender();
// `SendLogoutOk`: 0xD1 with 1; false while the server does not store the settings.
bool SendLogoutOk(PacketBuffer& msg);

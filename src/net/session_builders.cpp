/*
 * Fills packet buffers with the client's session messages and, for settings files, sends them too.
 * The 0xD0 and 0xD1 builders depend on CServerConfigFiles being enabled and otherwise return false
 * before touching the buffer, so their result must be checked before sending. Settings code
 * reaches SendSettingsFile through the sender object installed at start-up.
 */
#include "net/session_builders.h"

#include <cstdio>

#include "core/config.h"
#include "core/settings_files.h"
#include "net/network.h"
#include "world/world_windows.h"

namespace {

void DebugLine(const char* text) {
    if (Config().runtimeDebugMsg) WorldTexts::Current().SystemMessage(33, 3, text);
}

}  // namespace

void BuildVersionText(PacketBuffer& msg, std::string_view version) {
    PacketBegin(msg, 0xBD);
    // A string_view need not end in a zero, so the terminator is written separately.
    PacketWriteBytes(msg, version.data(), version.size());
    PacketWriteByte(msg, 0);
}

void BuildVersionAnswer(PacketBuffer& msg, uint32_t value, std::string_view version) {
    PacketBegin(msg, 0xBE);
    PacketWriteDword(msg, value);
    PacketWriteBytes(msg, version.data(), version.size());
    PacketWriteByte(msg, 0);
}

void BuildGeneralInfo(PacketBuffer& msg, uint16_t subCommand, std::span<const uint8_t> payload) {
    PacketBegin(msg, 0xBF);
    PacketWriteWord(msg, subCommand);
    PacketWriteBytes(msg, payload.data(), payload.size());
}

bool SendConfigFile(PacketBuffer& msg, uint8_t kind, uint32_t length, const uint8_t* bytes) {
    // Comes before the enabled check, so the debug line also shows when no packet is built.
    if (Config().runtimeDebugMsg) {
        char text[64];
        std::snprintf(text, sizeof text, "Sending config file packet to server!  File %d.", kind);
        DebugLine(text);
    }
    if (!CServerConfigFiles::IsEnabled()) return false;
    PacketBegin(msg, 0xD0);
    PacketWriteByte(msg, kind);
    if (bytes && length) PacketWriteBytes(msg, bytes, length);
    return true;
}

bool SendSettingsFile(uint8_t kind, uint16_t length, const uint8_t* compressed) {
    PacketBuffer msg;
    // Null data forces the length to 0, which leaves a message with just the kind byte.
    if (!SendConfigFile(msg, kind, compressed ? length : 0, compressed)) return false;
    SendPacket(msg);
    return true;
}

namespace {

class ClientSettingsFileSender final : public SettingsFileSender {
public:
    bool Send(uint8_t kind, uint16_t length, const uint8_t* compressed) override {
        return SendSettingsFile(kind, length, compressed);
    }
};

// Static lifetime keeps the installed sender valid until the program ends.
ClientSettingsFileSender g_settingsFileSender;

}  // namespace

void InstallSettingsFileSender() { SettingsFileSender::Install(g_settingsFileSender); }

bool SendLogoutOk(PacketBuffer& msg) {
    DebugLine("Sending Logout OK packet!");
    if (!CServerConfigFiles::IsEnabled()) return false;
    PacketBegin(msg, 0xD1);
    PacketWriteByte(msg, 1);
    return true;
}

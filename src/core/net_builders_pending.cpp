// The settings-file upload of the server-stored settings: message 0xD0 built by the network
// layer's builder and sent on the main connection. Each upload is also kept in a short record
// that the settings tests read.
#include <string>

#include "core/pending_services.h"
#include "net/network.h"
#include "net/session_builders.h"

namespace PendingServices {

std::vector<SentConfigFile>& SentConfigFiles() {
    static std::vector<SentConfigFile> sent;
    return sent;
}

bool SendConfigFile(uint8_t kind, uint16_t compressedLength, const uint8_t* compressed) {
    PacketBuffer msg;
    if (!::SendConfigFile(msg, kind, compressed ? compressedLength : 0, compressed)) return false;
    SendPacket(msg);
    SentConfigFile sent{kind, {}};
    if (compressed && compressedLength > 0) sent.bytes.assign(compressed, compressed + compressedLength);
    auto& record = SentConfigFiles();
    if (record.size() < 64) record.push_back(std::move(sent));
    NoteCall("SendConfigFile(" + std::to_string(kind) + "," + std::to_string(compressedLength) + ")");
    return true;
}

}  // namespace PendingServices

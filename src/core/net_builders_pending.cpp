// FIXME: the client message builders the session core calls, until the network layer's
// builders are in the tree. Each body is the least the message needs; the network work
// replaces this file with calls to its own builders and SendPacket.
#include <string>

#include "core/pending_services.h"
#include "core/qx_report.h"
#include "core/settings_files.h"

namespace PendingServices {

std::vector<SentConfigFile>& SentConfigFiles() {
    static std::vector<SentConfigFile> sent;
    return sent;
}

// Message 0xD0 {u8 kind, the compressed bytes}. Kept, not sent: there is no connection
// layer to hand it to yet.
bool SendConfigFile(uint8_t kind, uint16_t compressedLength, const uint8_t* compressed) {
    if (!CServerConfigFiles::IsEnabled()) return false;
    QXReport::print("Sending config file packet to server!  File %d.\n", kind);
    SentConfigFile sent{kind, {}};
    if (compressed && compressedLength > 0) sent.bytes.assign(compressed, compressed + compressedLength);
    SentConfigFiles().push_back(std::move(sent));
    NoteCall("SendConfigFile(" + std::to_string(kind) + "," + std::to_string(compressedLength) + ")");
    return true;
}

}  // namespace PendingServices

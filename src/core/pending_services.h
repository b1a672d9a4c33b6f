// FIXME: stand-ins for the services of subsystems that are not in the tree yet. Each has the
// least body the session core needs and names the owner that replaces it; the issue that
// builds the owner calls it directly and removes the stand-in here. Every stand-in notes its
// call in a log so tests can watch what would have reached the missing owner.
#pragma once
#include <cstdint>
#include <string>
#include <vector>


namespace PendingServices {

// The calls made since the last Reset, as "Name(arguments)" (at most 1000 kept).
const std::vector<std::string>& Calls();
bool WasCalled(const std::string& prefix);
void NoteCall(const std::string& call);
void Reset();


// ---- network senders (bodies in net_builders_pending.cpp) ----
// `SendConfigFile`: builds the settings-file message {kind, bytes} and sends it; false
// when the server does not store the settings.
bool SendConfigFile(uint8_t kind, uint16_t compressedLength, const uint8_t* compressed);
// What was sent, in order (emptied by Reset).
struct SentConfigFile {
    uint8_t kind;
    std::vector<uint8_t> bytes;
};
std::vector<SentConfigFile>& SentConfigFiles();

}  // namespace PendingServices

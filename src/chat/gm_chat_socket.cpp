#include "chat/gm_chat_socket.h"

namespace {
CGMSSock* gSocket = nullptr;
}  // namespace

CGMSSock::CGMSSock() = default;

CGMSSock::~CGMSSock() {
    if (gSocket == this) gSocket = nullptr;
}

CGMSSock* GetGMChatSocket() { return gSocket; }
void SetGMChatSocket(CGMSSock* socket) { gSocket = socket; }

#include "core/translation_sock.h"

CTranslationSock::CTranslationSock(uint32_t addr, uint16_t p) : address(addr), port(p) {
    handle = qxp::TcpCreate();
    if (handle == qxp::kInvalidSocket) {
        lastError = qxp::LastSocketError();
        return;
    }
    qxp::SetReuseAddress(handle, true);
    qxp::SetNonBlocking(handle, true);
}

CTranslationSock::~CTranslationSock() { Close(); }

bool CTranslationSock::Connect() {
    if (handle == qxp::kInvalidSocket) return false;
    int error = 0;
    switch (qxp::TcpConnectStart(handle, address, port, &error)) {
    case qxp::ConnectResult::Connected:
        if (error) lastError = error;
        return true;
    case qxp::ConnectResult::InProgress: {
        // A connect under way: look once, without waiting, whether it has finished.
        int finishError = 0;
        if (qxp::TcpConnectFinish(handle, 0, &finishError)) return true;
        lastError = error;
        if (finishError != qxp::kSocketErrorTimedOut) {
            lastError = finishError;
            Close();
        }
        return false;
    }
    case qxp::ConnectResult::Failed: break;
    }
    lastError = error;
    if (error == qxp::kSocketErrorInvalid) return true;  // the classic "already connected" answer
    Close();
    return false;
}

bool CTranslationSock::Send(const void* data, size_t n) {
    if (handle == qxp::kInvalidSocket) return false;
    qxp::IoResult r = qxp::SocketSend(handle, data, n);
    if (r.status == qxp::IoStatus::Ok) return true;
    lastError = r.error;
    return false;
}

int CTranslationSock::Receive() {
    if (handle == qxp::kInvalidSocket) return 0;
    qxp::IoResult r = qxp::SocketReceive(handle, receiveBuffer, sizeof receiveBuffer);
    if (r.status == qxp::IoStatus::Ok) return static_cast<int>(r.bytes);
    lastError = r.error;
    return 0;
}

void CTranslationSock::Close() {
    if (handle != qxp::kInvalidSocket) qxp::SocketClose(handle);
    handle = qxp::kInvalidSocket;
}

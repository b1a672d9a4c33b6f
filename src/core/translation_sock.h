// `CTranslationSock`: the small socket of the local translation-server client. It connects
// without blocking; its owner calls `Connect` until it succeeds and polls `Receive`.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/sockets.h"

class CTranslationSock {
public:
    static constexpr size_t kReceiveSize = 1024;

    // Address and port in host order. Creates the socket; does not connect.
    CTranslationSock(uint32_t address, uint16_t port);
    virtual ~CTranslationSock();
    CTranslationSock(const CTranslationSock&) = delete;
    CTranslationSock& operator=(const CTranslationSock&) = delete;

    // True once connected; false while the connect is under way (call again later) and after
    // a failure, which also closes the handle (the owner then makes a new object).
    bool Connect();
    // One send; true unless it failed (a partial send counts as success).
    bool Send(const void* data, size_t n);
    // One receive into `receiveBuffer`; the count, 0 when nothing came or on error.
    int Receive();
    void Close();

    qxp::SocketHandle handle = qxp::kInvalidSocket;
    uint32_t address = 0;
    uint16_t port = 0;
    uint8_t receiveBuffer[kReceiveSize] = {};
    int lastError = 0;
};

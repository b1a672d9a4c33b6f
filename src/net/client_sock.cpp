/*
 * Runs a buffered server connection from connect to close. Received bytes pass through
 * AfterReceive into the receive buffer and on to ProcessReceived, while SendPacket copies messages
 * into the send buffer that Flush empties. On a ciphered connection the phase picks the transform:
 * before the game phase the key stream changes each message as it is queued; in the game phase
 * Flush enciphers the queue and AfterReceive applies the pad. Lengths, phase flags and transform
 * state must agree, so Close resets them together through the virtual Reset. A failed read or send
 * closes the handle first and tells OnClose afterwards.
 */
#include "net/client_sock.h"

#include <cstdio>
#include <cstring>

#include "core/qx_report.h"
#include "net/app_hooks.h"
#include "net/huffman.h"
#include "net/network.h"
#include "platform/debug_output.h"

// The texts are string literals, so the returned pointer stays valid and must not be freed.
const char* GetWinsockErrorText(int code) {
    switch (code) {
    case 10004: return "The (blocking) call was canceled through WSACancelBlockingCall.";
    case 10013:
        return "Attempt to connect datagram socket to broadcast address failed because setsockopt option "
               "SO_BROADCAST is not enabled.";
    case 10014:
        return "The name or the namelen parameter is not a valid part of the user address space, the namelen "
               "parameter is too small, the name parameter contains incorrect address format for the associated "
               "address family, or the first two bytes of the memory block specified by name does not match the "
               "address family associated with the socket descriptor s.";
    case 10022: return "The socket is already bound to an address.";
    case 10024: return "No more socket descriptors are available.";
    case 10035: return "The socket is marked as nonblocking and no connections are present to be accepted.";
    case 10036:
        return "A blocking Windows Sockets 1.1 call is in progress, or the service provider is still processing a "
               "callback function.";
    case 10037:
        return "A nonblocking connect call is in progress on the specified socket. Note In order to preserve "
               "backward compatibility, this error is reported as WSAEINVAL to Windows Sockets 1.1 applications "
               "that link to either WINSOCK.DLL or WSOCK32.DLL.";
    case 10038: return "The descriptor is not a socket.";
    case 10040:
        return "The socket is message oriented, and the message is larger than the maximum supported by the "
               "underlying transport.";
    case 10041: return "The specified protocol is the wrong type for this socket.";
    case 10045: return "The referenced socket is not of a type that supports the listen operation.";
    case 10047: return "The specified address family is not supported.";
    case 10048:
        return "The specified address is already in use. (See the SO_REUSEADDR socket option under setsockopt.)";
    case 10049: return "The specified address is not available from the local machine.";
    case 10050: return "The network subsystem or the associated service provider has failed.";
    case 10051: return "The network cannot be reached from this host at this time.";
    case 10052: return "The connection has been broken due to the remote host resetting.";
    case 10053:
        return "The virtual circuit was terminated due to a time-out or other failure. The application should "
               "close the socket as it is no longer usable.";
    case 10054:
        return "The virtual circuit was reset by the remote side executing a 'hard' or 'abortive' close. The "
               "application should close the socket as it is no longer usable. On a UDP datagram socket this "
               "error would indicate that a previous send operation resulted in an ICMP 'Port Unreachable' "
               "message.";
    case 10055: return "No buffer space is available. The socket cannot be created.";
    case 10056: return "The socket is already connected.";
    case 10057: return "The socket is not connected.";
    case 10058:
        return "The socket has been shut down; it is not possible to send on a socket after shutdown has been "
               "invoked with how set to SD_SEND or SD_BOTH.";
    case 10060: return "Attempt to connect timed out without establishing a connection.";
    case 10061: return "The attempt to connect was forcefully rejected.";
    case 10065: return "The remote host cannot be reached from this host at this time.";
    case 10093: return "A successful WSAStartup must occur before using this function.";
    default: return "UNKNOWN ERROR.";
    }
}

CNetInfo::CNetInfo() {
    // Berkeley sockets need no start-up; the line marks where the service became available.
    QXReport::message("CNetInfo::CNetInfo(): begin.\n");
}

CSocketBase::~CSocketBase() {
    if (handle != qxp::kInvalidSocket) {
        qxp::SocketClose(handle);
        handle = qxp::kInvalidSocket;
    }
}

// Reset is virtual, so closing a CClientSock also drops its queued bytes, phase and transforms. It
// runs even when the handle was already invalid.
void CSocketBase::Close() {
    if (handle != qxp::kInvalidSocket) qxp::SocketClose(handle);
    handle = qxp::kInvalidSocket;
    Reset();
}

CSocket::CSocket() { QXReport::message("CSocket::CSocket() begin.\n"); }

CSocket::~CSocket() = default;

bool CSocket::SetNonBlocking() { return IsOpen() && qxp::SetNonBlocking(handle, true); }
bool CSocket::SetBlocking() { return IsOpen() && qxp::SetNonBlocking(handle, false); }

// Needs the whole framed message, because the length is worked out from the message's own bytes.
void CSocket::CountReceivedMessage(const uint8_t* msg) {
    const uint32_t len = GetPacketLength(msg);
    messageStats[0].Add(msg[0], len);
    totals[0].Add(len);
}

CClientSock::CClientSock() : receive_(new uint8_t[kBufferSize]) {
    QXReport::message("GroupedPackets::GroupedPackets(): begin.\n");
    QXReport::message("CClientSock::CClientSock(): begin.\n");
    // A virtual call in a constructor runs this class's own version, even while a derived object
    // is being built.
    Reset();
    BuildHuffmanTree();
}

CClientSock::~CClientSock() {
    if (handle != qxp::kInvalidSocket) qxp::SocketClose(handle);
    // Marked invalid so that the base destructor, which runs next, does not close the same handle
    // again.
    handle = qxp::kInvalidSocket;
    grouped_.Clear();
}

void CClientSock::SetGamePhase(bool on) {
    // The buffer must exist before the flag goes on, since splitBuffer() hands it out from then
    // on. Leaving the phase keeps it for the next time.
    if (on && !decoded_) decoded_.reset(new uint8_t[kBufferSize]);
    gamePhase_ = on;
}

// The counters describe positions in the buffers and go to zero together: an enciphered_ left
// above a cleared sendLen_ would let the next queued bytes go out unenciphered. The buffers
// themselves stay allocated.
void CClientSock::ClearTransferState() {
    enciphered_ = 0;
    decodedLen_ = 0;
    bitPos_ = 0;
    receiveLen_ = 0;
    sendLen_ = 0;
    grouped_.Clear();
    cipher_.Reset();
    pad_.index = 0;
}

// Forgets the handle without closing it, so a caller must close an open one first or it leaks.
// Statistics, closeCount_ and peerAddress are left alone.
void CClientSock::ResetState() {
    shardConnection = 0;
    loginConfirmed = 0;
    gameServer_ = false;
    gamePhase_ = false;
    cipherEnabled_ = false;
    keyStream_.Clear();
    ClearTransferState();
    handle = qxp::kInvalidSocket;
}

void CClientSock::Reset() { ResetState(); }

void CClientSock::Renew() {
    // Closed directly rather than through Close, so that this does not count as a close.
    if (handle != qxp::kInvalidSocket) qxp::SocketClose(handle);
    for (int i = 0; i < 2; ++i) {
        byteRates[i].Restart();
        messageStats[i] = CMessageStats();
        totals[i] = TrafficTotals();
    }
    ResetState();
    // Fresh objects replace the transforms whole; the ordinary reset only rewinds the pad's index
    // and leaves the rest of the pad as it was.
    keyStream_ = LoginKeyStream();
    cipher_ = CSockCipher();
    pad_ = ReceivePad();
    closeCount_ = 0;
    connectTimeoutMs_ = kDefaultConnectTimeoutMs;
    peerAddress = 0;
}

void CClientSock::MakeBuffers() {
    if (!decoded_) decoded_.reset(new uint8_t[kBufferSize]);
    if (!send_) send_.reset(new uint8_t[kBufferSize]);
}

void CClientSock::Close() {
    // Counted before the reset and even if the handle was already invalid, so comparing two
    // readings shows whether Close ran in between.
    ++closeCount_;
    CSocket::Close();
}

void CClientSock::PrepareCipherForTest(uint32_t seed) {
    cipherEnabled_ = true;
    keyStream_.Init(seed);
    // The cipher is set up according to gameServer_, so that flag must be set beforehand. The pad
    // then takes its table from the cipher, which fixes the order of these two calls.
    cipher_.SetupFromSeed(seed, gameServer_);
    pad_.Init(cipher_.GetTable());
}

bool CClientSock::SendSeed(uint32_t seed) {
    // Most significant byte first: seed 0x0A000001 goes out as 0A 00 00 01.
    const uint8_t bytes[4] = {static_cast<uint8_t>(seed >> 24), static_cast<uint8_t>(seed >> 16),
                              static_cast<uint8_t>(seed >> 8), static_cast<uint8_t>(seed)};
    size_t sent = 0;
    // A send may take fewer than four bytes, so the loop continues from the first unsent one. With
    // 50 attempts and waits of up to 100 ms, a blocked socket holds the caller for about 5 seconds
    // at most.
    for (int attempt = 0; attempt < 50 && sent < sizeof bytes; ++attempt) {
        qxp::IoResult r = qxp::SocketSend(handle, bytes + sent, sizeof bytes - sent);
        if (r.status == qxp::IoStatus::Ok) {
            sent += r.bytes;
        } else if (r.status == qxp::IoStatus::WouldBlock) {
            qxp::SocketPoll(handle, true, 100);  // a fresh connection: room comes at once
        } else {
            return false;
        }
    }
    if (sent < sizeof bytes) return false;
    AddSentBytes(sizeof bytes);
    return true;
}

bool CClientSock::Connect(uint32_t address, uint16_t port) {
    if (handle != qxp::kInvalidSocket) Close();
    // Also needed when no handle was open, because bytes may have been queued or injected without
    // a connection.
    ClearTransferState();

    handle = qxp::TcpCreate();
    if (handle == qxp::kInvalidSocket) return false;
    int error = 0;
    // A bounded wait instead of the system's own connect time-out, which can freeze the
    // interface for minutes when a server does not answer.
    if (!qxp::TcpConnect(handle, address, port, connectTimeoutMs_, &error)) {
        qxp::SocketClose(handle);
        handle = qxp::kInvalidSocket;
        return false;
    }
    // Set only once the connect has succeeded. A later Close keeps it; Renew clears it.
    peerAddress = address;

    NetworkGlobals& net = Net();
    // A nonzero unencryptedAddress means a plain connection: no seed is sent and no transform is
    // prepared.
    if (net.unencryptedAddress != 0) {
        cipherEnabled_ = false;
    } else {
        cipherEnabled_ = true;
        // Zero stands for no seed chosen yet. The local address takes its place and is stored, so
        // later connects use the same value until something changes it.
        if (net.connectionSeed == 0) net.connectionSeed = GetLocalAddress();
        const uint32_t seed = net.connectionSeed;
        keyStream_.Init(seed);
        if (!SendSeed(seed)) {
            Close();
            OnClose("socket error in send");
            return false;
        }
        cipher_.SetupFromSeed(seed, gameServer_);
        pad_.Init(cipher_.GetTable());
    }
    // Poll and Flush run on the main loop and rely on WouldBlock coming back at once instead of a
    // stall.
    qxp::SetNonBlocking(handle, true);
    return true;
}

void CClientSock::ReportError(int code) {
    char line[1024];
    std::snprintf(line, sizeof line, "%s(%d): %s\n", "net/client_sock", __LINE__, GetWinsockErrorText(code));
    qxp::DebugOutput(line);
}

// Expects the new bytes already in place at the end of the receive buffer, with n no larger than
// the room left. The pad covers just these n bytes, so each byte passes through it once, on
// arrival.
void CClientSock::AfterReceive(uint8_t* bytes, size_t n) {
    if (cipherEnabled_ && gamePhase_) pad_.Apply(bytes, n);
    receiveLen_ += static_cast<uint32_t>(n);
    AddReceivedBytes(static_cast<uint32_t>(n));
}

// Takes only what fits: with 65530 bytes held, an offer of 10 stores 6 and returns 6. Nothing is
// processed here; that is left to ProcessReceived.
size_t CClientSock::InjectReceived(const uint8_t* data, size_t n) {
    const size_t space = kBufferSize - receiveLen_;
    if (n > space) n = space;
    if (n == 0) return 0;
    uint8_t* at = receive_.get() + receiveLen_;
    std::memcpy(at, data, n);
    AfterReceive(at, n);
    return n;
}

void CClientSock::Poll() {
    if (handle == qxp::kInvalidSocket) {
        if (!NetSession::QuitPending()) OnClose("dunno, select with invalid socket");
        return;
    }
    // Writability is asked for only while bytes are queued; an idle socket is nearly always
    // writable and would report it on each pass.
    const qxp::PollState st = qxp::SocketPoll(handle, sendLen_ > 0);
    if (!st.ok) return;
    if (st.exception) {
        Close();
        OnClose("exception state on socket");
        return;
    }
    if (st.readable) {
        for (;;) {
            const uint32_t space = kBufferSize - receiveLen_;
            if (space == 0) break;  // the rest waits in the socket until room is made
            uint8_t* at = receive_.get() + receiveLen_;
            const qxp::IoResult r = qxp::SocketReceive(handle, at, space);
            if (r.status == qxp::IoStatus::Closed) {
                // A readable socket that yields nothing has been closed by the peer.
                Close();
                OnClose("Exiting due to closed connection.");
                return;
            }
            if (r.status == qxp::IoStatus::Error) {
                ReportError(r.error);
                Close();
                OnClose("Exiting due to closed connection.");
                return;
            }
            if (r.status == qxp::IoStatus::WouldBlock || r.bytes == 0) break;
            AfterReceive(at, r.bytes);
            // A short read means the socket has no more for now. A read that filled the space
            // leaves none, so the next turn ends at the check above.
            if (r.bytes != space) break;
        }
    }
    if (st.writable) {
        Flush();
        // Flush may have closed the connection, which also emptied the receive buffer.
        if (handle == qxp::kInvalidSocket) return;
    }
    if (receiveLen_ > 0) ProcessReceived();
}

bool CClientSock::Flush() {
    if (handle == qxp::kInvalidSocket) {
        if (!NetSession::QuitPending()) OnClose("dunno, select with invalid socket");
        return false;
    }
    // Bytes below enciphered_ were changed by an earlier call but not yet accepted by the socket.
    // Enciphering them again would garble them, so only the tail is done.
    if (cipherEnabled_ && gamePhase_ && sendLen_ > enciphered_) {
        cipher_.Apply(send_.get() + enciphered_, sendLen_ - enciphered_);
        enciphered_ = sendLen_;
    }
    if (sendLen_ == 0) return false;
    const qxp::IoResult r = qxp::SocketSend(handle, send_.get(), sendLen_);
    if (r.status == qxp::IoStatus::WouldBlock) return true;  // the socket is full; try later
    if (r.status != qxp::IoStatus::Ok) {
        Close();
        OnClose("socket error in send");
        return false;
    }
    const uint32_t sent = static_cast<uint32_t>(r.bytes);
    std::memmove(send_.get(), send_.get() + sent, sendLen_ - sent);
    sendLen_ -= sent;
    // The queue moved down by the bytes sent and the mark moves with it: 100 enciphered and 60
    // sent leave 40, so the next call starts after those 40.
    if (cipherEnabled_ && gamePhase_) enciphered_ = enciphered_ > sent ? enciphered_ - sent : 0;
    AddSentBytes(sent);
    return sendLen_ > 0;
}

void CClientSock::FlushAll() {
    // Bounded: a peer that stops reading cannot hold the interface for more than a few seconds.
    for (int round = 0; round < 50; ++round) {
        const uint32_t before = sendLen_;
        if (!Flush()) return;
        // No progress means the socket is full, so wait up to 100 ms for room; 50 such rounds make
        // about 5 seconds.
        if (sendLen_ == before) qxp::SocketPoll(handle, true, 100);
    }
}

int CClientSock::SendPacket(const PacketBuffer& msg) {
    if (msg.overflowed()) {
        QXReport::error("CClientSock::SendPacket: message 0x%02X is longer than %u bytes; not sent\n", msg.id(),
                        kMaxMessageLength);
        return 0;
    }
    return SendPacket(msg.bytes());
}

int CClientSock::SendPacket(std::span<const uint8_t> msg) {
    if (msg.empty()) {
        QXReport::error("CClientSock::SendPacket: empty message; not sent\n");
        return 0;
    }
    const uint8_t id = msg[0];
    // Checked before the length is read, because a variable-length message carries its length in
    // bytes 1 and 2.
    if (!IsKnownMessageId(id) || (IsVariableLengthId(id) && msg.size() < 3)) {
        QXReport::error("CClientSock::SendPacket: message 0x%02X cannot be framed; not sent\n", id);
        return 0;
    }
    const uint32_t len = GetPacketLength(msg.data());
    if (len < PacketHeaderSize(id) || len > msg.size()) {
        QXReport::error("CClientSock::SendPacket: message 0x%02X claims %u bytes but has %zu; not sent\n", id, len,
                        msg.size());
        return 0;
    }
    // A message is queued whole or not at all, since a partial one would break the framing of
    // everything after it. sendLen_ never exceeds kBufferSize, so the subtraction cannot wrap.
    if (len > kBufferSize - sendLen_) {
        QXReport::warning("CClientSock::SendPacket: send buffer full (%u queued), message 0x%02X of %u bytes dropped\n",
                          sendLen_, id, len);
        return 0;
    }
    messageStats[1].Add(id, len);
    totals[1].Add(len);

    if (!send_) send_.reset(new uint8_t[kBufferSize]);
    uint8_t* at = send_.get() + sendLen_;
    std::memcpy(at, msg.data(), len);
    if (IsVariableLengthId(id)) {  // network order on the wire; the caller's copy stays as it was
        // A length of 0x0123 is written as 01 23.
        at[1] = static_cast<uint8_t>(len >> 8);
        at[2] = static_cast<uint8_t>(len);
    }
    // Applied last, over the finished bytes including the swapped length, and only to accepted
    // messages, so a refused one does not advance the key stream.
    if (cipherEnabled_ && !gamePhase_) keyStream_.Apply(at, len);
    sendLen_ += len;
    return 1;
}

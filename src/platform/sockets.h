// Sockets: TCP and UDP over IPv4 for the server connections, the ping probes and the local
// helper sockets. Everything is non-blocking once connected and is serviced by polling with a
// zero time-out from the main loop; nothing here starts a thread.
//
// Addresses are IPv4 in host byte order (127.0.0.1 is 0x7F000001) and ports are host order.
// Error codes are the classic socket error numbers (10035 would-block, 10054 reset, ...), so
// one table of texts serves every backend; kSocketErrorNone is 0.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qxp {

using SocketHandle = int;
inline constexpr SocketHandle kInvalidSocket = -1;

inline constexpr int kSocketErrorNone = 0;
inline constexpr int kSocketErrorInterrupted = 10004;
inline constexpr int kSocketErrorAccess = 10013;
inline constexpr int kSocketErrorFault = 10014;
inline constexpr int kSocketErrorInvalid = 10022;
inline constexpr int kSocketErrorTooMany = 10024;
inline constexpr int kSocketErrorWouldBlock = 10035;
inline constexpr int kSocketErrorInProgress = 10036;
inline constexpr int kSocketErrorAlready = 10037;
inline constexpr int kSocketErrorNotSocket = 10038;
inline constexpr int kSocketErrorMessageSize = 10040;
inline constexpr int kSocketErrorAddressInUse = 10048;
inline constexpr int kSocketErrorAddressNotAvailable = 10049;
inline constexpr int kSocketErrorNetworkDown = 10050;
inline constexpr int kSocketErrorNetworkUnreachable = 10051;
inline constexpr int kSocketErrorConnectionAborted = 10053;
inline constexpr int kSocketErrorConnectionReset = 10054;
inline constexpr int kSocketErrorNoBuffers = 10055;
inline constexpr int kSocketErrorIsConnected = 10056;
inline constexpr int kSocketErrorNotConnected = 10057;
inline constexpr int kSocketErrorShutdown = 10058;
inline constexpr int kSocketErrorTimedOut = 10060;
inline constexpr int kSocketErrorRefused = 10061;
inline constexpr int kSocketErrorHostUnreachable = 10065;

// A system error with no classic number is reported as kSocketErrorOther + its own number.
inline constexpr int kSocketErrorOther = 20000;

// The socket error of the last failed call on this thread, as one of the codes above.
int LastSocketError();

// Outcome of one send or receive call.
enum class IoStatus {
    Ok,          // `bytes` were moved (0 only for a zero-length request)
    WouldBlock,  // nothing to do right now
    Closed,      // the peer closed the connection in order (a receive returned 0)
    Error,       // failed; `error` holds the code
};
struct IoResult {
    IoStatus status = IoStatus::Ok;
    size_t bytes = 0;
    int error = kSocketErrorNone;
};

// --- TCP -----------------------------------------------------------------------------------
SocketHandle TcpCreate();  // kInvalidSocket on failure (LastSocketError tells why)

enum class ConnectResult { Connected, InProgress, Failed };
// Starts a connection without blocking.
ConnectResult TcpConnectStart(SocketHandle s, uint32_t address, uint16_t port, int* error);
// Waits at most `timeoutMs` for a started connection to finish. True when it is connected;
// false on refusal, error or time-out (`error` says which).
bool TcpConnectFinish(SocketHandle s, uint32_t timeoutMs, int* error);
// Connects with a bounded wait: never longer than `timeoutMs`, however long the system's own
// connect time-out would be. The socket is left non-blocking.
bool TcpConnect(SocketHandle s, uint32_t address, uint16_t port, uint32_t timeoutMs, int* error);

// Listening (the loopback test server): binds address:port (port 0 picks a free one) and
// listens. `boundPort` receives the port in use.
SocketHandle TcpListen(uint32_t address, uint16_t port, uint16_t* boundPort);
// Accepts one waiting connection, waiting at most `timeoutMs`; kInvalidSocket when none came.
SocketHandle TcpAccept(SocketHandle listener, uint32_t timeoutMs);

bool SetNonBlocking(SocketHandle s, bool on);
bool SetReuseAddress(SocketHandle s, bool on);

IoResult SocketSend(SocketHandle s, const void* data, size_t n);
IoResult SocketReceive(SocketHandle s, void* buffer, size_t n);
void SocketClose(SocketHandle s);

// Zero-time-out readiness of one socket (or a bounded wait when `timeoutMs` > 0).
struct PollState {
    bool ok = false;        // false when the poll itself failed (e.g. not a socket)
    bool readable = false;  // data, an orderly close or an error waits to be read
    bool writable = false;
    bool exception = false;  // the socket is in an error state
};
PollState SocketPoll(SocketHandle s, bool wantWrite, uint32_t timeoutMs = 0);

// --- UDP -----------------------------------------------------------------------------------
SocketHandle UdpCreate();
bool UdpBind(SocketHandle s, uint32_t address, uint16_t port, uint16_t* boundPort);
IoResult UdpSendTo(SocketHandle s, uint32_t address, uint16_t port, const void* data, size_t n);
IoResult UdpReceiveFrom(SocketHandle s, void* buffer, size_t n, uint32_t* address, uint16_t* port);

// --- Names ---------------------------------------------------------------------------------
// The first IPv4 address of a host name or dotted address; 0 when it cannot be resolved.
uint32_t HostLookup(const char* name);
// The first IPv4 address of this machine's own host name; 0 when the lookup fails.
uint32_t LocalAddress();

}  // namespace qxp

// POSIX backend of the socket layer: BSD sockets, non-blocking, serviced with poll().
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "platform/sockets.h"

#include <algorithm>
#include <vector>

#include "platform/host_lookup.h"

namespace qxp {
namespace {

// Per thread, so one thread's failure cannot overwrite what another is about to read. Success does
// not reset it, so it means something only right after a failure.
thread_local int t_lastError = kSocketErrorNone;

// Turns errno values into the layer's own codes. Several may share one: EPIPE, from sending on a
// broken connection, reads like ECONNRESET. An errno without a case comes back as
// kSocketErrorOther plus its number, so it can still be told apart.
int MapErrno(int e) {
    switch (e) {
    case 0: return kSocketErrorNone;
    case EINTR: return kSocketErrorInterrupted;
    case EACCES: return kSocketErrorAccess;
    case EFAULT: return kSocketErrorFault;
    case EINVAL: return kSocketErrorInvalid;
    case EMFILE:
    case ENFILE: return kSocketErrorTooMany;
#if EAGAIN != EWOULDBLOCK
    // Where the two names share a value, a second case label for it would not compile.
    case EAGAIN:
#endif
    case EWOULDBLOCK: return kSocketErrorWouldBlock;
    case EINPROGRESS: return kSocketErrorInProgress;
    case EALREADY: return kSocketErrorAlready;
    case ENOTSOCK:
    case EBADF: return kSocketErrorNotSocket;
    case EMSGSIZE: return kSocketErrorMessageSize;
    case EADDRINUSE: return kSocketErrorAddressInUse;
    case EADDRNOTAVAIL: return kSocketErrorAddressNotAvailable;
    case ENETDOWN: return kSocketErrorNetworkDown;
    case ENETUNREACH: return kSocketErrorNetworkUnreachable;
    case ECONNABORTED: return kSocketErrorConnectionAborted;
    case ECONNRESET:
    case EPIPE: return kSocketErrorConnectionReset;
    case ENOBUFS:
    case ENOMEM: return kSocketErrorNoBuffers;
    case EISCONN: return kSocketErrorIsConnected;
    case ENOTCONN: return kSocketErrorNotConnected;
    case ESHUTDOWN: return kSocketErrorShutdown;
    case ETIMEDOUT: return kSocketErrorTimedOut;
    case ECONNREFUSED: return kSocketErrorRefused;
    case EHOSTUNREACH: return kSocketErrorHostUnreachable;
    default: return kSocketErrorOther + e;
    }
}

int Fail(int e) {
    t_lastError = MapErrno(e);
    return t_lastError;
}

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address);
    return a;
}

// Milliseconds left of a bounded wait that began at `start`.
int RemainingMillis(std::chrono::steady_clock::time_point start, uint32_t timeoutMs) {
    // The steady clock ignores changes to the system time. With 500 ms allowed and 200 used this
    // yields 300; once the time is used up it yields 0, which makes poll return at once, rather
    // than a negative number, which poll takes as no limit.
    auto used = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (used >= static_cast<long long>(timeoutMs)) return 0;
    return static_cast<int>(timeoutMs - used);
}

SocketHandle MakeSocket(int type) {
    int s = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (s < 0) {
        Fail(errno);
        return kInvalidSocket;
    }
    return s;
}

}  // namespace

int LastSocketError() { return t_lastError; }

// TCP_NODELAY sends small writes at once rather than holding them back to be merged. The new
// socket is blocking until TcpConnectStart or the caller changes that.
SocketHandle TcpCreate() {
    SocketHandle s = MakeSocket(SOCK_STREAM);
    if (s != kInvalidSocket) {
        int one = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return s;
}

// Reads the flags first and changes only O_NONBLOCK, so the socket's other status flags survive.
bool SetNonBlocking(SocketHandle s, bool on) {
    int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0) {
        Fail(errno);
        return false;
    }
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (::fcntl(s, F_SETFL, flags) < 0) {
        Fail(errno);
        return false;
    }
    return true;
}

bool SetReuseAddress(SocketHandle s, bool on) {
    int v = on ? 1 : 0;
    if (::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &v, sizeof v) < 0) {
        Fail(errno);
        return false;
    }
    return true;
}

// Begins a connection without waiting for it, and may be called again on the same socket to ask
// how it stands: EALREADY means the attempt still runs, EISCONN that it succeeded. Judge by the
// result and not by the error, since Connected can come with kSocketErrorIsConnected.
ConnectResult TcpConnectStart(SocketHandle s, uint32_t address, uint16_t port, int* error) {
    int err = kSocketErrorNone;
    ConnectResult result = ConnectResult::Failed;
    if (!SetNonBlocking(s, true)) {
        err = t_lastError;
    } else {
        sockaddr_in a = MakeAddress(address, port);
        if (::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
            result = ConnectResult::Connected;
        } else if (errno == EINPROGRESS || errno == EINTR) {
            // An interrupted connect carries on in the background, so EINTR is treated like
            // EINPROGRESS and not retried.
            result = ConnectResult::InProgress;
            err = kSocketErrorWouldBlock;
        } else if (errno == EISCONN) {
            result = ConnectResult::Connected;
            err = kSocketErrorIsConnected;
        } else if (errno == EALREADY) {
            result = ConnectResult::InProgress;
            err = kSocketErrorAlready;
        } else {
            err = Fail(errno);
        }
    }
    if (error) *error = err;
    return result;
}

// Waits for an attempt begun by TcpConnectStart. A socket turns writable when the attempt ends,
// well or badly, so SO_ERROR must then be read to tell the two apart. After a timeout the socket
// stays open, and closing it is up to the caller.
bool TcpConnectFinish(SocketHandle s, uint32_t timeoutMs, int* error) {
    auto start = std::chrono::steady_clock::now();
    int err = kSocketErrorTimedOut;
    bool connected = false;
    for (;;) {
        pollfd p{s, POLLOUT, 0};
        int r = ::poll(&p, 1, RemainingMillis(start, timeoutMs));
        if (r < 0) {
            // The remaining time is worked out anew, so signals do not stretch the wait.
            if (errno == EINTR) continue;
            err = Fail(errno);
            break;
        }
        if (r == 0) break;  // the bounded wait ran out
        int soError = 0;
        socklen_t len = sizeof soError;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &soError, &len) < 0) {
            err = Fail(errno);
        } else if (soError != 0) {
            err = Fail(soError);
        } else {
            err = kSocketErrorNone;
            connected = true;
        }
        break;
    }
    if (!connected) t_lastError = err;
    if (error) *error = err;
    return connected;
}

bool TcpConnect(SocketHandle s, uint32_t address, uint16_t port, uint32_t timeoutMs, int* error) {
    int err = kSocketErrorNone;
    switch (TcpConnectStart(s, address, port, &err)) {
    case ConnectResult::Connected:
        if (error) *error = kSocketErrorNone;
        return true;
    case ConnectResult::InProgress: return TcpConnectFinish(s, timeoutMs, error);
    case ConnectResult::Failed: break;
    }
    if (error) *error = err;
    return false;
}

// Port 0 lets the system choose one, which boundPort then reports. SO_REUSEADDR lets a restarted
// server bind again while old connections on the port linger in TIME_WAIT.
SocketHandle TcpListen(uint32_t address, uint16_t port, uint16_t* boundPort) {
    SocketHandle s = MakeSocket(SOCK_STREAM);
    if (s == kInvalidSocket) return s;
    SetReuseAddress(s, true);
    sockaddr_in a = MakeAddress(address, port);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) < 0 || ::listen(s, 8) < 0) {
        Fail(errno);
        ::close(s);
        return kInvalidSocket;
    }
    if (boundPort) {
        sockaddr_in b;
        socklen_t len = sizeof b;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&b), &len);
        *boundPort = ntohs(b.sin_port);
    }
    // A connection can vanish between poll and accept; a non-blocking listener then returns an
    // error where a blocking one would hang.
    SetNonBlocking(s, true);
    return s;
}

SocketHandle TcpAccept(SocketHandle listener, uint32_t timeoutMs) {
    PollState st = SocketPoll(listener, false, timeoutMs);
    // A wait that runs out also ends here, and leaves the last error unchanged.
    if (!st.ok || !st.readable) return kInvalidSocket;
    int s = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (s < 0) {
        Fail(errno);
        return kInvalidSocket;
    }
    int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return s;
}

// May send less than n, so the caller has to advance by bytes and send the rest. MSG_NOSIGNAL
// turns the SIGPIPE of a closed connection, which by default ends the process, into an EPIPE
// error.
IoResult SocketSend(SocketHandle s, const void* data, size_t n) {
    IoResult r;
    if (n == 0) return r;
    ssize_t sent = ::send(s, data, n, MSG_NOSIGNAL);
    if (sent >= 0) {
        r.bytes = static_cast<size_t>(sent);
        return r;
    }
    r.error = Fail(errno);
    r.status = r.error == kSocketErrorWouldBlock ? IoStatus::WouldBlock : IoStatus::Error;
    return r;
}

IoResult SocketReceive(SocketHandle s, void* buffer, size_t n) {
    IoResult r;
    // A zero-length receive would return 0 and be taken for the peer's close, so it is answered
    // without a call.
    if (n == 0) return r;
    ssize_t got = ::recv(s, buffer, n, 0);
    if (got > 0) {
        r.bytes = static_cast<size_t>(got);
        return r;
    }
    if (got == 0) {
        r.status = IoStatus::Closed;
        return r;
    }
    r.error = Fail(errno);
    r.status = r.error == kSocketErrorWouldBlock ? IoStatus::WouldBlock : IoStatus::Error;
    return r;
}

void SocketClose(SocketHandle s) {
    if (s != kInvalidSocket) ::close(s);
}

// ok tells that the poll itself worked, not that anything happened: after a timeout it is true
// with the other three flags false. A closed descriptor comes back as POLLNVAL from a successful
// poll and is reported as EBADF.
PollState SocketPoll(SocketHandle s, bool wantWrite, uint32_t timeoutMs) {
    PollState st;
    if (s < 0) {
        t_lastError = kSocketErrorNotSocket;
        return st;
    }
    pollfd p{s, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
    int r;
    do {
        r = ::poll(&p, 1, static_cast<int>(timeoutMs));
    } while (r < 0 && errno == EINTR);
    if (r < 0 || (p.revents & POLLNVAL)) {
        Fail(r < 0 ? errno : EBADF);
        return st;
    }
    st.ok = true;
    // A hang-up reads as readable so the receive finds the orderly close (0 bytes) first.
    st.readable = (p.revents & (POLLIN | POLLHUP)) != 0;
    st.writable = (p.revents & POLLOUT) != 0;
    st.exception = (p.revents & POLLERR) != 0;
    return st;
}

SocketHandle UdpCreate() {
    SocketHandle s = MakeSocket(SOCK_DGRAM);
    if (s != kInvalidSocket) SetNonBlocking(s, true);
    return s;
}

bool UdpBind(SocketHandle s, uint32_t address, uint16_t port, uint16_t* boundPort) {
    sockaddr_in a = MakeAddress(address, port);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) < 0) {
        Fail(errno);
        return false;
    }
    if (boundPort) {
        sockaddr_in b;
        socklen_t len = sizeof b;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&b), &len);
        *boundPort = ntohs(b.sin_port);
    }
    return true;
}

// Unlike in SocketSend, a length of 0 goes to the system, since an empty datagram is a valid
// message.
IoResult UdpSendTo(SocketHandle s, uint32_t address, uint16_t port, const void* data, size_t n) {
    IoResult r;
    sockaddr_in a = MakeAddress(address, port);
    ssize_t sent = ::sendto(s, data, n, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    if (sent >= 0) {
        r.bytes = static_cast<size_t>(sent);
        return r;
    }
    r.error = Fail(errno);
    r.status = r.error == kSocketErrorWouldBlock ? IoStatus::WouldBlock : IoStatus::Error;
    return r;
}

IoResult UdpReceiveFrom(SocketHandle s, void* buffer, size_t n, uint32_t* address, uint16_t* port) {
    IoResult r;
    sockaddr_in a;
    socklen_t len = sizeof a;
    ssize_t got = ::recvfrom(s, buffer, n, 0, reinterpret_cast<sockaddr*>(&a), &len);
    // Zero bytes means an empty datagram, not a close, because UDP has no connection to end. A
    // datagram longer than n is cut and its rest lost.
    if (got >= 0) {
        r.bytes = static_cast<size_t>(got);
        if (address) *address = ntohl(a.sin_addr.s_addr);
        if (port) *port = ntohs(a.sin_port);
        return r;
    }
    r.error = Fail(errno);
    r.status = r.error == kSocketErrorWouldBlock ? IoStatus::WouldBlock : IoStatus::Error;
    return r;
}

// Gives the first IPv4 address in host byte order, or 0 when there is none. A dotted address is
// parsed directly, without a call to getaddrinfo.
uint32_t HostLookup(const char* name) {
    if (!name || !*name) return 0;
    in_addr direct;
    if (::inet_pton(AF_INET, name, &direct) == 1) return ntohl(direct.s_addr);
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &list) != 0 || !list) return 0;
    uint32_t result = 0;
    for (addrinfo* i = list; i; i = i->ai_next) {
        if (i->ai_family == AF_INET && i->ai_addr) {
            result = ntohl(reinterpret_cast<const sockaddr_in*>(i->ai_addr)->sin_addr.s_addr);
            break;
        }
    }
    ::freeaddrinfo(list);
    return result;
}

namespace {
HostResolver g_resolver = nullptr;
}

void SetHostResolver(HostResolver resolver) { g_resolver = resolver; }

std::vector<uint32_t> HostLookupAll(const char* name) {
    if (!name || !*name) return {};
    // A resolver that is set answers for dotted addresses too, and its list is returned as it is.
    if (g_resolver) return g_resolver(name);
    in_addr direct;
    if (::inet_pton(AF_INET, name, &direct) == 1) return {ntohl(direct.s_addr)};
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &list) != 0 || !list) return {};
    std::vector<uint32_t> out;
    for (addrinfo* i = list; i; i = i->ai_next) {
        if (i->ai_family != AF_INET || !i->ai_addr) continue;
        const uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(i->ai_addr)->sin_addr.s_addr);
        // Keeps the first of equal addresses, so the order getaddrinfo gave survives.
        if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
    }
    ::freeaddrinfo(list);
    return out;
}

uint32_t LocalAddress() {
    char host[256];
    if (::gethostname(host, sizeof host) != 0) return 0;
    // A name cut to fit the buffer may come back without its terminating zero.
    host[sizeof host - 1] = '\0';
    return HostLookup(host);
}

}  // namespace qxp

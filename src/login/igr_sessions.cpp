#include "login/igr_sessions.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/qx_report.h"
#include "net/client_builders.h"
#include "net/game_sock.h"
#include "net/packet_buffer.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "platform/sockets.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kIdKey = "noid";
constexpr const char* kUrlKey = "nourl";
constexpr size_t kMaxBody = 2047;
// Longest interval honoured (a day): the tick difference stays far from its wrap.
constexpr uint32_t kMaxIntervalSeconds = 86400;
constexpr auto kPollSlice = std::chrono::milliseconds(100);
constexpr size_t kMaxStatusLine = 512;

// One session: the record's values are written before its thread starts and only read later;
// the mutex guards the flags. Shared between the list and the thread, so whichever lets go
// last frees it.
struct CIGRSession {
    explicit CIGRSession(const IGRSessionRecord& r) : record(r) {}
    const IGRSessionRecord record;
    std::mutex mutex;
    std::condition_variable wake;  // the stop flag was set
    uint32_t lastSuccess = 0;
    bool startResult = false;
    bool stop = false;
    bool finished = false;
    uint32_t requests = 0;  // finished requests
};

// The session list. Made once and never destroyed: a thread still sending when the process
// ends must not find it gone.
struct SessionList {
    std::mutex mutex;
    std::condition_variable changed;  // a session finished or left the list
    std::list<std::shared_ptr<CIGRSession>> sessions;
    int32_t threads = 0;
    bool created = false;
};

SessionList& List() {
    static SessionList* list = new SessionList;
    return *list;
}

// The mode: main thread only.
struct Mode {
    bool enabled = false;
    bool fromStore = false;  // the store held "noid" at start-up; nothing else turns it on
    std::string id;
    std::string url;
};
Mode g_mode;

void SetStop(CIGRSession& s) {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.stop = true;
    s.wake.notify_all();
}

void StopEveryListed(SessionList& list) {
    for (const std::shared_ptr<CIGRSession>& s : list.sessions) SetStop(*s);
}

// One request, sent without any lock held; `finishedAt` is the tick it ended at, taken together
// with the count so an observer that sees the count also sees the time.
bool Send(CIGRSession& s, const char* command, uint32_t& finishedAt) {
    const std::string body = IGRPingRequest(command, s.record);
    const bool accepted = SendPingMessage(s.record.host.c_str(), static_cast<int32_t>(s.record.port),
                                          s.record.path.c_str(), body.c_str(), static_cast<int32_t>(body.size()));
    std::lock_guard<std::mutex> lock(s.mutex);
    finishedAt = qxp::TickCount();
    ++s.requests;
    return accepted;
}

// Waits until `interval` ms have passed since `since` on the program's clock; false when the
// session was told to stop first. The stop flag is looked at every 100 ms.
bool WaitDue(CIGRSession& s, uint32_t since, uint32_t interval) {
    std::unique_lock<std::mutex> lock(s.mutex);
    while (!s.stop) {
        if (qxp::TickElapsed(qxp::TickCount(), since) >= interval) return true;
        s.wake.wait_for(lock, kPollSlice);
    }
    return false;
}

bool Stopped(CIGRSession& s) {
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.stop;
}

// The thread holds its own share of the session for as long as it runs.
void CIGRSessionThread(std::shared_ptr<CIGRSession> s) {  // NOLINT(performance-unnecessary-value-param)
    // A refused request is retried after the interval too (at least a second), never at once.
    const uint32_t interval = std::clamp<uint32_t>(s->record.interval, 1, kMaxIntervalSeconds) * 1000;
    bool accepted = false;
    uint32_t lastAttempt = qxp::TickCount();
    for (bool first = true; !Stopped(*s); first = false) {
        if (!first && !WaitDue(*s, lastAttempt, interval)) break;
        accepted = Send(*s, "IGRSTARTGAME", lastAttempt);
        if (accepted) break;
    }
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->startResult = accepted;
        if (accepted) s->lastSuccess = lastAttempt;
    }
    if (accepted) {
        while (WaitDue(*s, lastAttempt, interval)) {
            const bool ok = Send(*s, "IGRHEARTBEAT", lastAttempt);
            if (ok) {
                std::lock_guard<std::mutex> lock(s->mutex);
                s->lastSuccess = lastAttempt;
            }
        }
    }
    uint32_t endedAt = 0;
    Send(*s, "IGRENDGAME", endedAt);
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->finished = true;
    }
    SessionList& list = List();
    {
        std::lock_guard<std::mutex> lock(list.mutex);
        list.sessions.remove(s);
        --list.threads;
    }
    list.changed.notify_all();
}

// Reads one store value for the mode: nothing when absent; a value at the store's full length
// may have been cut, so it is refused (and reported) rather than used.
std::optional<std::string> ReadStoreValue(const char* key, bool& tooLong) {
    std::optional<std::string> v = qxp::SettingsStore::Get(key);
    if (v && v->size() > kIGRMaxStoredLength) {
        QXReport::error("QXIGR::GetRegKey: the stored '%s' is too long; the game-room mode stays off.\n", key);
        tooLong = true;
        return std::nullopt;
    }
    return v;
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string UrlEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (IsUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

int32_t MillisLeft(SteadyClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int32_t>(left) : 0;
}

}  // namespace

void CreateIGRMutex() {
    SessionList& list = List();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.created = true;
}

bool ReadIGRRegistry() {
    bool tooLong = false;
    const std::optional<std::string> id = ReadStoreValue(kIdKey, tooLong);
    const std::optional<std::string> url = ReadStoreValue(kUrlKey, tooLong);
    if (tooLong) {
        g_mode = Mode{};
        return false;
    }
    if (id) {
        g_mode.id = *id;
        g_mode.enabled = true;
        g_mode.fromStore = true;
        QXReport::print("QXIGR: IGR Regkey found.  IGR enabled\n");
    }
    if (url) g_mode.url = *url;
    return id.has_value() && url.has_value();
}

bool IsIGREnabled() { return g_mode.enabled; }
const std::string& StoredIGRId() { return g_mode.id; }
const std::string& IGRPageAddress() { return g_mode.url; }

void SendAccountLogin(CGameSock* sock, const char* account, const char* password, uint8_t key) {
    if (!sock) return;
    PacketBuffer msg;
    if (IsIGREnabled()) {
        std::array<uint8_t, kIGRIdLength> room{};
        std::memcpy(room.data(), g_mode.id.data(), std::min(room.size(), g_mode.id.size()));
        BuildIGRAccountLogin(msg, account ? account : "", password ? password : "", key, room);
        sock->SendPacket(msg);
        QXReport::print("QXIGR: Sent IGR account login req.\n");
        return;
    }
    BuildAccountLogin(msg, account ? account : "", password ? password : "", key);
    sock->SendPacket(msg);
    QXReport::print("QXIGR: Sent non-IGR account login req.\n");
}

void SetIGRId(const IGRSessionRecord& record) {
    // Only a client installed in a game room reports sessions; a server cannot make it one.
    if (!g_mode.fromStore) {
        QXReport::warning("QXIGR: a session record arrived outside the game-room mode; ignored.\n");
        return;
    }
    if (record.igrId != g_mode.id && !record.igrId.empty() && IsUsableIGRText(record.igrId)) {
        if (qxp::SettingsStore::Set(kIdKey, record.igrId))
            g_mode.id = record.igrId;
        else
            QXReport::warning("QXIGR: the room identifier could not be stored; the old one is kept.\n");
    }
    StartIGRSession(record);
}

bool StartIGRSession(const IGRSessionRecord& record) {
    if (!g_mode.fromStore) return false;
    if (!IsUsableIGRText(record.host) || !IsUsableIGRText(record.path) || record.port < 1 || record.port > 65535) {
        QXReport::warning("QXIGR: the session record names no usable service address; no session started.\n");
        return false;
    }
    g_mode.enabled = true;
    auto session = std::make_shared<CIGRSession>(record);
    SessionList& list = List();
    {
        std::lock_guard<std::mutex> lock(list.mutex);
        StopEveryListed(list);
        list.sessions.push_back(session);
        ++list.threads;
    }
    std::thread(CIGRSessionThread, session).detach();
    return true;
}

void StopAllIGRSessions() {
    SessionList& list = List();
    std::lock_guard<std::mutex> lock(list.mutex);
    if (!list.created) return;
    StopEveryListed(list);
}

void StopIGRSessionsAndWait() {
    SessionList& list = List();
    std::unique_lock<std::mutex> lock(list.mutex);
    if (!list.created) return;
    StopEveryListed(list);
    // The end messages go over the network: this waits in real time, whatever the game clock.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(kIGRQuitWaitMs);
    auto allDone = [&] {
        for (const std::shared_ptr<CIGRSession>& s : list.sessions) {
            std::lock_guard<std::mutex> sessionLock(s->mutex);
            if (s->stop && !s->finished) return false;
        }
        return true;
    };
    while (!allDone() && SteadyClock::now() < deadline) list.changed.wait_for(lock, kPollSlice);
}

std::string IGRPingRequest(std::string_view command, const IGRSessionRecord& record) {
    std::string body = "command=" + UrlEncode(command) + "&username=" + UrlEncode(record.userName) +
                       "&igrID=" + UrlEncode(record.igrId) + "&contextID=" + UrlEncode(record.contextId) +
                       "&serviceID=" + std::to_string(record.serviceId);
    if (body.size() > kMaxBody) body.resize(kMaxBody);
    return body;
}

bool IsUsableIGRText(std::string_view text) {
    if (text.empty() || text.size() > kIGRHostLength) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

bool SendPingMessage(const char* host, int32_t port, const char* path, const char* body, int32_t length) {
    if (!host || !path || length < 0 || (length > 0 && !body) || port < 1 || port > 65535) return false;
    if (!IsUsableIGRText(host) || !IsUsableIGRText(path)) return false;
    const uint32_t address = qxp::HostLookup(host);
    if (address == 0) return false;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(kIGRRequestTimeoutMs);
    const qxp::SocketHandle s = qxp::TcpCreate();
    if (s == qxp::kInvalidSocket) return false;
    int error = 0;
    bool ok = qxp::TcpConnect(s, address, static_cast<uint16_t>(port), kIGRRequestTimeoutMs, &error);
    std::string request;
    if (ok) {
        request = std::string("POST ") + (path[0] == '/' ? "" : "/") + path + " HTTP/1.0\r\nHost: " + host +
                  "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(length) +
                  "\r\nConnection: close\r\n\r\n";
        request.append(body ? body : "", static_cast<size_t>(length));
    }
    size_t sent = 0;
    while (ok && sent < request.size()) {
        const int32_t left = MillisLeft(deadline);
        if (left == 0) {
            ok = false;
            break;
        }
        if (!qxp::SocketPoll(s, true, static_cast<uint32_t>(std::min(left, 100))).writable) continue;
        const qxp::IoResult r = qxp::SocketSend(s, request.data() + sent, request.size() - sent);
        if (r.status == qxp::IoStatus::Ok)
            sent += r.bytes;
        else if (r.status != qxp::IoStatus::WouldBlock)
            ok = false;
    }
    // The status line is all the answer that counts.
    std::string answer;
    while (ok && answer.find("\r\n") == std::string::npos && answer.size() < kMaxStatusLine) {
        const int32_t left = MillisLeft(deadline);
        if (left == 0) {
            ok = false;
            break;
        }
        if (!qxp::SocketPoll(s, false, static_cast<uint32_t>(std::min(left, 100))).readable) continue;
        char buffer[256];
        const qxp::IoResult r = qxp::SocketReceive(s, buffer, std::min(sizeof buffer, kMaxStatusLine - answer.size()));
        if (r.status == qxp::IoStatus::Ok)
            answer.append(buffer, r.bytes);
        else if (r.status != qxp::IoStatus::WouldBlock)
            break;  // closed: judge what arrived
    }
    qxp::SocketClose(s);
    if (!ok) return false;
    // "HTTP/1.x NNN ..."
    if (answer.compare(0, 5, "HTTP/") != 0) return false;
    const size_t space = answer.find(' ');
    if (space == std::string::npos || space + 3 >= answer.size()) return false;
    const char* code = answer.c_str() + space + 1;
    return code[0] == '2' && code[1] >= '0' && code[1] <= '9' && code[2] >= '0' && code[2] <= '9';
}

size_t IGRSessionCount() {
    SessionList& list = List();
    std::lock_guard<std::mutex> lock(list.mutex);
    return list.sessions.size();
}

uint32_t IGRNewestRequestCount() {
    SessionList& list = List();
    std::lock_guard<std::mutex> lock(list.mutex);
    if (list.sessions.empty()) return 0;
    CIGRSession& s = *list.sessions.back();
    std::lock_guard<std::mutex> sessionLock(s.mutex);
    return s.requests;
}

void ResetIGRForTests() {
    SessionList& list = List();
    std::unique_lock<std::mutex> lock(list.mutex);
    StopEveryListed(list);
    const auto deadline = SteadyClock::now() + std::chrono::seconds(30);
    while (list.threads > 0 && SteadyClock::now() < deadline) list.changed.wait_for(lock, kPollSlice);
    lock.unlock();
    g_mode = Mode{};
}

void SetIGRModeForTests(const std::string& igrId) {
    g_mode.id = igrId;
    g_mode.enabled = true;
    g_mode.fromStore = true;
}

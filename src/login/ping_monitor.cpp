#include "login/ping_monitor.h"

#include <chrono>
#include <mutex>

#include "core/running_managers.h"
#include "platform/clock.h"
#include "platform/thread_priority.h"

namespace {

// The singleton and the options belong to the main thread; the monitor's thread is handed its
// monitor and never reads these.
CPingMonitor* g_monitor = nullptr;
PingMonitorOptions g_options;

constexpr size_t kMinEchoSize = 7;  // the index and the send time must be there

uint32_t ReadLE32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

void SetPingMonitorOptions(const PingMonitorOptions& options) { g_options = options; }
PingMonitorOptions GetPingMonitorOptions() { return g_options; }

std::array<uint8_t, kPingProbeSize> MakePingProbe(uint8_t index, uint32_t sendTime) {
    std::array<uint8_t, kPingProbeSize> p{};
    p[0] = static_cast<uint8_t>(kPingPort >> 8);
    p[1] = static_cast<uint8_t>(kPingPort & 0xFF);
    p[2] = index;
    for (int i = 0; i < 4; ++i) p[3 + i] = static_cast<uint8_t>(sendTime >> (8 * i));
    return p;
}

CPingMonitor::CPingMonitor(const PingMonitorOptions& options) : options_(options) {}

CPingMonitor::~CPingMonitor() {
    ClearCallback();
    StopThread();
    qxp::CriticalSectionLock hold(lock_);
    CloseSocket();
    count_.store(0, std::memory_order_release);
    for (auto& t : targets_) t.reset();
}

int32_t CPingMonitor::AddTarget(uint32_t address) {
    qxp::CriticalSectionLock hold(lock_);
    const int32_t n = count_.load(std::memory_order_relaxed);
    if (n >= kMaxPingTargets) return -1;
    auto target = std::make_unique<PingTarget>();
    target->address = address;
    target->port = options_.probePort;
    target->lastSend = qxp::TickCount();
    targets_[n] = std::move(target);
    count_.store(n + 1, std::memory_order_release);
    return n + 1;
}

const PingTarget* CPingMonitor::GetTarget(int32_t index) const {
    if (index < 0 || index >= kMaxPingTargets || index >= Count()) return nullptr;
    return targets_[index].get();
}

void CPingMonitor::Poll() {
    qxp::CriticalSectionLock hold(lock_);
    if (socket_ == qxp::kInvalidSocket) OpenSocket();
    if (socket_ == qxp::kInvalidSocket) return;  // the next round tries again
    const uint32_t now = qxp::TickCount();
    SendProbes(now);
    const bool newFigures = ReadEchoes(now);
    Notify(now, newFigures);
}

void CPingMonitor::OpenSocket() {
    qxp::SocketHandle s = qxp::UdpCreate();
    if (s == qxp::kInvalidSocket) return;
    // The well-known port first, as servers may expect it; when another program (a second
    // client) holds it, any free port does: the echo goes back to whatever sent the probe.
    uint16_t bound = 0;
    bool ok = options_.localPort != 0 && qxp::UdpBind(s, 0, options_.localPort, &bound);
    if (!ok) ok = qxp::UdpBind(s, 0, 0, &bound);
    // Never block this thread in a receive, whatever the bind did.
    if (!ok || !qxp::SetNonBlocking(s, true)) {
        qxp::SocketClose(s);
        return;
    }
    socket_ = s;
    localPort_.store(bound, std::memory_order_release);
}

void CPingMonitor::CloseSocket() {
    if (socket_ != qxp::kInvalidSocket) qxp::SocketClose(socket_);
    socket_ = qxp::kInvalidSocket;
    localPort_.store(0, std::memory_order_release);
}

void CPingMonitor::SendProbes(uint32_t now) {
    const int32_t n = count_.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < n; ++i) {
        PingTarget& t = *targets_[i];
        if (qxp::TickElapsed(now, t.lastSend) <= kPingIntervalMs) continue;
        const auto probe = MakePingProbe(static_cast<uint8_t>(i), now);
        const qxp::IoResult r = qxp::UdpSendTo(socket_, t.address, t.port, probe.data(), probe.size());
        if (r.status == qxp::IoStatus::Ok && r.bytes > 0) {  // a failed send is retried next round
            t.lastSend = now;
            t.sent.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

bool CPingMonitor::ReadEchoes(uint32_t now) {
    bool any = false;
    const int32_t n = count_.load(std::memory_order_relaxed);
    for (;;) {
        uint8_t echo[kPingProbeSize];
        uint32_t from = 0;
        uint16_t fromPort = 0;
        const qxp::IoResult r = qxp::UdpReceiveFrom(socket_, echo, sizeof echo, &from, &fromPort);
        if (r.status != qxp::IoStatus::Ok) break;  // nothing more waiting, or an error
        if (r.bytes < kMinEchoSize) continue;
        const int32_t index = static_cast<int8_t>(echo[2]);
        if (index < 0 || index >= n || !targets_[index]) continue;
        PingTarget& t = *targets_[index];
        if (from != t.address || fromPort != t.port) continue;  // not the server we probed
        const uint32_t rtt = qxp::TickElapsed(now, ReadLE32(echo + 3));
        if (rtt < t.minimum.load(std::memory_order_relaxed)) t.minimum.store(rtt, std::memory_order_relaxed);
        if (rtt > t.maximum.load(std::memory_order_relaxed)) t.maximum.store(rtt, std::memory_order_relaxed);
        const uint32_t received = t.received.load(std::memory_order_relaxed) + 1;
        // The running mean in 64 bits: mean x count can pass 32 bits on a long-lived list.
        const uint64_t total = uint64_t{t.mean.load(std::memory_order_relaxed)} * (received - 1) + rtt;
        t.mean.store(static_cast<uint32_t>(total / received), std::memory_order_relaxed);
        t.received.store(received, std::memory_order_release);
        any = true;
    }
    return any;
}

void CPingMonitor::Notify(uint32_t now, bool newFigures) {
    const Callback callback = callback_.load(std::memory_order_acquire);
    if (!callback) return;
    const uint32_t since = qxp::TickElapsed(now, lastNotification_);
    if ((newFigures && since >= kPingNotifyMinMs) || (!newFigures && since > kPingIntervalMs)) {
        lastNotification_ = now;
        callback(0);
    }
}

bool CPingMonitor::StartThread() {
    if (thread_.joinable()) return false;
    stop_.store(false, std::memory_order_release);
    thread_ = std::thread([this] {
        // The figures only inform the server list; they must never slow the screen down. A
        // system that refuses leaves the thread as it is: its rounds are short and it pauses
        // between them.
        qxp::LowerThisThreadToIdle();
        while (!stop_.load(std::memory_order_acquire)) {
            Poll();
            // A real pause, never the injectable clock's sleep: this thread only paces itself.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    return true;
}

void CPingMonitor::StopThread() {
    stop_.store(true, std::memory_order_release);
    // A round never blocks (the socket is non-blocking), so the thread ends within a round.
    if (thread_.joinable()) thread_.join();
}

void StartPingMonitor() {
    StopPingMonitor();
    g_monitor = new CPingMonitor(g_options);
    if (g_options.rounds == PingMonitorOptions::Rounds::OwnThread) g_monitor->StartThread();
    RunningManagers::Mark("PingMonitor");
}

void StopPingMonitor() {
    CPingMonitor* monitor = g_monitor;
    if (!monitor) return;
    g_monitor = nullptr;
    delete monitor;  // the destructor waits for the thread before freeing anything
    RunningManagers::Unmark("PingMonitor");
}

CPingMonitor* GetPingMonitor() { return g_monitor; }

// The UDP ping monitor: while the server list is shown it measures the round-trip time and the
// loss to each listed game server. Every 5000 ms it sends a 40-byte probe to each target's probe
// port; the server sends the datagram back; the echo is matched by the target index and the send
// time written in it. The monitor runs its rounds on a thread of its own (or, in tests, from the
// caller through Poll) and calls one callback when there are new figures worth redrawing.
//
// An echo counts only when it comes from the address and port that was probed: a datagram from
// anyone else that happens to carry a valid index is dropped.
//
// The monitor is a process-wide singleton (StartPingMonitor, StopPingMonitor, GetPingMonitor);
// the main thread owns it, and its thread has ended before its memory is freed.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/sockets.h"
#include "platform/sync.h"

inline constexpr int32_t kMaxPingTargets = 32;
inline constexpr uint16_t kPingPort = 12000;
inline constexpr uint32_t kPingIntervalMs = 5000;
inline constexpr uint32_t kPingNotifyMinMs = 500;
inline constexpr size_t kPingProbeSize = 40;
// The minimum time before the first echo is measured; `minimum` starts here.
inline constexpr uint32_t kPingInitialMinimum = 1000;

// One server being probed. The counters are written by the monitor's round and read by the main
// thread without the lock; a reader may see figures one echo old.
struct PingTarget {
    uint32_t address = 0;               // host order
    uint16_t port = 0;                  // the probe port
    std::atomic<uint32_t> sent{0};      // probes sent successfully
    std::atomic<uint32_t> received{0};  // echoes matched
    std::atomic<uint32_t> minimum{kPingInitialMinimum};
    std::atomic<uint32_t> maximum{0};
    std::atomic<uint32_t> mean{0};  // running mean of every echo
    uint32_t lastSend = 0;          // tick of the last probe (creation time at first)
};

// Where the probes go and how the monitor runs. The defaults are the protocol's; tests and the
// local test shard move the ports off the well-known one.
struct PingMonitorOptions {
    uint16_t probePort = kPingPort;  // the servers' echo port
    uint16_t localPort = kPingPort;  // bound first; a port of the system's choice when taken (0: always)
    enum class Rounds : uint8_t { OwnThread, CallerPolls } rounds = Rounds::OwnThread;
};
// The options StartPingMonitor uses from now on.
void SetPingMonitorOptions(const PingMonitorOptions& options);
PingMonitorOptions GetPingMonitorOptions();

// The 40-byte probe: 12000 big-endian, the target index, the send time little-endian, zeros.
std::array<uint8_t, kPingProbeSize> MakePingProbe(uint8_t index, uint32_t sendTime);

class CPingMonitor {
public:
    using Callback = void (*)(int32_t);

    explicit CPingMonitor(const PingMonitorOptions& options = {});
    // Stops the thread (waiting for it) before anything is freed.
    ~CPingMonitor();
    CPingMonitor(const CPingMonitor&) = delete;
    CPingMonitor& operator=(const CPingMonitor&) = delete;

    // Appends a target (address in host order); the new count, or -1 when 32 exist already.
    // The first probe leaves 5000 ms after this call.
    int32_t AddTarget(uint32_t address);
    // The target, or null when the index is not a current one.
    const PingTarget* GetTarget(int32_t index) const;
    int32_t Count() const { return count_.load(std::memory_order_acquire); }

    void SetCallback(Callback callback) { callback_.store(callback, std::memory_order_release); }
    void ClearCallback() { callback_.store(nullptr, std::memory_order_release); }

    // One round: open the socket when needed, send the probes that are due, read every waiting
    // echo, notify. Called by the monitor's thread, or by the caller in CallerPolls mode.
    void Poll();

    // The thread that runs the rounds (a 1 ms pause between them). Start is refused when one
    // runs; Stop asks it to end and waits until it has.
    bool StartThread();
    void StopThread();
    bool ThreadRunning() const { return thread_.joinable(); }

    // The local port the socket is bound to; 0 while none is.
    uint16_t LocalPort() const { return localPort_.load(std::memory_order_acquire); }

private:
    void OpenSocket();
    void SendProbes(uint32_t now);
    bool ReadEchoes(uint32_t now);
    void Notify(uint32_t now, bool newFigures);
    void CloseSocket();

    const PingMonitorOptions options_;
    std::atomic<Callback> callback_{nullptr};
    uint32_t lastNotification_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;

    mutable qxp::CriticalSection lock_;  // guards everything below
    qxp::SocketHandle socket_ = qxp::kInvalidSocket;
    std::atomic<uint16_t> localPort_{0};
    std::atomic<int32_t> count_{0};
    std::unique_ptr<PingTarget> targets_[kMaxPingTargets];
};

// Replaces any monitor with a fresh one (no targets, no callback) and, unless the options say
// the caller polls, starts its thread.
void StartPingMonitor();
// Stops and frees the monitor when one exists; its thread has ended before it is freed.
void StopPingMonitor();
CPingMonitor* GetPingMonitor();

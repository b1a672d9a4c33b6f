#include "login/ping_monitor.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/running_managers.h"
#include "support/fake_clock.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// A UDP socket on 127.0.0.1 standing in for a game server's echo port (or for a stranger).
class UdpPeer {
public:
    UdpPeer() {
        socket_ = qxp::UdpCreate();
        EXPECT_NE(socket_, qxp::kInvalidSocket);
        EXPECT_TRUE(qxp::UdpBind(socket_, kLoopback, 0, &port_));
    }
    ~UdpPeer() { qxp::SocketClose(socket_); }
    uint16_t port() const { return port_; }

    // Waits (bounded) for one datagram; false when none came.
    bool receive(std::vector<uint8_t>& bytes, uint16_t* fromPort = nullptr) {
        if (!qxp::SocketPoll(socket_, false, 2000).readable) return false;
        uint8_t buf[256];
        uint32_t from = 0;
        uint16_t port = 0;
        const qxp::IoResult r = qxp::UdpReceiveFrom(socket_, buf, sizeof buf, &from, &port);
        if (r.status != qxp::IoStatus::Ok) return false;
        bytes.assign(buf, buf + r.bytes);
        if (fromPort) *fromPort = port;
        return true;
    }
    bool nothingWaiting() { return !qxp::SocketPoll(socket_, false, 0).readable; }
    void send(uint16_t toPort, const std::vector<uint8_t>& bytes) {
        qxp::UdpSendTo(socket_, kLoopback, toPort, bytes.data(), bytes.size());
    }

private:
    qxp::SocketHandle socket_ = qxp::kInvalidSocket;
    uint16_t port_ = 0;
};

// A monitor whose rounds the test runs on a fake clock; probes go to the echo peer.
class PingMonitorTest : public ::testing::Test {
protected:
    PingMonitorTest() {
        PingMonitorOptions o;
        o.probePort = server_.port();
        o.localPort = 0;
        o.rounds = PingMonitorOptions::Rounds::CallerPolls;
        monitor_ = std::make_unique<CPingMonitor>(o);
    }

    // Runs one round after moving the clock on by `ms`.
    void round(uint32_t ms) {
        clock_.advance(ms);
        monitor_->Poll();
    }
    // Receives the probe the last round sent and returns it (fails the test when none came).
    std::vector<uint8_t> probe(uint16_t* fromPort = nullptr) {
        std::vector<uint8_t> p;
        EXPECT_TRUE(server_.receive(p, fromPort));
        return p;
    }
    // Sends `bytes` to the monitor from `peer` and runs rounds (without moving the clock) until
    // the target's received count moves or a bounded number of tries passed.
    void deliver(UdpPeer& peer, const std::vector<uint8_t>& bytes, int32_t target = 0, int tries = 200) {
        const PingTarget* t = monitor_->GetTarget(target);
        const uint32_t before = t ? t->received.load() : 0;
        peer.send(monitor_->LocalPort(), bytes);
        for (int i = 0; i < tries; ++i) {
            monitor_->Poll();
            if (t && t->received.load() != before) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // loopback delivery, not a timer
        }
    }

    qxtest::FakeClock clock_{100000};
    UdpPeer server_;
    std::unique_ptr<CPingMonitor> monitor_;
};

TEST(PingProbe, Layout) {
    const auto p = MakePingProbe(7, 0x11223344);
    EXPECT_EQ(p.size(), 40u);
    EXPECT_EQ(p[0], 0x2E);  // 12000 big-endian
    EXPECT_EQ(p[1], 0xE0);
    EXPECT_EQ(p[2], 7);
    EXPECT_EQ(p[3], 0x44);  // the send time little-endian
    EXPECT_EQ(p[6], 0x11);
    for (size_t i = 7; i < 40; ++i) EXPECT_EQ(p[i], 0) << i;
}

TEST_F(PingMonitorTest, AddTargetCountsUpAndRefusesThe33rd) {
    EXPECT_EQ(monitor_->GetTarget(0), nullptr);
    EXPECT_EQ(monitor_->AddTarget(kLoopback), 1);
    for (int32_t i = 2; i <= 32; ++i) EXPECT_EQ(monitor_->AddTarget(kLoopback + i), i);
    EXPECT_EQ(monitor_->AddTarget(kLoopback), -1);
    EXPECT_EQ(monitor_->Count(), 32);
    ASSERT_NE(monitor_->GetTarget(31), nullptr);
    EXPECT_EQ(monitor_->GetTarget(31)->address, kLoopback + 32);
    EXPECT_EQ(monitor_->GetTarget(0)->minimum.load(), 1000u);
    EXPECT_EQ(monitor_->GetTarget(32), nullptr);
    EXPECT_EQ(monitor_->GetTarget(-1), nullptr);
}

TEST_F(PingMonitorTest, FirstProbeFiveSecondsAfterAddingThenEveryFive) {
    monitor_->AddTarget(kLoopback);
    const PingTarget* t = monitor_->GetTarget(0);
    round(0);
    round(5000);  // exactly 5000 ms: not yet
    EXPECT_EQ(t->sent.load(), 0u);
    EXPECT_TRUE(server_.nothingWaiting());
    round(1);
    EXPECT_EQ(t->sent.load(), 1u);
    const auto p = probe();
    ASSERT_EQ(p.size(), 40u);
    EXPECT_EQ(p[2], 0);
    round(4000);
    EXPECT_EQ(t->sent.load(), 1u);
    round(1001);
    EXPECT_EQ(t->sent.load(), 2u);
    probe();
    EXPECT_EQ(t->received.load(), 0u);
}

TEST_F(PingMonitorTest, RoundTripMinimumMaximumMeanAndLoss) {
    monitor_->AddTarget(kLoopback);
    const PingTarget* t = monitor_->GetTarget(0);
    // Echoes after 20, 40 and 60 ms; the fourth probe is lost.
    for (uint32_t rtt : {20u, 40u, 60u}) {
        round(5001);
        const auto p = probe();
        clock_.advance(rtt);
        deliver(server_, p);
    }
    round(5001);
    probe();
    EXPECT_EQ(t->sent.load(), 4u);
    EXPECT_EQ(t->received.load(), 3u);
    EXPECT_EQ(t->minimum.load(), 20u);
    EXPECT_EQ(t->maximum.load(), 60u);
    EXPECT_EQ(t->mean.load(), 40u);
}

TEST_F(PingMonitorTest, TimesAcrossTheTickWrap) {
    clock_.setTick(0xFFFFFFFFu - 5000);
    monitor_->AddTarget(kLoopback);
    round(5001);  // the tick wraps past zero here
    const auto p = probe();
    clock_.advance(33);
    deliver(server_, p);
    EXPECT_EQ(monitor_->GetTarget(0)->mean.load(), 33u);
}

TEST_F(PingMonitorTest, OnlyEchoesFromTheProbedAddressAndPortCount) {
    monitor_->AddTarget(kLoopback);
    monitor_->AddTarget(kLoopback);
    const PingTarget* t0 = monitor_->GetTarget(0);
    round(5001);
    const auto p0 = probe();
    const auto p1 = probe();
    ASSERT_EQ(p1[2], 1);
    clock_.advance(10);

    UdpPeer stranger;
    deliver(stranger, p0, 0, 30);  // a valid echo, from a port that was not probed
    EXPECT_EQ(t0->received.load(), 0u);

    // From the probed port, malformed ones are dropped as well.
    auto withIndex = [&](int8_t index) {
        auto e = p0;
        e[2] = static_cast<uint8_t>(index);
        return e;
    };
    for (const auto& b : {withIndex(32), withIndex(-1), withIndex(2), std::vector<uint8_t>(p0.begin(), p0.begin() + 6),
                          std::vector<uint8_t>{}}) {
        deliver(server_, b, 0, 30);
    }
    EXPECT_EQ(t0->received.load(), 0u);
    EXPECT_EQ(monitor_->GetTarget(1)->received.load(), 0u);

    deliver(server_, p1, 1);
    EXPECT_EQ(monitor_->GetTarget(1)->received.load(), 1u);
    EXPECT_EQ(monitor_->GetTarget(1)->mean.load(), 10u);
    // A longer datagram is read as its first 40 bytes.
    auto longer = p0;
    longer.resize(100, 0xAB);
    deliver(server_, longer);
    EXPECT_EQ(t0->received.load(), 1u);
}

// Records the monitor's notifications.
std::vector<uint32_t> g_calls;
void Record(int32_t) { g_calls.push_back(qxp::TickCount()); }

TEST_F(PingMonitorTest, NotifiesAtMostEvery500msWithEchoesElseEveryFiveSeconds) {
    g_calls.clear();
    monitor_->SetCallback(&Record);
    monitor_->AddTarget(kLoopback);
    const uint32_t start = qxp::TickCount();
    // No echoes at all: the callback still runs about every 5 seconds.
    round(0);  // more than 5000 ms since the notification at 0
    ASSERT_EQ(g_calls.size(), 1u);
    round(5000);
    EXPECT_EQ(g_calls.size(), 1u);
    round(1);  // the probe leaves now as well
    EXPECT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1] - start, 5001u);

    // An echo 100 ms after the last notification waits; one at 500 ms is reported at once.
    const auto p = probe();
    clock_.advance(100);
    deliver(server_, p);
    EXPECT_EQ(g_calls.size(), 2u);
    clock_.advance(400);
    deliver(server_, p);
    EXPECT_EQ(g_calls.size(), 3u);

    monitor_->ClearCallback();
    round(6000);
    EXPECT_EQ(g_calls.size(), 3u);
}

TEST(PingMonitorThread, StartStopReplaceAndFree) {
    PingMonitorOptions o;
    o.probePort = 9;  // the discard port: nothing answers
    o.localPort = 0;
    SetPingMonitorOptions(o);
    EXPECT_EQ(GetPingMonitor(), nullptr);
    StartPingMonitor();
    CPingMonitor* first = GetPingMonitor();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->ThreadRunning());
    EXPECT_TRUE(RunningManagers::IsRunning("PingMonitor"));
    EXPECT_EQ(first->AddTarget(kLoopback), 1);
    // The thread opens the socket in its first round.
    for (int i = 0; i < 2000 && first->LocalPort() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_NE(first->LocalPort(), 0);

    StartPingMonitor();  // replaces the first (whose thread ends before it is freed)
    ASSERT_NE(GetPingMonitor(), nullptr);
    EXPECT_EQ(GetPingMonitor()->Count(), 0);
    StopPingMonitor();
    EXPECT_EQ(GetPingMonitor(), nullptr);
    EXPECT_FALSE(RunningManagers::IsRunning("PingMonitor"));
    StopPingMonitor();  // nothing to stop

    // Freed directly while its thread runs: the destructor stops the thread first.
    auto own = std::make_unique<CPingMonitor>(o);
    own->AddTarget(kLoopback);
    EXPECT_TRUE(own->StartThread());
    EXPECT_FALSE(own->StartThread());
    own.reset();
    SetPingMonitorOptions({});
}

// The threads of this process by their ids.
std::set<int> ThreadIds() {
    std::set<int> ids;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec))
        ids.insert(std::stoi(entry.path().filename().string()));
    return ids;
}

bool RunsAtIdlePriority(int tid) {
    return sched_getscheduler(tid) == SCHED_IDLE || getpriority(PRIO_PROCESS, static_cast<id_t>(tid)) == 19;
}

TEST(PingMonitorThread, TheRoundsRunWhenNothingElseWantsTheProcessor) {
    PingMonitorOptions o;
    o.probePort = 9;
    o.localPort = 0;
    SetPingMonitorOptions(o);
    if (RunsAtIdlePriority(static_cast<int>(getpid())))
        GTEST_SKIP() << "the whole test already runs at the lowest priority";
    const std::set<int> before = ThreadIds();
    StartPingMonitor();
    ASSERT_NE(GetPingMonitor(), nullptr);
    // The thread lowers itself as it starts.
    bool idle = false;
    for (int i = 0; i < 2000 && !idle; ++i) {
        for (int tid : ThreadIds())
            if (!before.count(tid) && RunsAtIdlePriority(tid)) idle = true;
        if (!idle) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(idle) << "no new thread of this process runs at the idle priority";
    EXPECT_FALSE(RunsAtIdlePriority(static_cast<int>(getpid()))) << "only the ping thread is lowered";
    StopPingMonitor();
    SetPingMonitorOptions({});
}

TEST(PingMonitorThread, ATakenPortFallsBackToAFreeOne) {
    UdpPeer holder;  // holds a port the monitor asks for
    PingMonitorOptions o;
    o.localPort = holder.port();
    o.rounds = PingMonitorOptions::Rounds::CallerPolls;
    CPingMonitor m(o);
    m.Poll();
    EXPECT_NE(m.LocalPort(), 0);
    EXPECT_NE(m.LocalPort(), holder.port());
}

}  // namespace

/*
 * Builds small server lists by hand and checks how they are sorted, turned into display rows, tied
 * to ping targets and searched for a preselected shard. A sort leaves the received list as it is
 * and records positions in it, so the same list has to be passed again when the order is read.
 * Ping figures come by a second path: ServerPingTargets maps a server's position to a target, and
 * the monitor holds that target's counters. Most tests own their monitor; the one that starts the
 * shared monitor must stop it and restore its options.
 */
#include "login/server_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "login/ping_monitor.h"
#include "support/fake_clock.h"

namespace {

// Marks the entry as present, which a plain ServerColumns{} with no name is not made to be; tests
// use that one as the nameless entry.
ServerColumns Server(uint16_t id, const char* name, uint8_t full = 0, int8_t zone = 0, uint8_t distance = 0) {
    ServerColumns s;
    s.present = true;
    s.id = id;
    s.name = name;
    s.percentFull = full;
    s.timeZone = zone;
    s.timeZoneDistance = distance;
    s.address = 0x7F000001;
    return s;
}

// Translates positions into ids: an order of 1, 2, 3, 0 over servers 1 to 4 reads 2, 3, 4, 1.
std::vector<uint16_t> IdsInOrder(const ServerListOrder& order, const std::vector<ServerColumns>& servers) {
    std::vector<uint16_t> ids;
    for (uint8_t e : order.Order()) ids.push_back(servers[e].id);
    return ids;
}

// A monitor the test fills with figures by hand (its rounds never run).
class Figures {
public:
    Figures() {
        PingMonitorOptions o;
        // With this setting no round runs unless Poll is called, so the figures set by hand stay
        // put.
        o.rounds = PingMonitorOptions::Rounds::CallerPolls;
        monitor = std::make_unique<CPingMonitor>(o);
    }
    // Gives server `server` a target with the figures given.
    void set(size_t server, uint32_t sent, uint32_t received, uint32_t mean) {
        // One less than AddTarget's result is the new target's index. Targets are numbered in the
        // order of these calls, not by server: setting servers 0 and 2 gives them targets 0 and 1.
        const int32_t t = monitor->AddTarget(0x7F000001) - 1;
        // The counters are the monitor's to write; the test stands in for its rounds.
        auto* target = const_cast<PingTarget*>(monitor->GetTarget(t));
        target->sent = sent;
        target->received = received;
        target->mean = mean;
        targets.Set(server, t);
    }
    std::unique_ptr<CPingMonitor> monitor;
    ServerPingTargets targets;
};

TEST(ServerListSort, ByLoadKeepsEqualKeysInReceivedOrder) {
    const std::vector<ServerColumns> s = {Server(1, "a", 80), Server(2, "b", 20), Server(3, "c", 20),
                                          Server(4, "d", 50)};
    ServerListOrder order;
    order.SortServersByLoad(s);
    // The loads are 80, 20, 20 and 50. Servers 2 and 3 tie at 20 and keep their received order,
    // then come 50 and 80.
    EXPECT_EQ(IdsInOrder(order, s), (std::vector<uint16_t>{2, 3, 4, 1}));
    // The marker points out the server this sort put first; a sort that has not run has none.
    EXPECT_EQ(order.Marker(ServerSort::Load), 2);
    EXPECT_EQ(order.Marker(ServerSort::TimeZone), ServerListOrder::kNoMarker);
}

TEST(ServerListSort, ByTimeZoneDistance) {
    const std::vector<ServerColumns> s = {Server(1, "a", 0, 5, 7), Server(2, "b", 0, -3, 1), Server(3, "c", 0, 0, 0),
                                          Server(4, "d", 0, 2, 1)};
    ServerListOrder order;
    order.SortServersByTimeZone(s);
    // The key is the distance, not the zone itself. Server 3 has distance 0, servers 2 and 4 tie
    // at 1, and server 1 has 7; sorting by the zone would have put server 2 with its -3 first.
    EXPECT_EQ(IdsInOrder(order, s), (std::vector<uint16_t>{3, 2, 4, 1}));
    EXPECT_EQ(order.Marker(ServerSort::TimeZone), 3);
}

TEST(ServerListSort, TimeZone50IsNeverMovedForward) {
    // Entry 0 has zone 50 and the best keys of every sort; entry 2 has zone 50 too.
    std::vector<ServerColumns> s = {Server(1, "a", 0, 50, 0), Server(2, "b", 90, 0, 9), Server(3, "c", 0, 50, 0),
                                    Server(4, "d", 10, 0, 3)};
    // Server 4 beats server 2 on each key: distance 3 against 9, load 10 against 90, ping 100
    // against 300. All three sorts must therefore give the same order.
    Figures f;
    f.set(0, 1, 1, 1);
    f.set(1, 1, 1, 300);
    f.set(2, 1, 1, 1);
    f.set(3, 1, 1, 100);
    for (ServerSort sort : {ServerSort::TimeZone, ServerSort::Load, ServerSort::Ping}) {
        // A new order for each sort, so none starts from the result of the one before.
        ServerListOrder order;
        switch (sort) {
        case ServerSort::TimeZone: order.SortServersByTimeZone(s); break;
        case ServerSort::Load: order.SortServersByLoad(s); break;
        case ServerSort::Ping: order.SortServersByPing(s, f.monitor.get(), f.targets); break;
        }
        const std::vector<uint16_t> ids = IdsInOrder(order, s);
        // The eligible two lead; the zone-50 entries only move back, in their order.
        EXPECT_EQ(ids, (std::vector<uint16_t>{4, 2, 1, 3})) << static_cast<int>(sort);
    }
}

TEST(ServerListSort, ByPingPutsSilentServersLastInTheirOrder) {
    const std::vector<ServerColumns> s = {Server(1, "silent1"), Server(2, "fast"), Server(3, "silent2"),
                                          Server(4, "slow"), Server(5, "untargeted")};
    Figures f;
    // Three probes without an answer and, below, no probe at all both count as silent. Their mean
    // of 0 must not be taken for the fastest ping.
    f.set(0, 3, 0, 0);
    f.set(1, 3, 3, 15);
    f.set(2, 0, 0, 0);
    f.set(3, 3, 2, 120);
    ServerListOrder order;
    order.SortServersByPing(s, f.monitor.get(), f.targets);
    // The untargeted server is never picked and stays behind.
    EXPECT_EQ(IdsInOrder(order, s), (std::vector<uint16_t>{2, 4, 1, 3, 5}));
    EXPECT_EQ(order.Marker(ServerSort::Ping), 2);

    // Without a monitor the order stays as received.
    ServerListOrder plain;
    plain.SortServersByPing(s, nullptr, f.targets);
    EXPECT_EQ(IdsInOrder(plain, s), (std::vector<uint16_t>{1, 2, 3, 4, 5}));
}

TEST(ServerListSort, MarkersOfEarlierSortsStay) {
    const std::vector<ServerColumns> s = {Server(1, "a", 50, 0, 0), Server(2, "b", 10, 0, 4)};
    ServerListOrder order;
    EXPECT_TRUE(order.Rows(s, nullptr, {}).empty());  // no rows before the first sort
    order.SortServersByTimeZone(s);
    order.SortServersByLoad(s);
    // The rows now follow the load, yet the time zone marker still names the winner of its own
    // sort.
    EXPECT_EQ(order.Marker(ServerSort::TimeZone), 1);
    EXPECT_EQ(order.Marker(ServerSort::Load), 2);
    EXPECT_EQ(IdsInOrder(order, s), (std::vector<uint16_t>{2, 1}));

    ServerListOrder empty;
    empty.SortServersByLoad({});
    // Sorting an empty list still counts as a sort, but there is no first server to mark.
    EXPECT_TRUE(empty.HasOrder());
    EXPECT_EQ(empty.Marker(ServerSort::Load), ServerListOrder::kNoMarker);
}

TEST(ServerListRows, FiguresAndTexts) {
    // Numbers are padded on the left to three places, and longer ones are not cut.
    EXPECT_EQ(PingText(40), " 40ms");
    EXPECT_EQ(PingText(5), "  5ms");
    EXPECT_EQ(PingText(1234), "1234ms");
    struct Case {
        uint32_t sent, received;
        const char* text;
    };
    // The loss is the unanswered share of the probes sent, rounded: 1 of 4 is 25, 2 of 3 is 67.
    // More answers than probes gives 0 instead of a wrapped unsigned difference, and no answers at
    // all gives a dash.
    for (const Case& c : {Case{4, 3, " 25%"}, Case{4, 4, "  0%"}, Case{4, 0, "-"}, Case{0, 0, "-"}, Case{3, 1, " 67%"},
                          Case{2, 3, "  0%"}})
        EXPECT_EQ(LossText(c.sent, c.received), c.text) << c.sent << "/" << c.received;
}

TEST(ServerListRows, RowsInDisplayOrderWithFiguresOfTheirOwnServer) {
    std::vector<ServerColumns> s = {Server(7, "first", 40), ServerColumns{}, Server(9, "third", 10)};
    Figures f;
    f.set(0, 4, 3, 40);
    f.set(2, 2, 2, 25);  // the nameless entry between them takes no target
    ServerListOrder order;
    order.SortServersByLoad(s);
    const std::vector<ServerRow> rows = order.Rows(s, f.monitor.get(), f.targets);
    ASSERT_EQ(rows.size(), 3u);
    // Load order: 10 %, then 40 %; the nameless entry is never picked and ends last.
    EXPECT_EQ(rows[0].name, "third");
    EXPECT_EQ(rows[0].ping, " 25ms");
    EXPECT_EQ(rows[0].loss, "  0%");
    EXPECT_EQ(rows[1].name, "first");
    // A row's server is the position in the received list, not on the screen, so "first" keeps 0
    // although it shows second.
    EXPECT_EQ(rows[1].server, 0u);
    EXPECT_EQ(rows[1].ping, " 40ms");
    EXPECT_EQ(rows[1].loss, " 25%");
    EXPECT_EQ(rows[2].id, 0);
    EXPECT_EQ(rows[2].server, 1u);
    EXPECT_EQ(rows[2].name, "");
    EXPECT_EQ(rows[2].ping, "-");
    EXPECT_EQ(rows[2].loss, "-");
    // Without the monitor every figure is "-".
    for (const ServerRow& r : order.Rows(s, nullptr, f.targets)) {
        EXPECT_EQ(r.ping, "-");
        EXPECT_EQ(r.loss, "-");
    }
}

TEST(ServerListPingTargets, EveryNamedServerHasItsOwnTarget) {
    qxtest::FakeClock clock;
    PingMonitorOptions o;
    o.rounds = PingMonitorOptions::Rounds::CallerPolls;
    SetPingMonitorOptions(o);
    std::vector<ServerColumns> s = {Server(1, "a"), ServerColumns{}, Server(3, "c")};
    // A different address lets the check below prove that target 1 belongs to the third server.
    s[2].address = 0x7F000003;
    ServerPingTargets targets;
    // Creates the shared monitor from the options set above, so those have to come first.
    targets.Start(s);
    ASSERT_NE(GetPingMonitor(), nullptr);
    EXPECT_EQ(targets.TargetOf(0), 0);
    // -1 stands for no target, both for a nameless entry and for a position past the end of the
    // list.
    EXPECT_EQ(targets.TargetOf(1), -1);
    EXPECT_EQ(targets.TargetOf(2), 1);
    EXPECT_EQ(targets.TargetOf(3), -1);
    EXPECT_EQ(GetPingMonitor()->GetTarget(1)->address, 0x7F000003u);

    // A 33rd named server keeps its row without a target.
    std::vector<ServerColumns> many(40, Server(1, "x"));
    // A second start numbers the targets from 0 again instead of adding to the earlier two.
    targets.Start(many);
    EXPECT_EQ(targets.TargetOf(31), 31);
    EXPECT_EQ(targets.TargetOf(32), -1);
    // The monitor and its options are shared by the whole process, so later tests must not find
    // them changed.
    StopPingMonitor();
    SetPingMonitorOptions({});
}

TEST(ServerListPreselection, LastServerOrTheFirstEntry) {
    const std::vector<ServerColumns> s = {Server(10, "Alpha"), Server(20, "Beta")};
    ServerPreselection p = PreselectServer(s, 20);
    EXPECT_EQ(p.id, 20);
    EXPECT_EQ(p.name, "Beta");
    EXPECT_TRUE(p.named);
    // No server has id 99, so the first entry is taken; -1 below ends the same way.
    p = PreselectServer(s, 99);
    EXPECT_EQ(p.id, 10);
    EXPECT_EQ(p.name, "Alpha");
    p = PreselectServer(s, -1);
    EXPECT_EQ(p.id, 10);

    // The first entry nameless and the last server unknown: nothing to name.
    const std::vector<ServerColumns> t = {ServerColumns{}, Server(20, "Beta")};
    p = PreselectServer(t, 5);
    EXPECT_EQ(p.id, 0);
    EXPECT_EQ(p.name, "");
    EXPECT_FALSE(p.named);
    p = PreselectServer({}, 5);
    EXPECT_FALSE(p.named);

    EXPECT_EQ(ServerNameOf(s, 20), "Beta");
    EXPECT_EQ(ServerNameOf(t, 0), "");
}

TEST(ServerListPreselection, TrimShardName) {
    EXPECT_EQ(TrimShardName("Alpha   "), "Alpha");
    // A name made only of blanks keeps its first character, so the result is one blank and not an
    // empty string.
    EXPECT_EQ(TrimShardName("   "), " ");
    EXPECT_EQ(TrimShardName(""), "");
    EXPECT_EQ(TrimShardName("A B "), "A B");
}

}  // namespace

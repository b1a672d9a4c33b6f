/*
 * Pushes received bytes through game sockets to the message handlers and checks what is passed on,
 * counted, answered and recorded. The fixture keeps a main and a second connection, each with a
 * record in the shared network state; while a message is handled, that state names the connection
 * it came from, which is how replies find their way. A second group closes connections and watches
 * the application hooks for a switch, a box or the end of the session. The last tests drive the
 * traffic counters, using a fake clock for the per-second history.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/app.h"
#include "net/client_builders.h"
#include "net/game_sock.h"
#include "support/net_test_support.h"
#include "support/fake_clock.h"
#include "support/report_capture.h"
#include "testshard/shard_wire.h"

namespace {

using nettest::Bytes;
using nettest::HandledLog;

class Dispatcher : public nettest::NetFixture {
protected:
    // The base SetUp goes first, since the connections are created in the network state it
    // prepares. Each socket gets its own record so that tests can tell them apart.
    void SetUp() override {
        NetFixture::SetUp();
        CreateGameConnection();
        main = Net().mainConnection;
        mainRecord = Net().connections.Add("Main", main);
        second = new CGameSock;
        secondRecord = Net().connections.Add("Second", second);
    }
    // The bytes come in by value, so the shared constant messages can be delivered again and again
    // unchanged. Injecting only queues them; ProcessReceived splits and dispatches.
    void Deliver(CGameSock* s, std::vector<uint8_t> wire) {
        s->InjectReceived(wire.data(), wire.size());
        s->ProcessReceived();
    }
    CGameSock* main = nullptr;
    CGameSock* second = nullptr;
    ShardConnection* mainRecord = nullptr;
    ShardConnection* secondRecord = nullptr;
};

const std::vector<uint8_t> kCharList = Bytes().u8(0xA9).u16(0).u8(0).u8(0).wireLength();
const std::vector<uint8_t> kWorldItem =
    Bytes().u8(0x1A).u16(0).u32(0x40000001).u16(0x0EED).u16(10).u16(10).u8(0).wireLength();

TEST_F(Dispatcher, SecondaryConnectionInTheGamePhasePassesOnlyItsWhitelist) {
    HandledLog::RegisterFor({0xA9, 0x1A});
    second->SetGamePhase(true);
    // Game phase data is compressed; deliver through the splitter's game-phase buffer.
    std::vector<uint8_t> z;
    // Both messages go into one buffer, the permitted one first, so the refused one arrives right
    // behind it in the same delivery.
    shardwire::HuffmanCompress(kCharList, z);
    shardwire::HuffmanCompress(kWorldItem, z);
    Deliver(second, z);
    ASSERT_EQ(HandledLog::Messages().size(), 1u);
    EXPECT_EQ(HandledLog::Messages()[0][0], 0xA9);
    EXPECT_EQ(second->messageStats[0].Get(0xA9).count, 1u);
    EXPECT_EQ(second->messageStats[0].Get(0x1A).count, 0u);  // not even counted

    // The same world item on the main connection reaches its handler.
    Deliver(main, kWorldItem);
    EXPECT_EQ(HandledLog::Messages().size(), 2u);
}

TEST_F(Dispatcher, WhitelistTable) {
    // The count over all 256 ids together with the check of these twelve proves that the list is
    // exact: one extra id would raise the count, one missing id would fail its own line.
    const uint8_t allowed[] = {0x0E, 0x1B, 0x33, 0x35, 0x73, 0x8C, 0xA9, 0xBD, 0xBE, 0xBF, 0xC3, 0xCB};
    int count = 0;
    for (int id = 0; id < 256; ++id) count += IsSecondaryConnectionMessage(static_cast<uint8_t>(id));
    EXPECT_EQ(count, 12);
    for (uint8_t id : allowed) EXPECT_TRUE(IsSecondaryConnectionMessage(id)) << int(id);
}

TEST_F(Dispatcher, SecondaryConnectionInTheLoginPhasePassesEverything) {
    HandledLog::RegisterFor({0x1A});
    Deliver(second, kWorldItem);
    EXPECT_EQ(HandledLog::Messages().size(), 1u);
}

TEST_F(Dispatcher, UnhandledIdIsCountedAndReportedOnce) {
    PacketManager::UnregisterHandler(0x1A);  // the world item handler stands for any unhandled id
    qxtest::ReportCapture reports;
    Deliver(main, kWorldItem);
    Deliver(main, kWorldItem);
    EXPECT_EQ(PacketManager::UnhandledCount(0x1A), 2u);
    EXPECT_EQ(main->messageStats[0].Get(0x1A).count, 2u);
    // The message is 14 bytes long, so two deliveries make 28.
    EXPECT_EQ(main->messageStats[0].Get(0x1A).bytes, 2u * kWorldItem.size());
    // Counting goes on with each message, but the report is made for the first one only.
    EXPECT_EQ(reports.count("PacketManager::HandlePacket: no handler for message 0x1A"), 1u);
}

TEST_F(Dispatcher, EveryEntryCarriesItsLengthRule) {
    EXPECT_EQ(PacketManager::GetEntry(0x1A).lengthRule, kVariableLengthMark);
    EXPECT_EQ(PacketManager::GetEntry(0x6E).lengthRule, 14);
    EXPECT_FALSE(PacketManager::RegisterHandler(0xE0, &HandledLog::Handler, "none"));
}

// A version request answered from its handler goes back on the connection that asked.
TEST_F(Dispatcher, RepliesGoToTheAskingConnection) {
    PacketManager::RegisterHandler(
        0xBD,
        [](const uint8_t*) {
            PacketBuffer answer;
            PacketBegin(answer, 0xBD);
            // The 4 takes in the closing zero of "1.0", so the answer is 1 + 2 + 4 = 7 bytes.
            PacketWriteBytes(answer, "1.0", 4);
            // No connection is named here; the reply goes to the one whose message is being
            // dispatched.
            SendReplyPacket(answer);
        },
        "version");
    Deliver(second, Bytes().u8(0xBD).u16(3).wireLength());
    EXPECT_EQ(second->sendLength(), 7u);
    EXPECT_EQ(main->sendLength(), 0u);
    Deliver(main, Bytes().u8(0xBD).u16(3).wireLength());
    EXPECT_EQ(main->sendLength(), 7u);
    // The pointer has to be cleared after each dispatch, or a later reply could go to a connection
    // that is not asking.
    EXPECT_EQ(Net().dispatching, nullptr);
}

TEST_F(Dispatcher, CurrentRecordIsTheDeliveringConnection) {
    // Being static, it can be set from a lambda that captures nothing.
    static ShardConnection* seen = nullptr;
    PacketManager::RegisterHandler(
        0x6E, [](const uint8_t*) { seen = Net().current; }, "current");
    // The id and 13 zeros give the 14 bytes that the length rule of 0x6E asks for.
    Deliver(second, Bytes().u8(0x6E).zeros(13));
    EXPECT_EQ(seen, secondRecord);
}

TEST_F(Dispatcher, HoldRequestSetsTheHoldFlag) {
    Deliver(main, {0x33, 0x01});
    EXPECT_TRUE(main->grouped().hold);
}

// The counts are static and so outlive each test; the fixture below resets them.
struct CloseLog {
    static inline int clears = 0;
    static inline int boxes = 0;
    static inline int losses = 0;
    static inline ShardConnection* switchedTo = nullptr;
};

// Records the calls that closing a connection makes. SwitchShard also moves mainConnection, as the
// tests go on to check, and WaitingBoxOpen reports true once a box was opened, which keeps a
// second loss from opening another.
class CloseHooks : public nettest::TestAppHooks {
public:
    void ClearWorld() override { ++CloseLog::clears; }
    void SwitchShard(ShardConnection* r) override {
        CloseLog::switchedTo = r;
        Net().mainConnection = r->connection;
    }
    void OpenConnectionLostBox() override { ++CloseLog::boxes; }
    bool WaitingBoxOpen() override { return CloseLog::boxes > 0; }
    void ConnectionLost() override { ++CloseLog::losses; }
};

class ConnectionClose : public Dispatcher {
protected:
    void SetUp() override {
        Dispatcher::SetUp();
        CloseLog::clears = CloseLog::boxes = CloseLog::losses = 0;
        CloseLog::switchedTo = nullptr;
        // A case may set the quit flag so its unconnected sockets are not reported closed.
        CApp::session().quitPending = false;
    }
    CloseHooks hooks;
    qxtest::FakeClock clock;
};

TEST_F(ConnectionClose, LosingTheMainConnectionSwitchesToAnotherShard) {
    Net().loginReplyPending = true;
    // OnClose is called directly rather than from a poll, so the test itself sets the record that
    // is to be dropped.
    Net().current = mainRecord;
    main->OnClose("Exiting due to closed connection.");
    EXPECT_FALSE(Net().connections.Contains(mainRecord));
    EXPECT_EQ(CloseLog::clears, 1);
    EXPECT_EQ(CloseLog::switchedTo, secondRecord);
    EXPECT_EQ(CloseLog::boxes, 0);
    EXPECT_EQ(Net().mainConnection, second);
    // The record is gone, so the pointer to it must not stay behind.
    EXPECT_EQ(Net().current, nullptr);
    CApp::session().quitPending = true;  // the unconnected test sockets are not reported closed
    PollNetwork();                       // the closed socket is deleted at the start of the next poll
    EXPECT_TRUE(Net().deferredDeletes.empty());
    EXPECT_EQ(Net().mainConnection, second);
}

TEST_F(ConnectionClose, LosingTheOnlyConnectionBeforeTheServerListShowsOneBox) {
    Net().current = secondRecord;
    second->OnClose("x");  // a secondary: its record goes, nothing else
    EXPECT_EQ(Net().connections.Size(), 1u);
    EXPECT_EQ(Net().mainConnection, main);

    Net().loginReplyPending = true;
    Net().current = mainRecord;
    const uint32_t before = clock.tickMillis();
    main->OnClose("Exiting due to closed connection.");
    EXPECT_EQ(CloseLog::boxes, 1);
    EXPECT_TRUE(Net().connections.Empty());
    EXPECT_EQ(Net().lostConnectionCounter, 13);
    EXPECT_EQ(clock.tickMillis() - before, 76u);  // the loop is slowed, on the fake clock
    // The socket object still exists at this point, because deletion waits for the next poll.
    main->OnClose("again");
    EXPECT_EQ(CloseLog::boxes, 1);  // the box is still open
    // The counter went to 13 when the box opened and drops by one with this further loss.
    EXPECT_EQ(Net().lostConnectionCounter, 12);
}

TEST_F(ConnectionClose, LosingItInTheWorldShowsNoBoxFromHere) {
    Net().loginReplyPending = false;
    CApp::session().loginConnection = true;
    Net().current = mainRecord;
    // With the other record gone there is no shard to switch to. The record does not own its
    // socket, which is why the socket is deleted separately.
    Net().connections.Destroy(secondRecord);
    delete second;
    second = nullptr;
    main->OnClose("Exiting due to closed connection.");
    EXPECT_EQ(CloseLog::boxes, 0);
    EXPECT_EQ(CloseLog::clears, 0);
    EXPECT_EQ(CloseLog::losses, 1);  // the session ends: back to the main menu
    // The session is shared between tests, so the flag is put back.
    CApp::session().loginConnection = false;
}

TEST(TrafficStats, BucketsFollowTheSecondsClock) {
    qxtest::FakeClock clock(0);
    CByteRateStats s;
    clock.setTick(10'000);
    s.Add(5);
    s.Add(7);
    clock.setTick(12'500);
    s.Add(3);
    EXPECT_EQ(s.firstBucket(), 10u);
    EXPECT_EQ(s.nextBucket(), 13u);
    // Milliseconds are cut to whole seconds: 10'000 falls in bucket 10, which holds 5 + 7 = 12,
    // and 12'500 in bucket 12, which holds 3. Second 11 had no traffic and still has a bucket with
    // 0.
    EXPECT_EQ(s.buckets(), (std::vector<uint64_t>{12, 0, 3}));
    clock.setTick(73'000);  // 61 seconds after the last bucket: history starts afresh
    s.Add(4);
    EXPECT_EQ(s.buckets(), (std::vector<uint64_t>{4}));
    EXPECT_EQ(s.firstBucket(), 73u);
    clock.setTick(140'000);  // the window slides: at most 60 buckets are kept
    s.Add(1);
    clock.setTick(141'000);
    s.Add(1);
    EXPECT_LE(s.buckets().size(), 60u);
}

// The window's buckets are always the bytes of the seconds they stand for: bytes added over
// three minutes with gaps of every length (none, within the window, longer than it) against a
// plain per-second tally.
TEST(TrafficStats, TheWindowHoldsTheLastMinutesBytesThroughGapsAndSlides) {
    qxtest::FakeClock clock(0);
    CByteRateStats s;
    std::map<uint32_t, uint64_t> perSecond;
    uint32_t second = 5;
    // With 60 buckets a gap of 59 can still keep the previous second in the window, and a gap of
    // 60 pushes it just out. A zero adds to the same bucket again. One pass moves the clock on by
    // 382 seconds.
    const uint32_t gaps[] = {0, 0, 1, 0, 3, 59, 0, 60, 61, 2, 0, 0, 120, 1, 0, 45, 30, 0};
    for (int round = 0; round < 40; ++round) {
        for (uint32_t gap : gaps) {
            second += gap;
            // The extra 300 ms must not change the bucket, which goes by whole seconds.
            clock.setTick(second * 1000 + 300);
            // Always 1 to 13, so a bucket that received bytes is never 0 and a lost one is
            // noticed.
            const uint32_t n = 1 + (second * 7 + uint32_t(round)) % 13;
            s.Add(n);
            perSecond[second] += n;
            ASSERT_LE(s.nextBucket() - s.firstBucket(), 60u);
            ASSERT_EQ(s.nextBucket(), second + 1);
            const std::vector<uint64_t> buckets = s.buckets();
            ASSERT_EQ(buckets.size(), s.nextBucket() - s.firstBucket());
            uint64_t total = 0;
            // Only seconds inside the window are compared; one that is missing from the tally must
            // have an empty bucket.
            for (uint32_t b = s.firstBucket(); b < s.nextBucket(); ++b) {
                const auto at = perSecond.find(b);
                const uint64_t expected = at == perSecond.end() ? 0 : at->second;
                // A bucket before a gap of a whole window is forgotten with the window.
                ASSERT_EQ(buckets[b - s.firstBucket()], expected) << "second " << b;
                total += expected;
            }
            // The total covers the window alone, not all bytes ever added.
            ASSERT_EQ(s.Total(), total);
        }
    }
}

TEST(TrafficStats, CountersAreWideEnoughNotToWrap) {
    qxtest::FakeClock clock;
    CMessageStats m;
    TrafficTotals t;
    // 70'000 times 65535 is 4'587'450'000, while 32 bits end at 4'294'967'295.
    for (int i = 0; i < 70'000; ++i) {
        m.Add(0xD8, 65535);
        t.Add(65535);
    }
    EXPECT_EQ(m.Get(0xD8).bytes, 70'000ull * 65535);  // past 2^32
    EXPECT_EQ(t.byteTotal, 70'000ull * 65535);
    EXPECT_EQ(t.messageCount, 70'000u);
    EXPECT_TRUE(m.changed());
    // The fake clock is not moved during the loop, so the tick of the first message is still the
    // current one.
    EXPECT_EQ(t.firstTick, clock.tickMillis());
}

}  // namespace

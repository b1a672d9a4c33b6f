// The whole road over a real loopback connection: connect and seed, login-phase key stream,
// game-phase cipher, receive pad and decompression, and the poll's close handling.
#include <gtest/gtest.h>

#include <functional>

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
using nettest::WireMessage;

constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint32_t kWaitMs = 2000;

// Joins the client's main connection to a ShardPeer that plays the server over a loopback socket.
// After connecting, the client side moves forward when a test polls, so a test alternates between
// polling and asking the peer what arrived.
class LoopbackRoad : public nettest::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        // Port 0 lets the system pick a free port, which is returned in `port`; a fixed number
        // could already be taken.
        listener = qxp::TcpListen(kLoopback, 0, &port);
        ASSERT_NE(listener, qxp::kInvalidSocket);
        Net().connectionSeed = 0x7F000001;  // no host-name lookup in tests
        CreateGameConnection();
        sock = Net().mainConnection;
        sock->SetConnectTimeout(kWaitMs);
        record = Net().connections.Add("Loopback", sock);
        HandledLog::RegisterFor({0x1C, 0x6E, 0xA8, 0x55, 0x73});
    }
    void TearDown() override {
        peer.reset();
        qxp::SocketClose(listener);
        NetFixture::TearDown();
    }
    // Connects the main connection and accepts the server end.
    void Open(bool gameServer) {
        // Both ends must agree on the kind of server: this flag tells the client, the last
        // argument of ShardPeer tells the peer.
        if (gameServer) SetGameServerFlag(1);
        ASSERT_TRUE(ConnectToServer(kLoopback, port));
        // The system completes a loopback connect while the socket is only listening, so accepting
        // afterwards works without a second thread.
        qxp::SocketHandle s = qxp::TcpAccept(listener, kWaitMs);
        ASSERT_NE(s, qxp::kInvalidSocket);
        peer = std::make_unique<shardwire::ShardPeer>(s, true, gameServer);
        ASSERT_TRUE(peer->ReadSeed(kWaitMs));
        EXPECT_EQ(peer->seed(), 0x7F000001u);
    }
    // Polls the network until `done` holds; bounded in rounds and each wait is short.
    bool PollUntil(const std::function<bool()>& done, int rounds = 100) {
        for (int i = 0; i < rounds; ++i) {
            // Writability is asked for only while bytes are queued; an idle socket is nearly
            // always writable and would end the wait at once.
            if (sock && sock->IsOpen()) qxp::SocketPoll(sock->handle, sock->sendLength() > 0, 20);
            PollNetwork();
            if (done()) return true;
        }
        return false;
    }
    bool FlushedAll() {
        // A missing main connection counts as flushed. An empty queue means the bytes were handed
        // to the socket, not that the peer has read them.
        return PollUntil([] { return !Net().mainConnection || Net().mainConnection->sendLength() == 0; });
    }

    qxp::SocketHandle listener = qxp::kInvalidSocket;
    uint16_t port = 0;
    // Not owned by the fixture: PollNetwork deletes a connection whose deletion was deferred, and
    // this pointer is not updated then.
    CGameSock* sock = nullptr;
    ShardConnection* record = nullptr;
    std::unique_ptr<shardwire::ShardPeer> peer;
};

TEST_F(LoopbackRoad, LoginPhaseBothWays) {
    Open(false);
    PacketBuffer login;
    BuildAccountLogin(login, "player", "secret", 7);
    const std::vector<uint8_t> original(login.bytes().begin(), login.bytes().end());
    ASSERT_EQ(SendPacket(login), 1);
    // The login phase transforms a message as it is queued, so the 62 bytes differ before any
    // flush.
    EXPECT_NE(std::vector<uint8_t>(sock->sendBuffer(), sock->sendBuffer() + 62), original);  // key stream on
    ASSERT_TRUE(FlushedAll());
    std::vector<uint8_t> got;
    ASSERT_TRUE(peer->WaitMessage(got, kWaitMs));
    EXPECT_EQ(got, original);

    // The server's login-phase answer is plain.
    const std::vector<uint8_t> list = Bytes().u8(0xA8).u16(0).u8(0x5D).u16(0).wireLength();
    ASSERT_TRUE(peer->SendMessage(list));
    ASSERT_TRUE(PollUntil([] { return !HandledLog::Messages().empty(); }));
    EXPECT_EQ(WireMessage(HandledLog::Messages()[0]), list);
}

TEST_F(LoopbackRoad, GameLoginCarriesBothTransformsThenTheGamePhaseRuns) {
    Open(true);
    PacketBuffer login;
    BuildGameLogin(login, Net().connectionSeed, "player", "secret");
    ASSERT_EQ(SendPacket(login), 1);  // queued in the login phase ...
    // The order matters: the login must be queued before the phase changes, or it would miss the
    // login-phase key stream.
    SetGamePhase(1);                  // ... flushed in the game phase
    PacketBuffer keep;
    BuildKeepAlive(keep, 0);
    ASSERT_EQ(SendPacket(keep), 1);
    // The login takes the first 65 bytes of the queue, so offset 65 is the id of the keep-alive.
    EXPECT_EQ(sock->sendBuffer()[65], 0x73);  // game phase: queued as it is until the flush
    // The peer has to know that the first 65 bytes carry the login-phase transform too, and must
    // know it before it reads them.
    peer->SetPhase(shardwire::ShardPeer::Phase::Game, 65);
    ASSERT_TRUE(FlushedAll());
    EXPECT_EQ(sock->encipheredCount(), 0u);
    std::vector<uint8_t> got;
    ASSERT_TRUE(peer->WaitMessage(got, kWaitMs));
    EXPECT_EQ(got, std::vector<uint8_t>(login.bytes().begin(), login.bytes().end()));
    ASSERT_TRUE(peer->WaitMessage(got, kWaitMs));
    EXPECT_EQ(got, (std::vector<uint8_t>{0x73, 0}));

    // Compressed, padded server messages, sent in pieces across several polls.
    const std::vector<uint8_t> speech = Bytes().u8(0x1C).u16(0).u32(0x40000001).raw("hello").u8(0).wireLength();
    const std::vector<uint8_t> anim = Bytes().u8(0x6E).u32(1).u16(2).u16(3).u16(4).u8(5).u8(6).u8(7);
    std::vector<uint8_t> stream;
    for (int i = 0; i < 20; ++i) {
        for (const auto& m : {speech, anim}) {
            auto e = peer->Encode(m);
            stream.insert(stream.end(), e.begin(), e.end());
        }
    }
    // Pieces of 37 bytes are cut without regard to message borders, so the decoder has to carry
    // partial data from one poll to the next.
    for (size_t at = 0; at < stream.size(); at += 37) {
        const size_t n = std::min<size_t>(37, stream.size() - at);
        ASSERT_TRUE(peer->SendRaw(std::span<const uint8_t>(stream.data() + at, n)));
        // A condition that never holds, with one round, makes exactly one poll for each piece.
        PollUntil([] { return false; }, 1);
    }
    ASSERT_TRUE(PollUntil([] { return HandledLog::Messages().size() == 40; }));
    for (size_t i = 0; i < 40; ++i) EXPECT_EQ(WireMessage(HandledLog::Messages()[i]), i % 2 ? anim : speech) << i;
    // The pad moves with the compressed bytes received, not with the decoded ones.
    EXPECT_EQ(sock->receivePad().index, stream.size());
}

TEST_F(LoopbackRoad, PeerCloseIsNoticedAndClosesTheConnection) {
    Open(false);
    peer->Close();
    ASSERT_TRUE(PollUntil([this] { return !Net().connections.Contains(record); }));
    // The connection can still be inspected: the poll that notices the close removes the record
    // and only queues the object for deletion, which happens in the next poll.
    EXPECT_FALSE(sock->IsOpen());
    EXPECT_EQ(Net().deferredDeletes.size(), 1u);
    PollNetwork();  // deleted now; a fresh main connection takes its place
    ASSERT_NE(Net().mainConnection, nullptr);
    EXPECT_FALSE(Net().mainConnection->IsOpen());
    EXPECT_FALSE(Net().mainConnection->gamePhase());
    // The object is gone; null keeps PollUntil from touching it.
    sock = nullptr;
}

TEST_F(LoopbackRoad, ConnectToAClosedPortFailsWithoutWaitingLong) {
    uint16_t deadPort = 0;
    // Listening and closing again yields a port number that nobody listens on, so the connect is
    // refused instead of timing out.
    qxp::SocketHandle tmp = qxp::TcpListen(kLoopback, 0, &deadPort);
    qxp::SocketClose(tmp);
    EXPECT_FALSE(ConnectToServer(kLoopback, deadPort));
    EXPECT_FALSE(IsConnected());
}

TEST_F(LoopbackRoad, UnencryptedServerSendsNoSeedAndUsesNoTransform) {
    // These must be set before connecting, because a target equal to this address and port is what
    // turns the cipher off.
    Net().unencryptedAddress = kLoopback;
    Net().unencryptedPort = port;
    ASSERT_TRUE(ConnectToServer(kLoopback, port));
    EXPECT_FALSE(sock->cipherEnabled());
    qxp::SocketHandle s = qxp::TcpAccept(listener, kWaitMs);
    ASSERT_NE(s, qxp::kInvalidSocket);
    peer = std::make_unique<shardwire::ShardPeer>(s, false, false);
    PacketBuffer m;
    BuildDoubleClick(m, 0x01020304);
    SendPacket(m);
    ASSERT_TRUE(FlushedAll());
    std::vector<uint8_t> got;
    ASSERT_TRUE(peer->WaitMessage(got, kWaitMs));
    EXPECT_EQ(got, (std::vector<uint8_t>{0x06, 1, 2, 3, 4}));  // no seed in front, no key stream
}

// Gives the tests a main connection that never opens a socket, so queued bytes stay in
// sendBuffer() where they can be examined.
class SendSide : public nettest::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        CreateGameConnection();
        sock = Net().mainConnection;
    }
    CGameSock* sock = nullptr;
};

TEST_F(SendSide, SendPacketLeavesTheCallersBufferAlone) {
    PacketBuffer m;
    BuildTextCommand(m, 0x24, "hello");
    const std::vector<uint8_t> before(m.bytes().begin(), m.bytes().end());
    ASSERT_EQ(sock->SendPacket(m), 1);
    // The length word is turned to network order in the queued copy only. If the caller's buffer
    // were changed, the second send below would start from a swapped length.
    EXPECT_EQ(std::vector<uint8_t>(m.bytes().begin(), m.bytes().end()), before);
    EXPECT_EQ(sock->sendBuffer()[1], 0);  // network order in the queue
    EXPECT_EQ(sock->sendBuffer()[2], before.size());
    ASSERT_EQ(sock->SendPacket(m), 1);  // the same buffer can be sent again
    EXPECT_EQ(sock->sendLength(), 2 * before.size());
}

TEST_F(SendSide, MessageThatDoesNotFitIsDroppedWithAReport) {
    PacketBuffer big;
    PacketBegin(big, 0x12);
    std::vector<uint8_t> fill(65532, 'a');
    PacketWriteBytes(big, fill.data(), fill.size());  // 65535 bytes
    PacketBuffer one;
    PacketBegin(one, 0x16);  // one byte
    qxtest::ReportCapture reports;
    ASSERT_EQ(sock->SendPacket(big), 1);
    // 65535 + 1 = 65536 fills the queue to the last byte and is still accepted; the next single
    // byte is refused.
    ASSERT_EQ(sock->SendPacket(one), 1);  // exactly 65536 queued
    EXPECT_EQ(sock->sendLength(), 65536u);
    EXPECT_TRUE(reports.reports().empty());
    EXPECT_EQ(sock->SendPacket(one), 0);
    EXPECT_TRUE(reports.contains("CClientSock::SendPacket: send buffer full"));
    EXPECT_EQ(sock->messageStats[1].Get(0x16).count, 1u);  // the dropped one is not counted as sent

    PacketBuffer over;
    PacketBegin(over, 0x12);
    PacketWriteBytes(over, fill.data(), fill.size());
    PacketWriteBytes(over, fill.data(), 10);
    // The queue is still full here, so the text of the report is what shows that the overflowed
    // buffer was the reason.
    EXPECT_EQ(sock->SendPacket(over), 0);
    EXPECT_TRUE(reports.contains("is longer than 65535 bytes"));
}

TEST_F(SendSide, MalformedRawMessagesAreRefused) {
    qxtest::ReportCapture reports;
    // 0xE5 lies above the last table row 0xD8, so no length is known for it.
    const uint8_t unknown[] = {0xE5, 0};
    EXPECT_EQ(sock->SendPacket(std::span<const uint8_t>(unknown)), 0);
    uint8_t claims[] = {0x12, 0, 0, 1};
    // The length word claims 200 bytes while the span holds 4; the two must agree before anything
    // is queued.
    WriteHostWord(claims + 1, 200);
    EXPECT_EQ(sock->SendPacket(std::span<const uint8_t>(claims)), 0);
    EXPECT_EQ(sock->sendLength(), 0u);
    EXPECT_EQ(reports.count("not sent"), 2u);
}

TEST_F(SendSide, KeepAliveGoesOutAfter61SecondsNot60) {
    qxtest::FakeClock clock;
    SendKeepAlive();  // login phase: the time follows the clock
    clock.advance(120'000);
    // Outside the game phase a call sends nothing and moves the reference time to now. If it did
    // not, these 120 seconds would count and the call after 60 more would already send.
    SendKeepAlive();
    EXPECT_EQ(sock->sendLength(), 0u);
    SetGamePhase(1);
    clock.advance(60'000);
    SendKeepAlive();
    EXPECT_EQ(sock->sendLength(), 0u);
    clock.advance(1'000);
    SendKeepAlive();
    ASSERT_EQ(sock->sendLength(), 2u);
    EXPECT_EQ(sock->sendBuffer()[0], 0x73);
    EXPECT_EQ(sock->sendBuffer()[1], 0);
    // Sending restarts the interval, so one second later nothing is added.
    clock.advance(1'000);
    SendKeepAlive();
    EXPECT_EQ(sock->sendLength(), 2u);  // the next one is 61 seconds later again
}

TEST_F(SendSide, KeepAliveForcedOutsideTheGamePhase) {
    qxtest::FakeClock clock;
    SendKeepAlive();
    // The flag replaces the game phase as the condition, not the interval: the 61 seconds still
    // run from the call above.
    Net().keepAliveForced = true;
    clock.advance(61'000);
    SendKeepAlive();
    EXPECT_EQ(sock->sendLength(), 2u);
}

TEST_F(SendSide, DeferredDeletionHappensOnceAndRecreatesTheMain) {
    DeferSocketDelete(sock);
    // Deferring the same connection twice must leave one entry, or it would be deleted twice.
    DeferSocketDelete(sock);
    EXPECT_EQ(Net().deferredDeletes.size(), 1u);
    PollNetwork();
    ASSERT_NE(Net().mainConnection, nullptr);
    EXPECT_EQ(Net().mainConnection->handle, qxp::kInvalidSocket);
    EXPECT_FALSE(Net().mainConnection->gamePhase());
    EXPECT_TRUE(Net().deferredDeletes.empty());
}

TEST_F(SendSide, PollOfAClosedConnectionReportsItUnlessQuitting) {
    ShardConnection* r = Net().connections.Add("Gone", sock);
    // While quitting is pending the poll leaves the record of a closed connection in place; once
    // the flag is cleared, the next poll removes it.
    CApp::session().quitPending = true;
    PollNetwork();
    EXPECT_TRUE(Net().connections.Contains(r));
    CApp::session().quitPending = false;
    PollNetwork();
    EXPECT_FALSE(Net().connections.Contains(r));
}

TEST_F(SendSide, RelayRequestConnectsOnTheNextPoll) {
    struct RelayHooks : nettest::TestAppHooks {
        uint32_t addr = 0;
        uint16_t port = 0;
        void ConnectGameServer(uint32_t a, uint16_t p) override {
            addr = a;
            port = p;
        }
    } hooks;
    // The record needs no connection of its own, since the request is kept in the record.
    ShardConnection* r = Net().connections.Add("Relay", nullptr);
    RequestRelayConnect(1, 2);  // no record is current: nothing
    EXPECT_EQ(r->pendingConnect, 0);
    Net().current = r;
    // The request is only noted in the current record. Clearing `current` before the poll shows
    // that PollNetwork finds the request through the list of connections.
    RequestRelayConnect(0x0A000001, 2593);
    Net().current = nullptr;
    PollNetwork();
    EXPECT_EQ(hooks.addr, 0x0A000001u);
    EXPECT_EQ(hooks.port, 2593);
    // Back at 0, so a later poll does not connect again.
    EXPECT_EQ(r->pendingConnect, 0);
}

}  // namespace

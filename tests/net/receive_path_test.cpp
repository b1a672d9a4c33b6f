/*
 * Feeds raw bytes to the main connection and compares the messages that reach the handlers with
 * the ones put in. InjectReceived fills the receive buffer, ProcessReceived splits it into
 * messages, and HandledLog keeps what arrives. Login-phase tests send plain bytes; for the game
 * phase, shardwire plays the server and applies the Huffman code and the pad that the socket must
 * undo. The last test puts a used connection and a new one through the same stream to show that
 * Renew leaves no trace of the earlier use. The log and Net().mainConnection are shared, so a test
 * that makes several runs has to set them again for each.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "net/game_sock.h"
#include "support/net_test_support.h"
#include "support/report_capture.h"
#include "testshard/shard_wire.h"

namespace {

using nettest::Bytes;
using nettest::HandledLog;
using nettest::WireMessage;

class ReceivePath : public nettest::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        CreateGameConnection();
        sock = Net().mainConnection;
        // 0x33, the group marker, is not in this list, so holds and releases do not show up in
        // Handled() and the expected lists leave them out.
        HandledLog::RegisterFor({0x1A, 0x1C, 0x55, 0x6E, 0xA8, 0xAE, 0x11, 0x77});
    }
    // One call stands for one read from the network: all bytes go in first, then the splitter runs
    // once. A failed ASSERT here returns from Feed only; the calling test goes on.
    void Feed(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(sock->InjectReceived(bytes.data(), bytes.size()), bytes.size());
        sock->ProcessReceived();
    }
    // Handled messages in wire form (length back in network order) for easy comparison.
    std::vector<std::vector<uint8_t>> Handled() {
        // Works on copies, so the log itself keeps the host-order lengths. Messages without a
        // length field, such as kLight, are expected to come back unchanged.
        std::vector<std::vector<uint8_t>> v;
        for (auto m : HandledLog::Messages()) v.push_back(WireMessage(m));
        return v;
    }
    // Borrowed from Net(), not owned here; set in SetUp once CreateGameConnection has made it.
    CGameSock* sock = nullptr;
};

// Joins messages without any separator, so that a single Feed carries several and finding the
// borders is left to the splitter.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

// A variable-length message: id 1, length 2, serial 4, text 5 and end byte 1 make 13 bytes, and
// wireLength puts that total in bytes 1-2.
const std::vector<uint8_t> kSpeech = Bytes().u8(0x1C).u16(0).u32(0x40000001).raw("hello").u8(0).wireLength();
const std::vector<uint8_t> kLight = Bytes().u8(0x55);  // one byte
// A fixed-size message of 14 bytes. It has no length field, so the splitter can know its size only
// from the id.
const std::vector<uint8_t> kAnim = Bytes().u8(0x6E).u32(0x1234).u16(5).u16(0).u16(1).u8(0).u8(0).u8(1);

TEST_F(ReceivePath, LoginPhaseSplitsWholeMessagesInOrder) {
    Feed(Concat({kSpeech, kAnim, kSpeech}));
    EXPECT_EQ(Handled(), (std::vector<std::vector<uint8_t>>{kSpeech, kAnim, kSpeech}));
    // Nothing stays behind because the last message is longer than one byte; a lone kLight at the
    // end would still be waiting.
    EXPECT_EQ(sock->receiveLength(), 0u);
}

TEST_F(ReceivePath, HandlerSeesTheLengthInHostOrder) {
    Feed(kSpeech);
    ASSERT_EQ(HandledLog::Messages().size(), 1u);
    // Reads the raw log instead of Handled(), which would turn the length back to network order
    // and hide what the handler was given.
    EXPECT_EQ(ReadHostWord(HandledLog::Messages()[0].data() + 1), kSpeech.size());
}

TEST_F(ReceivePath, OneByteMessageWaitsForTheNextByte) {
    Feed(kLight);
    EXPECT_TRUE(HandledLog::Messages().empty());
    // This byte does two jobs: it lets the waiting kLight go out, and it stays buffered as the
    // start of kAnim, which the next Feed completes with its other 13 bytes.
    Feed({kAnim[0]});
    ASSERT_EQ(HandledLog::Messages().size(), 1u);
    EXPECT_EQ(HandledLog::Messages()[0], kLight);
    Feed(std::vector<uint8_t>(kAnim.begin() + 1, kAnim.end()));
    EXPECT_EQ(HandledLog::Messages().size(), 2u);
}

TEST_F(ReceivePath, PartialVariableMessageWaitsUnchanged) {
    // The id and only half of the length field: the size of the message cannot be known yet.
    Feed({kSpeech[0], kSpeech[1]});
    EXPECT_TRUE(HandledLog::Messages().empty());
    Feed(std::vector<uint8_t>(kSpeech.begin() + 2, kSpeech.end() - 1));
    EXPECT_TRUE(HandledLog::Messages().empty());
    // 12 of the 13 bytes are in. The length is known by now, but the splitter must neither hand
    // over nor consume any part of the message.
    EXPECT_EQ(sock->receiveLength(), kSpeech.size() - 1);
    Feed({kSpeech.back()});
    EXPECT_EQ(Handled(), (std::vector<std::vector<uint8_t>>{kSpeech}));
}

TEST_F(ReceivePath, GroupIsHeldUntilItsRelease) {
    const std::vector<uint8_t> hold = {0x33, 0x01}, release = {0x33, 0x00};
    Feed(Concat({hold, kSpeech, kAnim}));
    EXPECT_TRUE(HandledLog::Messages().empty());
    EXPECT_TRUE(sock->grouped().hold);
    Feed(hold);  // a second hold request inside the group vanishes
    EXPECT_TRUE(HandledLog::Messages().empty());
    // 13 + 14 = 27 bytes: the held messages stay in the receive buffer, while both hold markers
    // have been taken out of it.
    EXPECT_EQ(sock->receiveLength(), kSpeech.size() + kAnim.size());
    // The release sends out the group before anything that follows it. The first kLight then goes
    // too, because the second one stands behind it.
    Feed(Concat({release, kLight, kLight}));
    EXPECT_EQ(Handled(), (std::vector<std::vector<uint8_t>>{kSpeech, kAnim, kLight}));
    EXPECT_FALSE(sock->grouped().hold);
    EXPECT_EQ(sock->grouped().heldBytes, 0u);
    EXPECT_EQ(sock->receiveLength(), 1u);  // the last one-byte message waits
}

TEST_F(ReceivePath, ReleaseWithoutHoldDoesNothing) {
    Feed(Concat({{0x33, 0x00}, kAnim}));
    EXPECT_EQ(Handled(), (std::vector<std::vector<uint8_t>>{kAnim}));
    EXPECT_FALSE(sock->grouped().hold);
}

TEST_F(ReceivePath, GroupThatOutgrowsTheBufferIsReleasedEarly) {
    std::vector<uint8_t> big(40000, 'x');
    big[0] = 0xA8;
    big = WireMessage(big);
    Feed(Concat({{0x33, 0x01}, big}));
    EXPECT_TRUE(HandledLog::Messages().empty());
    // The second big message cannot join the held region: the first goes out early.
    std::vector<uint8_t> second = big;
    // Half of the second message is enough: its header already announces 40000 bytes, which with
    // the 40000 held would make 80000. InjectReceived is called directly to pass a part of the
    // array.
    sock->InjectReceived(second.data(), 20000);
    sock->ProcessReceived();
    EXPECT_EQ(HandledLog::Messages().size(), 1u);
    EXPECT_FALSE(sock->grouped().hold);
    // The group has ended by now, so the completed message is handled at once, without a 0x33
    // release.
    sock->InjectReceived(second.data() + 20000, second.size() - 20000);
    sock->ProcessReceived();
    EXPECT_EQ(HandledLog::Messages().size(), 2u);
    EXPECT_EQ(sock->receiveLength(), 0u);
}

TEST_F(ReceivePath, HandlerThatClosesTheConnectionStopsTheSplitter) {
    // A static can be used in the lambda below without a capture. It is set again on each run
    // because the fixture's sock belongs to one test.
    static CGameSock* s_sock = nullptr;
    s_sock = sock;
    PacketManager::RegisterHandler(
        0x6E,
        [](const uint8_t* msg) {
            // This handler takes the place of the logging one for 0x6E, so it has to log the
            // message itself for the count below to see it.
            HandledLog::Handler(msg);
            s_sock->Close();
        },
        "closer");
    Feed(Concat({kAnim, kSpeech}));
    EXPECT_EQ(HandledLog::Messages().size(), 1u);
    // Close has dropped kSpeech, which was already in the buffer; the splitter must not go on
    // reading from the old position after the handler returns.
    EXPECT_EQ(sock->receiveLength(), 0u);
}

TEST_F(ReceivePath, GamePhaseDecodesPaddedCompressedDataInAnyChunking) {
    const uint32_t seed = 0x0A000002;
    sock->SetGamePhase(true);
    // Both sides must start from the same seed, or the pad taken off here would not be the one the
    // server put on.
    sock->PrepareCipherForTest(seed);
    shardwire::ServerTransforms server;
    server.Init(seed, false);
    std::vector<uint8_t> z;
    const std::vector<std::vector<uint8_t>> msgs = {kSpeech, kAnim, {0x33, 0x01}, kSpeech, {0x33, 0x00}, kLight, kAnim};
    // Each call appends to z, so the messages form one continuous stream. The pad goes over the
    // whole of it afterwards, since its index does not restart at a message.
    for (const auto& m : msgs) shardwire::HuffmanCompress(m, z);
    server.ApplyReceivePad(z.data(), z.size());
    // Uneven chunks: codes and the pad index run across every boundary.
    size_t at = 0, step = 1;
    // Steps of 1, 3, 7, 15 and so on cut the stream at offsets 1, 4, 11, 26; min shortens the last
    // chunk to what is left.
    while (at < z.size()) {
        const size_t n = std::min(step, z.size() - at);
        Feed(std::vector<uint8_t>(z.begin() + static_cast<std::ptrdiff_t>(at),
                                  z.begin() + static_cast<std::ptrdiff_t>(at + n)));
        at += n;
        step = step * 2 + 1;
    }
    EXPECT_EQ(Handled(), (std::vector<std::vector<uint8_t>>{kSpeech, kAnim, kSpeech, kLight, kAnim}));
    // The index counts compressed bytes, not decoded ones, and each byte must advance it once
    // however the stream was cut.
    EXPECT_EQ(sock->receivePad().index, z.size());
}

// Malformed streams kept as files; each is fed to a fresh login-phase connection.
struct MalformedCase {
    // Path below the "malformed" directory of QX_TEST_DATA_DIR.
    const char* file;
    bool closes;     // the connection is closed as undelimitable
    size_t handled;  // messages that reached a handler before that
};

TEST_F(ReceivePath, MalformedStreamsAreDroppedWithAReport) {
    const MalformedCase cases[] = {
        {"net/unknown_id.bin", true, 0},
        {"net/zero_length_variable.bin", true, 1},
        {"net/length_shorter_than_header.bin", true, 0},
        {"net/length_two.bin", true, 0},
        {"net/truncated_variable.bin", false, 0},
        {"net/hold_then_unknown_id.bin", true, 0},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path path = std::filesystem::path(QX_TEST_DATA_DIR) / "malformed" / c.file;
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        HandledLog::Messages().clear();
        // All cases share one socket, so each starts by resetting it. The close count is read
        // after this, so that only a close caused by Feed counts.
        sock->Reset();
        qxtest::ReportCapture reports;
        const uint64_t closes = sock->closeCount();
        Feed(bytes);
        EXPECT_EQ(HandledLog::Messages().size(), c.handled);
        EXPECT_EQ(sock->closeCount() != closes, c.closes);
        // The report is expected exactly when the connection closes; a message that is merely
        // incomplete waits without one.
        EXPECT_EQ(reports.contains("CClientSock::ProcessReceived: message"), c.closes);
    }
}

// What a renewed connection shows of its state, beside a new one's.
struct SockState {
    bool open, gameServer, gamePhase, cipherEnabled, hold;
    uint32_t received, decoded, sendLength, enciphered;
    int bits;
    bool sendBuffer;
    uint64_t closes, padIndex, messages, bytes;
    int cipherPosition;
    uint32_t key0, key1;
    size_t idsSeen;
    uint32_t rateFirst, rateNext;
    size_t rateBuckets;
    int32_t shard, confirmed;
    uint32_t peer;
    std::vector<uint8_t> pad, table;
    bool operator==(const SockState&) const = default;
};

// Buffer addresses differ between two sockets, so only the presence of a send buffer is recorded.
// The three signs of a group are folded into one flag, and paired counters are added together.
SockState StateOf(CGameSock& s) {
    const uint8_t* table = s.cipher().GetTable();
    return SockState{s.IsOpen(),
                     s.gameServer(),
                     s.gamePhase(),
                     s.cipherEnabled(),
                     s.grouped().hold || s.grouped().heldBytes != 0 || !s.grouped().heldOffsets.empty(),
                     s.receiveLength(),
                     s.decodedLength(),
                     s.sendLength(),
                     s.encipheredCount(),
                     s.bitPosition(),
                     s.sendBuffer() != nullptr,
                     s.closeCount(),
                     s.receivePad().index,
                     s.totals[0].messageCount + s.totals[1].messageCount,
                     s.byteRates[0].Total() + s.byteRates[1].Total() + s.totals[0].byteTotal + s.totals[1].byteTotal,
                     s.cipher().position(),
                     s.keyStream().word0,
                     s.keyStream().word1,
                     s.messageStats[0].IdsSeenCount() + s.messageStats[1].IdsSeenCount(),
                     s.byteRates[0].firstBucket() + s.byteRates[1].firstBucket(),
                     s.byteRates[0].nextBucket() + s.byteRates[1].nextBucket(),
                     s.byteRates[0].buckets().size() + s.byteRates[1].buckets().size(),
                     s.shardConnection,
                     s.loginConfirmed,
                     s.peerAddress,
                     std::vector<uint8_t>(s.receivePad().pad, s.receivePad().pad + 16),
                     std::vector<uint8_t>(table, table + CSockCipher::kTableSize)};
}

// Each case uses the connection in one way before it is renewed; afterwards it must show the
// state of a new connection and handle a stream exactly as a new one does.
TEST_F(ReceivePath, RenewedConnectionIsLikeANewOne) {
    const uint32_t seed = 0x0A000002;
    struct Use {
        const char* what;
        std::function<void(CGameSock&)> use;
    };
    const Use uses[] = {
        {"nothing", [](CGameSock&) {}},
        {"login-phase messages and a partial one",
         [this](CGameSock& s) {
             Feed(Concat({kSpeech, kAnim}));
             // 0x1C has a length field, so two bytes cannot complete its header and remain in the
             // receive buffer for Renew to discard.
             Feed({0x1C, 0x00});
             s.shardConnection = 3;
             s.loginConfirmed = 1;
             s.peerAddress = 0x7F000001;
         }},
        {"held group",
         [this](CGameSock&) {
             Feed(Concat({Bytes().u8(0x33).u8(0x01), kSpeech}));
         }},
        {"ciphered game phase with a send",
         [this](CGameSock& s) {
             s.SetGameServerFlag(true);
             s.SetGamePhase(true);
             s.PrepareCipherForTest(0x0A000002);
             Feed({0x12, 0x34, 0x56});
             const uint8_t ping[2] = {0x73, 0x01};
             s.SendPacket(std::span<const uint8_t>(ping, 2));
         }},
        {"closed", [](CGameSock& s) { s.Close(); }},
        {"buffers made beforehand", [](CGameSock& s) { s.MakeBuffers(); }},
    };
    // The stream both connections get after the renewal: the game phase, ciphered.
    shardwire::ServerTransforms server;
    server.Init(seed, false);
    std::vector<uint8_t> z;
    for (const auto& m : {kSpeech, kLight, kAnim}) shardwire::HuffmanCompress(m, z);
    server.ApplyReceivePad(z.data(), z.size());
    // Puts one connection through the common stream and returns the handled messages, its state
    // and the queued bytes. The log is cleared first because both connections write to the same
    // one.
    auto run = [&](CGameSock& s) {
        Net().mainConnection = &s;
        HandledLog::Messages().clear();
        s.SetGamePhase(true);
        s.PrepareCipherForTest(seed);
        EXPECT_EQ(s.InjectReceived(z.data(), z.size()), z.size());
        s.ProcessReceived();
        // And an answer queued: a kept send buffer holds it as a new one does.
        const uint8_t ping[2] = {0x73, 0x02};
        EXPECT_EQ(s.SendPacket(std::span<const uint8_t>(ping, 2)), 1);
        const std::vector<uint8_t> queued(s.sendBuffer(), s.sendBuffer() + s.sendLength());
        return std::make_tuple(Handled(), StateOf(s), queued);
    };
    CGameSock* const made = sock;
    for (const Use& u : uses) {
        SCOPED_TRACE(u.what);
        CGameSock fresh;
        u.use(*sock);
        // The buffers it made stay, the same ones; a new connection given them beforehand is
        // otherwise alike.
        const uint8_t* const decoded = sock->decodedBuffer();
        // From the second case on this is already set: the previous run queued an answer, and
        // Renew keeps the buffers.
        const uint8_t* const send = sock->sendBuffer();
        sock->Renew();
        EXPECT_EQ(sock->decodedBuffer(), decoded);
        EXPECT_EQ(sock->sendBuffer(), send);
        // Without this the snapshots would differ in sendBuffer alone, as the renewed socket keeps
        // a buffer that a new one has not made yet.
        if (send) fresh.MakeBuffers();
        EXPECT_TRUE(StateOf(*sock) == StateOf(fresh));
        const auto renewed = run(*sock);
        const auto made_new = run(fresh);
        EXPECT_EQ(std::get<0>(renewed), std::get<0>(made_new));
        // kLight counts among the three because kAnim follows it in the stream.
        EXPECT_EQ(std::get<0>(renewed).size(), 3u);
        EXPECT_TRUE(std::get<1>(renewed) == std::get<1>(made_new));
        EXPECT_EQ(std::get<2>(renewed), std::get<2>(made_new));
        EXPECT_EQ(std::get<2>(renewed).size(), 2u);
        // run left this pointing at fresh, which is destroyed at the end of this pass. The Renew
        // after it clears the traces of the run, so the next case starts from a clean socket.
        Net().mainConnection = made;
        sock->Renew();
    }
}

}  // namespace

// The GM chat socket and its line protocol: the line builder, queueing, the splitting of what
// arrives into lines, the reconnect rules on an injected clock, a real loopback exchange, and
// the mail composer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "chat/gm_chat_socket.h"
#include "app/client_gump_host.h"
#include "app/app.h"
#include "core/config.h"
#include "core/option_tables.h"
#include "gumps/login_lists.h"
#include "net/game_sock.h"
#include "net/network.h"
#include "platform/sockets.h"
#include "support/fake_clock.h"
#include "support/journal_lines.h"
#include "support/report_capture.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// Lays text out as it arrives on the wire, two bytes per unit with the low byte first. "/p" plus a
// zero unit becomes 2F 00 70 00 00 00, and the tests below cut those six bytes at chosen places.
std::vector<uint8_t> Bytes(const std::u16string& units) {
    std::vector<uint8_t> out;
    for (char16_t c : units) {
        out.push_back(uint8_t(c & 0xFF));
        out.push_back(uint8_t(c >> 8));
    }
    return out;
}

// Searches again one unit after the last hit, so overlapping matches would count too. The needle
// "/s \r\n" cannot overlap itself, so here the result is the number of list requests in the queue.
size_t Count(const std::u16string& haystack, const std::u16string& needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::u16string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

// The module, options, config and application state are shared by the whole process, so they are
// reset both before and after a test. Neither a leftover from an earlier test nor one from this
// test can then change a result.
class GMChatModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallClientGumpHost();  // the application's closing flag
        ResetGMChatModule();
        ResetOptionValues();
        ResetConfigValues();
        CApp::resetState();
        ResetLoginLists();
    }
    void TearDown() override {
        UninstallClientGumpHost();
        ResetGMChatModule();
        ShutdownNetwork();
        ResetOptionValues();
        ResetConfigValues();
        CApp::resetState();
        ResetLoginLists();
    }
    // As a member it exists before SetUp runs and until TearDown has finished. Time moves only
    // through advance(), in milliseconds, which lets the reconnect tests hit the limit exactly.
    qxtest::FakeClock clock{5000};
};

// Codes 2, 9 and 13 drop the text, 7 puts it on a line of its own and 14 adds " 1" after it. 16
// and -1 lie outside the known codes and fall back to the same "ECHO: " line as 0.
TEST_F(GMChatModuleTest, FormatLineWritesThePrefixOfEachCode) {
    SetMessengerAccountNumber(5);
    struct Case {
        int32_t code;
        std::u16string line;
    };
    const std::u16string domain = u"messenger.invalid";
    const Case cases[] = {
        {0, u"ECHO: T\r\n"},  {1, u"/g T\r\n"},     {2, u"/b \r\n"},     {3, u"/a <5@" + domain + u"> T\r\n"},
        {4, u"/d T\r\n"},     {5, u"/v T\r\n"},     {6, u"/r T\r\n"},    {7, u"/x\r\nT\r\n"},
        {8, u"/o T\r\n"},     {9, u"/s \r\n"},      {10, u"/i T\r\n"},   {11, u"/e T\r\n"},
        {12, u"/m T\r\n"},    {13, u"/y \r\n"},     {14, u"/j T 1\r\n"}, {15, u"/q T\r\n"},
        {16, u"ECHO: T\r\n"}, {-1, u"ECHO: T\r\n"},
    };
    for (const Case& c : cases) {
        // A fresh string for each code, so no earlier line can be part of the comparison.
        std::u16string out;
        GMChatFormatLine(&out, c.code, u"T");
        EXPECT_EQ(out, c.line) << "code " << c.code;
    }
    GMChatFormatLine(nullptr, 1, u"T");  // nothing to write into: nothing happens
}

TEST_F(GMChatModuleTest, LinesAreQueuedWholeWithTheirZeroUnitOrNotAtAll) {
    CGMSSock sock;
    sock.QueueLine(u"/m a");
    // The zero unit is added by hand because a string built from a literal stops before the
    // literal's own terminator.
    EXPECT_EQ(sock.QueuedUnits(), std::u16string(u"/m a") + u'\0');
    // A zero unit inside the text ends the line: the rest can never become a line of its own.
    sock.ClearOutput();
    // Joined from pieces because a single literal with a zero inside would be cut at that zero
    // before QueueLine saw it.
    sock.QueueLine(std::u16string(u"/m a") + u'\0' + u"/o 1");
    EXPECT_EQ(sock.QueuedUnits(), std::u16string(u"/m a") + u'\0');

    sock.ClearOutput();
    qxtest::ReportCapture reports;
    // outputCount is in bytes. The text takes kBufferSize - 2 of them and the zero unit the last
    // two, so one more unit of text would not fit.
    sock.QueueLine(std::u16string(CGMSSock::kBufferSize / 2 - 1, u'x'));  // fits exactly with its zero
    EXPECT_EQ(sock.outputCount(), CGMSSock::kBufferSize);
    // This needs four bytes and none are free. The unchanged count shows that not even a part of
    // the line was written, which would leave the receiver with a broken line.
    sock.QueueLine(u"y");
    EXPECT_EQ(sock.outputCount(), CGMSSock::kBufferSize);
    EXPECT_TRUE(reports.contains("does not fit"));
}

TEST_F(GMChatModuleTest, SendersQueueOnlyWhileTheSocketExists) {
    GMChatSendLine(kGMChatText, u"1 A hi");  // no socket: nothing, no crash
    // The module takes a raw pointer. The tests get the socket back through GetGMChatSocket and do
    // not delete it themselves.
    SetGMChatSocket(new CGMSSock);
    GMChatSendLine(kGMChatText, u"1 A hi");
    // The byte 0xE9 becomes the unit 0x00E9 with no character set conversion. The escape ends at
    // "t" because that is no hex digit.
    GMChatSendLineA(kGMChatPage, "\xE9t\xE9");  // bytes widened as they stand
    EXPECT_EQ(GetGMChatSocket()->QueuedUnits(),
              std::u16string(u"/m 1 A hi\r\n") + u'\0' + u"/g \u00E9t\u00E9\r\n" + u'\0');
    // The code for the list request takes no text, and sending it also moves the list state to 1,
    // which marks a request as made.
    GMChatSendLine(kGMChatMessageList, u"ignored");
    EXPECT_EQ(MessageListState(), 1);
}

// Received bytes are split at zero units; each "/p" line answers with one list request, which
// makes the dispatches countable.
TEST_F(GMChatModuleTest, ReceivedBytesAreSplitIntoWholeLines) {
    const std::vector<uint8_t> p = Bytes(std::u16string(u"/p") + u'\0');
    // The extra zeros stand for empty lines, which must give no request and leave nothing in the
    // buffer. The second command is in capitals to show that the letter's case does not matter.
    std::vector<uint8_t> twoWithRuns = Bytes(std::u16string(u"/p") + u'\0' + u'\0' + u'\0' + u"/P" + u'\0' + u'\0');
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> reads;
        // Running totals, not the gain of a single read: the loop never sends anything, so earlier
        // answers stay in the queue and are counted again.
        std::vector<size_t> requestsAfter;  // after each read
        int32_t leftover;
    };
    std::vector<uint8_t> two = p;
    two.insert(two.end(), p.begin(), p.end());
    // The cut after 4 of the 6 bytes falls between the text and its zero unit, so the line is
    // complete as text but must not act yet.
    const std::vector<uint8_t> head(p.begin(), p.begin() + 4), tail(p.begin() + 4, p.end());
    // The cut after 5 bytes splits the zero unit itself. Its first half is already a zero byte,
    // and taking that for a line end would act too early.
    const std::vector<uint8_t> odd(p.begin(), p.begin() + 5), last(p.begin() + 5, p.end());
    const Case cases[] = {
        {"two lines in one read", {two}, {2}, 0},
        {"a line split over two reads", {head, tail}, {0, 1}, 0},
        {"zero runs between lines", {twoWithRuns}, {2}, 0},
        {"an odd byte waits for its partner", {odd, last}, {0, 1}, 0},
        {"a line without its end stays", {head}, {0}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGMChatModule();
        SetGMChatSocket(new CGMSSock);  // the "/p" answers are queued on the module's socket
        // Fetched again for each case, since the reset and the new socket leave a reference from
        // the case before with nothing to refer to.
        CGMSSock& sock = *GetGMChatSocket();
        for (size_t i = 0; i < c.reads.size(); ++i) {
            sock.InjectReceived(c.reads[i].data(), c.reads[i].size());
            sock.ProcessInput();
            EXPECT_EQ(Count(sock.QueuedUnits(), u"/s \r\n"), c.requestsAfter[i]) << "after read " << i;
        }
        EXPECT_EQ(sock.inputCount(), c.leftover);
    }
}

TEST_F(GMChatModuleTest, EveryReadSizeGivesTheSameLinesAtTheSameTimes) {
    // Forty lines with zero runs between some of them, a long line of an unknown command, and a
    // line without its end: each line acts as soon as its end has arrived, whatever the reads.
    std::vector<uint8_t> stream;
    // With n = 0 the first "/p" ends at byte 6. A run of 6 bytes and the unknown line of 1006
    // follow, so the second "/p" ends at byte 1024.
    std::vector<size_t> ends;  // bytes needed before each "/p" line has acted
    const std::vector<uint8_t> p = Bytes(std::u16string(u"/p") + u'\0');
    const std::vector<uint8_t> run = Bytes(std::u16string(3, u'\0'));
    // 503 units with the zero, or 1006 bytes: long enough that the small and middle read sizes
    // must gather it over many reads.
    const std::vector<uint8_t> unknown = Bytes(std::u16string(u"/z") + std::u16string(500, u'x') + u'\0');
    for (int n = 0; n < 40; ++n) {
        stream.insert(stream.end(), p.begin(), p.end());
        ends.push_back(stream.size());
        if (n % 3 == 0) stream.insert(stream.end(), run.begin(), run.end());
        if (n % 7 == 0) stream.insert(stream.end(), unknown.begin(), unknown.end());
    }
    const std::vector<uint8_t> partial = Bytes(u"/zab");
    stream.insert(stream.end(), partial.begin(), partial.end());
    // The odd sizes cut inside units, the even ones between them. The last size hands over the
    // whole stream of 6368 bytes at once, so the input buffer must be at least that large for the
    // assert on InjectReceived to hold.
    for (size_t chunk : {size_t(1), size_t(2), size_t(3), size_t(5), size_t(64), stream.size()}) {
        SCOPED_TRACE("reads of " + std::to_string(chunk) + " bytes");
        ResetGMChatModule();
        SetGMChatSocket(new CGMSSock);
        CGMSSock& sock = *GetGMChatSocket();
        for (size_t at = 0; at < stream.size(); at += chunk) {
            const size_t n = std::min(chunk, stream.size() - at);
            ASSERT_EQ(sock.InjectReceived(stream.data() + at, n), n);
            sock.ProcessInput();
            const size_t arrived = at + n;
            // The expected count comes from the byte positions alone. With reads of 5 bytes
            // nothing has acted after the first read, and one line has after the second, because 6
            // <= 10.
            const size_t acted =
                size_t(std::count_if(ends.begin(), ends.end(), [&](size_t e) { return e <= arrived; }));
            ASSERT_EQ(Count(sock.QueuedUnits(), u"/s \r\n"), acted) << "after " << arrived << " bytes";
        }
        EXPECT_EQ(sock.inputCount(), int32_t(partial.size()));
        // What was left is the start of the next line, wherever the reads cut it.
        const std::vector<uint8_t> end = Bytes(std::u16string(1, u'\0'));
        // This completes "/zab", an unknown command: the buffer empties and the number of requests
        // stays at 40.
        sock.InjectReceived(end.data(), end.size());
        sock.ProcessInput();
        EXPECT_EQ(sock.inputCount(), 0);
        EXPECT_EQ(Count(sock.QueuedUnits(), u"/s \r\n"), ends.size());
    }
}

TEST_F(GMChatModuleTest, AFullBufferWithoutALineEndIsDroppedAndTheNextLineWorks) {
    SetGMChatSocket(new CGMSSock);
    CGMSSock& sock = *GetGMChatSocket();
    // Fills the input to its last byte with no zero unit in it. Such a line could never be
    // completed, since no room is left for its end, so keeping it would block the connection for
    // good.
    const std::vector<uint8_t> junk = Bytes(std::u16string(CGMSSock::kBufferSize / 2, u'a'));
    EXPECT_EQ(sock.InjectReceived(junk.data(), junk.size()), junk.size());
    // Set up before ProcessInput, the call that drops the text and reports it.
    qxtest::ReportCapture reports;
    sock.ProcessInput();
    EXPECT_EQ(sock.inputCount(), 0);
    EXPECT_TRUE(reports.contains("without a line end"));
    const std::vector<uint8_t> p = Bytes(std::u16string(u"/p") + u'\0');
    sock.InjectReceived(p.data(), p.size());
    sock.ProcessInput();
    EXPECT_EQ(Count(sock.QueuedUnits(), u"/s \r\n"), 1u);
}

TEST_F(GMChatModuleTest, ClearedInputLeavesNoPartOfALineForTheNextBytes) {
    SetGMChatSocket(new CGMSSock);
    CGMSSock& sock = *GetGMChatSocket();
    const std::vector<uint8_t> p = Bytes(std::u16string(u"/p") + u'\0');
    // "/p" without its end, then cleared: the next "/p" line is a line of its own, not "/p/p".
    sock.InjectReceived(p.data(), 4);
    sock.ProcessInput();
    EXPECT_EQ(sock.inputCount(), 4);
    sock.ClearInput();
    EXPECT_EQ(sock.inputCount(), 0);
    sock.InjectReceived(p.data(), p.size());
    sock.ProcessInput();
    EXPECT_EQ(Count(sock.QueuedUnits(), u"/s \r\n"), 1u);
    EXPECT_EQ(sock.inputCount(), 0);
    // A buffer filled to the last byte takes bytes again once cleared.
    const std::vector<uint8_t> junk(CGMSSock::kBufferSize, 'a');
    EXPECT_EQ(sock.InjectReceived(junk.data(), junk.size()), junk.size());
    // A full buffer takes nothing and returns 0 instead of overwriting what it holds, so a caller
    // has to look at the returned count.
    EXPECT_EQ(sock.InjectReceived(p.data(), p.size()), 0u);
    sock.ClearInput();
    EXPECT_EQ(sock.InjectReceived(p.data(), p.size()), p.size());
}

TEST_F(GMChatModuleTest, OverlongLinesAndUnknownCommandsDoNothing) {
    SetGMChatSocket(new CGMSSock);
    qxtest::ReportCapture reports;
    // Two units over the limit, because "/p" comes on top of the spaces. The next call is exactly
    // at the limit and still works, which also shows that trailing spaces do not hide the command.
    GMChatHandleLine(u"/p" + std::u16string(kGMChatMaxLineUnits, u' '));
    EXPECT_EQ(GetGMChatSocket()->outputCount(), 0);
    GMChatHandleLine(u"/p" + std::u16string(kGMChatMaxLineUnits - 2, u' '));
    EXPECT_EQ(Count(GetGMChatSocket()->QueuedUnits(), u"/s \r\n"), 1u);
    for (const char16_t* line : {u"/z", u"/", u"x", u"/h page", u"/f", u"/r 3 body", u"/e", u"/m hi"})
        GMChatHandleLine(line);  // nothing open for them: ignored
    EXPECT_EQ(Count(GetGMChatSocket()->QueuedUnits(), u"/s \r\n"), 1u);
}

// ---- reconnect rules and a real exchange ----

class GMChatConnection : public GMChatModuleTest {
protected:
    // Builds the conditions under which Poll will connect: a listener on loopback, its port in the
    // config, an open game connection and a known account number. A test then takes away what it
    // wants to see missing.
    void SetUp() override {
        GMChatModuleTest::SetUp();
        // Port 0 lets the system pick a free port and write it back, so a fixed port already in
        // use cannot fail the test.
        listener = qxp::TcpListen(kLoopback, 0, &port);
        ASSERT_NE(listener, qxp::kInvalidSocket);
        Config().messengerPort = port;
        // A main game connection with an open handle, as after a login to 127.0.0.1.
        Net().mainConnection = new CGameSock;
        Net().mainConnection->handle = qxp::TcpCreate();
        Net().mainConnection->peerAddress = kLoopback;
        SetMessengerAccountNumber(0x1000);
    }
    // Closes the test's own sockets first and leaves the shared state to the base class, which
    // must still run for the next test to start clean.
    void TearDown() override {
        if (peer != qxp::kInvalidSocket) qxp::SocketClose(peer);
        qxp::SocketClose(listener);
        GMChatModuleTest::TearDown();
    }
    // The service's side of the connection the client made.
    bool AcceptPeer() {
        // Overwrites the handle, so a test that accepts more than once has to close the earlier
        // peer first.
        peer = qxp::TcpAccept(listener, 2000);
        return peer != qxp::kInvalidSocket;
    }
    qxp::SocketHandle listener = qxp::kInvalidSocket;
    qxp::SocketHandle peer = qxp::kInvalidSocket;
    uint16_t port = 0;
};

// The first case allows the connect and each later one takes away a single condition, so a failure
// points at the rule that broke.
TEST_F(GMChatConnection, AConnectIsTriedOnlyWhenEverythingAllowsIt) {
    struct Case {
        const char* name;
        int32_t account;
        bool gameOpen;
        bool enabled;
        bool connects;
    };
    const Case cases[] = {
        {"everything allows it", 0x1000, true, true, true},
        {"account unknown", -1, true, true, false},
        {"no game connection", 0x1000, false, true, false},
        {"messenger switched off", 0x1000, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGMChatModule();
        SetGMChatSocket(new CGMSSock);
        SetMessengerAccountNumber(c.account);
        Options().enableMessenger = c.enabled ? 1 : 0;
        // The handle is hidden only while Poll runs and then put back. Otherwise the open socket
        // would be lost, and the next case would start without a game connection.
        const qxp::SocketHandle saved = Net().mainConnection->handle;
        if (!c.gameOpen) Net().mainConnection->handle = qxp::kInvalidSocket;
        // A value other than 0, so that the check below proves Poll cleared it. That happens
        // whether or not a connect follows.
        SetMessageListState(2);
        GetGMChatSocket()->Poll();
        Net().mainConnection->handle = saved;
        EXPECT_EQ(GetGMChatSocket()->IsOpen(), c.connects);
        EXPECT_EQ(MessageListState(), 0);
        if (c.connects) {
            ASSERT_TRUE(AcceptPeer());
            // Closed and marked invalid here so that the next case accepts its own connection and
            // TearDown does not close this handle a second time.
            qxp::SocketClose(peer);
            peer = qxp::kInvalidSocket;
        }
    }
}

TEST_F(GMChatConnection, AfterAFailureTheNextAttemptWaitsAMinute) {
    SetGMChatSocket(new CGMSSock);
    CGMSSock* sock = GetGMChatSocket();
    sock->Poll();
    ASSERT_TRUE(sock->IsOpen());
    ASSERT_TRUE(AcceptPeer());
    // The service hangs up: the socket closes rather than reading nothing forever.
    qxp::SocketClose(peer);
    peer = qxp::kInvalidSocket;
    // The number of rounds is bounded so that a missed hang-up fails the assert below instead of
    // hanging the run. The fake clock stands still meanwhile, so the minute is counted from a
    // known moment.
    for (int i = 0; i < 200 && sock->IsOpen(); ++i) {
        sock->Poll();
        if (sock->IsOpen()) qxp::SocketPoll(sock->handle, false, 5);  // a loopback wait
    }
    ASSERT_FALSE(sock->IsOpen());
    clock.advance(60'000);
    sock->Poll();
    EXPECT_FALSE(sock->IsOpen()) << "60 seconds are not more than 60";
    clock.advance(1'000);
    sock->Poll();
    EXPECT_TRUE(sock->IsOpen());

    // While the program closes, a closed socket stays closed.
    sock->Close();
    // Far more than the minute, so only the pending quit can be what holds the connect back.
    clock.advance(120'000);
    CApp::session().quitPending = true;
    sock->Poll();
    EXPECT_FALSE(sock->IsOpen());
}

TEST_F(GMChatConnection, LinesTravelBothWaysOverLoopback) {
    SetGMChatSocket(new CGMSSock);
    CGMSSock* sock = GetGMChatSocket();
    sock->Poll();
    ASSERT_TRUE(AcceptPeer());
    GMChatSendLine(kGMChatJoin, u"17 Ann");
    std::vector<uint8_t> got;
    for (int i = 0; i < 200 && got.size() < 22; ++i) {
        // Sending only queues the line. Polling completes the connect and then moves the queued
        // bytes out.
        sock->Poll();
        uint8_t buffer[256];
        const qxp::IoResult r = qxp::SocketReceive(peer, buffer, sizeof buffer);
        if (r.status == qxp::IoStatus::Ok)
            got.insert(got.end(), buffer, buffer + r.bytes);
        else
            qxp::SocketPoll(peer, false, 5);
    }
    EXPECT_EQ(got, Bytes(std::u16string(u"/i 17 Ann\r\n") + u'\0'));
    EXPECT_EQ(sock->outputCount(), 0);

    const std::vector<uint8_t> p = Bytes(std::u16string(u"/p") + u'\0');
    ASSERT_EQ(qxp::SocketSend(peer, p.data(), p.size()).bytes, p.size());
    for (int i = 0; i < 200 && sock->outputCount() == 0; ++i) {
        qxp::SocketPoll(sock->handle, false, 5);
        sock->ProcessInput();
        // Skipped once an answer is queued, so that the answer is still there when the loop
        // condition looks for it.
        if (sock->outputCount() == 0) sock->Poll();
    }
    // The request made in answer to "/p" sets this state, so it proves the line arrived whole even
    // if its bytes have already left the queue.
    EXPECT_EQ(MessageListState(), 1);
}

TEST_F(GMChatConnection, ThePlayerIsToldOncePerOutageOnceInTheWorld) {
    const qxtest::ScopedJournalFonts journal;
    auto told = [] {
        const std::vector<std::string> lines = qxtest::JournalLines();
        return std::count(lines.begin(), lines.end(), std::string(kMessengerUnreachableText));
    };
    // Polls until the attempt under way ends one way or the other (a loopback wait each).
    auto settle = [](CGMSSock* sock) {
        // Two ways out: the socket closed, which means the attempt failed, or reached() turned
        // true. Callers check which one it was.
        for (int i = 0; i < 200 && sock->IsOpen() && !sock->reached(); ++i) {
            sock->Poll();
            if (sock->IsOpen() && !sock->reached()) qxp::SocketPoll(sock->handle, true, 5);
        }
    };
    qxp::SocketClose(listener);  // nothing listens: the service refuses
    listener = qxp::kInvalidSocket;
    SetGMChatSocket(new CGMSSock);
    CGMSSock* sock = GetGMChatSocket();
    sock->Poll();
    settle(sock);
    ASSERT_FALSE(sock->IsOpen());
    EXPECT_EQ(told(), 0) << "the line waits for the world";
    CApp::session().inWorld = true;  // the login confirmation: the world screen is not up yet
    sock->Poll();
    EXPECT_EQ(told(), 0) << "the line waits for the world screen, whose switch closes the texts before it";
    CApp::session().worldShown = true;
    // The clock has not moved since the failure, so no new attempt is due: this is the line held
    // back from the first one.
    sock->Poll();
    EXPECT_EQ(told(), 1);
    clock.advance(61'000);
    sock->Poll();
    settle(sock);
    // One more poll after the failure, so that a line still waiting to be told would show up in
    // the count.
    sock->Poll();
    EXPECT_EQ(told(), 1) << "a failed retry says nothing new";

    // The service comes back and is reached, then goes away again: the next failure is told.
    listener = qxp::TcpListen(kLoopback, port, &port);
    ASSERT_NE(listener, qxp::kInvalidSocket);
    clock.advance(61'000);
    sock->Poll();
    ASSERT_TRUE(AcceptPeer());
    // The system can complete the connection before the client has noticed. Polling on until
    // reached() is true matters, since that is what allows the next failure to be told.
    settle(sock);
    ASSERT_TRUE(sock->reached());
    qxp::SocketClose(peer);
    peer = qxp::kInvalidSocket;
    qxp::SocketClose(listener);
    listener = qxp::kInvalidSocket;
    for (int i = 0; i < 200 && sock->IsOpen(); ++i) {
        sock->Poll();
        if (sock->IsOpen()) qxp::SocketPoll(sock->handle, false, 5);
    }
    ASSERT_FALSE(sock->IsOpen());
    EXPECT_EQ(told(), 1) << "a connection that was made and then lost is not a failure to reach";
    clock.advance(61'000);
    sock->Poll();
    settle(sock);
    sock->Poll();
    EXPECT_EQ(told(), 2);
}

// ---- the mail composer ----

TEST_F(GMChatModuleTest, MailsAreComposedWithCleanHeaders) {
    SetGMChatSocket(new CGMSSock);
    CApp::State& s = CApp::state();
    std::strcpy(s.accountName, "acct");
    std::strcpy(s.characterName, "Tessa");
    struct Case {
        const char* name;
        bool fromAccount;
        std::string shard;
        std::string listed;
        // When null, the part before the @ is the account number, which is -1 here because this
        // test never sets one.
        const std::u16string* sender;
        std::u16string expected;
    };
    const std::u16string senderAddress = u"help\r\nBcc: x";
    // The name goes in as "GM\nBcc: y" and comes out as "GMBcc: y": only the break is gone, and
    // the text no longer begins a line.
    const std::u16string head = u"To: <gm\u00E9@x> \"GMBcc: y\" (dummy)\r\nFrom: <";
    const Case cases[] = {
        {"unknown account, no shard", false, "", "", nullptr,
         head + u"-1@messenger.invalid> \"Tessa of Nowhere\"\r\nSubject: HiThere\r\n\r\nbody\r\nline"},
        {"the listed character on a shard", false, "QX", "Rowan", nullptr,
         head + u"-1@messenger.invalid> \"Rowan of QX\"\r\nSubject: HiThere\r\n\r\nbody\r\nline"},
        {"the account with a sender address", true, "QX", "", &senderAddress,
         head + u"helpBcc: x@messenger.invalid> \"acct\"\r\nSubject: HiThere\r\n\r\nbody\r\nline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetGMChatSocket()->ClearOutput();
        // An empty shard name gives "of Nowhere". The account form shows neither shard nor
        // character.
        s.shardName = c.shard;
        s.currentSlot = 1;
        // The name listed in the current slot wins over characterName, so "Rowan" replaces
        // "Tessa". An empty entry falls back to "Tessa".
        CharacterSlots().names[1] = c.listed;
        // The subject also ends in a zero unit, which must be dropped: left in, it would end the
        // queued line there and cut off the body.
        ComposeMessengerMail(false, u"gm\u00E9@x", u"GM\nBcc: y", c.fromAccount, false,
                             std::u16string(u"Hi\r\nThere") + u'\0', false, u"body\r\nline", u"Help Email", c.sender);
        EXPECT_EQ(GetGMChatSocket()->QueuedUnits(), u"/x\r\n" + c.expected + u"\r\n" + u'\0');
    }
    // A mail the user must finish goes to the new-message window, never straight out.
    GetGMChatSocket()->ClearOutput();
    ComposeMessengerMail(false, u"a", u"b", false, true, u"s", false, u"b", u"t", nullptr);
    EXPECT_EQ(GetGMChatSocket()->outputCount(), 0);
}

}  // namespace

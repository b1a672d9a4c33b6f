/*
 * Runs the qxp socket wrappers against real sockets on the loopback address, so no outside network
 * is needed. The TCP test follows one connection through connect, accept, an empty receive, a
 * transfer and the peer's close. The other tests cover a refused connect, an invalid handle, a
 * datagram exchange and address lookup. Waits are bounded at 2000, and polling comes before the
 * receives that expect data.
 */
#include <gtest/gtest.h>

#include "platform/sockets.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

TEST(Sockets, TcpLoopbackSendReceiveAndClose) {
    uint16_t port = 0;
    // Port 0 lets the system pick a free port, which comes back through the last argument.
    qxp::SocketHandle l = qxp::TcpListen(kLoopback, 0, &port);
    ASSERT_NE(l, qxp::kInvalidSocket);
    ASSERT_NE(port, 0);
    qxp::SocketHandle c = qxp::TcpCreate();
    int err = -1;
    ASSERT_TRUE(qxp::TcpConnect(c, kLoopback, port, 2000, &err));
    EXPECT_EQ(err, 0);
    qxp::SocketHandle s = qxp::TcpAccept(l, 2000);
    ASSERT_NE(s, qxp::kInvalidSocket);

    qxp::PollState st = qxp::SocketPoll(c, true);
    EXPECT_TRUE(st.ok);
    EXPECT_TRUE(st.writable);
    EXPECT_FALSE(st.readable);
    uint8_t buf[16];
    // Nothing has been sent yet, so the receive reports WouldBlock at once and does not wait.
    EXPECT_EQ(qxp::SocketReceive(c, buf, sizeof buf).status, qxp::IoStatus::WouldBlock);

    ASSERT_EQ(qxp::SocketSend(s, "ping", 4).bytes, 4u);
    st = qxp::SocketPoll(c, false, 2000);
    ASSERT_TRUE(st.readable);
    qxp::IoResult r = qxp::SocketReceive(c, buf, sizeof buf);
    EXPECT_EQ(r.status, qxp::IoStatus::Ok);
    EXPECT_EQ(r.bytes, 4u);

    qxp::SocketClose(s);
    st = qxp::SocketPoll(c, false, 2000);
    ASSERT_TRUE(st.readable);  // an orderly close reads as readable ...
    EXPECT_EQ(qxp::SocketReceive(c, buf, sizeof buf).status, qxp::IoStatus::Closed);  // ... and yields 0
    // Sending to a closed peer fails instead of raising a signal.
    qxp::IoResult w{};
    // The first send after the peer has closed can still succeed locally, since the failure shows
    // only once the peer's reset arrives. Hence up to ten tries.
    for (int i = 0; i < 10 && w.status != qxp::IoStatus::Error; ++i) w = qxp::SocketSend(c, "x", 1);
    EXPECT_EQ(w.status, qxp::IoStatus::Error);
    qxp::SocketClose(c);
    qxp::SocketClose(l);
}

TEST(Sockets, ConnectRefusedReportsTheCode) {
    uint16_t port = 0;
    qxp::SocketHandle l = qxp::TcpListen(kLoopback, 0, &port);
    // Closing the listener leaves a port number on which nothing listens, so the connect is
    // refused.
    qxp::SocketClose(l);
    qxp::SocketHandle c = qxp::TcpCreate();
    int err = 0;
    EXPECT_FALSE(qxp::TcpConnect(c, kLoopback, port, 2000, &err));
    EXPECT_EQ(err, qxp::kSocketErrorRefused);
    qxp::SocketClose(c);
}

TEST(Sockets, PollOfAnInvalidHandleFails) { EXPECT_FALSE(qxp::SocketPoll(qxp::kInvalidSocket, false).ok); }

TEST(Sockets, UdpLoopback) {
    qxp::SocketHandle a = qxp::UdpCreate();
    qxp::SocketHandle b = qxp::UdpCreate();
    uint16_t port = 0;
    ASSERT_TRUE(qxp::UdpBind(b, kLoopback, 0, &port));
    // Socket a has no explicit bind. The system gives it a port on this send, which is why
    // fromPort is not zero below.
    ASSERT_EQ(qxp::UdpSendTo(a, kLoopback, port, "probe", 5).bytes, 5u);
    ASSERT_TRUE(qxp::SocketPoll(b, false, 2000).readable);
    uint8_t buf[64];
    uint32_t from = 0;
    uint16_t fromPort = 0;
    qxp::IoResult r = qxp::UdpReceiveFrom(b, buf, sizeof buf, &from, &fromPort);
    EXPECT_EQ(r.bytes, 5u);
    EXPECT_EQ(from, kLoopback);
    EXPECT_NE(fromPort, 0);
    qxp::SocketClose(a);
    qxp::SocketClose(b);
}

TEST(Sockets, HostLookup) {
    EXPECT_EQ(qxp::HostLookup("127.0.0.1"), kLoopback);
    EXPECT_EQ(qxp::HostLookup(""), 0u);
    EXPECT_EQ(qxp::HostLookup(nullptr), 0u);
    EXPECT_EQ(qxp::HostLookup("10.1.2.3"), 0x0A010203u);
}

}  // namespace

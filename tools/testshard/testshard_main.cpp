// testshard: a loopback server for the tests and the demo. It binds only 127.0.0.1, runs in
// the foreground for a limited time, accepts one client, reads its framed messages and answers
// the few it knows with server messages (compressed in the game phase).
//
//   testshard [--port N] [--seconds S] [--unciphered]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/message_length_table.h"
#include "platform/sockets.h"
#include "testshard/shard_wire.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr long kMaxSeconds = 3600;

struct Options {
    uint16_t port = 0;
    long seconds = 30;
    bool ciphered = true;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            long p = std::strtol(argv[++i], nullptr, 10);
            if (p < 0 || p > 65535) return false;
            o.port = static_cast<uint16_t>(p);
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            o.seconds = std::strtol(argv[++i], nullptr, 10);
            if (o.seconds <= 0 || o.seconds > kMaxSeconds) return false;
        } else if (std::strcmp(argv[i], "--unciphered") == 0) {
            o.ciphered = false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!ParseOptions(argc, argv, opt)) {
        std::fprintf(stderr, "usage: testshard [--port N] [--seconds 1-%ld] [--unciphered]\n", kMaxSeconds);
        return 2;
    }
    uint16_t port = 0;
    qxp::SocketHandle listener = qxp::TcpListen(kLoopback, opt.port, &port);
    if (listener == qxp::kInvalidSocket) {
        std::fprintf(stderr, "testshard: cannot listen on 127.0.0.1:%u\n", opt.port);
        return 1;
    }
    std::printf("testshard: listening on 127.0.0.1:%u for %ld s\n", port, opt.seconds);
    std::fflush(stdout);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(opt.seconds);
    auto left = [&]() -> uint32_t {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        return ms > 0 ? static_cast<uint32_t>(ms) : 0;
    };

    qxp::SocketHandle s = qxp::kInvalidSocket;
    while (s == qxp::kInvalidSocket && left() > 0) s = qxp::TcpAccept(listener, left() < 200 ? left() : 200);
    qxp::SocketClose(listener);
    if (s == qxp::kInvalidSocket) {
        std::printf("testshard: nobody connected\n");
        return 0;
    }
    shardwire::ShardPeer peer(s, opt.ciphered, false);
    if (!peer.ReadSeed(left())) {
        std::printf("testshard: no seed\n");
        return 1;
    }
    std::printf("testshard: client connected, seed %08X\n", peer.seed());

    std::vector<uint8_t> msg;
    while (left() > 0) {
        if (!peer.Receive(left() < 100 ? left() : 100)) {
            std::printf("testshard: client closed the connection\n");
            break;
        }
        while (peer.NextMessage(msg)) {
            std::printf("testshard: client message 0x%02X, %zu bytes\n", msg[0], msg.size());
            if (msg[0] == 0x73) peer.SendMessage(msg);  // keep-alive: echo it
            if (msg[0] == 0x01) {                       // disconnect notice
                std::printf("testshard: client said goodbye\n");
                return 0;
            }
        }
        if (peer.splitter().malformed()) {
            std::printf("testshard: malformed client stream\n");
            return 1;
        }
    }
    std::fflush(stdout);
    return 0;
}

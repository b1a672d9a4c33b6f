// The stand-in translation program of test and demo installs, installed as "XlatHost.exe": it
// holds the named mutex that tells other clients it runs, listens on 127.0.0.1 at the port of
// its "-p=" argument, and answers every request with a marked copy of its text: "[xx] " (the
// target language's id in hexadecimal) followed by the text. It ends when its last client goes
// or when no client came for a minute.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/named_mutex.h"
#include "platform/sockets.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr const char* kMutexName = "Tessaly Local Translation Server";
constexpr size_t kHeader = 12;
constexpr size_t kMaxRequest = 12 + 2 * 4096 + 2;
constexpr size_t kMaxReply = 1024;
constexpr auto kIdleLimit = std::chrono::seconds(60);

struct Client {
    qxp::SocketHandle socket = qxp::kInvalidSocket;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    bool closed = false;
};

void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutUnit(std::vector<uint8_t>& b, char16_t c) {
    b.push_back(static_cast<uint8_t>(c));
    b.push_back(static_cast<uint8_t>(c >> 8));
}

// Answers every whole request waiting in the client's input.
void Answer(Client& c) {
    for (;;) {
        size_t end = 0;
        for (size_t i = kHeader; i + 1 < c.in.size(); i += 2)
            if (c.in[i] == 0 && c.in[i + 1] == 0) {
                end = i;
                break;
            }
        if (end == 0) {
            if (c.in.size() > kMaxRequest) c.closed = true;  // not a request of ours
            return;
        }
        const uint8_t target = c.in[4];
        static const char kHex[] = "0123456789abcdef";
        std::u16string text = u"[";
        text += static_cast<char16_t>(kHex[target >> 4]);
        text += static_cast<char16_t>(kHex[target & 15]);
        text += u"] ";
        for (size_t i = kHeader; i < end; i += 2) text += static_cast<char16_t>(c.in[i] | c.in[i + 1] << 8);
        // A reply fits one receive of the client: header, text and its zero unit.
        const size_t maxUnits = (kMaxReply - kHeader) / 2 - 1;
        if (text.size() > maxUnits) text.resize(maxUnits);
        c.out.insert(c.out.end(), c.in.begin(), c.in.begin() + 4);  // the text id
        PutU32(c.out, target);
        PutU32(c.out, c.in[8]);
        for (char16_t u : text) PutUnit(c.out, u);
        PutUnit(c.out, 0);
        c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(end + 2));
    }
}

void Serve(Client& c) {
    uint8_t buffer[2048];
    for (;;) {
        const qxp::IoResult r = qxp::SocketReceive(c.socket, buffer, sizeof buffer);
        if (r.status == qxp::IoStatus::Ok && r.bytes > 0) {
            c.in.insert(c.in.end(), buffer, buffer + r.bytes);
            continue;
        }
        if (r.status == qxp::IoStatus::Closed || r.status == qxp::IoStatus::Error) c.closed = true;
        break;
    }
    Answer(c);
    while (!c.out.empty() && !c.closed) {
        const qxp::IoResult r = qxp::SocketSend(c.socket, c.out.data(), c.out.size());
        if (r.status == qxp::IoStatus::Ok) {
            c.out.erase(c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(r.bytes));
        } else {
            if (r.status == qxp::IoStatus::Error) c.closed = true;
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    int port = 28888;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "-p=", 3) == 0) port = std::atoi(argv[i] + 3);
    if (port < 1 || port > 65535) {
        std::fprintf(stderr, "XlatHost: bad port\n");
        return 2;
    }
    qxp::NamedMutex running;
    if (running.create(kMutexName) != qxp::NamedMutex::CreateResult::Created) {
        std::fprintf(stderr, "XlatHost: another copy runs\n");
        return 1;
    }
    uint16_t bound = 0;
    const qxp::SocketHandle listener = qxp::TcpListen(kLoopback, static_cast<uint16_t>(port), &bound);
    if (listener == qxp::kInvalidSocket) {
        std::fprintf(stderr, "XlatHost: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::vector<std::unique_ptr<Client>> clients;
    bool served = false;
    auto lastActivity = std::chrono::steady_clock::now();
    for (;;) {
        const qxp::SocketHandle s = qxp::TcpAccept(listener, clients.empty() ? 100 : 0);
        if (s != qxp::kInvalidSocket) {
            qxp::SetNonBlocking(s, true);
            auto c = std::make_unique<Client>();
            c->socket = s;
            clients.push_back(std::move(c));
            served = true;
        }
        for (auto& c : clients) Serve(*c);
        for (size_t i = 0; i < clients.size();) {
            if (clients[i]->closed) {
                qxp::SocketClose(clients[i]->socket);
                clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        if (!clients.empty()) {
            lastActivity = std::chrono::steady_clock::now();
            qxp::SocketPoll(clients.front()->socket, false, 10);
            continue;
        }
        if (served) break;
        if (std::chrono::steady_clock::now() - lastActivity > kIdleLimit) break;
    }
    qxp::SocketClose(listener);
    return 0;
}

/*
 * Answers HTTP requests on a loopback port, driven by repeated calls instead of a thread of its
 * own. Start binds the port; each Step then accepts the waiting connections, lets Serve read and
 * answer them, and drops the finished ones. A request may arrive over several steps, so its bytes
 * gather in the client's own string until head and body are complete. The command log, the body
 * log and the refusing switch are shared between threads under mutex_; the sockets and the client
 * list are not locked and belong to the thread that calls Step.
 */
#include "testshard/shard_igr.h"

#include <cstdio>
#include <cstdlib>

#include "testshard/shard_message.h"

namespace testshard {

namespace {
constexpr uint32_t kLoopbackAddress = 0x7F000001;
constexpr size_t kMaxRequest = 16 * 1024;
}  // namespace

IGRService::~IGRService() {
    for (auto& c : clients_) qxp::SocketClose(c->socket);
    if (listener_ != qxp::kInvalidSocket) qxp::SocketClose(listener_);
}

bool IGRService::Start() {
    // Port 0 asks for any free port, and the one bound is written to port_. SessionRecord sends
    // that number to the client, so Start has to run before a record is built.
    listener_ = qxp::TcpListen(kLoopbackAddress, 0, &port_);
    return listener_ != qxp::kInvalidSocket;
}

void IGRService::Step() {
    if (listener_ == qxp::kInvalidSocket) return;
    for (;;) {
        const qxp::SocketHandle s = qxp::TcpAccept(listener_, 0);
        if (s == qxp::kInvalidSocket) break;
        // Serve reads until the socket has nothing more to give; a blocking socket would hold up
        // Step at that point.
        qxp::SetNonBlocking(s, true);
        auto c = std::make_unique<Client>();
        c->socket = s;
        clients_.push_back(std::move(c));
    }
    for (auto& c : clients_) Serve(*c);
    // The index moves on only when nothing was erased, because erasing shifts the next client into
    // slot i.
    for (size_t i = 0; i < clients_.size();) {
        if (clients_[i]->done) {
            qxp::SocketClose(clients_[i]->socket);
            clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void IGRService::Serve(Client& c) {
    char buffer[1024];
    for (;;) {
        const qxp::IoResult r = qxp::SocketReceive(c.socket, buffer, sizeof buffer);
        if (r.status == qxp::IoStatus::Ok && r.bytes > 0) {
            c.request.append(buffer, r.bytes);
            if (c.request.size() > kMaxRequest) {
                c.done = true;
                return;
            }
            continue;
        }
        // A finished or failed connection does not skip the parsing below: a request that is
        // already complete is still logged and answered.
        if (r.status != qxp::IoStatus::WouldBlock) c.done = true;
        break;
    }
    const size_t head = c.request.find("\r\n\r\n");
    if (head == std::string::npos) return;
    size_t length = 0;
    const size_t field = c.request.find("Content-Length: ");
    // The field name with its colon and blank is 16 characters long. A match beyond the head is
    // part of the body and is ignored, and without the field the length stays 0 and the body is
    // empty.
    if (field != std::string::npos && field < head) length = std::strtoul(c.request.c_str() + field + 16, nullptr, 10);
    if (c.request.size() < head + 4 + length) return;
    const std::string body = c.request.substr(head + 4, length);
    std::string command;
    // For "command=start&x=1" the '&' is at 13, and 13 - 8 leaves the 5 characters "start".
    // Without an '&', npos - 8 is still larger than any body, so substr runs to the end. A body
    // that starts differently is logged with an empty command.
    if (body.rfind("command=", 0) == 0) command = body.substr(8, body.find('&') - 8);
    // Copied under the lock, so that printing and sending happen after the lock is released.
    bool refusing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(command);
        bodies_.push_back(body);
        refusing = refusing_;
    }
    std::printf("testshard: game-room service: %s\n", command.c_str());
    std::fflush(stdout);
    const std::string answer =
        refusing ? "HTTP/1.0 503 Busy\r\nContent-Length: 0\r\n\r\n" : "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n";
    qxp::SocketSend(c.socket, answer.data(), answer.size());
    c.done = true;
}

std::vector<std::string> IGRService::Commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

std::vector<std::string> IGRService::Bodies() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bodies_;
}

void IGRService::SetRefusing(bool refusing) {
    std::lock_guard<std::mutex> lock(mutex_);
    refusing_ = refusing;
}

std::vector<uint8_t> IGRService::SessionRecord(const std::string& igrId, uint32_t intervalSeconds) const {
    return ShardMessage(0xCE)
        .u32(port_)
        .u32(intervalSeconds)
        .text(igrId, 16)
        .text(kContext, 36)
        .u32(kServiceId)
        .cstr("127.0.0.1")
        .cstr(kPath)
        .done();
}

}  // namespace testshard

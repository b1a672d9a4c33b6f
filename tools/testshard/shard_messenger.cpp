/*
 * Turns each client's byte stream into zero-ended lines and back. Step accepts connections, copies
 * the lines queued by Send into every client's output, and runs Serve, which reads, splits off
 * complete lines, hands them to the mailbox and writes what the socket will take. Unfinished input
 * and unsent output wait in the client's buffers for the next step. mutex_ guards only the queued
 * lines, the log and the connection count, and Serve takes it itself, so Step must not hold it
 * during that call.
 */
#include "testshard/shard_messenger.h"

#include <algorithm>

namespace testshard {

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
// A client that sends more than this without ending a line is let go.
constexpr size_t kMaxPending = 1 << 20;

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 0x100 ? char(c) : '?');
    return out;
}

}  // namespace

ShardMessenger::~ShardMessenger() {
    for (Client& c : clients_) qxp::SocketClose(c.handle);
    if (listener_ != qxp::kInvalidSocket) qxp::SocketClose(listener_);
}

bool ShardMessenger::Start(uint16_t port) {
    listener_ = qxp::TcpListen(kLoopback, port, &port_);
    return listener_ != qxp::kInvalidSocket;
}

// Only fills the buffer; Serve does the sending. Each unit goes low byte first, so '/' becomes 2F
// 00. A zero unit inside `line` would end it early for the receiver.
void ShardMessenger::Queue(Client& client, const std::u16string& line) {
    for (char16_t c : line) {
        client.output.push_back(uint8_t(c & 0xFF));
        client.output.push_back(uint8_t(c >> 8));
    }
    client.output.push_back(0);
    client.output.push_back(0);
}

void ShardMessenger::Send(const std::u16string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    outgoing_.push_back(line);
}

std::vector<std::string> ShardMessenger::Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

size_t ShardMessenger::clients() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connected_;
}

void ShardMessenger::Serve(Client& client) {
    uint8_t buffer[4096];
    for (;;) {
        const qxp::IoResult r = qxp::SocketReceive(client.handle, buffer, sizeof buffer);
        if (r.status == qxp::IoStatus::Ok) {
            client.input.insert(client.input.end(), buffer, buffer + r.bytes);
            continue;
        }
        if (r.status != qxp::IoStatus::WouldBlock) client.closed = true;
        break;
    }
    size_t start = 0;
    // Moves by whole units, because two zero bytes can also meet across a unit boundary: in 41 00
    // 00 00 there are zeros at offsets 1 and 2, but the line ends at offset 2. A single byte left
    // over waits for its other half.
    for (size_t i = 0; i + 1 < client.input.size(); i += 2) {
        if (client.input[i] != 0 || client.input[i + 1] != 0) continue;
        std::u16string line;
        for (size_t k = start; k < i; k += 2) line.push_back(char16_t(client.input[k] | (client.input[k + 1] << 8)));
        // Moved past the end mark before the empty check, so that empty lines are consumed too.
        start = i + 2;
        while (!line.empty() && (line.back() == u'\n' || line.back() == u'\r')) line.pop_back();
        if (line.empty()) continue;
        {
            // Held only while the log is written; the mailbox has a lock of its own, and here the
            // two are not held together.
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(Narrow(line));
        }
        if (line.size() >= 2 && line[0] == u'/' && line[1] == u'm') Queue(client, line);
        for (const std::u16string& reply : mailbox_.Answer(line)) Queue(client, reply);
    }
    client.input.erase(client.input.begin(), client.input.begin() + std::ptrdiff_t(start));
    // Checked after the finished lines are removed, so only the unfinished rest counts and a large
    // batch of complete lines is accepted.
    if (client.input.size() > kMaxPending) client.closed = true;
    while (!client.output.empty() && !client.closed) {
        const qxp::IoResult r = qxp::SocketSend(client.handle, client.output.data(), client.output.size());
        if (r.status == qxp::IoStatus::Ok) {
            // A send may take just part of the buffer; the bytes it took are dropped and the rest
            // is tried again.
            client.output.erase(client.output.begin(), client.output.begin() + std::ptrdiff_t(r.bytes));
            continue;
        }
        if (r.status != qxp::IoStatus::WouldBlock) client.closed = true;
        break;
    }
}

void ShardMessenger::Step() {
    if (listener_ == qxp::kInvalidSocket) return;
    for (;;) {
        const qxp::SocketHandle s = qxp::TcpAccept(listener_, 0);
        if (s == qxp::kInvalidSocket) break;
        Client c;
        c.handle = s;
        // Queued before anything else, so the greeting is the first line a client receives.
        Queue(c, kGreeting);
        clients_.push_back(std::move(c));
    }
    std::vector<std::u16string> outgoing;
    if (!clients_.empty()) {
        // Lines asked for before anyone connected wait for the first client.
        std::lock_guard<std::mutex> lock(mutex_);
        outgoing.swap(outgoing_);
    }
    // Queuing comes before Serve, so the lines asked for can leave in this same step.
    for (Client& c : clients_) {
        for (const std::u16string& line : outgoing) Queue(c, line);
        Serve(c);
    }
    // Client does not close its socket when destroyed, so the handles have to be closed before the
    // entries are erased.
    for (Client& c : clients_)
        if (c.closed) qxp::SocketClose(c.handle);
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(), [](const Client& c) { return c.closed; }),
                   clients_.end());
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy of the count, so that clients() can be called from another thread without touching
    // clients_.
    connected_ = clients_.size();
}

}  // namespace testshard

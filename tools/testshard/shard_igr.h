// The game-room accounting service of the test shard: an HTTP listener on 127.0.0.1 that logs
// the command of every request it is sent and answers each with 200 (or 503 while it refuses),
// and the session record (0xCE) the shard sends a client that logs in with 0xCF.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sockets.h"

namespace testshard {

class IGRService {
public:
    IGRService() = default;
    ~IGRService();
    IGRService(const IGRService&) = delete;
    IGRService& operator=(const IGRService&) = delete;

    // Binds the listener; false when no port could be bound.
    bool Start();
    uint16_t port() const { return port_; }
    // Accepts and answers what arrived (never waits).
    void Step();

    // The commands received so far, in order (a copy; safe from any thread), and each request's
    // whole body.
    std::vector<std::string> Commands() const;
    std::vector<std::string> Bodies() const;
    // While set, every request is answered 503 (refused).
    void SetRefusing(bool refusing);

    // The session record naming this listener: the room `igrId`, heartbeats every
    // `intervalSeconds`.
    std::vector<uint8_t> SessionRecord(const std::string& igrId, uint32_t intervalSeconds) const;

    static constexpr const char* kPath = "/igr/ping";
    static constexpr const char* kContext = "shard-context-1";
    static constexpr uint32_t kServiceId = 7;

private:
    struct Client {
        qxp::SocketHandle socket = qxp::kInvalidSocket;
        std::string request;
        bool done = false;
    };
    void Serve(Client& c);

    qxp::SocketHandle listener_ = qxp::kInvalidSocket;
    uint16_t port_ = 0;
    std::vector<std::unique_ptr<Client>> clients_;
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    std::vector<std::string> bodies_;
    bool refusing_ = false;
};

}  // namespace testshard

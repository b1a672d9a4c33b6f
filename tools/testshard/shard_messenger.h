// ShardMessenger: the test shard's loopback line service for the client's GM chat socket. It
// listens on a port of its own on 127.0.0.1, takes any number of connections, logs every line
// a client sends (without its CR LF), echoes "/m" lines back to the sender, and sends the lines
// a caller asks for ("/i 17 Ann", "/e", "/K text" ...) to every connected client. Lines are
// UTF-16 little-endian code units ended by one zero unit, both ways. Mail lines ("/s", "/r", "/b",
// "/g", "/o" ...) are answered and applied by its mailbox (testshard/shard_mailbox.h).
//
// Send and Lines may be called from any thread; Step runs on the shard's thread.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sockets.h"
#include "testshard/shard_mailbox.h"

namespace testshard {

class ShardMessenger {
public:
    // Said in the world, the word makes the service ask for a GM chat (session 17 with Ann);
    // the payload of an invitation starts at the line's fifth character.
    static constexpr const char* kInviteWord = "gmchat";
    static constexpr const char16_t* kInvite = u"/i  17 Ann";
    // Told to every client that connects.
    static constexpr const char16_t* kGreeting = u"/K Messenger service ready.";

    ShardMessenger() = default;
    ~ShardMessenger();
    ShardMessenger(const ShardMessenger&) = delete;
    ShardMessenger& operator=(const ShardMessenger&) = delete;

    // Binds 127.0.0.1:port (0: any free port). False when it cannot.
    bool Start(uint16_t port);
    uint16_t port() const { return port_; }
    // Accepts waiting clients, reads and answers what arrived, sends what was asked for.
    void Step();
    // A line (without its zero unit) for every connected client, sent at the next step.
    void Send(const std::u16string& line);
    // The lines received so far, as 8-bit text (units above 0xFF as '?').
    std::vector<std::string> Lines() const;
    // How many clients are connected now.
    size_t clients() const;
    // The mailbox that answers the mail lines (testshard/shard_mailbox.h).
    ShardMailbox& mailbox() { return mailbox_; }
    // Sends the mailbox's present message list ("/s") to every client at the next step.
    void PushMessageList() { Send(mailbox_.ListLine()); }

private:
    struct Client {
        qxp::SocketHandle handle = qxp::kInvalidSocket;
        std::vector<uint8_t> input;
        std::vector<uint8_t> output;
        bool closed = false;
    };
    static void Queue(Client& client, const std::u16string& line);
    void Serve(Client& client);

    qxp::SocketHandle listener_ = qxp::kInvalidSocket;
    uint16_t port_ = 0;
    std::vector<Client> clients_;
    mutable std::mutex mutex_;
    std::vector<std::u16string> outgoing_;
    std::vector<std::string> lines_;
    size_t connected_ = 0;
    ShardMailbox mailbox_;
};

}  // namespace testshard

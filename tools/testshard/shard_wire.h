// The server side of the wire, for the loopback test shard and the network tests: Huffman
// compression of server messages, undoing the client's login key stream and game cipher,
// applying the receive pad, and cutting framed client messages out of the byte stream.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/stream_ciphers.h"
#include "platform/sockets.h"

namespace shardwire {

// Appends the compressed form of one server message (its codes, the end-of-message code, and
// zero filler up to the next byte).
void HuffmanCompress(std::span<const uint8_t> message, std::vector<uint8_t>& out);

// The transforms of one connection as the server sees them. Every transform is an XOR stream,
// so undoing is applying the same stream.
class ServerTransforms {
public:
    void Init(uint32_t seed, bool gameServer);
    void UndoLoginStream(uint8_t* bytes, size_t n) { keyStream_.Apply(bytes, n); }
    void UndoGameCipher(uint8_t* bytes, size_t n) { cipher_.Apply(bytes, n); }
    void ApplyReceivePad(uint8_t* bytes, size_t n) { pad_.Apply(bytes, n); }

private:
    LoginKeyStream keyStream_;
    CSockCipher cipher_;
    ReceivePad pad_;
};

// Cuts whole client messages (bytes 1-2 of a variable-length id in network order) from plain
// bytes. An id with no length rule or a length shorter than its header marks the stream bad.
class ClientMessageSplitter {
public:
    void Append(const uint8_t* bytes, size_t n) { buffer_.insert(buffer_.end(), bytes, bytes + n); }
    // The next whole message, as sent (network order), or false.
    bool Next(std::vector<uint8_t>& msg);
    bool malformed() const { return malformed_; }
    size_t pending() const { return buffer_.size(); }

private:
    std::vector<uint8_t> buffer_;
    bool malformed_ = false;
};

// The server end of one accepted connection.
class ShardPeer {
public:
    enum class Phase { Login, Game };

    // `ciphered`: the client sends a seed and uses the transforms (false for an unciphered
    // server address). `gameServer`: the key form of a game-server connection.
    ShardPeer(qxp::SocketHandle socket, bool ciphered, bool gameServer);
    ~ShardPeer();
    ShardPeer(const ShardPeer&) = delete;
    ShardPeer& operator=(const ShardPeer&) = delete;

    // Reads the 4-byte seed (ciphered peers), waiting at most `timeoutMs`.
    bool ReadSeed(uint32_t timeoutMs);
    uint32_t seed() const { return seed_; }

    // Switches how client bytes are undone and server bytes are made. Bytes of a message the
    // client queued before its switch to the game phase carry both client transforms: pass
    // their count as `loginStreamCarryOver`.
    void SetPhase(Phase phase, size_t loginStreamCarryOver = 0);
    Phase phase() const { return phase_; }

    // Waits at most `timeoutMs` for bytes and takes what is there. False when the client closed
    // the connection or it failed.
    bool Receive(uint32_t timeoutMs);
    bool NextMessage(std::vector<uint8_t>& msg) { return splitter_.Next(msg); }
    // Receives until one whole message is there or `timeoutMs` has passed.
    bool WaitMessage(std::vector<uint8_t>& msg, uint32_t timeoutMs);

    // Sends one server message given in wire form (network-order length): compressed and padded
    // in the game phase, as it is in the login phase.
    bool SendMessage(std::span<const uint8_t> msg);
    // Sends bytes exactly as given (tests that split or corrupt the stream).
    bool SendRaw(std::span<const uint8_t> bytes);
    // The bytes SendMessage would send, without sending them.
    std::vector<uint8_t> Encode(std::span<const uint8_t> msg);

    qxp::SocketHandle socket() const { return socket_; }
    void Close();
    const ClientMessageSplitter& splitter() const { return splitter_; }

private:
    qxp::SocketHandle socket_;
    bool ciphered_;
    bool gameServer_;
    uint32_t seed_ = 0;
    Phase phase_ = Phase::Login;
    size_t carryOver_ = 0;
    ServerTransforms transforms_;
    ClientMessageSplitter splitter_;
};

}  // namespace shardwire

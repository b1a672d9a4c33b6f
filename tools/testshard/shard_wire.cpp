/*
 * Carries framed messages over one accepted socket as the server end. On the way in, Receive reads
 * what is there, undoes the client's transforms for the current phase and appends the plain bytes
 * to the splitter, from which WaitMessage takes whole messages. On the way out, SendMessage lets
 * Encode compress and pad in the game phase and hands the bytes to SendRaw. A ciphered peer must
 * get through ReadSeed before other traffic, since the seed sets up the transforms.
 */
#include "testshard/shard_wire.h"

#include <chrono>

#include "net/huffman.h"
#include "net/message_length_table.h"

namespace shardwire {

namespace {

// Packs codes into bytes, highest bit first, and carries an unfinished byte from one code to the
// next. The codes 101 and 01 make 10101, which PadToByte fills up to 10101000, or 0xA8.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void Put(uint32_t code, uint32_t bits) {
        for (uint32_t i = bits; i-- > 0;) {
            acc_ = static_cast<uint8_t>((acc_ << 1) | ((code >> i) & 1));
            if (++count_ == 8) {
                out_.push_back(acc_);
                acc_ = 0;
                count_ = 0;
            }
        }
    }
    void PadToByte() {
        if (count_ == 0) return;
        out_.push_back(static_cast<uint8_t>(acc_ << (8 - count_)));
        acc_ = 0;
        count_ = 0;
    }

private:
    std::vector<uint8_t>& out_;
    uint8_t acc_ = 0;
    int count_ = 0;
};

}  // namespace

void HuffmanCompress(std::span<const uint8_t> message, std::vector<uint8_t>& out) {
    BitWriter w(out);
    for (uint8_t b : message) w.Put(kHuffmanCodes[b].code, kHuffmanCodes[b].bitCount);
    const HuffmanCode& end = kHuffmanCodes[kHuffmanEndOfMessage];
    w.Put(end.code, end.bitCount);
    w.PadToByte();
}

void ServerTransforms::Init(uint32_t seed, bool gameServer) {
    keyStream_.Init(seed);
    cipher_.SetupFromSeed(seed, gameServer);
    // The pad is built from the cipher's table, so the cipher has to be set up first.
    pad_.Init(cipher_.GetTable());
}

bool ClientMessageSplitter::Next(std::vector<uint8_t>& msg) {
    // A malformed stream stays malformed: without a usable length there is no telling where the
    // next message starts.
    if (malformed_ || buffer_.empty()) return false;
    const uint8_t id = buffer_[0];
    if (!IsKnownMessageId(id)) {
        malformed_ = true;
        return false;
    }
    size_t total;
    if (IsVariableLengthId(id)) {
        if (buffer_.size() < 3) return false;
        // The length counts its own 3 header bytes, so less than 3 is impossible; bytes 0x01 0x02
        // mean 258 in all.
        total = (size_t{buffer_[1]} << 8) | buffer_[2];
        if (total < 3) {
            malformed_ = true;
            return false;
        }
    } else {
        total = GetMessageLength(id);
    }
    // Nothing is taken from the buffer until the whole message is there, so a later call can try
    // again.
    if (buffer_.size() < total) return false;
    msg.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(total));
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(total));
    return true;
}

ShardPeer::ShardPeer(qxp::SocketHandle socket, bool ciphered, bool gameServer)
    : socket_(socket), ciphered_(ciphered), gameServer_(gameServer) {}

ShardPeer::~ShardPeer() { Close(); }

void ShardPeer::Close() {
    // Safe to repeat: the handle is made invalid below, so the destructor does not close it a
    // second time.
    if (socket_ != qxp::kInvalidSocket) qxp::SocketClose(socket_);
    socket_ = qxp::kInvalidSocket;
}

bool ShardPeer::ReadSeed(uint32_t timeoutMs) {
    if (!ciphered_) return true;
    uint8_t bytes[4];
    size_t got = 0;
    const auto start = std::chrono::steady_clock::now();
    while (got < 4) {
        const auto used =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (used.count() >= timeoutMs) return false;
        qxp::PollState st = qxp::SocketPoll(socket_, false, timeoutMs - static_cast<uint32_t>(used.count()));
        if (!st.ok) return false;
        if (!st.readable) continue;
        // Asks for just the missing bytes, since the seed may come in pieces and whatever follows
        // it belongs to Receive.
        qxp::IoResult r = qxp::SocketReceive(socket_, bytes + got, 4 - got);
        if (r.status == qxp::IoStatus::Ok)
            got += r.bytes;
        else if (r.status != qxp::IoStatus::WouldBlock)
            return false;
    }
    seed_ = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    transforms_.Init(seed_, gameServer_);
    return true;
}

void ShardPeer::SetPhase(Phase phase, size_t loginStreamCarryOver) {
    phase_ = phase;
    carryOver_ = loginStreamCarryOver;
}

bool ShardPeer::Receive(uint32_t timeoutMs) {
    qxp::PollState st = qxp::SocketPoll(socket_, false, timeoutMs);
    if (!st.ok) return false;
    if (!st.readable) return true;
    uint8_t buf[8192];
    qxp::IoResult r = qxp::SocketReceive(socket_, buf, sizeof buf);
    if (r.status == qxp::IoStatus::WouldBlock) return true;
    if (r.status != qxp::IoStatus::Ok) return false;
    size_t n = r.bytes;
    if (ciphered_) {
        if (phase_ == Phase::Game) {
            // The game cipher covers the whole read; the first carryOver_ bytes carry the login
            // stream beneath it. With 10 left to carry, a read of 6 undoes both on all 6 and
            // leaves 4 for the next.
            transforms_.UndoGameCipher(buf, n);
            const size_t carry = n < carryOver_ ? n : carryOver_;
            transforms_.UndoLoginStream(buf, carry);
            carryOver_ -= carry;
        } else {
            transforms_.UndoLoginStream(buf, n);
        }
    }
    splitter_.Append(buf, n);
    return true;
}

bool ShardPeer::WaitMessage(std::vector<uint8_t>& msg, uint32_t timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Looks at the buffer before the clock, so a message already received is returned even
        // with a timeout of 0.
        if (splitter_.Next(msg)) return true;
        const auto used =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (used.count() >= timeoutMs) return false;
        if (!Receive(timeoutMs - static_cast<uint32_t>(used.count()))) return false;
    }
}

std::vector<uint8_t> ShardPeer::Encode(std::span<const uint8_t> msg) {
    std::vector<uint8_t> out;
    if (phase_ == Phase::Game) {
        // Compression comes first because the pad covers the compressed bytes.
        HuffmanCompress(msg, out);
        if (ciphered_) transforms_.ApplyReceivePad(out.data(), out.size());
    } else {
        out.assign(msg.begin(), msg.end());
    }
    return out;
}

bool ShardPeer::SendMessage(std::span<const uint8_t> msg) {
    std::vector<uint8_t> bytes = Encode(msg);
    return SendRaw(bytes);
}

bool ShardPeer::SendRaw(std::span<const uint8_t> bytes) {
    size_t sent = 0;
    // The attempts are bounded, with up to 10 ms of waiting when the socket is full, so a client
    // that stops reading ends in false instead of a hang. Part of the bytes may have gone out by
    // then.
    for (int attempt = 0; attempt < 1000 && sent < bytes.size(); ++attempt) {
        qxp::IoResult r = qxp::SocketSend(socket_, bytes.data() + sent, bytes.size() - sent);
        if (r.status == qxp::IoStatus::Ok)
            sent += r.bytes;
        else if (r.status == qxp::IoStatus::WouldBlock)
            qxp::SocketPoll(socket_, true, 10);
        else
            return false;
    }
    return sent == bytes.size();
}

}  // namespace shardwire

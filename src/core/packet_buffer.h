// PacketBuffer: one client message under construction, as plain bytes. The wire's writers fill
// it (net/packet_buffer.h, which also says how a message is laid out); the floors between only
// pass it on.
//
// A message in memory begins with its id byte. For a variable-length message, bytes 1-2 hold
// the total length in host byte order while it is in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

inline constexpr uint32_t kMaxMessageLength = 65535;

inline uint16_t ReadHostWord(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void WriteHostWord(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// It owns its bytes and its write position, so any number of messages may be built at once.
// Writes past kMaxMessageLength are dropped and mark the buffer overflowed; the socket layer
// refuses to send such a message and reports it.
class PacketBuffer {
public:
    PacketBuffer() { bytes_.reserve(128); }

    uint8_t id() const { return bytes_.empty() ? 0 : bytes_[0]; }
    const uint8_t* data() const { return bytes_.data(); }
    uint8_t* data() { return bytes_.data(); }
    // The bytes written so far (for a finished message: the whole message).
    uint32_t length() const { return static_cast<uint32_t>(bytes_.size()); }
    std::span<const uint8_t> bytes() const { return {bytes_.data(), bytes_.size()}; }
    bool overflowed() const { return overflow_; }
    bool empty() const { return bytes_.empty(); }

    // Used by the wire's writers: a new message with this id, whose length word (bytes 1-2)
    // follows every write when `variableLength`.
    void begin(uint8_t id, bool variableLength);
    void append(const void* src, size_t n);

private:
    std::vector<uint8_t> bytes_;
    bool variableLength_ = false;
    bool overflow_ = false;
};

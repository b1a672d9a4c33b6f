/*
 * Starts a message and grows it; one write that fails drops all later ones until the next begin.
 */
#include "core/packet_buffer.h"

void PacketBuffer::begin(uint8_t id, bool variableLength) {
    bytes_.clear();
    overflow_ = false;
    variableLength_ = variableLength;
    bytes_.push_back(id);
    if (variableLength_) {
        bytes_.resize(3);
        WriteHostWord(bytes_.data() + 1, 3);
    }
}

void PacketBuffer::append(const void* src, size_t n) {
    if (bytes_.empty() || overflow_) {
        overflow_ = true;  // written before PacketBegin, or already too long
        return;
    }
    // Subtracting cannot wrap, as the size never passes the limit; size plus n could.
    if (n > kMaxMessageLength - bytes_.size()) {
        overflow_ = true;
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(src);
    bytes_.insert(bytes_.end(), p, p + n);
    // The total counts the header too: 4 bytes appended right after begin store 7.
    if (variableLength_) WriteHostWord(bytes_.data() + 1, static_cast<uint16_t>(bytes_.size()));
}

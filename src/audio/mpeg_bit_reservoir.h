// MpegBitReservoir: the main data of layer III frames, appended frame by frame and read bit by
// bit. A frame's granules may begin in the bytes of earlier frames, so the bytes are kept in
// a ring that always holds more than the furthest a frame may reach back (511 bytes).
#pragma once
#include <cstdint>

class MpegBitReservoir {
public:
    static constexpr int kBytes = 4096;

    void Reset() { *this = MpegBitReservoir{}; }
    void AppendByte(uint8_t byte) {
        ring_[write_ & (kBytes - 1)] = byte;
        ++write_;
    }
    // The next `n` (0..24) bits, most significant first.
    uint32_t ReadBits(int n) {
        uint32_t value = 0;
        while (n > 0) {
            if (bitsLeft_ == 0) {
                current_ = ring_[read_ & (kBytes - 1)];
                ++read_;
                bitsLeft_ = 8;
            }
            const int take = n < bitsLeft_ ? n : bitsLeft_;
            const uint32_t bits = (static_cast<uint32_t>(current_) >> (bitsLeft_ - take)) & ((1u << take) - 1u);
            value = (value << take) | bits;
            bitsLeft_ -= take;
            n -= take;
            bitCount_ += take;
        }
        return value;
    }
    uint32_t ReadBit() { return ReadBits(1); }
    // Moves the read position back by `n` bits (at most what the ring holds).
    void WindBackBits(int n) {
        if (n <= 0) return;
        bitCount_ -= n;
        // The position as bits consumed of the byte stream, moved back, then split again.
        int64_t position = static_cast<int64_t>(read_) * 8 - bitsLeft_ - n;
        if (position < 0) position = 0;
        read_ = static_cast<uint32_t>(position / 8);
        const int within = static_cast<int>(position % 8);
        bitsLeft_ = 0;
        if (within != 0) {
            current_ = ring_[read_ & (kBytes - 1)];
            ++read_;
            bitsLeft_ = 8 - within;
        }
    }
    // Moves the running count back by whole bytes; the ring position moves with it, so
    // winding back the ring's own size only renumbers the bytes.
    void WindBackBytes(int n) {
        bitCount_ -= static_cast<int64_t>(n) * 8;
        read_ -= static_cast<uint32_t>(n);
    }
    int64_t BitCount() const { return bitCount_; }

private:
    uint8_t ring_[kBytes] = {};
    uint32_t write_ = 0;
    uint32_t read_ = 0;
    int bitsLeft_ = 0;
    uint8_t current_ = 0;
    int64_t bitCount_ = 0;
};

// MpegBitReservoir: the main data of layer III frames, appended frame by frame and read bit by
// bit. A frame's granules may begin in the bytes of earlier frames, so the bytes are kept in
// a ring that always holds more than the furthest a frame may reach back (511 bytes).
//
// The read position is a bit index into the ring's endless numbering; the ring's first bytes
// are mirrored past its end so that eight bytes from any position load in one piece.
#pragma once
#include <cstdint>
#include <cstring>

class MpegBitReservoir {
public:
    static constexpr int kBytes = 4096;

    void Reset() { *this = MpegBitReservoir{}; }
    void AppendByte(uint8_t byte) {
        const uint32_t at = write_ & (kBytes - 1);
        ring_[at] = byte;
        if (at < kMirror) ring_[kBytes + at] = byte;
        ++write_;
    }
    void Append(const uint8_t* bytes, int n) {
        while (n > 0) {
            const uint32_t at = write_ & (kBytes - 1);
            const int run = n < static_cast<int>(kBytes - at) ? n : static_cast<int>(kBytes - at);
            std::memcpy(ring_ + at, bytes, static_cast<size_t>(run));
            if (at < kMirror) {
                const uint32_t mirrored =
                    run < static_cast<int>(kMirror - at) ? static_cast<uint32_t>(run) : kMirror - at;
                std::memcpy(ring_ + kBytes + at, bytes, mirrored);
            }
            write_ += static_cast<uint32_t>(run);
            bytes += run;
            n -= run;
        }
    }
    // The next `n` (1..24) bits, most significant first, without moving.
    uint32_t PeekBits(int n) const { return (Word() << (position_ & 7)) >> (32 - n); }
    void SkipBits(int n) {
        position_ += static_cast<uint64_t>(n);
        bitCount_ += n;
    }
    // The next `n` (0..24) bits, most significant first.
    uint32_t ReadBits(int n) {
        if (n <= 0) return 0;
        const uint32_t value = PeekBits(n);
        SkipBits(n);
        return value;
    }
    uint32_t ReadBit() { return ReadBits(1); }
    // Moves the read position back by `n` bits (at most what the ring holds).
    void WindBackBits(int n) {
        if (n <= 0) return;
        bitCount_ -= n;
        position_ = position_ >= static_cast<uint64_t>(n) ? position_ - static_cast<uint64_t>(n) : 0;
    }
    // Moves the running count back by whole bytes; the ring position moves with it, so
    // winding back the ring's own size only renumbers the bytes.
    void WindBackBytes(int n) {
        bitCount_ -= static_cast<int64_t>(n) * 8;
        position_ -= static_cast<uint64_t>(n) * 8;
    }
    int64_t BitCount() const { return bitCount_; }

    // A read position for a run of reads that only go forward, kept apart from the
    // reservoir so it can live in registers; Finish() moves the reservoir up to it.
    class Cursor {
    public:
        uint32_t PeekBits(int n) const { return (Word(ring_, position_) << (position_ & 7)) >> (32 - n); }
        // The next 57 bits or more, left-aligned.
        uint64_t Peek57() const { return Word64(ring_, position_) << (position_ & 7); }
        void SkipBits(int n) { position_ += static_cast<uint64_t>(n); }
        uint32_t ReadBits(int n) {
            if (n <= 0) return 0;
            const uint32_t value = PeekBits(n);
            SkipBits(n);
            return value;
        }
        uint32_t ReadBit() { return ReadBits(1); }
        // Bits read since the cursor began.
        int64_t Used() const { return static_cast<int64_t>(position_ - start_); }

    private:
        friend class MpegBitReservoir;
        Cursor(const uint8_t* ring, uint64_t position) : ring_(ring), position_(position), start_(position) {}
        const uint8_t* ring_;
        uint64_t position_;
        uint64_t start_;
    };
    Cursor Begin() const { return Cursor(ring_, position_); }
    void Finish(const Cursor& c) { SkipBits(static_cast<int>(c.Used())); }

private:
    static constexpr uint32_t kMirror = 8;

    // The four bytes from the byte of bit `position` on, the first one highest.
    static uint32_t Word(const uint8_t* ring, uint64_t position) {
        const uint8_t* p = ring + ((position >> 3) & (kBytes - 1));
        return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
               (static_cast<uint32_t>(p[2]) << 8) | p[3];
    }
    static uint64_t Word64(const uint8_t* ring, uint64_t position) {
        const uint8_t* p = ring + ((position >> 3) & (kBytes - 1));
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        w = __builtin_bswap64(w);
#elif !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
        w = 0;
        for (int i = 0; i < 8; ++i) w = (w << 8) | p[i];
#endif
        return w;
    }
    uint32_t Word() const { return Word(ring_, position_); }

    uint8_t ring_[kBytes + kMirror] = {};
    uint32_t write_ = 0;
    uint64_t position_ = 0;
    int64_t bitCount_ = 0;
};

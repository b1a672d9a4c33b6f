// Bit-level input of the codec routines library: the fixed-width bit unpacker, the two bit
// readers the coefficient decoders use, and the flag-and-pair code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace qxcodec {

inline constexpr int kMaxUnpackWidth = 12;

// Unpacks `count` values of `width` bits (1..12): value i is the `width` bits starting at bit
// i * width of `packed`, least significant bit first. False, with nothing written, when the
// width is out of range, `packed` holds fewer than count * width bits or `out` is too short.
bool UnpackBits(std::span<const uint8_t> packed, size_t count, int width, std::span<uint32_t> out);

// Bits from a byte stream, least significant bit of each byte first. A read past the end
// yields 0 and sets a failure flag that stays set until the next SetInput.
class LsbBitReader {
public:
    // Points the reader at `bytes`; the bit position becomes 0.
    void SetInput(std::span<const uint8_t> bytes);
    // The next `n` (0..24) bits, the first read bit as the lowest.
    uint32_t Read(int n);
    bool failed() const { return failed_; }
    size_t bitPosition() const { return pos_; }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// Bits from 32-bit words, most significant bit of each word first. Peek pads past the end
// with zero bits; a Read or Skip past the end sets a failure flag that stays set until the
// next SetInput.
class MsbBitReader {
public:
    // Points the reader at `words`; the bit position becomes 0.
    void SetInput(std::span<const uint32_t> words);
    // The next `n` (0..24) bits without moving, the first bit as the highest.
    uint32_t Peek(int n) const;
    uint32_t Read(int n);
    // Moves on by `n` bits, any number of them.
    void Skip(int n);
    bool failed() const { return failed_; }
    size_t bitPosition() const { return pos_; }
    size_t bitsLeft() const { return words_.size() * 32 - pos_; }

private:
    std::span<const uint32_t> words_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// Reads one flag bit; when it is 1, skips one bit and reads two signed 4-bit values into
// `first` and `second` (10 bits in all); when it is 0 both are 0. The flag, or -1 (and both
// values 0) when the input runs out.
int ReadFlagAndPair(MsbBitReader& in, int& first, int& second);

}  // namespace qxcodec

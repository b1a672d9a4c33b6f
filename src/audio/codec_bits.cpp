/*
 * Extracts small integers from packed bits, either as a whole array in one stateless call or piece
 * by piece through a reader. Each reader keeps a view of the caller's memory, which must outlive
 * its use, plus a bit position and a failure flag. Because the flag persists until SetInput, a
 * caller can issue several reads and test once before using the values.
 */
#include "audio/codec_bits.h"

namespace qxcodec {

bool UnpackBits(std::span<const uint8_t> packed, size_t count, int width, std::span<uint32_t> out) {
    if (width < 1 || width > kMaxUnpackWidth || out.size() < count) return false;
    const size_t w = static_cast<size_t>(width);
    // count * width bits must fit; the division keeps a huge count from wrapping the product.
    if (count > packed.size() * 8 / w) return false;
    const uint32_t mask = (1u << width) - 1;
    // A 64-bit window refilled a byte at a time holds every width up to 12 whole; each value
    // comes from bits that are all present, whatever its offset within a byte.
    uint64_t window = 0;
    int have = 0;
    size_t next = 0;
    for (size_t i = 0; i < count; ++i) {
        // At width 12 the first value loads two bytes and leaves 4 bits, so the second needs only
        // one more.
        while (have < width) {
            window |= static_cast<uint64_t>(packed[next++]) << have;
            have += 8;
        }
        out[i] = static_cast<uint32_t>(window) & mask;
        window >>= width;
        have -= width;
    }
    return true;
}

void LsbBitReader::SetInput(std::span<const uint8_t> bytes) {
    bytes_ = bytes;
    pos_ = 0;
    failed_ = false;
}

uint32_t LsbBitReader::Read(int n) {
    if (n <= 0) return 0;
    if (n > 24 || static_cast<size_t>(n) > bytes_.size() * 8 - pos_) {
        failed_ = true;
        // Parking at the end makes later non-empty reads fail too, and keeps the remaining-bits
        // subtraction from wrapping.
        pos_ = bytes_.size() * 8;
        return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++pos_) {
        const uint32_t bit = (bytes_[pos_ / 8] >> (pos_ % 8)) & 1u;
        v |= bit << i;
    }
    return v;
}

void MsbBitReader::SetInput(std::span<const uint32_t> words) {
    words_ = words;
    pos_ = 0;
    failed_ = false;
}

uint32_t MsbBitReader::Peek(int n) const {
    if (n <= 0 || n > 24) return 0;
    uint32_t v = 0;
    const size_t total = words_.size() * 32;
    for (int i = 0; i < n; ++i) {
        const size_t p = pos_ + static_cast<size_t>(i);
        // Zero padding lets DecodeCoefficients2 look up a full-width index near the end; its Skip
        // then checks the code's real length.
        const uint32_t bit = p < total ? (words_[p / 32] >> (31 - p % 32)) & 1u : 0u;
        v = (v << 1) | bit;
    }
    return v;
}

uint32_t MsbBitReader::Read(int n) {
    const uint32_t v = Peek(n);
    Skip(n);
    return failed_ ? 0 : v;
}

void MsbBitReader::Skip(int n) {
    if (n <= 0) return;
    if (static_cast<size_t>(n) > bitsLeft()) {
        failed_ = true;
        pos_ = words_.size() * 32;
        return;
    }
    pos_ += static_cast<size_t>(n);
}

namespace {

// Two's complement in 4 bits: 7 stays 7, 8 becomes -8 and 15 becomes -1.
int SignedNibble(uint32_t v) { return v >= 8 ? static_cast<int>(v) - 16 : static_cast<int>(v); }

}  // namespace

int ReadFlagAndPair(MsbBitReader& in, int& first, int& second) {
    first = 0;
    second = 0;
    const uint32_t flag = in.Read(1);
    if (in.failed()) return -1;
    if (flag == 0) return 0;
    in.Skip(1);
    const uint32_t a = in.Read(4);
    const uint32_t b = in.Read(4);
    // One check covers the skip and both reads, before either output is changed from 0.
    if (in.failed()) return -1;
    first = SignedNibble(a);
    second = SignedNibble(b);
    return 1;
}

}  // namespace qxcodec

#include "audio/codec_coeff.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace qxcodec {
namespace {

// The zigzag order of an 8x8 block (row-wise), walked along the anti-diagonals.
constexpr std::array<uint8_t, 64> MakeZigzag() {
    std::array<uint8_t, 64> z{};
    int i = 0;
    for (int s = 0; s < 15; ++s) {
        const bool up = s % 2 == 0;  // even diagonals run from bottom-left to top-right
        for (int k = 0; k <= s; ++k) {
            const int row = up ? s - k : k;
            const int col = s - row;
            if (row < 8 && col < 8) {
                z[static_cast<size_t>(i++)] = static_cast<uint8_t>(row * 8 + col);
            }
        }
    }
    return z;
}

// Column-wise (the row-wise order transposed), listed from the last position to the first.
constexpr std::array<uint8_t, 64> MakeScanOrder() {
    const auto z = MakeZigzag();
    std::array<uint8_t, 64> s{};
    for (size_t i = 0; i < 64; ++i) {
        const int p = z[63 - i];
        s[i] = static_cast<uint8_t>((p % 8) * 8 + p / 8);
    }
    return s;
}

// level * factor, held to the 32-bit range: the factors are the caller's and may be anything.
int32_t Scale(int32_t level, int32_t factor) {
    const int64_t v = static_cast<int64_t>(level) * factor;
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t SignedByte(uint32_t v) { return v >= 128 ? static_cast<int32_t>(v) - 256 : static_cast<int32_t>(v); }

}  // namespace

const std::array<uint8_t, 64> kScanOrder = MakeScanOrder();

bool DecodeCoefficients1(LsbBitReader& in, const DequantTable& dequant, CoefficientBlock& block) {
    block.fill(0);
    const int32_t dc = SignedByte(in.Read(8));
    if (in.failed()) return false;
    block[0] = Scale(dc, dequant[0]);

    // Entry i of the scan order is the position 63 - i; entries 0..62 are the AC positions.
    constexpr size_t kAcPositions = 63;
    size_t i = 0;
    while (i < kAcPositions) {
        const uint32_t tag = in.Read(3);
        if (in.failed()) return false;
        size_t zeros = 0;
        int32_t level = 0;
        switch (tag) {
        case 0: zeros = 1; break;
        case 1: zeros = 2; break;
        case 2: level = 1; break;
        case 3: level = -1; break;
        case 4:
        case 5: {
            const uint32_t n = in.Read(5);
            if (in.failed()) return false;
            zeros = 2 * n + (tag == 5 ? 1 : 0);
            break;
        }
        default: {  // 6 and 7: the whole 8-bit code carries the level in its top 6 bits
            const uint32_t code = tag | (in.Read(5) << 3);
            if (in.failed()) return false;
            const uint32_t top = code >> 2;
            if (top == 0x3F) {
                level = SignedByte(in.Read(8));
                if (in.failed()) return false;
            } else {
                level = top >= 32 ? static_cast<int32_t>(top) - 64 : static_cast<int32_t>(top);
            }
            break;
        }
        }
        if (tag >= 2 && tag != 4 && tag != 5) {
            const size_t pos = kScanOrder[i];
            block[pos] = Scale(level, dequant[pos]);
            ++i;
        } else {
            if (zeros > kAcPositions - i) return false;  // a run past the last position
            i += zeros;
        }
    }
    return true;
}

bool DecodeCoefficients2(MsbBitReader& in, int32_t dc, const DequantTable& dequant, const RunLevelTable& table,
                         CoefficientBlock& block) {
    block.fill(0);
    block[0] = Scale(dc, dequant[0]);
    if (table.indexBits < 1 || table.indexBits > 16) return false;
    if (table.entries.size() < (size_t{1} << table.indexBits)) return false;

    // k is the zigzag position last written; the scan order lists positions from 63 down.
    size_t k = 0;
    for (;;) {
        const RunLevelEntry& e = table.entries[in.Peek(table.indexBits)];
        if (e.codeLength < 1 || e.codeLength > table.indexBits) return false;
        in.Skip(e.codeLength);
        if (in.failed()) return false;
        if (e.run == kRunEndOfBlock) return true;

        size_t run = 0;
        int32_t level = 0;
        if (e.run >= kRunEscape) {
            run = in.Read(6);
            const uint32_t b = in.Read(8);
            if (b == 0) {
                level = static_cast<int32_t>(in.Read(8));
            } else if (b == 0x80) {
                level = static_cast<int32_t>(in.Read(8)) - 256;
            } else {
                level = SignedByte(b);
            }
        } else {
            run = e.run;
            level = in.Read(1) ? -static_cast<int32_t>(e.level) : e.level;
        }
        if (in.failed()) return false;
        if (run + 1 > 63 - k) return false;  // a run past position 63
        k += run + 1;
        const size_t pos = kScanOrder[63 - k];
        block[pos] = Scale(level, dequant[pos]);
    }
}

}  // namespace qxcodec

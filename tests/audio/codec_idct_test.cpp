// The fast IDCT against the direct cosine sum, one-dimensional and over a whole block, the DC
// short cut and the column pass's stride, and that it really inverts a DCT.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "audio/codec_idct.h"

namespace qxcodec {
namespace {

class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed) {}
    // A value in [-range, range].
    int32_t Next(int32_t range) {
        s_ = s_ * 1103515245u + 12345u;
        const uint64_t v = (static_cast<uint64_t>(s_) << 16) ^ (s_ >> 7);
        return static_cast<int32_t>(v % (2 * static_cast<uint64_t>(range) + 1)) - range;
    }

private:
    uint32_t s_;
};

std::array<double, 8> Direct(const std::array<int32_t, 8>& in) {
    std::array<double, 8> d{}, out{};
    for (size_t i = 0; i < 8; ++i) d[i] = in[i];
    IdctDirect(d, out);
    return out;
}

TEST(CodecIdct, ColumnMatchesTheDirectSum) {
    Rng rng(7);
    // Small and large amplitudes, and sparse inputs where single terms dominate.
    for (int32_t range : {1, 100, 4096, 1 << 20}) {
        for (int trial = 0; trial < 500; ++trial) {
            std::array<int32_t, 8> in{};
            for (auto& v : in) v = (trial % 3 == 0 && rng.Next(1) != 0) ? 0 : rng.Next(range);
            std::array<int32_t, 64> ws{};
            IdctColumn(in, ws);
            const auto want = Direct(in);
            // Rounding, plus the single-precision factors' own error on large inputs.
            const double tolerance = 1.0 + 1e-6 * range;
            for (size_t n = 0; n < 8; ++n) {
                ASSERT_NEAR(ws[n * kIdctStride], want[n], tolerance)
                    << "range " << range << " trial " << trial << " n " << n;
            }
        }
    }
}

TEST(CodecIdct, RowMatchesTheDirectSumAfterTheShift) {
    Rng rng(11);
    for (int trial = 0; trial < 2000; ++trial) {
        std::array<int32_t, 8> in{};
        for (auto& v : in) v = rng.Next(255 << kIdctRowShift);
        std::array<int32_t, 8> out{};
        IdctRow(in, out);
        const auto want = Direct(in);
        for (size_t n = 0; n < 8; ++n) {
            const double expected = std::floor(want[n] / (1 << kIdctRowShift));
            ASSERT_NEAR(out[n], expected, 1.0) << "trial " << trial << " n " << n;
        }
    }
}

TEST(CodecIdct, BlockMatchesTheDirectSum) {
    Rng rng(3);
    for (int trial = 0; trial < 200; ++trial) {
        // Coefficients that fall off with frequency, as a real block's do.
        std::array<int32_t, 64> block{};
        for (size_t i = 0; i < 64; ++i) {
            const int32_t range = (1 << 22) >> (i / 8 + i % 8);
            block[i] = range > 0 && rng.Next(3) != 0 ? rng.Next(range) : 0;
        }
        // Columns into the stride-9 workspace, then rows.
        std::array<int32_t, 72> ws{};
        for (size_t c = 0; c < 8; ++c) {
            std::array<int32_t, 8> col{};
            for (size_t k = 0; k < 8; ++k) col[k] = block[k * 8 + c];
            IdctColumn(col, std::span<int32_t, 64>(ws.data() + c, 64));
        }
        std::array<int32_t, 64> pixels{};
        for (size_t r = 0; r < 8; ++r) {
            IdctRow(std::span<const int32_t, 8>(ws.data() + r * kIdctStride, 8),
                    std::span<int32_t, 8>(pixels.data() + r * 8, 8));
        }
        // The same in double precision with the direct sums.
        std::array<double, 64> cols{};
        for (size_t c = 0; c < 8; ++c) {
            std::array<double, 8> in{}, out{};
            for (size_t k = 0; k < 8; ++k) in[k] = block[k * 8 + c];
            IdctDirect(in, out);
            for (size_t n = 0; n < 8; ++n) cols[n * 8 + c] = out[n];
        }
        for (size_t r = 0; r < 8; ++r) {
            std::array<double, 8> in{}, out{};
            for (size_t k = 0; k < 8; ++k) in[k] = cols[r * 8 + k];
            IdctDirect(in, out);
            for (size_t n = 0; n < 8; ++n) {
                ASSERT_NEAR(pixels[r * 8 + n], std::floor(out[n] / (1 << kIdctRowShift)), 1.0)
                    << "trial " << trial << " at " << r << "," << n;
            }
        }
    }
}

TEST(CodecIdct, ColumnDcAloneFillsTheColumnAndNothingElse) {
    for (int32_t dc : {0, 1, -1, 12345, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        std::array<int32_t, 64> ws;
        ws.fill(-7);
        IdctColumn(std::array<int32_t, 8>{dc, 0, 0, 0, 0, 0, 0, 0}, ws);
        for (size_t i = 0; i < 64; ++i) {
            EXPECT_EQ(ws[i], i % kIdctStride == 0 ? dc : -7) << dc << " at " << i;
        }
    }
    // With one AC input the fast path runs and still writes only the stride positions.
    std::array<int32_t, 64> ws;
    ws.fill(-7);
    IdctColumn(std::array<int32_t, 8>{100, 0, 0, 0, 0, 0, 0, 1000}, ws);
    for (size_t i = 0; i < 64; ++i) {
        if (i % kIdctStride != 0) {
            EXPECT_EQ(ws[i], -7) << i;
        }
    }
}

TEST(CodecIdct, RowShiftRoundsThenFloors) {
    std::array<int32_t, 8> out{};
    IdctRow(std::array<int32_t, 8>{5 << kIdctRowShift, 0, 0, 0, 0, 0, 0, 0}, out);
    for (int32_t v : out) EXPECT_EQ(v, 5);
    IdctRow(std::array<int32_t, 8>{-1, 0, 0, 0, 0, 0, 0, 0}, out);
    for (int32_t v : out) EXPECT_EQ(v, -1);
}

// Scaled as documented, the transform undoes an orthonormal DCT: inputs X[k] / (2 sqrt 2) for
// the DC and X[k] / (4 cos(k pi / 16)) for the rest give the samples back.
TEST(CodecIdct, InvertsTheDct) {
    Rng rng(5);
    for (int trial = 0; trial < 200; ++trial) {
        std::array<double, 8> samples{};
        for (auto& s : samples) s = rng.Next(1 << 16);
        std::array<int32_t, 8> in{};
        for (size_t k = 0; k < 8; ++k) {
            double x = 0;
            for (size_t n = 0; n < 8; ++n) {
                x += samples[n] * std::cos((2.0 * n + 1) * k * std::numbers::pi / 16);
            }
            x *= k == 0 ? std::sqrt(1.0 / 8) : 0.5;
            const double scale = k == 0 ? 2 * std::numbers::sqrt2 : 4 * std::cos(k * std::numbers::pi / 16);
            in[k] = static_cast<int32_t>(std::lround(x / scale));
        }
        std::array<int32_t, 64> ws{};
        IdctColumn(in, ws);
        for (size_t n = 0; n < 8; ++n) {
            // Each input was rounded by up to one half; that error is amplified by the scale.
            ASSERT_NEAR(ws[n * kIdctStride], samples[n], 12.0) << trial << " " << n;
        }
    }
}

TEST(CodecIdct, ExtremeInputsSaturate) {
    const int32_t lo = std::numeric_limits<int32_t>::min();
    const int32_t hi = std::numeric_limits<int32_t>::max();
    std::array<int32_t, 64> ws{};
    IdctColumn(std::array<int32_t, 8>{hi, hi, hi, hi, hi, hi, hi, hi}, ws);
    EXPECT_EQ(ws[0], hi);
    IdctColumn(std::array<int32_t, 8>{lo, lo, lo, lo, lo, lo, lo, lo}, ws);
    EXPECT_EQ(ws[0], lo);
    std::array<int32_t, 8> out{};
    IdctRow(std::array<int32_t, 8>{hi, lo, hi, lo, hi, lo, hi, lo}, out);
    for (int32_t v : out) EXPECT_LE(std::abs(static_cast<int64_t>(v)), int64_t{1} << 20);
}

}  // namespace
}  // namespace qxcodec

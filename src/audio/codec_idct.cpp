#include "audio/codec_idct.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

namespace qxcodec {
namespace {

// sqrt(1/2) in Q31, used as an exact double; the other three factors are single-precision
// values (the f suffix), widened.
constexpr double kSqrtHalf = static_cast<double>(0x5A82799A) / 2147483648.0;
constexpr double kFactor0541 = 0.5411961f;
constexpr double kFactor1307 = 1.306563f;
constexpr double kFactor0383 = 0.3826834f;
// Added to a double of magnitude below 2^51, it leaves the value rounded to the nearest
// integer in the low bits of the mantissa.
constexpr double kRoundMagic = 6755399441055744.0;  // 1.5 * 2^52

int64_t RoundToInt(double v) {
    // Held well inside the magic constant's range: hostile coefficients can reach about 2^37.
    v = std::clamp(v, -1e15, 1e15);
    const auto bits = std::bit_cast<uint64_t>(v + kRoundMagic);
    // The low 51 bits carry the integer in two's complement.
    return static_cast<int64_t>(bits << 13) >> 13;
}

int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The transposed flow graph of the scaled forward DCT: x[n] from X[k].
std::array<double, 8> FastIdct(std::span<const int32_t, 8> in) {
    const double g0 = in[0], g1 = in[1], g2 = in[2], g3 = in[3];
    const double g4 = in[4], g5 = in[5], g6 = in[6], g7 = in[7];

    // Even part.
    const double e10 = g0 + g4;
    const double e11 = g0 - g4;
    const double z1 = g2 - g6;
    const double e12 = z1 * kSqrtHalf;
    const double e13 = g2 + g6 + e12;
    const double t0 = e10 + e13;
    const double t3 = e10 - e13;
    const double t1 = e11 + e12;
    const double t2 = e11 - e12;

    // Odd part.
    const double z13 = g5 + g3;
    const double z2 = g5 - g3;
    const double z11 = g1 + g7;
    const double z4 = g1 - g7;
    const double z3 = z11 - z13;
    const double z5 = z2 + z4;
    const double o11 = z3 * kSqrtHalf;
    const double o10 = z2 * kFactor0541 + z5 * kFactor0383;
    const double o12 = z4 * kFactor1307 - z5 * kFactor0383;
    const double t4 = o10;
    const double t5 = o10 + o11;
    const double t6 = o11 + o12;
    const double t7 = z11 + z13 + o12;

    return {t0 + t7, t1 + t6, t2 + t5, t3 + t4, t3 - t4, t2 - t5, t1 - t6, t0 - t7};
}

}  // namespace

void IdctColumn(std::span<const int32_t, 8> in, std::span<int32_t, 64> out) {
    if (in[1] == 0 && in[2] == 0 && in[3] == 0 && in[4] == 0 && in[5] == 0 && in[6] == 0 && in[7] == 0) {
        for (size_t i = 0; i < 8; ++i) out[i * kIdctStride] = in[0];
        return;
    }
    const auto x = FastIdct(in);
    for (size_t i = 0; i < 8; ++i) out[i * kIdctStride] = Saturate(RoundToInt(x[i]));
}

void IdctRow(std::span<const int32_t, 8> in, std::span<int32_t, 8> out) {
    const auto x = FastIdct(in);
    for (size_t i = 0; i < 8; ++i) out[i] = Saturate(RoundToInt(x[i]) >> kIdctRowShift);
}

void IdctDirect(std::span<const double, 8> in, std::span<double, 8> out) {
    for (int n = 0; n < 8; ++n) {
        double sum = in[0];
        for (int k = 1; k < 8; ++k) {
            sum += 2.0 * in[static_cast<size_t>(k)] * std::cos(k * std::numbers::pi / 16) *
                   std::cos((2 * n + 1) * k * std::numbers::pi / 16);
        }
        out[static_cast<size_t>(n)] = sum;
    }
}

}  // namespace qxcodec

// The 8-point inverse DCT of the codec routines library, for the columns and the rows of an
// 8x8 block, with a direct (cosine sum) version to check it against.
//
// Scaling: for inputs X[0..7] every version computes
//   x[n] = X[0] + 2 * sum over k = 1..7 of X[k] * cos(k pi / 16) * cos((2n + 1) k pi / 16),
// so a block of DC alone comes out flat at the DC value; the dequantisation factors carry the
// rest of the scaling. The fast version is the transposed flow graph of the Arai-Agui-Nakajima
// DCT: five multiplications, with sqrt(1/2) as a Q31 constant and the other three factors in
// single precision; results are rounded to the nearest integer.
#pragma once
#include <cstdint>
#include <span>

namespace qxcodec {

// Distance between the rows of the column pass's output.
inline constexpr int kIdctStride = 9;

// One column: the 8 coefficients to 8 values written at out[0], out[9], ..., out[63]. When
// all AC inputs are 0 the DC value is written to all 8 places.
void IdctColumn(std::span<const int32_t, 8> in, std::span<int32_t, 64> out);

// One row: the 8 values to 8 results, each shifted right by 17 after rounding.
void IdctRow(std::span<const int32_t, 8> in, std::span<int32_t, 8> out);

inline constexpr int kIdctRowShift = 17;

// The same transform as a direct cosine sum in double precision, not rounded.
void IdctDirect(std::span<const double, 8> in, std::span<double, 8> out);

}  // namespace qxcodec

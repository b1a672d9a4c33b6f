// The cosine transform of the synthesis filter bank, shared by the float and the fixed-point
// synthesis.
#pragma once

namespace mpeg_synth {

// out[k] = sum over n of in[n] cos((2n + 1) k pi / 64), k = 0..31.
void Dct32(const float* in, float* out);
// The 64 matrixed values of one synthesis call from 32 subband samples.
void Matrix(const float* samples, float* v);
// The same for two channels at once.
void Matrix2(const float* left, const float* right, float* vLeft, float* vRight);

}  // namespace mpeg_synth

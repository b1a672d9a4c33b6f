// The polyphase synthesis filter bank: 32 subband samples per channel become 32 output
// samples. The matrixing is a fast 32-point cosine transform (a recursive split into even and
// odd halves), and the last 16 matrixed vectors are kept in a ring so each call costs one
// transform and one 512-tap window pass per channel.
#include <cmath>
#include <cstring>

#include "audio/mpeg_audio.h"
#include "audio/mpeg_audio_synth.h"
#include "audio/mpeg_audio_tables.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using F4 = float __attribute__((vector_size(16)));

// The cosine transform splits a block of N values into the N / 2 sums of mirrored pairs,
// whose transform gives the even outputs, and the N / 2 differences scaled by
// 1 / (2 cos((2n + 1) pi / 2N)), whose transform B gives the odd outputs as B[k] + B[k + 1].
// The split runs down to blocks of 4, four values at a time, and the blocks of 4 are
// transformed side by side, transposed.
struct DctFactors {
    F4 f32[4];
    F4 f16[2];
    F4 f8;
    float f4[2];
    float f2;
    DctFactors() {
        for (int i = 0; i < 16; ++i) f32[i / 4][i % 4] = Factor(i, 32);
        for (int i = 0; i < 8; ++i) f16[i / 4][i % 4] = Factor(i, 16);
        for (int i = 0; i < 4; ++i) f8[i] = Factor(i, 8);
        f4[0] = Factor(0, 4);
        f4[1] = Factor(1, 4);
        f2 = Factor(0, 2);
    }
    static float Factor(int i, int n) { return static_cast<float>(1.0 / (2.0 * std::cos((2 * i + 1) * kPi / (2 * n)))); }
};

const DctFactors gFactors;

[[gnu::always_inline]] inline F4 Reverse(F4 v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); }

// One split of a block of 4 * NV values into sums `a` and scaled differences `b`.
template <int NV>
[[gnu::always_inline]] inline void Split(const F4* in, const F4* f, F4* a, F4* b) {
#pragma GCC unroll 4
    for (int j = 0; j < NV / 2; ++j) {
        const F4 r = Reverse(in[NV - 1 - j]);
        a[j] = in[j] + r;
        b[j] = (in[j] - r) * f[j];
    }
}

// The outputs of a block of 8 * NV values from the transforms of its halves.
template <int NV>
[[gnu::always_inline]] inline void Join(const F4* a, const F4* b, F4* out) {
    const F4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
#pragma GCC unroll 4
    for (int j = 0; j < NV; ++j) {
        const F4 next = j + 1 < NV ? b[j + 1] : zero;
        const F4 odd = b[j] + __builtin_shufflevector(b[j], next, 1, 2, 3, 4);
        out[2 * j] = __builtin_shufflevector(a[j], odd, 0, 4, 1, 5);
        out[2 * j + 1] = __builtin_shufflevector(a[j], odd, 2, 6, 3, 7);
    }
}

[[gnu::always_inline]] inline void Transpose(F4& r0, F4& r1, F4& r2, F4& r3) {
    const F4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
    const F4 t1 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
    const F4 t2 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
    const F4 t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
    r0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r1 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r2 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// The transforms of four blocks of 4, one block per vector.
[[gnu::always_inline]] inline void Dct4x4(F4* v) {
    Transpose(v[0], v[1], v[2], v[3]);
    const F4 a0 = v[0] + v[3], a1 = v[1] + v[2];
    const F4 b0 = (v[0] - v[3]) * gFactors.f4[0], b1 = (v[1] - v[2]) * gFactors.f4[1];
    const F4 b1s = (b0 - b1) * gFactors.f2;
    v[0] = a0 + a1;
    v[1] = b0 + b1 + b1s;
    v[2] = (a0 - a1) * gFactors.f2;
    v[3] = b1s;
    Transpose(v[0], v[1], v[2], v[3]);
}

[[gnu::always_inline]] inline void Dct32Vectors(const F4* in, F4* out) {
    // Blocks after each split, in order: 2 of 16, 4 of 8, 8 of 4.
    F4 s16[8], s8[8], s4[8];
    Split<8>(in, gFactors.f32, s16, s16 + 4);
#pragma GCC unroll 4
    for (int blk = 0; blk < 2; ++blk) Split<4>(s16 + 4 * blk, gFactors.f16, s8 + 4 * blk, s8 + 4 * blk + 2);
#pragma GCC unroll 4
    for (int blk = 0; blk < 4; ++blk) Split<2>(s8 + 2 * blk, &gFactors.f8, s4 + 2 * blk, s4 + 2 * blk + 1);
    Dct4x4(s4);
    Dct4x4(s4 + 4);
#pragma GCC unroll 4
    for (int blk = 0; blk < 4; ++blk) Join<1>(s4 + 2 * blk, s4 + 2 * blk + 1, s8 + 2 * blk);
#pragma GCC unroll 4
    for (int blk = 0; blk < 2; ++blk) Join<2>(s8 + 4 * blk, s8 + 4 * blk + 2, s16 + 4 * blk);
    Join<4>(s16, s16 + 4, out);
}

// The synthesis window scaled for the float synthesis (output in 16-bit units).
struct FloatWindow {
    alignas(32) float d[512];
    FloatWindow() {
        for (int i = 0; i < 512; ++i) d[i] = static_cast<float>(mpeg_tables::WindowTap(i) * 0.5);
    }
};

const FloatWindow gWindow;

}  // namespace

namespace mpeg_synth {

void Dct32(const float* in, float* out) {
    F4 a[8], b[8];
    std::memcpy(a, in, sizeof a);
    Dct32Vectors(a, b);
    std::memcpy(out, b, sizeof b);
}

void Matrix(const float* samples, float* v) {
    F4 in[8], x[8];
    std::memcpy(in, samples, sizeof in);
    Dct32Vectors(in, x);
    // The first half (read by the even ring slots): x[16..31], 0, -x[31..17]; the second
    // (read by the odd ones): -x[16..0], -x[1..15].
    const F4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const F4 out[16] = {
        x[4],
        x[5],
        x[6],
        x[7],
        -__builtin_shufflevector(x[7], zero, 4, 3, 2, 1),
        -__builtin_shufflevector(x[7], x[6], 0, 7, 6, 5),
        -__builtin_shufflevector(x[6], x[5], 0, 7, 6, 5),
        -__builtin_shufflevector(x[5], x[4], 0, 7, 6, 5),
        -__builtin_shufflevector(x[4], x[3], 0, 7, 6, 5),
        -__builtin_shufflevector(x[3], x[2], 0, 7, 6, 5),
        -__builtin_shufflevector(x[2], x[1], 0, 7, 6, 5),
        -__builtin_shufflevector(x[1], x[0], 0, 7, 6, 5),
        -x[0],
        -x[1],
        -x[2],
        -x[3],
    };
    std::memcpy(v, out, sizeof out);
}

}  // namespace mpeg_synth

namespace {

using F8 = float __attribute__((vector_size(32)));
using I8 = int32_t __attribute__((vector_size(32)));

// The window pass of one synthesis call for C channels at once, each window tap loaded once
// for both: output j sums, over the 8 pairs of vectors from `index` on, the even vector's
// j-th value and the odd vector's (32 + j)-th, each against its tap; the sums clamped to 16
// bits (a NaN to the bottom) and truncated toward zero, written interleaved.
template <int C>
[[gnu::always_inline]] inline void WindowPass(const float* const* rings, int index, int16_t* output) {
    F8 sum[C][4] = {};
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        const float* w = gWindow.d + 64 * i;
        const int even = 64 * ((index + 2 * i) & 15);
        const int odd = 64 * ((index + 2 * i + 1) & 15) + 32;
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v) {
            // Loaded by copies: a helper returning a wide vector would change meaning between
            // the versions of this code.
            F8 we, wo;
            std::memcpy(&we, w + 8 * v, sizeof we);
            std::memcpy(&wo, w + 32 + 8 * v, sizeof wo);
#pragma GCC unroll 2
            for (int ch = 0; ch < C; ++ch) {
                F8 e, o;
                std::memcpy(&e, rings[ch] + even + 8 * v, sizeof e);
                std::memcpy(&o, rings[ch] + odd + 8 * v, sizeof o);
                sum[ch][v] += e * we + o * wo;
            }
        }
    }
    const F8 low = {-32768.0f, -32768.0f, -32768.0f, -32768.0f, -32768.0f, -32768.0f, -32768.0f, -32768.0f};
    const F8 high = {32767.0f, 32767.0f, 32767.0f, 32767.0f, 32767.0f, 32767.0f, 32767.0f, 32767.0f};
    for (int ch = 0; ch < C; ++ch) {
        for (int v = 0; v < 4; ++v) {
            F8 s = sum[ch][v] >= low ? sum[ch][v] : low;
            s = s > high ? high : s;
            const I8 n = __builtin_convertvector(s, I8);
            for (int k = 0; k < 8; ++k) output[(8 * v + k) * C + ch] = static_cast<int16_t>(n[k]);
        }
    }
}

// Built for the plain instruction set and, where the platform picks among versions at load
// time, for processors with wide vectors and fused multiply-add as well.
#if defined(__x86_64__) && defined(__linux__)
[[gnu::target_clones("arch=x86-64-v3", "default")]]
#endif
void Window(const float* ring0, const float* ring1, int channels, int index, int16_t* output) {
    const float* rings[2] = {ring0, ring1};
    if (channels == 2)
        WindowPass<2>(rings, index, output);
    else
        WindowPass<1>(rings, index, output);
}

}  // namespace

void MpegAudioDecoder::SynthesizeFloat(const float (*samples)[32], int16_t* output) {
    ringIndex_ = (ringIndex_ + 15) & 15;
    for (int ch = 0; ch < channels_; ++ch) mpeg_synth::Matrix(samples[ch], ringFloat_[ch][ringIndex_]);
    Window(&ringFloat_[0][0][0], &ringFloat_[1][0][0], channels_, ringIndex_, output);
}

// The polyphase synthesis filter bank: 32 subband samples per channel become 32 output
// samples. The matrixing is a fast 32-point cosine transform (a recursive split into even and
// odd halves), and the last 16 matrixed vectors are kept in a ring so each call costs one
// transform and one 512-tap window pass per channel.
#include <cmath>
#include <cstring>

#include "audio/mpeg_audio.h"
#include "audio/mpeg_audio_synth.h"
#include "audio/mpeg_audio_tables.h"

// The wide vectors are only ever used inside always-inlined helpers and within one function,
// so the way they would be passed between functions without wide vector registers (which
// GCC warns about) never matters.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

constexpr double kPi = 3.14159265358979323846;

using F4 = float __attribute__((vector_size(16)));
using F8 = float __attribute__((vector_size(32)));
// Four floats anywhere in an array of floats, loaded and stored as one vector: a plain load or
// store where a copy into part of a local vector can stay a call per vector in checked builds.
using F4InFloats = float __attribute__((vector_size(16), aligned(4), may_alias));

// The transform runs on vectors of 4 values, or, for two channels at once, on vectors of 8
// whose halves hold the same 4 values of either channel: every shuffle below stays within
// its half, so each channel sees exactly the operations of a single transform.
//
// Shuf<A, B, C, D>(a, b) picks from a's values 0..3 and b's 4..7, in each half.
constexpr int Lane(int i, int half) { return i < 4 ? 4 * half + i : 8 + 4 * half + (i - 4); }
template <int A, int B, int C, int D>
[[gnu::always_inline]] inline F4 Shuf(F4 a, F4 b) {
    return __builtin_shufflevector(a, b, A, B, C, D);
}
template <int A, int B, int C, int D>
[[gnu::always_inline]] inline F8 Shuf(F8 a, F8 b) {
    return __builtin_shufflevector(a, b, Lane(A, 0), Lane(B, 0), Lane(C, 0), Lane(D, 0), Lane(A, 1), Lane(B, 1),
                                   Lane(C, 1), Lane(D, 1));
}

// The cosine transform splits a block of N values into the N / 2 sums of mirrored pairs,
// whose transform gives the even outputs, and the N / 2 differences scaled by
// 1 / (2 cos((2n + 1) pi / 2N)), whose transform B gives the odd outputs as B[k] + B[k + 1].
// The split runs down to blocks of 4, four values at a time, and the blocks of 4 are
// transformed side by side, transposed.
template <typename V>
struct DctFactors {
    V f32[4];
    V f16[2];
    V f8;
    float f4[2];
    float f2;
    DctFactors() {
        // V and F4 are vector types, not pointers.
        constexpr int kHalves = sizeof(V) / sizeof(F4);  // NOLINT(bugprone-sizeof-expression)
        for (int h = 0; h < kHalves; ++h) {
            for (int i = 0; i < 16; ++i) f32[i / 4][4 * h + i % 4] = Factor(i, 32);
            for (int i = 0; i < 8; ++i) f16[i / 4][4 * h + i % 4] = Factor(i, 16);
            for (int i = 0; i < 4; ++i) f8[4 * h + i] = Factor(i, 8);
        }
        f4[0] = Factor(0, 4);
        f4[1] = Factor(1, 4);
        f2 = Factor(0, 2);
    }
    static float Factor(int i, int n) {
        return static_cast<float>(1.0 / (2.0 * std::cos((2 * i + 1) * kPi / (2 * n))));
    }
};

const DctFactors<F4> gFactors4;
const DctFactors<F8> gFactors8;

template <typename V>
const DctFactors<V>& Factors();
template <>
[[gnu::always_inline]] inline const DctFactors<F4>& Factors<F4>() {
    return gFactors4;
}
template <>
[[gnu::always_inline]] inline const DctFactors<F8>& Factors<F8>() {
    return gFactors8;
}

template <typename V>
[[gnu::always_inline]] inline V Reverse(V v) {
    return Shuf<3, 2, 1, 0>(v, v);
}

// One split of a block of 4 * NV values into sums `a` and scaled differences `b`.
template <int NV, typename V>
[[gnu::always_inline]] inline void Split(const V* in, const V* f, V* a, V* b) {
#pragma GCC unroll 4
    for (int j = 0; j < NV / 2; ++j) {
        const V r = Reverse(in[NV - 1 - j]);
        a[j] = in[j] + r;
        b[j] = (in[j] - r) * f[j];
    }
}

// The outputs of a block of 8 * NV values from the transforms of its halves.
template <int NV, typename V>
[[gnu::always_inline]] inline void Join(const V* a, const V* b, V* out) {
    const V zero = {};
#pragma GCC unroll 4
    for (int j = 0; j < NV; ++j) {
        const V next = j + 1 < NV ? b[j + 1] : zero;
        const V odd = b[j] + Shuf<1, 2, 3, 4>(b[j], next);
        out[2 * j] = Shuf<0, 4, 1, 5>(a[j], odd);
        out[2 * j + 1] = Shuf<2, 6, 3, 7>(a[j], odd);
    }
}

template <typename V>
[[gnu::always_inline]] inline void Transpose(V& r0, V& r1, V& r2, V& r3) {
    const V t0 = Shuf<0, 4, 1, 5>(r0, r1);
    const V t1 = Shuf<2, 6, 3, 7>(r0, r1);
    const V t2 = Shuf<0, 4, 1, 5>(r2, r3);
    const V t3 = Shuf<2, 6, 3, 7>(r2, r3);
    r0 = Shuf<0, 1, 4, 5>(t0, t2);
    r1 = Shuf<2, 3, 6, 7>(t0, t2);
    r2 = Shuf<0, 1, 4, 5>(t1, t3);
    r3 = Shuf<2, 3, 6, 7>(t1, t3);
}

// The transforms of four blocks of 4, one block per vector.
template <typename V>
[[gnu::always_inline]] inline void Dct4x4(V* v) {
    const auto& f = Factors<V>();
    Transpose(v[0], v[1], v[2], v[3]);
    const V a0 = v[0] + v[3], a1 = v[1] + v[2];
    const V b0 = (v[0] - v[3]) * f.f4[0], b1 = (v[1] - v[2]) * f.f4[1];
    const V b1s = (b0 - b1) * f.f2;
    v[0] = a0 + a1;
    v[1] = b0 + b1 + b1s;
    v[2] = (a0 - a1) * f.f2;
    v[3] = b1s;
    Transpose(v[0], v[1], v[2], v[3]);
}

template <typename V>
[[gnu::always_inline]] inline void Dct32Vectors(const V* in, V* out) {
    const auto& f = Factors<V>();
    // Blocks after each split, in order: 2 of 16, 4 of 8, 8 of 4.
    V s16[8], s8[8], s4[8];
    Split<8>(in, f.f32, s16, s16 + 4);
#pragma GCC unroll 4
    for (int blk = 0; blk < 2; ++blk) Split<4>(s16 + 4 * blk, f.f16, s8 + 4 * blk, s8 + 4 * blk + 2);
#pragma GCC unroll 4
    for (int blk = 0; blk < 4; ++blk) Split<2>(s8 + 2 * blk, &f.f8, s4 + 2 * blk, s4 + 2 * blk + 1);
    Dct4x4(s4);
    Dct4x4(s4 + 4);
#pragma GCC unroll 4
    for (int blk = 0; blk < 4; ++blk) Join<1>(s4 + 2 * blk, s4 + 2 * blk + 1, s8 + 2 * blk);
#pragma GCC unroll 4
    for (int blk = 0; blk < 2; ++blk) Join<2>(s8 + 4 * blk, s8 + 4 * blk + 2, s16 + 4 * blk);
    Join<4>(s16, s16 + 4, out);
}

// The 64 matrixed values from the transform's 32 outputs x (in vectors of 4 per half): the
// first half (read by the even ring slots): x[16..31], 0, -x[31..17]; the second (read by
// the odd ones): -x[16..0], -x[1..15].
template <typename V>
[[gnu::always_inline]] inline void MatrixFromDct(const V* x, V* out) {
    const V zero = {};
    out[0] = x[4];
    out[1] = x[5];
    out[2] = x[6];
    out[3] = x[7];
    out[4] = -Shuf<4, 3, 2, 1>(x[7], zero);
    out[5] = -Shuf<0, 7, 6, 5>(x[7], x[6]);
    out[6] = -Shuf<0, 7, 6, 5>(x[6], x[5]);
    out[7] = -Shuf<0, 7, 6, 5>(x[5], x[4]);
    out[8] = -Shuf<0, 7, 6, 5>(x[4], x[3]);
    out[9] = -Shuf<0, 7, 6, 5>(x[3], x[2]);
    out[10] = -Shuf<0, 7, 6, 5>(x[2], x[1]);
    out[11] = -Shuf<0, 7, 6, 5>(x[1], x[0]);
    out[12] = -x[0];
    out[13] = -x[1];
    out[14] = -x[2];
    out[15] = -x[3];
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

// Built for the plain instruction set and, where the platform picks among versions at load
// time, for processors with the three-operand vector instructions.
#if QX_LOAD_TIME_VERSIONS
[[gnu::target_clones("arch=x86-64-v3", "default")]]
#endif
void Matrix(const float* samples, float* v) {
    F4 in[8], x[8], out[16];
    std::memcpy(in, samples, sizeof in);
    Dct32Vectors(in, x);
    MatrixFromDct(x, out);
    std::memcpy(v, out, sizeof out);
}

// Both channels in one pass: each vector of 8 holds 4 values of the left channel, then the
// same 4 of the right.
#if QX_LOAD_TIME_VERSIONS
[[gnu::target_clones("arch=x86-64-v3", "default")]]
#endif
void Matrix2(const float* left, const float* right, float* vLeft, float* vRight) {
    F8 in[8], x[8], out[16];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
        const F4 l = *reinterpret_cast<const F4InFloats*>(left + 4 * j);
        const F4 r = *reinterpret_cast<const F4InFloats*>(right + 4 * j);
        in[j] = __builtin_shufflevector(l, r, 0, 1, 2, 3, 4, 5, 6, 7);
    }
    Dct32Vectors(in, x);
    MatrixFromDct(x, out);
#pragma GCC unroll 16
    for (int j = 0; j < 16; ++j) {
        *reinterpret_cast<F4InFloats*>(vLeft + 4 * j) = __builtin_shufflevector(out[j], out[j], 0, 1, 2, 3);
        *reinterpret_cast<F4InFloats*>(vRight + 4 * j) = __builtin_shufflevector(out[j], out[j], 4, 5, 6, 7);
    }
}

}  // namespace mpeg_synth

namespace {

using I8 = int32_t __attribute__((vector_size(32)));

// Eight floats from `p`. Only ever inlined, so the way a wide vector is returned between
// functions (which differs with and without wide vector registers) never matters.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
[[gnu::always_inline]] inline F8 Load8(const float* p) {
    F8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

using S8 = int16_t __attribute__((vector_size(16)));
using S16 = int16_t __attribute__((vector_size(32)));

// The 16-bit samples of eight sums: clamped (a NaN to the bottom), truncated toward zero.
[[gnu::always_inline]] inline S8 Samples8(F8 sum) {
    const F8 low = {-32768.0f, -32768.0f, -32768.0f, -32768.0f, -32768.0f, -32768.0f, -32768.0f, -32768.0f};
    const F8 high = {32767.0f, 32767.0f, 32767.0f, 32767.0f, 32767.0f, 32767.0f, 32767.0f, 32767.0f};
    F8 s = sum >= low ? sum : low;
    s = s > high ? high : s;
    return __builtin_convertvector(__builtin_convertvector(s, I8), S8);
}

// Eight samples of one channel, or of two interleaved, stored at `out`.
[[gnu::always_inline]] inline void Store8(F8 sum, int16_t* out) {
    const S8 p = Samples8(sum);
    std::memcpy(out, &p, sizeof p);
}
[[gnu::always_inline]] inline void Store8x2(F8 left, F8 right, int16_t* out) {
    const S16 both =
        __builtin_shufflevector(Samples8(left), Samples8(right), 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    std::memcpy(out, &both, sizeof both);
}

// The window pass of one synthesis call for C channels at once, each window tap loaded once
// for both: output j sums, over the 8 pairs of vectors from `index` on, the even vector's
// j-th value and the odd vector's (32 + j)-th, each against its tap; written interleaved.
template <int C>
[[gnu::always_inline]] inline void WindowPass(const float* const* rings, int index, int16_t* output) {
    // Named sums, so that they stay in registers: a0..a3 for the first channel, b0..b3 for
    // the second, over the even vectors, and c0..c3, d0..d3 over the odd ones. Each product
    // is added on its own (one multiply-add where the processor has them), and the separate
    // even and odd sums halve the chains of additions that wait on each other.
    F8 a0 = {}, a1 = {}, a2 = {}, a3 = {}, b0 = {}, b1 = {}, b2 = {}, b3 = {};
    F8 c0 = {}, c1 = {}, c2 = {}, c3 = {}, d0 = {}, d1 = {}, d2 = {}, d3 = {};
    const float* r0 = rings[0];
    const float* r1 = rings[C - 1];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        const float* w = gWindow.d + 64 * i;
        const int e = 64 * ((index + 2 * i) & 15);
        const int o = 64 * ((index + 2 * i + 1) & 15) + 32;
        const F8 we0 = Load8(w), we1 = Load8(w + 8), we2 = Load8(w + 16), we3 = Load8(w + 24);
        const F8 wo0 = Load8(w + 32), wo1 = Load8(w + 40), wo2 = Load8(w + 48), wo3 = Load8(w + 56);
        a0 += Load8(r0 + e) * we0;
        a1 += Load8(r0 + e + 8) * we1;
        a2 += Load8(r0 + e + 16) * we2;
        a3 += Load8(r0 + e + 24) * we3;
        c0 += Load8(r0 + o) * wo0;
        c1 += Load8(r0 + o + 8) * wo1;
        c2 += Load8(r0 + o + 16) * wo2;
        c3 += Load8(r0 + o + 24) * wo3;
        if constexpr (C == 2) {
            b0 += Load8(r1 + e) * we0;
            b1 += Load8(r1 + e + 8) * we1;
            b2 += Load8(r1 + e + 16) * we2;
            b3 += Load8(r1 + e + 24) * we3;
            d0 += Load8(r1 + o) * wo0;
            d1 += Load8(r1 + o + 8) * wo1;
            d2 += Load8(r1 + o + 16) * wo2;
            d3 += Load8(r1 + o + 24) * wo3;
        }
    }
    a0 += c0;
    a1 += c1;
    a2 += c2;
    a3 += c3;
    b0 += d0;
    b1 += d1;
    b2 += d2;
    b3 += d3;
    if constexpr (C == 2) {
        Store8x2(a0, b0, output);
        Store8x2(a1, b1, output + 16);
        Store8x2(a2, b2, output + 32);
        Store8x2(a3, b3, output + 48);
    } else {
        Store8(a0, output);
        Store8(a1, output + 8);
        Store8(a2, output + 16);
        Store8(a3, output + 24);
    }
}
#pragma GCC diagnostic pop

// Built for the plain instruction set and, where the platform picks among versions at load
// time, for processors with wide vectors and fused multiply-add as well, and for those with
// twice the vector registers (the sixteen sums and the taps then all stay in registers; the
// vectors stay eight wide).
#if QX_LOAD_TIME_VERSIONS
[[gnu::target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")]]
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
    if (channels_ == 2)
        mpeg_synth::Matrix2(samples[0], samples[1], ringFloat_[0][ringIndex_], ringFloat_[1][ringIndex_]);
    else
        mpeg_synth::Matrix(samples[0], ringFloat_[0][ringIndex_]);
    Window(&ringFloat_[0][0][0], &ringFloat_[1][0][0], channels_, ringIndex_, output);
}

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

// Per size N of the recursion: 1 / (2 cos((2n + 1) pi / 2N)) for n < N / 2.
struct DctFactors {
    float f32[16];
    float f16[8];
    float f8[4];
    float f4[2];
    float f2[1];
    DctFactors() {
        Fill(f32, 32);
        Fill(f16, 16);
        Fill(f8, 8);
        Fill(f4, 4);
        Fill(f2, 2);
    }
    static void Fill(float* f, int n) {
        for (int i = 0; i < n / 2; ++i) f[i] = static_cast<float>(1.0 / (2.0 * std::cos((2 * i + 1) * kPi / (2 * n))));
    }
    const float* For(int n) const {
        switch (n) {
        case 32: return f32;
        case 16: return f16;
        case 8: return f8;
        case 4: return f4;
        default: return f2;
        }
    }
};

const DctFactors gFactors;

// The synthesis window scaled for the float synthesis (output in 16-bit units).
struct FloatWindow {
    alignas(16) float d[512];
    FloatWindow() {
        for (int i = 0; i < 512; ++i) d[i] = static_cast<float>(mpeg_tables::WindowTap(i) * 0.5);
    }
};

const FloatWindow gWindow;

template <int N>
[[gnu::always_inline]] inline void Dct(const float* in, float* out) {
    if constexpr (N == 1) {
        out[0] = in[0];
    } else {
        constexpr int H = N / 2;
        const float* f = gFactors.For(N);
        float a[H], b[H], A[H], B[H];
        for (int n = 0; n < H; ++n) {
            a[n] = in[n] + in[N - 1 - n];
            b[n] = (in[n] - in[N - 1 - n]) * f[n];
        }
        Dct<H>(a, A);
        Dct<H>(b, B);
        for (int k = 0; k < H - 1; ++k) {
            out[2 * k] = A[k];
            out[2 * k + 1] = B[k] + B[k + 1];
        }
        out[N - 2] = A[H - 1];
        out[N - 1] = B[H - 1];
    }
}

}  // namespace

namespace mpeg_synth {

void Dct32(const float* in, float* out) { Dct<32>(in, out); }

void Matrix(const float* samples, float* v) {
    float x[32];
    Dct<32>(samples, x);
    for (int i = 0; i < 16; ++i) v[i] = x[i + 16];
    v[16] = 0.0f;
    for (int i = 17; i <= 48; ++i) v[i] = -x[48 - i];
    for (int i = 49; i < 64; ++i) v[i] = -x[i - 48];
}

}  // namespace mpeg_synth

void MpegAudioDecoder::SynthesizeFloat(const float (*samples)[32], int16_t* output) {
    using F4 = float __attribute__((vector_size(16)));
    using I4 = int32_t __attribute__((vector_size(16)));
    const auto load = [](const float* p) {
        F4 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    ringIndex_ = (ringIndex_ + 15) & 15;
    for (int ch = 0; ch < channels_; ++ch) {
        float (*ring)[64] = ringFloat_[ch];
        mpeg_synth::Matrix(samples[ch], ring[ringIndex_]);
        // Output j sums, over the 8 pairs of vectors, the even vector's j-th value and the odd
        // vector's (32 + j)-th, each against its window tap: done four outputs at a time.
        F4 sum[8] = {};
        for (int i = 0; i < 8; ++i) {
            const float* even = ring[(ringIndex_ + 2 * i) & 15];
            const float* odd = ring[(ringIndex_ + 2 * i + 1) & 15] + 32;
            const float* w = gWindow.d + 64 * i;
            for (int v = 0; v < 8; ++v)
                sum[v] += load(even + 4 * v) * load(w + 4 * v) + load(odd + 4 * v) * load(w + 32 + 4 * v);
        }
        for (int v = 0; v < 8; ++v) {
            // Clamped to 16 bits (a NaN to the bottom), then truncated toward zero.
            const F4 low = {-32768.0f, -32768.0f, -32768.0f, -32768.0f};
            const F4 high = {32767.0f, 32767.0f, 32767.0f, 32767.0f};
            F4 s = sum[v] >= low ? sum[v] : low;
            s = s > high ? high : s;
            const I4 n = __builtin_convertvector(s, I4);
            for (int k = 0; k < 4; ++k) output[(4 * v + k) * channels_ + ch] = static_cast<int16_t>(n[k]);
        }
    }
}

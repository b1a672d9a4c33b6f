// MpegAudioDecoder: layer III. Side information, the bit reservoir, scale factors, the Huffman
// spectrum, requantization, stereo processing, the hybrid filter bank, and the same float
// synthesis as layers I and II.
//
// Hostile frames stay inside their arrays: big values are capped at 288 pairs, region bounds
// at 576 lines, band indices at their tables, and tables 4 and 14 (which carry no codes)
// decode as zeros without reading.
#include <cmath>
#include <cstring>

#include "audio/mpeg_audio.h"
#include "audio/mpeg_audio_huffman.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Scale-factor band boundaries in lines, by sample-rate index (44.1, 48, 32, 22.05, 24, 16 kHz).
constexpr int kLongBands[6][23] = {
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
};
// Short bands in lines of one window.
constexpr int kShortBands[6][14] = {
    {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192},
    {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192},
    {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192},
    {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192},
};

// MPEG-1 scale-factor bit lengths by scale-factor compression.
constexpr int kSlen[2][16] = {
    {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
    {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3},
};
constexpr int kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};

// MPEG-2 scale-factor partitions: bands per partition by [table][block kind][partition], the
// block kind 0 long, 1 short, 2 mixed (short counts are bands x 3 windows).
constexpr int kPartitions[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},       {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},     {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

struct Layer3Tables {
    // |x|^(4/3) for the magnitudes a code word can carry (15 + 2^13 - 1 at most).
    float pow43[8207];
    // The same for the small values a pair decodes in one lookup, with their signs: -15..15.
    float signedPow43[31];
    // The four values -1..1 of a quadruple's fast entry (two bits each, bits 8-15) as floats.
    alignas(16) float quadValues[256][4];
    alignas(16) float cs[8], ca[8];
    float window[4][36];
    // The inverse transforms of 18 and 6 lines are cosine transforms of type IV (their 36 and
    // 12 outputs follow from the 18 and 6 values by symmetry). For the long ones, by block
    // type: the 36 outputs as sums over the input lines with the symmetry and the window
    // folded in, each line's row padded to 40 for eight-wide sums.
    alignas(32) float windowedLong[4][18][40];
    float dct4Short[6][6];
    // MPEG-1 intensity ratios left and right by position 0..6.
    float isLeft[7], isRight[7];
    Layer3Tables() {
        for (int i = 0; i < 8207; ++i) pow43[i] = static_cast<float>(std::pow(static_cast<double>(i), 4.0 / 3.0));
        for (int v = -15; v <= 15; ++v) signedPow43[v + 15] = v < 0 ? -pow43[-v] : pow43[v];
        for (uint32_t bits = 0; bits < 256; ++bits)
            for (int k = 0; k < 4; ++k)
                quadValues[bits][k] = static_cast<float>(mpeg_huffman::QuadFastValue(bits << 8, k));
        const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
        for (int i = 0; i < 8; ++i) {
            const double sq = std::sqrt(1.0 + c[i] * c[i]);
            cs[i] = static_cast<float>(1.0 / sq);
            ca[i] = static_cast<float>(c[i] / sq);
        }
        for (int i = 0; i < 36; ++i) {
            const double longWin = std::sin(kPi / 36 * (i + 0.5));
            window[0][i] = static_cast<float>(longWin);
            // Start block: long rise, flat, short fall, zeros.
            window[1][i] = static_cast<float>(i < 18   ? longWin
                                              : i < 24 ? 1.0
                                              : i < 30 ? std::sin(kPi / 12 * (i - 18 + 0.5))
                                                       : 0.0);
            // Stop block: zeros, short rise, flat, long fall.
            window[3][i] = static_cast<float>(i < 6    ? 0.0
                                              : i < 12 ? std::sin(kPi / 12 * (i - 6 + 0.5))
                                              : i < 18 ? 1.0
                                                       : longWin);
            window[2][i] = i < 12 ? static_cast<float>(std::sin(kPi / 12 * (i + 0.5))) : 0.0f;
        }
        // Output i is y[i + 9] for i < 9, -y[26 - i] up to 26, then -y[i - 27], where y[m] sums
        // the lines k with cos((2m + 1)(2k + 1) pi / 72).
        for (int type = 0; type < 4; ++type)
            for (int k = 0; k < 18; ++k)
                for (int i = 0; i < 40; ++i) {
                    if (i >= 36) {
                        windowedLong[type][k][i] = 0.0f;
                        continue;
                    }
                    const int m = i < 9 ? i + 9 : i < 27 ? 26 - i : i - 27;
                    const double sign = i < 9 ? 1.0 : -1.0;
                    windowedLong[type][k][i] =
                        static_cast<float>(sign * window[type][i] * std::cos(kPi / 72 * (2 * m + 1) * (2 * k + 1)));
                }
        for (int m = 0; m < 6; ++m)
            for (int k = 0; k < 6; ++k)
                dct4Short[m][k] = static_cast<float>(std::cos(kPi / 24 * (2 * m + 1) * (2 * k + 1)));
        for (int p = 0; p < 7; ++p) {
            if (p == 6) {
                isLeft[p] = 1.0f;
                isRight[p] = 0.0f;
                continue;
            }
            const double t = std::tan(p * kPi / 12);
            isLeft[p] = static_cast<float>(t / (1 + t));
            isRight[p] = static_cast<float>(1 / (1 + t));
        }
    }
};

const Layer3Tables& Tables() {
    static const Layer3Tables tables;
    return tables;
}
// Built during start-up, before any decoder runs.
[[maybe_unused]] const Layer3Tables& gTables = Tables();

// 2^(q / 4) for the quarter-step exponents a granule's gains and scale factors can make.
struct QuarterPowers {
    static constexpr int kLow = -1024, kHigh = 128;
    float v[kHigh - kLow];
    QuarterPowers() {
        for (int q = kLow; q < kHigh; ++q) v[q - kLow] = static_cast<float>(std::pow(2.0, 0.25 * q));
    }
};
const QuarterPowers gQuarterPowers;

inline float QuarterPower(int q) {
    if (q >= QuarterPowers::kLow && q < QuarterPowers::kHigh) return gQuarterPowers.v[q - QuarterPowers::kLow];
    return static_cast<float>(std::pow(2.0, 0.25 * q));
}

using F4 = float __attribute__((vector_size(16)));
using F8 = float __attribute__((vector_size(32)));
// Eight floats anywhere in an array of floats, loaded and stored as one vector: a plain load or
// store where a copy through a local vector can stay a call per vector in checked builds.
using F8InFloats = float __attribute__((vector_size(32), aligned(4), may_alias));

// A row of the transform table as five vectors of eight, and the five running sums of one
// subband. Always inlined, so that each version of the transforms below compiles them for its
// own instruction set and the ten sums stay in registers.
[[gnu::always_inline]] inline void LoadRow(const float* row, F8 (&c)[5]) {
#pragma GCC unroll 5
    for (int i = 0; i < 5; ++i) c[i] = *reinterpret_cast<const F8InFloats*>(row + 8 * i);
}
[[gnu::always_inline]] inline void AddTimes(F8 (&sums)[5], float v, const F8 (&c)[5]) {
    const F8 x = {v, v, v, v, v, v, v, v};
#pragma GCC unroll 5
    for (int i = 0; i < 5; ++i) sums[i] += x * c[i];
}
[[gnu::always_inline]] inline void StoreRow(const F8 (&sums)[5], float* out) {
#pragma GCC unroll 5
    for (int i = 0; i < 5; ++i) *reinterpret_cast<F8InFloats*>(out + 8 * i) = sums[i];
}

// The 36 windowed outputs of the inverse transforms of the first `count` subbands of `xr`
// (18 lines each) into `z` (36 of 40 each), by `table` of their block type. Two subbands at a
// time share each row of the table: ten sums side by side, which all stay in registers on
// processors with 32 vector registers. Each output is the same sum in the same order either
// way. Built for the plain instruction set and, where the platform picks among versions at
// load time, for processors with wide vectors and fused multiply-add, and for those with 32
// vector registers (the vectors stay eight wide).
#if QX_LOAD_TIME_VERSIONS
[[gnu::target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")]]
#endif
void LongTransforms(const float* xr, int count, const float (*table)[40], float (*z)[40]) {
    int sb = 0;
    for (; sb + 2 <= count; sb += 2) {
        const float* in = xr + 18 * sb;
        F8 a[5] = {}, b[5] = {};
#pragma GCC unroll 2
        for (int k = 0; k < 18; ++k) {
            F8 c[5];
            LoadRow(table[k], c);
            AddTimes(a, in[k], c);
            AddTimes(b, in[18 + k], c);
        }
        StoreRow(a, z[sb]);
        StoreRow(b, z[sb + 1]);
    }
    for (; sb < count; ++sb) {
        const float* in = xr + 18 * sb;
        F8 a[5] = {};
#pragma GCC unroll 3
        for (int k = 0; k < 18; ++k) {
            F8 c[5];
            LoadRow(table[k], c);
            AddTimes(a, in[k], c);
        }
        StoreRow(a, z[sb]);
    }
}

inline float Pow43(int magnitude) {
    if (magnitude < 8207) return Tables().pow43[magnitude];
    return static_cast<float>(std::pow(static_cast<double>(magnitude), 4.0 / 3.0));
}

// sign(v) |v|^(4/3): the requantized value of a decoded value before its scaling.
inline float SignedPow43(const float* pow43, int v) {
    const uint32_t magnitude = static_cast<uint32_t>(v < 0 ? -v : v);
    const float f = magnitude < 8207 ? pow43[magnitude] : Pow43(static_cast<int>(magnitude));
    return v < 0 ? -f : f;
}

// The bits ahead of the pair decoding: `avail` good bits left-aligned in `w`, `pending` of
// them taken since `w` was loaded from the cursor.
struct PairWindow {
    MpegBitReservoir::Cursor c;
    uint64_t w;
    int avail;
    int pending;
};
struct PairTables {
    const mpeg_huffman::Lookup& table;
    const uint32_t* fast;
    const float* pow43;
    // sign(v) |v|^(4/3) for v from -15 on.
    const float* smallPow43;
};

// The pairs of one region of the big values, from line `i` up to `stop`: returns the line
// after the last one decoded. One function per region rather than the loop in the caller:
// its per-pair comparisons (bits left in the window, whether the one-lookup decoding applied)
// choose nothing the tree walk it calls for the long code words does not trace itself, and
// the fuzzers leave it untraced.
template <bool kExtended>
[[gnu::noinline]] int DecodePairs(PairWindow& window, const PairTables& tables, int linbits, float* values, int i,
                                  int stop) {
    MpegBitReservoir::Cursor c = window.c;
    uint64_t w = window.w;
    int avail = window.avail;
    int pending = window.pending;
    auto refill = [&] {
        c.SkipBits(pending);
        pending = 0;
        w = c.Peek57();
        avail = 57;
    };
    auto consume = [&](int used) {
        w <<= used;
        avail -= used;
        pending += used;
    };
    // One load covers a pair: a code word (19 bits at most), two extensions (13 each) and two
    // signs. The extensions and signs are taken without branches.
    auto sign = [](uint64_t bits, int& used, int v) {
        const int present = v != 0;
        const int negative = static_cast<int>((bits << used) >> 63) & present;
        used += present;
        return negative ? -v : v;
    };
    auto extend = [linbits](uint64_t bits, int& used, int v) {
        const int extended = v == 15;
        const int extra = static_cast<int>((bits << used) >> (64 - linbits));
        used += extended ? linbits : 0;
        return v + (extended ? extra : 0);
    };
    // Most pairs are short code words with their signs: one lookup each.
    auto quick = [&] {
        const uint32_t f = tables.fast[w >> (64 - mpeg_huffman::kPairFastBits)];
        const int bits = mpeg_huffman::PairFastBits(f);
        if (bits == 0) return false;
        values[i] = tables.smallPow43[mpeg_huffman::PairFastX(f)];
        values[i + 1] = tables.smallPow43[mpeg_huffman::PairFastY(f)];
        consume(bits);
        return true;
    };
    // A pair takes 21 bits at most without extensions, 21 + 2 x 13 with them.
    const int need = kExtended ? 21 + 2 * linbits : 21;
    for (; i < stop; i += 2) {
        if (avail < mpeg_huffman::kPairFastBits) refill();
        if (quick()) continue;
        if (avail < need) refill();
        int used = 0;
        const int v = mpeg_huffman::DecodeWord(tables.table, w, used);
        int x = v >> 4;
        int y = v & 15;
        if constexpr (kExtended) {
            x = sign(w, used, extend(w, used, x));
            y = sign(w, used, extend(w, used, y));
        } else {
            x = sign(w, used, x);
            y = sign(w, used, y);
        }
        consume(used);
        values[i] = SignedPow43(tables.pow43, x);
        values[i + 1] = SignedPow43(tables.pow43, y);
    }
    window = PairWindow{c, w, avail, pending};
    return i;
}

}  // namespace

void MpegAudioDecoder::ReadSideInfo() {
    Layer3State& s = l3_;
    const int nch = channels_;
    if (mpeg2_) {
        s.mainDataBegin = static_cast<int>(GetBits(8));
        GetBits(nch == 1 ? 1 : 2);
    } else {
        s.mainDataBegin = static_cast<int>(GetBits(9));
        GetBits(nch == 1 ? 5 : 3);
        for (int ch = 0; ch < nch; ++ch)
            for (int band = 0; band < 4; ++band) s.scfsi[ch][band] = static_cast<int>(GetBits(1));
    }
    for (int gr = 0; gr < s.granules; ++gr) {
        for (int ch = 0; ch < nch; ++ch) {
            GranuleChannel& g = s.gr[gr][ch];
            g.part23Length = static_cast<int>(GetBits(12));
            g.bigValues = static_cast<int>(GetBits(9));
            g.globalGain = static_cast<int>(GetBits(8));
            g.scalefacCompress = static_cast<int>(GetBits(mpeg2_ ? 9 : 4));
            g.windowSwitching = static_cast<int>(GetBits(1));
            if (g.windowSwitching) {
                g.blockType = static_cast<int>(GetBits(2));
                g.mixedBlock = static_cast<int>(GetBits(1));
                // Block type 0 is not allowed with window switching: the rest of the side
                // information is not read, and what it held stays.
                if (g.blockType == 0) return;
                g.tableSelect[0] = static_cast<int>(GetBits(5));
                g.tableSelect[1] = static_cast<int>(GetBits(5));
                g.tableSelect[2] = 0;
                for (int w = 0; w < 3; ++w) g.subblockGain[w] = static_cast<int>(GetBits(3));
                g.region0Count = (g.blockType == 2 && !g.mixedBlock) ? 8 : 7;
                g.region1Count = 20 - g.region0Count;
            } else {
                g.blockType = 0;
                g.mixedBlock = 0;
                for (int r = 0; r < 3; ++r) g.tableSelect[r] = static_cast<int>(GetBits(5));
                g.subblockGain[0] = g.subblockGain[1] = g.subblockGain[2] = 0;
                g.region0Count = static_cast<int>(GetBits(4));
                g.region1Count = static_cast<int>(GetBits(3));
            }
            g.preflag = mpeg2_ ? 0 : static_cast<int>(GetBits(1));
            g.scalefacScale = static_cast<int>(GetBits(1));
            g.count1Table = static_cast<int>(GetBits(1));
        }
    }
}

void MpegAudioDecoder::ReadScaleFactors(int gr, int ch) {
    Layer3State& s = l3_;
    GranuleChannel& g = s.gr[gr][ch];
    MpegBitReservoir& r = s.reservoir;
    const int slen1 = kSlen[0][g.scalefacCompress & 15];
    const int slen2 = kSlen[1][g.scalefacCompress & 15];
    if (g.windowSwitching && g.blockType == 2) {
        int first = 0;
        if (g.mixedBlock) {
            for (int sfb = 0; sfb < 8; ++sfb) s.scalefacLong[ch][sfb] = static_cast<int>(r.ReadBits(slen1));
            first = 3;
        }
        for (int sfb = first; sfb < 12; ++sfb)
            for (int w = 0; w < 3; ++w)
                s.scalefacShort[ch][sfb][w] = static_cast<int>(r.ReadBits(sfb < 6 ? slen1 : slen2));
        for (int w = 0; w < 3; ++w) s.scalefacShort[ch][12][w] = 0;
        return;
    }
    static constexpr int kGroups[5] = {0, 6, 11, 16, 21};
    for (int group = 0; group < 4; ++group) {
        if (gr == 1 && s.scfsi[ch][group]) continue;  // kept from the first granule
        for (int sfb = kGroups[group]; sfb < kGroups[group + 1]; ++sfb)
            s.scalefacLong[ch][sfb] = static_cast<int>(r.ReadBits(group < 2 ? slen1 : slen2));
    }
    s.scalefacLong[ch][21] = 0;
}

void MpegAudioDecoder::ReadScaleFactorsMpeg2(int ch) {
    Layer3State& s = l3_;
    GranuleChannel& g = s.gr[0][ch];
    MpegBitReservoir& r = s.reservoir;
    int slen[4] = {0, 0, 0, 0};
    int table = 0;
    const bool intensityChannel = ch == 1 && mode_ == 1 && (modeExtension_ & 1);
    int sfc = g.scalefacCompress;
    g.preflag = 0;
    if (!intensityChannel) {
        if (sfc < 400) {
            slen[0] = (sfc >> 4) / 5;
            slen[1] = (sfc >> 4) % 5;
            slen[2] = (sfc & 15) >> 2;
            slen[3] = sfc & 3;
            table = 0;
        } else if (sfc < 500) {
            sfc -= 400;
            slen[0] = (sfc >> 2) / 5;
            slen[1] = (sfc >> 2) % 5;
            slen[2] = sfc & 3;
            table = 1;
        } else {
            sfc -= 500;
            slen[0] = sfc / 3;
            slen[1] = sfc % 3;
            g.preflag = 1;
            table = 2;
        }
    } else {
        s.intensityScale = sfc & 1;
        int isc = sfc >> 1;
        if (isc < 180) {
            slen[0] = isc / 36;
            slen[1] = (isc % 36) / 6;
            slen[2] = (isc % 36) % 6;
            table = 3;
        } else if (isc < 244) {
            isc -= 180;
            slen[0] = (isc & 63) >> 4;
            slen[1] = (isc & 15) >> 2;
            slen[2] = isc & 3;
            table = 4;
        } else {
            isc -= 244;
            slen[0] = isc / 3;
            slen[1] = isc % 3;
            table = 5;
        }
    }
    const bool shortBlock = g.windowSwitching && g.blockType == 2;
    const int kind = shortBlock ? (g.mixedBlock ? 2 : 1) : 0;

    // The partitions fill the bands in order: long bands, or (window inner) short bands; a
    // mixed block starts with 6 long bands and goes on with the short bands from 3.
    int longBand = 0;
    int shortBand = kind == 2 ? 3 : 0;
    int window = 0;
    std::memset(s.scalefacLong[ch], 0, sizeof s.scalefacLong[ch]);
    std::memset(s.scalefacShort[ch], 0, sizeof s.scalefacShort[ch]);
    for (int p = 0; p < 4; ++p) {
        const int count = kPartitions[table][kind][p];
        const int illegal = (1 << slen[p]) - 1;
        for (int i = 0; i < count; ++i) {
            const int value = static_cast<int>(r.ReadBits(slen[p]));
            const bool longPart = kind == 0 || (kind == 2 && p == 0);
            if (longPart) {
                if (longBand < 22) {
                    s.scalefacLong[ch][longBand] = value;
                    if (ch == 1) s.isIllegalLong[longBand] = illegal;
                }
                ++longBand;
            } else {
                if (shortBand < 13) {
                    s.scalefacShort[ch][shortBand][window] = value;
                    if (ch == 1) s.isIllegalShort[shortBand] = illegal;
                }
                if (++window == 3) {
                    window = 0;
                    ++shortBand;
                }
            }
        }
    }
    if (ch == 1) {
        // The bands no partition reaches take the last position rule of their neighbours.
        for (int b = longBand; b < 23; ++b) s.isIllegalLong[b] = b > 0 ? s.isIllegalLong[b - 1] : 0;
        for (int b = shortBand; b < 13; ++b) s.isIllegalShort[b] = b > 0 ? s.isIllegalShort[b - 1] : 0;
    }
}

void MpegAudioDecoder::DecodeSpectrum(int gr, int ch, int64_t part2Start) {
    Layer3State& s = l3_;
    const GranuleChannel& g = s.gr[gr][ch];
    MpegBitReservoir& r = s.reservoir;
    // The decoded values go in as sign(v) |v|^(4/3); the requantization scales them by band.
    float* values = s.quantized[ch];
    const float* pow43 = Tables().pow43;
    const float* smallPow43 = Tables().signedPow43 + 15;
    const float(*quadValues)[4] = Tables().quadValues;
    const int rateIndex = header_.sampleRateIndex;
    const int64_t end = part2Start + g.part23Length;

    int region1 = 576, region2 = 576;
    if (g.windowSwitching && g.blockType == 2) {
        region1 = 36;
        region2 = 576;
    } else {
        const int i1 = g.region0Count + 1;
        const int i2 = g.region0Count + g.region1Count + 2;
        region1 = kLongBands[rateIndex][i1 < 22 ? i1 : 22];
        region2 = kLongBands[rateIndex][i2 < 22 ? i2 : 22];
    }
    int bigEnd = (g.bigValues > 288 ? 288 : g.bigValues) * 2;
    if (region1 > bigEnd) region1 = bigEnd;
    if (region2 > bigEnd) region2 = bigEnd;

    MpegBitReservoir::Cursor c = r.Begin();
    // Bits of the granule left at the cursor.
    const int64_t budget = end - r.BitCount();
    // The bits ahead, left-aligned in `w`: `avail` of them are good, and `pending` have
    // been taken from it since it was loaded. A pair takes 21 bits at most without
    // extensions, 21 + 2 x 13 with them, so `w` is reloaded only when that many are not left
    // (or, for a pair decoded in one lookup, when fewer than the lookup's bits are).
    uint64_t w = c.Peek57();
    int avail = 57;
    int pending = 0;
    int i = 0;
    for (int region = 0; region < 3; ++region) {
        const int stop = region == 0 ? region1 : region == 1 ? region2 : bigEnd;
        const int select = g.tableSelect[region];
        const mpeg_huffman::Lookup& table = mpeg_huffman::PairLookup(select);
        const int linbits = mpeg_huffman::kPairTables[select].linbits;
        if (table.rootBits == 0) {
            for (; i < stop; i += 2) values[i] = values[i + 1] = 0.0f;
            continue;
        }
        PairWindow window{c, w, avail, pending};
        const PairTables tables{table, mpeg_huffman::PairFastTable(select).entries, pow43, smallPow43};
        i = linbits == 0 ? DecodePairs<false>(window, tables, 0, values, i, stop)
                         : DecodePairs<true>(window, tables, linbits, values, i, stop);
        c = window.c;
        w = window.w;
        avail = window.avail;
        pending = window.pending;
    }

    c.SkipBits(pending);
    const mpeg_huffman::Lookup& quad = mpeg_huffman::QuadLookup(g.count1Table);
    // A quadruple and its signs take 10 bits at most: one load of the window serves several,
    // each decoded by one lookup.
    const uint32_t* quadFast = mpeg_huffman::QuadFastTable(g.count1Table).entries;
    w = c.Peek57();
    avail = 57;
    while (c.Used() < budget && i + 4 <= 576) {
        if (avail < mpeg_huffman::kPairFastBits) {
            w = c.Peek57();
            avail = 57;
        }
        const uint32_t f = quadFast[w >> (64 - mpeg_huffman::kPairFastBits)];
        if (f != 0) {
            const int used = mpeg_huffman::PairFastBits(f);
            std::memcpy(values + i, quadValues[(f >> 8) & 0xff], 4 * sizeof(float));
            c.SkipBits(used);
            w <<= used;
            avail -= used;
        } else {
            w = c.Peek57();
            avail = 57;
            int used = 0;
            const int v = mpeg_huffman::DecodeWord(quad, w, used);
            // A present value takes a sign bit, without a branch; each value goes straight to
            // its place (gathered in a small array, the four stores stalled a wide load).
            for (int k = 0; k < 4; ++k) {
                const int q = (v >> (3 - k)) & 1;
                const int negative = static_cast<int>((w << used) >> 63) & q;
                used += q;
                values[i + k] = static_cast<float>(q - 2 * negative);
            }
            c.SkipBits(used);
            w <<= used;
            avail -= used;
        }
        i += 4;
        if (c.Used() > budget) {
            // The last quadruple ran past the granule's bits: it is not part of the spectrum.
            i -= 4;
            for (int k = 0; k < 4; ++k) values[i + k] = 0.0f;
        }
    }
    r.Finish(c);
    const int64_t position = r.BitCount();
    if (position > end) {
        r.WindBackBits(static_cast<int>(position - end));
    } else {
        r.SkipBits(static_cast<int>(end - position));
    }
    s.nonZero[ch] = i;
    for (int k = i; k < 576; ++k) values[k] = 0.0f;
}

void MpegAudioDecoder::Requantize(int gr, int ch) {
    Layer3State& s = l3_;
    const GranuleChannel& g = s.gr[gr][ch];
    float* xr = s.spectrum[ch];
    const float* values = s.quantized[ch];
    const int rateIndex = header_.sampleRateIndex;
    const int* longBands = kLongBands[rateIndex];
    const int* shortBands = kShortBands[rateIndex];
    // Gains and scale factors in quarter steps of the exponent: a scale factor step is two
    // quarters, or four with the larger scale.
    const int gain = g.globalGain - 210;
    const int sfStep = 2 * (1 + g.scalefacScale);
    const int count = s.nonZero[ch];
    const bool shortBlock = g.windowSwitching && g.blockType == 2;
    const int longLimit = shortBlock ? (g.mixedBlock ? 36 : 0) : 576;

    // Lines [from, to) scaled by `factor`, four at a time.
    auto scale = [xr, values](int from, int to, float factor) {
        const F4 f = {factor, factor, factor, factor};
        int k = from;
        for (; k + 4 <= to; k += 4) {
            F4 v;
            std::memcpy(&v, values + k, sizeof v);
            v *= f;
            std::memcpy(xr + k, &v, sizeof v);
        }
        for (; k < to; ++k) xr[k] = values[k] * factor;
    };
    int i = 0;
    // Long bands (the whole spectrum, or the first 36 lines of a mixed block).
    for (int sfb = 0; sfb < 22 && i < count && i < longLimit; ++sfb) {
        const int exponent = s.scalefacLong[ch][sfb] + (g.preflag ? kPretab[sfb] : 0);
        const float factor = QuarterPower(gain - sfStep * exponent);
        int stop = longBands[sfb + 1] < longLimit ? longBands[sfb + 1] : longLimit;
        if (stop > count) stop = count;
        if (stop > i) {
            scale(i, stop, factor);
            i = stop;
        }
    }
    if (shortBlock) {
        for (int sfb = g.mixedBlock ? 3 : 0; sfb < 13 && i < count; ++sfb) {
            const int width = shortBands[sfb + 1] - shortBands[sfb];
            for (int w = 0; w < 3 && i < count; ++w) {
                const float factor = QuarterPower(gain - 8 * g.subblockGain[w] - sfStep * s.scalefacShort[ch][sfb][w]);
                const int stop = i + width < count ? i + width : count;
                scale(i, stop, factor);
                i = stop;
            }
        }
    }
    for (; i < 576; ++i) xr[i] = 0.0f;
}

void MpegAudioDecoder::Stereo(int gr) {
    Layer3State& s = l3_;
    if (channels_ != 2 || mode_ != 1) return;
    const bool ms = (modeExtension_ & 2) != 0;
    const bool intensity = (modeExtension_ & 1) != 0;
    float* l = s.spectrum[0];
    float* r = s.spectrum[1];
    const float invSqrt2 = static_cast<float>(1.0 / std::sqrt(2.0));
    // Either channel will hold what either held: the larger count bounds both.
    const int bound = s.nonZero[0] > s.nonZero[1] ? s.nonZero[0] : s.nonZero[1];
    if (!intensity) {
        if (ms) {
            for (int k = 0; k < bound && k < 576; ++k) {
                const float m = l[k], d = r[k];
                l[k] = (m + d) * invSqrt2;
                r[k] = (m - d) * invSqrt2;
            }
        }
        s.nonZero[0] = s.nonZero[1] = bound;
        return;
    }
    // Lines from which on the second channel is intensity-coded (576: none).
    bool isLine[576];
    std::memset(isLine, 0, sizeof isLine);
    float isL[576], isR[576];

    if (intensity) {
        const GranuleChannel& g = s.gr[gr][1];
        const int rateIndex = header_.sampleRateIndex;
        const int* longBands = kLongBands[rateIndex];
        const int* shortBands = kShortBands[rateIndex];
        const float io = static_cast<float>(s.intensityScale ? 1.0 / std::sqrt(2.0) : std::pow(2.0, -0.25));
        // The ratio pair of position `pos` (illegal: not intensity-coded).
        auto ratios = [&](int pos, int illegal, float& kl, float& kr) -> bool {
            if (!mpeg2_) {
                if (pos >= 7 || pos < 0) return false;
                kl = Tables().isLeft[pos];
                kr = Tables().isRight[pos];
                return true;
            }
            if (pos == illegal) return false;
            if (pos == 0) {
                kl = kr = 1.0f;
            } else if (pos & 1) {
                const int steps = (pos + 1) / 2;  // whole steps: the division truncates on purpose
                kl = std::pow(io, static_cast<float>(steps));
                kr = 1.0f;
            } else {
                const int steps = pos / 2;
                kl = 1.0f;
                kr = std::pow(io, static_cast<float>(steps));
            }
            return true;
        };
        auto mark = [&](int from, int to, float kl, float kr) {
            for (int k = from; k < to && k < 576; ++k) {
                isLine[k] = true;
                isL[k] = kl;
                isR[k] = kr;
            }
        };
        const bool shortBlock = g.windowSwitching && g.blockType == 2;
        if (!shortBlock) {
            // Above the last non-zero line of the second channel.
            int last = -1;
            for (int k = s.nonZero[1] - 1; k >= 0; --k)
                if (r[k] != 0.0f) {
                    last = k;
                    break;
                }
            int sfb = 0;
            while (sfb < 22 && longBands[sfb + 1] <= last) ++sfb;
            if (last >= 0) ++sfb;
            for (; sfb < 22; ++sfb) {
                // The top band has no scale factor of its own and follows the one below it.
                const int band = sfb == 21 ? 20 : sfb;
                float kl = 0, kr = 0;
                if (ratios(s.scalefacLong[1][band], s.isIllegalLong[band], kl, kr))
                    mark(longBands[sfb], longBands[sfb + 1], kl, kr);
            }
        } else {
            // Per window, above that window's last non-zero line of the second channel. The
            // long part of a mixed block is left to middle/side or plain stereo.
            const int firstBand = g.mixedBlock ? 3 : 0;
            for (int w = 0; w < 3; ++w) {
                int lastBand = -1;
                for (int sfb = firstBand; sfb < 13; ++sfb) {
                    const int width = shortBands[sfb + 1] - shortBands[sfb];
                    const int start = shortBands[sfb] * 3 + w * width;
                    for (int k = 0; k < width; ++k)
                        if (r[start + k] != 0.0f) lastBand = sfb;
                }
                for (int sfb = lastBand < firstBand ? firstBand : lastBand + 1; sfb < 13; ++sfb) {
                    const int band = sfb == 12 ? 11 : sfb;
                    float kl = 0, kr = 0;
                    const int width = shortBands[sfb + 1] - shortBands[sfb];
                    const int start = shortBands[sfb] * 3 + w * width;
                    if (ratios(s.scalefacShort[1][band][w], s.isIllegalShort[band], kl, kr))
                        mark(start, start + width, kl, kr);
                }
            }
        }
    }

    for (int k = 0; k < 576; ++k) {
        if (isLine[k]) {
            const float m = l[k];
            l[k] = m * isL[k];
            r[k] = m * isR[k];
        } else if (ms) {
            const float m = l[k], d = r[k];
            l[k] = (m + d) * invSqrt2;
            r[k] = (m - d) * invSqrt2;
        }
    }
    s.nonZero[0] = s.nonZero[1] = bound;
}

void MpegAudioDecoder::HybridFilter(int gr, int ch) {
    Layer3State& s = l3_;
    const GranuleChannel& g = s.gr[gr][ch];
    const Layer3Tables& t = Tables();
    float* xr = s.spectrum[ch];
    const bool shortBlock = g.windowSwitching && g.blockType == 2;
    const int rateIndex = header_.sampleRateIndex;

    if (shortBlock) {
        // Reorder: band by band, window by window, into frequency-major triples.
        float tmp[576];
        std::memcpy(tmp, xr, sizeof tmp);
        const int* shortBands = kShortBands[rateIndex];
        for (int sfb = g.mixedBlock ? 3 : 0; sfb < 13; ++sfb) {
            const int width = shortBands[sfb + 1] - shortBands[sfb];
            const int base = shortBands[sfb] * 3;
            for (int w = 0; w < 3; ++w)
                for (int k = 0; k < width; ++k) xr[base + 3 * k + w] = tmp[base + w * width + k];
        }
    }

    // Lines from `bound` on are zero (short blocks were reordered within their bands, so
    // for them nothing is known).
    const int bound = shortBlock || s.nonZero[ch] > 576 ? 576 : s.nonZero[ch];

    // Alias reduction between neighbouring subbands (only the first two in a mixed block);
    // a boundary whose lines are all zero changes nothing.
    const int boundaries = shortBlock ? (g.mixedBlock ? 1 : 0) : 31;
    // Four butterflies at a time: the lines below a boundary are taken in reverse.
    F4 cs[2], ca[2];
    std::memcpy(cs, t.cs, sizeof cs);
    std::memcpy(ca, t.ca, sizeof ca);
    for (int sb = 1; sb <= boundaries && 18 * sb - 8 < bound; ++sb) {
        for (int h = 0; h < 2; ++h) {
            float* below = xr + 18 * sb - 4 - 4 * h;
            float* above = xr + 18 * sb + 4 * h;
            F4 lo, hi;
            std::memcpy(&lo, below, sizeof lo);
            std::memcpy(&hi, above, sizeof hi);
            lo = __builtin_shufflevector(lo, lo, 3, 2, 1, 0);
            const F4 newLo = lo * cs[h] - hi * ca[h];
            const F4 newHi = hi * cs[h] + lo * ca[h];
            const F4 back = __builtin_shufflevector(newLo, newLo, 3, 2, 1, 0);
            std::memcpy(below, &back, sizeof back);
            std::memcpy(above, &newHi, sizeof newHi);
        }
    }
    // The reduction spreads a line at most 15 lines up: the subbands above are silent.
    const int active = (bound + 16 + 17) / 18 < 32 ? (bound + 16 + 17) / 18 : 32;

    // The long blocks' transforms, all at once (those of a mixed block are plain long ones).
    const int longCount = shortBlock ? (g.mixedBlock ? (active < 2 ? active : 2) : 0) : active;
    const int longType = g.windowSwitching && !shortBlock ? g.blockType & 3 : 0;
    alignas(32) float longZ[32][40];
    LongTransforms(xr, longCount, t.windowedLong[longType], longZ);

    // The short blocks' transforms go to the same rows; the silent subbands above `active`
    // get zeros, which only let the overlap out.
    for (int sb = longCount; sb < 32; ++sb) {
        float* z = longZ[sb];
        if (sb >= active) {
            std::memset(z, 0, 36 * sizeof(float));
            continue;
        }
        const float* in = xr + 18 * sb;
        std::memset(z, 0, 36 * sizeof(float));
        for (int w = 0; w < 3; ++w) {
            float y[6];
            for (int m = 0; m < 6; ++m) {
                float sum = 0.0f;
                for (int k = 0; k < 6; ++k) sum += in[3 * k + w] * t.dct4Short[m][k];
                y[m] = sum;
            }
            // Output i is y[i + 3] for i < 3, -y[8 - i] up to 8, then -y[i - 9].
            float* zw = z + 6 + 6 * w;
            const float* win = t.window[2];
            for (int i = 0; i < 3; ++i) zw[i] += y[i + 3] * win[i];
            for (int i = 3; i < 9; ++i) zw[i] -= y[8 - i] * win[i];
            for (int i = 9; i < 12; ++i) zw[i] -= y[i - 9] * win[i];
        }
    }

    // Each subband's first 18 outputs plus its overlap are its time samples; four subbands
    // at a time they are transposed into the time slots. The last 18 outputs are the next
    // overlap.
    float* overlap = s.overlap[ch];
    // Frequency inversion: odd time samples of odd subbands change sign.
    const F4 oddSigns = {1.0f, -1.0f, 1.0f, -1.0f};
    for (int sb0 = 0; sb0 < 32; sb0 += 4) {
#pragma GCC unroll 5
        for (int i0 = 0; i0 < 18; i0 += 4) {
            // Rows of 4 from 16 on reach 2 past the 18 of a subband: into the next row of
            // `longZ` (40 wide) and of the overlap (padded after the last); those lanes are
            // not stored.
            F4 r[4];
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k) {
                F4 z, ov;
                std::memcpy(&z, &longZ[sb0 + k][i0], sizeof z);
                std::memcpy(&ov, overlap + 18 * (sb0 + k) + i0, sizeof ov);
                r[k] = z + ov;
            }
            const F4 t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
            const F4 t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
            const F4 t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
            const F4 t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
            const F4 slot0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
            const F4 slot1 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7) * oddSigns;
            std::memcpy(&s.subband[i0][ch][sb0], &slot0, sizeof slot0);
            std::memcpy(&s.subband[i0 + 1][ch][sb0], &slot1, sizeof slot1);
            if (i0 + 2 < 18) {
                const F4 slot2 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
                const F4 slot3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7) * oddSigns;
                std::memcpy(&s.subband[i0 + 2][ch][sb0], &slot2, sizeof slot2);
                std::memcpy(&s.subband[i0 + 3][ch][sb0], &slot3, sizeof slot3);
            }
        }
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) std::memcpy(overlap + 18 * (sb0 + k), &longZ[sb0 + k][18], 18 * sizeof(float));
    }
}

void MpegAudioDecoder::DecodeLayer3(int16_t* output) {
    Layer3State& s = l3_;
    const int nch = channels_;
    ReadSideInfo();

    const int sideBytes = mpeg2_ ? (nch == 1 ? 9 : 17) : (nch == 1 ? 17 : 32);
    int mainBytes = frameLength_ - sideBytes - (protection_ == 0 ? 2 : 0);
    if (mainBytes < 0) mainBytes = 0;
    // The bits read so far sit at the side information's end; the main data follows it.
    current_ = next_ - static_cast<uint64_t>(mainBytes) * 8;
    if ((current_ & 7) == 0 && input_) {
        // Whole bytes: copied straight from the input, those past its end as zeros.
        const uint64_t at = current_ >> 3;
        const uint64_t have = at < static_cast<uint64_t>(length_) ? static_cast<uint64_t>(length_) - at : 0;
        const int copied = have < static_cast<uint64_t>(mainBytes) ? static_cast<int>(have) : mainBytes;
        s.reservoir.Append(input_ + at, copied);
        for (int i = copied; i < mainBytes; ++i) s.reservoir.AppendByte(0);
        current_ += static_cast<uint64_t>(mainBytes) * 8;
    } else {
        for (int i = 0; i < mainBytes; ++i) s.reservoir.AppendByte(static_cast<uint8_t>(GetBits(8)));
    }

    MpegBitReservoir& r = s.reservoir;
    if (const int partial = static_cast<int>(r.BitCount() & 7)) r.ReadBits(8 - partial);
    const int64_t mainDataEnd = r.BitCount() >> 3;
    int64_t discard = static_cast<int64_t>(s.frameStart) - mainDataEnd - s.mainDataBegin;
    // Whether the bytes this frame's main data begins with were ever appended: not so for
    // the first frames of a stream that starts in the middle.
    const bool reachable = s.appended >= s.mainDataBegin;
    s.appended += mainBytes;
    s.frameStart += mainBytes;
    if (mainDataEnd > MpegBitReservoir::kBytes) {
        s.frameStart -= MpegBitReservoir::kBytes;
        r.WindBackBytes(MpegBitReservoir::kBytes);
    }
    if (discard > MpegBitReservoir::kBytes) discard = MpegBitReservoir::kBytes;
    if (discard >= 0) {
        for (int64_t i = 0; i < discard; ++i) r.ReadBits(8);
    } else if (reachable) {
        // The granules before read past where this frame's data begins (they were decoded
        // from a reservoir that lacked their start): go back to it, or every later frame
        // would be read from the wrong place.
        r.WindBackBits(static_cast<int>(-discard * 8));
    }
    // Otherwise too little main data is there at all: decode from where the reservoir stands.

    for (int gr = 0; gr < s.granules; ++gr) {
        for (int ch = 0; ch < nch; ++ch) {
            const int64_t part2Start = r.BitCount();
            if (mpeg2_)
                ReadScaleFactorsMpeg2(ch);
            else
                ReadScaleFactors(gr, ch);
            DecodeSpectrum(gr, ch, part2Start);
            Requantize(gr, ch);
        }
        Stereo(gr);
        for (int ch = 0; ch < nch; ++ch) HybridFilter(gr, ch);
        int16_t* out = output + gr * 18 * 32 * nch;
        for (int slot = 0; slot < 18; ++slot) {
            SynthesizeFloat(s.subband[slot], out);
            out += 32 * nch;
        }
    }
}

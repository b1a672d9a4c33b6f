/*
 * Writes MPEG layer III frames filled with random but reproducible choices of block types, tables,
 * gains, scale factors and spectrum. Each frame is settled in stages: block types and side
 * information first, then the main data of each granule and channel, retried with a smaller
 * spectrum until it fits its share of bits. Only then is the frame serialised, because the side
 * information precedes the main data yet has to state its length. Bits are collected one by one
 * and packed into bytes at the end.
 */
#include "support/mpeg_layer3_writer.h"

#include <algorithm>

#include "audio/mpeg_audio_huffman.h"

namespace qxtest {
namespace {

// Edges of the 22 long-block bands, one row per rateIndex in the order of kRates. Here they only
// locate the borders between the Huffman table regions.
constexpr int kLongBands[6][23] = {
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
};
// Bit widths of MPEG-1 scale factors, indexed by sfc: the first row serves the lower bands, the
// second the upper. An sfc of 11 means 3 and 1 bits.
constexpr int kSlen[2][16] = {
    {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
    {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3},
};
// How many MPEG-2 scale factors use each of the four widths, indexed by table, then by block kind
// (long, short, mixed). The counts add up to 21, 36 and 33 for the three kinds.
constexpr int kPartitions[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},       {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},     {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};
constexpr int kBitRates[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                                  {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
constexpr int kRates[6] = {44100, 48000, 32000, 22050, 24000, 16000};

// Holds one element per bit, so the size of v is directly the bit length that the budget test and
// part23 need. Writing 0 bits adds nothing.
struct Bits {
    std::vector<bool> v;
    void Put(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) v.push_back(((value >> i) & 1) != 0);
    }
    void Append(const Bits& o) { v.insert(v.end(), o.v.begin(), o.v.end()); }
};

// A plain value type: copying it saves the position in the sequence, which the retry loop uses to
// repeat its draws. A bound of 0 returns 0 but still advances the state.
struct Rng {
    uint32_t s;
    uint32_t Next(uint32_t bound) {
        s = s * 1103515245u + 12345u;
        return bound ? ((s >> 8) & 0xFFFFFF) % bound : 0;
    }
    bool Chance(int percent) { return static_cast<int>(Next(100)) < percent; }
};

struct Granule {
    int part23 = 0, bigValues = 0, globalGain = 0, sfc = 0, ws = 0, blockType = 0, mixed = 0;
    int table[3] = {0, 0, 0}, subblockGain[3] = {0, 0, 0}, region0 = 0, region1 = 0;
    int preflag = 0, sfScale = 0, count1Table = 0;
    Bits main;  // scale factors and Huffman codes
};

// Tables 4 and 14 are left out because layer III does not define them.
constexpr int kUsableTables[] = {0,  1,  2,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 15, 16,
                                 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// Largest magnitude the table can code. With escape bits it is 15 plus the largest extra value, so
// 4 linbits reach 30, limited by maxMagnitude; tables without linbits ignore that limit. A result
// of 0 means only zeros can be written.
int MaxValue(int table, int maxMagnitude) {
    const mpeg_huffman::CodeTable& t = mpeg_huffman::kPairTables[table];
    if (t.size == 0) return 0;
    if (t.linbits == 0) return t.size - 1;
    return std::min(maxMagnitude, 15 + (1 << t.linbits) - 1);
}

void PutPair(Bits& b, int table, int x, int y) {
    const mpeg_huffman::CodeTable& t = mpeg_huffman::kPairTables[table];
    if (t.size == 0) return;
    const int ax = std::abs(x), ay = std::abs(y);
    // Magnitudes are clipped to 15 for the table lookup and the rest goes into the linbits. With 4
    // linbits, the pair -17, 1 is looked up as 15, 1, followed by 2 in 4 bits, sign 1, then sign
    // 0. Exactly 15 still needs its linbits, written as 0.
    const int cx = std::min(ax, 15), cy = std::min(ay, 15);
    const int index = cx * t.size + cy;
    b.Put(t.codes[index], t.lengths[index]);
    if (t.linbits && cx == 15) b.Put(static_cast<uint32_t>(ax - 15), t.linbits);
    // A sign bit is sent only for a non-zero value, right after that value's own linbits; a reader
    // depends on this order.
    if (ax) b.Put(x < 0 ? 1 : 0, 1);
    if (t.linbits && cy == 15) b.Put(static_cast<uint32_t>(ay - 15), t.linbits);
    if (ay) b.Put(y < 0 ? 1 : 0, 1);
}

// The spectrum of one granule and channel into `g.main` (after its scale factors), with
// `pairs` big-value pairs and `quads` count-1 quadruples.
void WriteSpectrum(Granule& g, Rng& rng, int rateIndex, int pairs, int quads, int maxMagnitude) {
    int region1 = 576, region2 = 576;
    if (g.ws && g.blockType == 2) {
        region1 = 36;
    } else {
        region1 = kLongBands[rateIndex][std::min(g.region0 + 1, 22)];
        region2 = kLongBands[rateIndex][std::min(g.region0 + g.region1 + 2, 22)];
    }
    g.bigValues = pairs;
    const int end = pairs * 2;
    for (int i = 0; i < end; i += 2) {
        // All the borders are even, so both lines of a pair fall in the same region.
        const int region = i < region1 ? 0 : i < region2 ? 1 : 2;
        const int table = g.table[region];
        const int maxValue = MaxValue(table, maxMagnitude);
        auto value = [&]() {
            if (maxValue == 0 || rng.Chance(35)) return 0;
            const int magnitude = 1 + static_cast<int>(rng.Next(static_cast<uint32_t>(maxValue)));
            return rng.Chance(50) ? -magnitude : magnitude;
        };
        // Separate declarators fix the order of the draws. As two arguments of one call they could
        // be evaluated in either order, and the seed would no longer settle the output.
        const int x = value(), y = value();
        PutPair(g.main, table, x, y);
    }
    const mpeg_huffman::CodeTable& q = mpeg_huffman::kQuadTables[g.count1Table];
    for (int k = 0; k < quads && end + 4 * (k + 1) <= 576; ++k) {
        const int v = static_cast<int>(rng.Next(16));
        // The four bits of v say which lines are non-zero, and each set bit is followed by a
        // random sign, highest bit first: v = 5 adds two sign bits.
        g.main.Put(q.codes[v], q.lengths[v]);
        for (int bit = 3; bit >= 0; --bit)
            if ((v >> bit) & 1) g.main.Put(rng.Next(2), 1);
    }
}

}  // namespace

std::vector<uint8_t> WriteLayer3Frames(const Layer3Options& options, int frames, uint32_t seed) {
    const MpegHeaderFields& h = options.header;
    const bool mpeg2 = h.version == 2;
    const int nch = h.mode == 3 ? 1 : 2;
    const int granules = mpeg2 ? 1 : 2;
    const int rateIndex = h.rateBits + (mpeg2 ? 3 : 0);
    const bool intensity = h.mode == 1 && (h.modeExtension & 1);
    int frameBytes = 144000 * kBitRates[mpeg2 ? 1 : 0][h.bitRateIndex] / kRates[rateIndex];
    // An MPEG-2 frame carries one granule instead of two, hence half the bytes: 48 kbit/s at 22050
    // Hz gives 313, then 156.
    if (mpeg2) frameBytes >>= 1;
    const int sideBytes = mpeg2 ? (nch == 1 ? 9 : 17) : (nch == 1 ? 17 : 32);
    const int mainBits = (frameBytes - 4 - (h.crc ? 2 : 0) - sideBytes) * 8;
    // Equal share per granule and channel, less 8 bits of slack. At 80 kbit/s, 44100 Hz, stereo
    // and no CRC, a frame has 261 bytes, leaving 1800 main bits and a budget of 442.
    const int budget = mainBits / (granules * nch) - 8;
    Rng rng{seed};

    std::vector<uint8_t> out;
    for (int f = 0; f < frames; ++f) {
        Granule gr[2][2];
        int scfsi[2][4] = {};
        // Block types first: the selection information only joins two long-block granules.
        for (int g = 0; g < granules; ++g)
            for (int ch = 0; ch < nch; ++ch) {
                Granule& x = gr[g][ch];
                x.ws = rng.Chance(options.windowSwitchingPercent) ? 1 : 0;
                if (x.ws) {
                    // Type 0 is not drawn, since a granule that signals window switching must name
                    // one of the types 1 to 3.
                    x.blockType = 1 + static_cast<int>(rng.Next(3));
                    x.mixed = options.mixedBlocks && x.blockType == 2 && rng.Chance(50) ? 1 : 0;
                    // These counts are not sent for a switched granule; a reader assumes them. For
                    // types 1 and 3, 7 and 13 put the second border at 576.
                    x.region0 = (x.blockType == 2 && !x.mixed) ? 8 : 7;
                    x.region1 = 20 - x.region0;
                    for (int w = 0; w < 3; ++w) x.subblockGain[w] = static_cast<int>(rng.Next(3));
                } else {
                    x.region0 = static_cast<int>(rng.Next(11));
                    x.region1 = static_cast<int>(rng.Next(6));
                }
                for (int r = 0; r < 3; ++r)
                    x.table[r] = kUsableTables[rng.Next(sizeof kUsableTables / sizeof kUsableTables[0])];
                x.globalGain = 150 + static_cast<int>(rng.Next(20));
                x.sfScale = static_cast<int>(rng.Next(2));
                x.count1Table = static_cast<int>(rng.Next(2));
                x.preflag = mpeg2 ? 0 : static_cast<int>(rng.Next(2));
            }
        // Joint stereo codes the two channels of a granule with one block type (the stereo
        // processing works line by line across them).
        if (h.mode == 1 && nch == 2)
            for (int g = 0; g < granules; ++g) {
                Granule& a = gr[g][0];
                Granule& b = gr[g][1];
                b.ws = a.ws;
                b.blockType = a.blockType;
                b.mixed = a.mixed;
                b.region0 = a.ws ? a.region0 : b.region0;
                b.region1 = a.ws ? a.region1 : b.region1;
            }
        if (!mpeg2 && options.allowScfsi)
            for (int ch = 0; ch < nch; ++ch) {
                // Scale factors can be shared only if neither granule uses short blocks. A set
                // flag makes the second granule leave out that band group.
                const bool longBoth =
                    !(gr[0][ch].ws && gr[0][ch].blockType == 2) && !(gr[1][ch].ws && gr[1][ch].blockType == 2);
                for (int b = 0; b < 4; ++b) scfsi[ch][b] = longBoth ? static_cast<int>(rng.Next(2)) : 0;
            }

        for (int g = 0; g < granules; ++g)
            for (int ch = 0; ch < nch; ++ch) {
                Granule& x = gr[g][ch];
                const bool isChannel = intensity && ch == 1;
                // The intensity positions of MPEG-1 run 0..7 (7: not intensity-coded).
                const int cap = isChannel && !mpeg2 ? 7 : 1 << 30;
                // The intensity channel gets at most 59 pairs, leaving more of its upper spectrum
                // zero, which is where layer III applies intensity stereo.
                int pairs = static_cast<int>(rng.Next(isChannel ? 60 : 200));
                int quads = static_cast<int>(rng.Next(20));
                // Every attempt starts from the same generator state, so the scale factors repeat
                // while the spectrum shrinks: 150 pairs, then 75, then 37. The attempt limit ends
                // the loop even when the scale factors alone exceed the budget.
                for (int attempt = 0;; ++attempt) {
                    Rng trial = rng;
                    x.main = Bits{};
                    const bool shortBlock = x.ws && x.blockType == 2;
                    if (!mpeg2) {
                        x.sfc = static_cast<int>(trial.Next(16));
                        const int s1 = kSlen[0][x.sfc], s2 = kSlen[1][x.sfc];
                        auto sf = [&](int bits) { return std::min(static_cast<int>(trial.Next(1u << bits)), cap); };
                        if (shortBlock) {
                            if (x.mixed)
                                for (int b = 0; b < 8; ++b) x.main.Put(static_cast<uint32_t>(sf(s1)), s1);
                            // A mixed block replaces the three lowest short bands with 8 long
                            // ones, giving 8 + 27 = 35 values instead of 36.
                            for (int b = x.mixed ? 3 : 0; b < 12; ++b)
                                for (int w = 0; w < 3; ++w)
                                    x.main.Put(static_cast<uint32_t>(sf(b < 6 ? s1 : s2)), b < 6 ? s1 : s2);
                        } else {
                            // Band borders of the four groups that the sharing flags cover; the
                            // first two groups use the lower width and the others the upper.
                            static constexpr int kGroups[5] = {0, 6, 11, 16, 21};
                            for (int group = 0; group < 4; ++group) {
                                if (g == 1 && scfsi[ch][group]) continue;
                                const int bits = group < 2 ? s1 : s2;
                                for (int b = kGroups[group]; b < kGroups[group + 1]; ++b)
                                    x.main.Put(static_cast<uint32_t>(sf(bits)), bits);
                            }
                        }
                    } else {
                        int slen[4] = {0, 0, 0, 0};
                        int table = 0;
                        if (isChannel) {
                            slen[0] = static_cast<int>(trial.Next(5));
                            slen[1] = static_cast<int>(trial.Next(6));
                            slen[2] = static_cast<int>(trial.Next(6));
                            // Packs the widths the way a reader takes them apart: 2, 3, 1 gives
                            // 182 or 183. The largest result is 359, inside the 9-bit field.
                            x.sfc = (slen[0] * 36 + slen[1] * 6 + slen[2]) * 2 + static_cast<int>(trial.Next(2));
                            table = 3;
                        } else if (trial.Chance(50)) {
                            for (int k = 0; k < 2; ++k) slen[k] = static_cast<int>(trial.Next(5));
                            for (int k = 2; k < 4; ++k) slen[k] = static_cast<int>(trial.Next(4));
                            // This form covers 0 to 399: widths 3, 2, 1, 3 give 279. The starting
                            // value of 500 in the next branch keeps the two forms apart, and its
                            // maximum is 511.
                            x.sfc = ((slen[0] * 5 + slen[1]) << 4) + (slen[2] << 2) + slen[3];
                        } else {
                            slen[0] = static_cast<int>(trial.Next(4));
                            slen[1] = static_cast<int>(trial.Next(3));
                            x.sfc = 500 + slen[0] * 3 + slen[1];
                            table = 2;
                        }
                        const int kind = shortBlock ? (x.mixed ? 2 : 1) : 0;
                        for (int p = 0; p < 4; ++p)
                            for (int i = 0; i < kPartitions[table][kind][p]; ++i)
                                x.main.Put(trial.Next(1u << slen[p]), slen[p]);
                    }
                    WriteSpectrum(x, trial, rateIndex, pairs, quads, options.maxMagnitude);
                    if (static_cast<int>(x.main.v.size()) <= budget || attempt > 20) {
                        // Only the accepted attempt moves the shared generator on, so rejected
                        // ones leave no trace in later draws.
                        rng = trial;
                        break;
                    }
                    pairs /= 2;
                    quads /= 2;
                }
                // The length covers scale factors and Huffman codes together; a reader uses it to
                // find where the next granule's data begins.
                x.part23 = static_cast<int>(x.main.v.size());
            }

        Bits frame;
        frame.Put(MpegHeaderWord(h), 32);
        if (h.crc) frame.Put(0, 16);
        if (mpeg2) {
            // A zero main data offset, here and in the MPEG-1 branch, means that a frame borrows
            // no bits from earlier ones and can be decoded without them.
            frame.Put(0, 8);
            frame.Put(0, nch == 1 ? 1 : 2);
        } else {
            frame.Put(0, 9);
            frame.Put(0, nch == 1 ? 5 : 3);
            for (int ch = 0; ch < nch; ++ch)
                for (int b = 0; b < 4; ++b) frame.Put(static_cast<uint32_t>(scfsi[ch][b]), 1);
        }
        for (int g = 0; g < granules; ++g)
            for (int ch = 0; ch < nch; ++ch) {
                const Granule& x = gr[g][ch];
                frame.Put(static_cast<uint32_t>(x.part23), 12);
                frame.Put(static_cast<uint32_t>(x.bigValues), 9);
                frame.Put(static_cast<uint32_t>(x.globalGain), 8);
                frame.Put(static_cast<uint32_t>(x.sfc), mpeg2 ? 9 : 4);
                frame.Put(static_cast<uint32_t>(x.ws), 1);
                // Both branches take 22 bits, so the side information has the fixed size counted
                // in sideBytes. Two tables are enough for a switched granule because its third
                // region is empty.
                if (x.ws) {
                    frame.Put(static_cast<uint32_t>(x.blockType), 2);
                    frame.Put(static_cast<uint32_t>(x.mixed), 1);
                    frame.Put(static_cast<uint32_t>(x.table[0]), 5);
                    frame.Put(static_cast<uint32_t>(x.table[1]), 5);
                    for (int w = 0; w < 3; ++w) frame.Put(static_cast<uint32_t>(x.subblockGain[w]), 3);
                } else {
                    for (int r = 0; r < 3; ++r) frame.Put(static_cast<uint32_t>(x.table[r]), 5);
                    frame.Put(static_cast<uint32_t>(x.region0), 4);
                    frame.Put(static_cast<uint32_t>(x.region1), 3);
                }
                if (!mpeg2) frame.Put(static_cast<uint32_t>(x.preflag), 1);
                frame.Put(static_cast<uint32_t>(x.sfScale), 1);
                frame.Put(static_cast<uint32_t>(x.count1Table), 1);
            }
        // The main data must follow the same granule and channel order as the side information,
        // since only the lengths separate the pieces.
        for (int g = 0; g < granules; ++g)
            for (int ch = 0; ch < nch; ++ch) frame.Append(gr[g][ch].main);
        std::vector<uint8_t> bytes((frame.v.size() + 7) / 8, 0);
        for (size_t i = 0; i < frame.v.size(); ++i)
            if (frame.v[i]) bytes[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        // The unused rest of the frame becomes zeros, which keeps the next header at the distance
        // this one implies.
        bytes.resize(static_cast<size_t>(frameBytes), 0);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

}  // namespace qxtest

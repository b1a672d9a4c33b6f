// The MPEG audio decoder: header rules, the stream's ends and rewinds, hostile frames, and
// the decoded sound against a reference decoder on files made at test time (layer I by our
// own frame writer, layer II by twolame, layer III by lame).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "audio/mpeg_audio.h"
#include "audio/mpeg_audio_huffman.h"
#include "audio/mpeg_audio_synth.h"
#include "mpeg_oracle.h"
#include "support/mpeg_files.h"
#include "support/mpeg_layer3_writer.h"
#include "support/temp_install.h"

namespace qxaudio {
namespace {

using qxtest::MpegHeaderFields;

// Decodes everything with reads of `chunk` bytes; the bytes as 16-bit samples.
std::vector<int16_t> DecodeAll(MpegAudioDecoder& d, int chunk = 1234) {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> buf(static_cast<size_t>(chunk));
    for (;;) {
        const int n = d.Read(buf.data(), chunk);
        if (n <= 0) break;
        bytes.insert(bytes.end(), buf.begin(), buf.begin() + n);
    }
    std::vector<int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    return pcm;
}

// ---- Header words ----

struct HeaderCase {
    const char* name;
    MpegHeaderFields h;
    int frameLength;  // bytes after the header; -1: refused
    int sampleRate;
    int channels;
    int bytesPerFrame;
};

TEST(MpegHeader, FieldsAndFrameLengths) {
    const HeaderCase cases[] = {
        {"layer I 44.1 kHz 384 kbit/s", {1, 1, false, 12, 0, false, 0, 0}, 412, 44100, 2, 1536},
        {"layer I padded is four bytes longer", {1, 1, false, 12, 0, true, 0, 0}, 416, 44100, 2, 1536},
        {"layer II 44.1 kHz 192 kbit/s", {1, 2, false, 10, 0, false, 0, 0}, 622, 44100, 2, 4608},
        {"layer II padded is one byte longer", {1, 2, false, 10, 0, true, 0, 0}, 623, 44100, 2, 4608},
        {"layer II mono 48 kHz", {1, 2, true, 8, 1, false, 3, 0}, 380, 48000, 1, 2304},
        {"layer III 32 kHz 128 kbit/s", {1, 3, false, 9, 2, false, 1, 2}, 572, 32000, 2, 4608},
        {"MPEG-2 layer III 22.05 kHz 64 kbit/s", {2, 3, false, 8, 0, false, 0, 0}, 204, 22050, 2, 2304},
        {"MPEG-2 layer II 16 kHz 8 kbit/s", {2, 2, false, 1, 2, false, 3, 0}, 68, 16000, 1, 2304},
        {"MPEG-2 layer I 24 kHz", {2, 1, false, 1, 1, false, 0, 0}, 60, 24000, 2, 1536},
        {"MPEG 2.5 is refused", {25, 3, false, 8, 0, false, 0, 0}, -1, 0, 0, 0},
        {"free format is refused", {1, 3, false, 0, 0, false, 0, 0}, -1, 0, 0, 0},
        {"bit-rate index 15 is refused", {1, 3, false, 15, 0, false, 0, 0}, -1, 0, 0, 0},
        {"reserved sample rate is refused", {1, 3, false, 9, 3, false, 0, 0}, -1, 0, 0, 0},
        {"reserved layer is refused", {1, 4, false, 9, 0, false, 0, 0}, -1, 0, 0, 0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        qxtest::PutHeader(bytes, c.h);
        bytes.resize(bytes.size() + 2000, 0);
        MpegAudioDecoder d;
        const int rc = d.Open(bytes.data(), static_cast<int>(bytes.size()));
        if (c.frameLength < 0) {
            EXPECT_EQ(rc, -1);
            EXPECT_FALSE(d.isOpen());
            continue;
        }
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(d.frameLength(), c.frameLength);
        EXPECT_EQ(d.sampleRate(), c.sampleRate);
        EXPECT_EQ(d.channels(), c.channels);
        EXPECT_EQ(d.bytesPerFrame(), c.bytesPerFrame);
        EXPECT_EQ(d.hasCrc(), c.h.crc);
    }
}

TEST(MpegHeader, ARefusedHeaderChangesNothing) {
    MpegAudioDecoder d;
    ASSERT_EQ(d.ParseHeader(qxtest::MpegHeaderWord({1, 2, false, 10, 0, true, 1, 2})), 0);
    const int length = d.frameLength();
    for (const MpegHeaderFields& bad :
         {MpegHeaderFields{1, 1, true, 15, 1, false, 3, 0}, MpegHeaderFields{1, 3, true, 0, 2, false, 3, 0},
          MpegHeaderFields{1, 1, true, 4, 3, false, 3, 0}, MpegHeaderFields{25, 1, true, 4, 1, false, 3, 0}}) {
        EXPECT_EQ(d.ParseHeader(qxtest::MpegHeaderWord(bad)), -1);
        EXPECT_EQ(d.frameLength(), length);
        EXPECT_EQ(d.layer(), 2);
        EXPECT_EQ(d.channels(), 2);
        EXPECT_EQ(d.sampleRate(), 44100);
        EXPECT_EQ(d.mode(), 1);
        EXPECT_EQ(d.modeExtension(), 2);
        EXPECT_FALSE(d.hasCrc());
    }
}

TEST(MpegHeader, TooShortOrEmptyInputIsRefused) {
    MpegAudioDecoder d;
    const uint8_t three[] = {0xFF, 0xFB, 0x90};
    EXPECT_EQ(d.Open(three, 3), -1);
    EXPECT_EQ(d.Open(nullptr, 0), -1);
    uint8_t out[16];
    EXPECT_EQ(d.Read(out, 16), 0);
}

// ---- The bit reader ----

TEST(MpegBits, BitsPastTheEndReadAsZero) {
    std::vector<uint8_t> bytes;
    qxtest::PutHeader(bytes, {1, 3, false, 9, 0, false, 0, 0});
    bytes.push_back(0xA5);
    MpegAudioDecoder d;
    ASSERT_EQ(d.Open(bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_EQ(d.GetBits(12), 0xFFFu);
    EXPECT_EQ(d.GetBits(20), qxtest::MpegHeaderWord({1, 3, false, 9, 0, false, 0, 0}) & 0xFFFFF);
    EXPECT_EQ(d.GetBits(4), 0xAu);
    EXPECT_EQ(d.GetBits(6), 0x14u);  // 0101 then two zero bits past the end
    EXPECT_EQ(d.GetBits(23), 0u);
    EXPECT_EQ(d.GetBits(0), 0u);
}

// ---- Stream handling on layer I frames of our own ----

MpegHeaderFields Layer1Stereo() { return {1, 1, false, 12, 0, false, 0, 0}; }

TEST(MpegStream, ReadsDropTheDelayOnceAndEndShort) {
    const int frames = 20;
    const std::vector<uint8_t> bytes = qxtest::WriteLayer1Frames(Layer1Stereo(), frames, 7);
    MpegAudioDecoder d;
    ASSERT_EQ(d.Open(bytes.data(), static_cast<int>(bytes.size())), 0);
    const int total = frames * 384 * 2 * 2 - MpegAudioDecoder::kLayer1Delay * 2 * 2;
    std::vector<uint8_t> buf(5000);
    int got = 0, reads = 0, last = 0;
    for (;;) {
        const int n = d.Read(buf.data(), 5000);
        if (n == 0) break;
        ++reads;
        last = n;
        got += n;
    }
    EXPECT_EQ(got, total);
    EXPECT_LT(last, 5000) << "the last read is short";
    EXPECT_EQ(d.Read(buf.data(), 5000), 0) << "and later reads are empty";

    // A rewind starts over at the first frame without dropping the delay again.
    d.Rewind();
    const std::vector<int16_t> again = DecodeAll(d, 777);
    EXPECT_EQ(again.size() * 2, static_cast<size_t>(frames * 384 * 2 * 2));
}

TEST(MpegStream, PaddedFramesFollowTheirLengths) {
    MpegHeaderFields h = Layer1Stereo();
    h.bitRateIndex = 7;
    const int frames = 30;
    const std::vector<uint8_t> bytes = qxtest::WriteLayer1Frames(h, frames, 3, 3);
    MpegAudioDecoder d;
    ASSERT_EQ(d.Open(bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_EQ(DecodeAll(d).size(), static_cast<size_t>((frames * 384 - MpegAudioDecoder::kLayer1Delay) * 2));
}

TEST(MpegStream, AChangeOfFormatEndsTheStream) {
    struct Case {
        const char* name;
        MpegHeaderFields second;
    } cases[] = {
        {"sample rate", {1, 1, false, 12, 1, false, 0, 0}},
        {"channels", {1, 1, false, 12, 0, false, 3, 0}},
        {"version", {2, 1, false, 12, 0, false, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = qxtest::WriteLayer1Frames(Layer1Stereo(), 10, 1);
        const std::vector<uint8_t> tail = qxtest::WriteLayer1Frames(c.second, 10, 2);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        MpegAudioDecoder d;
        ASSERT_EQ(d.Open(bytes.data(), static_cast<int>(bytes.size())), 0);
        EXPECT_EQ(DecodeAll(d).size(), static_cast<size_t>((10 * 384 - MpegAudioDecoder::kLayer1Delay) * 2));
        EXPECT_EQ(d.channels(), 2);
        EXPECT_EQ(d.sampleRate(), 44100);
    }
}

TEST(MpegStream, ACutStreamDecodesTheFramesWhoseHeadersItHolds) {
    const std::vector<uint8_t> whole = qxtest::WriteLayer1Frames(Layer1Stereo(), 12, 9);
    const int frameBytes = static_cast<int>(whole.size()) / 12;
    for (int cut : {frameBytes * 5 + 2, frameBytes * 5 + 4, frameBytes * 5 + 100, frameBytes * 12 - 1}) {
        SCOPED_TRACE(cut);
        // A copy of exactly the cut length, so reading past it would be caught.
        const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + cut);
        MpegAudioDecoder d;
        ASSERT_EQ(d.Open(bytes.data(), cut), 0);
        const int headers = (cut + frameBytes - 4) / frameBytes;
        EXPECT_EQ(DecodeAll(d).size(), static_cast<size_t>((headers * 384 - MpegAudioDecoder::kLayer1Delay) * 2));
    }
}

TEST(MpegStream, HostileLayer1AllocationsAndSaturation) {
    // Every allocation field 15 (forbidden) and every other bit set: the frame decodes as
    // silence and the stream goes on.
    std::vector<uint8_t> bytes;
    for (int f = 0; f < 4; ++f) {
        qxtest::PutHeader(bytes, Layer1Stereo());
        bytes.resize(bytes.size() + 412 - 4 + 4, 0xFF);
    }
    MpegAudioDecoder d;
    ASSERT_EQ(d.Open(bytes.data(), static_cast<int>(bytes.size())), 0);
    const std::vector<int16_t> pcm = DecodeAll(d);
    EXPECT_EQ(pcm.size(), static_cast<size_t>((4 * 384 - MpegAudioDecoder::kLayer1Delay) * 2));
    for (int16_t s : pcm) ASSERT_EQ(s, 0);

    // The loudest legal frames saturate at the 16-bit limits instead of wrapping.
    std::vector<uint8_t> loud;
    for (int f = 0; f < 6; ++f) {
        const size_t start = loud.size();
        qxtest::PutHeader(loud, {1, 1, false, 14, 0, false, 3, 0});
        // Subbands 0..3 with allocation 14 (15-bit samples), scale factor 0, samples alternating
        // between the two extremes.
        std::vector<uint8_t> body;
        uint64_t acc = 0;
        int fill = 0;
        auto put = [&](uint32_t v, int n) {
            for (int i = n - 1; i >= 0; --i) {
                acc = (acc << 1) | ((v >> i) & 1);
                if (++fill == 8) {
                    body.push_back(static_cast<uint8_t>(acc));
                    acc = 0;
                    fill = 0;
                }
            }
        };
        for (int sb = 0; sb < 32; ++sb) put(sb < 4 ? 14 : 0, 4);
        for (int sb = 0; sb < 4; ++sb) put(0, 6);
        for (int slot = 0; slot < 12; ++slot)
            for (int sb = 0; sb < 4; ++sb) put((slot + f) % 2 ? 0x7FFE : 0, 15);
        if (fill) put(0, 8 - fill);
        loud.insert(loud.end(), body.begin(), body.end());
        loud.resize(start + 416, 0);
    }
    ASSERT_EQ(d.Open(loud.data(), static_cast<int>(loud.size())), 0);
    const std::vector<int16_t> out = DecodeAll(d);
    int high = 0, low = 0;
    for (int16_t s : out) {
        high += s == 32767;
        low += s == -32768;
    }
    EXPECT_GT(high, 0);
    EXPECT_GT(low, 0);
}

// ---- Hostile frames ----

// Valid headers with seeded random bodies: every field of the side information, every
// allocation and every code takes arbitrary values. The decoder must stay inside its input
// and arrays (the sanitizers watch), produce one frame of output per header and saturate.
TEST(MpegHostile, RandomBodiesDecodeToWholeFrames) {
    const MpegHeaderFields headers[] = {
        {1, 3, false, 9, 0, false, 1, 3},   // layer III joint stereo, middle/side and intensity
        {1, 3, true, 14, 2, true, 0, 0},    // layer III with a CRC word
        {2, 3, false, 8, 0, false, 1, 1},   // MPEG-2 layer III intensity stereo
        {2, 3, false, 1, 2, false, 3, 0},   // MPEG-2 layer III mono, the smallest frames
        {1, 2, false, 10, 0, false, 1, 2},  // layer II joint stereo
        {2, 2, true, 14, 1, false, 0, 0},   // MPEG-2 layer II
        {1, 1, false, 14, 1, false, 1, 3},  // layer I joint stereo
    };
    uint32_t rng = 12345;
    for (const MpegHeaderFields& h : headers) {
        SCOPED_TRACE(testing::Message() << "layer " << h.layer << " version " << h.version);
        std::vector<uint8_t> bytes;
        MpegAudioDecoder probe;
        std::vector<uint8_t> one;
        qxtest::PutHeader(one, h);
        one.resize(8, 0);
        ASSERT_EQ(probe.Open(one.data(), 8), 0);
        const int body = probe.frameLength();
        const int frames = 150;
        for (int f = 0; f < frames; ++f) {
            qxtest::PutHeader(bytes, h);
            for (int i = 0; i < body; ++i) {
                rng = rng * 1103515245u + 12345u;
                bytes.push_back(static_cast<uint8_t>(rng >> 16));
            }
        }
        MpegAudioDecoder d;
        ASSERT_EQ(d.Open(bytes.data(), static_cast<int>(bytes.size())), 0);
        const int delay = h.layer == 1   ? MpegAudioDecoder::kLayer1Delay
                          : h.layer == 2 ? MpegAudioDecoder::kLayer2Delay
                                         : MpegAudioDecoder::kLayer3Delay;
        const std::vector<int16_t> pcm = DecodeAll(d);
        EXPECT_EQ(pcm.size(), static_cast<size_t>((frames * d.samplesPerFrame() - delay) * d.channels()));
        d.Rewind();
        EXPECT_EQ(DecodeAll(d).size(), static_cast<size_t>(frames * d.samplesPerFrame() * d.channels()));
    }
}

// A layer II code word past its class's levels decodes as 0: a frame whose only allocated
// subband carries such codes is silent, and the same frame with legal codes is not.
TEST(MpegHostile, Layer2CodesPastTheirTableDecodeAsZero) {
    auto frames = [](uint32_t code) {
        std::vector<uint8_t> out;
        for (int f = 0; f < 4; ++f) {
            const size_t start = out.size();
            // 44.1 kHz, 192 kbit/s stereo: the 30-subband table, 3 levels in a 5-bit group for
            // allocation 1 of subband 0.
            qxtest::PutHeader(out, {1, 2, false, 10, 0, false, 0, 0});
            std::vector<bool> bits;
            auto put = [&bits](uint32_t v, int n) {
                for (int i = n - 1; i >= 0; --i) bits.push_back(((v >> i) & 1) != 0);
            };
            for (int sb = 0; sb < 30; ++sb) {
                const int width = sb < 11 ? 4 : sb < 23 ? 3 : 2;
                for (int ch = 0; ch < 2; ++ch) put(sb == 0 && ch == 0 ? 1 : 0, width);
            }
            put(2, 2);  // one scale factor for the frame
            put(0, 6);  // the largest
            for (int group = 0; group < 12; ++group) put(code, 5);
            std::vector<uint8_t> body((bits.size() + 7) / 8, 0);
            for (size_t i = 0; i < bits.size(); ++i)
                if (bits[i]) body[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
            out.insert(out.end(), body.begin(), body.end());
            out.resize(start + 626, 0);
        }
        return out;
    };
    for (auto [code, silent] : {std::pair{31u, true}, {27u, true}, {26u, false}, {5u, false}}) {
        const std::vector<uint8_t> bytes = frames(code);
        MpegAudioDecoder d;
        ASSERT_EQ(d.Open(bytes.data(), static_cast<int>(bytes.size())), 0);
        const std::vector<int16_t> pcm = DecodeAll(d);
        EXPECT_EQ(pcm.size(), static_cast<size_t>((4 * 1152 - MpegAudioDecoder::kLayer2Delay) * 2));
        int loud = 0;
        for (int16_t v : pcm) loud += v != 0;
        EXPECT_EQ(loud == 0, silent) << "code " << code;
    }
}

TEST(MpegHostile, EveryHuffmanTreeIsComplete) {
    for (int i = 0; i < 32; ++i) {
        const bool none = i == 0 || i == 4 || i == 14;
        EXPECT_EQ(mpeg_huffman::PairTree(i).nodes.empty(), none) << i;
        if (!none) {
            EXPECT_TRUE(mpeg_huffman::PairTree(i).complete) << i;
        }
    }
    EXPECT_TRUE(mpeg_huffman::QuadTree(0).complete);
    EXPECT_TRUE(mpeg_huffman::QuadTree(1).complete);
}

// Every code word of every table, followed by filler bits, decodes through the lookup tables
// to its value and uses exactly its own length.
TEST(MpegHuffman, EveryCodeWordDecodesToItsValueAndLength) {
    struct Set {
        const mpeg_huffman::CodeTable& codes;
        const mpeg_huffman::Lookup& lookup;
        bool pairs;
    };
    std::vector<Set> sets;
    for (int i = 0; i < 32; ++i) sets.push_back({mpeg_huffman::kPairTables[i], mpeg_huffman::PairLookup(i), true});
    for (int i = 0; i < 2; ++i) sets.push_back({mpeg_huffman::kQuadTables[i], mpeg_huffman::QuadLookup(i), false});
    for (size_t t = 0; t < sets.size(); ++t) {
        const Set& set = sets[t];
        if (!set.codes.codes) continue;
        for (int i = 0; i < set.codes.count; ++i) {
            for (const uint32_t filler : {0x00000000u, 0xffffffffu}) {
                // The code word left-aligned in 32 bits, then the filler, then more filler.
                const int length = set.codes.lengths[i];
                const uint32_t word = (uint32_t{set.codes.codes[i]} << (32 - length)) | (filler >> length);
                MpegBitReservoir r;
                for (int b = 3; b >= 0; --b) r.AppendByte(static_cast<uint8_t>(word >> (8 * b)));
                for (int b = 0; b < 4; ++b) r.AppendByte(static_cast<uint8_t>(filler));
                const int expected = set.pairs ? (i / set.codes.size) * 16 + (i % set.codes.size) : i;
                EXPECT_EQ(mpeg_huffman::Decode(set.lookup, r), expected) << "table " << t << " code " << i;
                EXPECT_EQ(r.BitCount(), length) << "table " << t << " code " << i;
            }
        }
    }
}

// The reservoir reads across the ring's end, winds back, and renumbers by whole rings.
// Every window of the one-lookup tables decodes as the long way does: the code word through
// the lookup tables, then (for pairs) extensions and signs, (for quadruples) signs. An entry
// left empty must be one the long way needs more bits, or an extension, for.
TEST(MpegHuffman, OneLookupEntriesMatchTheLongWay) {
    constexpr int kBits = mpeg_huffman::kPairFastBits;
    struct Decoded {
        int used;
        int v[4];
    };
    for (int table = 0; table < 34; ++table) {
        const bool pairs = table < 32;
        const mpeg_huffman::Lookup& lookup =
            pairs ? mpeg_huffman::PairLookup(table) : mpeg_huffman::QuadLookup(table - 32);
        const int linbits = pairs ? mpeg_huffman::kPairTables[table].linbits : 0;
        int filled = 0;
        for (uint32_t pattern = 0; pattern < (1u << kBits); ++pattern) {
            for (const uint64_t filler : {uint64_t{0}, ~uint64_t{0} >> kBits}) {
                const uint64_t w = (uint64_t{pattern} << (64 - kBits)) | filler;
                // The long way, as the spectrum decoder takes it.
                Decoded want{};
                const int v = mpeg_huffman::DecodeWord(lookup, w, want.used);
                const int n = pairs ? 2 : 4;
                bool escaped = false;
                for (int k = 0; k < n; ++k) {
                    int q = pairs ? (k == 0 ? v >> 4 : v & 15) : (v >> (3 - k)) & 1;
                    if (pairs && linbits > 0 && q == 15) {
                        escaped = true;
                        q += static_cast<int>((w << want.used) >> (64 - linbits));
                        want.used += linbits;
                    }
                    if (q != 0) {
                        if ((w << want.used) >> 63) q = -q;
                        ++want.used;
                    }
                    want.v[k] = q;
                }
                const uint32_t e = pairs ? mpeg_huffman::PairFastTable(table).entries[pattern]
                                         : mpeg_huffman::QuadFastTable(table - 32).entries[pattern];
                if (lookup.rootBits == 0) {
                    EXPECT_EQ(e, 0u) << table;
                    continue;
                }
                if (e == 0) {
                    EXPECT_TRUE(escaped || want.used > kBits) << "table " << table << " pattern " << pattern;
                    continue;
                }
                if (filler == 0) ++filled;
                ASSERT_EQ(mpeg_huffman::PairFastBits(e), want.used) << "table " << table << " pattern " << pattern;
                for (int k = 0; k < n; ++k) {
                    const int got = pairs ? (k == 0 ? mpeg_huffman::PairFastX(e) : mpeg_huffman::PairFastY(e))
                                          : mpeg_huffman::QuadFastValue(e, k);
                    EXPECT_EQ(got, want.v[k]) << "table " << table << " pattern " << pattern << " value " << k;
                }
            }
        }
        // Quadruples always fit; a pair table with codes has one-lookup entries.
        if (!pairs) {
            EXPECT_EQ(filled, 1 << kBits) << table;
        }
        if (lookup.rootBits != 0) {
            EXPECT_GT(filled, 0) << table;
        }
    }
}

TEST(MpegBits, TheReservoirReadsAcrossTheRingsEnd) {
    MpegBitReservoir r;
    std::vector<uint8_t> bytes(MpegBitReservoir::kBytes + 100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    // The first 4090 bytes one by one, the rest in one piece that wraps.
    for (int i = 0; i < MpegBitReservoir::kBytes - 6; ++i) r.AppendByte(bytes[static_cast<size_t>(i)]);
    r.Append(bytes.data() + MpegBitReservoir::kBytes - 6, 106);
    // Reading the ring up to 3 bits before its end, then 24 bits across it.
    for (int i = 0; i < MpegBitReservoir::kBytes - 1; ++i) ASSERT_EQ(r.ReadBits(8), bytes[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(r.ReadBits(5), uint32_t{bytes[MpegBitReservoir::kBytes - 1]} >> 3);
    const uint32_t across =
        ((uint32_t{bytes[MpegBitReservoir::kBytes - 1]} << 24) | (uint32_t{bytes[MpegBitReservoir::kBytes]} << 16) |
         (uint32_t{bytes[MpegBitReservoir::kBytes + 1]} << 8) | bytes[MpegBitReservoir::kBytes + 2]) >>
            3 &
        0xffffff;
    EXPECT_EQ(r.ReadBits(24), across);
    EXPECT_EQ(r.BitCount(), int64_t{MpegBitReservoir::kBytes} * 8 + 21);
    r.WindBackBits(21 + 8);
    EXPECT_EQ(r.ReadBits(8), bytes[MpegBitReservoir::kBytes - 1]);
    EXPECT_EQ(r.ReadBits(8), bytes[MpegBitReservoir::kBytes]);
    r.WindBackBytes(MpegBitReservoir::kBytes);
    EXPECT_EQ(r.BitCount(), 8);
    EXPECT_EQ(r.ReadBits(8), bytes[MpegBitReservoir::kBytes + 1]);
    EXPECT_EQ(r.ReadBits(0), 0u);
}

// ---- The synthesis transform ----

// The fast transform against the plain sum, on each impulse and on seeded noise.
TEST(MpegSynth, TheFastCosineTransformMatchesThePlainSum) {
    std::vector<std::vector<float>> inputs;
    for (int n = 0; n < 32; ++n) {
        std::vector<float> impulse(32, 0.0f);
        impulse[static_cast<size_t>(n)] = 1.0f;
        inputs.push_back(impulse);
    }
    uint32_t seed = 12345;
    for (int r = 0; r < 8; ++r) {
        std::vector<float> noise(32);
        for (float& v : noise) {
            seed = seed * 1103515245u + 12345u;
            v = static_cast<float>(static_cast<int>(seed >> 16 & 0xffff) - 32768) / 32768.0f;
        }
        inputs.push_back(noise);
    }
    for (size_t c = 0; c < inputs.size(); ++c) {
        const std::vector<float>& in = inputs[c];
        float out[32];
        mpeg_synth::Dct32(in.data(), out);
        for (int k = 0; k < 32; ++k) {
            double sum = 0.0;
            for (int n = 0; n < 32; ++n) sum += in[static_cast<size_t>(n)] * std::cos((2 * n + 1) * k * M_PI / 64);
            EXPECT_NEAR(out[k], sum, 1e-4) << "input " << c << " output " << k;
        }
    }
}

// Stereo matrixes both channels in one pass: each channel's 64 values are exactly what the
// single-channel pass makes of it, whatever the other channel holds.
TEST(MpegSynth, BothChannelsAtOnceMatchOneAtATime) {
    uint32_t seed = 777;
    auto noise = [&seed](float scale) {
        std::vector<float> v(32);
        for (float& x : v) {
            seed = seed * 1103515245u + 12345u;
            x = scale * static_cast<float>(static_cast<int>(seed >> 16 & 0xffff) - 32768) / 32768.0f;
        }
        return v;
    };
    const std::vector<float> silence(32, 0.0f);
    std::vector<float> impulse(32, 0.0f);
    impulse[5] = 1.0f;
    const struct {
        std::vector<float> left, right;
    } cases[] = {
        {noise(1.0f), noise(1.0f)}, {noise(30000.0f), noise(0.001f)}, {impulse, silence},
        {silence, impulse},         {noise(1.0f), noise(1.0f)},
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        float left[64], right[64], wantLeft[64], wantRight[64];
        mpeg_synth::Matrix2(cases[c].left.data(), cases[c].right.data(), left, right);
        mpeg_synth::Matrix(cases[c].left.data(), wantLeft);
        mpeg_synth::Matrix(cases[c].right.data(), wantRight);
        for (int k = 0; k < 64; ++k) {
            EXPECT_EQ(left[k], wantLeft[k]) << "case " << c << " left value " << k;
            EXPECT_EQ(right[k], wantRight[k]) << "case " << c << " right value " << k;
        }
    }
}

// Byte offsets of the frames of a stream, walked by their headers.
std::vector<size_t> FrameOffsets(const std::vector<uint8_t>& bytes) {
    std::vector<size_t> offsets;
    MpegAudioDecoder d;
    size_t pos = 0;
    while (pos + 4 <= bytes.size()) {
        const uint32_t h = (uint32_t{bytes[pos]} << 24) | (uint32_t{bytes[pos + 1]} << 16) |
                           (uint32_t{bytes[pos + 2]} << 8) | bytes[pos + 3];
        if (d.ParseHeader(h) != 0) break;
        offsets.push_back(pos);
        pos += static_cast<size_t>(d.frameLength()) + 4;
    }
    return offsets;
}

// ---- Against the reference decoder ----

// The limit of the RMS difference: 2^-11 / sqrt(12) of full scale, in 16-bit units.
constexpr double kRmsLimit = 32768.0 / 2048.0 / 3.4641016151377544;

enum class Maker { Ours, OursLayer3, TwoLame, Lame };

struct OracleCase {
    const char* name;
    Maker maker;
    int rate;
    int channels;
    std::vector<std::string> args;  // encoder options
    MpegHeaderFields header;        // for our own frames
    int delay;
    int windowSwitchingPercent = 0;  // our layer III frames
    bool mixedBlocks = false;
};

void PrintTo(const OracleCase& c, std::ostream* os) { *os << c.name; }

class MpegOracle : public testing::TestWithParam<OracleCase> {};

TEST_P(MpegOracle, MatchesTheReferenceWithinTheLimit) {
    const OracleCase& c = GetParam();
    if (!OracleAvailable()) GTEST_SKIP() << "built without the reference decoder (libmpg123-dev)";
    std::vector<uint8_t> bytes;
    if (c.maker == Maker::Ours) {
        bytes = qxtest::WriteLayer1Frames(c.header, 60, 1234, 5);
    } else if (c.maker == Maker::OursLayer3) {
        qxtest::Layer3Options o;
        o.header = c.header;
        o.windowSwitchingPercent = c.windowSwitchingPercent;
        o.mixedBlocks = c.mixedBlocks;
        bytes = qxtest::WriteLayer3Frames(o, 40, 77);
    } else {
        const char* tool = c.maker == Maker::TwoLame ? "twolame" : "lame";
        if (!qxtest::ToolAvailable(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
        qxtest::TempInstall dir;
        const auto wav = dir.path() / "in.wav";
        const auto mp = dir.path() / "out.mp3";
        qxtest::WriteWav(wav, qxtest::MakeMusicPcm(c.rate, c.channels, c.rate * 3 / 2), c.rate, c.channels);
        std::vector<std::string> argv{tool};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(wav.string());
        argv.push_back(mp.string());
        ASSERT_TRUE(qxtest::RunTool(argv));
        bytes = qxtest::ReadBytes(mp);
    }
    ASSERT_GT(bytes.size(), 1000u);
    int refChannels = 0, refRate = 0;
    const std::vector<int16_t> reference = OracleDecode(bytes, &refChannels, &refRate);
    ASSERT_FALSE(reference.empty());

    MpegAudioDecoder d;
    ASSERT_EQ(d.Open(bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_EQ(d.sampleRate(), refRate);
    ASSERT_EQ(d.channels(), refChannels);
    const std::vector<int16_t> ours = DecodeAll(d);
    ASSERT_FALSE(ours.empty());
    const Comparison cmp = Compare(ours, reference, d.channels(), 2400);
    EXPECT_EQ(cmp.lag, c.delay);
    EXPECT_EQ(static_cast<size_t>(cmp.compared + c.delay) * d.channels(), reference.size());
    for (int ch = 0; ch < d.channels(); ++ch) EXPECT_LE(cmp.rms[ch], kRmsLimit) << "channel " << ch;
}

const OracleCase kOracleCases[] = {
    {"L1_44k_stereo", Maker::Ours, 44100, 2, {}, {1, 1, false, 12, 0, false, 0, 0}, 545},
    {"L1_48k_joint_crc", Maker::Ours, 48000, 2, {}, {1, 1, true, 10, 1, false, 1, 1}, 545},
    {"L1_32k_mono", Maker::Ours, 32000, 1, {}, {1, 1, false, 8, 2, false, 3, 0}, 545},
    {"L1_mpeg2_24k_dual", Maker::Ours, 24000, 2, {}, {2, 1, false, 14, 1, false, 2, 0}, 545},
    {"L2_44k_stereo_192", Maker::TwoLame, 44100, 2, {"-b", "192", "-m", "s"}, {}, 481},
    {"L2_44k_stereo_64", Maker::TwoLame, 44100, 2, {"-b", "64", "-m", "s"}, {}, 481},
    {"L2_48k_joint_128_crc", Maker::TwoLame, 48000, 2, {"-b", "128", "-m", "j", "-p"}, {}, 481},
    {"L2_32k_mono_64", Maker::TwoLame, 32000, 1, {"-b", "64", "-m", "m"}, {}, 481},
    {"L2_32k_stereo_96", Maker::TwoLame, 32000, 2, {"-b", "96", "-m", "s"}, {}, 481},
    {"L2_44k_mono_160", Maker::TwoLame, 44100, 1, {"-b", "160", "-m", "m"}, {}, 481},
    {"L2_mpeg2_22k_stereo", Maker::TwoLame, 22050, 2, {"-b", "64", "-m", "s"}, {}, 481},
    {"L2_mpeg2_16k_mono", Maker::TwoLame, 16000, 1, {"-b", "32", "-m", "m"}, {}, 481},
    {"L3_44k_stereo_128", Maker::Lame, 44100, 2, {"-t", "-b", "128", "-m", "s", "--resample", "44.1"}, {}, 1105},
    {"L3_44k_joint_64", Maker::Lame, 44100, 2, {"-t", "-b", "64", "-m", "j", "--resample", "44.1"}, {}, 1105},
    {"L3_44k_joint_vbr", Maker::Lame, 44100, 2, {"-t", "-V", "2", "-m", "j", "--resample", "44.1"}, {}, 1105},
    {"L3_48k_forced_ms_crc", Maker::Lame, 48000, 2, {"-t", "-b", "160", "-m", "f", "-p", "--resample", "48"}, {}, 1105},
    {"L3_32k_mono", Maker::Lame, 32000, 1, {"-t", "-b", "48", "-m", "m", "--resample", "32"}, {}, 1105},
    {"L3_44k_320", Maker::Lame, 44100, 2, {"-t", "-b", "320", "-m", "s", "--resample", "44.1"}, {}, 1105},
    {"L3_mpeg2_22k_joint", Maker::Lame, 22050, 2, {"-t", "-b", "64", "-m", "j", "--resample", "22.05"}, {}, 1105},
    {"L3_mpeg2_24k_stereo", Maker::Lame, 24000, 2, {"-t", "-b", "96", "-m", "s", "--resample", "24"}, {}, 1105},
    {"L3_mpeg2_16k_mono", Maker::Lame, 16000, 1, {"-t", "-b", "24", "-m", "m", "--resample", "16"}, {}, 1105},
    // Our own layer III frames, for what the encoder never writes: mixed blocks, intensity
    // stereo, scale-factor selection, preflag, subblock gains and every code table.
    {"L3w_long", Maker::OursLayer3, 44100, 2, {}, {1, 3, false, 14, 0, false, 0, 0}, 1105, 0, false},
    {"L3w_short", Maker::OursLayer3, 44100, 2, {}, {1, 3, false, 14, 0, false, 0, 0}, 1105, 100, false},
    {"L3w_mixed", Maker::OursLayer3, 44100, 2, {}, {1, 3, false, 14, 0, false, 0, 0}, 1105, 100, true},
    {"L3w_ms_switching", Maker::OursLayer3, 44100, 2, {}, {1, 3, false, 14, 0, false, 1, 2}, 1105, 30, true},
    {"L3w_intensity_long", Maker::OursLayer3, 44100, 2, {}, {1, 3, false, 14, 0, false, 1, 1}, 1105, 0, false},
    {"L3w_intensity_short", Maker::OursLayer3, 44100, 2, {}, {1, 3, true, 14, 0, false, 1, 1}, 1105, 100, false},
    {"L3w_ms_intensity_48k", Maker::OursLayer3, 48000, 2, {}, {1, 3, false, 14, 1, false, 1, 3}, 1105, 30, false},
    {"L3w_mono_32k", Maker::OursLayer3, 32000, 1, {}, {1, 3, false, 12, 2, false, 3, 0}, 1105, 30, true},
    {"L3w_mpeg2_24k_stereo", Maker::OursLayer3, 24000, 2, {}, {2, 3, false, 14, 1, false, 0, 0}, 1105, 30, false},
    {"L3w_mpeg2_16k_long", Maker::OursLayer3, 16000, 1, {}, {2, 3, false, 12, 2, false, 3, 0}, 1105, 0, false},
    {"L3w_mpeg2_22k_short", Maker::OursLayer3, 22050, 1, {}, {2, 3, false, 12, 0, false, 3, 0}, 1105, 100, false},
};

INSTANTIATE_TEST_SUITE_P(Files, MpegOracle, testing::ValuesIn(kOracleCases),
                         [](const testing::TestParamInfo<OracleCase>& i) { return std::string(i.param.name); });

// A layer III stream that starts in the middle: the first frames reach back into main data
// that is not there; they decode from what the reservoir holds and none is skipped, and once
// the reservoir has caught up the sound is the whole file's.
TEST(MpegLayer3, AStreamThatStartsInTheMiddle) {
    if (!qxtest::ToolAvailable("lame")) GTEST_SKIP() << "lame is not installed (scripts/setup installs it)";
    qxtest::TempInstall dir;
    qxtest::WriteWav(dir.path() / "in.wav", qxtest::MakeMusicPcm(44100, 2, 44100), 44100, 2);
    ASSERT_TRUE(qxtest::RunTool({"lame", "-t", "-b", "96", "-m", "j", "--resample", "44.1",
                                 (dir.path() / "in.wav").string(), (dir.path() / "out.mp3").string()}));
    const std::vector<uint8_t> whole = qxtest::ReadBytes(dir.path() / "out.mp3");
    const std::vector<size_t> offsets = FrameOffsets(whole);
    ASSERT_GT(offsets.size(), 30u);
    const size_t skip = 10;
    const std::vector<uint8_t> tail(whole.begin() + static_cast<long>(offsets[skip]), whole.end());

    MpegAudioDecoder full, cut;
    ASSERT_EQ(full.Open(whole.data(), static_cast<int>(whole.size())), 0);
    ASSERT_EQ(cut.Open(tail.data(), static_cast<int>(tail.size())), 0);
    const std::vector<int16_t> a = DecodeAll(full);
    const std::vector<int16_t> b = DecodeAll(cut);
    const size_t remaining = offsets.size() - skip;
    EXPECT_EQ(b.size(), (remaining * 1152 - MpegAudioDecoder::kLayer3Delay) * 2) << "no frame is skipped";
    // Ten frames later the overlap and the synthesis have forgotten the start.
    const size_t settle = 10 * 1152 * 2;
    const size_t shift = skip * 1152 * 2;
    double e = 0;
    size_t n = 0;
    for (size_t i = settle; i < b.size() && i + shift < a.size(); ++i, ++n) {
        const double d = static_cast<double>(a[i + shift]) - b[i];
        e += d * d;
    }
    ASSERT_GT(n, 0u);
    EXPECT_LT(std::sqrt(e / static_cast<double>(n)), 1.0);
}

}  // namespace
}  // namespace qxaudio

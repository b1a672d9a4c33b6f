#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "net/huffman.h"
#include "testshard/shard_wire.h"

namespace {

// Decodes a whole stream the way the connection does: the undecoded tail and the bit position
// are all that survive between calls.
struct StreamDecoder {
    std::vector<uint8_t> pending;
    int bitPosition = 0;
    std::vector<uint8_t> out;

    void Feed(const uint8_t* bytes, size_t n, size_t outSpace = 1 << 20) {
        pending.insert(pending.end(), bytes, bytes + n);
        std::vector<uint8_t> buf(outSpace);
        HuffmanDecodeResult r = HuffmanDecode(pending.data(), pending.size(), bitPosition, buf.data(), buf.size());
        out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(r.produced));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(r.wholeBytes));
        bitPosition = r.bitPosition;
    }
};

std::vector<uint8_t> AllBytes() {
    std::vector<uint8_t> v;
    for (int i = 0; i < 256; ++i) v.push_back(static_cast<uint8_t>(i));
    for (int i = 255; i >= 0; --i) v.push_back(static_cast<uint8_t>(i));
    return v;
}

TEST(Huffman, CodesMatchTheTableAtItsCorners) {
    struct Row {
        int symbol;
        uint32_t bits;
        uint32_t code;
    } rows[] = {{0, 2, 0b00}, {1, 5, 0b11111}, {166, 11, 0b01110101110}, {255, 7, 0b1100010}, {256, 4, 0b1101}};
    for (const Row& r : rows) {
        EXPECT_EQ(kHuffmanCodes[r.symbol].bitCount, r.bits) << r.symbol;
        EXPECT_EQ(kHuffmanCodes[r.symbol].code, r.code) << r.symbol;
    }
}

TEST(Huffman, EverySymbolRoundTrips) {
    const auto msg = AllBytes();
    std::vector<uint8_t> z;
    shardwire::HuffmanCompress(msg, z);
    StreamDecoder d;
    d.Feed(z.data(), z.size());
    EXPECT_EQ(d.out, msg);
    EXPECT_TRUE(d.pending.empty());
    EXPECT_EQ(d.bitPosition, 0);
}

TEST(Huffman, CodesSplitAcrossReadsDecodeTheSame) {
    std::vector<uint8_t> z, want;
    for (int m = 0; m < 5; ++m) {
        std::vector<uint8_t> msg = {0x1C, static_cast<uint8_t>(m), 0xFF, 0xA6, 0x00, 0x42, 0xB7};
        shardwire::HuffmanCompress(msg, z);
        want.insert(want.end(), msg.begin(), msg.end());
    }
    for (size_t cut = 0; cut <= z.size(); ++cut) {
        StreamDecoder d;
        d.Feed(z.data(), cut);
        d.Feed(z.data() + cut, z.size() - cut);
        ASSERT_EQ(d.out, want) << "cut at " << cut;
    }
    // Byte by byte as well.
    StreamDecoder d;
    for (uint8_t b : z) d.Feed(&b, 1);
    EXPECT_EQ(d.out, want);
}

TEST(Huffman, EndOfMessageSkipsTheRestOfItsByte) {
    // 'A' ends at an odd bit, then the end code; filler bits of 1 must be ignored.
    std::vector<uint8_t> a, b;
    shardwire::HuffmanCompress(std::vector<uint8_t>{0x00}, a);  // 00 + 1101 + 00 filler
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], 0b00110100);
    a[0] |= 0b11;  // noisy filler
    shardwire::HuffmanCompress(std::vector<uint8_t>{0x00, 0x00}, b);
    a.insert(a.end(), b.begin(), b.end());
    StreamDecoder d;
    d.Feed(a.data(), a.size());
    EXPECT_EQ(d.out, (std::vector<uint8_t>{0, 0, 0}));
}

TEST(Huffman, StopsWhenTheOutputIsFullAndResumesExactly) {
    const auto msg = AllBytes();
    std::vector<uint8_t> z;
    shardwire::HuffmanCompress(msg, z);
    for (size_t space : {1u, 3u, 4u, 5u, 17u, 100u}) {
        StreamDecoder d;
        d.Feed(z.data(), z.size(), space);
        EXPECT_EQ(d.out.size(), space);
        while (d.out.size() < msg.size()) {
            const size_t before = d.out.size();
            d.Feed(nullptr, 0, space);
            ASSERT_GT(d.out.size(), before);
        }
        EXPECT_EQ(d.out, msg) << "space " << space;
    }
}

TEST(Huffman, IncompleteCodeIsNotConsumed) {
    // Symbol 166 has 11 bits: give only its first byte.
    std::vector<uint8_t> z;
    shardwire::HuffmanCompress(std::vector<uint8_t>{0x00, 0xA6}, z);
    uint8_t out[8];
    HuffmanDecodeResult r = HuffmanDecode(z.data(), 1, 0, out, sizeof out);
    EXPECT_EQ(r.produced, 1u);  // the 2-bit code of 0x00 only
    EXPECT_EQ(r.wholeBytes, 0u);
    EXPECT_EQ(r.bitPosition, 2);
}

// The decoder written the plain way, one bit at a time against the code table: the fast
// decoder must agree with it on every stream, start bit and output space.
HuffmanDecodeResult ReferenceDecode(const std::vector<uint8_t>& in, int bitPosition, size_t outSpace,
                                    std::vector<uint8_t>& out) {
    static const auto codes = [] {
        std::map<std::pair<uint32_t, uint32_t>, int> m;  // (length, code) -> symbol
        for (int s = 0; s < kHuffmanSymbolCount; ++s) m[{kHuffmanCodes[s].bitCount, kHuffmanCodes[s].code}] = s;
        return m;
    }();
    out.clear();
    size_t lastEnd = static_cast<size_t>(bitPosition);
    uint32_t code = 0, length = 0;
    for (size_t bit = lastEnd; bit < in.size() * 8 && out.size() < outSpace; ++bit) {
        code = (code << 1) | ((in[bit / 8] >> (7 - bit % 8)) & 1);
        ++length;
        const auto it = codes.find({length, code});
        if (it == codes.end()) continue;
        code = length = 0;
        if (it->second == kHuffmanEndOfMessage) {
            lastEnd = (bit / 8 + 1) * 8;
            bit = lastEnd - 1;
        } else {
            out.push_back(static_cast<uint8_t>(it->second));
            lastEnd = bit + 1;
        }
    }
    HuffmanDecodeResult r;
    r.produced = out.size();
    r.wholeBytes = lastEnd / 8;
    r.bitPosition = static_cast<int>(lastEnd % 8);
    return r;
}

struct Lcg {
    uint32_t s;
    uint32_t operator()(uint32_t n) {
        s = s * 1103515245u + 12345u;
        return (s >> 8) % n;
    }
};

// Messages of every kind of code: the 11-bit ones (0xA6, 0xA7, 0xA8...), the 2-bit zero in
// runs, short messages whose end codes come close together, and long ones.
std::vector<std::vector<uint8_t>> MixedMessages(uint32_t seed, int count) {
    Lcg rng{seed};
    std::vector<std::vector<uint8_t>> msgs;
    for (int m = 0; m < count; ++m) {
        std::vector<uint8_t> msg(1 + rng(m % 4 == 0 ? 3 : 60));
        for (uint8_t& b : msg) {
            const uint32_t kind = rng(4);
            b = kind == 0 ? 0 : kind == 1 ? static_cast<uint8_t>(0xA6 + rng(8)) : static_cast<uint8_t>(rng(256));
        }
        msgs.push_back(std::move(msg));
    }
    return msgs;
}

TEST(Huffman, AgreesWithThePlainDecoderOnMixedStreams) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::vector<uint8_t> z, want;
        for (const auto& msg : MixedMessages(seed, 40)) {
            shardwire::HuffmanCompress(msg, z);
            want.insert(want.end(), msg.begin(), msg.end());
        }
        // Whole, split in two at every byte, and in reads of a few odd sizes.
        StreamDecoder whole;
        whole.Feed(z.data(), z.size());
        ASSERT_EQ(whole.out, want) << "seed " << seed;
        for (size_t cut = 0; cut <= z.size(); ++cut) {
            StreamDecoder d;
            d.Feed(z.data(), cut, 4096);
            d.Feed(z.data() + cut, z.size() - cut, 4096);
            ASSERT_EQ(d.out, want) << "seed " << seed << " cut at " << cut;
        }
        for (size_t read : {1u, 3u, 7u, 8u, 9u, 13u, 64u, 1000u}) {
            StreamDecoder d;
            for (size_t at = 0; at < z.size(); at += read) d.Feed(z.data() + at, std::min(read, z.size() - at), 4096);
            ASSERT_EQ(d.out, want) << "seed " << seed << " reads of " << read;
            EXPECT_TRUE(d.pending.empty());
        }
    }
}

TEST(Huffman, EveryStartBitAndOutputSpaceMatchesThePlainDecoder) {
    // Whatever the bytes (noise decodes too: every bit string is a run of codes), the fast
    // decoder must stop where the plain one stops and report the same position.
    std::vector<uint8_t> noise(300);
    Lcg rng{99};
    for (uint8_t& b : noise) b = static_cast<uint8_t>(rng(256));
    std::vector<uint8_t> z;
    for (const auto& msg : MixedMessages(7, 30)) shardwire::HuffmanCompress(msg, z);
    for (const auto* stream : {&noise, &z}) {
        for (size_t len :
             {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{15}, size_t{16}, stream->size()}) {
            const std::vector<uint8_t> in(stream->begin(), stream->begin() + static_cast<std::ptrdiff_t>(len));
            for (int bit = 0; bit < 8; ++bit) {
                for (size_t space : {0u, 1u, 2u, 3u, 9u, 10u, 11u, 12u, 13u, 14u, 40u, 5000u}) {
                    std::vector<uint8_t> want;
                    const HuffmanDecodeResult w = ReferenceDecode(in, bit, space, want);
                    std::vector<uint8_t> got(space + 1, 0xEE);
                    const HuffmanDecodeResult r = HuffmanDecode(in.data(), in.size(), bit, got.data(), space);
                    ASSERT_EQ(r.produced, w.produced) << len << "/" << bit << "/" << space;
                    EXPECT_EQ(r.wholeBytes, w.wholeBytes) << len << "/" << bit << "/" << space;
                    EXPECT_EQ(r.bitPosition, w.bitPosition) << len << "/" << bit << "/" << space;
                    got.resize(r.produced);
                    EXPECT_EQ(got, want) << len << "/" << bit << "/" << space;
                }
            }
        }
    }
}

TEST(Huffman, LongReadsAgreeWithThePlainDecoder) {
    // Long reads are decoded from two places at once; the result must not show it. Streams:
    // many short messages, one long message (no message boundary in its second half), a
    // message boundary right in the middle of the read, and noise.
    std::vector<std::vector<uint8_t>> streams;
    {
        std::vector<uint8_t> z;
        for (const auto& msg : MixedMessages(11, 400)) shardwire::HuffmanCompress(msg, z);
        streams.push_back(z);
    }
    {
        std::vector<uint8_t> z, msg(6000);
        Lcg rng{5};
        for (uint8_t& b : msg) b = static_cast<uint8_t>(rng(256));
        shardwire::HuffmanCompress(msg, z);
        streams.push_back(z);
    }
    {
        std::vector<uint8_t> z, msg(1000, 0x41);
        shardwire::HuffmanCompress(msg, z);
        while (z.size() < 2048) z.push_back(0x34);  // messages of one zero byte each
        streams.push_back(z);
    }
    {
        std::vector<uint8_t> noise(9000);
        Lcg rng{77};
        for (uint8_t& b : noise) b = static_cast<uint8_t>(rng(256));
        streams.push_back(noise);
    }
    for (size_t s = 0; s < streams.size(); ++s) {
        for (size_t len : {size_t{1023}, size_t{1024}, size_t{1025}, size_t{2048}, size_t{4001}, streams[s].size()}) {
            if (len > streams[s].size()) continue;
            const std::vector<uint8_t> in(streams[s].begin(), streams[s].begin() + static_cast<std::ptrdiff_t>(len));
            for (int bit : {0, 3, 7}) {
                for (size_t space : {4 * len + 12, 4 * len + 13, 4 * len + 14, 4 * len + 100, 3 * len, len / 2}) {
                    std::vector<uint8_t> want;
                    const HuffmanDecodeResult w = ReferenceDecode(in, bit, space, want);
                    std::vector<uint8_t> got(space);
                    const HuffmanDecodeResult r = HuffmanDecode(in.data(), in.size(), bit, got.data(), space);
                    const std::string where = "stream " + std::to_string(s) + " length " + std::to_string(len) +
                                              " bit " + std::to_string(bit) + " space " + std::to_string(space);
                    ASSERT_EQ(r.produced, w.produced) << where;
                    EXPECT_EQ(r.wholeBytes, w.wholeBytes) << where;
                    EXPECT_EQ(r.bitPosition, w.bitPosition) << where;
                    got.resize(r.produced);
                    ASSERT_EQ(got, want) << where;
                }
            }
        }
    }
}

}  // namespace

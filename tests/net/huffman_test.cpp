#include <gtest/gtest.h>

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

}  // namespace

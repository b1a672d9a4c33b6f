// The bit unpacker at every width, the two bit readers at the end of their input, and the
// flag-and-pair code.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/codec_bits.h"

namespace qxcodec {
namespace {

// Packs values of `width` bits least significant bit first, one bit at a time.
std::vector<uint8_t> Pack(const std::vector<uint32_t>& values, int width) {
    std::vector<uint8_t> out((values.size() * static_cast<size_t>(width) + 7) / 8);
    size_t bit = 0;
    for (uint32_t v : values) {
        for (int b = 0; b < width; ++b, ++bit) {
            if ((v >> b) & 1u) out[bit / 8] = static_cast<uint8_t>(out[bit / 8] | 1u << (bit % 8));
        }
    }
    return out;
}

TEST(CodecBits, UnpackEveryWidthAndCount) {
    uint32_t r = 99;
    for (int width = 1; width <= kMaxUnpackWidth; ++width) {
        // Counts around the multiples of 4 and 8 and a long one, each with an exactly sized
        // input, so the last value ends at the last bit that is there.
        for (size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{5}, size_t{7}, size_t{8},
                             size_t{9}, size_t{15}, size_t{16}, size_t{17}, size_t{1000}}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " count " << count);
            std::vector<uint32_t> values(count);
            for (auto& v : values) {
                r = r * 214013 + 2531011;
                v = (r >> 8) & ((1u << width) - 1);
            }
            if (count > 0) values[count - 1] = (1u << width) - 1;  // all ones at the very end
            const auto packed = Pack(values, width);
            std::vector<uint32_t> out(count + 1, 0xDEADBEEF);
            ASSERT_TRUE(UnpackBits(packed, count, width, out));
            EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end() - 1), values);
            EXPECT_EQ(out.back(), 0xDEADBEEFu);
        }
    }
}

TEST(CodecBits, UnpackKnownBytes) {
    const std::vector<uint8_t> packed = {0xB4, 0x1F};
    std::vector<uint32_t> out(16);
    ASSERT_TRUE(UnpackBits(packed, 8, 1, out));
    EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + 8), (std::vector<uint32_t>{0, 0, 1, 0, 1, 1, 0, 1}));
    ASSERT_TRUE(UnpackBits(packed, 5, 3, out));
    // 0x1FB4 = 0001 1111 1011 0100: 100, 110, 110, 111, 001 from the bottom.
    EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + 5), (std::vector<uint32_t>{4, 6, 6, 7, 1}));
    ASSERT_TRUE(UnpackBits(packed, 1, 12, out));
    EXPECT_EQ(out[0], 0xFB4u);
}

TEST(CodecBits, UnpackRefusesBadArguments) {
    const std::vector<uint8_t> packed(3, 0xFF);
    std::vector<uint32_t> out(4, 7);
    struct Case {
        const char* name;
        size_t count;
        int width;
        size_t outSize;
    };
    const Case cases[] = {
        {"width 0", 1, 0, 4},         {"width 13", 1, 13, 4},        {"negative width", 1, -3, 4},
        {"input too short", 3, 9, 4}, {"output too short", 4, 2, 3}, {"huge count", SIZE_MAX, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(UnpackBits(packed, c.count, c.width, std::span<uint32_t>(out).first(c.outSize)));
        for (uint32_t v : out) EXPECT_EQ(v, 7u);
    }
    // Exactly enough bits: 2 values of 12 bits in 3 bytes.
    EXPECT_TRUE(UnpackBits(packed, 2, 12, out));
    EXPECT_EQ(out[1], 0xFFFu);
}

TEST(CodecBits, LsbReaderTakesLowBitsFirstAndFailsAtTheEnd) {
    const std::vector<uint8_t> bytes = {0xA5, 0x3C};
    LsbBitReader in;
    in.SetInput(bytes);
    EXPECT_EQ(in.Read(3), 5u);     // 101
    EXPECT_EQ(in.Read(8), 0x94u);  // 0xA5 >> 3 = 10100, then 100 from 0x3C
    EXPECT_EQ(in.Read(5), 0x07u);  // 0x3C >> 3 = 00111
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(in.Read(1), 0u);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(in.Read(0), 0u);
    EXPECT_TRUE(in.failed()) << "the flag stays set";
    in.SetInput(bytes);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(in.Read(16), 0x3CA5u);
    EXPECT_EQ(in.Read(25), 0u) << "more than 24 bits at once is refused";
    EXPECT_TRUE(in.failed());
}

TEST(CodecBits, MsbReaderTakesHighBitsFirstAndFailsAtTheEnd) {
    const std::vector<uint32_t> words = {0x80000001u, 0xF0000000u};
    MsbBitReader in;
    in.SetInput(words);
    EXPECT_EQ(in.Peek(4), 8u);
    EXPECT_EQ(in.Read(1), 1u);
    in.Skip(30);
    EXPECT_EQ(in.Read(5), 0x1Fu) << "across the word boundary";
    EXPECT_EQ(in.bitsLeft(), 28u);
    in.Skip(20);
    EXPECT_EQ(in.Peek(12), 0u) << "zeros past the end";
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(in.Read(9), 0u);
    EXPECT_TRUE(in.failed());
}

TEST(CodecBits, FlagAndPair) {
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        int flag;
        int first;
        int second;
        size_t bitsUsed;
    };
    const Case cases[] = {
        {"flag 0 takes one bit", {0x7FFFFFFFu}, 0, 0, 0, 1},
        // 1, skipped 1, 0111, 1000: +7 and -8.
        {"flag 1 with +7 and -8", {0xDE000000u}, 1, 7, -8, 10},
        // 1, skipped 0, 1111, 0001: -1 and +1.
        {"flag 1 with -1 and +1", {0xBC400000u}, 1, -1, 1, 10},
        {"no bits", {}, -1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MsbBitReader in;
        in.SetInput(c.words);
        int a = 99, b = 99;
        EXPECT_EQ(ReadFlagAndPair(in, a, b), c.flag);
        EXPECT_EQ(a, c.first);
        EXPECT_EQ(b, c.second);
        EXPECT_EQ(in.bitPosition(), c.bitsUsed);
    }
    // Nine bits from the end: the flag is there, the pair does not fit.
    const std::vector<uint32_t> ones = {0xFFFFFFFFu};
    MsbBitReader in;
    in.SetInput(ones);
    in.Skip(23);
    int a = 5, b = 5;
    EXPECT_EQ(ReadFlagAndPair(in, a, b), -1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

}  // namespace
}  // namespace qxcodec

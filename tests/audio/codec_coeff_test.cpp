// The coefficient decoders: the scan order, every code of both decoders on hand-written bit
// streams, and the streams they must refuse (runs past position 63, cut input, bad tables).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "audio/codec_coeff.h"

namespace qxcodec {
namespace {

// Writes bits least significant first into bytes.
class LsbWriter {
public:
    // Put(5, 3) appends the bits 1, 0, 1. A byte is added when its first bit is written, so the
    // unused high bits of the last byte are zeros that a reader sees as input.
    LsbWriter& Put(uint32_t v, int n) {
        for (int i = 0; i < n; ++i, ++bit_) {
            if (bit_ % 8 == 0) bytes.push_back(0);
            if ((v >> i) & 1u) bytes.back() = static_cast<uint8_t>(bytes.back() | 1u << (bit_ % 8));
        }
        return *this;
    }
    std::vector<uint8_t> bytes;

private:
    size_t bit_ = 0;
};

// Writes bits most significant first into 32-bit words.
class MsbWriter {
public:
    // `code` is a string of '0' and '1'.
    MsbWriter& Bits(const char* code) {
        for (const char* c = code; *c; ++c) One(*c == '1');
        return *this;
    }
    // Takes the high bit of the value first, so Put(5, 3) and Bits("101") write the same.
    MsbWriter& Put(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) One((v >> i) & 1u);
        return *this;
    }
    std::vector<uint32_t> words;

private:
    void One(bool b) {
        // Each word starts as zero, so a stream that stops inside a word is followed by zero bits
        // that count as input. Cases about cut input have to fill the word exactly.
        if (bit_ % 32 == 0) words.push_back(0);
        if (b) words.back() |= 1u << (31 - bit_ % 32);
        ++bit_;
    }
    size_t bit_ = 0;
};

DequantTable Factors() {
    DequantTable q{};
    // Each position has its own factor, 1 to 64, so a level scaled with another position's factor
    // gives a different number.
    for (size_t i = 0; i < 64; ++i) q[i] = static_cast<int32_t>(i) + 1;
    return q;
}

TEST(CodecCoefficients, ScanOrderIsTheReversedColumnWiseZigzag) {
    const std::vector<int> start(kScanOrder.begin(), kScanOrder.begin() + 8);
    EXPECT_EQ(start, (std::vector<int>{63, 55, 62, 61, 54, 47, 39, 46}));
    const std::vector<int> end(kScanOrder.end() - 6, kScanOrder.end());
    EXPECT_EQ(end, (std::vector<int>{16, 9, 2, 1, 8, 0}));
    // Once sorted, the order must read 0..63, which proves that each position occurs exactly once.
    auto sorted = kScanOrder;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(sorted[i], i);
}

// The block a decoder 1 case should give: DC level, then (scan entry, level) pairs.
CoefficientBlock Expect(int dc, std::initializer_list<std::pair<size_t, int>> levels) {
    // For the pair {0, 1}, scan entry 0 is position 63 with factor 64, so block[63] becomes 64.
    // Positions not listed stay 0, and since q[0] is 1 the DC value equals its level.
    const DequantTable q = Factors();
    CoefficientBlock b{};
    b[0] = dc * q[0];
    for (auto [entry, level] : levels) b[kScanOrder[entry]] = level * q[kScanOrder[entry]];
    return b;
}

struct Decoder1Case {
    const char* name;
    LsbWriter bits;
    CoefficientBlock expected;
};

// Zeros to the end of the block from scan entry `at`, by codes 4 (2N) and 0 (one).
LsbWriter& ZerosFrom(LsbWriter& w, size_t at) {
    // Entries 0..62 come before the DC. From `at` = 2 there are 61 left: 30 pairs take 60 and the
    // one-zero code takes the last. The pair count has five bits, hence at most 31 per code.
    size_t left = 63 - at;
    while (left >= 2) {
        const size_t n = std::min<size_t>(left / 2, 31);
        w.Put(4 | static_cast<uint32_t>(n) << 3, 8);
        left -= 2 * n;
    }
    if (left == 1) w.Put(0, 3);
    return w;
}

TEST(CodecCoefficients, Decoder1Codes) {
    std::vector<Decoder1Case> cases;
    {
        LsbWriter w;
        // 0xFE read as a signed byte is a DC level of -2; the three-bit codes 2 and 3 stand for +1
        // and -1.
        w.Put(0xFE, 8).Put(2, 3).Put(3, 3);
        cases.push_back({"DC and the one-bit levels", ZerosFrom(w, 2), Expect(-2, {{0, 1}, {1, -1}})});
    }
    {
        LsbWriter w;
        // One zero, two zeros, 1 + 2 * 0 zeros, then +1 at entry 4; 2 * 3 zeros, -1 at entry 11.
        w.Put(5, 8).Put(0, 3).Put(1, 3).Put(5, 8).Put(2, 3).Put(4 | 3 << 3, 8).Put(3, 3);
        cases.push_back({"runs of zeros", ZerosFrom(w, 12), Expect(5, {{4, 1}, {11, -1}})});
    }
    {
        LsbWriter w;
        // 1 + 2 * 5 zeros, then levels +5 (code 22), -3 (code 247), +31 and -31 in six bits.
        w.Put(0x7F, 8).Put(5 | 5 << 3, 8).Put(22, 8).Put(247, 8).Put(0x7F, 8).Put(0x86, 8);
        cases.push_back({"six-bit levels", ZerosFrom(w, 15), Expect(127, {{11, 5}, {12, -3}, {13, 31}, {14, -31}})});
    }
    {
        LsbWriter w;
        // Top six bits all ones: the next 8 bits are the level (+2, -128, -1).
        w.Put(0x80, 8).Put(0xFE, 8).Put(2, 8).Put(0xFF, 8).Put(0x80, 8).Put(0xFE, 8).Put(0xFF, 8);
        cases.push_back({"eight-bit levels", ZerosFrom(w, 3), Expect(-128, {{0, 2}, {1, -128}, {2, -1}})});
    }
    {
        LsbWriter w;
        w.Put(1, 8);
        // The levels fill all 63 entries, and the block ends there without an end code.
        for (int i = 0; i < 63; ++i) w.Put(i % 2 ? 3 : 2, 3);
        CoefficientBlock e = Expect(1, {});
        const DequantTable q = Factors();
        for (size_t i = 0; i < 63; ++i) e[kScanOrder[i]] = (i % 2 ? -1 : 1) * q[kScanOrder[i]];
        cases.push_back({"every position a level", w, e});
    }
    {
        LsbWriter w;
        // 62 + 1 zeros complete the block, so the level code after them must be left unread.
        w.Put(0, 8).Put(4 | 31 << 3, 8).Put(0, 3).Put(2, 3);
        cases.push_back({"62 zeros, one zero, nothing more", w, Expect(0, {})});
    }

    const DequantTable q = Factors();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        LsbBitReader in;
        in.SetInput(c.bits.bytes);
        CoefficientBlock block;
        // Filled with a value no case expects, so a position the decoder does not write shows up.
        block.fill(999);
        ASSERT_TRUE(DecodeCoefficients1(in, q, block));
        EXPECT_EQ(block, c.expected);
    }
}

TEST(CodecCoefficients, Decoder1RefusesRunsPastTheEndAndCutInput) {
    const DequantTable q = Factors();
    struct Case {
        const char* name;
        LsbWriter bits;
    };
    std::vector<Case> cases;
    cases.push_back({"no DC", LsbWriter().Put(1, 7)});
    cases.push_back({"nothing after the DC", LsbWriter().Put(1, 8)});
    {
        // Seven single zeros put the run code's tag at the very end of the input.
        LsbWriter w;
        w.Put(1, 8);
        for (int i = 0; i < 7; ++i) w.Put(0, 3);
        cases.push_back({"cut in a run code", w.Put(4, 3)});
    }
    cases.push_back({"cut in an escape level", LsbWriter().Put(1, 8).Put(0xFF, 8)});
    // 62 zeros are in place and the two-zero code would make 64, one more than the 63 entries. The
    // odd run below would make 62 + 1 + 2 = 65.
    cases.push_back({"zeros one past the end", LsbWriter().Put(1, 8).Put(4 | 31 << 3, 8).Put(1, 3)});
    cases.push_back({"odd run past the end", LsbWriter().Put(1, 8).Put(4 | 31 << 3, 8).Put(5 | 1 << 3, 8)});
    // The input ends on a byte boundary after 62 zeros, so no padding bits can stand in for the
    // missing entry.
    cases.push_back({"stops short of the last position", LsbWriter().Put(1, 8).Put(4 | 31 << 3, 8)});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        LsbBitReader in;
        in.SetInput(c.bits.bytes);
        CoefficientBlock block;
        EXPECT_FALSE(DecodeCoefficients1(in, q, block));
    }
}

// Codes: 10 end of block; 11 run 0 level 1; 011 run 1 level 1; 010 run 0 level 2;
// 0011 escape; 0010 run 0 level 3; 0001 run 5 level 4; 0000 run 62 level 1.
std::vector<RunLevelEntry> SmallTable() {
    // One entry for each value of the next four input bits, however long the code at their start
    // is.
    std::vector<RunLevelEntry> t(16);
    auto set = [&](const char* code, RunLevelEntry e) {
        uint32_t prefix = 0;
        int len = 0;
        for (const char* c = code; *c; ++c, ++len) prefix = prefix << 1 | (*c == '1');
        e.codeLength = static_cast<uint8_t>(len);
        // A code shorter than four bits fills each entry that begins with it: "10" takes entries
        // 8..11 and "011" takes 6 and 7. codeLength says how many of the four bits belong to the
        // code.
        for (uint32_t i = prefix << (4 - len); i < (prefix + 1) << (4 - len); ++i) t[i] = e;
    };
    set("10", {kRunEndOfBlock, 0, 0, 0});
    set("11", {0, 1, 0, 0});
    set("011", {1, 1, 0, 0});
    set("010", {0, 2, 0, 0});
    set("0011", {kRunEscape, 0, 0, 0});
    set("0010", {0, 3, 0, 0});
    set("0001", {5, 4, 0, 0});
    set("0000", {62, 1, 0, 0});
    return t;
}

// The block position of zigzag position k.
size_t Zig(size_t k) { return kScanOrder[63 - k]; }

struct Decoder2Case {
    const char* name;
    MsbWriter bits;
    std::vector<std::pair<size_t, int>> levels;  // zigzag position, level
};

TEST(CodecCoefficients, Decoder2Codes) {
    const auto entries = SmallTable();
    const RunLevelTable table{entries, 4};
    const DequantTable q = Factors();
    std::vector<Decoder2Case> cases;
    cases.push_back({"end of block at once", MsbWriter().Bits("10"), {}});
    // Positions start at 1, a run skips that many of them, and a sign bit follows each table code.
    // So 110 puts +1 at 1, 0111 skips one and puts -1 at 3, and 00010 skips five and puts +4 at 9.
    cases.push_back({"runs and signs",
                     MsbWriter().Bits("110"
                                      "0111"
                                      "00010"
                                      "0101"
                                      "00100"
                                      "10"),
                     {{1, 1}, {3, -1}, {9, 4}, {10, -2}, {11, 3}}});
    // An escape carries a six-bit run and a signed level byte, with no sign bit after it. A level
    // byte of 0 makes the next byte the level, as for 200; 0x80 makes it the next byte less 256,
    // as in 56 - 256 = -200.
    cases.push_back({"escape levels",
                     MsbWriter()
                         .Bits("0011")
                         .Put(0, 6)
                         .Put(5, 8)  // +5 at 1
                         .Bits("0011")
                         .Put(2, 6)
                         .Put(0xF0, 8)  // -16 at 4
                         .Bits("0011")
                         .Put(0, 6)
                         .Put(0, 8)
                         .Put(200, 8)  // +200 at 5
                         .Bits("0011")
                         .Put(0, 6)
                         .Put(0x80, 8)
                         .Put(56, 8)  // -200 at 6
                         .Bits("0011")
                         .Put(0, 6)
                         .Put(0x81, 8)  // -127 at 7
                         .Bits("0011")
                         .Put(0, 6)
                         .Put(0x7F, 8)  // +127 at 8
                         .Bits("10"),
                     {{1, 5}, {4, -16}, {5, 200}, {6, -200}, {7, -127}, {8, 127}}});
    // A run of 62 starting at position 1 leads to 63, the highest there is.
    cases.push_back({"the last position reached exactly",
                     MsbWriter().Bits("00000"
                                      "10"),
                     {{63, 1}}});
    cases.push_back({"escape run to the last position",
                     MsbWriter()
                         .Bits("11"
                               "0")
                         .Bits("0011")
                         .Put(61, 6)
                         .Put(9, 8)
                         .Bits("10"),
                     {{1, 1}, {63, 9}}});
    // Ten three-bit levels and the end code fill the 32 bits exactly. The table index takes four
    // bits where only two are left, so the decoder must look past the end and still accept the
    // code.
    cases.push_back({"end of block in the last bits of the input",
                     MsbWriter().Bits("110110110110110110110110110110"
                                      "10"),
                     {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}});

    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        MsbBitReader in;
        in.SetInput(c.bits.words);
        CoefficientBlock block;
        block.fill(999);
        // The DC level is passed in here, whereas decoder 1 reads it from the stream.
        ASSERT_TRUE(DecodeCoefficients2(in, -3, q, table, block));
        CoefficientBlock expected{};
        expected[0] = -3 * q[0];
        for (auto [k, level] : c.levels) expected[Zig(k)] = level * q[Zig(k)];
        EXPECT_EQ(block, expected);
    }
}

TEST(CodecCoefficients, Decoder2RefusesBadStreamsAndTables) {
    const auto entries = SmallTable();
    const DequantTable q = Factors();
    struct Case {
        const char* name;
        MsbWriter bits;
        std::vector<RunLevelEntry> table;
        int indexBits;
    };
    auto bad = entries;
    bad[0].codeLength = 0;  // code 0000 would take no bits and never end
    auto tooLong = entries;
    // The index shows only four bits, so an entry claiming a five-bit code cannot be right.
    tooLong[0].codeLength = 5;
    std::vector<Case> cases;
    // After the level at position 1 the padding reads as code 0000, whose run of 62 would lead to
    // position 64.
    cases.push_back({"no end of block", MsbWriter().Bits("110"), entries, 4});
    cases.push_back({"no input", MsbWriter(), entries, 4});
    // The final "11" ends at bit 32, so no padding can supply its sign.
    cases.push_back({"cut sign",
                     MsbWriter().Bits("110110110110110110110110110110"
                                      "11"),
                     entries, 4});
    // 18 + 4 + 6 + 4 bits fill the word, which leaves only half of the eight-bit level.
    cases.push_back({"cut escape",
                     MsbWriter()
                         .Bits("110110110110110110"
                               "0011")
                         .Put(0, 6)
                         .Put(0, 4),
                     entries, 4});
    // The first code already fills position 63, so the next level would go to 64.
    cases.push_back({"a level after the last position",
                     MsbWriter().Bits("00000"
                                      "110"
                                      "10"),
                     entries, 4});
    cases.push_back(
        {"escape run past the last position", MsbWriter().Bits("0011").Put(63, 6).Put(1, 8).Bits("10"), entries, 4});
    cases.push_back({"table run past the last position",
                     MsbWriter().Bits("110"
                                      "00000"
                                      "10"),
                     entries, 4});
    cases.push_back({"code of no bits", MsbWriter().Bits("0000"), bad, 4});
    cases.push_back({"code longer than the index", MsbWriter().Bits("0000"), tooLong, 4});
    // 15 entries, while a four-bit index can select 16.
    cases.push_back(
        {"table too small", MsbWriter().Bits("10"), std::vector<RunLevelEntry>(entries.begin(), entries.end() - 1), 4});
    cases.push_back({"index of no bits", MsbWriter().Bits("10"), entries, 0});
    cases.push_back({"index too wide", MsbWriter().Bits("10"), entries, 17});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        MsbBitReader in;
        in.SetInput(c.bits.words);
        CoefficientBlock block;
        EXPECT_FALSE(DecodeCoefficients2(in, 1, q, RunLevelTable{c.table, c.indexBits}, block));
    }
}

TEST(CodecCoefficients, HugeFactorsSaturate) {
    DequantTable q;
    q.fill(std::numeric_limits<int32_t>::max());
    const auto entries = SmallTable();
    MsbWriter w;
    // The byte 0x80 followed by 0 gives 0 - 256, the lowest level an escape can carry.
    w.Bits("0011").Put(0, 6).Put(0x80, 8).Put(0, 8).Bits("10");  // level -256
    MsbBitReader in;
    in.SetInput(w.words);
    CoefficientBlock block;
    ASSERT_TRUE(DecodeCoefficients2(in, 1000, q, RunLevelTable{entries, 4}, block));
    // 1000 and -256 times the largest int32_t do not fit in 32 bits, so the results must stop at
    // the two ends of the range instead of wrapping.
    EXPECT_EQ(block[0], std::numeric_limits<int32_t>::max());
    EXPECT_EQ(block[Zig(1)], std::numeric_limits<int32_t>::min());
}

}  // namespace
}  // namespace qxcodec

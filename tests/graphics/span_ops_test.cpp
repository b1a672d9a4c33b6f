/*
 * Runs the span routines, which write a run of 16-bit pixels from a source to a destination, and
 * compares the results with worked values or with one-pixel formulas. The hue record, dither
 * phase, censor colour and blend table are not arguments but shared state, so a test sets them
 * before the call. Several tests set that state back at their end, because it would otherwise
 * carry into the next test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/span_ops.h"
#include "graphics_test_support.h"

namespace {

using qxtest::TestHues;

struct BlendCase {
    const char* name;
    SpanOp op;
    uint16_t src;
    uint16_t dst;
    uint16_t expected;
};

// White over black shows the rounding: 0x3def is 15 in each channel, 0x1ce7 is 7, and 0x5ad7 is
// 22, 22, 23. 22 is 15 + 7, the half and the quarter each rounded down, and the extra 1 in blue is
// the low bit that black over black also yields.
TEST(SpanBlend, ConstantsOfWhiteOverBlack) {
    const BlendCase cases[] = {
        {"75", &SpanBlend75, 0x7fff, 0, 0x5ad7},
        {"25", &SpanBlend25, 0x7fff, 0, 0x1ce7},
        {"half", &SpanBlendHalf, 0x7fff, 0, 0x3def},
        {"75 of black over black keeps the low bit", &SpanBlend75, 0, 0, 1},
        {"half leaves a zero source alone", &SpanBlendHalf, 0, 0x1234, 0x1234},
        {"75 transparent leaves a zero source alone", &SpanBlend75Transparent, 0, 0x1234, 0x1234},
    };
    for (const auto& c : cases) {
        // The routine writes over its destination, so it gets a copy and the case stays const.
        uint16_t d = c.dst;
        c.op(&d, &c.src, 1);
        EXPECT_EQ(d, c.expected) << c.name;
    }
}

TEST(SpanCopy, CountOfZeroOrLessWritesNothing) {
    uint16_t src[2] = {5, 6}, dst[2] = {0, 0};
    // The count is signed: a routine that took -3 as unsigned would run far past these two pixels.
    for (SpanOp op : {&SpanCopy, &SpanCopyTransparent, &SpanHue, &SpanBlend75, &SpanCensorBlood}) {
        op(dst, src, 0);
        op(dst, src, -3);
    }
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[1], 0);
}

// From phase 0 the first call writes pixels 1 and 3 and the second pixels 0 and 2, so two calls
// together cover the run.
TEST(SpanCopyDither, PhaseFlipsOncePerCall) {
    DitherPhase = 0;
    const uint16_t src[4] = {1, 2, 3, 4};
    uint16_t first[4] = {}, second[4] = {};
    SpanCopyDither(first, src, 4);
    SpanCopyDither(second, src, 4);
    EXPECT_EQ(std::vector<uint16_t>(first, first + 4), (std::vector<uint16_t>{0, 2, 0, 4}));
    EXPECT_EQ(std::vector<uint16_t>(second, second + 4), (std::vector<uint16_t>{1, 0, 3, 0}));
}

TEST(SpanCopyDither, SkipsTransparentPixelsAndOddCounts) {
    DitherPhase = 1;  // next call starts at pixel 0
    // The call visits pixels 0, 2 and 4. Pixel 0 has a zero source and keeps its 5, the 9s are on
    // skipped places, and pixel 4 shows that the last pixel of an odd run is reached.
    const uint16_t src[5] = {0, 9, 7, 9, 8};
    uint16_t dst[5] = {5, 5, 5, 5, 5};
    SpanCopyDither(dst, src, 5);
    EXPECT_EQ(std::vector<uint16_t>(dst, dst + 5), (std::vector<uint16_t>{5, 5, 7, 5, 8}));
}

TEST(SpanHue, RampEntryByRedChannel) {
    TestHues hues;
    SpanHueIndex = 42;
    // Only red is set, so reading another channel would pick entry 0 instead of 17.
    const uint16_t src[2] = {static_cast<uint16_t>(17 << 10), 0};
    uint16_t dst[2] = {};
    SpanHue(dst, src, 2);
    EXPECT_EQ(dst[0], TestHues::Colour(42, 17));
    EXPECT_EQ(dst[1], TestHues::Colour(42, 0)) << "SpanHue hues a zero pixel too";
}

TEST(SpanHue, IndexOutsideTheTableUsesRecordZero) {
    TestHues hues;
    const uint16_t src = 5 << 10;
    // 3000 is the first index past the end. 1 << 30 would overflow 32 bits if it were multiplied
    // by a record's size before the range check.
    for (int32_t index : {3000, 3001, 1 << 30, -1, -3000}) {
        SpanHueIndex = index;
        for (SpanOp op : {&SpanHue, &SpanHueTransparent, &SpanPartialHue, &SpanHueByGreen}) {
            uint16_t d = 0;
            // Each routine gets a pixel whose deciding channel is 5: green alone for
            // SpanHueByGreen, grey for SpanPartialHue, which would copy another colour unchanged,
            // and red alone for the other two.
            uint16_t s = op == &SpanHueByGreen ? uint16_t(5 << 5) : uint16_t(5 << 10 | 5 << 5 | 5);
            if (op == &SpanHue || op == &SpanHueTransparent) s = src;
            op(&d, &s, 1);
            EXPECT_EQ(d, TestHues::Colour(0, 5)) << "index " << index;
        }
    }
    SpanHueIndex = 0;
}

TEST(SpanHue, PixelWithBitFifteenStaysInsideTheRamp) {
    TestHues hues;
    SpanHueIndex = 7;
    const uint16_t src = 0xffff;  // red reads as 63 without masking
    uint16_t d = 0;
    SpanHue(&d, &src, 1);
    EXPECT_EQ(d, TestHues::Colour(7, 31));
}

TEST(SpanPartialHue, HuesOnlyGreyPixels) {
    TestHues hues;
    SpanHueIndex = 3;
    // The first pixel misses grey by one step of blue (10, 10, 11) and must be copied as it is.
    const uint16_t src[3] = {10 << 10 | 10 << 5 | 11, 10 << 10 | 10 << 5 | 10, 0};
    uint16_t dst[3] = {};
    SpanPartialHue(dst, src, 3);
    EXPECT_EQ(dst[0], src[0]);
    EXPECT_EQ(dst[1], TestHues::Colour(3, 10));
    EXPECT_EQ(dst[2], TestHues::Colour(3, 0)) << "0 counts as grey";
    uint16_t keep[3] = {77, 77, 77};
    SpanPartialHueTransparent(keep, src, 3);
    EXPECT_EQ(keep[2], 77);
}

uint16_t Hue123(uint16_t p, int shift) { return TestHues::Colour(123, (p >> shift) & 31); }
// The left side holds red and green, the right side green and blue, so they are equal only when
// all three channels match: for 10, 10, 10 both are 330. A set bit 15 makes the left side at least
// 1024, so such a pixel never counts as grey.
bool IsGreyPixel(uint16_t p) { return (p >> 5) == (p & 0x3ff); }

// The blends and hues run several pixels at a time: every run length around the lane widths,
// at every offset, writes what the one-pixel formulas give, and nothing past the run.
TEST(SpanOps, RunsOfEveryLengthMatchTheOnePixelFormulas) {
    TestHues hues;
    SpanHueIndex = 123;
    struct Case {
        const char* name;
        SpanOp op;
        uint16_t (*one)(uint16_t d, uint16_t s);
    };
    const Case cases[] = {
        {"blend 75", &SpanBlend75, [](uint16_t d, uint16_t s) { return Blend75(d, s); }},
        {"blend 25", &SpanBlend25, [](uint16_t d, uint16_t s) { return Blend25(d, s); }},
        {"hue", &SpanHue, [](uint16_t, uint16_t s) { return Hue123(s, 10); }},
        {"hue by green", &SpanHueByGreen, [](uint16_t, uint16_t s) { return Hue123(s, 5); }},
        {"partial hue", &SpanPartialHue, [](uint16_t, uint16_t s) { return IsGreyPixel(s) ? Hue123(s, 10) : s; }},
    };
    uint32_t seed = 99;
    // The fixed seed gives the same pixels on every run. Callers take the upper 16 bits, since the
    // low bits of such a generator repeat after a short period.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (const Case& c : cases)
        for (int32_t count = 0; count <= 70; ++count) {
            std::vector<uint16_t> src(80), dst(80), want(80);
            // Multiplying a 5-bit value by 0x421 copies it into all three channels; bit 15 is
            // kept, so some of these pixels look grey but fail the grey test.
            for (size_t i = 0; i < src.size(); ++i) {
                src[i] = uint16_t(next() >> 16);
                // Some grey pixels, so the partial hue meets both kinds.
                if (i % 3 == 0) src[i] = uint16_t((src[i] & 31) * 0x421 | (src[i] & 0x8000));
                // Both start equal, so a pixel written outside the run shows up as a difference.
                dst[i] = want[i] = uint16_t(next() >> 16);
            }
            // The start moves through offsets 0 to 4. The furthest run ends at pixel 73 (4 + 69),
            // which leaves at least 7 of the 80 pixels as a guard.
            const int32_t at = count % 5;
            for (int32_t i = 0; i < count; ++i) want[at + i] = c.one(dst[at + i], src[at + i]);
            c.op(dst.data() + at, src.data() + at, count);
            EXPECT_EQ(dst, want) << c.name << " count " << count;
            // In place (a run drawn over its own pixels): every pixel is the formula of its
            // own former value, however the run is cut into groups.
            std::vector<uint16_t> same = src, wantSame = src;
            for (int32_t i = 0; i < count; ++i) wantSame[at + i] = c.one(src[at + i], src[at + i]);
            c.op(same.data() + at, same.data() + at, count);
            EXPECT_EQ(same, wantSame) << c.name << " in place, count " << count;
        }
    SpanHueIndex = 0;
}

TEST(SpanCensorBlood, TintsRedPixelsWithTheCensorColour) {
    CensoredBloodColor = 0x3e0;
    // Red 31 gives the full green 31. The grey pixel passes unchanged. Red 15 gives 31 * 16 / 32 =
    // 15, and that pixel's own green and blue are lost.
    const uint16_t src[3] = {0x7c00, 0x4210, static_cast<uint16_t>(15 << 10 | 2 << 5 | 3)};
    uint16_t dst[3] = {};
    SpanCensorBlood(dst, src, 3);
    EXPECT_EQ(dst[0], 0x03e0);
    EXPECT_EQ(dst[1], 0x4210);
    EXPECT_EQ(dst[2], (31 * 16 / 32) << 5) << "green scaled by (red + 1) / 32";
    CensoredBloodColor = 0x7fff;
    SpanCensorBlood(dst, src, 1);
    EXPECT_EQ(dst[0], 0x7fff) << "the colour is read at every pixel";
    CensoredBloodColor = 0x3e0;
}

TEST(BlendTables, ChannelFormulas) {
    struct Case {
        BlendMode mode;
        int d, s, expected;
    };
    // Mode 1 is d * s / 32, so 16 and 16 give 8. Mode 2 adds and stops at 31. Modes 6 and 7
    // subtract in opposite directions and stop at 0. Mode 0x12 gives the same result as mode 2.
    const Case cases[] = {
        {0, 31, 31, 0},  {1, 16, 16, 8},   {2, 20, 20, 31},    {3, 4, 4, 8}, {4, 10, 20, 21},
        {5, 10, 20, 13}, {6, 5, 9, 0},     {6, 9, 5, 4},       {7, 5, 9, 4}, {7, 9, 5, 0},
        {8, 16, 16, 8},  {15, 31, 31, 30}, {0x12, 20, 20, 31},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlendTableEntry(c.mode, c.d, c.s), c.expected) << "mode " << c.mode << " d " << c.d << " s " << c.s;
    EXPECT_TRUE(IsOpaqueBlendMode(0x10));
    EXPECT_FALSE(IsOpaqueBlendMode(0x11));
}

TEST(BlendTables, SpanBlendTableUsesTheSelectedTable) {
    SelectBlendTable(2);  // additive
    const uint16_t src = 10 << 10 | 1 << 5 | 30;
    // Red and blue both sum to 35 and stop at 31, while green is 2 + 1 = 3: no channel carries
    // into its neighbour.
    uint16_t d = 25 << 10 | 2 << 5 | 5;
    SpanBlendTable(&d, &src, 1);
    EXPECT_EQ(d, 31 << 10 | 3 << 5 | 31);
    SelectBlendTable(9);  // as 1: multiply
    // Multiplying by white is not neutral: 16 * 31 / 32 rounds down to 15.
    d = 16 << 10 | 16 << 5 | 16;
    const uint16_t white = 0x7fff;
    SpanBlendTable(&d, &white, 1);
    EXPECT_EQ(d, 15 << 10 | 15 << 5 | 15);
}

}  // namespace

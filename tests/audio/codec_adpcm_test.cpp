// The ADPCM decoders on hand-made codes, with small tables whose results can be worked out by
// hand, and the hostile cases (short buffers, a bad step state).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/codec_adpcm.h"

namespace qxcodec {
namespace {

// delta = (step + 1) * signed code (codes 8..15 are -0..-7), adjustment = low bits - 2.
AdpcmTables SimpleTables() {
    // Rows are steps and columns are codes: step 2 with code 0xA gives 3 * -2 = -6. Code 8 is
    // minus zero and moves nothing.
    AdpcmTables t;
    for (int s = 0; s < kAdpcmSteps; ++s) {
        for (int c = 0; c < 16; ++c) {
            const int mag = c & 7;
            t.delta[static_cast<size_t>(s)][static_cast<size_t>(c)] = (s + 1) * (c & 8 ? -mag : mag);
        }
    }
    // Has entries for the low three bits only, so the sign plays no part: codes 2 and 0xA keep the
    // step, 7 and 0xF add 5.
    for (int c = 0; c < 8; ++c) t.stepAdjust[static_cast<size_t>(c)] = c - 2;
    return t;
}

// A geometric step table and the usual nibble layout (sign bit, three magnitude bits), as an
// encoder would pair with it.
AdpcmTables GeometricTables() {
    AdpcmTables t;
    for (int s = 0; s < kAdpcmSteps; ++s) {
        // Each step is about a tenth larger than the one before, from 7 at step 0 to about 30700
        // at step 88.
        const int step = static_cast<int>(std::lround(7.0 * std::pow(1.1, s)));
        for (int c = 0; c < 16; ++c) {
            // Equals (magnitude + 1/2) * step / 4, cut to a whole number: with a step of 7, code 7
            // gives 15 * 7 / 8 = 13 and code 0 gives 0.
            const int mag = ((2 * (c & 7) + 1) * step) / 8;
            t.delta[static_cast<size_t>(s)][static_cast<size_t>(c)] = c & 8 ? -mag : mag;
        }
    }
    t.stepAdjust = {-1, -1, -1, -1, 2, 4, 6, 8};
    return t;
}

// `start` counts nibbles, not bytes, and `count` is the number of samples, one per nibble.
// `before` and `after` are the channel state around the call.
struct MonoCase {
    const char* name;
    std::vector<uint8_t> codes;
    size_t start;
    size_t count;
    AdpcmChannel before;
    std::vector<int16_t> samples;
    AdpcmChannel after;
};

// From step 86 the first code 7 adds 7 * 87 = 609; 86 + 5 is held at 88, so the second adds 7 * 89
// = 623. In the predictor cases step 50 moves by 7 * 51 = 357, so 32760 would become 33117 and is
// held at 32767.
TEST(CodecAdpcm, MonoHandWorkedCodes) {
    const AdpcmTables t = SimpleTables();
    const MonoCase cases[] = {
        // 0x3: +3*(0+1) -> 3, step 0+1 = 1; 0x2: +2*2 -> 7, step 1; 0xA: -2*2 -> 3, step 1.
        {"high nibble first", {0x32, 0xA0}, 0, 3, {0, 0}, {3, 7, 3}, {3, 1}},
        // From nibble 1: 0x2 then 0xA.
        {"odd start nibble", {0x32, 0xA0}, 1, 2, {0, 0}, {2, 0}, {0, 0}},
        // Code 0 lowers the step (adjust -2) but never below 0.
        {"step held at 0", {0x00}, 0, 2, {100, 1}, {100, 100}, {100, 0}},
        // Code 7 raises it by 5 per code, up to 88 at most.
        {"step held at 88", {0x77}, 0, 2, {0, 86}, {7 * 87, 7 * 87 + 7 * 89}, {7 * 87 + 7 * 89, 88}},
        {"predictor held at 32767", {0x77}, 0, 1, {32760, 50}, {32767}, {32767, 55}},
        {"predictor held at -32768", {0xFF}, 0, 1, {-32760, 50}, {-32768}, {-32768, 55}},
        {"nothing to do", {}, 0, 0, {5, 5}, {}, {5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdpcmChannel st = c.before;
        // One sample more than asked for, holding a marker, so a write past `count` shows and
        // out.back() exists even when `count` is 0.
        std::vector<int16_t> out(c.count + 1, 12345);
        ASSERT_TRUE(DecodeAdpcmMono(c.codes, c.start, c.count, st, t, out));
        EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.count)), c.samples);
        EXPECT_EQ(out.back(), 12345) << "wrote past count";
        EXPECT_EQ(st.predictor, c.after.predictor);
        EXPECT_EQ(st.step, c.after.step);
    }
}

// A refused call must leave no trace: the channel state and the whole output keep their values in
// each case.
TEST(CodecAdpcm, MonoRefusesHostileInputUntouched) {
    const AdpcmTables t = SimpleTables();
    const std::vector<uint8_t> codes = {0x12, 0x34};
    struct Case {
        const char* name;
        size_t start;
        size_t count;
        size_t outSize;
        AdpcmChannel state;
    };
    // Two bytes hold four nibbles, so 4 samples from nibble 1 need a fifth, and a start of 5 is
    // refused even for no samples. The huge count would wrap to 0 in a check that adds one to
    // round up to whole bytes.
    const Case cases[] = {
        {"codes run out", 1, 4, 8, {0, 0}},
        {"start past the end", 5, 0, 8, {0, 0}},
        {"huge count", 0, static_cast<size_t>(-1), 8, {0, 0}},
        {"output too short", 0, 4, 3, {0, 0}},
        {"step below 0", 0, 1, 8, {0, -1}},
        {"step above 88", 0, 1, 8, {0, 89}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdpcmChannel st = c.state;
        std::vector<int16_t> out(c.outSize, 777);
        EXPECT_FALSE(DecodeAdpcmMono(codes, c.start, c.count, st, t, out));
        EXPECT_EQ(st.predictor, c.state.predictor);
        EXPECT_EQ(st.step, c.state.step);
        for (int16_t s : out) EXPECT_EQ(s, 777);
    }
}

TEST(CodecAdpcm, StereoSplitsEachByteIntoLeftAndRight) {
    const AdpcmTables t = SimpleTables();
    // Left codes 3, 2; right codes 0xA, 1.
    const std::vector<uint8_t> codes = {0x3A, 0x21};
    AdpcmChannel left{0, 0};
    AdpcmChannel right{10, 2};
    std::vector<int16_t> out(4);
    // The count is in frames: each takes one byte, left code in the high nibble, and gives two
    // output samples.
    ASSERT_TRUE(DecodeAdpcmStereo(codes, 2, left, right, t, out));
    // Left: +3 -> 3 (step 1), +2*2 -> 7 (step 1). Right: -2*3 -> 4 (step 2), +1*3 -> 7 (step 1).
    EXPECT_EQ(out, (std::vector<int16_t>{3, 4, 7, 7}));
    EXPECT_EQ(left.predictor, 7);
    EXPECT_EQ(left.step, 1);
    EXPECT_EQ(right.predictor, 7);
    EXPECT_EQ(right.step, 1);
}

TEST(CodecAdpcm, StereoChannelsMatchMonoDecodingOfTheirNibbles) {
    const AdpcmTables t = GeometricTables();
    std::vector<uint8_t> stereo(300);
    uint32_t r = 12345;
    for (auto& b : stereo) {
        r = r * 214013 + 2531011;
        b = static_cast<uint8_t>(r >> 16);
    }
    // The high nibbles alone make a mono stream of the left codes, the low nibbles the right.
    std::vector<uint8_t> leftCodes(stereo.size() / 2), rightCodes(stereo.size() / 2);
    for (size_t i = 0; i < stereo.size(); ++i) {
        const auto hi = static_cast<uint8_t>(stereo[i] >> 4);
        const auto lo = static_cast<uint8_t>(stereo[i] & 15);
        // Mono decoding reads the high nibble first, so even frames go there and odd ones in the
        // low nibble: stereo bytes 0x3A, 0x21 become left 0x32 and right 0xA1.
        leftCodes[i / 2] = static_cast<uint8_t>(leftCodes[i / 2] | (i % 2 ? hi : hi << 4));
        rightCodes[i / 2] = static_cast<uint8_t>(rightCodes[i / 2] | (i % 2 ? lo : lo << 4));
    }
    // lm and rm copy the starting states before the stereo decoder moves l and r2 on.
    AdpcmChannel l{-200, 10}, r2{300, 40}, lm = l, rm = r2;
    std::vector<int16_t> both(stereo.size() * 2), left(stereo.size()), right(stereo.size());
    ASSERT_TRUE(DecodeAdpcmStereo(stereo, stereo.size(), l, r2, t, both));
    ASSERT_TRUE(DecodeAdpcmMono(leftCodes, 0, stereo.size(), lm, t, left));
    ASSERT_TRUE(DecodeAdpcmMono(rightCodes, 0, stereo.size(), rm, t, right));
    for (size_t i = 0; i < stereo.size(); ++i) {
        ASSERT_EQ(both[2 * i], left[i]) << i;
        ASSERT_EQ(both[2 * i + 1], right[i]) << i;
    }
    EXPECT_EQ(l.predictor, lm.predictor);
    EXPECT_EQ(r2.step, rm.step);
}

TEST(CodecAdpcm, DecodingInPiecesCarriesTheState) {
    const AdpcmTables t = GeometricTables();
    const std::vector<uint8_t> codes = {0x7F, 0x08, 0x31, 0xC4, 0x59, 0xE2};
    AdpcmChannel whole{0, 20};
    std::vector<int16_t> all(12);
    ASSERT_TRUE(DecodeAdpcmMono(codes, 0, 12, whole, t, all));
    AdpcmChannel piece{0, 20};
    std::vector<int16_t> first(5), rest(7);
    ASSERT_TRUE(DecodeAdpcmMono(codes, 0, 5, piece, t, first));
    // Resumes at nibble 5, the low half of the third byte, so the split falls inside a byte. The
    // state in `piece` is all that links the two calls.
    ASSERT_TRUE(DecodeAdpcmMono(codes, 5, 7, piece, t, rest));
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(first, all);
    EXPECT_EQ(piece.predictor, whole.predictor);
    EXPECT_EQ(piece.step, whole.step);
}

TEST(CodecAdpcm, StereoRefusesHostileInputUntouched) {
    const AdpcmTables t = SimpleTables();
    const std::vector<uint8_t> codes = {0x12, 0x34};
    std::vector<int16_t> out(4, 777);
    AdpcmChannel l{1, 1}, r{2, 2};
    EXPECT_FALSE(DecodeAdpcmStereo(codes, 3, l, r, t, out));
    std::vector<int16_t> shortOut(3, 777);
    EXPECT_FALSE(DecodeAdpcmStereo(codes, 2, l, r, t, shortOut));
    // Only the right state is out of range, yet the left one must stay untouched too, so the left
    // channel may not be decoded before both are checked.
    AdpcmChannel bad{0, 200};
    EXPECT_FALSE(DecodeAdpcmStereo(codes, 1, l, bad, t, out));
    EXPECT_EQ(l.predictor, 1);
    EXPECT_EQ(r.predictor, 2);
    for (int16_t s : out) EXPECT_EQ(s, 777);
    for (int16_t s : shortOut) EXPECT_EQ(s, 777);
}

// Extreme table values cannot overflow the arithmetic: the predictor stays clamped.
TEST(CodecAdpcm, ExtremeTableValuesStayInRange) {
    AdpcmTables t;
    for (auto& row : t.delta) row.fill(INT32_MAX);
    // Predictor plus delta would not fit in 32 bits, and 88 plus INT32_MIN is far below zero, so
    // the sample must be held at 32767 and the step at 0.
    t.stepAdjust.fill(INT32_MIN);
    AdpcmChannel st{INT32_MAX, 88};
    std::vector<int16_t> out(2);
    ASSERT_TRUE(DecodeAdpcmMono(std::vector<uint8_t>{0x12}, 0, 2, st, t, out));
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(st.step, 0);
}

}  // namespace
}  // namespace qxcodec

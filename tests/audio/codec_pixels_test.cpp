// The 4x4 block copier (displaced blocks, codebook blocks, the frame layout, hostile indices
// and offsets), the colour conversion of a row and the pixel doubler.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/codec_pixels.h"

namespace qxcodec {
namespace {

using Bytes = std::vector<uint8_t>;

// Two block rows of two blocks in frames 12 bytes wide; 4 spare bytes at the end of each row.
constexpr int kPitch = 12;

// The values are chosen so that a byte tells where it came from. The previous frame counts 0 to
// 95, the three 16-byte codebook entries hold 150 to 197, and the destination starts as 0xEE
// (238), which neither source contains. A byte still at 0xEE was therefore not written.
struct Frames {
    Bytes previous = Bytes(kPitch * 8);
    Bytes destination = Bytes(kPitch * 8, 0xEE);
    Bytes codebook;
    Frames() {
        for (size_t i = 0; i < previous.size(); ++i) previous[i] = static_cast<uint8_t>(i);
        for (int e = 0; e < 3; ++e) {
            for (int j = 0; j < 16; ++j) codebook.push_back(static_cast<uint8_t>(150 + e * 16 + j));
        }
    }
    // The tests read results back from destination, so the job has to write into this fixture's
    // buffer. A test that wants short frames resizes them before calling this, and changes the
    // pitch or row counts on the returned job.
    BlockCopy Job(const Bytes& indices, const std::vector<int32_t>& offsets, int base) {
        BlockCopy j;
        j.indices = indices;
        j.destination = destination;
        j.previous = previous;
        j.offsets = offsets;
        j.codebook = codebook;
        j.codebookBase = base;
        j.pitch = kPitch;
        j.blocksPerRow = 2;
        j.blockRows = 2;
        return j;
    }
};

// What the block at (bx, by) should hold, worked out pixel by pixel.
void ExpectBlockFromPrevious(const Frames& f, int bx, int by, int offset) {
    // An offset counts bytes from the pixel's own position in the frame. Block (1, 1) starts at 4
    // * 12 + 4 = 52, so with an offset of -12 its first pixel comes from byte 40, one row up.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const int at = (by * 4 + y) * kPitch + bx * 4 + x;
            EXPECT_EQ(f.destination[static_cast<size_t>(at)], f.previous[static_cast<size_t>(at + offset)])
                << "block " << bx << "," << by << " pixel " << x << "," << y;
        }
    }
}

// A codebook entry is packed as four rows of four bytes with no pitch. Entry 2, pixel (2, 1) is
// byte 2 * 16 + 4 + 2 = 38, whose value is 188.
void ExpectBlockFromCodebook(const Frames& f, int bx, int by, int entry) {
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const int at = (by * 4 + y) * kPitch + bx * 4 + x;
            EXPECT_EQ(f.destination[static_cast<size_t>(at)], f.codebook[static_cast<size_t>(entry * 16 + y * 4 + x)])
                << "block " << bx << "," << by << " pixel " << x << "," << y;
        }
    }
}

TEST(CodecBlocks, DisplacedAndCodebookBlocks) {
    Frames f;
    // The offset of one row up suits only the lower block row; from the upper one it would reach
    // before the start of the previous frame.
    const std::vector<int32_t> offsets = {0, 1, -kPitch, 3};
    // Base 4: indices 0..3 displace, 4.. take codebook entries.
    const Bytes indices = {1, 6, 2, 3};
    // Index 6 lies at or above the base of 4 and so names entry 6 - 4 = 2. The other three are
    // below it and select offsets 1, -12 and 3.
    ASSERT_TRUE(CopyBlocks(f.Job(indices, offsets, 4)));
    ExpectBlockFromPrevious(f, 0, 0, 1);
    ExpectBlockFromCodebook(f, 1, 0, 2);
    ExpectBlockFromPrevious(f, 0, 1, -kPitch);
    ExpectBlockFromPrevious(f, 1, 1, 3);
    // The spare bytes at the end of each row are left alone: block rows are 4 pitches apart.
    for (int y = 0; y < 8; ++y) {
        for (int x = 8; x < kPitch; ++x) EXPECT_EQ(f.destination[static_cast<size_t>(y * kPitch + x)], 0xEE);
    }
}

TEST(CodecBlocks, BaseZeroIsAllCodebookAndDisplacementReachesTheLastByte) {
    Frames f;
    // With a base of 0 no index can mean a displacement, so an empty offset list is valid.
    ASSERT_TRUE(CopyBlocks(f.Job({0, 1, 2, 0}, {}, 0)));
    ExpectBlockFromCodebook(f, 0, 0, 0);
    ExpectBlockFromCodebook(f, 1, 0, 1);
    ExpectBlockFromCodebook(f, 0, 1, 2);
    ExpectBlockFromCodebook(f, 1, 1, 0);

    // The last block displaced so its last pixel is the previous frame's last byte.
    Frames g;
    // This comes to 96 - 36 - 4 - 52 = 4. The last block starts at 52 and its last pixel is at 91,
    // so an offset of 4 lands on byte 95; one more would leave the frame.
    const int32_t last = static_cast<int32_t>(g.previous.size()) - 3 * kPitch - 4 - (4 * kPitch + 4);
    ASSERT_TRUE(CopyBlocks(g.Job({0, 0, 0, 1}, {0, last}, 2)));
    ExpectBlockFromPrevious(g, 1, 1, last);
}

TEST(CodecBlocks, HostileJobsFail) {
    struct Case {
        const char* name;
        Bytes indices;
        std::vector<int32_t> offsets;
        int base;
        int pitch;
        size_t previousSize;
        size_t destinationSize;
    };
    // The short frames below have 7 * 12 + 7 = 91 bytes, one less than the layout needs, because
    // the last pixel sits at index 91. The spare bytes after the last row are not required.
    const size_t full = kPitch * 8;
    const Case cases[] = {
        {"index below the base without an offset", {0, 1, 0, 0}, {0}, 2, kPitch, full, full},
        {"codebook entry that is not there", {0, 5, 0, 0}, {0}, 2, kPitch, full, full},
        {"displaced before the previous frame", {0, 0, 0, 0}, {-1}, 1, kPitch, full, full},
        {"displaced past the previous frame", {0, 0, 0, 1}, {0, kPitch * 4 + 9}, 2, kPitch, full, full},
        {"displaced far past", {0, 0, 0, 1}, {0, 1 << 30}, 2, kPitch, full, full},
        {"too few indices", {0, 0, 0}, {0}, 1, kPitch, full, full},
        {"pitch narrower than the blocks", {0, 0, 0, 0}, {0}, 1, 7, full, full},
        {"pitch of zero", {0, 0, 0, 0}, {0}, 1, 0, full, full},
        {"negative base", {0, 0, 0, 0}, {0}, -1, kPitch, full, full},
        {"previous frame too small", {0, 0, 0, 0}, {0}, 1, kPitch, 7 * kPitch + 7, full},
        {"destination too small", {3, 3, 3, 3}, {}, 3, kPitch, full, 7 * kPitch + 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frames f;
        // The resizing has to precede Job, which hands over the frames as they are at that moment.
        f.previous.resize(c.previousSize);
        f.destination.resize(c.destinationSize);
        BlockCopy j = f.Job(c.indices, c.offsets, c.base);
        j.pitch = c.pitch;
        EXPECT_FALSE(CopyBlocks(j));
    }
    // Negative layouts are refused, an empty one is nothing to do.
    Frames f;
    // With zero block rows no index is needed, so the empty index list is enough for success.
    BlockCopy j = f.Job({}, {}, 0);
    j.blockRows = -1;
    EXPECT_FALSE(CopyBlocks(j));
    j.blockRows = 0;
    EXPECT_TRUE(CopyBlocks(j));
}

TEST(CodecBlocks, BlocksBeforeABadIndexAreFilled) {
    Frames f;
    // With a base of 2 the third index asks for entry 7 of three. The call fails there, but the
    // two blocks already copied stay, so a caller can't take false to mean an untouched
    // destination.
    EXPECT_FALSE(CopyBlocks(f.Job({2, 3, 9, 2}, {}, 2)));
    ExpectBlockFromCodebook(f, 0, 0, 0);
    ExpectBlockFromCodebook(f, 1, 0, 1);
    EXPECT_EQ(f.destination[static_cast<size_t>(4 * kPitch)], 0xEE);
}

TEST(CodecPixels, ConvertRowAddsTheLumaValueAndThePairsChromaTerms) {
    std::array<uint8_t, 16> luma{};
    // Odd positions get the top bit flipped, which the conversion has to ignore: the expected
    // values use just the low seven bits.
    for (size_t i = 0; i < 16; ++i) luma[i] = static_cast<uint8_t>(i * 9 + (i % 2 ? 0x80 : 0));
    std::array<uint32_t, 128> table32{};
    std::array<uint16_t, 128> table16{};
    for (size_t i = 0; i < 128; ++i) {
        // Luma and the two chroma terms occupy separate bit ranges, so a wrong table or pair index
        // shows up in its own part of the sum.
        table32[i] = static_cast<uint32_t>(i) << 20;
        table16[i] = static_cast<uint16_t>(i << 9);
    }
    std::array<uint32_t, 8> a32{}, b32{};
    std::array<uint16_t, 8> a16{}, b16{};
    for (size_t i = 0; i < 8; ++i) {
        a32[i] = static_cast<uint32_t>(i) << 10;
        b32[i] = static_cast<uint32_t>(i);
        a16[i] = static_cast<uint16_t>(i << 5);
        b16[i] = static_cast<uint16_t>(0xFFF0);  // makes the 16-bit sums wrap
    }
    std::array<uint32_t, 16> out32{};
    std::array<uint16_t, 16> out16{};
    ConvertRow(luma, a32, b32, table32, out32);
    ConvertRow(luma, a16, b16, table16, out16);
    // Two neighbouring pixels share one chroma pair. For i = 2 luma is 18 and the pair is 1, so
    // the 16-bit sum is 9216 + 32 + 65520, which wraps to 9232.
    for (size_t i = 0; i < 16; ++i) {
        const uint32_t y = luma[i] & 0x7Fu;
        EXPECT_EQ(out32[i], (y << 20) + ((i / 2) << 10) + i / 2) << i;
        EXPECT_EQ(out16[i], static_cast<uint16_t>((y << 9) + ((i / 2) << 5) + 0xFFF0)) << i;
    }
}

TEST(CodecPixels, DoublerMakesAABBWords) {
    const Bytes in = {1, 2, 3, 4, 0xFE, 0xFF, 9};
    // Six input bytes make three words; the fourth is a sentinel.
    std::vector<uint32_t> out(4, 0x12345678);
    ASSERT_TRUE(DoublePixels(in, 6, out));
    uint8_t bytes[12];
    std::memcpy(bytes, out.data(), sizeof bytes);
    EXPECT_EQ(Bytes(bytes, bytes + 12), (Bytes{1, 1, 2, 2, 3, 3, 4, 4, 0xFE, 0xFE, 0xFF, 0xFF}));
    EXPECT_EQ(out[3], 0x12345678u) << "wrote past count / 2 words";

    // Refusal has to come before the first write, since the sevens are checked after three failing
    // calls. Six pixels need three output words, so a span of two is too short.
    std::vector<uint32_t> keep(4, 7);
    EXPECT_FALSE(DoublePixels(in, 7, keep)) << "odd count";
    EXPECT_FALSE(DoublePixels(in, 8, keep)) << "past the input";
    EXPECT_FALSE(DoublePixels(in, 6, std::span<uint32_t>(keep).first(2))) << "output too short";
    for (uint32_t v : keep) EXPECT_EQ(v, 7u);
    EXPECT_TRUE(DoublePixels(in, 0, {}));
}

}  // namespace
}  // namespace qxcodec

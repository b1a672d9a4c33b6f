// Comparing a gump's pixels with a reference picture (24-bit bitmap files written here).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gump_fixture.h"
#include "support/temp_install.h"

using gumptest::AddTestGump;
using gumptest::GumpLayer;
using gumptest::TestGump;

namespace {

void PutU32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A bitmap of `w` x `h` 24-bit pixels (rows bottom-up, w * 3 bytes each, as the comparison reads
// them); pixel(row from the top, column) gives 0xRRGGBB.
template <typename Pixel>
std::vector<unsigned char> MakeBitmap(int32_t w, int32_t h, Pixel pixel) {
    const size_t offset = 54;
    std::vector<unsigned char> b(offset + size_t(w) * h * 3, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutU32(b, 2, uint32_t(b.size()));
    PutU32(b, 10, uint32_t(offset));
    PutU32(b, 14, 40);
    PutU32(b, 18, uint32_t(w));
    PutU32(b, 22, uint32_t(h));
    for (int32_t row = 0; row < h; ++row) {
        for (int32_t col = 0; col < w; ++col) {
            const uint32_t v = pixel(row, col);
            const size_t at = offset + (size_t(h - 1 - row) * w + col) * 3;
            b[at] = static_cast<unsigned char>(v);
            b[at + 1] = static_cast<unsigned char>(v >> 8);
            b[at + 2] = static_cast<unsigned char>(v >> 16);
        }
    }
    return b;
}

// The 24-bit value a 555 gump pixel compares as.
uint32_t Widen(uint16_t p) { return ((p >> 10 & 31u) * 8u) << 16 | ((p >> 5 & 31u) * 8u) << 8 | (p & 31u) * 8u; }

struct CompareWithBitmapTest : ::testing::Test {
    GumpLayer layer;
    qxtest::TempInstall install;

    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) {
        return install.write(name, std::vector<uint8_t>(bytes.begin(), bytes.end())).string();
    }

    // A gump whose pixel (row, col) is a 555 colour derived from its place.
    static TestGump* MakeGump(int32_t w, int32_t h) {
        TestGump* g = AddTestGump(0, 0, w, h);
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c) g->SetPixel(c, r, uint16_t((r * 37 + c * 11) & 0x7fff) | 1);
        return g;
    }
    static uint16_t PixelOf(int32_t r, int32_t c) { return uint16_t((r * 37 + c * 11) & 0x7fff) | 1; }
};

TEST_F(CompareWithBitmapTest, MatchingPictureAndBlackWildcards) {
    TestGump* g = MakeGump(8, 5);
    EXPECT_TRUE(g->CompareWithBitmap(Write("same.bmp", MakeBitmap(8, 5, [](int32_t r, int32_t c) {
        return Widen(PixelOf(r, c));
    })).c_str()));
    EXPECT_TRUE(g->CompareWithBitmap(Write("black.bmp", MakeBitmap(8, 5, [](int32_t, int32_t) { return 0u; })).c_str()));
    EXPECT_FALSE(g->CompareWithBitmap(Write("off.bmp", MakeBitmap(8, 5, [](int32_t r, int32_t c) {
        return r == 4 && c == 7 ? Widen(PixelOf(r, c)) ^ 8u : Widen(PixelOf(r, c));
    })).c_str()));
}

TEST_F(CompareWithBitmapTest, WidthRulesAndSizeMismatch) {
    auto same = [](int32_t r, int32_t c) { return c < 101 ? Widen(PixelOf(r, c)) : 0xffffffu; };
    TestGump* odd = MakeGump(101, 3);
    EXPECT_TRUE(odd->CompareWithBitmap(Write("w104.bmp", MakeBitmap(104, 3, same)).c_str()));
    EXPECT_FALSE(odd->CompareWithBitmap(Write("w108.bmp", MakeBitmap(108, 3, same)).c_str()));
    TestGump* even = MakeGump(100, 3);
    EXPECT_FALSE(even->CompareWithBitmap(Write("w104b.bmp", MakeBitmap(104, 3, same)).c_str()));
    EXPECT_FALSE(even->CompareWithBitmap(Write("h4.bmp", MakeBitmap(100, 4, same)).c_str()));
}

TEST_F(CompareWithBitmapTest, MissingOrMalformedFilesAndGumpsWithoutPixels) {
    TestGump* g = MakeGump(8, 5);
    EXPECT_FALSE(g->CompareWithBitmap((install.path() / "none.bmp").c_str()));
    EXPECT_FALSE(g->CompareWithBitmap(nullptr));

    auto bytes = MakeBitmap(8, 5, [](int32_t, int32_t) { return 0u; });
    bytes.resize(bytes.size() - 1);  // one byte short of the last row
    EXPECT_FALSE(g->CompareWithBitmap(Write("short.bmp", bytes).c_str()));
    auto farData = MakeBitmap(8, 5, [](int32_t, int32_t) { return 0u; });
    PutU32(farData, 10, 0xfffffff0u);  // pixel data offset beyond the file
    EXPECT_FALSE(g->CompareWithBitmap(Write("far.bmp", farData).c_str()));
    auto negative = MakeBitmap(8, 5, [](int32_t, int32_t) { return 0u; });
    PutU32(negative, 22, uint32_t(-5));
    EXPECT_FALSE(g->CompareWithBitmap(Write("neg.bmp", negative).c_str()));
    EXPECT_FALSE(g->CompareWithBitmap(Write("tiny.bmp", std::vector<unsigned char>(10, 0)).c_str()));

    CGump* empty = new CGump(0, 0, nullptr, nullptr, 1, 8, 5);
    CGumpManager::AddGump(empty, nullptr, 1);
    EXPECT_FALSE(empty->CompareWithBitmap(Write("black2.bmp", MakeBitmap(8, 5, [](int32_t, int32_t) { return 0u; })).c_str()));
}

}  // namespace

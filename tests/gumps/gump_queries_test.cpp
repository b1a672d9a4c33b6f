// Comparing a gump's pixels with a reference picture (24-bit bitmap files written here).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/pixel_format.h"
#include "support/gump_fixture.h"
#include "support/temp_install.h"

using gumptest::AddTestGump;
using gumptest::GumpLayer;
using gumptest::TestGump;

namespace {

void PutU32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A bitmap of `w` x `h` 24-bit pixels as bitmap files store them: rows bottom-up, each padded
// to a multiple of four bytes; pixel(row from the top, column) gives 0xRRGGBB. The padding bytes
// are `pad` (a file may hold anything there).
template <typename Pixel>
std::vector<unsigned char> MakeBitmap(int32_t w, int32_t h, Pixel pixel, unsigned char pad = 0) {
    const size_t offset = 54;
    const size_t rowBytes = (size_t(w) * 3 + 3) & ~size_t(3);
    std::vector<unsigned char> b(offset + rowBytes * h, pad);
    std::fill(b.begin(), b.begin() + offset, 0);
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
            const size_t at = offset + size_t(h - 1 - row) * rowBytes + size_t(col) * 3;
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
    EXPECT_TRUE(g->CompareWithBitmap(
        Write("same.bmp", MakeBitmap(8, 5, [](int32_t r, int32_t c) { return Widen(PixelOf(r, c)); })).c_str()));
    EXPECT_TRUE(
        g->CompareWithBitmap(Write("black.bmp", MakeBitmap(8, 5, [](int32_t, int32_t) { return 0u; })).c_str()));
    EXPECT_FALSE(g->CompareWithBitmap(Write("off.bmp", MakeBitmap(8, 5,
                                                                  [](int32_t r, int32_t c) {
                                                                      return r == 4 && c == 7
                                                                                 ? Widen(PixelOf(r, c)) ^ 8u
                                                                                 : Widen(PixelOf(r, c));
                                                                  }))
                                          .c_str()));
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

TEST_F(CompareWithBitmapTest, RowsOfAWidthThatIsNoMultipleOfFourAreReadPastTheirPadding) {
    // 7 pixels make 21 bytes a row, stored as 24: every row after the first starts 3 bytes
    // further on than an unpadded reading puts it.
    for (const int32_t w : {5, 6, 7, 9}) {
        SCOPED_TRACE(w);
        TestGump* g = MakeGump(w, 6);
        const auto same = [](int32_t r, int32_t c) { return Widen(PixelOf(r, c)); };
        EXPECT_TRUE(g->CompareWithBitmap(Write("padded.bmp", MakeBitmap(w, 6, same, 0xee)).c_str()));
        EXPECT_FALSE(g->CompareWithBitmap(Write("off.bmp", MakeBitmap(w, 6,
                                                                      [&](int32_t r, int32_t c) {
                                                                          return r == 5 && c == w - 1 ? same(r, c) ^ 8u
                                                                                                      : same(r, c);
                                                                      }))
                                              .c_str()))
            << "the last pixel of the last row is read";
    }
}

TEST_F(CompareWithBitmapTest, GumpPixelsAreReadInTheDisplaysFormat) {
    // In a 565 display the gump's frame holds 565 pixels; the picture taken from it widens the
    // same, so it matches there and only there.
    const auto same = [](int32_t r, int32_t c) { return Widen(PixelOf(r, c)); };
    const std::string picture = Write("picture.bmp", MakeBitmap(7, 4, same));
    TestGump* g555 = MakeGump(7, 4);
    EXPECT_TRUE(g555->CompareWithBitmap(picture.c_str()));
    TestGump* g565 = MakeGump(7, 4);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 7; ++c) g565->SetPixel(c, r, PixelFormat::To565(PixelOf(r, c)));
    PixelFormat::Set565(true);
    EXPECT_TRUE(g565->CompareWithBitmap(picture.c_str()));
    EXPECT_FALSE(g555->CompareWithBitmap(picture.c_str()));
    PixelFormat::Set565(false);
    EXPECT_FALSE(g565->CompareWithBitmap(picture.c_str()));
    // A 565 pixel whose lowest green bit is set has no 555 twin: it widens to its own value.
    g565->SetPixel(0, 0, uint16_t(PixelFormat::To565(PixelOf(0, 0)) | 0x20));
    PixelFormat::Set565(true);
    EXPECT_FALSE(g565->CompareWithBitmap(picture.c_str()));
    PixelFormat::Set565(false);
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
    EXPECT_FALSE(
        empty->CompareWithBitmap(Write("black2.bmp", MakeBitmap(8, 5, [](int32_t, int32_t) { return 0u; })).c_str()));
}

}  // namespace

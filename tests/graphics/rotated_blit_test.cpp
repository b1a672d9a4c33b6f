// The rotated and translucent sprite blitters: the tables, the rotated bounding box, and the
// four blitters drawing into a blit target.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/back_buffer.h"
#include "graphics/hue_manager.h"
#include "graphics/rotated_blit.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/span_ops.h"
#include "graphics_test_support.h"
#include "mkdata/graphics_encode.h"

namespace {

using mkdata::Picture;
using qxtest::Surface;
using qxtest::TestHues;

struct Image {
    std::vector<uint8_t> bytes;
    RleImage image;
    explicit Image(const Picture& p) : bytes(mkdata::EncodeRleArt(p)) {
        EXPECT_TRUE(image.Assign(bytes.data(), bytes.size()));
    }
};

// 10 x 10, every pixel distinct and non-zero but a hole at (4, 4) and an empty row 7.
Picture TenByTen() {
    Picture p(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) p.at(x, y) = static_cast<uint16_t>(1 + y * 10 + x);
    p.at(4, 4) = 0;
    for (int x = 0; x < 10; ++x) p.at(x, 7) = 0;
    return p;
}

constexpr uint16_t kBackground = 0x1234;

// A 40 x 40 target filled with the background, the blit target while it lives.
struct Target {
    Surface s{40, 40, kBackground};
    Target() { SetBlitTarget(s.px.data(), 40, 40); }
    ~Target() { SetBlitTarget(nullptr, 0, 0); }
};

TEST(RotationTables, EntriesAndGreyLevels) {
    EXPECT_EQ(CosTable256[0], 65536);
    EXPECT_EQ(SinTable256[64], 65536);
    EXPECT_EQ(CosTable256[64], 0);
    EXPECT_EQ(SinTable256[0], 0);
    EXPECT_EQ(CosTable256[128], -65536);
    EXPECT_EQ(SinTable256[192], -65536);
    EXPECT_EQ(CosTable256[32], 46340) << "cos 45 degrees, truncated";
    EXPECT_EQ(SinTable256[32], 46340);
    EXPECT_EQ(GreyLevel64K[0x7fff], 25) << "(31 + 15 + 31) / 3";
    EXPECT_EQ(GreyLevel64K[0], 0);
    EXPECT_EQ(GreyLevel64K[0x03e0], 10) << "green 31 alone";
    int most = 0;
    for (int c = 0; c < 65536; ++c) most = std::max<int>(most, GreyLevel64K[c]);
    EXPECT_EQ(most, 25) << "ramp entries 26..31 are never picked";
}

TEST(RotateRectBounds, Table) {
    struct Case {
        int32_t angle;
        ScreenRect in, out;
    } cases[] = {
        {0, {-5, -5, 5, 5}, {-5, -5, 5, 5}},
        {256, {-5, -5, 5, 5}, {-5, -5, 5, 5}},  // only the low 8 bits count
        {64, {0, 0, 20, 10}, {5, -5, 15, 15}},  // a quarter turn stands the box up
        {128, {0, 0, 20, 10}, {0, 0, 20, 10}},
        {32, {-10, -10, 10, 10}, {-15, -14, 14, 15}},  // shifts round toward minus infinity
    };
    for (const Case& c : cases) {
        ScreenRect r = c.in;
        RotateRectBounds(c.angle, r);
        EXPECT_EQ(r.left, c.out.left) << c.angle;
        EXPECT_EQ(r.top, c.out.top) << c.angle;
        EXPECT_EQ(r.right, c.out.right) << c.angle;
        EXPECT_EQ(r.bottom, c.out.bottom) << c.angle;
    }
}

TEST(BlitRleRotated, AngleZeroAndFullTurnDrawTheImageAsItIs) {
    const Picture pic = TenByTen();
    Image img(pic);
    for (int32_t angle : {0, 256, 512}) {
        Target t;
        BlitRleRotated(&img.image, ScreenRect{0, 0, 10, 10}, 7, 5, angle, ScreenRect{0, 0, 40, 40});
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inside = x >= 7 && x < 17 && y >= 5 && y < 15;
                const uint16_t want = inside && pic.get(x - 7, y - 5) ? pic.get(x - 7, y - 5) : kBackground;
                ASSERT_EQ(t.s.at(x, y), want) << "angle " << angle << " at " << x << "," << y;
            }
    }
}

TEST(BlitRleRotated, QuarterTurnTurnsTheImage) {
    const Picture pic = TenByTen();
    Image img(pic);
    Target t;
    ScreenRect box{0, 0, 10, 10};
    RotateRectBounds(64, box);
    EXPECT_EQ(box.right - box.left, 10);
    BlitRleRotated(&img.image, box, 10, 10, 64, ScreenRect{0, 0, 40, 40});
    // Screen column c, row r of the box shows source column r of row 10 - c: the source's rows
    // stand as columns. (Column 0 would need row 10, one past the image.)
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r) {
            const uint16_t source = c == 0 ? 0 : pic.get(r, 10 - c);
            ASSERT_EQ(t.s.at(10 + c, 10 + r), source ? source : kBackground) << c << "," << r;
        }
    // Nothing outside the box.
    int outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x < 10 || x >= 20 || y < 10 || y >= 20) && t.s.at(x, y) != kBackground) ++outside;
    EXPECT_EQ(outside, 0);
}

TEST(BlitRleRotated, ClipsToTheClipAndTheTarget) {
    Image img(TenByTen());
    {
        // A box wider than the clip on both sides draws only the columns inside it.
        Target t;
        BlitRleRotated(&img.image, ScreenRect{0, 0, 10, 10}, 0, 0, 0, ScreenRect{3, 0, 6, 40});
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (x < 3 || x >= 6) {
                    ASSERT_EQ(t.s.at(x, y), kBackground);
                }
        EXPECT_EQ(t.s.at(3, 0), 4);
    }
    {
        // A clip beyond the target never writes outside it (the sanitizer watches the rest).
        Surface big(60, 60, kBackground);
        SetBlitTarget(big.px.data() + 10 * 60 + 10, 60, 20);
        for (int32_t angle : {0, 20, 64, 100, 200})
            BlitRleRotated(&img.image, ScreenRect{-10, -10, 20, 20}, 15, 15, angle, ScreenRect{-100, -100, 200, 200});
        SetBlitTarget(nullptr, 0, 0);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (y < 10 || y >= 30) {
                    ASSERT_EQ(big.at(x, y), kBackground) << x << "," << y;
                }
    }
}

TEST(BlitRleRotated, HueAndBlendVariants) {
    TestHues hues;
    Picture pic(2, 1);
    pic.at(0, 0) = 0x7fff;
    pic.at(1, 0) = 0x03e0;  // green 31
    Image img(pic);
    {
        Target t;
        BlitRleRotatedHue(&img.image, ScreenRect{0, 0, 2, 1}, 0, 0, 0, ScreenRect{0, 0, 40, 40}, 42);
        EXPECT_EQ(t.s.at(0, 0), TestHues::Colour(42, 25));
        EXPECT_EQ(t.s.at(1, 0), TestHues::Colour(42, 10));
    }
    {
        // A hue record outside the table falls back to the first.
        Target t;
        BlitRleRotatedHue(&img.image, ScreenRect{0, 0, 2, 1}, 0, 0, 0, ScreenRect{0, 0, 40, 40}, 5000);
        EXPECT_EQ(t.s.at(0, 0), TestHues::Colour(0, 25));
    }
    {
        Target t;
        SelectBlendTable(1);
        BlitRleRotatedBlend(&img.image, ScreenRect{0, 0, 2, 1}, 0, 0, 0, ScreenRect{0, 0, 40, 40});
        uint16_t want = kBackground;
        const uint16_t src = 0x7fff;
        SpanBlendTable(&want, &src, 1);
        EXPECT_EQ(t.s.at(0, 0), want);
    }
    {
        Target t;
        SelectBlendTable(2);
        BlitRleRotatedHueBlend(&img.image, ScreenRect{0, 0, 2, 1}, 0, 0, 0, ScreenRect{0, 0, 40, 40}, 42);
        uint16_t want = kBackground;
        const uint16_t ramp = TestHues::Colour(42, 31);  // by the green channel
        SpanBlendTable(&want, &ramp, 1);
        EXPECT_EQ(t.s.at(1, 0), want);
    }
    SelectBlendTable(1);
}

}  // namespace

/*
 * Draws run-length encoded gump pictures and plain bitmaps into pixel arrays held in memory and
 * checks what lands where. The fixture owns the record source: a test encodes a picture, puts it
 * under an id, then draws or queries it by that id. Numbered pictures hold no zero and the target
 * starts as zero, so counting non-zero pixels gives the drawn area, and comparing one pixel proves
 * the offset. Other tests hand in broken bytes, which must leave the target untouched.
 */
#include <gtest/gtest.h>

#include "graphics/gump_art.h"
#include "graphics/pixel_format.h"
#include "graphics_test_support.h"
#include "mkdata/graphics_encode.h"
#include "support/report_capture.h"

namespace {

using mkdata::Picture;
using qxtest::Surface;

// Pixel (x, y) = y * 64 + x + 1: every pixel tells where it came from.
Picture Numbered(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = static_cast<uint16_t>(((y * 64 + x) & 0x7fff) + 1);
    return p;
}

struct GumpFixture : testing::Test {
    qxtest::MemoryArtSource source;
    void Put(int id, const Picture& p) { source.PutGump(id, mkdata::EncodeGumpArt(p), mkdata::GumpExtra(p)); }
    // The pixel format is a process-wide switch, so it is put back even when a test stops early.
    ~GumpFixture() override { PixelFormat::Set565(false); }
};

TEST_F(GumpFixture, NegativePositionDrawsTheVisiblePartAtTheCorner) {
    Picture pic = Numbered(30, 20);
    Put(7, pic);
    Surface s(640, 480);
    DrawGumpArt(&SpanCopyTransparent, 7, -10, -5, s.px.data(), 640, 480);
    // A 30 by 20 picture at (-10, -5) loses 10 columns and 5 rows, so screen (0, 0) shows picture
    // pixel (10, 5).
    EXPECT_EQ(s.CountNot(0), 20 * 15);
    EXPECT_EQ(s.at(0, 0), pic.get(10, 5));
    EXPECT_EQ(s.at(19, 14), pic.get(29, 19));
    EXPECT_EQ(s.at(20, 0), 0);
    EXPECT_EQ(s.at(0, 15), 0);
}

TEST_F(GumpFixture, RightAndBottomEdgesCut) {
    Picture pic = Numbered(30, 20);
    Put(7, pic);
    Surface s(640, 480);
    DrawGumpArt(&SpanCopy, 7, 630, 470, s.px.data(), 640, 480);
    EXPECT_EQ(s.CountNot(0), 10 * 10);
    EXPECT_EQ(s.at(639, 479), pic.get(9, 9));
}

TEST_F(GumpFixture, ClipRectangles) {
    Picture pic = Numbered(30, 20);
    Put(7, pic);
    struct Case {
        ScreenRect clip;
        int32_t drawn;
    };
    // The picture covers columns 10 to 39 and rows 10 to 29, and right and bottom of a clip are
    // exclusive. {15, 12, 20, 14} therefore leaves 5 by 2 pixels, and {39, 29, 100, 100} just the
    // last corner.
    const Case cases[] = {
        {{0, 0, 50, 50}, 600},  {{0, 0, 100, 100}, 600},   {{0, 0, 10, 100}, 0},  // ends at the left edge
        {{15, 12, 20, 14}, 10}, {{-100, -100, 12, 11}, 2}, {{39, 29, 100, 100}, 1},
        {{40, 0, 100, 100}, 0}, {{0, 30, 100, 100}, 0},
    };
    for (const auto& c : cases) {
        Surface s(64, 64);
        DrawGumpArtClipped(&SpanCopy, 7, c.clip, 10, 10, s.px.data(), 64, 64);
        EXPECT_EQ(s.CountNot(0), c.drawn)
            << c.clip.left << "," << c.clip.top << "," << c.clip.right << "," << c.clip.bottom;
    }
    Surface s(64, 64);
    DrawGumpArtClipped(&SpanCopy, 7, ScreenRect{15, 12, 20, 14}, 10, 10, s.px.data(), 64, 64);
    EXPECT_EQ(s.at(15, 12), pic.get(5, 2));
}

TEST_F(GumpFixture, TransparentRunsAndTheWideLayout) {
    Picture pic(6, 1);
    pic.at(0, 0) = 0x7fff;
    pic.at(1, 0) = 0x7fff;
    pic.at(4, 0) = 0x001f;  // columns 2, 3 and 5 transparent
    Put(3, pic);
    // The background is a non-zero grey whose 565 form differs, so a transparent pixel that was
    // written or converted would show.
    Surface s(8, 1, 0x0421);
    PixelFormat::Set565(true);
    DrawGumpArt(&SpanCopyTransparent, 3, 0, 0, s.px.data(), 8, 1);
    EXPECT_EQ(s.at(0, 0), PixelFormat::To565(0x7fff));
    EXPECT_EQ(s.at(2, 0), 0x0421) << "unchanged pixels are not converted";
    // Blue sits in the low five bits of both formats, so this value survives the conversion.
    EXPECT_EQ(s.at(4, 0), 0x001f);
    EXPECT_EQ(s.at(5, 0), 0x0421);
    EXPECT_EQ(GetGumpArtPixel(3, 0, 0), PixelFormat::To565(0x7fff));
    PixelFormat::Set565(false);
    EXPECT_EQ(GetGumpArtPixel(3, 0, 0), 0x7fff);
}

TEST_F(GumpFixture, PixelQueries) {
    Picture pic(6, 2);
    for (int x = 0; x < 3; ++x) pic.at(x, 0) = 0x1111;
    for (int x = 3; x < 6; ++x) pic.at(x, 0) = 0x2222;
    Put(4, pic);
    EXPECT_EQ(GetGumpArtPixel(4, 0, 0), 0x1111);
    EXPECT_EQ(GetGumpArtPixel(4, 2, 0), 0x1111);
    EXPECT_EQ(GetGumpArtPixel(4, 3, 0), 0x2222) << "first pixel of the second run";
    EXPECT_EQ(GetGumpArtPixel(4, 3, 1), 0) << "transparent";
    EXPECT_EQ(GetGumpArtPixel(4, 6, 0), 0);
    EXPECT_EQ(GetGumpArtPixel(4, -1, 0), 0);
    EXPECT_EQ(GetGumpArtPixel(99, 0, 0), 0);
}

TEST_F(GumpFixture, SizeOfAMissingIdIsZero) {
    Put(4, Numbered(6, 2));
    // Starting at -1 shows that a failed lookup writes zeros rather than leaving the outputs
    // alone.
    int32_t w = -1, h = -1;
    EXPECT_TRUE(GetGumpArtSize(4, &w, &h));
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 2);
    EXPECT_FALSE(GetGumpArtSize(5, &w, &h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(GetGumpArtSize(-3, &w, &h));
    EXPECT_FALSE(GetGumpArtSize(0x10000, &w, &h));
}

TEST_F(GumpFixture, ImagesWiderThanAnyFixedRowBufferDrawWhole) {
    Picture pic = Numbered(2000, 3);
    Put(9, pic);
    Surface s(2100, 3);
    DrawGumpArt(&SpanCopy, 9, 50, 0, s.px.data(), 2100, 3);
    EXPECT_EQ(s.CountNot(0), 6000);
    // The last pixel holds 2 * 64 + 1999 + 1 = 2128, the largest value in the picture, so no other
    // pixel could pass for it.
    EXPECT_EQ(s.at(2049, 2), pic.get(1999, 2));
}

TEST_F(GumpFixture, NegativeAndZeroLengthRunsAddNothing) {
    // One row of width 3: {c1, -2}, {c2, 0}, {c3, 3}.
    std::vector<uint8_t> bytes = {1, 0, 0, 0, 0x11, 0x11, 0xfe, 0xff, 0x22, 0x22, 0, 0, 0x33, 0x33, 3, 0};
    // The leading 1 is the row's offset in 4-byte units, so its runs start at byte 4. The extra
    // value packs width 3 above height 1.
    source.PutGump(2, bytes, (3 << 16) | 1);
    Surface s(3, 1);
    DrawGumpArt(&SpanCopy, 2, 0, 0, s.px.data(), 3, 1);
    EXPECT_EQ(s.px, (std::vector<uint16_t>{0x3333, 0x3333, 0x3333}));
}

TEST_F(GumpFixture, MalformedItemsAreRefusedAndReportedOnce) {
    qxtest::ReportCapture reports;
    Picture pic = Numbered(10, 4);
    std::vector<uint8_t> good = mkdata::EncodeGumpArt(pic);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t extra;
    };
    std::vector<uint8_t> badOffset = good;
    // 255 units of 4 bytes is byte 1020, while 4 offsets and 40 one-pixel runs take only 176
    // bytes.
    badOffset[4] = 0xff;  // row 1 offset far past the end
    std::vector<uint8_t> cut(good.begin(), good.end() - 2);
    std::vector<uint8_t> shortRuns = {1, 0, 0, 0, 0x11, 0x11, 4, 0};  // covers 4 of 10
    const Case cases[] = {
        {"row offset past the end", badOffset, mkdata::GumpExtra(pic)},
        {"last run cut", cut, mkdata::GumpExtra(pic)},
        {"runs end before the width", shortRuns, (10 << 16) | 1},
        {"height larger than the offset table", good, (10 << 16) | 4000},
        {"zero width", good, 4},
    };
    int id = 20;
    for (const auto& c : cases) {
        source.PutGump(id, c.bytes, c.extra);
        Surface s(64, 64);
        DrawGumpArt(&SpanCopy, id, 0, 0, s.px.data(), 64, 64);
        DrawGumpArt(&SpanCopy, id, 0, 0, s.px.data(), 64, 64);
        EXPECT_EQ(s.CountNot(0), 0) << c.name;
        EXPECT_EQ(GetGumpArtPixel(id, 0, 0), 0) << c.name;
        ++id;
    }
    // Each of the five ids is looked up three times, by two draws and a query, yet reports once.
    EXPECT_EQ(reports.count("GumpArt::GetGumpArtImage"), 5u);
}

TEST(GumpBitmapBlit, ClipsOnAllSides) {
    std::vector<uint16_t> bmp(4 * 3);
    for (size_t i = 0; i < bmp.size(); ++i) bmp[i] = static_cast<uint16_t>(i + 1);
    Surface s(5, 4);
    Blit(&SpanCopy, bmp.data(), 4, 3, -1, -1, s.px.data(), 5, 4);
    // Bitmap pixel (1, 1) has index 1 * 4 + 1 = 5 and so value 6; it becomes the top left pixel
    // shown.
    EXPECT_EQ(s.at(0, 0), 6);
    EXPECT_EQ(s.CountNot(0), 6);
    Surface t(5, 4);
    Blit(&SpanCopy, bmp.data(), 4, 3, 3, 2, t.px.data(), 5, 4);
    EXPECT_EQ(t.CountNot(0), 4);
    EXPECT_EQ(t.at(4, 3), 6);
    Surface u(5, 4);
    BlitClipped(&SpanCopy, bmp.data(), ScreenRect{1, 1, 3, 2}, 4, 3, 0, 0, u.px.data(), 5, 4);
    EXPECT_EQ(u.CountNot(0), 2);
    EXPECT_EQ(u.at(1, 1), 6);
    EXPECT_EQ(u.at(2, 1), 7);
}

}  // namespace

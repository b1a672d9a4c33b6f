#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "graphics/skip_draw_handler.h"
#include "graphics_test_support.h"
#include "mkdata/graphics_encode.h"
#include "support/report_capture.h"

namespace {

using mkdata::Picture;
using qxtest::Surface;
using qxtest::TestHues;

// Width 8, height 3: row 0 one run at x 2..5, row 1 two runs (0..1 and 5..7), row 2 empty.
Picture SmallPicture() {
    Picture p(8, 3);
    for (int x = 2; x < 6; ++x) p.at(x, 0) = static_cast<uint16_t>(100 + x);
    p.at(0, 1) = 200;
    p.at(1, 1) = 201;
    for (int x = 5; x < 8; ++x) p.at(x, 1) = static_cast<uint16_t>(200 + x);
    return p;
}

struct Image {
    std::vector<uint8_t> bytes;
    RleImage image;
    explicit Image(const Picture& p) : bytes(mkdata::EncodeRleArt(p)) {
        EXPECT_TRUE(image.Assign(bytes.data(), bytes.size()));
    }
};

// The pixels a blit should leave: the picture's non-zero pixels at (x, y) inside clip.
Surface Expected(const Picture& p, int x0, int y0, ScreenRect clip, int w, int h) {
    Surface s(w, h, 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            int sx = x0 + x, sy = y0 + y;
            if (!p.get(x, y) || sx < clip.left || sx >= clip.right || sy < clip.top || sy >= clip.bottom) continue;
            if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
            s.at(sx, sy) = p.get(x, y);
        }
    return s;
}

TEST(RleBlit, ClipStartingMidRunDrawsExactlyThePixelsInside) {
    Picture pic = SmallPicture();
    Image img(pic);
    const ScreenRect clips[] = {
        {13, 0, 100, 100},  // starts inside row 0's run (x 12..15) and row 1's second run
        {0, 0, 14, 100},    // ends inside a run
        {13, 0, 14, 100},   // one column inside a run
        {11, 11, 18, 12},   // one row
        {0, 0, 100, 100},   // everything
        {15, 0, 17, 100},   // touches the right end of one run and the gap after it
    };
    for (const ScreenRect& clip : clips) {
        Surface s(40, 30);
        SetBlitTarget(s.px.data(), s.width, s.height);
        BlitRleClipped(&SpanCopy, &img.image, clip, 10, 10);
        Surface e = Expected(pic, 10, 10, clip, 40, 30);
        EXPECT_EQ(s.px, e.px) << "clip " << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom;
    }
}

TEST(RleBlit, ClippedWithRoomyClipEqualsUnclipped) {
    Picture pic = SmallPicture();
    Image img(pic);
    Surface a(20, 10), b(20, 10);
    SetBlitTarget(a.px.data(), a.width, a.height);
    BlitRle(&SpanCopy, &img.image, 3, 4);
    SetBlitTarget(b.px.data(), b.width, b.height);
    BlitRleClipped(&SpanCopy, &img.image, ScreenRect{3, 4, 11, 7}, 3, 4);
    EXPECT_EQ(a.px, b.px);
    EXPECT_EQ(a.at(10, 5), 207) << "last pixel of the last drawn row";
}

TEST(RleBlit, NeverWritesOutsideTheTargetOnAnySide) {
    Picture pic = SmallPicture();
    Image img(pic);
    const int positions[][2] = {{-5, -1}, {-7, 1}, {16, 0}, {15, -2}, {3, 8}, {-100, -100}, {100, 100}, {-3, 9}};
    for (const auto& pos : positions)
        for (int unclipped = 0; unclipped < 2; ++unclipped) {
            // The target is rows 10..19 of a larger buffer: the guard rows around it must stay,
            // and a run cut at the right edge must not wrap into the next row.
            const int w = 20, h = 10, top = 10;
            Surface big(w, 30, 0x5555);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) big.at(x, top + y) = 0;
            SetBlitTarget(&big.at(0, top), w, h);
            if (unclipped)
                BlitRle(&SpanCopy, &img.image, pos[0], pos[1]);
            else
                BlitRleClipped(&SpanCopy, &img.image, ScreenRect{-50, -50, 200, 200}, pos[0], pos[1]);
            Surface e = Expected(pic, pos[0], pos[1], ScreenRect{0, 0, w, h}, w, h);
            for (int y = 0; y < big.height; ++y)
                for (int x = 0; x < w; ++x) {
                    uint16_t want = (y >= top && y < top + h) ? e.at(x, y - top) : 0x5555;
                    ASSERT_EQ(big.at(x, y), want) << pos[0] << "," << pos[1] << " at " << x << "," << y
                                                  << (unclipped ? " unclipped" : " clipped");
                }
        }
}

TEST(RleBlit, NegativePositionsDrawTheVisiblePart) {
    Picture pic = SmallPicture();
    Image img(pic);
    Surface s(8, 3);
    SetBlitTarget(s.px.data(), s.width, s.height);
    BlitRle(&SpanCopy, &img.image, -3, -1);
    Surface e = Expected(pic, -3, -1, ScreenRect{0, 0, 8, 3}, 8, 3);
    EXPECT_EQ(s.px, e.px);
    EXPECT_EQ(s.at(2, 0), 205);
}

TEST(RleBlit, OperationGetsEachRunOnce) {
    Picture pic = SmallPicture();
    Image img(pic);
    static int calls;
    calls = 0;
    SpanOp counting = [](uint16_t* d, const uint16_t* s, int32_t n) {
        ++calls;
        SpanCopy(d, s, n);
    };
    Surface s(20, 10);
    SetBlitTarget(s.px.data(), s.width, s.height);
    BlitRle(counting, &img.image, 0, 0);
    EXPECT_EQ(calls, 3);
}

TEST(RleGetPixel, RunsGapsAndOutside) {
    Picture pic = SmallPicture();
    Image img(pic);
    EXPECT_EQ(RleGetPixel(&img.image, 5, 0), 105) << "last pixel of a run";
    EXPECT_EQ(RleGetPixel(&img.image, 6, 0), 0) << "gap after it";
    EXPECT_EQ(RleGetPixel(&img.image, 1, 0), 0) << "gap before the first run";
    EXPECT_EQ(RleGetPixel(&img.image, 1, 1), 201);
    EXPECT_EQ(RleGetPixel(&img.image, 7, 1), 207);
    EXPECT_EQ(RleGetPixel(&img.image, 3, 2), 0) << "row with only an end header";
    for (auto xy : {std::pair{-1, 0}, std::pair{8, 0}, std::pair{0, -1}, std::pair{0, 3}})
        EXPECT_EQ(RleGetPixel(&img.image, xy.first, xy.second), 0);
    EXPECT_EQ(RleGetPixel(nullptr, 0, 0), 0);
}

TEST(RleImage, EmptyRowsDrawNothing) {
    Picture pic(5, 4);
    Image img(pic);
    Surface s(10, 10, 7);
    SetBlitTarget(s.px.data(), s.width, s.height);
    BlitRle(&SpanCopy, &img.image, 0, 0);
    EXPECT_EQ(s.CountNot(7), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(RleGetPixel(&img.image, x, y), 0);
}

TEST(RleImage, RecordAtAnOddAddressIsCopied) {
    Picture pic = SmallPicture();
    std::vector<uint8_t> bytes = mkdata::EncodeRleArt(pic);
    std::vector<uint8_t> shifted(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), shifted.begin() + 1);
    RleImage img;
    ASSERT_TRUE(img.Assign(shifted.data() + 1, bytes.size()));
    EXPECT_EQ(RleGetPixel(&img, 3, 0), 103);
}

// A record built word by word: {header u32, width, height, row offsets..., runs...}.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> w) {
    std::vector<uint8_t> out;
    for (uint16_t v : w) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    return out;
}

TEST(RleImage, MalformedRecordsAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"shorter than the header", Words({0, 0, 4})},
        {"row table past the end", Words({0, 0, 4, 3, 0})},
        {"row offset past the end", Words({0, 0, 4, 1, 9, 0, 0})},
        {"no end header", Words({0, 0, 4, 1, 0, 0, 2, 5, 5})},
        {"run wider than the image", Words({0, 0, 4, 1, 0, 3, 2, 5, 5, 0, 0})},
        {"run pixels past the end", Words({0, 0, 4, 1, 0, 0, 4, 5, 5})},
        {"too wide", Words({0, 0, 4000, 1, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        RleImage img;
        EXPECT_FALSE(img.Assign(c.bytes.data(), c.bytes.size())) << c.name;
        EXPECT_FALSE(img.Valid());
        Surface s(8, 8);
        SetBlitTarget(s.px.data(), s.width, s.height);
        BlitRle(&SpanCopy, &img, 0, 0);
        EXPECT_EQ(s.CountNot(0), 0) << c.name;
    }
    RleImage ok;
    auto good = Words({0, 0, 4, 1, 0, 1, 3, 5, 5, 5, 0, 0});
    EXPECT_TRUE(ok.Assign(good.data(), good.size()));
}

TEST(GetArtImage, FetchesItemArtAndReportsABadRecordOnce) {
    qxtest::MemoryArtSource source;
    qxtest::ReportCapture reports;
    source.PutArt(0x4005, mkdata::EncodeRleArt(SmallPicture()));
    source.PutArt(0x4006, Words({0, 0, 4, 1, 9}));
    const RleImage* img = GetArtImage(0x4005);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->Width(), 8);
    EXPECT_EQ(GetArtImage(0x4005), img);
    EXPECT_EQ(GetArtImage(0x4006), nullptr);
    EXPECT_EQ(GetArtImage(0x4006), nullptr);
    EXPECT_EQ(reports.count("SkipDrawHandler::GetArtImage"), 1u);
    EXPECT_EQ(GetArtImage(0x4007), nullptr) << "no entry";
    EXPECT_EQ(GetArtImage(5), nullptr) << "land ids are not run-length images";
    EXPECT_EQ(GetArtImage(0x10000), nullptr);
    EXPECT_EQ(GetArtImage(-1), nullptr);
}

}  // namespace

// Runs of every length class the run loops treat apart (short, a whole group of lanes and one
// more, several groups, and ragged ends), several to a row, each cut at both ends by clips,
// through the copy, the hue and the quarter blends, by the best run loops of this processor and
// by the portable ones: the pixels inside the clip are exactly the one-pixel formula's over a
// patterned target (the blends read it), and nothing outside the clip is touched.
TEST(RleBlit, RunsOfEveryLengthCopyExactlyWithinTheClip) {
    TestHues hues;
    SpanHueIndex = 123;
    struct Operation {
        const char* name;
        SpanOp op;
        uint16_t (*pixel)(uint16_t target, uint16_t source);
    };
    const Operation operations[] = {
        {"copy", &SpanCopy, [](uint16_t, uint16_t p) { return p; }},
        {"hue", &SpanHue, [](uint16_t, uint16_t p) { return TestHues::Colour(123, (p >> 10) & 31); }},
        {"blend 75", &SpanBlend75, [](uint16_t d, uint16_t p) { return Blend75(d, p); }},
        {"blend 25", &SpanBlend25, [](uint16_t d, uint16_t p) { return Blend25(d, p); }},
    };
    const int lengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 96, 97, 130};
    Picture pic(140, static_cast<int>(std::size(lengths)) + 1);
    for (size_t row = 0; row < std::size(lengths); ++row) {
        const int n = lengths[row];
        // The run starts at an odd column, a second short run follows after a gap of one.
        for (int x = 0; x < n; ++x)
            pic.at(1 + x, static_cast<int>(row)) = static_cast<uint16_t>(1 + (row * 150 + x * 1237) % 0x7fff);
        if (1 + n + 1 + 2 <= pic.width) {
            pic.at(n + 2, static_cast<int>(row)) = 0x7001;
            pic.at(n + 3, static_cast<int>(row)) = 0x7002;
        }
    }
    Image img(pic);
    const ScreenRect clips[] = {
        {0, 0, 400, 300},   // roomy
        {15, 0, 400, 300},  // cuts the left end of every run longer than a few pixels
        {0, 0, 43, 300},    // cuts the right ends
        {20, 3, 60, 12},    // both ends and some rows
        {0, 8, 400, 19},    // some rows, every column
        {11, 0, 12, 300},   // one column
    };
    const auto patterned = [] {
        Surface s(200, 40, 0);
        for (size_t i = 0; i < s.px.size(); ++i) s.px[i] = static_cast<uint16_t>((i * 2654435761u >> 11) & 0x7fff);
        return s;
    };
    const ScreenRect roomy = clips[0];
    for (const RleBlitPath path : {RleBlitPath::Best, RleBlitPath::Portable}) {
        SetRleBlitPath(path);
        const char* pathName = path == RleBlitPath::Best ? "best" : "portable";
        for (const Operation& o : operations)
            for (size_t c = 0; c <= std::size(clips); ++c) {
                // The last round draws through the unclipped blitter, which must equal the roomy clip.
                const bool unclipped = c == std::size(clips);
                const ScreenRect clip = unclipped ? roomy : clips[c];
                Surface s = patterned();
                SetBlitTarget(s.px.data(), s.width, s.height);
                if (unclipped)
                    BlitRle(o.op, &img.image, 10, 5);
                else
                    BlitRleClipped(o.op, &img.image, clip, 10, 5);
                Surface e = patterned();
                for (int y = 0; y < pic.height; ++y)
                    for (int x = 0; x < pic.width; ++x) {
                        const int sx = 10 + x, sy = 5 + y;
                        if (pic.get(x, y) && sx >= clip.left && sx < clip.right && sy >= clip.top && sy < clip.bottom)
                            e.at(sx, sy) = o.pixel(e.at(sx, sy), pic.get(x, y));
                    }
                EXPECT_EQ(s.px, e.px) << pathName << " " << o.name << (unclipped ? " unclipped " : " clip ")
                                      << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom;
            }
    }
    SetRleBlitPath(RleBlitPath::Best);
    SpanHueIndex = 0;
}

// The flat run list agrees with the run headers: every run once, at its column and row, with
// its pixels; the runs in groups of like lengths (up to 16, 17 to 32, longer), each group in
// row order, left to right; and each group's row table says where each row's runs start.
TEST(RleImage, RunListHoldsEveryRunOnceGroupedByLength) {
    struct Want {
        int x, y, count;
    };
    struct Case {
        const char* name;
        Picture pic;
        std::vector<Want> runs;                   // in list order
        std::vector<std::vector<uint32_t>> rows;  // per group: FirstRunOfRow(group, 0..height)
    };
    const auto paint = [](Picture& p, int x, int y, int n) {
        for (int i = 0; i < n; ++i) p.at(x + i, y) = static_cast<uint16_t>(1 + y * 97 + x + i);
    };
    Picture mixed(80, 5);
    paint(mixed, 0, 0, 40);  // row 0: a long run and a short one
    paint(mixed, 42, 0, 3);
    paint(mixed, 1, 1, 20);  // row 1: a middle one and one of exactly 16
    paint(mixed, 30, 1, 16);
    // row 2 empty
    paint(mixed, 0, 3, 33);  // row 3: one of each, the shortest last
    paint(mixed, 40, 3, 17);
    paint(mixed, 60, 3, 1);
    paint(mixed, 48, 4, 32);  // row 4: a middle one of exactly 32
    Case cases[] = {
        {"small", SmallPicture(), {{2, 0, 4}, {0, 1, 2}, {5, 1, 3}}, {{0, 1, 3, 3}, {3, 3, 3, 3}, {3, 3, 3, 3}}},
        {"mixed",
         mixed,
         {{42, 0, 3}, {30, 1, 16}, {60, 3, 1}, {1, 1, 20}, {40, 3, 17}, {48, 4, 32}, {0, 0, 40}, {0, 3, 33}},
         {{0, 1, 2, 2, 3, 3}, {3, 3, 4, 4, 5, 6}, {6, 7, 7, 7, 8, 8}}},
    };
    for (const Case& c : cases) {
        Image img(c.pic);
        ASSERT_EQ(img.image.RunCount(), c.runs.size()) << c.name;
        for (int32_t group = 0; group < RleImage::kRunGroups; ++group)
            for (int32_t y = 0; y <= c.pic.height; ++y)
                EXPECT_EQ(img.image.FirstRunOfRow(group, y), c.rows[size_t(group)][size_t(y)])
                    << c.name << " group " << group << " row " << y;
        const RleImage::Run* runs = img.image.Runs();
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(runs[i].x, c.runs[i].x) << c.name << " " << i;
            EXPECT_EQ(runs[i].y, c.runs[i].y) << c.name << " " << i;
            EXPECT_EQ(runs[i].count, uint32_t(c.runs[i].count)) << c.name << " " << i;
            const uint16_t* px = img.image.Words() + runs[i].pixels;
            EXPECT_EQ(px[-1], c.runs[i].count) << c.name << " " << i;
            for (int k = 0; k < c.runs[i].count; ++k)
                EXPECT_EQ(px[k], RleGetPixel(&img.image, c.runs[i].x + k, c.runs[i].y)) << c.name << " " << i;
        }
    }
}

namespace {

// The picture hued through entry `entry` of the test hue table as loaded with `reversed` ramps.
Surface HuedPicture(const Picture& p, int entry, bool reversed, int w, int h) {
    Surface s(w, h, 0);
    for (int y = 0; y < p.height && y < h; ++y)
        for (int x = 0; x < p.width && x < w; ++x)
            if (p.get(x, y)) {
                const int i = (p.get(x, y) >> 10) & 31;
                s.at(x, y) = TestHues::Colour(entry, reversed ? 31 - i : i);
            }
    return s;
}

void LoadReversedTestHues() {
    std::vector<uint8_t> bytes;
    for (int32_t e = 0; e < HueManager::kHueCount; ++e) {
        if (e % 8 == 0) bytes.insert(bytes.end(), 4, 0);
        for (int i = 0; i < 32; ++i) {
            const uint16_t c = TestHues::Colour(e, 31 - i);
            bytes.push_back(uint8_t(c));
            bytes.push_back(uint8_t(c >> 8));
        }
        bytes.insert(bytes.end(), 4 + 20, 1);
    }
    HueManager::LoadFromBytes(bytes.data(), bytes.size());
}

Picture Gradient(int w, int h, int seed) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = (y + seed) % 3; x < w - (y % 4); ++x)
            p.at(x, y) = static_cast<uint16_t>(1 + ((x * 977 + y * 131 + seed * 7919) % 0x7fff));
    return p;
}

}  // namespace

// A hued sprite drawn again is drawn from its hued copy; the copy never outlives what it was
// made from: a hue table loaded afresh, the image's record checked afresh at the same address,
// and a crowd of hues past the copies' cap all draw the right colours.
TEST(RleBlit, HuedSpritesFollowTheirHueAndTheirRecord) {
    TestHues hues;
    const Picture first = Gradient(40, 30, 1), second = Gradient(40, 30, 2);
    Image img(first);
    const auto draw = [&](int entry) {
        Surface s(40, 30, 0);
        SetBlitTarget(s.px.data(), s.width, s.height);
        SpanHueIndex = entry;
        BlitRle(&SpanHue, &img.image, 0, 0);
        return s;
    };
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(draw(123).px, HuedPicture(first, 123, false, 40, 30).px) << "round " << round;

    LoadReversedTestHues();
    EXPECT_EQ(draw(123).px, HuedPicture(first, 123, true, 40, 30).px) << "a new hue table";

    const std::vector<uint8_t> secondBytes = mkdata::EncodeRleArt(second);
    ASSERT_TRUE(img.image.Assign(secondBytes.data(), secondBytes.size()));
    EXPECT_EQ(draw(123).px, HuedPicture(second, 123, true, 40, 30).px) << "a new record at the same address";

    // Large images in many hues: the copies stay under their cap, and each hue still shows.
    const Picture large = Gradient(300, 160, 3);
    Image big(large);
    for (int entry = 1; entry < 90; ++entry) {
        Surface s(300, 160, 0);
        SetBlitTarget(s.px.data(), s.width, s.height);
        SpanHueIndex = entry;
        BlitRle(&SpanHue, &big.image, 0, 0);
        ASSERT_EQ(s.px, HuedPicture(large, entry, true, 300, 160).px) << "hue " << entry;
        ASSERT_LE(HuedCopyBytes(), size_t(4) << 20) << "hue " << entry;
    }
    SpanHueIndex = 0;
}

// A record may point a row's run list into another row's pixels. Its hued copy takes every run
// from the record as checked: hueing one run never changes what a later run reads as its
// header or its pixels.
TEST(RleBlit, HuedCopyOfARowListInsideAnotherRowsPixels) {
    TestHues hues;
    constexpr uint16_t p0 = 5 << 10, p1 = 9 << 10, p4 = 17 << 10, p5 = 30 << 10;
    // Width 8, height 2. Row 0 (list at word 0 after the table): six pixels from x 0. Row 1's list
    // starts at row 0's third pixel: skip 1, count 2, then row 0's last two pixels.
    const uint16_t words[] = {0, 0, 8, 2, 0, 4, 0, 6, p0, p1, 1, 2, p4, p5, 0, 0};
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(uint8_t(w));
        bytes.push_back(uint8_t(w >> 8));
    }
    RleImage image;
    ASSERT_TRUE(image.Assign(bytes.data(), bytes.size()));
    const int entry = 77;
    const auto hued = [&](uint16_t v) { return TestHues::Colour(entry, (v >> 10) & 31); };
    Surface want(8, 2, 0);
    const uint16_t row0[] = {p0, p1, 1, 2, p4, p5};
    for (int x = 0; x < 6; ++x) want.at(x, 0) = hued(row0[x]);
    want.at(1, 1) = hued(p4);
    want.at(2, 1) = hued(p5);
    for (int round = 0; round < 2; ++round) {  // the copy is made, then drawn from again
        Surface s(8, 2, 0);
        SetBlitTarget(s.px.data(), s.width, s.height);
        SpanHueIndex = entry;
        BlitRle(&SpanHue, &image, 0, 0);
        EXPECT_EQ(s.px, want.px) << "round " << round;
    }
    SpanHueIndex = 0;
}

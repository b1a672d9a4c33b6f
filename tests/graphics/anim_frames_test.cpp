// Animation records and frames: decoding with its checks, the frame blitter (mirroring, hue
// word, clipping), the shadow and the hit test.
#include <gtest/gtest.h>

#include <array>

#include "anim_test_support.h"
#include "core/data_cache.h"
#include "support/install_fixture.h"
#include "graphics/anim_frames.h"
#include "graphics/hue_manager.h"
#include "graphics/light_scale_table.h"
#include "graphics_test_support.h"
#include "mkdata/anim_ids.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "support/report_capture.h"

using namespace animtest;

namespace {

// One frame: the run of the mirroring example (row -1, column -3, two pixels).
TestFrame ExampleFrame(uint8_t first = 5, uint8_t second = 9) {
    TestFrame f;
    f.cx = 3;
    f.cy = 0;
    f.w = 6;
    f.h = 2;
    f.runs = {{-1, -3, {first, second}}};
    return f;
}

AnimFrame Decode(const std::vector<uint8_t>& record, AnimRecord* rec, int index = 0) {
    EXPECT_TRUE(rec->Assign(record.data(), record.size()));
    AnimFrame frame;
    EXPECT_TRUE(rec->GetFrame(index, &frame));
    return frame;
}

TEST(AnimFrameBlit, MirroredRunsFlipAboutTheAnchorAndReverseTheirBytes) {
    auto bytes = RecordBytes({ExampleFrame()});
    AnimRecord rec;
    AnimFrame frame = Decode(bytes, &rec);
    {
        TargetSurface s(200, 200);
        DrawAnimFrame(AnimMirror::No, 0, 100, 100, s.all(), rec.Palette(), frame);
        EXPECT_EQ(s.at(97, 99), TestColour(5));
        EXPECT_EQ(s.at(98, 99), TestColour(9));
        EXPECT_EQ(s.CountNot(0), 2);
    }
    {
        TargetSurface s(200, 200);
        DrawAnimFrame(AnimMirror::Yes, 0, 100, 100, s.all(), rec.Palette(), frame);
        EXPECT_EQ(s.at(101, 99), TestColour(9));
        EXPECT_EQ(s.at(102, 99), TestColour(5));
        EXPECT_EQ(s.CountNot(0), 2);
    }
}

TEST(AnimFrameBlit, TheAnchorIsInViewPixelsLessTheScroll) {
    auto bytes = RecordBytes({ExampleFrame()});
    AnimRecord rec;
    AnimFrame frame = Decode(bytes, &rec);
    TargetSurface s(200, 200);
    GraphicManager::SetProjection(200, 1000, 2000);
    DrawAnimFrame(AnimMirror::No, 0, 1100, 2100, s.all(), rec.Palette(), frame);
    EXPECT_EQ(s.at(97, 99), TestColour(5));
    GraphicManager::SetProjection(200, 0, 0);
}

TEST(AnimFrameBlit, HueWordModes) {
    qxtest::TestHues hues;
    // Pixel 20 is grey (20, 20, 20); pixel 40 is not (31, 8, 0).
    TestFrame f;
    f.cx = 0;
    f.cy = 0;
    f.w = 2;
    f.h = 1;
    f.runs = {{-1, 0, {20, 40}}};
    auto bytes = RecordBytes({f});
    AnimRecord rec;
    AnimFrame frame = Decode(bytes, &rec);
    const uint16_t dst = 0x7fff;  // white destination
    const LightScaleTable& lt = GetLightScaleTable();
    auto shade = [&](uint16_t c) {
        int s = 23 - ((c >> 10) & 31);
        if (s < 0) s = 0;
        return uint16_t(lt.red[s][31] | lt.green[s][31] | lt.blue[s][31]);
    };
    const uint16_t grey = TestColour(20), other = TestColour(40);
    struct Case {
        uint16_t hueWord;
        uint16_t wantGrey, wantOther;
    } cases[] = {
        {0x0000, grey, other},
        {0xC000, grey, other},  // hue number 0: bits 14 and 15 do nothing
        {0x0005, qxtest::TestHues::Colour(4, 20), qxtest::TestHues::Colour(4, 31)},
        {0x8005, qxtest::TestHues::Colour(4, 20), other},
        {0x4005, shade(grey), shade(other)},
        {0xC005, shade(grey), other},
    };
    for (const Case& c : cases) {
        TargetSurface s(4, 4, dst);
        DrawAnimFrame(AnimMirror::No, c.hueWord, 0, 1, s.all(), rec.Palette(), frame);
        EXPECT_EQ(s.at(0, 0), c.wantGrey) << std::hex << c.hueWord;
        EXPECT_EQ(s.at(1, 0), c.wantOther) << std::hex << c.hueWord;
    }
}

TEST(AnimFrameBlit, ClippingByRowsAndColumns) {
    TestFrame f;
    f.cx = 4;
    f.cy = 0;
    f.w = 8;
    f.h = 4;
    for (int row = -4; row < 0; ++row) f.runs.push_back({row, -4, {1, 2, 3, 4, 5, 6, 7, 8}});
    auto bytes = RecordBytes({f});
    AnimRecord rec;
    AnimFrame frame = Decode(bytes, &rec);
    {
        // The whole frame lies below the clip: nothing is drawn.
        TargetSurface s(40, 40);
        DrawAnimFrame(AnimMirror::No, 0, 20, 30, ScreenRect{0, 0, 40, 20}, rec.Palette(), frame);
        EXPECT_EQ(s.CountNot(0), 0);
    }
    {
        // Rows 26..29 and columns 16..23; clip to rows 27..28, columns 18..21.
        TargetSurface s(40, 40);
        DrawAnimFrame(AnimMirror::No, 0, 20, 30, ScreenRect{18, 27, 22, 29}, rec.Palette(), frame);
        EXPECT_EQ(s.CountNot(0), 8);
        EXPECT_EQ(s.at(18, 27), TestColour(3));
        EXPECT_EQ(s.at(21, 28), TestColour(6));
        EXPECT_EQ(s.at(17, 27), 0);
        EXPECT_EQ(s.at(22, 27), 0);
    }
    {
        // A clip larger than the target never writes outside it.
        TargetSurface s(21, 28);
        DrawAnimFrame(AnimMirror::No, 0, 20, 30, ScreenRect{-100, -100, 100, 100}, rec.Palette(), frame);
        EXPECT_EQ(s.CountNot(0), 10);  // rows 26, 27 and columns 16..20 of the 21-wide target
    }
}

// A clip cuts a drawn frame and nothing else: for every pixel rule of the hue word, mirrored or
// not, and clips that cut runs at their left end, their right end, in their middle or not at
// all, the clipped picture equals the unclipped one inside the clip and keeps the background
// outside it. A mirrored picture is the plain one flipped about the anchor column.
TEST(AnimFrameBlit, ClippedAndMirroredPicturesMatchTheWholePicture) {
    qxtest::TestHues hues;
    TestFrame f;
    f.cx = 6;
    f.cy = 0;
    f.w = 13;
    f.h = 3;
    // Grey and coloured indexes, runs of several lengths, two runs on one row.
    f.runs = {{-3, -6, {20, 40, 20, 40, 20, 40, 20, 40, 20, 40, 20, 40, 20}},
              {-2, -5, {40, 20, 40}},
              {-2, 0, {20, 20, 40, 40, 20}},
              {-1, -2, {40}}};
    auto bytes = RecordBytes({f});
    AnimRecord rec;
    AnimFrame frame = Decode(bytes, &rec);
    const uint16_t background = 0x4e73;
    constexpr int32_t kW = 40, kH = 12, kAx = 20, kAy = 8;
    const uint16_t hueWords[] = {0x0000, 0x0005, 0x8005, 0x4005, 0xC005};
    const ScreenRect clips[] = {{0, 0, kW, kH},  {16, 0, kW, kH}, {0, 0, 23, kH}, {17, 5, 22, 7},
                                {19, 0, 20, kH}, {25, 0, kW, kH}, {0, 6, kW, 8},  {10, 0, 14, kH}};
    for (uint16_t hueWord : hueWords) {
        TargetSurface plain(kW, kH, background);
        DrawAnimFrame(AnimMirror::No, hueWord, kAx, kAy, plain.all(), rec.Palette(), frame);
        const std::vector<uint16_t> plainPx = plain.px;
        TargetSurface mirrored(kW, kH, background);
        DrawAnimFrame(AnimMirror::Yes, hueWord, kAx, kAy, mirrored.all(), rec.Palette(), frame);
        const std::vector<uint16_t> mirroredPx = mirrored.px;
        if (hueWord == 0) {
            EXPECT_EQ(plain.CountNot(background), 22);  // every run drawn
        }
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const int32_t flipped = 2 * kAx - 1 - x;
                const uint16_t want = flipped >= 0 && flipped < kW ? plainPx[size_t(y) * kW + flipped] : background;
                ASSERT_EQ(mirroredPx[size_t(y) * kW + x], want)
                    << std::hex << hueWord << std::dec << " " << x << "," << y;
            }
        for (const AnimMirror mirror : {AnimMirror::No, AnimMirror::Yes}) {
            const std::vector<uint16_t>& whole = mirror == AnimMirror::Yes ? mirroredPx : plainPx;
            for (const ScreenRect& clip : clips) {
                TargetSurface s(kW, kH, background);
                DrawAnimFrame(mirror, hueWord, kAx, kAy, clip, rec.Palette(), frame);
                for (int32_t y = 0; y < kH; ++y)
                    for (int32_t x = 0; x < kW; ++x) {
                        const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                        ASSERT_EQ(s.at(x, y), inside ? whole[size_t(y) * kW + x] : background)
                            << std::hex << hueWord << std::dec << " mirrored " << (mirror == AnimMirror::Yes)
                            << " clip " << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom
                            << " at " << x << "," << y;
                    }
                // The shadow is cut the same way.
                TargetSurface whole2(kW, kH, background), cut(kW, kH, background);
                SetBlitTarget(whole2.px.data(), kW, kH);
                DrawAnimShadow(mirror, kAx, kAy + 2, whole2.all(), frame);
                SetBlitTarget(cut.px.data(), kW, kH);
                DrawAnimShadow(mirror, kAx, kAy + 2, clip, frame);
                for (int32_t y = 0; y < kH; ++y)
                    for (int32_t x = 0; x < kW; ++x) {
                        const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                        ASSERT_EQ(cut.at(x, y), inside ? whole2.at(x, y) : background) << "shadow " << x << "," << y;
                    }
            }
        }
    }
}

TEST(AnimShadow, HalfHeightLeaningRightAndHalvingThePixels) {
    TestFrame f;
    f.cx = 0;
    f.cy = 0;
    f.w = 4;
    f.h = 21;
    f.runs = {{-21, 0, {1, 1, 1, 1}}, {-20, 0, {1, 1, 1, 1}}, {-1, 0, {1, 1}}};
    auto bytes = RecordBytes({f});
    AnimRecord rec;
    AnimFrame frame = Decode(bytes, &rec);
    {
        TargetSurface s(60, 60, 0x7fff);
        DrawAnimShadow(AnimMirror::No, 20, 40, s.all(), frame);
        // Only the even row -20 casts a shadow: row 40 - 10, starting 10 columns right.
        EXPECT_EQ(s.CountNot(0x7fff), 4);
        for (int x = 30; x < 34; ++x) EXPECT_EQ(s.at(x, 30), 0x3def) << x;
    }
    {
        TargetSurface s(60, 60, 0x7fff);
        DrawAnimShadow(AnimMirror::Yes, 20, 40, s.all(), frame);
        // Mirrored: starts at anchor - column - half - length = 20 - 0 + 10 - 4.
        EXPECT_EQ(s.CountNot(0x7fff), 4);
        for (int x = 26; x < 30; ++x) EXPECT_EQ(s.at(x, 30), 0x3def) << x;
    }
}

TEST(AnimHitTest, PointsOnAndBesideTheRuns) {
    auto bytes = RecordBytes({ExampleFrame()});
    AnimRecord rec;
    AnimFrame frame = Decode(bytes, &rec);
    struct Case {
        int x, y;
        AnimMirror mirror;
        bool hit;
    } cases[] = {
        {97, 99, AnimMirror::No, true},    {98, 99, AnimMirror::No, true},   {96, 99, AnimMirror::No, false},
        {99, 99, AnimMirror::No, false},   {97, 98, AnimMirror::No, false},  {97, 100, AnimMirror::No, false},
        {101, 99, AnimMirror::Yes, true},  {102, 99, AnimMirror::Yes, true}, {100, 99, AnimMirror::Yes, false},
        {103, 99, AnimMirror::Yes, false}, {97, 99, AnimMirror::Yes, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitTestAnimFrame(c.x, c.y, c.mirror, 100, 100, frame), c.hit) << c.x << "," << c.y;
    EXPECT_FALSE(HitTestAnimFrame(97, 99, AnimMirror::No, 100, 100, AnimFrame{}));
}

// ---- checks of the decoder ----

std::vector<uint8_t> WithU32At(std::vector<uint8_t> v, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(value >> (8 * i));
    return v;
}

TEST(AnimRecordDecode, MalformedRecordsAreRefused) {
    const auto good = RecordBytes({ExampleFrame()});
    AnimRecord rec;
    ASSERT_TRUE(rec.Assign(good.data(), good.size()));
    const size_t frame0 = 512 + 8;  // first frame's bytes (after the count and one offset)
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"shorter than the palette", std::vector<uint8_t>(good.begin(), good.begin() + 300)},
        {"no frame count", std::vector<uint8_t>(good.begin(), good.begin() + 514)},
        {"frame count beyond the bytes", WithU32At(good, 512, 0x40000000)},
        {"offset inside the offset table", WithU32At(good, 516, 4)},
        {"offset past the end", WithU32At(good, 516, uint32_t(good.size()))},
    };
    for (const Case& c : cases) {
        AnimRecord r;
        EXPECT_FALSE(r.Assign(c.bytes.data(), c.bytes.size())) << c.name;
        EXPECT_FALSE(r.Valid()) << c.name;
    }

    // Records whose header is fine but whose frame is not.
    auto badFrame = [&](TestFrame f) { return RecordBytes({f}); };
    TestFrame outsideBox = ExampleFrame();
    outsideBox.runs[0].col = 2;  // columns 2..3 pass the box's right edge (3)
    TestFrame belowBox = ExampleFrame();
    belowBox.runs[0].row = 0;  // the box ends at row -1
    TestFrame descending = ExampleFrame();
    descending.runs = {{-1, -3, {1}}, {-2, -3, {1}}};
    TestFrame huge = ExampleFrame();
    huge.w = 2000;
    huge.cx = 3;
    std::vector<uint8_t> noEnd = good;
    noEnd.resize(noEnd.size() - 4);  // the end word cut off
    std::vector<uint8_t> longRun = WithU32At(good, frame0 + 8, EncodeAnimRun(200, -1, -3));
    struct FrameCase {
        const char* name;
        std::vector<uint8_t> bytes;
    } frameCases[] = {
        {"run outside the frame's columns", badFrame(outsideBox)},
        {"run below the frame", badFrame(belowBox)},
        {"rows not ascending", badFrame(descending)},
        {"frame too wide", badFrame(huge)},
        {"no end word", noEnd},
        {"run longer than the record", longRun},
    };
    for (const FrameCase& c : frameCases) {
        AnimRecord r;
        ASSERT_TRUE(r.Assign(c.bytes.data(), c.bytes.size())) << c.name;
        AnimFrame f;
        EXPECT_FALSE(r.GetFrame(0, &f)) << c.name;
        EXPECT_FALSE(f.Valid()) << c.name;
    }
}

TEST(AnimRecordDecode, FrameIndexesAndEmptyFrames) {
    TestFrame empty;
    empty.empty = true;
    auto bytes = RecordBytes({ExampleFrame(), empty});
    AnimRecord rec;
    ASSERT_TRUE(rec.Assign(bytes.data(), bytes.size()));
    EXPECT_EQ(rec.FrameCount(), 2);
    AnimFrame f;
    EXPECT_TRUE(rec.GetFrame(0, &f));
    EXPECT_FALSE(rec.GetFrame(1, &f));
    EXPECT_FALSE(rec.HasFrameData(1));
    EXPECT_FALSE(rec.GetFrame(2, &f));
    EXPECT_FALSE(rec.GetFrame(-1, &f));
}

TEST(AnimRecordLoad, NegativeMissingAndMalformedRecordsGiveNoAnimation) {
    MemoryAnimSource source;
    source.Put(0, 7, RecordBytes({ExampleFrame()}));
    source.Put(1, 7, RecordBytes({ExampleFrame(6, 6)}));
    auto bad = RecordBytes({ExampleFrame()});
    bad.resize(520);
    source.Put(0, 8, bad);
    TestFrame outside = ExampleFrame();
    outside.runs[0].col = 2;
    source.Put(0, 9, RecordBytes({outside}));

    AnimRecord rec;
    AnimFrame frame;
    EXPECT_FALSE(LoadAnimRecord(0, -1, &rec));
    EXPECT_TRUE(source.fetched.empty());  // a negative record is never asked for
    EXPECT_FALSE(LoadAnimRecord(0, 6, &rec));
    ASSERT_TRUE(LoadAnimFrame(1, 7, 0, &rec, &frame));
    EXPECT_EQ(source.fetched.back(), (std::pair<int32_t, int32_t>{1, 7}));
    EXPECT_FALSE(LoadAnimFrame(0, 7, 1, &rec, &frame));  // frame index past the count

    qxtest::ReportCapture capture;
    EXPECT_FALSE(LoadAnimRecord(0, 8, &rec));
    EXPECT_FALSE(LoadAnimRecord(0, 8, &rec));
    EXPECT_FALSE(LoadAnimFrame(0, 9, 0, &rec, &frame));
    EXPECT_FALSE(LoadAnimFrame(0, 9, 0, &rec, &frame));
    EXPECT_EQ(capture.count("record 8 of animation set 0"), 1u);
    EXPECT_EQ(capture.count("record 9 of animation set 0: malformed frame"), 1u);
}

// ---- frames made ready to draw ----

TestFrame EmptyFrame() {
    TestFrame f;
    f.empty = true;
    return f;
}

// Frames whose runs take every path of the image blitters: runs of 1 to 40 pixels (single
// pixels, the four-, eight- and sixteen-pixel groups and their overlapping tails), grey and
// coloured indexes, two runs on one row, overlapping runs, odd and even rows (the shadow), and a
// palette colour with bit 15 set on a grey (the partial hue's careful path).
std::vector<uint8_t> ImageTestRecord() {
    TestFrame lengths;
    lengths.cx = 20;
    lengths.cy = 2;
    lengths.w = 44;
    lengths.h = 42;
    for (int32_t n = 1; n <= 40; ++n) {
        std::vector<uint8_t> bytes;
        for (int32_t i = 0; i < n; ++i)
            bytes.push_back(static_cast<uint8_t>((i * 7 + n) % 3 == 0 ? 40 + i : 3 + (i + n) % 28));
        lengths.runs.push_back({-44 + n, -20 + (n % 4), bytes});
    }
    TestFrame shared;
    shared.cx = 6;
    shared.cy = -4;
    shared.w = 13;
    shared.h = 4;
    shared.runs = {{0, -6, {20, 40, 200, 41, 20, 200, 20, 40, 20, 40, 21, 40, 20}},
                   {1, -5, {40, 200, 40}},
                   {1, -4, {20, 20, 40, 40, 200, 7, 9}},  // overlaps the run before
                   {2, 5, {200}},
                   {3, -2, {40, 200}}};
    std::vector<uint8_t> bytes = RecordBytes({lengths, shared, EmptyFrame()});
    // Palette entry 200: a grey with bit 15 set.
    const uint16_t marked = 0x8000 | (12 << 10) | (12 << 5) | 12;
    bytes[400] = static_cast<uint8_t>(marked);
    bytes[401] = static_cast<uint8_t>(marked >> 8);
    return bytes;
}

// Images draw, shade and hit exactly what the frames they come from do, on every path, for
// every hue rule, both orientations, and clips that cut runs anywhere or leave them whole.
TEST(AnimFrameImage, DrawsShadesAndHitsAsTheFrameDoes) {
    qxtest::TestHues hues;
    const std::vector<uint8_t> bytes = ImageTestRecord();
    AnimRecord rec;
    ASSERT_TRUE(rec.Assign(bytes.data(), bytes.size()));
    const uint16_t background = 0x4e73;
    constexpr int32_t kW = 90, kH = 70, kAx = 40, kAy = 55;
    const uint16_t hueWords[] = {0x0000, 0x0005, 0x8005, 0x4005, 0xC005, 0x0bb8};
    const ScreenRect clips[] = {{0, 0, kW, kH},  {0, 0, 30, kH}, {33, 0, kW, kH}, {36, 20, 47, 58},
                                {0, 30, kW, kH}, {0, 0, kW, 30}, {39, 0, 41, kH}, {-50, -50, 500, 500},
                                {60, 0, kW, kH}, {0, 56, kW, kH}};
    for (int32_t index = 0; index < 2; ++index) {
        AnimFrame frame;
        ASSERT_TRUE(rec.GetFrame(index, &frame));
        for (const AnimMirror mirror : {AnimMirror::No, AnimMirror::Yes}) {
            const AnimFrameImage image(frame, rec.Palette(), mirror);
            EXPECT_EQ(image.highBit, index == 1);
            for (const ScreenRect& clip : clips) {
                for (uint16_t hueWord : hueWords)
                    for (const AnimBlitPath path :
                         {AnimBlitPath::Best, AnimBlitPath::Lanes256, AnimBlitPath::Portable}) {
                        TargetSurface want(kW, kH, background), got(kW, kH, background);
                        SetBlitTarget(want.px.data(), kW, kH);
                        DrawAnimFrame(mirror, hueWord, kAx, kAy, clip, rec.Palette(), frame);
                        SetBlitTarget(got.px.data(), kW, kH);
                        SetAnimBlitPath(path);
                        DrawAnimImage(hueWord, kAx, kAy, clip, image);
                        SetAnimBlitPath(AnimBlitPath::Best);
                        ASSERT_EQ(got.px, want.px)
                            << "frame " << index << " mirrored " << (mirror == AnimMirror::Yes) << " hue " << std::hex
                            << hueWord << std::dec << " path " << static_cast<int>(path) << " clip " << clip.left << ","
                            << clip.top << "," << clip.right << "," << clip.bottom;
                    }
                for (const AnimBlitPath path : {AnimBlitPath::Best, AnimBlitPath::Lanes256, AnimBlitPath::Portable}) {
                    TargetSurface want(kW, kH, background), got(kW, kH, background);
                    SetBlitTarget(want.px.data(), kW, kH);
                    DrawAnimShadow(mirror, kAx, kAy, clip, frame);
                    SetBlitTarget(got.px.data(), kW, kH);
                    SetAnimBlitPath(path);
                    DrawAnimImageShadow(kAx, kAy, clip, image);
                    SetAnimBlitPath(AnimBlitPath::Best);
                    ASSERT_EQ(got.px, want.px)
                        << "shadow of frame " << index << " path " << static_cast<int>(path) << " clip " << clip.left
                        << "," << clip.top << "," << clip.right << "," << clip.bottom;
                }
            }
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = 0; x < kW; ++x)
                    ASSERT_EQ(HitTestAnimImage(x, y, kAx, kAy, image), HitTestAnimFrame(x, y, mirror, kAx, kAy, frame))
                        << x << "," << y;
        }
    }
}

// Images drawn into the corner of a target whose height is not known (the world's own case)
// and whose pixels end with the clip: every run that ends near the clip's right edge or on the
// last row stays inside the pixels, on every path, for every hue rule and the shadow.
TEST(AnimFrameImage, RunsAtTheTargetsLastPixelsStayInside) {
    qxtest::TestHues hues;
    const std::vector<uint8_t> bytes = ImageTestRecord();
    AnimRecord rec;
    ASSERT_TRUE(rec.Assign(bytes.data(), bytes.size()));
    constexpr int32_t kW = 60, kH = 50;
    const uint16_t background = 0x1234;
    const ScreenRect clip{0, 0, kW, kH};
    for (int32_t index = 0; index < 2; ++index) {
        AnimFrame frame;
        ASSERT_TRUE(rec.GetFrame(index, &frame));
        for (const AnimMirror mirror : {AnimMirror::No, AnimMirror::Yes}) {
            const AnimFrameImage image(frame, rec.Palette(), mirror);
            // The box's bottom-right corner on the target's last pixel, then a pixel or two in.
            for (int32_t in = 0; in < 3; ++in) {
                const int32_t ax = kW - image.box.right - in, ay = kH - image.box.bottom - in;
                const int32_t sx = kW - image.shadowBox.right - in, sy = kH - image.shadowBox.bottom - in;
                for (uint16_t hueWord : {0x0000, 0x0005, 0x8005, 0x4005})
                    for (const AnimBlitPath path :
                         {AnimBlitPath::Best, AnimBlitPath::Lanes256, AnimBlitPath::Portable}) {
                        TargetSurface want(kW, kH, background), got(kW, kH, background);
                        SetBlitTarget(want.px.data(), kW, kH);
                        DrawAnimFrame(mirror, hueWord, ax, ay, clip, rec.Palette(), frame);
                        DrawAnimShadow(mirror, sx, sy, clip, frame);
                        SetBlitTarget(got.px.data(), kW, 0);
                        SetAnimBlitPath(path);
                        DrawAnimImage(hueWord, ax, ay, clip, image);
                        DrawAnimImageShadow(sx, sy, clip, image);
                        SetAnimBlitPath(AnimBlitPath::Best);
                        ASSERT_EQ(got.px, want.px)
                            << "frame " << index << " mirrored " << (mirror == AnimMirror::Yes) << " hue " << std::hex
                            << hueWord << std::dec << " in " << in << " path " << static_cast<int>(path);
                    }
            }
        }
    }
}

// An image keeps its runs in groups of like lengths, each group in the record's order, unless
// two runs of a row overlap (then the record's order decides which shows, and it is kept);
// runs of no pixels are left out. Either way it draws and hits as the frame does.
TEST(AnimFrameImage, RunsAreGroupedByLengthUnlessTheyOverlap) {
    qxtest::TestHues hues;
    auto run = [](int32_t row, int32_t col, int32_t n) {
        std::vector<uint8_t> bytes;
        for (int32_t i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(3 + (row * 5 + i) % 60));
        return TestRun{row, col, bytes};
    };
    struct Case {
        const char* name;
        std::vector<TestRun> runs;
        bool grouped;
        std::vector<int32_t> lengths;  // of the image's runs, in their kept order
        std::array<uint32_t, 5> groupBegin;
    };
    const Case cases[] = {
        {"every length class, rows ascending",
         {run(-30, -10, 2), run(-29, -10, 20), run(-28, -10, 9), run(-27, -10, 5), run(-26, -10, 1), run(-25, -10, 16),
          run(-24, -10, 8), run(-23, -10, 4), run(-22, -10, 3), run(-21, -10, 15), run(-20, -10, 7)},
         true,
         {20, 16, 9, 8, 15, 5, 4, 7, 2, 1, 3},
         {0, 2, 5, 8, 11}},
        {"runs side by side on a row, and a run of no pixels",
         {run(-10, -10, 3), run(-10, -7, 12), run(-10, 5, 0), run(-10, 6, 4), run(-9, -10, 17)},
         true,
         {17, 12, 4, 3},
         {0, 1, 2, 3, 4}},
        {"overlapping runs on a row",
         {run(-10, -10, 3), run(-9, -10, 12), run(-9, -2, 5), run(-8, -10, 17)},
         false,
         {3, 12, 5, 17},
         {0, 4, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFrame f;
        f.cx = 12;
        f.cy = 1;
        f.w = 32;
        f.h = 32;
        f.runs = c.runs;
        const std::vector<uint8_t> bytes = RecordBytes({f});
        AnimRecord rec;
        ASSERT_TRUE(rec.Assign(bytes.data(), bytes.size()));
        AnimFrame frame;
        ASSERT_TRUE(rec.GetFrame(0, &frame));
        for (const AnimMirror mirror : {AnimMirror::No, AnimMirror::Yes}) {
            const AnimFrameImage image(frame, rec.Palette(), mirror);
            EXPECT_EQ(image.grouped, c.grouped);
            std::vector<int32_t> lengths;
            for (const AnimFrameImage::Run& r : image.runs) lengths.push_back(r.length);
            EXPECT_EQ(lengths, c.lengths);
            for (int32_t g = 0; g <= AnimFrameImage::kGroups; ++g) EXPECT_EQ(image.groupBegin[g], c.groupBegin[g]) << g;
            // Each group's colours start where the runs before it end.
            uint32_t colour = 0;
            for (int32_t g = 0; g < AnimFrameImage::kGroups && c.grouped; ++g) {
                EXPECT_EQ(image.groupColour[g], colour) << g;
                for (uint32_t i = image.groupBegin[g]; i < image.groupBegin[g + 1]; ++i) {
                    EXPECT_EQ(AnimFrameImage::GroupOf(image.runs[i].length), g);
                    colour += static_cast<uint32_t>(image.runs[i].length);
                }
            }
            constexpr int32_t kW = 60, kH = 50, kAx = 25, kAy = 45;
            for (const ScreenRect& clip : {ScreenRect{0, 0, kW, kH}, ScreenRect{0, 0, 20, kH},
                                           ScreenRect{0, 17, kW, 40}, ScreenRect{0, 0, kW, 24}})
                for (uint16_t hueWord : {0x0000, 0x0005, 0x8005, 0x4005})
                    for (const AnimBlitPath path :
                         {AnimBlitPath::Best, AnimBlitPath::Lanes256, AnimBlitPath::Portable}) {
                        TargetSurface want(kW, kH, 0x2222), got(kW, kH, 0x2222);
                        SetBlitTarget(want.px.data(), kW, kH);
                        DrawAnimFrame(mirror, hueWord, kAx, kAy, clip, rec.Palette(), frame);
                        SetBlitTarget(got.px.data(), kW, kH);
                        SetAnimBlitPath(path);
                        DrawAnimImage(hueWord, kAx, kAy, clip, image);
                        SetAnimBlitPath(AnimBlitPath::Best);
                        ASSERT_EQ(got.px, want.px) << "mirrored " << (mirror == AnimMirror::Yes) << " hue " << std::hex
                                                   << hueWord << std::dec << " clip " << clip.top << "-" << clip.bottom;
                    }
            // The shadow's runs are always grouped, and shade as the frame's shadow does.
            for (int32_t g = 0; g < AnimFrameImage::kGroups; ++g)
                for (uint32_t i = image.shadowGroupBegin[g]; i < image.shadowGroupBegin[g + 1]; ++i)
                    EXPECT_EQ(AnimFrameImage::ShadowGroupOf(image.shadowRuns[i].length), g);
            EXPECT_EQ(image.shadowGroupBegin[AnimFrameImage::kGroups], image.shadowRuns.size());
            for (const ScreenRect& clip :
                 {ScreenRect{0, 0, kW, kH}, ScreenRect{0, 0, 30, kH}, ScreenRect{0, 30, kW, 40}}) {
                TargetSurface want(kW, kH, 0x2222), got(kW, kH, 0x2222);
                SetBlitTarget(want.px.data(), kW, kH);
                DrawAnimShadow(mirror, kAx, kAy, clip, frame);
                SetBlitTarget(got.px.data(), kW, kH);
                DrawAnimImageShadow(kAx, kAy, clip, image);
                ASSERT_EQ(got.px, want.px) << "shadow, clip " << clip.right << "," << clip.top << "-" << clip.bottom;
            }
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = 0; x < kW; ++x)
                    ASSERT_EQ(HitTestAnimImage(x, y, kAx, kAy, image), HitTestAnimFrame(x, y, mirror, kAx, kAy, frame))
                        << x << "," << y;
        }
    }
}

// A figure's layers drawn together equal its images and shadows drawn one after the other, for
// lists longer than any figure's too (their hues looked up apart), and clipped.
TEST(AnimFrameImage, LayersDrawnTogetherEqualTheImagesOneByOne) {
    qxtest::TestHues hues;
    const std::vector<uint8_t> bytes = ImageTestRecord();
    AnimRecord rec;
    ASSERT_TRUE(rec.Assign(bytes.data(), bytes.size()));
    AnimFrame lengths, shared;
    ASSERT_TRUE(rec.GetFrame(0, &lengths));
    ASSERT_TRUE(rec.GetFrame(1, &shared));
    const AnimFrameImage images[] = {AnimFrameImage(lengths, rec.Palette(), AnimMirror::No),
                                     AnimFrameImage(lengths, rec.Palette(), AnimMirror::Yes),
                                     AnimFrameImage(shared, rec.Palette(), AnimMirror::No)};
    const uint16_t hueWords[] = {0x0000, 0x0005, 0x8005, 0x4005, 0x0bb8, 0x0007};
    constexpr int32_t kW = 90, kH = 70, kAx = 40, kAy = 55;
    for (const int32_t count : {1, 6, 29, 32, 33, 40})
        for (const ScreenRect& clip : {ScreenRect{0, 0, kW, kH}, ScreenRect{30, 20, 50, 60}}) {
            std::vector<AnimLayer> layers;
            for (int32_t i = 0; i < count; ++i)
                layers.push_back(AnimLayer{&images[i % 3], hueWords[(i * 5) % 6], -(i % 4), i % 7 == 0});
            TargetSurface want(kW, kH, 0x4e73), got(kW, kH, 0x4e73);
            SetBlitTarget(want.px.data(), kW, kH);
            for (const AnimLayer& l : layers) {
                if (l.shadow)
                    DrawAnimImageShadow(kAx, kAy + l.dy, clip, *l.image);
                else
                    DrawAnimImage(l.hueWord, kAx, kAy + l.dy, clip, *l.image);
            }
            SetBlitTarget(got.px.data(), kW, kH);
            DrawAnimLayers(layers.data(), count, kAx, kAy, clip);
            ASSERT_EQ(got.px, want.px) << count << " layers, clip " << clip.left << "," << clip.top;
        }
}

// The cache answers as the record and frame loaders do, fetches a record once, and starts
// afresh when the records may have changed: the source replaced, a record put anew, or the
// data cache's contents changed.
TEST(AnimFrameImageCache, AnswersAsTheLoadersAndForgetsWhenTheDataChanges) {
    MemoryAnimSource source;
    source.Put(0, 7, RecordBytes({ExampleFrame(), EmptyFrame()}));
    ReleaseAnimFrameImages();

    const AnimFrameLookup first = LookUpAnimFrame(0, 7, 0, AnimMirror::No);
    ASSERT_TRUE(first.haveRecord);
    EXPECT_EQ(first.frameCount, 2);
    ASSERT_NE(first.image, nullptr);
    EXPECT_EQ(first.image->colours, (std::vector<uint16_t>{TestColour(5), TestColour(9)}));
    const AnimFrameLookup mirrored = LookUpAnimFrame(0, 7, 0, AnimMirror::Yes);
    ASSERT_NE(mirrored.image, nullptr);
    EXPECT_EQ(mirrored.image->colours, (std::vector<uint16_t>{TestColour(9), TestColour(5)}));
    const AnimFrameLookup empty = LookUpAnimFrame(0, 7, 1, AnimMirror::No);
    EXPECT_TRUE(empty.haveRecord);
    EXPECT_EQ(empty.image, nullptr);
    const AnimFrameLookup past = LookUpAnimFrame(0, 7, 2, AnimMirror::No);
    EXPECT_TRUE(past.haveRecord);
    EXPECT_EQ(past.image, nullptr);
    EXPECT_FALSE(LookUpAnimFrame(0, 8, 0, AnimMirror::No).haveRecord);
    EXPECT_FALSE(LookUpAnimFrame(0, -1, 0, AnimMirror::No).haveRecord);
    const size_t fetches = source.fetched.size();
    EXPECT_EQ(LookUpAnimFrame(0, 7, 0, AnimMirror::No).image, first.image);
    EXPECT_FALSE(LookUpAnimFrame(0, 8, 0, AnimMirror::No).haveRecord);
    EXPECT_EQ(source.fetched.size(), fetches);  // answered from the cache, the missing record too

    // A record put anew is drawn from its new bytes.
    source.Put(0, 7, RecordBytes({ExampleFrame(11, 12)}));
    const AnimFrameLookup replaced = LookUpAnimFrame(0, 7, 0, AnimMirror::No);
    ASSERT_NE(replaced.image, nullptr);
    EXPECT_EQ(replaced.image->colours, (std::vector<uint16_t>{TestColour(11), TestColour(12)}));
    EXPECT_EQ(replaced.frameCount, 1);

    // The data cache's contents changed (a versioned item written, files mapped afresh).
    const size_t before = source.fetched.size();
    CDHDCache::NoteContentChanged();
    ASSERT_NE(LookUpAnimFrame(0, 7, 0, AnimMirror::No).image, nullptr);
    EXPECT_EQ(source.fetched.size(), before + 1);
    ReleaseAnimFrameImages();
}

// Through the data cache itself: a record the server replaces (a versioned item written into
// the install) is drawn from its new bytes, and nothing is left once the files are closed.
TEST(AnimFrameImageCache, ARecordWrittenIntoTheInstallIsDrawnFromItsNewBytes) {
    qxtest::CoreInstall inst;
    inst.smallCache();
    ASSERT_TRUE(mkdata::WriteInstall(inst.install.str()));
    mkdata::IdxMulWriter anims(8);
    anims.set(7, RecordBytes({ExampleFrame()}));
    ASSERT_TRUE(anims.write(inst.hd() + mkdata::anim::kIndexFile, inst.hd() + mkdata::anim::kDataFile));
    inst.start();
    SetAnimItemSource(nullptr);
    ReleaseAnimFrameImages();
    const AnimFrameLookup before = LookUpAnimFrame(0, 7, 0, AnimMirror::No);
    ASSERT_NE(before.image, nullptr);
    EXPECT_EQ(before.image->colours, (std::vector<uint16_t>{TestColour(5), TestColour(9)}));

    const std::vector<uint8_t> replaced = RecordBytes({ExampleFrame(11, 12), ExampleFrame(13, 14)});
    ASSERT_TRUE(
        CDHDCache::AddVersionedItem(DF_ANIMIDX, DF_ANIM, 7, 0, replaced.data(), static_cast<int32_t>(replaced.size())));
    const AnimFrameLookup after = LookUpAnimFrame(0, 7, 0, AnimMirror::No);
    ASSERT_NE(after.image, nullptr);
    EXPECT_EQ(after.frameCount, 2);
    EXPECT_EQ(after.image->colours, (std::vector<uint16_t>{TestColour(11), TestColour(12)}));

    inst.stop();
    EXPECT_FALSE(LookUpAnimFrame(0, 7, 0, AnimMirror::No).haveRecord);
    ReleaseAnimFrameImages();
}

// The cache keeps at most its budget after a release, the images used last, and whatever a
// draw still holds until that release.
TEST(AnimFrameImageCache, StaysWithinItsBudget) {
    MemoryAnimSource source;
    TestFrame big;
    big.cx = 0;
    big.cy = 0;
    big.w = 200;
    big.h = 20;
    for (int32_t row = -20; row < 0; ++row) big.runs.push_back({row, 0, std::vector<uint8_t>(200, 9)});
    for (int32_t r = 0; r < 40; ++r) source.Put(0, r, RecordBytes({big}));
    const size_t budget = AnimFrameImageBudget();
    SetAnimFrameImageBudget(64 * 1024);  // about seven of these images
    ReleaseAnimFrameImages();
    for (int32_t r = 0; r < 40; ++r) {
        const AnimFrameLookup look = LookUpAnimFrame(0, r, 0, AnimMirror::No);
        ASSERT_NE(look.image, nullptr);
        EXPECT_EQ(look.image->colours.size(), 4000u);  // held until the next release
        if (r % 10 == 9) {
            ReleaseAnimFrameImages();
            EXPECT_LE(AnimFrameImageBytes(), 64u * 1024u);
            EXPECT_GT(AnimFrameImageCount(), 0u);
        }
    }
    const size_t fetches = source.fetched.size();
    ASSERT_NE(LookUpAnimFrame(0, 39, 0, AnimMirror::No).image, nullptr);  // the last one was kept
    EXPECT_EQ(source.fetched.size(), fetches);
    ASSERT_NE(LookUpAnimFrame(0, 0, 0, AnimMirror::No).image, nullptr);  // the first was not
    EXPECT_EQ(source.fetched.size(), fetches + 1);
    SetAnimFrameImageBudget(budget);
    ReleaseAnimFrameImages();
}

}  // namespace

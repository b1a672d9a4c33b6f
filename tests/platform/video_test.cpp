// The video layer: the doubled copy in both 16-bit layouts with clipping, opening the files our
// data maker writes (and refusing anything else), frame timing on the injected clock, and the
// null layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "mkdata/video_writers.h"
#include "platform/sound_device.h"
#include "platform/video.h"
#include "support/fake_clock.h"

namespace {

using qxp::VideoPixelLayout;

// Packing keeps the top bits of each channel: five each in Rgb555, but six for green in Rgb565.
// The last case shows the difference: 0x08040C has red 8, green 4 and blue 12. In five bits green
// 4 drops to 0, giving 0x0401; in six bits it stays 1, giving 0x0821.
TEST(VideoCopy, PacksPixelsInBothLayouts) {
    struct Case {
        uint32_t rgb;
        uint16_t rgb555, rgb565;
    } cases[] = {
        {0x000000, 0x0000, 0x0000}, {0xFFFFFF, 0x7FFF, 0xFFFF}, {0xFF0000, 0x7C00, 0xF800},
        {0x00FF00, 0x03E0, 0x07E0}, {0x0000FF, 0x001F, 0x001F}, {0x08040C, 0x0401, 0x0821},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qxp::PackVideoPixel(c.rgb, VideoPixelLayout::Rgb555), c.rgb555) << std::hex << c.rgb;
        EXPECT_EQ(qxp::PackVideoPixel(c.rgb, VideoPixelLayout::Rgb565), c.rgb565) << std::hex << c.rgb;
    }
}

// A 2 x 2 frame doubled onto buffers, placed so it is whole, cut on each side, or off the buffer.
TEST(VideoCopy, DoublesAndClipsToTheBuffer) {
    const uint32_t frame[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    // The filler o differs from the four colours, so a pixel written outside the picture's place
    // shows up in the comparison.
    const uint16_t r = 0x7C00, g = 0x03E0, b = 0x001F, w = 0x7FFF, o = 0x1111;
    // The doubled picture is 4 x 4. At (-1, -2) it covers columns -1 to 2 and rows -2 to 1, so
    // only its lower two rows remain, without their first column: b, w, w. At x 6 and x -4 it lies
    // just past an edge, and nothing may be written.
    struct Case {
        int32_t x, y;
        std::vector<uint16_t> want;  // a 6 x 5 buffer (pitch 6 pixels), filled with o before
    } cases[] = {
        {1, 1, {o, o, o, o, o, o,  //
                o, r, r, g, g, o,  //
                o, r, r, g, g, o,  //
                o, b, b, w, w, o,  //
                o, b, b, w, w, o}},
        {-1, -2, {b, w, w, o, o, o,  //
                  b, w, w, o, o, o,  //
                  o, o, o, o, o, o,  //
                  o, o, o, o, o, o,  //
                  o, o, o, o, o, o}},
        {4, 3, {o, o, o, o, o, o,  //
                o, o, o, o, o, o,  //
                o, o, o, o, o, o,  //
                o, o, o, o, r, r,  //
                o, o, o, o, r, r}},
        {6, 0, std::vector<uint16_t>(30, o)},
        {-4, 0, std::vector<uint16_t>(30, o)},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> buffer(30, o);
        // The pitch is given in bytes: 6 pixels of 2 bytes make 12. The height of 5 is in rows.
        qxp::CopyFrameDoubled(frame, 2, 2, buffer.data(), 12, 5, c.x, c.y, VideoPixelLayout::Rgb555);
        EXPECT_EQ(buffer, c.want) << c.x << "," << c.y;
    }
}

TEST(VideoCopy, KeepsRowsApartByThePitch) {
    const uint32_t frame[1] = {0x00FF00};
    std::vector<uint16_t> buffer(4 * 3, 0);  // pitch 4 pixels, the picture only 2 wide
    // A pitch of 8 bytes is 4 pixels, so the two columns right of the picture must stay 0 in both
    // rows it touches. Taking the picture's width as the row length would put the second row in
    // the wrong place.
    qxp::CopyFrameDoubled(frame, 1, 1, buffer.data(), 8, 3, 0, 1, VideoPixelLayout::Rgb565);
    EXPECT_EQ(buffer, (std::vector<uint16_t>{0, 0, 0, 0, 0x07E0, 0x07E0, 0, 0, 0x07E0, 0x07E0, 0, 0}));
}

// Builds a small video in memory at 10 frames per second, so each frame lasts 100 ms. The paint
// rule puts the frame number in red, x in green and y in blue, which makes every pixel tell where
// it came from. Steps of 8 and 16 survive the cut to 16-bit colour. A channel stays within its
// byte up to frame 31 and up to x or y 15; the tests that check pixels use the default 8 x 6 size.
std::vector<uint8_t> SmallVideo(int32_t frames, int32_t width = 8, int32_t height = 6, bool sound = true) {
    mkdata::VideoRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.frames = frames;
    recipe.framesPerSecond = 10;
    recipe.sound = sound;
    recipe.paint = [](int32_t f, int32_t x, int32_t y) {
        return uint32_t(f * 8) << 16 | uint32_t(x * 16) << 8 | uint32_t(y * 16);
    };
    return mkdata::VideoFileBytes(recipe);
}

TEST(VideoLayer, OpensTheInstallVideosWithTheirSizeAndFrameCount) {
    struct Case {
        const char* name;
        int32_t width, height;
        uint32_t frames;
    } cases[] = {{mkdata::kFirstLogoVideo, 320, 240, 30},
                 {mkdata::kSecondLogoVideo, 320, 240, 150},
                 {mkdata::kIntroVideo, 320, 160, 200}};
    for (const Case& c : cases) {
        const std::vector<uint8_t>& bytes = mkdata::InstallVideoBytes(c.name);
        std::string why;
        auto video = qxp::OpenVideoImage(bytes.data(), bytes.size(), qxp::VideoSound::Off, &why, "libav");
        ASSERT_TRUE(video) << c.name << ": " << why;
        EXPECT_EQ(video->Width(), c.width);
        EXPECT_EQ(video->Height(), c.height);
        EXPECT_EQ(video->FrameCount(), c.frames);
        // Frame numbers count from 1, and a freshly opened video already stands on its first frame
        // before anything is decoded.
        EXPECT_EQ(video->FrameNumber(), 1u);
    }
}

// Goes through the normal cycle of DecodeFrame, CopyDoubled and NextFrame, and compares every
// output pixel with the paint rule.
TEST(VideoLayer, DecodesEveryFrameLosslessly) {
    const std::vector<uint8_t> bytes = SmallVideo(5);
    auto video = qxp::OpenVideoImage(bytes.data(), bytes.size(), qxp::VideoSound::Off, nullptr, "libav");
    ASSERT_TRUE(video);
    for (int32_t f = 0; f < 5; ++f) {
        ASSERT_TRUE(video->DecodeFrame()) << f << ": " << video->Error();
        std::vector<uint16_t> out(16 * 12, 0);
        video->CopyDoubled(out.data(), 32, 12, 0, 0, VideoPixelLayout::Rgb565);
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                // Halving the output position undoes the doubling. In frame 2, output pixel (5, 3)
                // comes from source pixel (2, 1), painted 0x102010, which packs to 0x1102 in
                // Rgb565.
                const uint32_t rgb = uint32_t(f * 8) << 16 | uint32_t((x / 2) * 16) << 8 | uint32_t((y / 2) * 16);
                ASSERT_EQ(out[size_t(y) * 16 + size_t(x)], qxp::PackVideoPixel(rgb, VideoPixelLayout::Rgb565))
                    << f << " " << x << "," << y;
            }
        video->NextFrame();
    }
    EXPECT_EQ(video->FrameNumber(), 5u);  // it stays at the count
    EXPECT_FALSE(video->DecodeFrame());   // no sixth picture
}

// The library is loaded for the first open video and unloaded after the last: a video still
// open when another closes keeps decoding, and a video opened after all closed loads it afresh.
TEST(VideoLayer, TheLibraryStaysWhileAnyVideoIsOpen) {
    const std::vector<uint8_t> bytes = SmallVideo(3);
    auto first = qxp::OpenVideoImage(bytes.data(), bytes.size(), qxp::VideoSound::Off, nullptr, "libav");
    auto second = qxp::OpenVideoImage(bytes.data(), bytes.size(), qxp::VideoSound::Off, nullptr, "libav");
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    ASSERT_TRUE(first->DecodeFrame());
    // Closes the first video after it has decoded, while the second has not yet begun; the second
    // must still decode all three of its frames.
    first.reset();
    std::vector<uint16_t> out(16 * 12, 0);
    for (int f = 0; f < 3; ++f) {
        ASSERT_TRUE(second->DecodeFrame()) << f << ": " << second->Error();
        second->NextFrame();
    }
    // NextFrame does not discard the decoded picture, so after the loop the copy still shows the
    // third frame, whose red is 2 * 8 at the top-left corner.
    second->CopyDoubled(out.data(), 32, 12, 0, 0, VideoPixelLayout::Rgb565);
    EXPECT_EQ(out[0], qxp::PackVideoPixel(uint32_t(2 * 8) << 16, VideoPixelLayout::Rgb565));
    second.reset();
    auto third = qxp::OpenVideoImage(bytes.data(), bytes.size(), qxp::VideoSound::Off, nullptr, "libav");
    ASSERT_TRUE(third);
    ASSERT_TRUE(third->DecodeFrame()) << third->Error();
    third->CopyDoubled(out.data(), 32, 12, 0, 0, VideoPixelLayout::Rgb565);
    // The buffer still held the second video's red here, so black proves that the new video
    // decoded and copied its own first frame.
    EXPECT_EQ(out[0], qxp::PackVideoPixel(0, VideoPixelLayout::Rgb565));
}

TEST(VideoLayer, AFrameIsDueByTheInjectedClock) {
    // Declared before the video, so it is destroyed after it and the video never outlives its
    // clock.
    qxtest::FakeClock clock(5000);
    const std::vector<uint8_t> bytes = SmallVideo(4, 8, 6, false);
    auto video = qxp::OpenVideoImage(bytes.data(), bytes.size(), qxp::VideoSound::Off, nullptr, "libav");
    ASSERT_TRUE(video);
    EXPECT_FALSE(video->Wait());  // frame 1 at once
    // The frames here are never decoded: when a frame is due depends on its number and the clock
    // alone.
    video->NextFrame();
    EXPECT_TRUE(video->Wait());  // frame 2 after 100 ms at 10 per second
    clock.advance(99);
    EXPECT_TRUE(video->Wait());
    clock.advance(1);
    EXPECT_FALSE(video->Wait());
    video->NextFrame();
    clock.advance(150);  // 250 ms: frame 3 (200 ms) is due
    EXPECT_FALSE(video->Wait());
    video->NextFrame();
    // Due times are counted from the start, not from the previous frame. Frame 3 was shown at 250
    // ms, yet frame 4 is due at 300 ms rather than 350, so one late frame does not delay the ones
    // after it.
    EXPECT_TRUE(video->Wait());  // frame 4 keeps its own time, 300 ms
    clock.advance(50);
    EXPECT_FALSE(video->Wait());
}

// The size limit is inclusive: a picture with both sides exactly at the maximum opens and decodes.
// The refusal test below goes one pixel beyond on each side in turn.
TEST(VideoLayer, APictureAsLargeAsTheLargestScreenShowsDoubledOpens) {
    const std::vector<uint8_t> bytes = SmallVideo(2, qxp::kVideoMaxSide, qxp::kVideoMaxSide, false);
    std::string why;
    auto video = qxp::OpenVideoImage(bytes.data(), bytes.size(), qxp::VideoSound::Off, &why, "libav");
    ASSERT_TRUE(video) << why;
    EXPECT_EQ(video->Width(), qxp::kVideoMaxSide);
    EXPECT_EQ(video->Height(), qxp::kVideoMaxSide);
    EXPECT_EQ(video->FrameCount(), 2u);
    EXPECT_TRUE(video->DecodeFrame()) << video->Error();
}

TEST(VideoLayer, RefusesFilesOfAnotherKind) {
    const std::vector<uint8_t> good = SmallVideo(3);
    std::vector<uint8_t> garbage(4000);
    // A fixed byte pattern instead of random data, so a failure can be repeated.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
    const std::string wave = "RIFF\x24\x00\x00\x00WAVEfmt ";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"garbage", garbage},
        {"a sound file header", std::vector<uint8_t>(wave.begin(), wave.end())},
        {"the first hundred bytes", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
        {"no pictures", SmallVideo(0)},
        // A side over 400 could not be shown whole, doubled, on the largest screen.
        {"a picture 401 wide", SmallVideo(1, qxp::kVideoMaxSide + 1, 2, false)},
        {"a picture 401 tall", SmallVideo(1, 2, qxp::kVideoMaxSide + 1, false)},
    };
    // A refusal must return no video and also give a reason. The oversized cases are only 2 pixels
    // on their other side, so 401 x 2 has far fewer pixels than the accepted 400 x 400; this shows
    // that each side is checked, not the area.
    for (const Case& c : cases) {
        std::string why;
        auto video = qxp::OpenVideoImage(c.bytes.data(), c.bytes.size(), qxp::VideoSound::Off, &why, "libav");
        EXPECT_FALSE(video) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

// Files that opened before the bounds on a picture's size: a few kilobytes of them asked for
// a million decoded pixels at every frame.
TEST(VideoLayer, MalformedFilesAreRefused) {
    const std::filesystem::path dir = std::filesystem::path(QX_TEST_DATA_DIR) / "malformed" / "video";
    for (const char* name : {"picture_1024_square.mkv", "picture_401_wide.mkv"}) {
        std::ifstream in(dir / name, std::ios::binary);
        // The extra parentheses round the first iterator matter: without them C++ would read this
        // line as a function declaration.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A missing data file would read as empty and be refused anyway, so this check keeps the
        // test from passing without its input.
        ASSERT_FALSE(bytes.empty()) << name;
        std::string why;
        EXPECT_FALSE(qxp::OpenVideoImage(bytes.data(), bytes.size(), qxp::VideoSound::Off, &why, "libav")) << name;
        // Comparing the exact reason shows that the size check refused the file, not some other
        // failure to read it.
        EXPECT_EQ(why, "its picture size is out of range") << name;
    }
}

// Cuts a good 30-frame file at a third, at half and 7 bytes before its end. Refusing the file is
// allowed; if it opens, the frame count must not exceed the original 30.
TEST(VideoLayer, ATruncatedFileOpensShortOrFailsButNeverReadsPastItsEnd) {
    const std::vector<uint8_t>& full = mkdata::InstallVideoBytes(mkdata::kFirstLogoVideo);
    for (size_t cut : {full.size() / 3, full.size() / 2, full.size() - 7}) {
        std::vector<uint8_t> bytes(full.begin(), full.begin() + ptrdiff_t(cut));
        auto video = qxp::OpenVideoImage(bytes.data(), bytes.size(), qxp::VideoSound::Off, nullptr, "libav");
        if (!video) continue;
        EXPECT_LT(video->FrameCount(), 31u);
        // Tries up to two frames beyond the reported count and stops at the first failed decode,
        // so the end of the data is reached even when the count is too low.
        for (uint32_t f = 0; f < video->FrameCount() + 2 && video->DecodeFrame(); ++f) video->NextFrame();
    }
}

// The null layer turns down even a well-formed video, with a fixed reason. An unknown layer name
// falls back to null, so a misspelt name means no video rather than a different decoder.
TEST(VideoLayer, TheNullLayerOpensNothing) {
    const std::vector<uint8_t> bytes = SmallVideo(2);
    std::string why;
    EXPECT_FALSE(qxp::OpenVideoImage(bytes.data(), bytes.size(), qxp::VideoSound::Off, &why, "null"));
    EXPECT_EQ(why, "no video layer");
    EXPECT_STREQ(qxp::VideoLayerName("null"), "null");
    EXPECT_STREQ(qxp::VideoLayerName("libav"), "libav");
    EXPECT_STREQ(qxp::VideoLayerName("something else"), "null");
}

// Output must depend on the recipe alone. The second check rebuilds the intro from its recipe and
// expects the very bytes that InstallVideoBytes hands out.
TEST(VideoLayer, TheDataMakerWritesTheSameBytesEveryTime) {
    EXPECT_EQ(SmallVideo(6), SmallVideo(6));
    EXPECT_EQ(mkdata::VideoFileBytes(mkdata::InstallVideoRecipe(mkdata::kIntroVideo)),
              mkdata::InstallVideoBytes(mkdata::kIntroVideo));
}

}  // namespace

namespace {

// Follows a video's sound into the mixer: silence before any decoding, sound once the pictures
// have been read, and silence again after the video is gone. The inner block destroys the video
// while the device is still open, so the mix can be checked afterwards.
TEST(VideoLayer, TheSoundReadWithThePicturesPlaysOnTheSoundDevice) {
    ASSERT_TRUE(qxp::OpenSoundDevice("manual"));
    ASSERT_TRUE(qxp::PlaySoundOutput());
    const std::vector<uint8_t> bytes = SmallVideo(4);
    {
        auto video = qxp::OpenVideoImage(bytes.data(), bytes.size(), qxp::VideoSound::OnSoundDevice, nullptr, "libav");
        ASSERT_TRUE(video);
        std::vector<int16_t> mix(2 * 512);
        qxp::StepSoundDevice(mix.data(), 512);
        // The count equals the vector's size only when all 1024 samples, 512 frames of two
        // channels, are zero.
        EXPECT_EQ(std::count(mix.begin(), mix.end(), int16_t{0}), ptrdiff_t(mix.size()));  // nothing read yet
        ASSERT_TRUE(video->DecodeFrame());
        video->NextFrame();
        ASSERT_TRUE(video->DecodeFrame());  // the first frame's sound has been read by now
        qxp::StepSoundDevice(mix.data(), 512);
        // A wave passes through zero now and then, so the test asks only that fewer than half the
        // samples are zero.
        EXPECT_LT(std::count(mix.begin(), mix.end(), int16_t{0}), ptrdiff_t(mix.size()) / 2);
    }
    // The video took its sound away with it.
    std::vector<int16_t> after(2 * 4096);
    // Each step overwrites the vector, so the check below sees only the last 4096 frames, after
    // 12288 earlier ones have been pulled.
    for (int i = 0; i < 4; ++i) qxp::StepSoundDevice(after.data(), 4096);
    EXPECT_EQ(std::count(after.begin(), after.end(), int16_t{0}), ptrdiff_t(after.size()));
    qxp::CloseSoundDevice();
}

}  // namespace

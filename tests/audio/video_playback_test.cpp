// The video wrappers over the real video layer: their results, the frame timing on the
// injected clock, the doubled copy into a 555 or 565 buffer, and how a video ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "audio/video_playback.h"
#include "graphics/pixel_format.h"
#include "mkdata/video_writers.h"
#include "platform/video.h"
#include "support/fake_clock.h"
#include "support/report_capture.h"
#include "support/temp_install.h"

namespace {

uint32_t Pixel(int32_t frame, int32_t x, int32_t y) {
    return uint32_t(40 + frame * 20) << 16 | uint32_t(x * 30) << 8 | uint32_t(y * 40);
}

std::vector<uint8_t> Video(int32_t frames, int32_t width = 4, int32_t height = 3) {
    mkdata::VideoRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.frames = frames;
    recipe.framesPerSecond = 10;
    recipe.paint = &Pixel;
    return mkdata::VideoFileBytes(recipe);
}

class VideoWrappers : public testing::Test {
protected:
    void SetUp() override { ResetVideoWrappers(); }
    void TearDown() override {
        ResetVideoWrappers();
        SetVideoScratchAllocator(nullptr);
        PixelFormat::Set565(false);
    }

    std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        return install.write("music/" + name, bytes).string();
    }

    // The suites run with the null layer; these tests want the real one.
    struct RealLayer {
        RealLayer() { setenv("QX_MOVIE", "libav", 1); }
        ~RealLayer() { setenv("QX_MOVIE", "null", 1); }
    } layer;
    qxtest::FakeClock clock{20000};
    qxtest::TempInstall install;
    // An 8 x 6 picture of a 16 x 8 buffer (pitch 32 bytes), at (0, 0).
    std::vector<uint16_t> screen = std::vector<uint16_t>(16 * 8, 0);
    int32_t Show(int32_t x = 0, int32_t y = 0) { return ShowVideoFrame(screen.data(), 32, 8, x, y); }
    uint16_t At(int32_t x, int32_t y) const { return screen[size_t(y) * 16 + size_t(x)]; }
};

TEST_F(VideoWrappers, OpenAnswersByTheDesignsResults) {
    const std::string good = Put("a.bik", Video(5));
    EXPECT_EQ(OpenVideo(good.c_str(), 4, 3, 1, 0), -1);  // the sound system is not ready
    UseDirectSoundForVideo();
    EXPECT_EQ(OpenVideo((install.str() + "/music/missing.bik").c_str(), 4, 3, 1, 0), -2);
    EXPECT_EQ(OpenVideo(good.c_str(), 8, 3, 1, 0), -2);  // frames of another size
    EXPECT_FALSE(IsVideoPlaying());
    EXPECT_EQ(OpenVideo(good.c_str(), 4, 3, 1, 0), 0);
    EXPECT_TRUE(IsVideoPlaying());
    EXPECT_EQ(OpenVideo(good.c_str(), 4, 3, 1, 0), -1);  // one video at a time
    StopVideo();
    EXPECT_FALSE(IsVideoPlaying());
    EXPECT_EQ(Show(), 0);  // nothing open
    EXPECT_EQ(GetVideoFrameNumber(), 0u);
}

TEST_F(VideoWrappers, AFailedScratchBlockClosesTheVideoSoTheNextOpenWorks) {
    const std::string good = Put("a.bik", Video(5));
    UseDirectSoundForVideo();
    SetVideoScratchAllocator([](size_t) -> void* { return nullptr; });
    qxtest::ReportCapture reports;
    EXPECT_EQ(OpenVideo(good.c_str(), 4, 3, 1, 0), -3);
    EXPECT_FALSE(IsVideoPlaying());
    EXPECT_TRUE(reports.contains("no memory"));
    SetVideoScratchAllocator(nullptr);
    EXPECT_EQ(OpenVideo(good.c_str(), 4, 3, 1, 0), 0);
}

TEST_F(VideoWrappers, AFrameIsShownDoubledAndAdvancesOnlyWhenItsTimeComes) {
    const std::string good = Put("a.bik", Video(6));
    UseDirectSoundForVideo();
    ASSERT_EQ(OpenVideo(good.c_str(), 4, 3, 1, 0), 0);
    EXPECT_EQ(VideoCopyFlags(), kVideoCopyDoubled | kVideoSurface555);
    EXPECT_EQ(GetVideoFrameNumber(), 1u);
    EXPECT_EQ(Show(), 1);
    EXPECT_EQ(GetVideoFrameNumber(), 2u);
    EXPECT_EQ(At(0, 0), qxp::PackVideoPixel(Pixel(0, 0, 0), qxp::VideoPixelLayout::Rgb555));
    EXPECT_EQ(At(7, 5), qxp::PackVideoPixel(Pixel(0, 3, 2), qxp::VideoPixelLayout::Rgb555));
    EXPECT_EQ(At(8, 0), 0);  // right of the doubled picture
    EXPECT_EQ(At(0, 6), 0);  // below it

    // Not due yet: the same frame is copied again, the number stays.
    std::fill(screen.begin(), screen.end(), uint16_t{0});
    EXPECT_EQ(Show(), 1);
    EXPECT_EQ(GetVideoFrameNumber(), 2u);
    EXPECT_EQ(At(2, 2), qxp::PackVideoPixel(Pixel(0, 1, 1), qxp::VideoPixelLayout::Rgb555));

    clock.advance(100);
    EXPECT_EQ(Show(), 1);
    EXPECT_EQ(GetVideoFrameNumber(), 3u);
    EXPECT_EQ(At(2, 2), qxp::PackVideoPixel(Pixel(1, 1, 1), qxp::VideoPixelLayout::Rgb555));
}

TEST_F(VideoWrappers, TheCopyFollowsTheDisplayLayoutAndClips) {
    const std::string good = Put("a.bik", Video(4));
    PixelFormat::Set565(true);
    UseDirectSoundForVideo();
    ASSERT_EQ(OpenVideo(good.c_str(), 4, 3, 1, 0), 0);
    SetVideoSurfaceType(DisplayVideoSurfaceType());
    EXPECT_EQ(VideoCopyFlags(), kVideoCopyDoubled | kVideoSurface565);
    EXPECT_EQ(Show(10, 4), 1);  // only a 6 x 4 corner is on the buffer
    EXPECT_EQ(At(10, 4), qxp::PackVideoPixel(Pixel(0, 0, 0), qxp::VideoPixelLayout::Rgb565));
    EXPECT_EQ(At(15, 7), qxp::PackVideoPixel(Pixel(0, 2, 1), qxp::VideoPixelLayout::Rgb565));
    EXPECT_EQ(At(9, 4), 0);
    EXPECT_EQ(At(10, 3), 0);
}

TEST_F(VideoWrappers, TheVideoFinishesWhenItsLastFrameIsReached) {
    struct Case {
        int32_t frames;
        int32_t shownBeforeTheEnd;  // results of 1 before the first 3
    } cases[] = {{1, 0}, {2, 0}, {3, 0}, {4, 1}, {6, 3}};
    UseDirectSoundForVideo();
    for (const Case& c : cases) {
        const std::string path = Put("v" + std::to_string(c.frames) + ".bik", Video(c.frames));
        ASSERT_EQ(OpenVideo(path.c_str(), 4, 3, 1, 0), 0) << c.frames;
        int32_t ones = 0, result = 1;
        for (int32_t call = 0; call < 20 && result == 1; ++call) {
            result = Show();
            if (result == 1) ++ones;
            clock.advance(100);
        }
        EXPECT_EQ(result, 3) << c.frames;
        EXPECT_EQ(ones, c.shownBeforeTheEnd) << c.frames;
        EXPECT_EQ(Show(), 3);  // and stays finished, still open until stopped
        EXPECT_TRUE(IsVideoPlaying());
        StopVideo();
    }
}

TEST_F(VideoWrappers, APictureThatDoesNotDecodeEndsTheVideoWithOneReport) {
    std::vector<uint8_t> bytes = Video(6, 32, 24);
    // Spoil the last part of the file, where the later pictures lie.
    for (size_t i = bytes.size() * 2 / 3; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13);
    const std::string path = Put("bad.bik", bytes);
    UseDirectSoundForVideo();
    qxtest::ReportCapture reports;
    const int32_t opened = OpenVideo(path.c_str(), 32, 24, 1, 0);
    if (opened != 0) {
        EXPECT_EQ(opened, -2);
        EXPECT_EQ(reports.count("OpenVideo"), 1u);
        return;
    }
    int32_t result = 1;
    for (int32_t call = 0; call < 20 && result == 1; ++call) {
        result = ShowVideoFrame(nullptr, 0, 0, 0, 0);
        clock.advance(100);
    }
    EXPECT_EQ(result, 3);
    EXPECT_LE(reports.count("ShowVideoFrame"), 1u);
}

}  // namespace

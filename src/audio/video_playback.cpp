/*
 * Plays one video at a time, decoding each frame at double size into a scratch picture and copying
 * that onto the caller's surface. UseDirectSoundForVideo has to come before OpenVideo;
 * ShowVideoFrame is then called repeatedly until it returns 3. The end of the video does not close
 * it: StopVideo must run before another can be opened. The calls share one state object.
 */
#include "audio/video_playback.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "audio/audio_world.h"
#include "core/qx_report.h"
#include "platform/video.h"

namespace {

// StopVideo releases the scratch picture with std::free, so a replacement allocator must return
// memory that std::free accepts.
void* DefaultAllocate(size_t bytes) { return std::malloc(bytes); }

struct VideoWrapperState {
    bool soundReady = false;
    bool playing = false;
    bool frameDue = false;
    bool finished = false;
    std::unique_ptr<qxp::VideoStream> video;
    uint32_t copyFlags = 0;
    // The doubled frame in the surface's layout, copied to the destination at every show.
    uint16_t* scratch = nullptr;
    int32_t scratchWidth = 0;   // pixels
    int32_t scratchHeight = 0;  // rows
    void* (*allocate)(size_t) = &DefaultAllocate;
};

VideoWrapperState g;

qxp::VideoPixelLayout Layout() {
    return (g.copyFlags & 0xff) == kVideoSurface565 ? qxp::VideoPixelLayout::Rgb565 : qxp::VideoPixelLayout::Rgb555;
}

// The scratch picture onto the destination at (x, y), clipped to it.
void CopyScratch(uint16_t* destination, int32_t pitch, int32_t height, int32_t x, int32_t y) {
    // The pitch is in bytes, two per pixel, and the sums are 64-bit so that x plus the width
    // cannot overflow. With x = -10, a scratch width of 640 and a destination 600 pixels wide,
    // left is 0 and right is 600, so scratch columns 10 to 609 are copied.
    if (destination == nullptr || g.scratch == nullptr || pitch < 2 || height <= 0) return;
    const int64_t width = pitch / 2;
    const int64_t left = std::max<int64_t>(x, 0), right = std::min<int64_t>(int64_t(x) + g.scratchWidth, width);
    const int64_t top = std::max<int64_t>(y, 0), bottom = std::min<int64_t>(int64_t(y) + g.scratchHeight, height);
    if (left >= right || top >= bottom) return;
    for (int64_t row = top; row < bottom; ++row) {
        const uint16_t* from = g.scratch + size_t(row - y) * size_t(g.scratchWidth) + size_t(left - x);
        std::memcpy(destination + size_t(row) * size_t(width) + size_t(left), from, size_t(right - left) * 2);
    }
}

}  // namespace

void UseDirectSoundForVideo() { g.soundReady = true; }

void SetVideoSurfaceType(uint32_t surfaceType) {
    if (surfaceType != kVideoSurface555 && surfaceType != kVideoSurface565) return;
    // Takes effect from the next decoded frame, as the scratch picture is not converted again.
    // OpenVideo overwrites the choice with the display's own type.
    g.copyFlags = (g.copyFlags & ~0xffu) | surfaceType;
}

uint32_t DisplayVideoSurfaceType() { return GetAudioWorld().BackBuffer565() ? kVideoSurface565 : kVideoSurface555; }

int32_t OpenVideo(const char* path, int32_t width, int32_t height, int32_t doubled, int32_t direct) {
    (void)doubled;  // every caller asks for the doubled copy, the only one there is
    (void)direct;
    if (!g.soundReady || g.playing) return -1;
    if (path == nullptr || width <= 0 || height <= 0 || width > qxp::kVideoMaxSide || height > qxp::kVideoMaxSide)
        return -2;
    std::string why;
    auto video = qxp::OpenVideoFile(path, qxp::VideoSound::OnSoundDevice, &why);
    if (!video) {
        QXReport::message("OpenVideo: '%s' does not play: %s.\n", path, why.c_str());
        return -2;
    }
    // The scratch picture is sized from the caller's numbers, so the file's frames have to match
    // them.
    if (video->Width() != width || video->Height() != height) {
        QXReport::message("OpenVideo: '%s' has %d x %d frames, not %d x %d.\n", path, video->Width(), video->Height(),
                          width, height);
        return -2;
    }
    g.video = std::move(video);
    g.playing = true;
    // Makes the first ShowVideoFrame decode without waiting.
    g.frameDue = true;
    g.finished = false;
    g.copyFlags = kVideoCopyDoubled | DisplayVideoSurfaceType();
    // A 320 x 240 video gets a 640 x 480 scratch picture of 320 x 4 x 240 x 2 = 614400 bytes.
    g.scratchWidth = width * 2;
    g.scratchHeight = height * 2;
    // The destination is width x 4 bytes by height x 2 rows.
    g.scratch = static_cast<uint16_t*>(g.allocate(size_t(width) * 4 * size_t(height) * 2));
    if (g.scratch == nullptr) {
        // Left open, the video would refuse every later open; it is closed at once.
        QXReport::message("OpenVideo: no memory for the frames of '%s'.\n", path);
        StopVideo();
        return -3;
    }
    std::memset(g.scratch, 0, size_t(width) * 4 * size_t(height) * 2);
    return 0;
}

int32_t ShowVideoFrame(uint16_t* destination, int32_t pitch, int32_t height, int32_t x, int32_t y) {
    if (!g.playing || !g.video) return 0;
    if (g.finished) return 3;
    // While Wait() returns true the next frame is not due, and the picture already in the scratch
    // memory is shown again.
    if (!g.frameDue) g.frameDue = !g.video->Wait();
    if (g.frameDue) {
        if (!g.video->DecodeFrame()) {
            QXReport::message("ShowVideoFrame: the video ends at frame %u: %s.\n", g.video->FrameNumber(),
                              g.video->Error().c_str());
            g.finished = true;
            return 3;
        }
        g.video->CopyDoubled(g.scratch, g.scratchWidth * 2, g.scratchHeight, 0, 0, Layout());
    }
    // Copied even when no new frame was decoded, so a surface redrawn in between gets the picture
    // back.
    CopyScratch(destination, pitch, height, x, y);
    if (g.frameDue) {
        g.video->NextFrame();
        g.frameDue = false;
    }
    // The last frame has been reached (a one-frame file ends after its frame as well).
    if (g.video->FrameCount() <= g.video->FrameNumber() + 1) {
        // With 100 frames this is reached once the frame number is 99. The picture has been copied
        // by then; later calls return 3 without drawing.
        g.finished = true;
        return 3;
    }
    return 1;
}

uint32_t GetVideoFrameNumber() { return g.video ? g.video->FrameNumber() : 0; }

void StopVideo() {
    // With no video open nothing happens, so repeated calls are allowed. The sound-ready mark and
    // the copy flags stay, and another OpenVideo can follow.
    if (!g.playing) return;
    std::free(g.scratch);
    g.scratch = nullptr;
    g.video.reset();
    g.playing = false;
}

bool IsVideoPlaying() { return g.playing; }

uint32_t VideoCopyFlags() { return g.copyFlags; }

void SetVideoScratchAllocator(void* (*allocate)(size_t bytes)) { g.allocate = allocate ? allocate : &DefaultAllocate; }

void ResetVideoWrappers() {
    StopVideo();
    // After this OpenVideo returns -1 until UseDirectSoundForVideo is called again; the scratch
    // allocator is kept.
    g.soundReady = false;
    g.frameDue = g.finished = false;
    g.copyFlags = 0;
}

// Full-screen video files: open one, ask whether its next frame is due by the injectable clock,
// decode it, copy it doubled into a 16-bit buffer (5-5-5 or 5-6-5) with a pitch and clipping,
// step to the next frame, and play its sound on the sound device.
//
// Backends, chosen by name: "libav" reads the files our own data maker writes (a Matroska file
// holding lossless FFV1 pictures and 16-bit PCM sound) and nothing else: only that demuxer and
// that decoder are opened, and the layer counts the frames itself. "null" opens nothing, so
// the client goes straight on as if every file were missing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qxp {

enum class VideoPixelLayout : uint8_t { Rgb555, Rgb565 };
enum class VideoSound : uint8_t { Off, OnSoundDevice };

// Bounds on what a file may hold; anything outside is a failed open. They keep a hostile file
// from making the layer allocate or loop without end, or spend long on one picture.
// A picture is shown doubled and the largest game screen is 800 x 600, so a side above 400
// could never be seen whole (the client's own videos are 320 x 240 and 320 x 160).
inline constexpr int32_t kVideoMaxSide = 400;
inline constexpr uint32_t kVideoMaxFrames = 20000;
// Packets of every stream together: a picture comes with one packet of sound, and the
// packets of other streams are read past, so they are counted as well.
inline constexpr uint32_t kVideoMaxPackets = 4 * kVideoMaxFrames;
inline constexpr size_t kVideoMaxFileBytes = 64u << 20;

// One open video. Frame numbers start at 1: after opening, the current frame is number 1.
class VideoStream {
public:
    virtual ~VideoStream() = default;

    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual uint32_t FrameCount() const = 0;
    virtual uint32_t FrameNumber() const = 0;

    // True while the current frame's time (from the open, at the file's frame rate, on
    // qxp::TickCount) has not come yet.
    virtual bool Wait() = 0;
    // Decodes the current frame (and hands the sound read on the way to the sound device).
    // False on a decoding error or when the file has no more pictures; Error() says why.
    [[nodiscard]] virtual bool DecodeFrame() = 0;
    // Copies the last decoded frame doubled in width and height to (x, y) of a 16-bit buffer
    // `pitchBytes` bytes per row and `height` rows tall (its width is pitchBytes / 2), clipped
    // to it. Nothing is copied before the first decoded frame.
    virtual void CopyDoubled(uint16_t* destination, int32_t pitchBytes, int32_t height, int32_t x, int32_t y,
                             VideoPixelLayout layout) const = 0;
    // Steps to the next frame (the number stays at the frame count once it gets there).
    virtual void NextFrame() = 0;
    virtual const std::string& Error() const = 0;
};

// "libav" or "null"; nullptr or "" takes $QX_MOVIE, and "libav" when that is unset. Any other
// name is the null layer.
const char* VideoLayerName(const char* backendName = nullptr);

// Opens a video file (a full path) or a file image in memory. Null on failure, with the reason
// in `why`.
std::unique_ptr<VideoStream> OpenVideoFile(const std::string& path, VideoSound sound, std::string* why = nullptr,
                                           const char* backendName = nullptr);
std::unique_ptr<VideoStream> OpenVideoImage(const uint8_t* data, size_t size, VideoSound sound,
                                            std::string* why = nullptr, const char* backendName = nullptr);

// The doubled copy itself: `frame` holds width x height pixels 0x00RRGGBB, row after row.
void CopyFrameDoubled(const uint32_t* frame, int32_t width, int32_t height, uint16_t* destination, int32_t pitchBytes,
                      int32_t destinationHeight, int32_t x, int32_t y, VideoPixelLayout layout);
uint16_t PackVideoPixel(uint32_t rgb, VideoPixelLayout layout);

}  // namespace qxp

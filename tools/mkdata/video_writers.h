// The logo and intro videos of the "music" folder: Matroska files holding lossless FFV1
// pictures (packed RGB) and 16-bit PCM sound, written with the library's bit-exact flags so two
// runs give the same bytes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mkdata {

struct VideoRecipe {
    int32_t width = 320;
    int32_t height = 240;
    int32_t frames = 30;
    int32_t framesPerSecond = 10;
    bool sound = true;
    // The colour of pixel (x, y) of frame `frame` (from 0), 0x00RRGGBB.
    std::function<uint32_t(int32_t frame, int32_t x, int32_t y)> paint;
};

// The bytes of one video file; empty when the library cannot write it.
std::vector<uint8_t> VideoFileBytes(const VideoRecipe& recipe);

// The three videos of the install: the first logo, the second logo (its brand line is drawn
// over frames 86 to 144, so it has 150 frames) and the intro (subtitles from frame 127).
inline constexpr const char* kFirstLogoVideo = "pmlogo.bik";
inline constexpr const char* kSecondLogoVideo = "bhslogo.bik";
inline constexpr const char* kIntroVideo = "intro.bik";
const VideoRecipe& InstallVideoRecipe(const std::string& name);
// The install's video bytes, made once per process.
const std::vector<uint8_t>& InstallVideoBytes(const std::string& name);
// The colour the install's videos give pixel (x, y) of a frame (tests compare with it).
uint32_t InstallVideoPixel(const std::string& name, int32_t frame, int32_t x, int32_t y);

// Writes the three videos into "music"; nothing when $QX_MKDATA_VIDEOS is "off".
bool WriteVideos(const std::string& folder);

}  // namespace mkdata

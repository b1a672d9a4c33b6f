/*
 * Opens a video from a path or from a file image in memory, and draws decoded frames at twice
 * their size into 16-bit buffers. A path is read whole into memory and then goes through the same
 * checks as an image, so both ways end in the libav backend. A failed open gives null, with the
 * reason in `why` when the caller passed one. The drawing half keeps no state and works only on
 * the buffers it is given.
 */
#include "platform/video.h"

#include "platform/files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qxp {

// The libav backend (video_libav.cpp).
std::unique_ptr<VideoStream> OpenLibavVideo(const uint8_t* data, size_t size, VideoSound sound, std::string* why);

namespace {

void Say(std::string* why, const std::string& text) {
    if (why) *why = text;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string* why) {
    // Names written with "\\" and in any letter case are found as the rest of the client finds them.
    std::FILE* f = OpenFile(path, "rb");
    if (f == nullptr) {
        Say(why, "cannot open '" + path + "'");
        return false;
    }
    out.clear();
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, f);
        if (n == 0) break;
        // Checked before the append, so `out` never grows past the limit; a file of exactly the
        // limit still passes.
        if (out.size() + n > kVideoMaxFileBytes) {
            Say(why, "'" + path + "' is larger than a video may be");
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    if (ok && std::ferror(f)) {
        Say(why, "cannot read '" + path + "'");
        ok = false;
    }
    std::fclose(f);
    return ok;
}

}  // namespace

const char* VideoLayerName(const char* backendName) {
    std::string name = backendName ? backendName : "";
    if (name.empty()) {
        const char* env = std::getenv("QX_MOVIE");
        name = env ? env : "";
    }
    // A QX_MOVIE that is set but empty counts as unset.
    if (name.empty() || name == "libav") return "libav";
    return "null";
}

std::unique_ptr<VideoStream> OpenVideoImage(const uint8_t* data, size_t size, VideoSound sound, std::string* why,
                                            const char* backendName) {
    if (std::strcmp(VideoLayerName(backendName), "libav") != 0) {
        Say(why, "no video layer");
        return nullptr;
    }
    if (data == nullptr || size == 0) {
        Say(why, "the file is empty");
        return nullptr;
    }
    // An image handed in directly has not been through the limit in ReadWholeFile.
    if (size > kVideoMaxFileBytes) {
        Say(why, "the file is larger than a video may be");
        return nullptr;
    }
    return OpenLibavVideo(data, size, sound, why);
}

std::unique_ptr<VideoStream> OpenVideoFile(const std::string& path, VideoSound sound, std::string* why,
                                           const char* backendName) {
    // Asked before the file is touched, so the null layer reads nothing from disk.
    if (std::strcmp(VideoLayerName(backendName), "libav") != 0) {
        Say(why, "no video layer");
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, why)) return nullptr;
    // `bytes` dies on return, which works because the backend's stream keeps its own copy of the
    // image. An empty file gets this far and is refused there.
    return OpenVideoImage(bytes.data(), bytes.size(), sound, why, backendName);
}

uint16_t PackVideoPixel(uint32_t rgb, VideoPixelLayout layout) {
    const uint32_t r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
    // The low bits of each channel are dropped: 0xFF8040 gives 31, 32, 8 and packs to 0xFC08 here,
    // but 31, 16, 8 and 0x7E08 in 5-5-5, whose top bit stays 0.
    if (layout == VideoPixelLayout::Rgb565) return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

void CopyFrameDoubled(const uint32_t* frame, int32_t width, int32_t height, uint16_t* destination, int32_t pitchBytes,
                      int32_t destinationHeight, int32_t x, int32_t y, VideoPixelLayout layout) {
    if (frame == nullptr || destination == nullptr || width <= 0 || height <= 0 || pitchBytes < 2 ||
        destinationHeight <= 0)
        return;
    const int64_t destinationWidth = pitchBytes / 2;
    const int64_t pitch = pitchBytes / 2;
    // The doubled picture covers [x, x + 2w) x [y, y + 2h); only its part on the buffer is written.
    const int64_t left = std::max<int64_t>(x, 0), right = std::min<int64_t>(int64_t(x) + 2 * width, destinationWidth);
    const int64_t top = std::max<int64_t>(y, 0), bottom = std::min<int64_t>(int64_t(y) + 2 * height, destinationHeight);
    if (left >= right || top >= bottom) return;
    for (int64_t row = top; row < bottom; ++row) {
        // `row` is never above the picture's top, so the difference is not negative and each
        // source row serves two buffer rows. With y = -3, buffer row 0 shows source row 1, and
        // rows 1 and 2 show source row 2.
        const uint32_t* source = frame + size_t((row - y) / 2) * size_t(width);
        uint16_t* out = destination + size_t(row) * size_t(pitch);
        for (int64_t column = left; column < right; ++column)
            out[column] = PackVideoPixel(source[(column - x) / 2], layout);
    }
}

}  // namespace qxp

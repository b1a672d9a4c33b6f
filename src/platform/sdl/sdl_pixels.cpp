#include "platform/sdl/sdl_pixels.h"

#include <SDL.h>

#include <cstring>
#include <vector>

namespace qxp::sdl {

namespace {

// Each channel widened to eight bits as SDL widens it: a five-bit channel c becomes
// floor(c x 255 / 31), which (c x 1053) >> 7 gives exactly for every c; the six-bit green of the
// 565 layout follows SDL's own table, which (c x 4139) >> 10 gives.
inline uint32_t Expand(uint32_t p, bool is565, uint32_t fill) {
    const uint32_t r = is565 ? (p >> 11) & 31 : (p >> 10) & 31;
    const uint32_t g = is565 ? (((p >> 5) & 63) * 4139) >> 10 : (((p >> 5) & 31) * 1053) >> 7;
    const uint32_t b = p & 31;
    return fill | ((r * 1053) >> 7) << 16 | g << 8 | ((b * 1053) >> 7);
}

void ExpandRowPortable(const uint16_t* source, int count, bool is565, uint32_t fill, uint32_t* target) {
    for (int i = 0; i < count; ++i) target[i] = Expand(source[i], is565, fill);
}

#if defined(__x86_64__) && defined(__GNUC__)
using U16x8 = uint16_t __attribute__((vector_size(16)));
using U32x8 = uint32_t __attribute__((vector_size(32)));

// Eight pixels at a time where the processor has 256-bit integer lanes.
__attribute__((target("avx2"))) void ExpandRowWide(const uint16_t* source, int count, bool is565, uint32_t fill,
                                                   uint32_t* target) {
    int i = 0;
    const U32x8 fillLanes = U32x8{} + fill;
    for (; i + 8 <= count; i += 8) {
        U16x8 in;
        std::memcpy(&in, source + i, sizeof in);
        const U32x8 p = __builtin_convertvector(in, U32x8);
        const U32x8 r = is565 ? (p >> 11) & 31 : (p >> 10) & 31;
        const U32x8 g = is565 ? (((p >> 5) & 63) * 4139) >> 10 : (((p >> 5) & 31) * 1053) >> 7;
        const U32x8 b = p & 31;
        const U32x8 out = fillLanes | ((r * 1053) >> 7) << 16 | g << 8 | ((b * 1053) >> 7);
        std::memcpy(target + i, &out, sizeof out);
    }
    ExpandRowPortable(source + i, count - i, is565, fill, target + i);
}

bool HasWideLanes() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}
#endif

// Whether this loop gives SDL's result for every input value into `target`, and with which
// top byte. Asked once per pair of formats.
struct Verdict {
    uint32_t source = 0, target = 0;
    bool ours = false;
    uint32_t fill = 0;
};

Verdict Judge(uint32_t sourceFormat, uint32_t targetFormat) {
    Verdict v{sourceFormat, targetFormat, false, 0};
    SDL_PixelFormat* f = SDL_AllocFormat(targetFormat);
    if (!f) return v;
    const bool shape =
        f->BytesPerPixel == 4 && f->Rmask == 0x00ff0000u && f->Gmask == 0x0000ff00u && f->Bmask == 0x000000ffu;
    SDL_FreeFormat(f);
    if (!shape) return v;
    std::vector<uint16_t> all(65536);
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint16_t>(i);
    std::vector<uint32_t> theirs(all.size()), mine(all.size());
    if (SDL_ConvertPixels(256, 256, sourceFormat, all.data(), 256 * 2, targetFormat, theirs.data(), 256 * 4) != 0)
        return v;
    const uint32_t fill = theirs[0] & 0xff000000u;
    ExpandRow(all.data(), static_cast<int>(all.size()), sourceFormat == SDL_PIXELFORMAT_RGB565, fill, mine.data());
    v.ours = mine == theirs;
    v.fill = fill;
    return v;
}

}  // namespace

void ExpandRow(const uint16_t* source, int count, bool source565, uint32_t fill, uint32_t* target) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasWideLanes()) return ExpandRowWide(source, count, source565, fill, target);
#endif
    ExpandRowPortable(source, count, source565, fill, target);
}

bool ConvertFramePixels(int width, int height, uint32_t sdlSourceFormat, const uint16_t* source, int sourcePitchBytes,
                        uint32_t sdlTargetFormat, void* target, int targetPitchBytes) {
    if (sdlSourceFormat != SDL_PIXELFORMAT_RGB565 && sdlSourceFormat != SDL_PIXELFORMAT_RGB555) return false;
    if (width <= 0 || height <= 0) return true;
    static Verdict known[2];
    Verdict& v = known[sdlSourceFormat == SDL_PIXELFORMAT_RGB565 ? 1 : 0];
    if (v.source != sdlSourceFormat || v.target != sdlTargetFormat) v = Judge(sdlSourceFormat, sdlTargetFormat);
    if (!v.ours) return false;
    const bool is565 = sdlSourceFormat == SDL_PIXELFORMAT_RGB565;
    const auto* in = reinterpret_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(target);
    for (int y = 0; y < height; ++y, in += sourcePitchBytes, out += targetPitchBytes)
        ExpandRow(reinterpret_cast<const uint16_t*>(in), width, is565, v.fill, reinterpret_cast<uint32_t*>(out));
    return true;
}

}  // namespace qxp::sdl

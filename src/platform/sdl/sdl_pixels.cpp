#include "platform/sdl/sdl_pixels.h"

#include <SDL.h>

#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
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
// Sixteen pixels at a time where the processor has 256-bit integer lanes. Each channel is
// moved to bits 9-13 (green of 565 to bits 6-11), so that the high half of its product with
// the widening factor is the widened channel; green and blue then share one 16-bit word, red
// and the top byte the other, and the two are interleaved into the 32-bit words.
__attribute__((target("avx2"))) void ExpandRowWide(const uint16_t* source, int count, bool is565, uint32_t fill,
                                                   uint32_t* target) {
    const __m256i five = _mm256_set1_epi16(0x3e00);
    const __m256i six = _mm256_set1_epi16(0x0fc0);
    const __m256i k5 = _mm256_set1_epi16(1053);
    const __m256i k6 = _mm256_set1_epi16(4139);
    const __m256i top = _mm256_set1_epi16(static_cast<int16_t>((fill >> 24) << 8));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        __m256i r, g;
        if (is565) {
            r = _mm256_mulhi_epu16(_mm256_and_si256(_mm256_srli_epi16(p, 2), five), k5);
            g = _mm256_mulhi_epu16(_mm256_and_si256(_mm256_slli_epi16(p, 1), six), k6);
        } else {
            r = _mm256_mulhi_epu16(_mm256_and_si256(_mm256_srli_epi16(p, 1), five), k5);
            g = _mm256_mulhi_epu16(_mm256_and_si256(_mm256_slli_epi16(p, 4), five), k5);
        }
        const __m256i b = _mm256_mulhi_epu16(_mm256_and_si256(_mm256_slli_epi16(p, 9), five), k5);
        const __m256i gb = _mm256_or_si256(_mm256_slli_epi16(g, 8), b);
        const __m256i ra = _mm256_or_si256(r, top);
        const __m256i lo = _mm256_unpacklo_epi16(gb, ra);  // pixels 0-3 and 8-11
        const __m256i hi = _mm256_unpackhi_epi16(gb, ra);  // pixels 4-7 and 12-15
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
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

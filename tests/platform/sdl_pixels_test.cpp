// The frame's conversion into a 32-bit window surface: the own loop must give SDL's words for
// every pixel value, in both source layouts, through both its wide and its plain path (rows of
// every length, so the tail after the last whole group is covered), and leave other targets to
// SDL.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/sdl_pixels.h"

namespace {

std::vector<uint16_t> EveryValue() {
    std::vector<uint16_t> all(65536);
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint16_t>(i * 40503u);  // a shuffled order
    return all;
}

TEST(SdlPixels, EveryValueConvertsAsSdlConvertsIt) {
    const std::vector<uint16_t> all = EveryValue();
    for (uint32_t source : {SDL_PIXELFORMAT_RGB555, SDL_PIXELFORMAT_RGB565})
        for (uint32_t target : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888}) {
            SCOPED_TRACE(SDL_GetPixelFormatName(source));
            SCOPED_TRACE(SDL_GetPixelFormatName(target));
            std::vector<uint32_t> theirs(all.size()), mine(all.size(), 0xdeadbeef);
            ASSERT_EQ(SDL_ConvertPixels(256, 256, source, all.data(), 512, target, theirs.data(), 1024), 0);
            ASSERT_TRUE(qxp::sdl::ConvertFramePixels(256, 256, source, all.data(), 512, target, mine.data(), 1024));
            EXPECT_EQ(mine, theirs);
        }
}

TEST(SdlPixels, RowsOfEveryLengthKeepTheirEndsAndTheirNeighbours) {
    const std::vector<uint16_t> all = EveryValue();
    for (bool is565 : {false, true})
        for (int n = 1; n <= 40; ++n) {
            std::vector<uint16_t> in(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) in[static_cast<size_t>(i)] = all[static_cast<size_t>(i) * 977];
            std::vector<uint32_t> out(static_cast<size_t>(n) + 2, 0x12345678u), expected(out);
            ASSERT_EQ(SDL_ConvertPixels(n, 1, is565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555, in.data(), n * 2,
                                        SDL_PIXELFORMAT_ARGB8888, expected.data() + 1, n * 4),
                      0);
            qxp::sdl::ExpandRow(in.data(), n, is565, 0xff000000u, out.data() + 1);
            EXPECT_EQ(out, expected) << "a row of " << n << (is565 ? " in 565" : " in 555");
        }
}

TEST(SdlPixels, OtherTargetsAreLeftToSdl) {
    const uint16_t in[4] = {0x7fff, 0, 0x1234, 0x4321};
    uint8_t out[16] = {};
    for (uint32_t target : {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_RGB24})
        EXPECT_FALSE(qxp::sdl::ConvertFramePixels(4, 1, SDL_PIXELFORMAT_RGB555, in, 8, target, out, 16))
            << SDL_GetPixelFormatName(target);
    EXPECT_FALSE(qxp::sdl::ConvertFramePixels(4, 1, SDL_PIXELFORMAT_ARGB4444, in, 8, SDL_PIXELFORMAT_RGB888, out, 16));
}

}  // namespace

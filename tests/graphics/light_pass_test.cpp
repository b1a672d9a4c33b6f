// The light pass's darkening of every pixel value at every ambient level, in both layouts it
// writes, against the light scale table: the vector arithmetic of each darkening path must agree
// with the table for each channel value, the top bit of the composed pixel ignored.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/option_tables.h"
#include "graphics/back_buffer.h"
#include "world/light.h"
#include "graphics/light_scale_table.h"
#include "graphics/pixel_format.h"
#include "support/world_fixture.h"

namespace {

TEST(LightPassDarkening, EveryPixelValueAtEveryLevelMatchesTheScaleTable) {
    qxgfxtest::WorldFixture world(640, 480);
    Options().darkNights = 0;
    Options().coloredLighting = false;
    const LightScaleTable& t = GetLightScaleTable();
    BackBuffer& bb = TheBackBuffer();
    constexpr int32_t kValues = 0x10000;
    const int32_t rows = (kValues + bb.Width() - 1) / bb.Width();
    ASSERT_LE(rows, bb.Height());
    // Rows of odd lengths too, so that the last group of a row is a partial one.
    const ScreenRect rects[] = {{0, 0, 640, rows}, {3, 0, 640, rows}};
    for (LightPassPath path : {LightPassPath::Best, LightPassPath::Wide256, LightPassPath::Portable})
        for (bool to565 : {false, true})
            for (int32_t level = 0; level < 32; ++level)
                for (const ScreenRect& rect : rects) {
                    SetLightPassPath(path);
                    PixelFormat::Set565(to565);
                    LightMap::SetOverallLevel(level);
                    for (int32_t i = 0; i < kValues; ++i)
                        *bb.PixelAt(i % bb.Width(), i / bb.Width()) = static_cast<uint16_t>(i);
                    MonochromeLightPass(rect);
                    int32_t mismatches = 0;
                    for (int32_t i = 0; i < kValues; ++i) {
                        const int32_t x = i % bb.Width(), y = i / bb.Width();
                        const uint16_t got = *bb.PixelAt(x, y);
                        uint16_t want = static_cast<uint16_t>(i);
                        if (x >= rect.left) {
                            const int32_t r = t.scale[level][(i >> 10) & 31], g = t.scale[level][(i >> 5) & 31],
                                          b = t.scale[level][i & 31];
                            want = static_cast<uint16_t>(to565 ? r << 11 | g << 6 | b : r << 10 | g << 5 | b);
                        }
                        if (got != want && ++mismatches <= 3)
                            ADD_FAILURE() << std::hex << "pixel 0x" << i << " got 0x" << got << " want 0x" << want
                                          << std::dec << " level " << level << " 565 " << to565 << " left " << rect.left
                                          << " path " << static_cast<int>(path);
                    }
                    EXPECT_EQ(mismatches, 0);
                }
    SetLightPassPath(LightPassPath::Best);
    PixelFormat::Set565(false);
    LightMap::ClearInputs();
}

}  // namespace

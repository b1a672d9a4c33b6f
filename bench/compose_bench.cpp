// Composition of a whole 800 x 600 frame of ground (flat and sloped, lit) with a few hundred
// items, measured against one plain copy of the back buffer in the same run. Goal: a
// full-frame composition costs at most 15 plain frame copies; the counter "copies_per_frame"
// reports the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/compose.h"
#include "graphics/dirty_rects.h"
#include "graphics/world_fixture.h"  // tests/graphics

namespace {

using qxgfxtest::ArtSprite;
using qxgfxtest::WorldFixture;

int8_t Height(int32_t x, int32_t y) {
    // Two hills on flat ground.
    double a = std::hypot(x - 104.0, y - 98.0), b = std::hypot(x - 95.0, y - 104.0);
    double h = (a < 6 ? std::cos(a / 6 * 1.5708) * 16 : 0) + (b < 4 ? std::cos(b / 4 * 1.5708) * 10 : 0);
    return static_cast<int8_t>(std::lround(h));
}

void Corners(int32_t x, int32_t y, int8_t z[4]) {
    z[0] = Height(x, y);
    z[1] = Height(x + 1, y);
    z[2] = Height(x + 1, y + 1);
    z[3] = Height(x, y + 1);
}

double PlainCopySeconds(const BackBuffer& bb, int rounds) {
    std::vector<uint16_t> dest(static_cast<size_t>(bb.PixelCount()));
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::memcpy(dest.data(), bb.Pixels(), dest.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_ComposeFullFrame(benchmark::State& state) {
    WorldFixture world(800, 600);
    world.UseInstallArt();
    pendingsvc::Get().cornerHeights = &Corners;
    using namespace mkdata::gfx;
    const uint16_t ground[] = {kLandGrass, kLandGrass, kLandDirt, kLandStone, kLandSand, kLandCobbles};
    for (int16_t y = 100 - 18; y <= 100 + 18; ++y)
        for (int16_t x = 100 - 18; x <= 100 + 18; ++x) {
            uint16_t g = ground[(x * 7 + y * 3) % 6];
            int8_t c[4];
            Corners(x, y, c);
            if (c[0] != c[1] || c[1] != c[2] || c[2] != c[3])
                world.AddStretched(g, x, y, c);
            else
                world.AddFlat(g, x, y, c[0]);
        }
    const uint16_t items[] = {kItemTreeOak, kItemTreePine, kItemBush, kItemRock, kItemBarrel, kItemChest, kItemLamp};
    std::vector<std::unique_ptr<ArtSprite>> sprites;
    for (int i = 0; i < 300; ++i) {
        int16_t x = static_cast<int16_t>(100 - 14 + (i * 37) % 29);
        int16_t y = static_cast<int16_t>(100 - 14 + (i * 53 + i / 29) % 29);
        sprites.push_back(std::make_unique<ArtSprite>(items[i % 7], x, y, Height(x, y)));
        sprites.back()->AddToDrawList();
    }

    const BackBuffer& bb = TheBackBuffer();
    int64_t frames = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        DirtyRect(ScreenRect{0, 0, 800, 600});
        ComposeFrame();
        benchmark::DoNotOptimize(TheBackBuffer().Pixels());
        ++frames;
    }
    double frameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
    double copySeconds = PlainCopySeconds(bb, 2000);
    state.counters["copy_us"] = copySeconds * 1e6;
    state.counters["copies_per_frame"] = frameSeconds / copySeconds;

    sprites.clear();
}
BENCHMARK(BM_ComposeFullFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

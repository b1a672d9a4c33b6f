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
#include "graphics/missile_gump.h"
#include "graphics/weather.h"
#include "graphics/world_fixture.h"  // tests/graphics
#include "gumps/gump_manager.h"
#include "gumps/gump_services.h"
#include "gumps/mouse_manager.h"
#include "mkdata/effect_art.h"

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

// The frame both benchmarks compose: sloped and flat ground around (100, 100) with 300 items.
std::vector<std::unique_ptr<ArtSprite>> BuildScene(WorldFixture& world) {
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
    return sprites;
}

void BM_ComposeFullFrame(benchmark::State& state) {
    WorldFixture world(800, 600);
    std::vector<std::unique_ptr<ArtSprite>> sprites = BuildScene(world);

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


// The same frame with 60 effects in flight (a third turned, half hued or blended) and 70
// raindrops, against the frame without them, in one run; the gump pass (where the raindrops
// are drawn) is part of both frames. Goal: "effects_factor" at most 2.0.
void BM_ComposeWithEffects(benchmark::State& state) {
    WorldFixture world(800, 600);
    std::vector<std::unique_ptr<ArtSprite>> sprites = BuildScene(world);
    gumpsvc::Get().presentBackBuffer = [](const ScreenRect&) {};
    MouseManager::startup();
    CGumpManager::startup();
    WeatherManager::startup();
    const ScreenRect screen{0, 0, 800, 600};
    auto frameSeconds = [&](int rounds) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) {
            DirtyRect(screen);
            ComposeFrame();
            CGumpManager::DrawAllGumps(screen, true);
            benchmark::DoNotOptimize(TheBackBuffer().Pixels());
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
    };

    double without = 0, with = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        without += frameSeconds(5);
        for (int i = 0; i < 60; ++i) {
            const int16_t x = static_cast<int16_t>(100 - 8 + (i * 7) % 17), y = static_cast<int16_t>(100 - 8 + (i * 11) % 17);
            const bool turned = i % 3 == 0;
            const uint32_t hue = i % 4 == 0 ? 40 : 0;
            const uint32_t mode = i % 4 == 1 ? 2 : 0;
            const uint16_t graphic = i % 2 ? mkdata::fx::kExplosion : mkdata::fx::kBolt;
            const MapLocation from{x, y, 0};
            const MapLocation to{static_cast<int16_t>(x + (turned ? 6 : 0)), static_cast<int16_t>(y + 6), 0};
            CGumpManager::AddGump(CMissileGump::MovingLocToLoc(from, to, graphic, 3, turned ? 0 : 1, 0, hue, mode),
                                  nullptr, 0);
        }
        WeatherManager::SetWeather(0, 70, 0);
        for (int i = 0; i < 60; ++i) WeatherManager::Update();
        with += frameSeconds(5);
        WeatherManager::Clear();
        DeleteAllMissileGumps();
        ++runs;
    }
    state.counters["effects_factor"] = with / without;
    state.counters["frame_us"] = without / static_cast<double>(runs) * 1e6;

    WeatherManager::shutdown();
    CGumpManager::shutdown();
    MouseManager::shutdown();
    sprites.clear();
}
BENCHMARK(BM_ComposeWithEffects)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

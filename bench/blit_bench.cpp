// Run-length sprite blitting: our BlitRleClipped against SDL's own run-length accelerated
// colour-key blit, on the same 16-bit sprites (trees, walls, items of the synthetic
// install) at the same positions on an 800x600 16-bit target, some of them cut by the
// target's edges. Both draw exactly the same pixels.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/hue_manager.h"
#include "graphics/skip_draw_handler.h"
#include "thread_cpu_clock.h"
#include "mkdata/graphics_encode.h"
#include "mkdata/graphics_ids.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

struct Sprite {
    std::vector<uint8_t> bytes;
    RleImage image;
    SDL_Surface* surface = nullptr;
};

struct Position {
    int x, y;
};

struct Scene {
    std::vector<std::unique_ptr<Sprite>> sprites;
    std::vector<Position> positions;
    std::vector<uint16_t> target = std::vector<uint16_t>(size_t(kWidth) * kHeight, 0);
    SDL_Surface* sdlTarget = nullptr;

    Scene() {
        namespace gfx = mkdata::gfx;
        auto art = mkdata::MakeArtRecords();
        for (uint16_t g :
             {gfx::kItemTreeOak, gfx::kItemTreePine, gfx::kItemStoneWallSouth, gfx::kItemStoneWallEast,
              gfx::kItemStoneWallCorner, gfx::kItemWoodWallSouth, gfx::kItemBush, gfx::kItemRock, gfx::kItemBarrel,
              gfx::kItemChest, gfx::kItemCoins, gfx::kItemSword, gfx::kItemBottle, gfx::kItemTable, gfx::kItemLamp}) {
            auto s = std::make_unique<Sprite>();
            s->bytes = art.at(gfx::kItemArtBase + g);
            if (!s->image.Assign(s->bytes.data(), s->bytes.size())) std::abort();
            s->surface =
                SDL_CreateRGBSurfaceWithFormat(0, s->image.Width(), s->image.Height(), 16, SDL_PIXELFORMAT_RGB555);
            SDL_LockSurface(s->surface);
            for (int y = 0; y < s->image.Height(); ++y) {
                auto* row =
                    reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s->surface->pixels) + y * s->surface->pitch);
                for (int x = 0; x < s->image.Width(); ++x) row[x] = RleGetPixel(&s->image, x, y);
            }
            SDL_UnlockSurface(s->surface);
            SDL_SetColorKey(s->surface, SDL_TRUE, 0);
            SDL_SetSurfaceRLE(s->surface, 1);  // SDL_RLEACCEL
            sprites.push_back(std::move(s));
        }
        // A world-like spread: a grid over the screen plus rows cut by every edge.
        for (int y = -60; y < kHeight + 20; y += 44)
            for (int x = -50; x < kWidth + 20; x += 44) positions.push_back({x, y});
        sdlTarget =
            SDL_CreateRGBSurfaceWithFormatFrom(target.data(), kWidth, kHeight, 16, kWidth * 2, SDL_PIXELFORMAT_RGB555);
        // The first blit makes SDL encode its run-length form; do it outside the timing.
        for (auto& s : sprites) {
            SDL_Rect at{0, 0, 0, 0};
            SDL_BlitSurface(s->surface, nullptr, sdlTarget, &at);
        }
    }
    ~Scene() {
        for (auto& s : sprites) SDL_FreeSurface(s->surface);
        SDL_FreeSurface(sdlTarget);
    }
    int64_t PixelsPerPass() const {
        int64_t n = 0;
        for (size_t i = 0; i < positions.size(); ++i) {
            const Sprite& s = *sprites[i % sprites.size()];
            n += int64_t(s.image.Width()) * s.image.Height();
        }
        return n;
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// The picture one pass must leave on a cleared target, painted pixel by pixel from the images
// themselves: the visible (non-zero) pixels of each sprite in turn, cut by the target's edges.
const std::vector<uint16_t>& ReferencePicture() {
    static const std::vector<uint16_t> picture = [] {
        Scene& sc = TheScene();
        std::vector<uint16_t> p(size_t(kWidth) * kHeight, 0);
        for (size_t i = 0; i < sc.positions.size(); ++i) {
            const Sprite& s = *sc.sprites[i % sc.sprites.size()];
            for (int y = 0; y < s.image.Height(); ++y)
                for (int x = 0; x < s.image.Width(); ++x) {
                    const int tx = sc.positions[i].x + x, ty = sc.positions[i].y + y;
                    const uint16_t c = RleGetPixel(&s.image, x, y);
                    if (c && tx >= 0 && ty >= 0 && tx < kWidth && ty < kHeight) p[size_t(ty) * kWidth + size_t(tx)] = c;
                }
        }
        return p;
    }();
    return picture;
}

void OurPass(Scene& sc) {
    SetBlitTarget(sc.target.data(), kWidth, kHeight);
    const ScreenRect clip{0, 0, kWidth, kHeight};
    for (size_t i = 0; i < sc.positions.size(); ++i) {
        const Sprite& s = *sc.sprites[i % sc.sprites.size()];
        BlitRleClipped(&SpanCopy, &s.image, clip, sc.positions[i].x, sc.positions[i].y);
    }
}

void SdlPass(Scene& sc) {
    for (size_t i = 0; i < sc.positions.size(); ++i) {
        Sprite& s = *sc.sprites[i % sc.sprites.size()];
        SDL_Rect at{sc.positions[i].x, sc.positions[i].y, 0, 0};
        SDL_BlitSurface(s.surface, nullptr, sc.sdlTarget, &at);
    }
}

// What a timed blitter drew must be the reference picture, or its time means nothing.
bool CheckPass(benchmark::State& state, const char* who, void (*pass)(Scene&)) {
    Scene& sc = TheScene();
    std::fill(sc.target.begin(), sc.target.end(), 0);
    pass(sc);
    if (sc.target == ReferencePicture()) return true;
    state.SkipWithError((std::string(who) + " drew other pixels than the sprites hold").c_str());
    return false;
}

void BM_BlitRleClipped(benchmark::State& state) {
    Scene& sc = TheScene();
    SetBlitTarget(sc.target.data(), kWidth, kHeight);
    const ScreenRect clip{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        for (size_t i = 0; i < sc.positions.size(); ++i) {
            const Sprite& s = *sc.sprites[i % sc.sprites.size()];
            BlitRleClipped(&SpanCopy, &s.image, clip, sc.positions[i].x, sc.positions[i].y);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(sc.positions.size()));
    state.counters["sprite_px_per_s"] =
        benchmark::Counter(double(sc.PixelsPerPass()), benchmark::Counter::kIsIterationInvariantRate);
    CheckPass(state, "our blitter", &OurPass);
}

void BM_SdlRleColorKeyBlit(benchmark::State& state) {
    Scene& sc = TheScene();
    for (auto _ : state) {
        for (size_t i = 0; i < sc.positions.size(); ++i) {
            Sprite& s = *sc.sprites[i % sc.sprites.size()];
            SDL_Rect at{sc.positions[i].x, sc.positions[i].y, 0, 0};
            SDL_BlitSurface(s.surface, nullptr, sc.sdlTarget, &at);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(sc.positions.size()));
    state.counters["sprite_px_per_s"] =
        benchmark::Counter(double(sc.PixelsPerPass()), benchmark::Counter::kIsIterationInvariantRate);
    CheckPass(state, "SDL's blitter", &SdlPass);
}

// The two blitters by turns, pass for pass, in one run: "ours_to_sdl" is our time over SDL's
// (the goal: at most 0.5), taken so that a machine busy with other work weighs on both alike.
void BM_BlitAgainstSdl(benchmark::State& state) {
    Scene& sc = TheScene();
    SetBlitTarget(sc.target.data(), kWidth, kHeight);
    const ScreenRect clip{0, 0, kWidth, kHeight};
    double ours = 0, sdl = 0;
    for (auto _ : state) {
        auto start = ThreadCpuClock::now();
        for (size_t i = 0; i < sc.positions.size(); ++i) {
            const Sprite& s = *sc.sprites[i % sc.sprites.size()];
            BlitRleClipped(&SpanCopy, &s.image, clip, sc.positions[i].x, sc.positions[i].y);
        }
        benchmark::ClobberMemory();
        auto middle = ThreadCpuClock::now();
        for (size_t i = 0; i < sc.positions.size(); ++i) {
            Sprite& s = *sc.sprites[i % sc.sprites.size()];
            SDL_Rect at{sc.positions[i].x, sc.positions[i].y, 0, 0};
            SDL_BlitSurface(s.surface, nullptr, sc.sdlTarget, &at);
        }
        benchmark::ClobberMemory();
        auto end = ThreadCpuClock::now();
        ours += std::chrono::duration<double>(middle - start).count();
        sdl += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["ours_to_sdl"] = sdl > 0 ? ours / sdl : 0;
    if (CheckPass(state, "our blitter", &OurPass)) CheckPass(state, "SDL's blitter", &SdlPass);
}

// The mix the world draws items with: a third plain, a third hued (each in its own hue), a third
// translucent, over a patterned target so the blends have something to blend with.
void ItemMixPass(Scene& sc) {
    SetBlitTarget(sc.target.data(), kWidth, kHeight);
    const ScreenRect clip{0, 0, kWidth, kHeight};
    static const SpanOp ops[] = {&SpanCopy, &SpanHue, &SpanBlend75};
    for (size_t i = 0; i < sc.positions.size(); ++i) {
        const Sprite& s = *sc.sprites[i % sc.sprites.size()];
        SpanHueIndex = static_cast<int32_t>(1 + i % 40);
        BlitRleClipped(ops[i % 3], &s.image, clip, sc.positions[i].x, sc.positions[i].y);
    }
}

void FillPattern(std::vector<uint16_t>& target) {
    for (size_t i = 0; i < target.size(); ++i) target[i] = static_cast<uint16_t>((i * 2654435761u >> 13) & 0x7fff);
}

// The item mix through the best run loops; its picture must be the portable loops' picture.
void BM_BlitItemMix(benchmark::State& state) {
    Scene& sc = TheScene();
    const std::vector<uint8_t> hues = mkdata::MakeHuesMul();
    HueManager::LoadFromBytes(hues.data(), hues.size());
    FillPattern(sc.target);
    for (auto _ : state) {
        ItemMixPass(sc);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(sc.positions.size()));
    FillPattern(sc.target);
    ItemMixPass(sc);
    const std::vector<uint16_t> best = sc.target;
    SetRleBlitPath(RleBlitPath::Portable);
    FillPattern(sc.target);
    ItemMixPass(sc);
    SetRleBlitPath(RleBlitPath::Best);
    if (best != sc.target) state.SkipWithError("the best run loops drew other pixels than the portable ones");
    SpanHueIndex = 0;
}

// Both must leave the same picture, or the comparison means nothing.
void BM_CheckSamePixels(benchmark::State& state) {
    Scene& sc = TheScene();
    std::vector<uint16_t> ours(size_t(kWidth) * kHeight, 0);
    for (auto _ : state) {
        std::fill(sc.target.begin(), sc.target.end(), 0);
        for (size_t i = 0; i < sc.positions.size(); ++i) {
            Sprite& s = *sc.sprites[i % sc.sprites.size()];
            SDL_Rect at{sc.positions[i].x, sc.positions[i].y, 0, 0};
            SDL_BlitSurface(s.surface, nullptr, sc.sdlTarget, &at);
        }
        SetBlitTarget(ours.data(), kWidth, kHeight);
        std::fill(ours.begin(), ours.end(), 0);
        for (size_t i = 0; i < sc.positions.size(); ++i) {
            const Sprite& s = *sc.sprites[i % sc.sprites.size()];
            BlitRleClipped(&SpanCopy, &s.image, ScreenRect{0, 0, kWidth, kHeight}, sc.positions[i].x,
                           sc.positions[i].y);
        }
        if (ours != sc.target) state.SkipWithError("the two blitters drew different pixels");
    }
}

}  // namespace

BENCHMARK(BM_BlitRleClipped);
BENCHMARK(BM_SdlRleColorKeyBlit);
BENCHMARK(BM_BlitAgainstSdl);
BENCHMARK(BM_BlitItemMix);
BENCHMARK(BM_CheckSamePixels)->Iterations(1);

BENCHMARK_MAIN();

// Composition of a whole 800 x 600 frame of ground (flat and sloped, lit) with a few hundred
// items, measured against one plain copy of the back buffer in the same run. Goal: a
// full-frame composition costs at most 15 plain frame copies; the counter "copies_per_frame"
// reports the ratio.
//
// BM_ComposeWorld draws the world the client's own way: items are world objects placed through
// the object manager (a third hued, a third translucent), mobiles are dressed figures drawn by
// the mobile drawing, and lamps light a dark scene. It runs for several numbers of items and
// mobiles and reports, per size, the frame against the plain copy, the time each item and each
// mobile adds, and whether the frame equals the same scene composed in many small dirty
// rectangles (a checksum; a mismatch stops the benchmark). A frame there is what the client
// does per frame for the world: the composition and the presentation, which compares the
// frame with what the window shows (an unchanged frame is compared whole; "present_us" is that
// pass alone). The goals: "copies_per_frame" at most 12 (8 at best) for 300 items, 50 mobiles
// and 4 lights, at most 20 for 600 items and 100 mobiles ("goal_met"). The largest scene, 3,000
// items, 300 mobiles and 8 lamps, is a crowded town at its busiest: its per-item and per-mobile
// times show whether the cost of an object stays flat as the crowd grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "thread_cpu_clock.h"
#include "graphics/anim_frames.h"
#include "world/compose.h"
#include "graphics/hue_manager.h"
#include "world/light.h"
#include "graphics/dirty_rects.h"
#include "graphics/display.h"
#include "gumps/missile_gump.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/triangles.h"
#include "gumps/weather.h"
#include "gumps/window_openers_client.h"
#include "support/world_fixture.h"  // tests/support
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/mouse_manager.h"
#include "core/option_tables.h"
#include "mkdata/anim_ids.h"
#include "mkdata/effect_art.h"
#include "mkdata/idx_mul_writer.h"
#include "world/body_tables.h"
#include "world/containers.h"
#include "world/mobile_motion.h"
#include "world/obj_pools.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"
#include "platform/window.h"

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
    auto start = ThreadCpuClock::now();
    for (int i = 0; i < rounds; ++i) {
        std::memcpy(dest.data(), bb.Pixels(), dest.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(ThreadCpuClock::now() - start).count() / rounds;
}

// A checksum of the back buffer's picture (48 bits, so that it is exact in a counter).
uint64_t FrameChecksum() {
    const BackBuffer& bb = TheBackBuffer();
    uint64_t sum = 1469598103934665603ull;
    for (int32_t y = 0; y < bb.Height(); ++y)
        for (int32_t x = 0; x < bb.Width(); ++x)
            sum = (sum ^ *const_cast<BackBuffer&>(bb).PixelAt(x, y)) * 1099511628211ull;
    return sum & 0xffffffffffffull;
}

// The pictures the benchmarks must leave, recorded from the drawing code as it was measured
// first. A faster path that changes a single pixel is wrong, and one that skips work would
// look fast: either stops the benchmark. When the synthetic art or a scene changes on purpose,
// run the benchmark and record the sums it reports ("frame_sum", "pass_sum").
constexpr uint64_t kFullFrameSum = 29464192831186;  // BM_ComposeFullFrame: ground and 300 art sprites
constexpr uint64_t kFiguresSum = 161346538288399;   // BM_DrawFigures: the middle scene with its figures drawn once more
constexpr uint64_t kLightPassSum = 18251767214998;  // BM_LightPass: one pass over the test pattern
constexpr uint64_t kGroundSum = 16238156977699;     // BM_DrawGround: the world scene's ground
struct WorldSum {
    int items, mobiles, lights;
    uint64_t sum;
};
constexpr WorldSum kWorldSums[] = {
    {100, 10, 4, 183865631894813}, {300, 50, 4, 201898116421395},   {300, 50, 0, 111022965824656},
    {600, 100, 4, 50685804398626}, {3000, 300, 8, 139030985730052},
};

// Compares a picture's checksum with the recorded one; false (and the benchmark stopped) when
// they differ.
bool CheckSum(benchmark::State& state, const char* what, uint64_t got, uint64_t expected) {
    if (got == expected) return true;
    const std::string message = std::string(what) + ": the picture's checksum " + std::to_string(got) +
                                " is not the recorded " + std::to_string(expected);
    state.SkipWithError(message.c_str());
    return false;
}

// The same frame composed in 48 small dirty rectangles must equal the frame composed whole.
bool CheckDirtyRectsAgree(benchmark::State& state) {
    DirtyRect(ScreenRect{0, 0, 800, 600});
    ComposeFrame();
    const uint64_t full = FrameChecksum();
    for (int32_t y = 0; y < 600; y += 100)
        for (int32_t x = 0; x < 800; x += 100) DirtyRect(ScreenRect{x, y, x + 100, y + 100});
    ComposeFrame();
    if (FrameChecksum() == full) return true;
    state.SkipWithError("the frame differs when composed in dirty rectangles");
    return false;
}

// Sloped and flat ground around (100, 100).
void BuildGround(WorldFixture& world) {
    world.UseInstallArt();
    SetGroundHeightSource(&Corners);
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
}

// The frame the first benchmarks compose: the ground with 300 items.
std::vector<std::unique_ptr<ArtSprite>> BuildScene(WorldFixture& world) {
    BuildGround(world);
    using namespace mkdata::gfx;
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
    auto start = ThreadCpuClock::now();
    for (auto _ : state) {
        DirtyRect(ScreenRect{0, 0, 800, 600});
        ComposeFrame();
        benchmark::DoNotOptimize(TheBackBuffer().Pixels());
        ++frames;
    }
    double frameSeconds = std::chrono::duration<double>(ThreadCpuClock::now() - start).count() / frames;
    double copySeconds = PlainCopySeconds(bb, 2000);
    state.counters["copy_us"] = copySeconds * 1e6;
    state.counters["copies_per_frame"] = frameSeconds / copySeconds;
    if (CheckDirtyRectsAgree(state)) {
        state.counters["frame_sum"] = static_cast<double>(FrameChecksum());
        CheckSum(state, "the ground with 300 sprites", FrameChecksum(), kFullFrameSum);
    }

    sprites.clear();
}
BENCHMARK(BM_ComposeFullFrame)->Unit(benchmark::kMicrosecond);

// The same frame with 60 effects in flight (a third turned, half hued or blended) and 70
// raindrops, against the frame without them, in one run; the gump pass (where the raindrops
// are drawn) is part of both frames. Goal: "effects_factor" at most 2.0.
void BM_ComposeWithEffects(benchmark::State& state) {
    WorldFixture world(800, 600);
    std::vector<std::unique_ptr<ArtSprite>> sprites = BuildScene(world);
    BackBufferPresentHook() = [](const ScreenRect&) {};
    InstallClientWindowOpeners();
    MouseManager::startup();
    CGumpManager::startup();
    WeatherManager::startup();
    const ScreenRect screen{0, 0, 800, 600};
    auto frameSeconds = [&](int rounds) {
        auto start = ThreadCpuClock::now();
        for (int i = 0; i < rounds; ++i) {
            DirtyRect(screen);
            ComposeFrame();
            CGumpManager::DrawAllGumps(screen, true);
            benchmark::DoNotOptimize(TheBackBuffer().Pixels());
        }
        return std::chrono::duration<double>(ThreadCpuClock::now() - start).count() / rounds;
    };

    double without = 0, with = 0;
    int64_t runs = 0;
    uint64_t plainSum = 0, effectsSum = 0;
    bool firstPlain = true;
    for (auto _ : state) {
        without += frameSeconds(5);
        // Only the first plain frame is the plain scene's picture: this scene draws no sloped
        // ground (its land has no textures), so the effects of one round stay in that hole for
        // the next round's plain frames. The gump pass puts back what its windows covered, so
        // the plain frame is the full frame's picture.
        if (firstPlain) {
            plainSum = FrameChecksum();
            firstPlain = false;
        }
        for (int i = 0; i < 60; ++i) {
            const int16_t x = static_cast<int16_t>(100 - 8 + (i * 7) % 17),
                          y = static_cast<int16_t>(100 - 8 + (i * 11) % 17);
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
        effectsSum = FrameChecksum();
        WeatherManager::Clear();
        DeleteAllMissileGumps();
        ++runs;
    }
    // The frame without effects is the plain scene's; with them it must differ, or they were
    // not drawn and the factor would mean nothing.
    if (CheckSum(state, "the scene without effects", plainSum, kFullFrameSum) && effectsSum == plainSum)
        state.SkipWithError("the effects and the rain did not show in the frame");
    state.counters["effects_factor"] = with / without;
    state.counters["frame_us"] = without / static_cast<double>(runs) * 1e6;

    WeatherManager::shutdown();
    CGumpManager::shutdown();
    MouseManager::shutdown();
    sprites.clear();
}
BENCHMARK(BM_ComposeWithEffects)->Unit(benchmark::kMillisecond);

// The install writer's animations, served from memory as the data cache would.
class InstallAnims {
public:
    static InstallAnims& Get() {
        static InstallAnims a;
        return a;
    }
    static DataItem Source(int32_t set, int32_t record) {
        const InstallAnims& a = Get();
        if (set != 0 || record < 0 || (size_t(record) + 1) * 12 > a.idx_.size()) return {};
        auto at = [&](size_t o) {
            return int32_t(uint32_t(a.idx_[o]) | uint32_t(a.idx_[o + 1]) << 8 | uint32_t(a.idx_[o + 2]) << 16 |
                           uint32_t(a.idx_[o + 3]) << 24);
        };
        const int32_t offset = at(size_t(record) * 12), length = at(size_t(record) * 12 + 4);
        if (offset < 0 || length <= 0 || size_t(offset) + size_t(length) > a.mul_.size()) return {};
        return DataItem{a.mul_.data() + offset, length, 0};
    }

private:
    InstallAnims() {
        auto dir = std::filesystem::temp_directory_path() / ("qx_bench_anims_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        mkdata::WriteAnims(dir.string());
        idx_ = Read(dir / mkdata::anim::kIndexFile);
        mul_ = Read(dir / mkdata::anim::kDataFile);
        std::filesystem::remove_all(dir);
    }
    static std::vector<uint8_t> Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<uint8_t> idx_, mul_;
};

// The world of BM_ComposeWorld: ground, a player, and the objects added by the calls below,
// all through the object manager; everything goes when it ends.
class ObjectScene {
public:
    explicit ObjectScene(WorldFixture& world) {
        // The scene's items come from the object manager.
        BuildGround(world);
        InstallAnims::Get();
        SetAnimItemSource(&InstallAnims::Source);
        const std::vector<uint8_t> tiles = mkdata::BuildTileData();
        TileData::LoadFromBytes(tiles.data(), tiles.size());
        TileDataItem lamp = GetItemTileData(mkdata::gfx::kItemLamp);
        lamp.flags |= kTileLightSource;
        lamp.quality = 2;  // the light shape
        TileData::SetItemRecord(mkdata::gfx::kItemLamp, lamp);
        const std::vector<uint8_t> hues = mkdata::MakeHuesMul();
        HueManager::LoadFromBytes(hues.data(), hues.size());
        mkdata::IdxMulWriter shapes;
        for (int i = 0; i < mkdata::kLightShapeCount; ++i) {
            const int radius = 24 + 8 * i, side = 2 * radius;
            shapes.set(static_cast<uint32_t>(i), mkdata::MakeLightShape(radius), side | (side << 16));
        }
        thelightthingie::LoadFromBytes(shapes.indexBytes(), shapes.data());
        // Which bodies are human (and so wear what they are dressed in) comes from the body table.
        BodyTypeTable::Init();
        WorldLists::Reset();
        CObjectManager::startup();
        player_ = new CPlayerMobile(0x1000, mkdata::anim::kBodyHumanMale, 0);
        CObjectManager::SetPlayer(player_);
        player_->PlaceInWorld(100, 100, Height(100, 100));
    }
    ~ObjectScene() {
        CObjectManager::ClearWorld();
        CObjectManager::SetPlayer(nullptr);
        player_->Unlink();
        delete player_;
        CObjectManager::shutdown();
        WorldLists::Reset();
        thelightthingie::LoadFromBytes({}, {});
        LightMap::ClearInputs();
        SetAnimItemSource(nullptr);
        TileData::Clear();
    }

    void AddItems(int count) {
        const uint16_t items[] = {mkdata::gfx::kItemTreeOak, mkdata::gfx::kItemTreePine, mkdata::gfx::kItemBush,
                                  mkdata::gfx::kItemRock,    mkdata::gfx::kItemBarrel,   mkdata::gfx::kItemChest};
        for (int i = 0; i < count; ++i) {
            const int16_t x = static_cast<int16_t>(100 - 14 + (i * 37) % 29);
            const int16_t y = static_cast<int16_t>(100 - 14 + (i * 53 + i / 29) % 29);
            auto* o = new CDynamicObj(0x40001000u + static_cast<uint32_t>(i), items[i % 6], 0);
            if (i % 3 == 1) o->drawHue = static_cast<uint16_t>(2 + i % 40);  // hued
            if (i % 3 == 2) o->drawMode = 0x8;                               // translucent
            o->PlaceInWorld(x, y, Height(x, y));
        }
    }
    void AddMobiles(int count) {
        namespace ids = mkdata::anim;
        const uint16_t worn[] = {ids::kAnimHair, ids::kAnimShirt, ids::kAnimPants, ids::kAnimBoots, ids::kAnimSword};
        for (int i = 0; i < count; ++i) {
            auto* m = new CMobile(0x2000u + static_cast<uint32_t>(i), ids::kBodyHumanMale, 0);
            m->drawHue = 725;
            m->direction = static_cast<uint8_t>(i % 8);
            uint32_t serial = 0x40100000u + static_cast<uint32_t>(i) * 16;
            for (uint16_t animation : worn)
                for (const ids::Wearable& w : ids::kWearables)
                    if (w.animation == animation) {
                        auto* item = new CDynamicObj(serial++, w.graphic, 0);
                        item->drawHue = static_cast<uint16_t>(300 + (i * 41 + w.layer * 7) % 600);
                        Equip(item, m, w.layer);
                    }
            const int16_t x = static_cast<int16_t>(100 - 9 + (i * 7) % 19);
            const int16_t y = static_cast<int16_t>(100 - 9 + (i * 11 + i / 19) % 19);
            m->PlaceInWorld(x, y, Height(x, y));
        }
    }
    void AddLights(int count) {
        // The first four at the corners round the player, the next four farther out on the axes.
        const int16_t farX[] = {0, 12, 0, -12}, farY[] = {-12, 0, 12, 0};
        for (int i = 0; i < count; ++i) {
            const int16_t x = static_cast<int16_t>(100 + (i >= 4  ? farX[i % 4]
                                                          : i % 2 ? 6
                                                                  : -6)),
                          y = static_cast<int16_t>(100 + (i >= 4  ? farY[i % 4]
                                                          : i / 2 ? 6
                                                                  : -6));
            CObj* lamp = NewStaticObj(mkdata::gfx::kItemLamp);
            lamp->lightId = 2;
            lamp->PlaceInWorld(x, y, Height(x, y));
        }
    }

private:
    CPlayerMobile* player_ = nullptr;
};

// Frames of the whole screen, each composed and presented; the first few of a scene (art
// fetched and decoded, caches filled) are not timed.
double ComposeSeconds(int rounds) {
    const ScreenRect screen{0, 0, 800, 600};
    for (int i = 0; i < 3; ++i) {
        DirtyRect(screen);
        ComposeFrame();
        PresentBackBuffer();
    }
    auto start = ThreadCpuClock::now();
    for (int i = 0; i < rounds; ++i) {
        DirtyRect(screen);
        ComposeFrame();
        PresentBackBuffer();
        benchmark::DoNotOptimize(TheBackBuffer().Pixels());
    }
    return std::chrono::duration<double>(ThreadCpuClock::now() - start).count() / rounds;
}

// The world's drawing alone over the whole screen (no light pass, no presentation): on the bare
// ground, the land itself.
double DrawSeconds(const ScreenRect& rect, int rounds) {
    BackBuffer& bb = TheBackBuffer();
    DrawWorldRect(rect);
    auto start = ThreadCpuClock::now();
    for (int i = 0; i < rounds; ++i) {
        DrawWorldRect(rect);
        benchmark::DoNotOptimize(bb.Pixels());
    }
    const double seconds = std::chrono::duration<double>(ThreadCpuClock::now() - start).count() / rounds;
    SetBlitTarget(bb.Pixels(), bb.Pitch(), bb.Height());
    return seconds;
}

// The presentation alone, of a frame the window already shows.
double PresentSeconds(int rounds) {
    PresentBackBuffer();
    auto start = ThreadCpuClock::now();
    for (int i = 0; i < rounds; ++i) PresentBackBuffer();
    return std::chrono::duration<double>(ThreadCpuClock::now() - start).count() / rounds;
}

// The presentation of frames that differ from the shown one in a block in the middle (a
// figure moving there), the block's pixels changed back and forth; the frame ends as it was.
double PresentChangedSeconds(int rounds) {
    BackBuffer& bb = TheBackBuffer();
    auto flip = [&] {
        for (int32_t y = 250; y < 350; ++y)
            for (int32_t x = 350; x < 450; ++x) *bb.PixelAt(x, y) ^= 1;
    };
    PresentBackBuffer();
    double seconds = 0;
    for (int i = 0; i < rounds * 2; ++i) {
        flip();
        auto start = ThreadCpuClock::now();
        PresentBackBuffer();
        seconds += std::chrono::duration<double>(ThreadCpuClock::now() - start).count();
    }
    PresentBackBuffer();
    return seconds / (rounds * 2);
}

// Every mobile of the scene but the player, in the order of the mobiles' list.
std::vector<CMobile*> Figures() {
    std::vector<CMobile*> figures;
    for (CMobile* m = WorldLists::mobiles.head; m; m = m->mobNext)
        if (!m->IsPlayer()) figures.push_back(m);
    return figures;
}

// The mobiles' drawing alone: after each of `rounds` frames (`next` makes the frame: a world
// step or nothing), every mobile is drawn again over it in the order of the mobiles' list and
// timed; the median per mobile. Drawn over the finished frame, the figures find the target
// and their data where a frame leaves them, and the difference of two frames' noise does not
// enter, as it does in "mobile_us".
template <typename Next>
double FigureSeconds(int rounds, Next next) {
    const std::vector<CMobile*> figures = Figures();
    if (figures.empty()) return 0;
    const ScreenRect screen{0, 0, 800, 600};
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        next();
        DirtyRect(screen);
        ComposeFrame();
        PresentBackBuffer();
        auto start = ThreadCpuClock::now();
        for (CMobile* m : figures) m->Draw(screen);
        times.push_back(std::chrono::duration<double>(ThreadCpuClock::now() - start).count() /
                        static_cast<double>(figures.size()));
    }
    std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
    return times[static_cast<size_t>(rounds / 2)];
}

// A window of the null video backend for the presentation to compare with and send to.
class BenchWindow {
public:
    BenchWindow() { ok_ = qxp::StartVideo("null") && qxp::CreateWindow("bench", 800, 600, qxp::WindowOptions{}); }
    ~BenchWindow() { qxp::StopVideo(); }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

void BM_ComposeWorld(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    const int mobiles = static_cast<int>(state.range(1));
    const int lights = static_cast<int>(state.range(2));
    WorldFixture world(800, 600);
    ObjectScene scene(world);
    BenchWindow window;
    if (!window.ok()) {
        state.SkipWithError("no window to present to");
        return;
    }
    // Dusk with lamps, so the light pass works and the lamps show; no lamps means full light.
    LightMap::SetOverallLevel(lights ? 12 : 0);
    Options().coloredLighting = false;

    // The ground frame, then with the items, then with the mobiles as well (the timed loop).
    scene.AddLights(lights);
    const double groundFrame = ComposeSeconds(20);
    const uint64_t groundSum = FrameChecksum();
    const ScreenRect screen{0, 0, 800, 600};
    const double land = DrawSeconds(screen, 20);
    scene.AddItems(items);
    const double itemsFrame = ComposeSeconds(20);
    const uint64_t itemsSum = FrameChecksum();
    scene.AddMobiles(mobiles);
    ComposeSeconds(1);
    // Objects that do not change the frame were not drawn: the figures would mean nothing.
    if ((items && itemsSum == groundSum) || (mobiles && FrameChecksum() == itemsSum))
        state.SkipWithError("the items or mobiles did not show in the frame");
    // The frames and their peer, the plain copy, are timed by turns, so that a machine busy
    // with other work weighs on both alike.
    double whole = 0, copies = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        whole += ComposeSeconds(5);
        copies += PlainCopySeconds(TheBackBuffer(), 100);
        ++runs;
    }
    const double wholeFrame = whole / static_cast<double>(runs);

    // The reference: the same frame composed in 48 small dirty rectangles instead of one, and
    // the picture recorded for the scene.
    if (CheckDirtyRectsAgree(state)) {
        const uint64_t full = FrameChecksum();
        state.counters["frame_sum"] = static_cast<double>(full);
        bool known = false;
        for (const WorldSum& w : kWorldSums)
            if (w.items == items && w.mobiles == mobiles && w.lights == lights) {
                known = true;
                CheckSum(state, "the world frame", full, w.sum);
            }
        if (!known) state.SkipWithError("no picture is recorded for this scene");
    }

    // The walk of the view cells for one rectangle that hardly anything reaches: what each
    // dirty rectangle costs before anything is drawn (cells whose box misses it are passed
    // over without reading their lists).
    const double walk = DrawSeconds(ScreenRect{0, 0, 1, 1}, 200);
    const double present = PresentSeconds(200);
    const double presentChanged = PresentChangedSeconds(100);
    const double figure = FigureSeconds(200, [] {});
    const double copy = copies / static_cast<double>(runs);
    state.counters["items"] = items;
    state.counters["mobiles"] = mobiles;
    state.counters["lights"] = lights;
    state.counters["frame_us"] = wholeFrame * 1e6;
    state.counters["ground_us"] = groundFrame * 1e6;  // lit ground alone, the lamps' light included
    state.counters["land_us"] = land * 1e6;           // the ground drawn, unlit and not presented
    state.counters["walk_us"] = walk * 1e6;           // the view cells walked for one pixel
    state.counters["copy_us"] = copy * 1e6;
    state.counters["present_us"] = present * 1e6;
    state.counters["present_changed_us"] = presentChanged * 1e6;  // a 100 x 100 block in the middle changed
    state.counters["copies_per_frame"] = wholeFrame / copy;
    state.counters["item_us"] = items ? (itemsFrame - groundFrame) / items * 1e6 : 0;
    state.counters["mobile_us"] = mobiles ? (wholeFrame - itemsFrame) / mobiles * 1e6 : 0;
    state.counters["figure_us"] = figure * 1e6;  // a mobile drawn, timed alone (FigureSeconds)
    if (items == 300 && mobiles == 50 && lights == 4) state.counters["goal_met"] = wholeFrame / copy <= 12 ? 1 : 0;
    if (items == 600 && mobiles == 100) state.counters["goal_met"] = wholeFrame / copy <= 20 ? 1 : 0;
}
// A crowd on the move, as the crowd of the test shard walks: each mobile starts a step about
// once a second, a world step (and so a frame) coming every 75 ms, mostly on the way it faces
// and now and then round a corner, never out of the scene's square; the client's own movement
// pass walks the steps, so the figures glide and turn their walking frames as in the game.
class CrowdWalk {
public:
    CrowdWalk() : walkers_(Figures()) {}
    // One world step: new steps for some, then the movement pass.
    void Step() {
        static constexpr int16_t kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
        for (CMobile* m : walkers_) {
            if (m->queuedSteps > 0 || Below(13) != 0) continue;
            uint8_t d = m->direction & 7;
            if (Below(4) == 0) d = static_cast<uint8_t>((d + (Below(2) ? 1 : 7) * (1 + Below(2))) & 7);
            int16_t x = static_cast<int16_t>(m->x + kDx[d]), y = static_cast<int16_t>(m->y + kDy[d]);
            if (std::abs(x - 100) > 9 || std::abs(y - 100) > 9) {
                d = static_cast<uint8_t>((d + 4) & 7);
                x = static_cast<int16_t>(m->x + kDx[d]);
                y = static_cast<int16_t>(m->y + kDy[d]);
            }
            MobileStep step;
            step.x = x;
            step.y = y;
            step.z = Height(x, y);
            step.graphic = m->graphic;
            step.direction = d;
            MobileMotion::QueueStep(*m, step);
        }
        CObjectManager::UpdateMovement();
    }

private:
    uint32_t Below(uint32_t n) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % n;
    }
    std::vector<CMobile*> walkers_;
    uint32_t state_ = 12345;
};

// Frames of the walking crowd: the world step before each frame is not timed.
double ChurnSeconds(CrowdWalk& crowd, int rounds) {
    const ScreenRect screen{0, 0, 800, 600};
    double seconds = 0;
    for (int i = 0; i < rounds; ++i) {
        crowd.Step();
        // What the steps marked (the figures' rectangles, or the whole screen once the list is
        // full) is dropped: the frame is the whole screen in one rectangle, as in BM_ComposeWorld.
        DirtyRectList::Empty();
        DirtyRectList::SetWholeScreenInvalid(false);
        auto start = ThreadCpuClock::now();
        DirtyRect(screen);
        ComposeFrame();
        PresentBackBuffer();
        benchmark::DoNotOptimize(TheBackBuffer().Pixels());
        seconds += std::chrono::duration<double>(ThreadCpuClock::now() - start).count();
    }
    return seconds / rounds;
}

// BM_ComposeWorld's scene with its mobiles walking (CrowdWalk): what a figure costs while the
// crowd's frames, directions and places change from frame to frame, so that whatever a frame
// keeps for the next is reused no more often than in the game. The first 60 frames (about
// five seconds of the crowd) are not timed. The pictures change from frame to frame, so no
// picture is recorded: the last frame must instead equal the same frame composed in 48 small
// dirty rectangles from the same picture (a mismatch stops the benchmark).
void BM_ComposeWalkingCrowd(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    const int mobiles = static_cast<int>(state.range(1));
    const int lights = static_cast<int>(state.range(2));
    WorldFixture world(800, 600);
    ObjectScene scene(world);
    BenchWindow window;
    if (!window.ok()) {
        state.SkipWithError("no window to present to");
        return;
    }
    LightMap::SetOverallLevel(lights ? 12 : 0);
    Options().coloredLighting = false;
    scene.AddLights(lights);
    scene.AddItems(items);
    const double itemsFrame = ComposeSeconds(20);
    scene.AddMobiles(mobiles);
    CrowdWalk crowd;
    ChurnSeconds(crowd, 60);
    double whole = 0, copies = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        whole += ChurnSeconds(crowd, 5);
        copies += PlainCopySeconds(TheBackBuffer(), 100);
        ++runs;
    }
    const double wholeFrame = whole / static_cast<double>(runs), copy = copies / static_cast<double>(runs);

    // A shadow that falls where nothing else is drawn darkens what the frame before left
    // there, so both compositions start from the same picture.
    BackBuffer& bb = TheBackBuffer();
    const std::vector<uint16_t> start(bb.Pixels(), bb.Pixels() + bb.PixelCount());
    DirtyRect(ScreenRect{0, 0, 800, 600});
    ComposeFrame();
    const uint64_t full = FrameChecksum();
    std::copy(start.begin(), start.end(), bb.Pixels());
    for (int32_t y = 0; y < 600; y += 100)
        for (int32_t x = 0; x < 800; x += 100) DirtyRect(ScreenRect{x, y, x + 100, y + 100});
    ComposeFrame();
    if (FrameChecksum() != full) state.SkipWithError("the walking crowd differs when composed in dirty rectangles");

    state.counters["frame_us"] = wholeFrame * 1e6;
    state.counters["copies_per_frame"] = wholeFrame / copy;
    state.counters["mobile_us"] = (wholeFrame - itemsFrame) / mobiles * 1e6;
    state.counters["figure_us"] = FigureSeconds(200,
                                                [&] {
                                                    crowd.Step();
                                                    DirtyRectList::Empty();
                                                    DirtyRectList::SetWholeScreenInvalid(false);
                                                }) *
                                  1e6;
}
BENCHMARK(BM_ComposeWalkingCrowd)
    ->ArgNames({"items", "mobiles", "lights"})
    ->Args({300, 50, 4})
    ->Args({3000, 300, 8})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// The monochrome light pass alone over the whole 800 x 600 frame at dusk with four lamps,
// against the plain copy timed by turns: "copies_per_pass" is its share of a frame's budget.
void BM_LightPass(benchmark::State& state) {
    WorldFixture world(800, 600);
    ObjectScene scene(world);
    scene.AddLights(4);
    LightMap::SetOverallLevel(12);
    Options().coloredLighting = false;
    const ScreenRect screen{0, 0, 800, 600};
    BackBuffer& bb = TheBackBuffer();
    for (int64_t i = 0; i < bb.PixelCount(); ++i) bb.Pixels()[i] = static_cast<uint16_t>(i * 2654435761u >> 17);
    // One pass over the pattern must leave the recorded picture (the timed passes darken it
    // further; the light pass does the same work on any picture).
    MonochromeLightPass(screen);
    state.counters["pass_sum"] = static_cast<double>(FrameChecksum());
    if (!CheckSum(state, "the lit pattern", FrameChecksum(), kLightPassSum)) return;
    double pass = 0, copies = 0;
    for (auto _ : state) {
        auto start = ThreadCpuClock::now();
        for (int i = 0; i < 20; ++i) {
            MonochromeLightPass(screen);
            benchmark::ClobberMemory();
        }
        pass += std::chrono::duration<double>(ThreadCpuClock::now() - start).count() / 20;
        copies += PlainCopySeconds(bb, 20);
    }
    state.counters["pass_us"] = pass / static_cast<double>(state.iterations()) * 1e6;
    state.counters["copies_per_pass"] = pass / copies;
}
BENCHMARK(BM_LightPass)->Unit(benchmark::kMicrosecond);

// The two textured triangles of one sloped ground tile (a 64 x 64 texture, lit corners), filled
// over and over at places across an 800 x 600 buffer, through each inner loop: 0 the best for
// this processor, 1 the 256-bit one, 2 the portable one.
void BM_FillGroundTile(benchmark::State& state) {
    const TriangleFillPath paths[] = {TriangleFillPath::Best, TriangleFillPath::Wide256, TriangleFillPath::Portable};
    SetTriangleFillPath(paths[state.range(0)]);
    BackBuffer bb;
    bb.Create(800, 600);
    std::vector<uint16_t> texture(64 * 64);
    for (size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<uint16_t>((i * 2654435761u >> 7) & 0x7fff);
    const ScreenRect clip{0, 0, 800, 600};
    auto fillTiles = [&](BackBuffer& target) {
        for (int32_t k = 0; k < 200; ++k) {
            const int32_t e = 40 + (k * 44) % 700, r = 60 + (k / 16) * 40;
            const int8_t z[4] = {int8_t(k % 5), int8_t(k % 3), int8_t(-(k % 4)), int8_t(k % 2)};
            const TriangleVertex v[4] = {{e + 22, r - z[0] * 4 - 1, 1},
                                         {e + 46, r - z[1] * 4 + 22, 2},
                                         {e + 23, r - z[2] * 4 + 45, 3},
                                         {e, r - z[3] * 4 + 22, 4}};
            FillTexturedTriangle(target, texture.data(), 0, v[0], v[1], v[2], 3, 7, 11, clip);
            FillTexturedTriangle(target, texture.data(), 0, v[2], v[3], v[0], 11, 5, 3, clip);
        }
    };
    int64_t tiles = 0;
    for (auto _ : state) {
        fillTiles(bb);
        benchmark::DoNotOptimize(bb.Pixels());
        tiles += 200;
    }
    // Every path must fill exactly the pixels of the portable one.
    SetTriangleFillPath(TriangleFillPath::Portable);
    BackBuffer reference;
    reference.Create(800, 600);
    std::memset(reference.Pixels(), 0, static_cast<size_t>(reference.PixelCount()) * sizeof(uint16_t));
    std::memset(bb.Pixels(), 0, static_cast<size_t>(bb.PixelCount()) * sizeof(uint16_t));
    fillTiles(reference);
    SetTriangleFillPath(paths[state.range(0)]);
    fillTiles(bb);
    if (std::memcmp(reference.Pixels(), bb.Pixels(), static_cast<size_t>(bb.PixelCount()) * sizeof(uint16_t)) != 0)
        state.SkipWithError("this path fills other pixels than the portable one");
    SetTriangleFillPath(TriangleFillPath::Best);
    state.counters["tile_ns"] = benchmark::Counter(static_cast<double>(tiles) * 1e-9,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FillGroundTile)->ArgName("path")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The ground of BM_ComposeWorld's scene, flat and sloped, with the player and nothing else,
// drawn over the whole 800 x 600 screen the way a frame's world pass draws it (no light pass,
// no presentation), against the plain copy timed by turns: "copies_per_ground" is the ground's
// share of a frame's budget. The picture must stay the recorded one.
void BM_DrawGround(benchmark::State& state) {
    WorldFixture world(800, 600);
    ObjectScene scene(world);
    BackBuffer& bb = TheBackBuffer();
    const ScreenRect screen{0, 0, 800, 600};
    std::fill(bb.Pixels(), bb.Pixels() + bb.PixelCount(), uint16_t(0));
    DrawWorldRect(screen);
    state.counters["ground_sum"] = static_cast<double>(FrameChecksum());
    if (!CheckSum(state, "the ground", FrameChecksum(), kGroundSum)) return;
    double ground = 0, copies = 0;
    for (auto _ : state) {
        ground += DrawSeconds(screen, 20);
        copies += PlainCopySeconds(bb, 20);
    }
    state.counters["ground_us"] = ground / static_cast<double>(state.iterations()) * 1e6;
    state.counters["copies_per_ground"] = ground / copies;
}
BENCHMARK(BM_DrawGround)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_ComposeWorld)
    ->ArgNames({"items", "mobiles", "lights"})
    ->Args({100, 10, 4})
    ->Args({300, 50, 4})
    ->Args({300, 50, 0})
    ->Args({600, 100, 4})
    ->Args({3000, 300, 8})  // a crowded town
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// The dressed figures of the middle scene alone, drawn over its composed frame again and again:
// what "figure_us" of BM_ComposeWorld times once per round, here long enough to profile. The
// frame after one pass of the figures over a fresh composition is checked against its record.
void BM_DrawFigures(benchmark::State& state) {
    WorldFixture world(800, 600);
    ObjectScene scene(world);
    BenchWindow window;
    if (!window.ok()) {
        state.SkipWithError("no window to present to");
        return;
    }
    LightMap::SetOverallLevel(12);
    Options().coloredLighting = false;
    scene.AddLights(4);
    scene.AddItems(300);
    scene.AddMobiles(50);
    const std::vector<CMobile*> figures = Figures();
    const ScreenRect screen{0, 0, 800, 600};
    DirtyRect(screen);
    ComposeFrame();
    PresentBackBuffer();
    for (CMobile* m : figures) m->Draw(screen);
    const uint64_t sum = FrameChecksum();
    state.counters["frame_sum"] = static_cast<double>(sum);
    if (!CheckSum(state, "the figures over the frame", sum, kFiguresSum)) return;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = ThreadCpuClock::now();
        for (CMobile* m : figures) m->Draw(screen);
        seconds += std::chrono::duration<double>(ThreadCpuClock::now() - start).count();
    }
    state.counters["figures"] = static_cast<double>(figures.size());
    state.counters["figure_us"] = seconds / static_cast<double>(state.iterations() * figures.size()) * 1e6;
}
BENCHMARK(BM_DrawFigures)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

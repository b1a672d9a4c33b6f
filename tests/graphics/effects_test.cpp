// World effects, effect sequences and the weather, on the real draw lists, gump list and object
// manager: the effects' lifetimes and movement, their ends (explosions, wrapped counts, a speed
// that can never arrive), the mobile's chain, recording and playing sequences, and the weather's
// particle bookkeeping.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/random.h"
#include "support/window_as.h"
#include "world/anim_lists.h"
#include "gumps/effect_sequence.h"
#include "graphics/effect_sound.h"
#include "gumps/missile_gump.h"
#include "gumps/weather.h"
#include "graphics_test_support.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_simple.h"
#include "gumps/mouse_manager.h"
#include "gumps/window_handles.h"
#include "mkdata/effect_art.h"
#include "mkdata/mkdata_writers.h"
#include "net/packet_buffer.h"
#include "world/anim_data.h"
#include "world/mobile_motion.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"
#include "support/journal_lines.h"
#include "support/report_capture.h"
#include "support/world_fixture.h"
#include "support/recording_world_wire.h"

namespace {

namespace fx = mkdata::fx;

// Runs world effects, recorded effect sequences and the weather on the real managers and checks
// how long things live, where they move and what is left when they end. EffectsTest starts the
// managers around a player at (100, 100) and stops them again for each test. Effects are made by
// the factory functions or by AtLocation plus AddGump, moved on by Tick, and found again by
// walking the gump list. While a sequence is recording, the factories store steps instead of
// showing effects, and ending the recording plays them. The weather is stepped by its own Update
// and keeps its particles in numbered slots.
constexpr uint32_t kPlayerSerial = 0x1000;
constexpr uint32_t kGuard = 0x2002;
constexpr uint32_t kOther = 0x2003;
constexpr int16_t kCentre = 100;

class EffectsTest : public ::testing::Test {
protected:
    // The order matters: tile and animation data are loaded before anything is made from them, and
    // the player is known to the object manager before being placed in the world. The gump, mouse
    // and weather managers come last.
    void SetUp() override {
        EffectSound::Reset();
        Config().filterWeather = 0;
        world.UseInstallArt();
        auto& files = qxgfxtest::MemoryDataFiles::Get();
        // The art is built and loaded once per process, because the memory files are shared by the
        // tests; the other tables are cleared in TearDown and so are loaded each time.
        if (!gumpArtLoaded) {
            // The process id keeps test processes running at the same time from writing into or
            // deleting each other's directory.
            const auto dir = std::filesystem::temp_directory_path() / ("qx_fx_gumps_" + std::to_string(::getpid()));
            std::filesystem::create_directories(dir);
            mkdata::WriteGumpArt(dir.string());
            files.Load(ArtFiles::kGumpIndex, dir / mkdata::gfx::kGumpIndexFile, dir / mkdata::gfx::kGumpFile);
            std::filesystem::remove_all(dir);
            gumpArtLoaded = true;
        }
        const std::vector<uint8_t> tiles = mkdata::BuildTileData();
        TileData::LoadFromBytes(tiles.data(), tiles.size());
        const std::vector<uint8_t> anims = mkdata::BuildAnimData();
        AnimDataTable::LoadFromBytes(anims.data(), anims.size());
        CObjectManager::startup();
        player = new CPlayerMobile(kPlayerSerial, 400, 0);
        CObjectManager::SetPlayer(player);
        player->PlaceInWorld(kCentre, kCentre, 0);
        MouseManager::startup();
        CGumpManager::startup();
        WeatherManager::startup();
        // A fixed seed makes whatever draws on the random numbers repeat from run to run.
        SeedRandom(1);
    }
    // Takes things down in the reverse order: weather and gumps go while the mobiles they may
    // refer to still exist, then the world, and the player last. The player belongs to the
    // fixture, so it is unlinked and deleted here by hand after the manager has let go of it.
    void TearDown() override {
        WeatherManager::shutdown();
        CGumpManager::shutdown();
        MouseManager::shutdown();
        AnimationLists::Clear();
        CObjectManager::ClearWorld();
        CObjectManager::shutdown();
        CObjectManager::SetPlayer(nullptr);
        player->Unlink();
        delete player;
        TileData::Clear();
        AnimDataTable::Reset();
        EffectSound::Reset();
        Config().filterWeather = 0;
        // Comes last, when the managers have shut down, so a sequence that lost its effect without
        // ending shows up in whichever test caused it.
        EXPECT_EQ(CSequence::LiveCount(), 0) << "no sequence outlives the effects";
    }

    // Makes the mobile by way of a move message, as the game does, and then looks it up. Gives
    // null if the object is missing or is not a mobile.
    CMobile* Mobile(uint32_t serial, int32_t x, int32_t y, int8_t z = 0) {
        CObjectManager::HandleMove(serial, 400, 0, 0, x, y, z, 2, 0, 0);
        CDynamicObj* o = CObjectManager::FindObject(serial);
        return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
    }
    static MapLocation At(int16_t x, int16_t y, int16_t z = 0) { return MapLocation{x, y, z}; }
    // A snapshot of the gump list from the front. A tick may delete effects, so pointers taken
    // from it must not be used after an effect could have ended; call it again instead.
    static std::vector<CMissileGump*> Effects() {
        std::vector<CMissileGump*> out;
        for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling)
            if (g->IsMissileGump()) out.push_back(qxtest::WindowAs<CMissileGump>(g));
        return out;
    }
    // One GUI tick of every gump.
    static void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) CGumpManager::Update();
    }
    // Ticks until no effect is left (at most `limit`); the ticks taken.
    static int TicksUntilNoEffects(int limit = 1000) {
        int n = 0;
        while (!Effects().empty() && n < limit) {
            Tick();
            ++n;
        }
        return n;
    }
    // Empty both when the front gump is not a message box and when there is no gump at all.
    static std::string FrontBoxText() {
        CGump* g = CGumpManager::GetFrontGump();
        if (!g || !g->IsWaitingGump()) return {};
        return reinterpret_cast<const char*>(qxtest::WindowAs<CWaitingGump>(g)->textBuffer);
    }

    qxtest::RecordingWorldWire wire;
    qxgfxtest::WorldFixture world;
    qxtest::TestHues hues;
    CPlayerMobile* player = nullptr;
    // Static, because each test gets a new fixture object while the loaded art stays.
    static inline bool gumpArtLoaded = false;
};

// ---- moving effects ----

TEST_F(EffectsTest, LocationTargetsEndAfterTheirStepCount) {
    // Six tiles south-east are 12 half rows of 22 pixels, 264 in all; at 16 a tick that is 16
    // whole steps, plus the last tick, 17. For the far case 2640 / 10 + 1 = 265 does not fit in 8
    // bits and becomes 9, so that effect ends long before it arrives.
    struct Case {
        const char* name;
        MapLocation to;
        uint8_t speed;
        int ticks;  // n + 1 in 8 bits
    } cases[] = {
        {"six tiles south-east", At(106, 106), 3, 17},    // 264 px / 16 steps, and the last tick
        {"closer than one step", At(100, 100, 1), 3, 1},  // n = 0: stays put, one tick
        {"same place", At(100, 100), 0, 1},
        {"far and slow: the count wraps", At(160, 160), 0, (2640 / 10 + 1) & 0xff},
    };
    for (const Case& c : cases) {
        CMissileGump* e = CreateMovingEffectLocToLoc(fx::kBolt, At(100, 100), c.to, c.speed, 0, 0);
        EXPECT_EQ(e->ticksLeft, static_cast<uint8_t>(c.ticks)) << c.name;
        // With no whole step there is nothing to divide the distance by, so the steps have to be
        // zero and the effect stays where it is for its single tick.
        if (c.ticks == 1) {
            EXPECT_EQ(e->stepX, 0.0) << c.name;
            EXPECT_EQ(e->stepY, 0.0) << c.name;
        }
        // Running each effect to its end also leaves the gump list empty for the next case.
        EXPECT_EQ(TicksUntilNoEffects(), c.ticks) << c.name;
    }
}

TEST_F(EffectsTest, MovingEffectsFlyTurnedAndExplodeAtTheirEnd) {
    CMissileGump* e = CreateMovingEffectLocToLoc(fx::kBolt, At(100, 100), At(104, 104), 3, 0, 1);
    // Straight down the screen.
    EXPECT_EQ(e->angle, 192);
    // The range of frames is inclusive, hence the - 1.
    EXPECT_EQ(e->lastGraphic, fx::kBolt + fx::kBoltFrames - 1) << "frames from its tile data";
    // Set by hand to values the factory was not given, so that finding them on the explosion
    // proves they were handed on.
    e->hue = 33;
    e->renderMode = 2;
    const int32_t y0 = e->y;
    Tick();
    EXPECT_GT(e->y, y0);
    EXPECT_EQ(e->currentGraphic, fx::kBolt + 1);
    // The argument is read once, before the first of these ticks, so it does no harm that e is
    // deleted during the last one. From here on e must not be used.
    Tick(e->ticksLeft);
    const std::vector<CMissileGump*> left = Effects();
    ASSERT_EQ(left.size(), 1u) << "the bolt made way for its explosion";
    EXPECT_EQ(left[0]->firstGraphic, CMissileGump::kExplosionAtLocation);
    EXPECT_EQ(left[0]->target.x, 104);
    EXPECT_EQ(left[0]->hue, 33u);
    EXPECT_EQ(left[0]->renderMode, 2u);
    // The explosion has just been made and has had no tick yet, so its full life of 13 is still
    // there.
    EXPECT_EQ(left[0]->ticksLeft, 13);
    EXPECT_EQ(TicksUntilNoEffects(), 13);

    // A fixed direction never turns and keeps one frame.
    CMissileGump* fixed = CreateMovingEffectLocToLoc(fx::kBolt, At(100, 100), At(104, 104), 3, 1, 0);
    // Same path as the bolt above, which had angle 192, so the difference comes from the fixed
    // direction flag alone.
    EXPECT_EQ(fixed->angle, 0);
    EXPECT_EQ(fixed->lastGraphic, fx::kBolt);
    TicksUntilNoEffects();
}

TEST_F(EffectsTest, AnimationDataDecidesTheFrames) {
    // The spark has an animation-data entry: fixed direction and tile data do not matter.
    CMissileGump* e = CreateMovingEffectLocToLoc(fx::kSpark, At(100, 100), At(110, 110), 0, 1, 0);
    EXPECT_TRUE(e->animationData);
    EXPECT_EQ(e->frameDelay, 1) << "the entry's start interval";
    std::vector<int> frames;
    for (int i = 0; i < 6; ++i) {
        // Read before the tick, so the first 0 is the state at creation. The delay of 1 brings
        // frame 1 after one tick, and from then on each frame stays for two: 1, 1, 2, 2, 3.
        frames.push_back(e->currentGraphic - fx::kSpark);
        Tick();
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2, 2, 3})) << "then every second tick (its interval)";
    TicksUntilNoEffects();
}

TEST_F(EffectsTest, MobileTargetsFollowAndExplodeWithinReach) {
    CMobile* guard = Mobile(kGuard, 104, 104);
    ASSERT_NE(guard, nullptr);
    CMissileGump* e = CreateMovingEffectObjToObj(fx::kBolt, player, guard, 3, 0, 1);
    // The same speed 3 gave 16 pixels a tick towards a location; towards a mobile it gives 12.
    EXPECT_EQ(e->pixelSpeed, 12);
    // For a moving effect with a mobile target 0 means no limit, unlike a stationary effect, where
    // a duration of 0 lives for 256 ticks.
    EXPECT_EQ(e->ticksLeft, 0) << "no tick limit";
    // The guard steps away: the effect is re-aimed and keeps following.
    Tick();
    // Taken out before x and y change, because removal looks for the item by its position.
    guard->RemoveFromDrawList();
    guard->x = 106;
    guard->y = 106;
    guard->AddToDrawList();
    // Two tiles further on both axes lie lower on the screen, so the re-aimed target must have a
    // greater y than this.
    const int32_t oldTarget = e->targetScreenY;
    Tick();
    EXPECT_EQ(e->target.x, 106);
    EXPECT_GT(e->targetScreenY, oldTarget);
    TicksUntilNoEffects(100);
    // It arrived and exploded (then the explosion ended too).
    bool sawExplosion = false;
    // The second shot starts from a place instead of an object, and the guard now stands still.
    // The explosion is short-lived, so the loop looks at the effects before each tick and not just
    // at the end.
    CMissileGump* again = CreateMovingEffectLocToObj(fx::kBolt, At(100, 100), guard, 3, 0, 1);
    for (int i = 0; i < 100 && !Effects().empty(); ++i) {
        for (CMissileGump* m : Effects())
            if (m->firstGraphic == CMissileGump::kExplosionAtMobile) {
                sawExplosion = true;
                // One above the mobile's height, so the explosion is aimed above the guard's own
                // level.
                EXPECT_EQ(m->target.z, guard->z + 1);
            }
        Tick();
    }
    (void)again;
    EXPECT_TRUE(sawExplosion);
}

// The pixel speed is kept in 8 bits. The values seen fit twice the speed plus 6: 3 gives 12, while
// 125 gives 256 and 253 gives 512, which both become 0.
TEST_F(EffectsTest, SpeedsThatWrapToNothingEndAtOnce) {
    CMobile* guard = Mobile(kGuard, 104, 104);
    for (uint8_t speed : {125, 253}) {
        CMissileGump* e = CreateMovingEffectObjToObj(fx::kBolt, player, guard, speed, 0, 1);
        EXPECT_EQ(e->pixelSpeed, 0) << int(speed);
        Tick();
        EXPECT_TRUE(Effects().empty()) << "it could never arrive; it ends without exploding";
    }
    // A target on the very same point arrives at once (no division by a zero distance).
    CMissileGump* e = CreateMovingEffectObjToObj(fx::kBolt, guard, guard, 3, 0, 0);
    // Source and target are the same mobile, so the distance is 0 and the steps have to be set
    // without dividing by it.
    EXPECT_EQ(e->stepX, 0.0);
    EXPECT_EQ(e->stepY, 0.0);
    Tick();
    EXPECT_TRUE(Effects().empty());
}

// ---- stationary effects ----

TEST_F(EffectsTest, StationaryLifetimesAndFrameDelaysWrap) {
    // The frame delays fit 11 - speed in 8 bits: 10 gives 1, 0 gives 11, and 12 gives -1, which
    // becomes 255. A duration of 0 wraps on its first tick and lives for 256.
    struct Case {
        uint8_t speed, duration;
        int frameDelay, lives;
    } cases[] = {{10, 13, 1, 13}, {10, 1, 1, 1}, {10, 0, 1, 256}, {12, 5, 255, 5}, {0, 3, 11, 3}};
    for (const Case& c : cases) {
        CMissileGump* e = CMissileGump::AtLocation(At(101, 101), fx::kExplosion, c.speed, c.duration, 0, 0);
        // AtLocation only builds the effect. Unlike the Create functions it does not put it in the
        // gump list, and without that it would get no ticks.
        CGumpManager::AddGump(e, nullptr, 0);
        EXPECT_EQ(e->frameDelay, c.frameDelay) << int(c.speed);
        EXPECT_EQ(TicksUntilNoEffects(), c.lives) << int(c.duration);
    }
}

TEST_F(EffectsTest, ReverseAndBounceFrames) {
    // Shows a four-frame effect for nine ticks and notes the frame before each. It is the only
    // effect, so e is valid for as long as the list is not empty.
    auto frames = [&](uint8_t reverse, uint8_t bounce) {
        CMissileGump* e = CMissileGump::AtLocation(At(101, 101), fx::kBolt, 10, 9, reverse, bounce);
        CGumpManager::AddGump(e, nullptr, 0);
        std::vector<int> out;
        while (!Effects().empty()) {
            out.push_back(e->currentGraphic - fx::kBolt);
            Tick();
        }
        return out;
    };
    EXPECT_EQ(frames(0, 0), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
    // Reverse still starts on frame 0 and then steps back from the last one.
    EXPECT_EQ(frames(1, 0), (std::vector<int>{0, 3, 2, 1, 0, 3, 2, 1, 0}));
    // Bounce turns at either end without showing the end frame twice: 2, 3, 2 and 1, 0, 1.
    EXPECT_EQ(frames(0, 1), (std::vector<int>{0, 1, 2, 3, 2, 1, 0, 1, 2}));
}

TEST_F(EffectsTest, EffectsOnAMobileLiveInItsChainAndGoWithIt) {
    CMobile* guard = Mobile(kGuard, 102, 102);
    // The spark lives for 20 ticks and the bolt below for 5, so the one at the end of the chain
    // goes first and the head has to stay.
    CreateGraphicEffect(3, guard, nullptr, fx::kSpark, At(0, 0), At(0, 0), 10, 20, 0, 0, 0, 0);
    CreateEffect(3, guard, nullptr, fx::kBolt, At(0, 0), At(0, 0), 10, 5, 0, 0, 0, 0, 40, 3);
    // The chain is kept as window handles and not as pointers, so each link is looked up before
    // use.
    ASSERT_NE(guard->effectChain, nullptr);
    ASSERT_NE(WindowHandles::FindAs<CMissileGump>(guard->effectChain)->nextOnMobile, nullptr) << "new ones at the end";
    EXPECT_EQ(WindowHandles::FindAs<CMissileGump>(guard->effectChain)->drawItem, nullptr) << "the mobile draws them";
    EXPECT_EQ(WindowHandles::FindAs<CMissileGump>(guard->effectChain)->nextOnMobile->renderMode, 3u);
    // The shorter one ends by itself and leaves the chain.
    Tick(5);
    ASSERT_NE(guard->effectChain, nullptr);
    EXPECT_EQ(WindowHandles::FindAs<CMissileGump>(guard->effectChain)->nextOnMobile, nullptr);
    // A missile following the guard and its chain go with it.
    CreateMovingEffectObjToObj(fx::kBolt, player, guard, 1, 0, 0);
    // The spark still on the guard and the missile flying towards it. Deleting the guard has to
    // end both, or the missile would go on following a mobile that is gone.
    EXPECT_EQ(Effects().size(), 2u);
    CObjectManager::DeleteObject(kGuard);
    EXPECT_TRUE(Effects().empty());
    // Nothing of it is left for another mobile that takes its storage.
    CMobile* other = Mobile(kOther, 102, 102);
    EXPECT_EQ(other->effectChain, nullptr);
}

// Kind 0 moves, 1 is lightning, 2 stays at a place and 3 stays on a mobile. Kinds 1 and 3 need a
// source mobile and make nothing without one, while 0 and 2 can do with places alone.
TEST_F(EffectsTest, FactoriesActByKindAndNeedTheirMobiles) {
    CMobile* guard = Mobile(kGuard, 102, 102);
    struct Case {
        const char* name;
        uint8_t kind;
        CMobile *source, *target;
        size_t made;
    } cases[] = {
        {"kind 4 does nothing", 4, guard, guard, 0},
        {"lightning without a mobile", 1, nullptr, nullptr, 0},
        {"on a mobile without one", 3, nullptr, nullptr, 0},
        {"lightning", 1, guard, nullptr, 1},
        {"at a place", 2, nullptr, nullptr, 1},
        {"moving place to place", 0, nullptr, nullptr, 1},
        {"moving to the guard", 0, nullptr, guard, 1},
    };
    for (const Case& c : cases) {
        CreateGraphicEffect(c.kind, c.source, c.target, fx::kBolt, At(100, 100), At(103, 103), 3, 5, 0, 0, 0, 0);
        EXPECT_EQ(Effects().size(), c.made) << c.name;
        // Clears the list so that the next count is that case's own.
        DeleteAllMissileGumps();
    }
    // Graphic, speed and duration are all 0, yet the effect shows random frames and lasts 6 ticks:
    // lightning brings its own values.
    CreateGraphicEffect(1, guard, nullptr, 0, At(0, 0), At(0, 0), 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(Effects().size(), 1u);
    CMissileGump* lightning = Effects()[0];
    EXPECT_TRUE(lightning->randomFrames);
    EXPECT_EQ(TicksUntilNoEffects(), 6);
}

TEST_F(EffectsTest, ViewMovesShiftEffectsAndALostDrawItemEndsTheEffect) {
    CMissileGump* e = CreateMovingEffectLocToLoc(fx::kBolt, At(100, 100), At(110, 110), 3, 0, 0);
    const int32_t x = e->x, y = e->y, tx = e->targetScreenX;
    // The aim has to shift together with the position. If only one of them moved, the effect would
    // fly to a spot beside its target once the view had scrolled.
    ShiftMissileGumps(-22, 10);
    EXPECT_EQ(e->x, x - 22);
    EXPECT_EQ(e->y, y + 10);
    EXPECT_EQ(e->targetScreenX, tx - 22);
    // The draw lists let go of its cell: the next tick ends it.
    e->drawItem->Release();
    EXPECT_EQ(e->drawItem, nullptr);
    Tick();
    EXPECT_TRUE(Effects().empty());
}

TEST_F(EffectsTest, DrawingTurnedAndHuedEffectsStaysInTheirRectangle) {
    CMissileGump* e = CreateMovingEffectLocToLoc(fx::kBolt, At(100, 100), At(100, 106), 3, 0, 0);
    e->hue = 40;
    // Linked again after the change of hue, so that the rectangle read next belongs to the effect
    // as it will be drawn.
    e->drawItem->RemoveFromDrawList();
    e->drawItem->AddToDrawList();
    const ScreenRect r = e->drawItem->ScreenRectOf();
    ASSERT_FALSE(r.IsEmpty());
    BackBuffer& bb = TheBackBuffer();
    // With the buffer cleared to 0, any other value is a pixel the effect drew.
    std::fill(bb.Pixels(), bb.Pixels() + bb.PixelCount(), uint16_t{0});
    SetBlitTarget(bb.Pixels(), bb.Pitch(), bb.Height());
    // The clip is the whole buffer and not the item's rectangle, so pixels that spill over the
    // edge are not hidden by clipping and get counted as outside.
    e->drawItem->Draw(bb.Bounds());
    int inside = 0, outside = 0;
    for (int32_t py = 0; py < bb.Height(); ++py)
        for (int32_t px = 0; px < bb.Width(); ++px) {
            if (!*bb.PixelAt(px, py)) continue;
            const bool in = px >= r.left && px < r.right && py >= r.top && py < r.bottom;
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    DeleteAllMissileGumps();
}

// ---- sequences ----

TEST_F(EffectsTest, RecordingAndPlayingASequence) {
    // Flag 0 starts a recording; another value ends it, and that value is how often the steps are
    // played. Ending with 2 therefore shows bolt and explosion twice.
    CMobile* guard = Mobile(kGuard, 103, 103);
    CSequence::HandleRecordingFlag(0);
    ASSERT_TRUE(CSequence::IsRecording());
    CreateGraphicEffect(0, nullptr, nullptr, fx::kBolt, At(100, 100), At(103, 103), 3, 0, 0, 0, 0, 0);
    CreateEffect(2, nullptr, nullptr, fx::kExplosion, At(103, 103), At(0, 0), 10, 4, 0, 0, 0, 0, 40, 2);
    RecordSoundStep(41, 100, 100, 0);
    CreateGraphicEffect(1, nullptr, nullptr, 0, At(0, 0), At(0, 0), 0, 0, 0, 0, 0, 0);  // recorded without a mobile
    EXPECT_TRUE(Effects().empty()) << "nothing shows while recording";
    EXPECT_EQ(CSequence::Current()->StepCount(), 4);
    CSequence::HandleRecordingFlag(2);
    EXPECT_FALSE(CSequence::IsRecording());

    std::vector<uint16_t> shown;
    // The limit keeps a sequence that never ends from hanging the test; the live count checked
    // afterwards would then fail.
    for (int i = 0; i < 200 && CSequence::LiveCount() > 0; ++i) {
        // Notes a graphic only when it differs from the last one noted, so an effect seen over
        // many ticks counts once. This works because bolt and explosion take turns.
        for (CMissileGump* e : Effects())
            if (e->owningSequence && (shown.empty() || shown.back() != e->firstGraphic || e->ticksLeft == 0))
                if (shown.empty() || shown.back() != e->firstGraphic) shown.push_back(e->firstGraphic);
        Tick();
    }
    EXPECT_EQ(CSequence::LiveCount(), 0);
    EXPECT_EQ(shown, (std::vector<uint16_t>{fx::kBolt, fx::kExplosion, fx::kBolt, fx::kExplosion}));
    int sounds = 0;
    for (const auto& s : EffectSound::History()) sounds += s.soundId == 41;
    EXPECT_EQ(sounds, 2) << "the sound step plays once per repeat; the lightning without a mobile is skipped";
    (void)guard;
}

TEST_F(EffectsTest, ImmediateStepsPlayEveryRepeatAtOnce) {
    CSequence::HandleRecordingFlag(0);
    // Sound steps have nothing to wait for, so the 255 repeats are over before HandleRecordingFlag
    // returns and no sequence is left alive.
    for (int i = 0; i < 300; ++i) RecordSoundStep(static_cast<uint16_t>(i), 1, 2, 3);
    EXPECT_EQ(CSequence::Current()->StepCount(), CSequence::kMaxSteps) << "steps beyond the cap are dropped";
    CSequence::HandleRecordingFlag(255);
    EXPECT_EQ(CSequence::LiveCount(), 0);
    EXPECT_EQ(EffectSound::History().size(), 256u) << "the last ones kept";
    // An empty recording is deleted at once.
    CSequence::HandleRecordingFlag(0);
    // Ends the recording with no steps in it, so there is nothing to repeat and nothing that could
    // later bring the sequence to its end.
    CSequence::HandleRecordingFlag(3);
    EXPECT_EQ(CSequence::LiveCount(), 0);
}

TEST_F(EffectsTest, RecordingMessagesOutOfTurn) {
    qxtest::ReportCapture capture;
    // A value other than 0 asks to end a recording when there is none: it is reported and nothing
    // else happens.
    CSequence::HandleRecordingFlag(1);
    EXPECT_TRUE(capture.contains("CSequence::HandleRecordingFlag: not sequencing!"));
    CSequence::HandleRecordingFlag(0);
    CSequence* first = CSequence::Current();
    CSequence::HandleRecordingFlag(0);
    EXPECT_TRUE(capture.contains("CSequence::HandleRecordingFlag: already sequencing!"));
    EXPECT_EQ(FrontBoxText(), "") << "a log line, not a box";
    EXPECT_EQ(CSequence::Current(), first) << "still recording into the same one";
    // Ends the empty recording, so that it is deleted and TearDown finds no sequence alive.
    CSequence::HandleRecordingFlag(1);
}

TEST_F(EffectsTest, StepsOfMobilesThatLeftAreSkipped) {
    CMobile* guard = Mobile(kGuard, 103, 103);
    CSequence::HandleRecordingFlag(0);
    CreateGraphicEffect(3, guard, nullptr, fx::kSpark, At(0, 0), At(0, 0), 10, 5, 0, 0, 0, 0);
    CreateGraphicEffect(2, nullptr, nullptr, fx::kExplosion, At(103, 103), At(0, 0), 10, 3, 0, 0, 0, 0);
    // The guard goes between recording and playing, so the first step names a mobile that no
    // longer exists.
    CObjectManager::DeleteObject(kGuard);
    // A new mobile in the same storage is not the one the step named.
    Mobile(kOther, 103, 103);
    // Skipping the first step must start the next within this same call, since no effect exists
    // whose end could move the sequence on.
    CSequence::HandleRecordingFlag(1);
    const std::vector<CMissileGump*> effects = Effects();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->firstGraphic, fx::kExplosion);
    TicksUntilNoEffects();
    EXPECT_EQ(CSequence::LiveCount(), 0);
}

TEST_F(EffectsTest, AnimationStepsWaitForTheAnimation) {
    CMobile* guard = Mobile(kGuard, 103, 103);
    CSequence::HandleRecordingFlag(0);
    MobileMotion::ActionRequest request;
    request.action = 16;
    request.frameCount = 3;
    request.delay = 0;
    // PlayAction looks at the recording too, so the action becomes a step and the guard does not
    // move yet.
    MobileMotion::PlayAction(*guard, request);
    EXPECT_EQ(guard->actionActive, 0) << "recorded, not played";
    RecordSoundStep(7, 0, 0, 0);
    CSequence::HandleRecordingFlag(1);
    EXPECT_EQ(guard->actionActive, 1);
    EXPECT_EQ(guard->action.id, 16);
    EXPECT_NE(guard->animationSequence, nullptr);
    EXPECT_TRUE(EffectSound::History().empty()) << "the sound waits for the animation";
    // Ending the animation is what moves the sequence on: the sound step plays, no step is left,
    // and the sequence is deleted, all inside this call.
    AnimationLists::RemoveAnimation(guard, 0);
    EXPECT_EQ(guard->animationSequence, nullptr);
    ASSERT_EQ(EffectSound::History().size(), 1u);
    EXPECT_EQ(CSequence::LiveCount(), 0);
}

TEST_F(EffectsTest, DeletingAllEffectsEndsTheirSequences) {
    CSequence::HandleRecordingFlag(0);
    CreateGraphicEffect(2, nullptr, nullptr, fx::kExplosion, At(101, 101), At(0, 0), 10, 50, 0, 0, 0, 0);
    CreateGraphicEffect(2, nullptr, nullptr, fx::kExplosion, At(102, 102), At(0, 0), 10, 50, 0, 0, 0, 0);
    CSequence::HandleRecordingFlag(5);
    // Two effects were recorded but one is live, because the second step waits for the first to
    // end. Deleting that first one would normally start the second.
    ASSERT_EQ(Effects().size(), 1u);
    DeleteAllMissileGumps();
    EXPECT_TRUE(Effects().empty()) << "no new effect started mid-teardown";
    EXPECT_EQ(CSequence::LiveCount(), 0);
    // The same when the gump layer shuts down.
    CSequence::HandleRecordingFlag(0);
    CreateGraphicEffect(2, nullptr, nullptr, fx::kExplosion, At(101, 101), At(0, 0), 10, 50, 0, 0, 0, 0);
    CSequence::HandleRecordingFlag(5);
    CGumpManager::shutdown();
    EXPECT_EQ(CSequence::LiveCount(), 0);
    // TearDown shuts the gump layer down again, so it has to be running when the test ends.
    CGumpManager::startup();
}

// ---- weather ----

TEST_F(EffectsTest, RainStartsWith23DropsAndMovesToTheWantedCount) {
    // Needed before the weather is set, because the start of rain writes a line to the journal.
    qxtest::ScopedJournalFonts journal;
    WeatherManager::SetWeather(0, 5, 10);
    EXPECT_TRUE(qxtest::JournalHas("It begins to rain."));
    EXPECT_EQ(WeatherManager::State(), WeatherManager::kRain);
    // Rain starts with 23 drops although 5 are wanted. Each update then removes one, and 23 - 18 =
    // 5.
    EXPECT_EQ(WeatherManager::LiveCount(), 23);
    EXPECT_EQ(WeatherManager::WeatherCount(), 23);
    for (int i = 0; i < 18; ++i) WeatherManager::Update();
    EXPECT_EQ(WeatherManager::LiveCount(), 5);
    // A later message with 30 adds 7 at once, then one per step.
    WeatherManager::SetWeather(0, 30, 10);
    // 5 drops plus the 7 added at once; the 18 updates below then bring the 12 to 30.
    EXPECT_EQ(WeatherManager::LiveCount(), 12);
    EXPECT_EQ(WeatherManager::WeatherCount(), 30);
    for (int i = 0; i < 18; ++i) WeatherManager::Update();
    EXPECT_EQ(WeatherManager::LiveCount(), 30);
    // Particles move down and to the left, and stay in the game area.
    CGump* p = WeatherManager::Particle(0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsInGameArea());
    // A particle never takes a hit here, so a click at it can go to what lies below.
    EXPECT_FALSE(p->HitTest(1, 1));
    WeatherManager::Clear();
    EXPECT_EQ(WeatherManager::LiveCount(), 0);
    EXPECT_EQ(WeatherManager::State(), WeatherManager::kNone);
}

TEST_F(EffectsTest, WeatherMessagesTable) {
    // Types 0 and 1 bring rain and 2 brings snow; 3 only thunders and 254 starts nothing. A storm
    // or snow starts with the wanted count at once, unlike type 0 with its 23. A rain message
    // during snow adds snowflakes and leaves the state alone.
    struct Case {
        const char* name;
        std::vector<std::array<uint8_t, 2>> messages;  // type, count
        uint8_t state;
        int32_t live;
        int32_t snowflakes;
        int32_t thunder;
    } cases[] = {
        {"a count above 70 is 70", {{1, 200}}, WeatherManager::kRain, 70, 0, 1},
        {"a brewing storm starts nothing", {{3, 40}}, WeatherManager::kNone, 0, 0, 1},
        {"a flash while it rains", {{1, 10}, {3, 10}}, WeatherManager::kRain, 10, 0, 1},
        {"a storm while it rains adds rain", {{1, 10}, {1, 20}}, WeatherManager::kRain, 20, 0, 1},
        {"snow", {{2, 12}}, WeatherManager::kSnow, 12, 12, 0},
        {"more snow while it snows", {{2, 12}, {0, 20}}, WeatherManager::kSnow, 20, 20, 0},
        {"a count of 0 removes every particle", {{1, 10}, {1, 0}}, WeatherManager::kRain, 0, 0, 1},
        {"season and temperature only", {{254, 30}}, WeatherManager::kNone, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Thunder is counted from the sound history, which would otherwise still hold the previous
        // case's sounds.
        EffectSound::Reset();
        for (const auto& m : c.messages) WeatherManager::SetWeather(m[0], m[1], 0);
        EXPECT_EQ(WeatherManager::State(), c.state) << c.name;
        EXPECT_EQ(WeatherManager::LiveCount(), c.live) << c.name;
        int32_t flakes = 0;
        // Goes through every slot, including empty ones, so the pointer is tested before the
        // particle is asked what it is.
        for (int i = 0; i < WeatherManager::kMaxParticles; ++i)
            flakes += WeatherManager::Particle(i) && WeatherManager::IsSnowflake(WeatherManager::Particle(i));
        EXPECT_EQ(flakes, c.snowflakes) << c.name;
        int32_t thunder = 0;
        for (const auto& s : EffectSound::History()) thunder += s.soundId == 40;
        EXPECT_EQ(thunder, c.thunder) << c.name;
        // Removes particles and effects alike, so that the next case begins in clear weather.
        WeatherManager::Clear();
        DeleteAllMissileGumps();
    }
}

TEST_F(EffectsTest, TheWeatherIsClearOnlyWithNothingOfItLeft) {
    EXPECT_TRUE(WeatherManager::IsClear()) << "as started";
    // Clear asks for more than no live particles: a brewing storm has none, but its wanted count
    // remains, and a storm of 0 particles still has the rain state.
    struct Case {
        const char* name;
        uint8_t type, count;
        bool clear;
    } cases[] = {
        {"rain", 0, 5, false},
        {"snow", 2, 3, false},
        {"a brewing storm starts nothing but wants particles", 3, 40, false},
        {"a storm of no particles", 1, 0, false},
        {"season and temperature only", 254, 30, true},
    };
    for (const Case& c : cases) {
        WeatherManager::SetWeather(c.type, c.count, 0);
        EXPECT_EQ(WeatherManager::IsClear(), c.clear) << c.name;
        // A restart, and not Clear, brings back the starting state between cases.
        WeatherManager::shutdown();
        WeatherManager::startup();
        EXPECT_TRUE(WeatherManager::IsClear()) << c.name << ", after a restart";
    }
    // A particle closed by someone else still holds its slot after the weather is cleared.
    WeatherManager::SetWeather(0, 1, 0);
    ASSERT_NE(WeatherManager::Particle(0), nullptr);
    // Deleted behind the manager's back, so the slot is not emptied. Update would notice that, but
    // Clear does not, which is why the weather is not clear until the restart.
    delete WeatherManager::Particle(0);
    WeatherManager::Clear();
    EXPECT_EQ(WeatherManager::LiveCount(), 0);
    EXPECT_FALSE(WeatherManager::IsClear());
    WeatherManager::shutdown();
    WeatherManager::startup();
    EXPECT_TRUE(WeatherManager::IsClear());
}

TEST_F(EffectsTest, WeatherDecaysFiltersAndLosesClosedParticles) {
    // Weather started with 2 ends after 361 steps.
    WeatherManager::SetWeather(1, 2, 0);
    // One step short of the end, so the state must still be rain here and change with the very
    // next update.
    for (int i = 0; i < 360; ++i) WeatherManager::Update();
    EXPECT_EQ(WeatherManager::State(), WeatherManager::kRain);
    WeatherManager::Update();
    EXPECT_EQ(WeatherManager::State(), WeatherManager::kNone);
    // The state ends first; the two particles are gone one update later.
    WeatherManager::Update();
    EXPECT_EQ(WeatherManager::LiveCount(), 0);
    DeleteAllMissileGumps();

    // With the filter on no message changes anything.
    Config().filterWeather = 1;
    WeatherManager::SetWeather(0, 30, 0);
    EXPECT_EQ(WeatherManager::State(), WeatherManager::kNone);
    // The filter is global, so it must be off again before the next message can do anything.
    Config().filterWeather = 0;

    // A particle closed by someone else leaves its slot.
    WeatherManager::SetWeather(1, 3, 0);
    delete WeatherManager::Particle(0);
    // The first update after the loss empties the slot, and the second brings the count back to
    // the 3 that are wanted.
    WeatherManager::Update();
    EXPECT_EQ(WeatherManager::Particle(0), nullptr);
    WeatherManager::Update();
    EXPECT_EQ(WeatherManager::LiveCount(), 3) << "and the wanted count is made up again";
    // The view moves: so do the particles.
    CGump* p = WeatherManager::Particle(1);
    const int32_t px = p->x, py = p->y;
    WeatherManager::Scroll(-5, 7);
    EXPECT_EQ(p->x, px - 5);
    EXPECT_EQ(p->y, py + 7);
}

}  // namespace

// Effects, weather and light in the running client: the whole program starts on a generated
// install (SDL's dummy video driver) against the loopback test shard, logs in, and has the shard
// send a hued bolt from the player to the guard (turned to its flight, exploding on arrival), an
// explosion with a blended spark on the guard, lightning on the guard, rain, a recorded effect
// sequence played twice and a darker overall light. Everything is read through the real
// managers: the top-level gump list, the sequences alive, the weather's particles and the light
// map; the picture is the presented frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "support/golden_image.h"
#include "support/journal_lines.h"
#include "app/app.h"
#include "core/random.h"
#include "app/win_main.h"
#include "gumps/effect_sequence.h"
#include "support/window_as.h"
#include "world/light.h"
#include "gumps/missile_gump.h"
#include "gumps/weather.h"
#include "gumps/gump_manager.h"
#include "gumps/window_handles.h"
#include "mkdata/effect_art.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/test_shard.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(40);
constexpr uint32_t kGuard = testshard::ShardWorld::kGuard;
// Every pass starts the shared generator from here, so what the effects and the weather draw
// does not depend on how many passes the network took.
constexpr uint32_t kSeed = 4242;

std::vector<CMissileGump*> Effects() {
    std::vector<CMissileGump*> out;
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling)
        if (g->IsMissileGump()) out.push_back(qxtest::WindowAs<CMissileGump>(g));
    return out;
}

struct Seen {
    bool timedOut = false;
    bool entered = false;
    // The first show.
    bool boltFlying = false;  // hued, turned, following the guard
    bool boltTurned = false;
    bool explosionAtPlace = false;
    bool sparkOnGuard = false;  // in the guard's chain, blended
    bool lightning = false;
    int32_t raindrops = 0;
    int32_t liveDrops = 0;
    std::vector<uint8_t> shot;
    bool explosionAtGuard = false;  // the bolt arrived and exploded
    bool allEnded = false;
    bool guardChainEmpty = false;
    // The sequence.
    bool sequenceRecorded = false;
    int32_t sequencePlays = 0;
    bool sequenceGone = false;
    // The light.
    int32_t lightLevel = -1;
};

class LiveEffects : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        // The town stands still: a walker's step landing in the pass of the picture would take
        // the lightning's frame from the shared generator first.
        testshard::ShardOptions options = TesterShard();
        options.stillTown = true;
        StartShard(options, 90000);
    }
};

TEST_F(LiveEffects, TheShardsEffectsWeatherAndLightReachTheRunningClient) {
    qxtest::DummySdlVideo video;
    Seen seen;
    qxtest::Scenario s;
    int32_t lastTicks = -1;
    // Around the player and the guard below it; the shard's walker loops outside it.
    const ScreenRect shotPart{200, 150, 380, 440};
    auto guard = [] { return static_cast<const CMobile*>(CObjectManager::FindObject(kGuard)); };
    auto played = [] {
        CMissileGump* out = nullptr;
        for (CMissileGump* e : Effects())
            if (e->owningSequence) out = e;
        return out;
    };
    // A new play starts with its whole lifetime again.
    auto countPlay = [&](const CMissileGump* e) {
        if (lastTicks < 0 || e->ticksLeft > lastTicks) ++seen.sequencePlays;
        lastTicks = e->ticksLeft;
    };

    s.CaptureFrames();
    s.EachPass([] { SeedRandom(kSeed); });
    s.LogIn(qxtest::Point{630, 470});  // the pointer waits in a corner, away from the picture
    s.Step("enter the world",
           // The guard's name, which the client asks for on its own as the guard comes into view,
           // is in the picture: the show waits for its answer, which could otherwise land after it.
           qxtest::EnterWorld("the player, the guard and the guard's name",
                              [] {
                                  if (!CObjectManager::GetPlayer() || !CObjectManager::FindObject(kGuard)) return false;
                                  for (const std::string& line : qxtest::JournalLines())
                                      if (line.find("Oren the Guard") != std::string::npos) return true;
                                  return false;
                              }),
           [&] {
               seen.entered = true;
               // The bolt, the boom and the lightning in one write of the shard.
               shard->RequestEffect(testshard::EffectShow::Showcase);
           });
    s.Step("the show", qxtest::Network("the bolt, the explosion, the spark and the lightning", [&] {
               for (CMissileGump* e : Effects()) {
                   if (!e->stationary && e->hue != 0 && e->targetSerial == kGuard) {
                       seen.boltFlying = true;
                       seen.boltTurned = e->angle != 0;
                   }
                   if (e->stationary && e->drawItem && e->firstGraphic == mkdata::fx::kExplosion)
                       seen.explosionAtPlace = true;
                   if (e->randomFrames && e->firstGraphic == CMissileGump::kLightningFirst) seen.lightning = true;
               }
               const CMobile* g = guard();
               const CMissileGump* spark = g ? WindowHandles::FindAs<CMissileGump>(g->effectChain) : nullptr;
               seen.sparkOnGuard = spark && spark->renderMode == 3 && spark->drawItem == nullptr;
               return seen.boltFlying && seen.explosionAtPlace && seen.sparkOnGuard && seen.lightning;
           }));
    // Two frames on: the bolt is on its way, everything else is showing.
    s.Step("the picture", qxtest::Passes(2), [&] {
        seen.shot = qxtest::LastPresented().Rgb(shotPart);
        // The rain comes after the picture: the drops move on every step, so how many the
        // picture would hold depends on the pass the shard's write lands in.
        shard->RequestEffect(testshard::EffectShow::Rain);
    });
    s.Step("the effects' end",
           qxtest::Until("the explosion at the guard, the rain and every effect's end",
                         [&] {
                             for (CMissileGump* e : Effects())
                                 if (e->firstGraphic == CMissileGump::kExplosionAtMobile) seen.explosionAtGuard = true;
                             if (seen.raindrops == 0 && WeatherManager::LiveCount() > 0) {
                                 // The count rain starts with; the drops then grow towards the shard's count.
                                 seen.raindrops = WeatherManager::WeatherCount();
                                 seen.liveDrops = WeatherManager::LiveCount();
                             }
                             return Effects().empty() && seen.raindrops != 0;
                         }),
           [&] {
               seen.allEnded = true;
               const CMobile* g = guard();
               seen.guardChainEmpty = g && g->effectChain == nullptr;
               shard->RequestEffect(testshard::EffectShow::Sequence);
           });
    s.Step("the sequence plays", qxtest::Network("the sequence's bolt", [&] { return played() != nullptr; }), [&] {
        seen.sequenceRecorded = true;
        countPlay(played());
    });
    s.Step("the sequence ends",
           qxtest::Network("the sequence's last play over",
                           [&] {
                               if (CMissileGump* e = played()) {
                                   countPlay(e);
                                   return false;
                               }
                               return true;
                           }),
           [&] {
               seen.sequenceGone = CSequence::LiveCount() == 0 && !CSequence::IsRecording();
               shard->RequestEffect(testshard::EffectShow::Dark);
           });
    s.Step("the dark", qxtest::Network("the overall light level", [] { return LightMap::GetOverallLevel() != 0; }),
           [&] { seen.lightLevel = LightMap::GetOverallLevel(); });
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(seen.entered);
    EXPECT_TRUE(seen.boltFlying);
    EXPECT_TRUE(seen.boltTurned) << "a bolt without a fixed direction faces its flight";
    EXPECT_TRUE(seen.explosionAtPlace);
    EXPECT_TRUE(seen.sparkOnGuard);
    EXPECT_TRUE(seen.lightning);
    EXPECT_EQ(seen.raindrops, 23) << "rain starts with 23 drops whatever the count";
    EXPECT_GE(seen.liveDrops, 23);
    // The bolt reached the guard and exploded there; then every effect ended by itself.
    EXPECT_TRUE(seen.explosionAtGuard);
    EXPECT_TRUE(seen.allEnded);
    EXPECT_TRUE(seen.guardChainEmpty);
    // The recording closed with 2 played its bolt twice, then the sequence was gone.
    EXPECT_TRUE(seen.sequenceRecorded);
    EXPECT_EQ(seen.sequencePlays, 2);
    EXPECT_TRUE(seen.sequenceGone);
    EXPECT_EQ(seen.lightLevel, 20);
    EXPECT_EQ(CSequence::LiveCount(), 0);

    ASSERT_FALSE(seen.shot.empty());
    // The strip from the player down to the guard holds the flying bolt and the lightning: the
    // bolt's place depends on the pass the shard's write lands in and the lightning draws a
    // random frame each step, so the strip is blanked and both are checked above by what they
    // are, not by their pixels.
    constexpr ScreenRect kFlightStrip{114, 55, 158, 262};  // within the picture
    for (int32_t y = kFlightStrip.top; y < kFlightStrip.bottom; ++y)
        for (int32_t x = kFlightStrip.left; x < kFlightStrip.right; ++x) {
            const size_t at = (size_t(y) * size_t(shotPart.Width()) + size_t(x)) * 3;
            if (at + 2 < seen.shot.size()) seen.shot[at] = seen.shot[at + 1] = seen.shot[at + 2] = 0;
        }
    qxgfxtest::ExpectGoldenRgb("live_effects.png", shotPart.Width(), shotPart.Height(), seen.shot);
}

}  // namespace

// The player's own light in the running client: the whole program starts on a generated install
// against the loopback test shard, whose player carries a lamp. The shard makes the night as dark
// as it goes, so only what a light reaches keeps any colour; the player then walks east while
// the right mouse button is held, as a user walks. In every presented frame taken in the middle
// of a step, the lit patch around the player lies where it lay while the player stood: on the
// drawn figure, which the view keeps still while it glides, not on the tile it steps from.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/app.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "world/light.h"
#include "graphics/pixel_format.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/test_shard.h"
#include "world/movement.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(40);
constexpr uint8_t kDarkest = 31;
// Half the side of the square around the figure where its light is looked for: the lamp's light
// (radius 32) with room for a glide, clear of the lamp posts five tiles away.
constexpr int32_t kSearch = 80;

// The walk as it stood when the last frame went out: the program moves it only in its passes,
// so at the start of the pass after a presentation it is as that frame showed it.
struct StepShown {
    int32_t stepOffsetX = 0, stepOffsetY = 0;
    bool gliding = false;
};

// The centre of the lit pixels in the square around (cx, cy). In the darkest night an unlit
// pixel keeps at most one step of any channel; a lit one keeps more.
struct Centre {
    double x = 0, y = 0;
    int64_t lit = 0;
};
Centre LitCentre(const qxtest::PresentedFrame& f, int32_t cx, int32_t cy) {
    Centre c;
    const bool is565 = PixelFormat::Is565();
    for (int32_t y = std::max(0, cy - kSearch); y < std::min(f.height, cy + kSearch); ++y)
        for (int32_t x = std::max(0, cx - kSearch); x < std::min(f.width, cx + kSearch); ++x) {
            const uint16_t p = f.pixels[size_t(y) * size_t(f.width) + size_t(x)];
            const int32_t r = is565 ? (p >> 11) & 31 : (p >> 10) & 31;
            const int32_t g = is565 ? ((p >> 5) & 63) >> 1 : (p >> 5) & 31;
            const int32_t b = p & 31;
            if (std::max({r, g, b}) < 2) continue;
            c.x += x;
            c.y += y;
            ++c.lit;
        }
    if (c.lit > 0) {
        c.x /= double(c.lit);
        c.y /= double(c.lit);
    }
    return c;
}

struct MidStep {
    Centre centre;
    int32_t stepOffsetX = 0, stepOffsetY = 0;
};

struct Seen {
    bool timedOut = false;
    bool entered = false;
    bool lampWorn = false;
    int32_t level = -1;
    Centre still;  // the player standing
    std::vector<MidStep> midSteps;
    int32_t stepsTaken = 0;
};

class LiveLight : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions options = TesterShard();
        options.playerLamp = true;
        options.stillTown = true;
        StartShard(options, 90000);
    }
};

TEST_F(LiveLight, ThePlayersLightFollowsTheWalkingFigureNotItsTile) {
    qxtest::DummySdlVideo video;
    Seen seen;
    qxtest::Scenario s;
    int32_t startX = 0, startY = 0;
    // The centre of the 640 x 480 game area, where the view keeps the player; the pointer right
    // of and below it walks the player east.
    int32_t cx = 0, cy = 0, pointerX = 0, pointerY = 0;
    bool held = false;
    StepShown shown;
    size_t framesSampled = 0;

    s.CaptureFrames();
    s.LogIn({630, 20});  // the pointer waits away from the player
    s.Step("enter the world",
           qxtest::EnterWorld("the player's lamp",
                              [] {
                                  return CObjectManager::GetPlayer() != nullptr &&
                                         CObjectManager::FindObject(testshard::ShardOptions::kPlayerLamp) != nullptr;
                              }),
           [&] {
               const CPlayerMobile* player = CObjectManager::GetPlayer();
               seen.entered = true;
               const CObj* lamp = CObjectManager::FindObject(testshard::ShardOptions::kPlayerLamp);
               seen.lampWorn = lamp->IsDynamic() && static_cast<const CDynamicObj*>(lamp)->container == player;
               const qxtest::Point origin = qxtest::GameAreaOrigin();
               cx = origin.x + 320;
               cy = origin.y + 240;
               pointerX = cx + 100;
               pointerY = cy + 100;
               startX = player->x;
               startY = player->y;
           });
    // The client asks the names of the two townsfolk as they come into view and shows the
    // answers over them, bright in the dark: the guard's stands within the square the light is
    // looked for in. Both answers have come before the night falls, so that every sample sees
    // the same names.
    s.Step("the townsfolk's names asked", qxtest::ShardNoted(*shard, "look", 2));
    s.RoundTrip();
    s.Step("the night", qxtest::Now(), [&] { shard->RequestLight(kDarkest); });
    s.Step("the darkest night",
           qxtest::Network("the overall light at its darkest", [] { return LightMap::GetOverallLevel() == kDarkest; }),
           [&] { seen.level = LightMap::GetOverallLevel(); });
    // A few frames on, the whole view has been drawn in the dark.
    s.Step("stand, then hold the right button", qxtest::Passes(6), [&] {
        seen.still = LitCentre(qxtest::LastPresented(), cx, cy);
        framesSampled = qxtest::LastPresented().count;
        qxp::TranslateMouseMove(pointerX, pointerY);
        qxp::TranslateMouseButton(qxp::MouseButton::Right, true, pointerX, pointerY);
        held = true;
    });
    s.Step(
        "walk",
        qxtest::Wait{"four frames in the middle of a step or four steps taken",
                     [&](const qxtest::StepClock& clock) {
                         qxp::TranslateMouseMove(pointerX, pointerY);
                         const qxtest::PresentedFrame& frame = qxtest::LastPresented();
                         if (frame.count != framesSampled) {
                             framesSampled = frame.count;
                             const WalkQueue& q = Movement::Queue();
                             shown = {q.stepOffsetX, q.stepOffsetY, q.animatedIndex < q.count};
                         }
                         // A frame presented in the middle of a step, far enough into
                         // it to tell the figure from its tile.
                         if (clock.frames > 0 && shown.gliding &&
                             std::abs(shown.stepOffsetX) + std::abs(shown.stepOffsetY) >= 12)
                             seen.midSteps.push_back({LitCentre(frame, cx, cy), shown.stepOffsetX, shown.stepOffsetY});
                         const CPlayerMobile* player = CObjectManager::GetPlayer();
                         seen.stepsTaken = std::abs(player->x - startX) + std::abs(player->y - startY);
                         return seen.midSteps.size() >= 4 || seen.stepsTaken >= 4;
                     },
                     true},  // the shard's answers
        [&] {
            qxp::TranslateMouseButton(qxp::MouseButton::Right, false, pointerX, pointerY);
            held = false;
        });
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());
    if (held) qxp::TranslateMouseButton(qxp::MouseButton::Right, false, pointerX, pointerY);
    BackBufferPresentHook() = nullptr;

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(seen.entered);
    EXPECT_TRUE(seen.lampWorn);
    EXPECT_EQ(seen.level, kDarkest);
    // Standing, the lamp lights a patch around the figure at the view's centre.
    ASSERT_GT(seen.still.lit, 500);
    EXPECT_LT(std::abs(seen.still.x - cx), 20.0);
    EXPECT_LT(std::abs(seen.still.y - cy), 40.0);
    ASSERT_GE(seen.midSteps.size(), 2u) << "the player took " << seen.stepsTaken << " steps";
    for (const MidStep& m : seen.midSteps) {
        SCOPED_TRACE(testing::Message() << "step offset " << m.stepOffsetX << "," << m.stepOffsetY);
        ASSERT_GT(m.centre.lit, 500);
        // The figure stays where the view keeps it; so does its light (the ground under it
        // changes, so the lit pixels' centre moves a little).
        EXPECT_NEAR(m.centre.x, seen.still.x, 4.0);
        EXPECT_NEAR(m.centre.y, seen.still.y, 4.0);
    }
}

}  // namespace

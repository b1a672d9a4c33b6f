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
#include "graphics/light.h"
#include "graphics/pixel_format.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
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

// A presented frame and the step it showed.
struct Frame {
    std::vector<uint16_t> pixels;
    int32_t width = 0, height = 0;
    int32_t stepOffsetX = 0, stepOffsetY = 0;
    bool gliding = false;
};
Frame g_frame;
int g_frames = 0;

void CapturePresented(const ScreenRect&) {
    BackBuffer& bb = TheBackBuffer();
    g_frame.width = bb.Width();
    g_frame.height = bb.Height();
    g_frame.pixels.resize(size_t(bb.Width()) * size_t(bb.Height()));
    for (int32_t y = 0; y < bb.Height(); ++y)
        for (int32_t x = 0; x < bb.Width(); ++x)
            g_frame.pixels[size_t(y) * size_t(bb.Width()) + size_t(x)] = *bb.PixelAt(x, y);
    const WalkQueue& q = Movement::Queue();
    g_frame.stepOffsetX = q.stepOffsetX;
    g_frame.stepOffsetY = q.stepOffsetY;
    g_frame.gliding = q.animatedIndex < q.count;
    ++g_frames;
    ::PresentBackBuffer();
}

// The centre of the lit pixels in the square around (cx, cy). In the darkest night an unlit
// pixel keeps at most one step of any channel; a lit one keeps more.
struct Centre {
    double x = 0, y = 0;
    int64_t lit = 0;
};
Centre LitCentre(const Frame& f, int32_t cx, int32_t cy) {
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
    qxtest::LoginChoices choices;
    enum class Phase { TypeLogin, WaitWorld, WaitDark, Stand, Walk, Done } phase = Phase::TypeLogin;
    int pass = 0, darkPass = 0, framesAtStand = 0;
    int32_t startX = 0, startY = 0;
    // The centre of the 640 x 480 game area, where the view keeps the player; the pointer right
    // of and below it walks the player east.
    int32_t cx = 0, cy = 0, pointerX = 0, pointerY = 0;
    bool held = false;

    const int exitCode = RunProgram(kLimit, seen.timedOut, [&] {
        ++pass;
        BackBufferPresentHook() = &CapturePresented;
        switch (phase) {
        case Phase::TypeLogin:
            if (pass < 5) return;
            qxp::TranslateMouseMove(630, 20);  // the pointer waits away from the player
            qxtest::TypeAccountAndPassword("tester", "secret");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            phase = Phase::WaitWorld;
            return;
        case Phase::WaitWorld: {
            if (choices.Drive()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a network wait
            const CPlayerMobile* player = CObjectManager::GetPlayer();
            if (!CApp::state().inWorld || player == nullptr) return;
            if (CObjectManager::FindObject(testshard::ShardOptions::kPlayerLamp) == nullptr) return;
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
            shard->RequestLight(kDarkest);
            phase = Phase::WaitDark;
            return;
        }
        case Phase::WaitDark:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a network wait
            if (LightMap::GetOverallLevel() != kDarkest) return;
            seen.level = LightMap::GetOverallLevel();
            darkPass = pass;
            phase = Phase::Stand;
            return;
        case Phase::Stand:
            // A few frames on, the whole view has been drawn in the dark.
            if (pass < darkPass + 6) return;
            seen.still = LitCentre(g_frame, cx, cy);
            framesAtStand = g_frames;
            qxp::TranslateMouseMove(pointerX, pointerY);
            qxp::TranslateMouseButton(qxp::MouseButton::Right, true, pointerX, pointerY);
            held = true;
            phase = Phase::Walk;
            return;
        case Phase::Walk: {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the shard's answers
            qxp::TranslateMouseMove(pointerX, pointerY);
            // A frame presented in the middle of a step, far enough into it to tell the figure
            // from its tile.
            if (g_frames > framesAtStand && g_frame.gliding &&
                std::abs(g_frame.stepOffsetX) + std::abs(g_frame.stepOffsetY) >= 12)
                seen.midSteps.push_back({LitCentre(g_frame, cx, cy), g_frame.stepOffsetX, g_frame.stepOffsetY});
            const CPlayerMobile* player = CObjectManager::GetPlayer();
            seen.stepsTaken = std::abs(player->x - startX) + std::abs(player->y - startY);
            if (seen.midSteps.size() < 4 && seen.stepsTaken < 4) return;
            qxp::TranslateMouseButton(qxp::MouseButton::Right, false, pointerX, pointerY);
            held = false;
            phase = Phase::Done;
            qxp::PostQuitMessage(0);
            return;
        }
        case Phase::Done: return;
        }
    });
    if (held) qxp::TranslateMouseButton(qxp::MouseButton::Right, false, pointerX, pointerY);
    BackBufferPresentHook() = nullptr;

    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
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

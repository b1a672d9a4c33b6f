// The frame asks the windows and screens over it through the installed ScreenWindows: the login
// screens are drawn only on the frames they call due, and the death fade asks for its text once,
// halfway through.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "world/frame_driver.h"
#include "graphics/screen_windows.h"
#include "support/world_fixture.h"

namespace {

using qxgfxtest::WorldFixture;

class RecordingScreen final : public ScreenWindows {
public:
    RecordingScreen() { ScreenWindows::Install(*this); }
    ~RecordingScreen() override { ScreenWindows::Uninstall(); }
    RecordingScreen(const RecordingScreen&) = delete;
    RecordingScreen& operator=(const RecordingScreen&) = delete;

    bool LoginScreensDue() override { return due; }
    void LoginScreensDrawn() override { ++drawn; }
    void ShowDeathText() override { ++deathTexts; }

    bool due = false;
    int drawn = 0;
    int deathTexts = 0;
};

TEST(ScreenWindowsFrame, LoginScreensAreDrawnOnlyOnTheFramesTheyCallDue) {
    WorldFixture world;
    world.host.connection = true;
    world.host.worldShown = false;
    world.host.drawAllGumps = [](const ScreenRect&, int32_t) {};
    RecordingScreen screen;

    GraphicManager::DrawFrame();
    EXPECT_EQ(world.host.gumpPasses, 0);
    EXPECT_EQ(screen.drawn, 0);

    screen.due = true;
    GraphicManager::DrawFrame();
    GraphicManager::DrawFrame();
    EXPECT_EQ(world.host.gumpPasses, 2);
    EXPECT_EQ(screen.drawn, 2) << "each drawn frame is reported back";

    // With no screens installed every login-screen frame is drawn.
    ScreenWindows::Uninstall();
    GraphicManager::DrawFrame();
    EXPECT_EQ(world.host.gumpPasses, 3);
    EXPECT_EQ(screen.drawn, 2);
    ScreenWindows::Install(screen);
}

TEST(ScreenWindowsFrame, TheDeathFadeAsksForItsTextOnceHalfwayThrough) {
    WorldFixture world;
    world.host.connection = true;
    world.host.drawAllGumps = [](const ScreenRect&, int32_t) {};
    RecordingScreen screen;
    GraphicManager::DrawFrame();
    GraphicManager::SetDeathFadeStep(1);
    for (int step = 1; step < 15; ++step) GraphicManager::DrawFrame();
    EXPECT_EQ(GraphicManager::DeathFadeStep(), 15);
    EXPECT_EQ(screen.deathTexts, 0);
    GraphicManager::DrawFrame();
    EXPECT_EQ(screen.deathTexts, 1);
    for (int step = 16; step < 32; ++step) GraphicManager::DrawFrame();
    EXPECT_EQ(GraphicManager::DeathFadeStep(), 0);
    EXPECT_EQ(screen.deathTexts, 1);
    EXPECT_EQ(world.host.deathStatuses, std::vector<int32_t>{2});
}

}  // namespace

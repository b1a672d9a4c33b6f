/*
 * Checks the version string, the first item number of each kind and the tick difference, which
 * needs no running manager.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/running_managers.h"
#include "core/version_manager.h"
#include "support/report_capture.h"

namespace {

// Ties shutdown to the scope, so the manager also stops when a test is left early.
struct VersionManagerRunning {
    VersionManagerRunning() { CVersionManager::startup(); }
    ~VersionManagerRunning() { CVersionManager::shutdown(); }
};

TEST(CVersionManager, VersionStringIsTheSameBufferEveryTime) {
    const char* first = CVersionManager::GetVersionString();
    EXPECT_STREQ(first, "3.0.8Z");
    EXPECT_EQ(CVersionManager::GetVersionString(), first);
}

TEST(CVersionManager, KindsNumberOneItemSpace) {
    // Made before the manager starts, because it has to catch the startup message.
    qxtest::ReportCapture capture;
    VersionManagerRunning running;
    EXPECT_TRUE(capture.contains("CVersionManager::startup: begin.\n"));
    EXPECT_TRUE(RunningManagers::IsRunning("CVersionManager"));
    // The kinds lie one after another: art starts at 299592 and tile data at 365128, which leaves
    // 65536 numbers for art.
    struct Case {
        CVersionManager::Kind kind;
        int32_t base;
    } cases[] = {
        {CVersionManager::KindArt, 299592},      {CVersionManager::KindTileData, 365128},
        {CVersionManager::KindAnimData, 366152}, {CVersionManager::KindHues, 368200},
        {CVersionManager::KindRegions, 368328},  {CVersionManager::KindSkills, 376520},
        {CVersionManager::KindMultis, 376572},   {CVersionManager::KindMapBlocks, 384754},
    };
    for (const auto& c : cases) EXPECT_EQ(CVersionManager::GetBase(c.kind), c.base) << c.kind;
    EXPECT_EQ(CVersionManager::GetBase(CVersionManager::KindCount), -1);
}

TEST(TickDelta, WrapsOneShortAsTheStepClockExpects) {
    // When now is below earlier, the result is one less than the unsigned difference: 10 -
    // 0xFFFFFFF0 wraps to 26, and 25 is expected.
    struct Case {
        uint32_t now;
        uint32_t earlier;
        uint32_t delta;
    } cases[] = {
        {150, 100, 50},      {100, 100, 0}, {10, 0xFFFFFFF0u, 25}, {0, 0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0, 0xFFFFFFFFu},
        {5, 6, 0xFFFFFFFEu},
    };
    for (const auto& c : cases) EXPECT_EQ(TickDelta(c.now, c.earlier), c.delta) << c.now << " " << c.earlier;
}

}  // namespace

// The audio managers on the manual-step sound device: samples from a small table of our own
// (or the install's sound files), the songs of a generated music folder, a fake clock, and the
// mix stepped by hand with the refills a main loop would run between steps.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/fake_clock.h"
#include "support/temp_install.h"

namespace qxaudio {

// Sample ids of the table.
constexpr int kShort = 3;   // 2000 samples
constexpr int kOther = 4;   // 2000 samples
constexpr int kLong = 5;    // three rings long
constexpr int kEmpty = 9;   // a header and nothing else
constexpr int kLoopA = 16;  // loops
constexpr int kLoopB = 17;
constexpr int kRemapped = 1200;  // not in the table: the remap table sends it to kRemapTarget
constexpr int kRemapTarget = 7;
// The samples of an id of the table (empty when it has none).
const std::vector<int16_t>& TableSamples(int id);

class AudioRig : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the sound manager on the manual device (and the music manager when asked).
    void StartSound();
    void StartMusic();
    // Mixes `frames` frames in steps of `chunk`, running the sound update after each step as
    // the main loop does; returns the mix (left, right interleaved).
    std::vector<int16_t> Run(uint32_t frames, uint32_t chunk = 1024);
    // Hands the window's pending end notices to the music manager as the window procedure does;
    // returns how many there were.
    int DeliverSongNotices();

    qxtest::FakeClock clock{5000};
    qxtest::TempInstall install;
};

}  // namespace qxaudio

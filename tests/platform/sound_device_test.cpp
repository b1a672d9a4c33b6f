// The sound device's mixer and streaming buffers in manual-step mode, its backends, and the
// MIDI layer's songs and end notices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mkdata/audio_writers.h"
#include "mkdata/idx_mul_writer.h"
#include "platform/events.h"
#include "platform/midi.h"
#include "platform/sound_device.h"
#include "support/temp_install.h"

namespace {

// Tests the sound mixer without waiting on real time: the fixture opens the manual device at 22048
// Hz, and sound moves as Mix pulls frames out of it. A typical test fills a buffer between Lock
// and Unlock, calls Play and PlaySoundOutput, then checks the mixed samples or the cursors.
// Device, MIDI layer and message queue outlive a single test, so TearDown stops songs, closes the
// device and empties the queue; a leftover notice would otherwise reach the next test. The backend
// test stands outside the fixture because it opens and closes devices itself.
class SoundDevice : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qxp::OpenSoundDevice("manual", 22048)); }
    void TearDown() override {
        qxp::StopMidi();
        qxp::CloseSoundDevice();
        qxp::ClearMessageQueue();
    }

    // A mono buffer holding `value` everywhere.
    qxp::SoundBuffer* Constant(int16_t value, uint32_t bytes = 8192) {
        qxp::SoundBuffer* b = qxp::CreateSoundBuffer(1, 22048, bytes);
        EXPECT_NE(b, nullptr);
        uint8_t *p1 = nullptr, *p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        EXPECT_TRUE(b->Lock(0, bytes, &p1, &n1, &p2, &n2));
        // Locking from offset 0 for the full size cannot wrap, so the first piece covers the
        // buffer and the second is left alone. Samples are 16 bits wide, hence the step of 2
        // bytes.
        for (uint32_t i = 0; i < n1; i += 2) std::memcpy(p1 + i, &value, 2);
        b->Unlock();
        return b;
    }
    // Pulls frames through the mixer and returns them interleaved, left at even indexes and right
    // at odd ones, so 4 frames give 8 samples. Each call moves playing buffers on once the output
    // stage runs, so the calls are part of a test's timeline.
    std::vector<int16_t> Mix(uint32_t frames) {
        std::vector<int16_t> out(size_t{frames} * 2);
        EXPECT_EQ(qxp::StepSoundDevice(out.data(), frames), frames);
        return out;
    }
};

TEST(SoundDeviceBackends, OpenByName) {
    struct Case {
        const char* name;
        bool opens;
        const char* backend;
    } const cases[] = {
        {"null", false, ""},
        {"manual", true, "manual"},
        {"nonsense", false, ""},
        {"sdl", true, "sdl"},
    };
    // SDL's dummy audio driver lets the sdl case open on a machine with no sound hardware. It has
    // to be set before that case opens the device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(qxp::OpenSoundDevice(c.name, 22048, &why), c.opens) << c.name << ": " << why;
        EXPECT_STREQ(qxp::SoundDeviceBackendName(), c.backend) << c.name;
        if (!c.opens) {
            EXPECT_FALSE(why.empty()) << c.name;
        }
        // Only the manual backend can be stepped by hand, and it accepts a null output and still
        // counts the 16 frames. With sdl open, or with nothing open, stepping yields 0.
        EXPECT_EQ(qxp::StepSoundDevice(nullptr, 16), std::string(c.backend) == "manual" ? 16u : 0u) << c.name;
        qxp::CloseSoundDevice();
        EXPECT_FALSE(qxp::SoundDeviceOpen());
    }
    EXPECT_EQ(qxp::CreateSoundBuffer(1, 22048, 8192), nullptr) << "no device, no buffers";
}

TEST_F(SoundDevice, LockGivesOneOrTwoPieces) {
    qxp::SoundBuffer* b = qxp::CreateSoundBuffer(1, 22048, 8192);
    ASSERT_NE(b, nullptr);
    // A lock that runs past the end wraps to the start as a second piece: at offset 8092 only 8192
    // - 8092 = 100 bytes remain, so 300 bytes split into 100 and 200. The offset must lie below
    // the size, and the length must be from 1 up to the size.
    struct Case {
        uint32_t offset, bytes;
        bool ok;
        uint32_t first, second;
    } const cases[] = {
        {0, 8192, true, 8192, 0}, {100, 200, true, 200, 0}, {8092, 300, true, 100, 200},
        {8192, 10, false, 0, 0},  {0, 8193, false, 0, 0},   {0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        uint8_t *p1 = nullptr, *p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        ASSERT_EQ(b->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2), c.ok) << c.offset << "+" << c.bytes;
        if (!c.ok) continue;
        EXPECT_EQ(n1, c.first);
        EXPECT_EQ(n2, c.second);
        EXPECT_EQ(p2 != nullptr, c.second != 0);
        // This second attempt reuses the same out variables, so it has to come after the checks on
        // the first lock's results.
        EXPECT_FALSE(b->Lock(0, 10, &p1, &n1, &p2, &n2)) << "locked already";
        b->Unlock();
    }
}

TEST_F(SoundDevice, VolumePanAndTheOutputStage) {
    qxp::SoundBuffer* b = Constant(16384);
    b->Play(true);
    EXPECT_EQ(Mix(4)[0], 0) << "nothing is heard while the output stage is stopped";
    // Starts at 1 so that reading 0 proves the call wrote the position.
    uint32_t play = 1;
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u) << "nor does anything advance";
    ASSERT_TRUE(qxp::PlaySoundOutput());
    // Volume and pan are in hundredths of a decibel: -600 scales by 10^(-600/2000), about 0.501,
    // so 16384 becomes 8211. Pan only lowers the opposite side: -2000 leaves left whole and cuts
    // right by 20 dB to 1638. At the extreme of 10000 the quieter side is silent.
    struct Case {
        int32_t volume, pan;
        int left, right;
    } const cases[] = {
        {0, 0, 16384, 16384},    {-600, 0, 8211, 8211}, {0, 10000, 0, 16384},
        {0, -2000, 16384, 1638}, {-10000, 0, 0, 0},     {0, 600, 8211, 16384},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(b->SetVolume(c.volume));
        ASSERT_TRUE(b->SetPan(c.pan));
        const std::vector<int16_t> out = Mix(4);
        EXPECT_NEAR(out[0], c.left, 2) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[1], c.right, 2) << c.volume << " " << c.pan;
    }
    EXPECT_FALSE(b->SetVolume(1));
    EXPECT_FALSE(b->SetPan(10001));
    EXPECT_FALSE(b->SetFrequency(50));
}

TEST_F(SoundDevice, CursorsFrequencyAndTheEndOfABufferThatDoesNotLoop) {
    ASSERT_TRUE(qxp::PlaySoundOutput());
    qxp::SoundBuffer* b = Constant(1000, 8192);  // 4096 frames
    uint32_t play = 0, write = 0;
    b->Play(true);
    Mix(100);
    b->GetCurrentPosition(&play, &write);
    // Cursors count bytes of the buffer, not output frames: 100 mono frames of 2 bytes each make
    // 200. The write cursor runs ahead of play by the lead, also turned into bytes.
    EXPECT_EQ(play, 200u);
    EXPECT_EQ(write, 200u + 2 * qxp::SoundWriteLeadFrames());
    ASSERT_TRUE(b->SetFrequency(44096));
    EXPECT_EQ(b->GetFrequency(), 44096u);
    Mix(100);
    b->GetCurrentPosition(&play, nullptr);
    // At 44096 Hz, 100 output frames use up 200 buffer frames, or 400 bytes, which moves the
    // cursor from 200 to 600.
    EXPECT_EQ(play, 600u) << "twice the rate, twice the pace";
    b->SetFrequency(0);
    EXPECT_EQ(b->GetFrequency(), 22048u) << "0 is the buffer's own rate";
    Mix(4096);
    EXPECT_TRUE(b->GetStatus() & qxp::kSoundStatusPlaying) << "a looping buffer goes round";
    // Playing again without the loop flag changes how the buffer ends. The 4096 frames mixed next
    // equal its whole length, so they reach the end wherever the cursor stands.
    b->Play(false);
    Mix(4096);
    EXPECT_FALSE(b->GetStatus() & qxp::kSoundStatusPlaying) << "another stops at its end";
    EXPECT_EQ(Mix(4)[0], 0);
}

TEST_F(SoundDevice, StereoBuffersKeepTheirChannels) {
    ASSERT_TRUE(qxp::PlaySoundOutput());
    qxp::SoundBuffer* b = qxp::CreateSoundBuffer(2, 22048, 4096);
    ASSERT_NE(b, nullptr);
    uint8_t *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_TRUE(b->Lock(0, 4096, &p1, &n1, &p2, &n2));
    // One stereo frame is 4 bytes, left sample first. Different values with opposite signs would
    // show up swapped or blended channels.
    for (uint32_t i = 0; i < n1; i += 4) {
        const int16_t lr[2] = {2000, -3000};
        std::memcpy(p1 + i, lr, 4);
    }
    b->Unlock();
    b->Play(true);
    const std::vector<int16_t> out = Mix(2);
    EXPECT_EQ(out[0], 2000);
    EXPECT_EQ(out[1], -3000);
    EXPECT_EQ(qxp::CreateSoundBuffer(3, 22048, 4096), nullptr);
    EXPECT_EQ(qxp::CreateSoundBuffer(1, 22048, 4095), nullptr);
}

TEST_F(SoundDevice, MidiSongsPlayToTheirEndAndTellTheWindow) {
    qxtest::TempInstall folder;
    const std::string song = folder.write("song.mid", mkdata::SongMidi(3)).string();
    const std::string notMidi = folder.write("song.txt", std::string("not a song")).string();

    ASSERT_TRUE(qxp::StartMidi("null"));
    EXPECT_EQ(qxp::MidiOpen(song), 0u) << "the null backend opens nothing";
    EXPECT_FALSE(qxp::MidiHasVolumeControl());

    std::string why;
    // Points the soundfont setting at a file that does not exist, so the start must fail and name
    // the cause. It is unset again before the real attempt, which skips the rest of the test where
    // FluidSynth cannot start.
    setenv("QX_SOUNDFONT", (folder.str() + "/none.sf2").c_str(), 1);
    EXPECT_FALSE(qxp::StartMidi("fluidsynth", &why));
    EXPECT_NE(why.find("soundfont"), std::string::npos) << why;
    unsetenv("QX_SOUNDFONT");
    if (!qxp::StartMidi("fluidsynth", &why)) GTEST_SKIP() << why;

    ASSERT_TRUE(qxp::PlaySoundOutput());
    EXPECT_EQ(qxp::MidiOpen(notMidi), 0u);
    EXPECT_EQ(qxp::MidiOpen(folder.str() + "/missing.mid"), 0u);
    uint32_t id = qxp::MidiOpen(song);
    ASSERT_NE(id, 0u);
    int32_t port = -1;
    EXPECT_TRUE(qxp::MidiPortStatus(id, &port));
    ASSERT_TRUE(qxp::MidiPlay(id, true));
    uint32_t mode = 0;
    ASSERT_TRUE(qxp::MidiMode(id, &mode));
    EXPECT_EQ(mode, qxp::kMidiModePlaying);
    // Closing a song that is still playing posts a notice marked aborted, with the song's id in
    // lParam. The id is dead afterwards.
    qxp::MidiClose(id);
    qxp::Message m;
    ASSERT_TRUE(qxp::PeekMessage(m));
    EXPECT_EQ(m.message, qxp::kMidiNotifyMessage);
    EXPECT_EQ(m.wParam, qxp::kMidiNotifyAborted);
    EXPECT_EQ(m.lParam, static_cast<int64_t>(id));
    EXPECT_FALSE(qxp::MidiMode(id, &mode)) << "closed";

    id = qxp::MidiOpen(song);
    ASSERT_TRUE(qxp::MidiPlay(id, true));
    double energy = 0;
    // Steps about 0.1 s at a time (2205 frames at 22048 Hz) until the end notice arrives in m,
    // which the checks below read. The limit of 100 rounds, about 10 s of song, keeps a missing
    // notice from hanging the test.
    for (int i = 0; i < 100 && !qxp::PeekMessage(m); ++i)
        for (int16_t s : Mix(2205)) energy += std::abs(s);
    EXPECT_GT(energy, 0) << "the song is in the mix";
    EXPECT_EQ(m.message, qxp::kMidiNotifyMessage);
    EXPECT_EQ(m.wParam, qxp::kMidiNotifySuccessful);
    // Unlike a closed song, one that played to its end keeps a valid id and reports itself
    // stopped.
    ASSERT_TRUE(qxp::MidiMode(id, &mode));
    EXPECT_EQ(mode, qxp::kMidiModeStopped);

    EXPECT_TRUE(qxp::MidiSetVolume(0x40004000u));
    uint32_t volume = 0;
    EXPECT_TRUE(qxp::MidiGetVolume(&volume));
    EXPECT_EQ(volume, 0x40004000u);
}

}  // namespace

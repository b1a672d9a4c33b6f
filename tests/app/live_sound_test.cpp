// Sound in the running client: the whole program starts on a generated install (SDL's dummy
// video, the sound device in manual-step mode) against the loopback test shard. The test pulls
// the mix as a sound card would, 50 ms of it per main-loop pass, and reads what the managers
// hold: a sound the shard places east of the player is louder on the right (on the left with
// the speakers reversed), the shard's ambient loop rises to its ceiling, the shard's song plays
// and its end starts the next one, and walking with the right mouse button makes footsteps.
// With the null backend the client runs silent with one diagnostic line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "audio/music_manager.h"
#include "audio/sound_manager.h"
#include "app/app.h"
#include "app/main_loop.h"
#include "app/main_window.h"
#include "core/option_tables.h"
#include "app/win_main.h"
#include "mkdata/world_layout.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "platform/midi.h"
#include "platform/sound_device.h"
#include "support/report_capture.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);
// One main-loop pass is 50 ms of the fake clock: that much sound is pulled per pass.
constexpr uint32_t kFramesPerPass = 22048 / 20;
constexpr uint16_t kSwitchSound = 81;
constexpr uint16_t kAmbient = 16;
constexpr uint16_t kServerSong = 30;

// The slot that carries `id`, or -1.
int SlotOf(uint32_t id) {
    for (int i = 0; i < SoundManager::kSlotCount; ++i)
        if (const CStreamBuf* s = SoundManager::Slot(i); s && s->soundId == id) return i;
    return -1;
}

struct Energy {
    double left = 0, right = 0;
    void Add(const std::vector<int16_t>& mix) {
        for (size_t i = 0; i + 1 < mix.size(); i += 2) {
            left += static_cast<double>(mix[i]) * mix[i];
            right += static_cast<double>(mix[i + 1]) * mix[i + 1];
        }
    }
};

struct Seen {
    bool timedOut = false;
    bool entered = false;
    bool quietened = false;  // music and footsteps off through the window's menu commands
    Energy east, eastReversed;
    int eastPan = 0, eastReversedPan = 0;
    bool ambientStarted = false;
    int32_t ambientLoudest = -10000;
    int ambientPassesAtCeiling = 0;
    int32_t ambientSlotVolume = 0;
    bool songPlayed = false;
    bool songEnded = false;
    int nextSong = -1;
    bool nextPlaying = false;
    bool footsteps = false;
};

using LiveSound = qxtest::ClientOnShard;

void PostCommand(uint32_t id) { qxp::PostMessage(qxp::WM_COMMAND, id); }

TEST_F(LiveSound, TheRunningClientPlaysTheShardsSoundsSongsAndFootsteps) {
    qxtest::DummySdlVideo sdl;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    StartShard(TesterShard(), 90000);
    Seen seen;
    qxtest::Scenario s;
    const int16_t startX = static_cast<int16_t>(mkdata::world::kStartX);
    const int16_t startY = static_cast<int16_t>(mkdata::world::kStartY);
    const int pointerX = 320 + 100, pointerY = 240 + 100;  // east of the game area's centre
    std::vector<int16_t> mix(size_t{kFramesPerPass} * 2);

    s.EachPass([&] {
        std::fill(mix.begin(), mix.end(), int16_t{0});
        qxp::StepSoundDevice(mix.data(), kFramesPerPass);
    });
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }),
           [&] {
               seen.entered = true;
               PostCommand(kCmdToggleMusic);
               PostCommand(kCmdToggleFootsteps);
           });
    // Let the ring's last sounds pass before listening.
    s.Step(
        "quieten",
        qxtest::Until("music and footsteps off", [] { return !MusicManager::IsEnabled() && !Options().footsteps; }) &&
            qxtest::Passes(40),
        [&] { seen.quietened = true; });
    // A sound ten tiles east, heard until its slot is free again.
    for (const bool reversed : {false, true}) {
        s.Step(reversed ? "the sound east, speakers reversed" : "the sound east", qxtest::Now(), [this, reversed] {
            Options().reverseSpeakers = reversed ? 1 : 0;
            shard->RequestSound(1, kSwitchSound, startX + 10, startY, 0);
        });
        s.Step(reversed ? "hear it reversed" : "hear it",
               qxtest::Network("the sound heard to its end",
                               [&, reversed] {
                                   const int slot = SlotOf(kSwitchSound);
                                   Energy& e = reversed ? seen.eastReversed : seen.east;
                                   if (slot >= 0) {
                                       (reversed ? seen.eastReversedPan : seen.eastPan) =
                                           SoundManager::Slot(slot)->buffer->GetPan();
                                       e.Add(mix);
                                       return false;
                                   }
                                   return e.left + e.right != 0;  // not there yet while nothing was heard
                               }),
               [] { Options().reverseSpeakers = 0; });
    }
    s.Step("the ambient loop", qxtest::Now(), [this] { shard->RequestSound(0, kAmbient, 0, 0, 0); });
    s.Step("its ceiling",
           qxtest::Network("ten passes of the loop at its ceiling",
                           [&] {
                               const SoundManager::LoopState loop = SoundManager::CurrentAmbient();
                               if (loop.id != kAmbient || loop.slot < 0) return false;
                               seen.ambientStarted = true;
                               seen.ambientLoudest = std::max(seen.ambientLoudest, loop.level);
                               if (loop.level == SoundManager::kAmbientCeiling) ++seen.ambientPassesAtCeiling;
                               seen.ambientSlotVolume = SoundManager::Slot(loop.slot)->buffer->GetVolume();
                               return seen.ambientPassesAtCeiling >= 10;
                           }),
           [] { PostCommand(kCmdToggleMusic); });
    s.Step("music on", qxtest::Until("music on", [] { return MusicManager::IsEnabled(); }),
           [this] { shard->RequestMusic(kServerSong); });
    s.Step("the shard's song",
           qxtest::Network("the shard's song playing",
                           [] { return MusicManager::GetCurrentSong() == kServerSong && MusicManager::IsPlaying(); }),
           [&] { seen.songPlayed = true; });
    s.Step("the song's end",
           qxtest::Until("another song",
                         [&] {
                             if (MusicManager::GetCurrentSong() == kServerSong && !MusicManager::IsPlaying())
                                 seen.songEnded = true;
                             return MusicManager::GetCurrentSong() != kServerSong;
                         }),
           [&] {
               seen.nextSong = MusicManager::GetCurrentSong();
               seen.nextPlaying = MusicManager::IsPlaying();
               PostCommand(kCmdToggleFootsteps);
               qxp::TranslateMouseMove(pointerX, pointerY);
               qxp::TranslateMouseButton(qxp::MouseButton::Right, true, pointerX, pointerY);
           });
    s.Step("walk",
           qxtest::Wait{"the player's footsteps",
                        [&](const qxtest::StepClock&) {
                            qxp::TranslateMouseMove(pointerX, pointerY);
                            // The player's own footsteps: no position, level -1000.
                            for (uint32_t id : {299u, 300u}) {
                                const int slot = SlotOf(id);
                                if (slot >= 0 && SoundManager::Slot(slot)->buffer->GetPan() == 0 &&
                                    SoundManager::Slot(slot)->level == -1000)
                                    seen.footsteps = true;
                            }
                            return seen.footsteps;
                        },
                        true},  // the shard's answers
           [&] { qxp::TranslateMouseButton(qxp::MouseButton::Right, false, pointerX, pointerY); });
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(seen.entered);
    EXPECT_TRUE(seen.quietened) << "music and footsteps off through the menu commands";
    // Ten tiles east: panned right, and the right channel carries most of it.
    EXPECT_EQ(seen.eastPan, 694);
    EXPECT_GT(seen.east.right, 2 * seen.east.left);
    EXPECT_GT(seen.east.left, 0) << "the far side is quieter, not silent";
    EXPECT_EQ(seen.eastReversedPan, -694);
    EXPECT_GT(seen.eastReversed.left, 2 * seen.eastReversed.right);
    // The ambient loop rose to its ceiling and stayed there.
    EXPECT_TRUE(seen.ambientStarted);
    EXPECT_EQ(seen.ambientLoudest, SoundManager::kAmbientCeiling);
    EXPECT_EQ(seen.ambientSlotVolume, SoundManager::kAmbientCeiling);
    // The shard's song played to its end, and its end notice started the next song.
    EXPECT_TRUE(seen.songPlayed);
    EXPECT_TRUE(seen.songEnded);
    EXPECT_NE(seen.nextSong, MusicManager::kNoSong);
    EXPECT_NE(seen.nextSong, kServerSong);
    EXPECT_TRUE(seen.nextPlaying);
    EXPECT_TRUE(seen.footsteps) << "walking played the player's footsteps";
}

TEST_F(LiveSound, WithoutASoundDeviceTheClientRunsSilentWithOneDiagnostic) {
    qxtest::DummySdlVideo sdl;
    qxtest::ScopedEnv audio("QX_AUDIO", "null");
    qxtest::ReportCapture reports;
    StartShard(TesterShard(), 90000);
    bool timedOut = false, entered = false, silent = true;
    qxtest::Scenario s;
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }),
           [&] {
               entered = true;
               shard->RequestSound(1, kSwitchSound, mkdata::world::kStartX + 1, mkdata::world::kStartY, 0);
               shard->RequestSound(0, kAmbient, 0, 0, 0);
               shard->RequestMusic(kServerSong);
           });
    // The shard's thread sends what it was asked for in the step that echoes the first keep-alive
    // or in an earlier one, so the echo of the second comes after the sounds and the song: only
    // then can forty passes of silence say anything.
    s.RoundTrip();
    s.RoundTrip();
    s.Step("silence", qxtest::Wait{"forty passes of silence",
                                   [&](const qxtest::StepClock& clock) {
                                       silent = silent && SoundManager::PlaySound(kSwitchSound, 0, 0, 0, 0, 1) == -1 &&
                                                !MusicManager::IsPlaying();
                                       return clock.passes >= 40;
                                   },
                                   true});
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(entered);
    EXPECT_TRUE(silent);
    EXPECT_FALSE(SoundManager::IsDeviceOpen());
    EXPECT_EQ(reports.count("no sound device"), 1u);
    EXPECT_EQ(reports.count("Failed to"), 0u) << "no sound error box";
    EXPECT_EQ(reports.count("MIDI"), 0u) << "the one line says it all";
}

}  // namespace

// Sound in the running client: the whole program starts on a generated install (SDL's dummy
// video, the sound device in manual-step mode) against the loopback test shard. The test pulls
// the mix as a sound card would, 50 ms of it per main-loop pass, and reads what the managers
// hold: a sound the shard places east of the player is louder on the right (on the left with
// the speakers reversed), the shard's ambient loop rises to its ceiling, the shard's song plays
// and its end starts the next one, and walking with the right mouse button makes footsteps.
// With the null backend the client runs silent with one diagnostic line.
#include <gtest/gtest.h>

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
    qxtest::LoginChoices choices;
    enum class Phase { TypeLogin, WaitWorld, Quieten, East, EastReversed, Ambient, Music, SongEnds, Walk, Done };
    Phase phase = Phase::TypeLogin;
    int pass = 0, phasePass = 0;
    const int16_t startX = static_cast<int16_t>(mkdata::world::kStartX);
    const int16_t startY = static_cast<int16_t>(mkdata::world::kStartY);
    const int pointerX = 320 + 100, pointerY = 240 + 100;  // east of the game area's centre
    auto next = [&](Phase p) {
        phase = p;
        phasePass = pass;
    };
    bool requested = false;

    const int exitCode = RunProgram(kLimit, seen.timedOut, [&] {
        ++pass;
        std::vector<int16_t> mix(size_t{kFramesPerPass} * 2);
        qxp::StepSoundDevice(mix.data(), kFramesPerPass);
        switch (phase) {
        case Phase::TypeLogin:
            if (pass < 5) return;
            qxtest::TypeAccountAndPassword("tester", "secret");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            next(Phase::WaitWorld);
            return;
        case Phase::WaitWorld:
            if (choices.Drive()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a network wait
            if (!CApp::state().inWorld || !CObjectManager::GetPlayer()) return;
            seen.entered = true;
            PostCommand(kCmdToggleMusic);
            PostCommand(kCmdToggleFootsteps);
            next(Phase::Quieten);
            return;
        case Phase::Quieten:
            if (MusicManager::IsEnabled() || Options().footsteps) return;
            seen.quietened = true;
            // Let the ring's last sounds pass before listening.
            if (pass < phasePass + 40) return;
            next(Phase::East);
            requested = false;
            return;
        case Phase::East:
        case Phase::EastReversed: {
            const bool reversed = phase == Phase::EastReversed;
            if (!requested) {
                Options().reverseSpeakers = reversed ? 1 : 0;
                shard->RequestSound(1, kSwitchSound, startX + 10, startY, 0);
                requested = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const int slot = SlotOf(kSwitchSound);
            Energy& e = reversed ? seen.eastReversed : seen.east;
            if (slot >= 0) {
                (reversed ? seen.eastReversedPan : seen.eastPan) = SoundManager::Slot(slot)->buffer->GetPan();
                e.Add(mix);
                return;
            }
            if (e.left + e.right == 0) return;  // not there yet
            requested = false;
            Options().reverseSpeakers = 0;
            next(reversed ? Phase::Ambient : Phase::EastReversed);
            return;
        }
        case Phase::Ambient: {
            if (!requested) {
                shard->RequestSound(0, kAmbient, 0, 0, 0);
                requested = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const SoundManager::LoopState loop = SoundManager::CurrentAmbient();
            if (loop.id != kAmbient || loop.slot < 0) return;
            seen.ambientStarted = true;
            seen.ambientLoudest = std::max(seen.ambientLoudest, loop.level);
            if (loop.level == SoundManager::kAmbientCeiling) ++seen.ambientPassesAtCeiling;
            seen.ambientSlotVolume = SoundManager::Slot(loop.slot)->buffer->GetVolume();
            if (seen.ambientPassesAtCeiling < 10) return;
            requested = false;
            PostCommand(kCmdToggleMusic);
            next(Phase::Music);
            return;
        }
        case Phase::Music:
            if (!MusicManager::IsEnabled()) return;
            if (!requested) {
                shard->RequestMusic(kServerSong);
                requested = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (MusicManager::GetCurrentSong() != kServerSong || !MusicManager::IsPlaying()) return;
            seen.songPlayed = true;
            next(Phase::SongEnds);
            return;
        case Phase::SongEnds:
            if (MusicManager::GetCurrentSong() == kServerSong && !MusicManager::IsPlaying()) seen.songEnded = true;
            if (MusicManager::GetCurrentSong() == kServerSong) return;
            seen.nextSong = MusicManager::GetCurrentSong();
            seen.nextPlaying = MusicManager::IsPlaying();
            PostCommand(kCmdToggleFootsteps);
            qxp::TranslateMouseMove(pointerX, pointerY);
            qxp::TranslateMouseButton(qxp::MouseButton::Right, true, pointerX, pointerY);
            next(Phase::Walk);
            return;
        case Phase::Walk: {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the shard's answers
            qxp::TranslateMouseMove(pointerX, pointerY);
            // The player's own footsteps: no position, level -1000.
            for (uint32_t id : {299u, 300u}) {
                const int slot = SlotOf(id);
                if (slot >= 0 && SoundManager::Slot(slot)->buffer->GetPan() == 0 &&
                    SoundManager::Slot(slot)->level == -1000)
                    seen.footsteps = true;
            }
            if (!seen.footsteps && pass < phasePass + 400) return;
            qxp::TranslateMouseButton(qxp::MouseButton::Right, false, pointerX, pointerY);
            next(Phase::Done);
            qxp::PostQuitMessage(0);
            return;
        }
        case Phase::Done: return;
        }
    });

    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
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
    bool timedOut = false, entered = false, requested = false, silent = true;
    int sentPass = 0, pass = 0;
    qxtest::LoginChoices choices;
    const int exitCode = RunProgram(kLimit, timedOut, [&] {
        ++pass;
        if (pass == 5) {
            qxtest::TypeAccountAndPassword("tester", "secret");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
        }
        if (pass <= 5 || choices.Drive()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!entered) {
            if (!CApp::state().inWorld || !CObjectManager::GetPlayer()) return;
            entered = true;
        }
        if (!requested) {
            shard->RequestSound(1, kSwitchSound, mkdata::world::kStartX + 1, mkdata::world::kStartY, 0);
            shard->RequestSound(0, kAmbient, 0, 0, 0);
            shard->RequestMusic(kServerSong);
            requested = true;
            sentPass = pass;
            return;
        }
        silent = silent && SoundManager::PlaySound(kSwitchSound, 0, 0, 0, 0, 1) == -1 && !MusicManager::IsPlaying();
        if (pass < sentPass + 40) return;
        qxp::PostQuitMessage(0);
    });
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(entered);
    EXPECT_TRUE(silent);
    EXPECT_FALSE(SoundManager::IsDeviceOpen());
    EXPECT_EQ(reports.count("no sound device"), 1u);
    EXPECT_EQ(reports.count("Failed to"), 0u) << "no sound error box";
    EXPECT_EQ(reports.count("MIDI"), 0u) << "the one line says it all";
}

}  // namespace

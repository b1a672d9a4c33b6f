// The music manager with songs rendered into the manual-step mix: the start-up song, the
// 10-second rule on an injected clock, sequences driven by the end notices (aborted songs
// too), the war check and the shutdown refusal.
#include <gtest/gtest.h>

#include <string>

#include "audio/music_manager.h"
#include "audio/sound_manager.h"
#include "audio_rig.h"
#include "app/app.h"
#include "core/option_tables.h"
#include "platform/files.h"
#include "platform/midi.h"
#include "support/report_capture.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace qxaudio {
namespace {

// A bound on a generated song: four eighth notes and the piano's release.
constexpr uint32_t kSongFrames = 22048 * 10;

class Music : public AudioRig {
protected:
    void SetUp() override {
        AudioRig::SetUp();
        StartSound();
        StartMusic();
        if (std::string(qxp::MidiBackendName()) != "fluidsynth")
            GTEST_SKIP() << "no General MIDI soundfont on this machine (scripts/setup installs one)";
    }
    // Undoes what PlayerInWorld sets up before the rig itself goes. It also runs after a skipped
    // SetUp and for tests that never made a player.
    void TearDown() override {
        CApp::DeletePlayerObject();
        CApp::resetState();
        AudioRig::TearDown();
    }
    // Pulls the mix until the song has ended (at most kSongFrames).
    void RunToSongEnd() {
        // A song that does not end is given up after 54 pulls (221184 frames), so callers have to
        // check IsPlaying or the notices themselves.
        for (uint32_t done = 0; done < kSongFrames && MusicManager::IsPlaying(); done += 4096) Run(4096);
    }
    // Whole seconds modulo 9: 25400 ms is second 25 and gives song 7. The clock is read anew at
    // each call.
    int StartupSong() const { return static_cast<int>((qxp::WallTimeMillis() / 1000) % 9); }
    CPlayerMobile* PlayerInWorld() {
        CApp::LoadPlayerFile();
        CApp::session().inWorld = true;
        return CObjectManager::GetPlayer();
    }
};

TEST_F(Music, StartUpPlaysSongZeroAsTheSecondsModNine) {
    EXPECT_EQ(MusicManager::GetCurrentSong(), StartupSong());
    EXPECT_TRUE(MusicManager::IsPlaying());
    // A quarter of a second is 5512 stereo frames, hence 11024 interleaved values to compare with
    // silence.
    EXPECT_NE(Run(22048 / 4), std::vector<int16_t>(22048 / 2, 0)) << "the song is in the mix";
}

TEST_F(Music, TheTenSecondRuleAndItsExceptions) {
    const int first = MusicManager::GetCurrentSong();
    const int other = first == 12 ? 13 : 12;
    struct Step {
        const char* what;
        uint32_t advance;
        int song, force;
        // A request held back by the 10-second rule still returns 1, and only number 49 returns 0.
        // So the result does not tell whether the song changed; the current song does.
        int result, current;
    } const steps[] = {
        {"within 10 s", 0, other, 0, 1, first},          {"9.999 s after the start", 9999, other, 0, 1, first},
        {"10 s after the start", 1, other, 0, 1, other}, {"forced at once", 0, 14, 1, 1, 14},
        {"the current song, forced", 0, 14, 1, 1, 14},   {"number 49", 0, 49, 1, 0, 14},
    };
    // The steps build on each other: the advances add up to 0, 9999 and then exactly 10000 ms, and
    // the song one step leaves is the current one for the next.
    for (const Step& s : steps) {
        clock.advance(s.advance);
        EXPECT_EQ(MusicManager::PlaySong(s.song, 1, s.force), s.result) << s.what;
        EXPECT_EQ(MusicManager::GetCurrentSong(), s.current) << s.what;
        EXPECT_TRUE(MusicManager::IsPlaying()) << s.what;
    }
    MusicManager::SetEnabled(false);
    EXPECT_FALSE(MusicManager::IsPlaying());
    // Far beyond ten seconds, so the rule cannot be what keeps the song from starting.
    clock.advance(20000);
    EXPECT_EQ(MusicManager::PlaySong(20, 1, 0), 1) << "music off accepts";
    EXPECT_FALSE(MusicManager::IsPlaying()) << "and plays nothing";
}

TEST_F(Music, AnAbortedSongsNoticeOnlyAdvancesTheSequence) {
    EXPECT_EQ(MusicManager::GetSequenceCounter(), 0);
    clock.advance(10000);
    ASSERT_EQ(MusicManager::PlayRequestedSong(25), 1);
    EXPECT_EQ(MusicManager::GetRequestedSong(), 25);
    // The notice of the closed song waits until it is delivered here. The clock has not moved
    // since song 25 began, so the sequence's own choice is held back while its counter still
    // advances.
    EXPECT_EQ(DeliverSongNotices(), 1) << "closing the start-up song told the window";
    EXPECT_EQ(MusicManager::GetCurrentSong(), 25) << "kept by the 10-second rule";
    EXPECT_EQ(MusicManager::GetSequenceCounter(), 1);
}

TEST_F(Music, AnEndedSongStartsTheNextOfTheSequence) {
    clock.advance(10000);
    ASSERT_EQ(MusicManager::PlaySong(30, 1, 0), 1);
    DeliverSongNotices();  // the start-up song's aborted notice: the counter goes to 1
    RunToSongEnd();
    EXPECT_FALSE(MusicManager::IsPlaying()) << "the song ran to its end as the mix was pulled";
    EXPECT_EQ(DeliverSongNotices(), 1);
    EXPECT_EQ(MusicManager::GetCurrentSong(), 1) << "without a player all 49 songs in turn";
    // The song comes from the counter before it advances: at 1 the notice starts song 1 and leaves
    // 2.
    EXPECT_EQ(MusicManager::GetSequenceCounter(), 2);
    EXPECT_TRUE(MusicManager::IsPlaying());
}

TEST_F(Music, InPeaceTheSequenceRunsThroughTheFirstNineSongs) {
    PlayerInWorld();
    std::vector<int> played;
    // Eleven notices cover the nine-song cycle and two songs of the next, so the counter's wrap
    // from 8 to 0 is seen. Songs are recorded after each notice, which leaves the one from SetUp
    // out of the list.
    for (int i = 0; i < 11; ++i) {
        RunToSongEnd();
        ASSERT_EQ(DeliverSongNotices(), 1)
            << "after " << ::testing::PrintToString(played) << " current " << MusicManager::GetCurrentSong()
            << " playing " << MusicManager::IsPlaying();
        played.push_back(MusicManager::GetCurrentSong());
        EXPECT_LT(MusicManager::GetSequenceCounter(), 9);
    }
    const int s = StartupSong();
    EXPECT_EQ(played, (std::vector<int>{s, 1, 2, 3, 4, 5, 6, 7, 8, s, 1})) << "song 0 plays as the seconds mod 9";
}

TEST_F(Music, WarModeBringsCombatSongsAndPeaceTheRequestedOne) {
    CPlayerMobile* player = PlayerInWorld();
    ASSERT_NE(player, nullptr);
    clock.advance(10000);
    ASSERT_EQ(MusicManager::PlayRequestedSong(27), 1);
    player->warMode = 1;
    Options().combatMusic = 1;
    // The clock stands where song 27 began, so the combat song gets in despite the 10-second rule.
    MusicManager::Update();  // the first call checks at once
    const int combat = MusicManager::GetCurrentSong();
    EXPECT_GE(combat, 38);
    EXPECT_LE(combat, 40);
    player->warMode = 0;
    // One call short of the next check: the player is at peace already, yet the combat song must
    // stay.
    for (int i = 0; i < MusicManager::kWarCheckCalls - 1; ++i) MusicManager::Update();
    EXPECT_EQ(MusicManager::GetCurrentSong(), combat) << "checked every 36th call only";
    // Ten seconds pass before the call that checks, so the rule cannot hold song 27 back.
    clock.advance(10000);
    MusicManager::Update();
    EXPECT_EQ(MusicManager::GetCurrentSong(), 27) << "back to the server's song";
}

TEST_F(Music, LeavingWarWithoutARequestedSongIsSilence) {
    CPlayerMobile* player = PlayerInWorld();
    player->warMode = 1;
    Options().combatMusic = 1;
    MusicManager::Update();
    EXPECT_GE(MusicManager::GetCurrentSong(), 38);
    // Takes the start-up song's notice out of the way, so that the one delivered at the end
    // belongs to the combat song.
    DeliverSongNotices();
    player->warMode = 0;
    for (int i = 0; i < MusicManager::kWarCheckCalls; ++i) MusicManager::Update();
    EXPECT_EQ(MusicManager::GetCurrentSong(), MusicManager::kNoSong);
    DeliverSongNotices();
    EXPECT_FALSE(MusicManager::IsPlaying()) << "the closed song's notice starts nothing";
}

TEST_F(Music, VolumeIsTheSynthesisersOwnAndShutdownRefusesSongs) {
    MusicManager::SetVolume(128);
    uint32_t volume = 0;
    ASSERT_TRUE(qxp::MidiGetVolume(&volume));
    // Both 16-bit halves carry the same level: 128 x 256 = 0x8000.
    EXPECT_EQ(volume, 0x80008000u);
    qxtest::ReportCapture reports;
    MusicManager::SetShutdownSequenceStarted(true);
    clock.advance(20000);
    // Forced, and 20 s after the last song, so neither the 10-second rule nor the current song can
    // explain the 0; the report names the shutdown flag as the reason.
    EXPECT_EQ(MusicManager::PlaySong(3, 1, 1), 0);
    EXPECT_TRUE(reports.contains("shutdownSequenceStarted"));
    // Cleared again so that the refusal does not outlast this test.
    MusicManager::SetShutdownSequenceStarted(false);
}

}  // namespace
}  // namespace qxaudio

// Digital music in the running client: the whole program on a generated install (its
// "music/digital/CONFIG.TXT" maps the digital song to an MP3 file) against the loopback test
// shard, which allows digital music in its feature word and asks for that song. The player
// runs in its manual pump mode: each pass the test pulls the mix as a sound card would and
// then pumps the player as its thread would, so what is heard never depends on how the
// scheduler treats a thread; the test finds the decoded file in the mix, left and right as
// the file has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/digital_music_player.h"
#include "audio/music_manager.h"
#include "core/app.h"
#include "gumps/feature_flags.h"
#include "mkdata/audio_writers.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "platform/sound_device.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "world/object_manager.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);
constexpr uint32_t kFramesPerPass = 22048 / 20;

using LiveDigitalMusic = qxtest::ClientOnShard;

TEST_F(LiveDigitalMusic, TheShardsSongPlaysFromItsMp3File) {
    qxtest::DummySdlVideo sdl;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    testshard::ShardOptions options = TesterShard();
    options.extraFeatures = 0x08;
    StartShard(options, 90000);

    qxtest::Scenario s;
    bool timedOut = false, featureSeen = false, started = false;
    uint32_t trackRate = 0;
    std::vector<int16_t> heard;
    std::vector<int16_t> mix(size_t{kFramesPerPass} * 2);

    DigitalMusicPlayer::SetPumpMode(DigitalMusicPlayer::PumpMode::Manual);
    s.EachPass([&] {
        std::fill(mix.begin(), mix.end(), int16_t{0});
        qxp::StepSoundDevice(mix.data(), kFramesPerPass);
        // The player's thread refills behind the play cursor; here that is one pump per pass.
        DigitalMusicPlayer::Pump();
    });
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }),
           [&] { featureSeen = HasFeature(0x08); });
    s.Step("the shard's song",
           qxtest::Network("the shard's song playing digitally",
                           [&] {
                               if (MusicManager::GetCurrentSong() == mkdata::kDigitalSong &&
                                   DigitalMusicPlayer::IsPlaying())
                                   return true;
                               // A song the client started itself keeps playing for ten seconds: ask
                               // again every two seconds until the shard's song replaces it. The
                               // shard's thread may be held back for any number of passes: the run's
                               // limit bounds the wait.
                               if (s.pass() % 40 == 0) shard->RequestMusic(mkdata::kDigitalSong);
                               return false;
                           }),
           [&] {
               started = true;
               if (const DigitalMusicTrack* t = DigitalMusicPlayer::CurrentTrack())
                   trackRate = t->buffer->GetFrequency();
           });
    // Two seconds of fade-in on the program's clock, while the song it replaced fades out:
    // listen once the song plays steadily and alone.
    s.Step("the fade-in", qxtest::Until("the song playing steadily and alone", [] {
               const DigitalMusicTrack* t = DigitalMusicPlayer::CurrentTrack();
               return t && t->state.load() == DigitalMusicTrack::kSteady && DigitalMusicPlayer::TrackCount() == 1;
           }));
    s.Step("listen", qxtest::Until("two blocks of the mix heard", [&] {
               heard.insert(heard.end(), mix.begin(), mix.end());
               return heard.size() >= 2 * 4096;
           }));
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(featureSeen) << "the shard's feature word allows digital music";
    ASSERT_TRUE(started) << "the shard's song plays digitally";
    EXPECT_EQ(trackRate, 22050u) << "the buffer runs at the file's rate";
    ASSERT_GE(heard.size(), 2u * 4096);

    // The file decoded on its own (it loops, so twice over covers any place in it).
    std::vector<int16_t> pcm;
    {
        MpegAudioDecoder d;
        const std::vector<uint8_t> file = mkdata::DigitalSongFile(172, 31);
        ASSERT_EQ(d.Open(file.data(), static_cast<int>(file.size())), 0);
        std::vector<int16_t> chunk(4096);
        for (int n; (n = d.Read(reinterpret_cast<uint8_t*>(chunk.data()), 8192)) > 0;)
            pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + n / 2);
        d.Rewind();
        for (int n; (n = d.Read(reinterpret_cast<uint8_t*>(chunk.data()), 8192)) > 0;)
            pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + n / 2);
    }
    // Where in the file the heard stretch lies: the best normalized match of the left channel.
    const size_t window = 2048;
    const size_t frames = pcm.size() / 2;
    double best = 0;
    size_t at = 0;
    double heardEnergy = 0;
    for (size_t i = 0; i < window; ++i) heardEnergy += double(heard[2 * i]) * heard[2 * i];
    ASSERT_GT(heardEnergy, 0) << "the mix is not silent";
    for (size_t lag = 0; lag + window < frames; ++lag) {
        double dot = 0, e = 0;
        for (size_t i = 0; i < window; ++i) {
            const double p = pcm[2 * (lag + i)];
            dot += heard[2 * i] * p;
            e += p * p;
        }
        if (e <= 0) continue;
        const double c = dot / std::sqrt(e * heardEnergy);
        if (c > best) {
            best = c;
            at = lag;
        }
    }
    EXPECT_GT(best, 0.95) << "the mix is the decoded file, and no MIDI song sounds with it";
    // The file's left channel is twice as loud as its right: so is the mix.
    double left = 0, right = 0;
    for (size_t i = 0; i < window; ++i) {
        left += double(heard[2 * i]) * heard[2 * i];
        right += double(heard[2 * i + 1]) * heard[2 * i + 1];
    }
    EXPECT_NEAR(std::sqrt(left / right), 2.0, 0.2);
    (void)at;
}

}  // namespace

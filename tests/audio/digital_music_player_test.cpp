// The digital music player on the manual-step sound device: the configuration's grammar, the
// choice of file and its refusals, the feature gate, fades on an injected clock, the end of a
// file, loops, one-channel files, and the mix following the decoded sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/digital_music_player.h"
#include "audio/music_manager.h"
#include "audio/sound_manager.h"
#include "audio_rig.h"
#include "core/file_manager.h"
#include "core/random.h"
#include "gumps/feature_flags.h"
#include "platform/settings_store.h"
#include "platform/sound_device.h"
#include "support/mpeg_files.h"
#include "support/report_capture.h"
#include "support/temp_install.h"

namespace qxaudio {
namespace {

using Table = DigitalMusicPlayer::SongTable;

// The text goes in with its length, so a last line needs no line end.
Table Parse(const std::string& text) {
    Table t;
    DigitalMusicPlayer::ParseConfig(text.data(), text.size(), t);
    return t;
}

// The table maps a song number to its entries in file order. An option such as ",loop" stays part
// of the entry's text here. A number gets a key only once it has an entry, so "7" alone leaves the
// table empty.
TEST(DigitalMusicConfig, Grammar) {
    struct Case {
        const char* name;
        std::string text;
        Table expected;
    } const cases[] = {
        {"a comment", "# 9 town.mp3\n", {}},
        {"two entries, one with an option", "9 town_a.mp3 town_b,loop\n", {{9, {"town_a.mp3", "town_b,loop"}}}},
        {"a leading blank and runs of blanks", "  12   a.mp3    b.mp3\r\n", {{12, {"a.mp3", "b.mp3"}}}},
        {"a number alone adds nothing", "7\n", {}},
        {"a tab does not separate", "3\tintro.mp3\n", {}},
        {"lines collect per number", "4 a\n5 b\n4 c\n", {{4, {"a", "c"}}, {5, {"b"}}}},
        {"no digits read as 0", "x a.mp3\n", {{0, {"a.mp3"}}}},
        {"trailing control and high bytes go", "6 a.mp3\t\x01\xE9\xFF\n", {{6, {"a.mp3"}}}},
        {"a last line without a line end", "8 last", {{8, {"last"}}}},
        {"an empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.text), c.expected);
    }
}

TEST(DigitalMusicConfig, ALongLineGoesOnAsTheNextLine) {
    // 511 bytes make one line; the rest is read as a line of its own.
    std::string first = "2 " + std::string(505, 'a') + " b";  // 509 bytes
    // The first 509 bytes end in "b" and "cd" fills the line to 511, which gives the entry "bcd".
    // The remainder, " 3 e.mp3", then starts with a number of its own.
    std::string text = first + "cd 3 e.mp3\n";
    const Table t = Parse(text);
    ASSERT_EQ(t.count(2), 1u);
    EXPECT_EQ(t.at(2).back(), "bcd") << "the cut falls after 511 bytes";
    EXPECT_EQ(t.count(3), 1u) << "the rest, ' 3 e.mp3', is read as a line of its own";
    // The 511 blanks form a complete line without entries, so they add nothing, and the text after
    // them is parsed from its start.
    const Table u = Parse(std::string(511, ' ') + "3 e.mp3\n");
    EXPECT_EQ(u, (Table{{3, {"e.mp3"}}})) << "a continuation is a line like any other";
}

TEST(DigitalMusicConfig, EntriesThatLeaveTheFolderAreSkippedWithAReport) {
    qxtest::ReportCapture reports;
    // A slash, a backslash, a colon or two dots in a row rule an entry out, even in "x..y", which
    // has no separator. The good entry on the same line is kept, and the five refused ones are
    // reported singly.
    const Table t = Parse("5 ../secret.mp3 sub/a.mp3 sub\\b.mp3 c:d.mp3 ok.mp3 x..y\n");
    EXPECT_EQ(t, (Table{{5, {"ok.mp3"}}}));
    EXPECT_EQ(reports.count("skipped entry"), 5u);
}

// ---- The player on the manual device ----

qxtest::MpegHeaderFields Layer1(int rateBits, int mode) { return {1, 1, false, 12, rateBits, false, mode, 0}; }

// Fixture for a player whose decoding and fading happen in the test's own Pump calls unless
// another mode is asked for. Feature flags are reset on both sides of a test because they outlive
// it, and the random seed is fixed so that the picks repeat from run to run.
class Player : public AudioRig {
protected:
    void SetUp() override {
        AudioRig::SetUp();
        ResetFeatureFlags();
        StartSound();
        SeedRandom(1);
    }
    void TearDown() override {
        // The player goes down before the rig whose sound device it plays on. Some tests have
        // already shut it down themselves, so a second Shutdown has to be harmless.
        DigitalMusicPlayer::Shutdown();
        ResetFeatureFlags();
        AudioRig::TearDown();
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        install.write("MUSIC/DIGITAL/" + name, bytes);
    }
    // The tests write this before the player starts, along with the songs it names.
    void Config(const std::string& text) { install.write("MUSIC/DIGITAL/CONFIG.TXT", text); }
    void StartPlayer(DigitalMusicPlayer::PumpMode mode = DigitalMusicPlayer::PumpMode::Manual) {
        // The mode is set before Start, so that the player comes up with the intended pump.
        DigitalMusicPlayer::SetPumpMode(mode);
        DigitalMusicPlayer::Start();
    }
    // Frames of a 44.1 kHz stereo layer I file: 384 samples each.
    std::vector<uint8_t> Song(int frames, uint32_t seed = 5, int rateBits = 0, int mode = 0) {
        // The seed varies the content. In these tests rateBits 2 gives 32 kHz instead of 44.1 kHz,
        // and mode 3 gives one channel.
        return qxtest::WriteLayer1Frames(Layer1(rateBits, mode), frames, seed);
    }
    int CurrentVolume() const {
        const DigitalMusicTrack* t = DigitalMusicPlayer::CurrentTrack();
        return t ? t->buffer->GetVolume() : 1;
    }
};

TEST_F(Player, WhichEntriesStart) {
    Write("castle.mp3", Song(40));
    // The .wav file holds the same playable bytes as the .mp3 file, so its refusal can come from
    // the name alone.
    Write("castle.wav", Song(40));
    // These bytes contain no 0xFF, so there is no place where a frame could begin.
    Write("noise.mp3", std::vector<uint8_t>(3000, 0x55));
    Config(
        "0 castle\n"
        "1 castle.wav\n"
        "2 missing\n"
        "3 noise.mp3\n"
        "5 castle.mp3\n"
        "6 CASTLE.MP3\n");
    StartPlayer();
    struct Case {
        const char* name;
        int song;
        uint32_t features;
        bool starts;
    } const cases[] = {
        {"no extension opens the .mp3 file", 0, 0, true},
        {"another extension is refused", 1, 0x8, false},
        {"a missing file", 2, 0x8, false},
        {"bytes the decoder refuses", 3, 0x8, false},
        {"song 5 without the feature bit", 5, 0, false},
        {"song 5 with the feature bit", 5, 0x8, true},
        {"the name's case is free", 6, 0x8, true},
        {"a number without entries", 7, 0x8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFeatureFlags(c.features);
        // No pump runs in this loop, so songs that were replaced are still in the list. The count
        // is therefore compared with the one before the call, and a refused song must leave it
        // unchanged.
        const int before = DigitalMusicPlayer::TrackCount();
        EXPECT_EQ(DigitalMusicPlayer::PlaySong(c.song), c.starts);
        EXPECT_EQ(DigitalMusicPlayer::TrackCount(), before + (c.starts ? 1 : 0));
    }
}

TEST_F(Player, TheExtensionRuleLooksAtTheFileNameOnly) {
    // An install folder with a dot in its path: an entry without one still opens its .mp3 file.
    const std::string dotted = install.str() + "/games.v2";
    install.write("games.v2/MUSIC/DIGITAL/castle.mp3", Song(40));
    install.write("games.v2/MUSIC/DIGITAL/CONFIG.TXT", std::string("0 castle\n"));
    // The file manager is restarted after the variable changes so that it takes up the new folder,
    // and the player starts after that.
    setenv("QX_INSTALL", dotted.c_str(), 1);
    FileManager::shutdown();
    FileManager::startup();
    StartPlayer();
    EXPECT_TRUE(DigitalMusicPlayer::PlaySong(0));
    // The player is stopped before the folder is switched back, and the original folder is
    // restored for the tear-down.
    DigitalMusicPlayer::Shutdown();
    setenv("QX_INSTALL", install.str().c_str(), 1);
    FileManager::shutdown();
    FileManager::startup();
}

TEST_F(Player, LoopOptionsAndTheRandomPick) {
    Write("a.mp3", Song(10, 1, 0));
    // The different sample rate is what lets the test tell which file was picked, through the
    // buffer's frequency.
    Write("b.mp3", Song(10, 2, 2));  // 32 kHz
    Config("0 a,loop\n1 a,lop\n2 a,LOOP\n3 a,fast\n4 a.mp3 b.mp3\n");
    StartPlayer();
    SetFeatureFlags(0x8);
    // "lop" loops as well, so the option isn't compared as a whole word, while "LOOP" does not, so
    // its case matters. An unknown option like "fast" doesn't stop the song from starting.
    for (auto [song, loops] : {std::pair{0, true}, {1, true}, {2, false}, {3, false}}) {
        ASSERT_TRUE(DigitalMusicPlayer::PlaySong(song));
        EXPECT_EQ(DigitalMusicPlayer::CurrentTrack()->stream->loop, loops) << song;
    }
    bool sawA = false, sawB = false;
    // Twelve even picks would all fall on one file about once in 2048 sequences.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(DigitalMusicPlayer::PlaySong(4));
        const uint32_t hz = DigitalMusicPlayer::CurrentTrack()->buffer->GetFrequency();
        sawA |= hz == 44100;
        sawB |= hz == 32000;
    }
    EXPECT_TRUE(sawA && sawB) << "each start picks one of the two at random";
}

TEST_F(Player, CrossFadeOnTheClock) {
    Write("a.mp3", Song(400));
    Write("b.mp3", Song(400, 9));
    Config("0 a\n1 b\n");
    StartPlayer();
    SetFeatureFlags(0x8);
    DigitalMusicPlayer::SetVolume(255);
    // Volumes are in hundredths of a decibel. 255 * 2500 >> 8 is 2490, so the level is -10, and
    // volume 128 gives 1250 - 2500 = -1250.
    const int level = (255 * 2500 >> 8) - 2500;

    ASSERT_TRUE(DigitalMusicPlayer::PlaySong(0));
    const DigitalMusicTrack* a = DigitalMusicPlayer::CurrentTrack();
    EXPECT_EQ(a->buffer->GetVolume(), qxp::kSoundVolumeMin) << "silent until the first pump";
    DigitalMusicPlayer::Pump();
    EXPECT_EQ(a->buffer->GetVolume(), level - 1000) << "the fade-in starts 1000 below the level";
    // Half of the two-second fade-in recovers 500 of the 1000, from -1010 to -510.
    clock.advance(1000);
    DigitalMusicPlayer::Pump();
    EXPECT_EQ(a->buffer->GetVolume(), level - 500);
    // This brings the total to 2002 ms, just past the end of the fade, where the track turns
    // steady.
    clock.advance(1002);
    DigitalMusicPlayer::Pump();
    EXPECT_EQ(a->buffer->GetVolume(), level);
    EXPECT_EQ(a->state.load(), DigitalMusicTrack::kSteady);

    DigitalMusicPlayer::SetVolume(128);
    const int half = (128 * 2500 >> 8) - 2500;
    DigitalMusicPlayer::Pump();
    EXPECT_EQ(a->buffer->GetVolume(), half) << "a steady track follows the volume";

    // From here both tracks exist: the old one fades out while the new one is already the current
    // track.
    ASSERT_TRUE(DigitalMusicPlayer::PlaySong(1));
    const DigitalMusicTrack* b = DigitalMusicPlayer::CurrentTrack();
    EXPECT_EQ(a->state.load(), DigitalMusicTrack::kFadeOut);
    EXPECT_TRUE(DigitalMusicPlayer::IsPlaying());
    DigitalMusicPlayer::Pump();
    // After 600 ms the old track is at -1250 - 3000 = -4250 and the new one at -1250 - 1000 + 300
    // = -1950.
    clock.advance(600);
    DigitalMusicPlayer::Pump();
    EXPECT_EQ(a->buffer->GetVolume(), half - 5 * 600) << "the old song falls by 5 per millisecond";
    EXPECT_EQ(b->buffer->GetVolume(), half - 1000 + 300) << "the new one rises by 0.5 per millisecond";
    // The volume changes in the middle of the cross-fade to show that the fade-out keeps counting
    // from the level it began at, -1250, and not from the new one.
    DigitalMusicPlayer::SetVolume(255);
    DigitalMusicPlayer::Pump();
    EXPECT_EQ(a->buffer->GetVolume(), half - 5 * 600) << "a fading-out track keeps its own level";
    EXPECT_EQ(DigitalMusicPlayer::TrackCount(), 2);
    // Together with the 600 ms before, 2002 ms have passed, which ends both fades in one pump.
    clock.advance(1402);
    DigitalMusicPlayer::Pump();
    EXPECT_EQ(DigitalMusicPlayer::TrackCount(), 1) << "removed two seconds after its fade began";
    EXPECT_EQ(b->buffer->GetVolume(), level) << "and the new one is steady at the volume set meanwhile";

    // There is no current track from this moment, although the fading one stays in the list until
    // a pump removes it. No pump comes before the clock moves, so the two seconds run from StopAll
    // itself.
    DigitalMusicPlayer::StopAll();
    EXPECT_FALSE(DigitalMusicPlayer::IsPlaying());
    EXPECT_EQ(DigitalMusicPlayer::CurrentTrack(), nullptr);
    clock.advance(2002);
    DigitalMusicPlayer::Pump();
    EXPECT_EQ(DigitalMusicPlayer::TrackCount(), 0);
}

TEST_F(Player, AFileEndsItsTrackUnlessItLoops) {
    // 20 frames: 7680 samples, about a tenth of the ring.
    Write("short.mp3", Song(20));
    Config("0 short\n1 short,loop\n");
    StartPlayer();
    SetFeatureFlags(0x8);
    ASSERT_TRUE(DigitalMusicPlayer::PlaySong(0));
    // The device hasn't moved since the song started, so the track ends when the decoder runs out
    // of data, not when its last sample has been heard.
    DigitalMusicPlayer::Pump();
    EXPECT_EQ(DigitalMusicPlayer::TrackCount(), 0) << "decoded to the end in the first pump";
    EXPECT_EQ(DigitalMusicPlayer::CurrentTrack(), nullptr);
    EXPECT_FALSE(DigitalMusicPlayer::IsPlaying());

    ASSERT_TRUE(DigitalMusicPlayer::PlaySong(1));
    // The file is much shorter than the ring, so it has to be wrapped to fill it. Stepping the
    // device between pumps makes room, and each pump has to go on decoding beyond the file's end.
    for (int i = 0; i < 6; ++i) {
        Run(8192);
        DigitalMusicPlayer::Pump();
    }
    EXPECT_EQ(DigitalMusicPlayer::TrackCount(), 1) << "a looping file plays on";
    EXPECT_TRUE(DigitalMusicPlayer::IsPlaying());
}

TEST_F(Player, OneChannelFilesFeedBothChannels) {
    Write("mono.mp3", Song(30, 4, 0, 3));
    MappedMp3Stream s;
    ASSERT_TRUE(s.Open((install.str() + "/MUSIC/DIGITAL/mono.mp3").c_str()));
    EXPECT_EQ(s.decoder().channels(), 1);
    // The buffer has room for both channels of the 30 frames, 11520 samples per channel, so the
    // read stops at the end of the file and not for lack of space.
    std::vector<int16_t> pcm(30 * 384 * 2);
    const int got = s.Read(reinterpret_cast<uint8_t*>(pcm.data()), static_cast<int>(pcm.size() * 2));
    // The decoder's start-up delay is missing from the output once, not per frame. The factor 4 is
    // two channels of two bytes.
    EXPECT_EQ(got, (30 * 384 - MpegAudioDecoder::kLayer1Delay) * 4) << "two channels of every sample";
    // Silence would also make the channels equal, so the non-zero samples are counted too.
    int differ = 0, loud = 0;
    for (int i = 0; i < got / 4; ++i) {
        differ += pcm[2 * i] != pcm[2 * i + 1];
        loud += pcm[2 * i] != 0;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(loud, 1000);
}

TEST_F(Player, DataBeforeTheFirstFrameIsSkippedToTheFirstFF) {
    // The filler holds no 0xFF, so the first one in the file is the song's own first byte, at
    // offset 100.
    std::vector<uint8_t> bytes(100, 0x20);
    const std::vector<uint8_t> song = Song(10);
    bytes.insert(bytes.end(), song.begin(), song.end());
    Write("lead.mp3", bytes);
    // The search stops at the first 0xFF and does not try a later one when no valid frame starts
    // there.
    bytes[10] = 0xFF;  // a stray 0xFF in front makes the file unplayable
    Write("stray.mp3", bytes);
    MappedMp3Stream ok, bad;
    EXPECT_TRUE(ok.Open((install.str() + "/MUSIC/DIGITAL/lead.mp3").c_str()));
    EXPECT_EQ(ok.firstFrameOffset(), 100);
    // The length counts from the first frame, without the 100 bytes in front.
    EXPECT_EQ(ok.frameBytes(), static_cast<int64_t>(song.size()));
    EXPECT_FALSE(bad.Open((install.str() + "/MUSIC/DIGITAL/stray.mp3").c_str()));
    Write("empty.mp3", {});
    MappedMp3Stream empty;
    EXPECT_FALSE(empty.Open((install.str() + "/MUSIC/DIGITAL/empty.mp3").c_str()));
}

TEST_F(Player, WithoutAPumpEverySongFallsBackToMidi) {
    Write("a.mp3", Song(40));
    Config("0 a\n");
    // File and configuration are valid, so the refusal comes from the pump mode. The false result
    // tells the caller to use MIDI, and no track may be left behind.
    StartPlayer(DigitalMusicPlayer::PumpMode::Unavailable);
    EXPECT_FALSE(DigitalMusicPlayer::PlaySong(0));
    EXPECT_EQ(DigitalMusicPlayer::TrackCount(), 0);
}

TEST_F(Player, TheThreadStartsAndIsJoinedAtShutdown) {
    // 400 frames are about two rings' worth of sound and the device isn't stepped, so the thread
    // can't reach the end of the file before IsPlaying is checked.
    Write("a.mp3", Song(400));
    Config("0 a\n");
    StartPlayer(DigitalMusicPlayer::PumpMode::Thread);
    ASSERT_TRUE(DigitalMusicPlayer::PlaySong(0));
    EXPECT_TRUE(DigitalMusicPlayer::IsPlaying());
    // The volume is set while the pump thread may be running, and Shutdown follows at once, so it
    // has to end the thread and drop a track that is still playing.
    DigitalMusicPlayer::SetVolume(200);
    DigitalMusicPlayer::Shutdown();
    EXPECT_FALSE(DigitalMusicPlayer::IsStarted());
    EXPECT_EQ(DigitalMusicPlayer::TrackCount(), 0);
}

// The mix at the buffer's own rate: after the device's write lead, the left and right
// channels are the decoded samples at the track's level.
TEST(DigitalMusicMix, TheMixFollowsTheDecodedSound) {
    // This test sets up its own device instead of using the fixture, since it needs an output rate
    // of 44100, the same as the file's. Mixed and decoded samples can then be compared one to one.
    qxtest::TempInstall install;
    qxp::SettingsStore::SetFolderOverride(install.str() + "/.cfg");
    FileManager::startup();
    ASSERT_TRUE(qxp::OpenSoundDevice("manual", 44100));
    qxp::PlaySoundOutput();
    install.write("MUSIC/DIGITAL/a.mp3", qxtest::WriteLayer1Frames(Layer1(0, 0), 200, 77));
    install.write("MUSIC/DIGITAL/CONFIG.TXT", std::string("0 a\n"));
    DigitalMusicPlayer::SetPumpMode(DigitalMusicPlayer::PumpMode::Manual);
    DigitalMusicPlayer::Start();
    DigitalMusicPlayer::SetVolume(255);
    ASSERT_TRUE(DigitalMusicPlayer::PlaySong(0));
    // The first pump fills the ring before the device takes anything from it; the pumps in the
    // loop below keep it ahead of playback.
    DigitalMusicPlayer::Pump();
    const int frames = 20000;
    std::vector<int16_t> mix(frames * 2);
    for (int done = 0; done < frames; done += 1000) {
        qxp::StepSoundDevice(mix.data() + done * 2, 1000);
        DigitalMusicPlayer::Pump();
    }
    // A second stream decodes the same file on its own as the reference. Its 200 frames give 76800
    // samples, more than the 20000 that are compared.
    MappedMp3Stream reference;
    ASSERT_TRUE(reference.Open((install.str() + "/MUSIC/DIGITAL/a.mp3").c_str()));
    std::vector<int16_t> pcm(frames * 2);
    reference.Read(reinterpret_cast<uint8_t*>(pcm.data()), frames * 4);

    const int lead = static_cast<int>(qxp::SoundWriteLeadFrames());
    // The fade-in starts 1000 hundredths of a decibel below the level of volume 255.
    double dot = 0, mm = 0, pp = 0;
    // The mix is matched with the reference shifted by the lead. The normalised product ignores
    // loudness, so it tests the shape of the sound, and the ratio of the energies gives the gain
    // separately.
    for (int i = lead; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch) {
            const double m = mix[static_cast<size_t>(i * 2 + ch)];
            const double p = pcm[static_cast<size_t>((i - lead) * 2 + ch)];
            dot += m * p;
            mm += m * m;
            pp += p * p;
        }
    ASSERT_GT(pp, 0);
    EXPECT_GT(dot / std::sqrt(mm * pp), 0.999) << "the same sound";
    const double gain = std::sqrt(mm / pp);
    // Volume 255 is -10 and the fade-in begins 1000 lower, so the expected factor is 10 to the
    // power -0.505, about 0.313.
    EXPECT_NEAR(gain, std::pow(10.0, (-10 - 1000) / 2000.0), 0.02) << "at the fade-in's first level";
    for (int i = 0; i < lead * 2; ++i) ASSERT_EQ(mix[static_cast<size_t>(i)], 0) << "silence before the write lead";

    // The player is closed before the device its buffers play on, and the file manager after both.
    DigitalMusicPlayer::Shutdown();
    qxp::CloseSoundDevice();
    FileManager::shutdown();
    qxp::SettingsStore::SetFolderOverride("");
}

// The music manager asks the player first: song 0 configured plays digitally and no MIDI
// song opens.
TEST_F(Player, TheMusicManagerPlaysAConfiguredSongDigitally) {
    Write("title.mp3", Song(400));
    Config("0 title\n");
    // The test doesn't call Start itself, so the mode has to be in place before StartMusic brings
    // up the music.
    DigitalMusicPlayer::SetPumpMode(DigitalMusicPlayer::PumpMode::Manual);
    StartMusic();
    EXPECT_EQ(DigitalMusicPlayer::TrackCount(), 1);
    EXPECT_TRUE(DigitalMusicPlayer::IsPlaying());
    EXPECT_EQ(MusicManager::GetCurrentSong(), 0) << "the configured number, not the seconds mod 9";
    DigitalMusicPlayer::Pump();
    const std::vector<int16_t> mix = Run(22048 / 2);
    int loud = 0;
    for (int16_t s : mix) loud += s != 0;
    EXPECT_GT(loud, 1000) << "the track is in the mix";
    // Stopping through the manager has to reach the digital player too, not just a MIDI song.
    MusicManager::Stop();
    EXPECT_FALSE(DigitalMusicPlayer::IsPlaying());
}

}  // namespace
}  // namespace qxaudio

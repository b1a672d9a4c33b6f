// The sound manager on the manual-step device: which slot a sound takes, its level, pan and
// frequency, what the mix carries, the ambient loop's fades, and the settings.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "audio_rig.h"
#include "app/app.h"
#include "core/option_tables.h"
#include "core/random.h"
#include "platform/sound_device.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace qxaudio {
namespace {

// Follows the slot's buffer pointer, so it is meant for slots a sound has been started in; SlotId
// reads the slot alone and is used on free ones too.
int32_t SlotVolume(int slot) { return SoundManager::Slot(slot)->buffer->GetVolume(); }
uint32_t SlotId(int slot) { return SoundManager::Slot(slot)->soundId; }

bool AllFree() {
    for (int i = 0; i < SoundManager::kSlotCount; ++i)
        if (!SoundManager::Slot(i)->IsFree()) return false;
    return true;
}

using SoundPlay = AudioRig;

TEST_F(SoundPlay, WhichIdsPlayAndUnderWhichId) {
    StartSound();
    struct Case {
        const char* what;
        int id;
        int slot;            // -1: nothing plays
        uint32_t playingAs;  // the id the slot carries
    } const cases[] = {
        {"one past the last id", 1237, -1, 0},
        {"a negative id", -1, -1, 0},
        {"a record of only a header", kEmpty, -1, 0},
        {"an id the sound file lacks", 30, -1, 0},
        {"an id the remap table sends elsewhere", kRemapped, 0, static_cast<uint32_t>(kRemapTarget)},
        {"a plain id", kShort, 0, static_cast<uint32_t>(kShort)},
    };
    // A restart empties the slots, so each id that plays is expected in slot 0, and a refused one
    // can be checked by finding every slot free.
    for (const Case& c : cases) {
        SoundManager::shutdown();
        StartSound();
        EXPECT_EQ(SoundManager::PlaySound(c.id, 0, 0, 0, 0, 0), c.slot) << c.what;
        if (c.slot >= 0) {
            EXPECT_EQ(SlotId(c.slot), c.playingAs) << c.what;
        } else {
            EXPECT_TRUE(AllFree()) << c.what << ": the chosen slot is left as it was";
        }
    }
}

TEST_F(SoundPlay, ASoundStillPlayingIsNotStartedAgainUnlessDuplicatesAreAllowed) {
    StartSound();
    const int slot = SoundManager::PlaySound(kShort, 0, 0, 0, 0, 0);
    ASSERT_GE(slot, 0);
    // Moves the read position off the start, so that a restart by the second play would show.
    Run(1500);
    const uint32_t read = SoundManager::Slot(slot)->readPosition;
    // Asks for -500 where the sound plays at 0: the call returns the slot already in use and
    // ignores the new level.
    EXPECT_EQ(SoundManager::PlaySound(kShort, 0, -500, 0, 0, 0), slot);
    EXPECT_EQ(SoundManager::Slot(slot)->readPosition, read) << "not restarted";
    EXPECT_EQ(SlotVolume(slot), 0) << "nor given the new level";
    // The last argument is what allows a duplicate; with 1 the same id gets a slot of its own.
    const int second = SoundManager::PlaySound(kShort, 0, 0, 0, 0, 1);
    EXPECT_GE(second, 0);
    EXPECT_NE(second, slot);
}

TEST_F(SoundPlay, TheNinthSoundTakesTheQuietestSlotButNeverTheAmbientLoops) {
    StartSound();
    SoundManager::SetAmbientLoop(kLoopA);  // slot 0 at -2500, the quietest of all
    ASSERT_EQ(SoundManager::CurrentAmbient().slot, 0);
    // Entry i lands in slot i + 1, so the two -2000 entries, at indexes 1 and 3, sit in slots 2
    // and 4. Together with the loop in slot 0 this fills all the slots, and the next play has to
    // take one over.
    const int levels[] = {-100, -2000, -500, -2000, -300, -50, -10};
    for (int i = 0; i < 7; ++i) ASSERT_EQ(SoundManager::PlaySound(kShort, 0, levels[i], 0, 0, 1), i + 1);
    // Slots 2 and 4 are equally quiet: the later one goes.
    EXPECT_EQ(SoundManager::PlaySound(kOther, 0, 0, 0, 0, 1), 4);
    EXPECT_EQ(SlotId(4), static_cast<uint32_t>(kOther));
    EXPECT_EQ(SoundManager::CurrentAmbient().slot, 0);
    EXPECT_EQ(SlotId(0), static_cast<uint32_t>(kLoopA));
}

TEST_F(SoundPlay, JitterShiftsTheFrequencyByWholePercentSteps) {
    StartSound();
    // d = truncate(r x 0.01 x 22048) for r = 0..13.
    const int offsets[14] = {0, 220, 440, 661, 881, 1102, 1322, 1543, 1763, 1984, 2204, 2425, 2645, 2866};
    std::set<int> seen;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SeedRandom(seed);
        // A second generator with the same seed foretells the draws, and their order matters: the
        // size of the shift first, then its direction. With r = 3 the frequency is 22048 + 661 =
        // 22709 or 22048 - 661 = 21387.
        LinearRandom expect(seed);
        const int r = expect.Next() % 14;
        const bool up = (expect.Next() & 1) != 0;
        const int slot = SoundManager::PlaySound(kShort, 0, 0, 0, 14, 1);
        ASSERT_GE(slot, 0);
        const int want = 22048 + (up ? offsets[r] : -offsets[r]);
        EXPECT_EQ(static_cast<int>(SoundManager::Slot(slot)->buffer->GetFrequency()), want) << "seed " << seed;
        seen.insert(want - 22048);
    }
    // Thirteen sizes in two directions and zero make 27 possible shifts; more than ten of them
    // among 60 seeds shows that the draws really vary.
    EXPECT_GT(seen.size(), 10u) << "offsets both ways";
    SeedRandom(7);
    const int slot = SoundManager::PlaySound(kShort, 0, 0, 0, 0, 1);
    EXPECT_EQ(SoundManager::Slot(slot)->buffer->GetFrequency(), 22048u) << "no jitter: the buffer's own rate";
    // A fresh generator with seed 7 gives the first value of that seed. The shared one can only
    // match it if the play without jitter took nothing from it.
    LinearRandom untouched(7);
    EXPECT_EQ(RandomValue(), untouched.Next()) << "no random number drawn";
}

TEST_F(SoundPlay, PositionGivesLevelAndPan) {
    StartSound();
    CApp::resetState();
    CApp::LoadPlayerFile();
    CPlayerMobile* player = CObjectManager::GetPlayer();
    ASSERT_NE(player, nullptr);
    player->x = 1000;
    player->y = 1000;
    struct Case {
        const char* what;
        int dx, dy;
        bool reverse;
        // The level falls in a straight line to -2500 at 18 tiles: ten tiles give -2500 x 10 / 18,
        // cut to -1388. The pan follows dx - dy and reaches 2500 at 36: ten give 694, and 18 tiles
        // along y give -1250. Farther away both stay at their limits. Reversed speakers change the
        // sign of the pan and leave the level alone.
        int32_t level, pan;
    } const cases[] = {
        {"at the player", 0, 0, false, 0, 0},
        {"ten tiles east", 10, 0, false, -1388, 694},
        {"ten tiles east, speakers reversed", 10, 0, true, -1388, -694},
        {"eighteen tiles away", 0, 18, false, -2500, -1250},
        {"36 half-tiles to the screen's right", 18, -18, false, -2500, 2500},
        {"36 half-tiles to the left, reversed", -18, 18, true, -2500, 2500},
        {"far beyond", 40, 0, false, -2500, 2500},
    };
    for (const Case& c : cases) {
        // Written for every case; the last one is not reversed, so the option is left off
        // afterwards.
        Options().reverseSpeakers = c.reverse ? 1 : 0;
        const SoundPosition at{static_cast<int16_t>(1000 + c.dx), static_cast<int16_t>(1000 + c.dy), 0};
        const int slot = SoundManager::PlaySoundAt(kShort, at, 1.0f, 0, 0, 1);
        ASSERT_GE(slot, 0) << c.what;
        EXPECT_EQ(SlotVolume(slot), c.level) << c.what;
        EXPECT_EQ(SoundManager::Slot(slot)->buffer->GetPan(), c.pan) << c.what;
    }
    CApp::DeletePlayerObject();
    CApp::resetState();
}

// The volume scales the distance from the floor of -2500, not the level itself: -2500 + (level +
// 2500) x volume / 255. For level -1000 at 128 that is -2500 + 1500 x 0.502, or -1747, and at
// volume 0 every level ends on the floor.
TEST(SoundVolumeFormula, LevelsAtTheEffectsVolume) {
    struct Case {
        SoundLevel level;
        int volume;
        int32_t expected;
    } const cases[] = {
        {0, 255, 0},   {-1000, 255, -1000}, {-2500, 255, -2500}, {-2200, 255, -2200},
        {0, 0, -2500}, {-1000, 0, -2500},   {0, 128, -1245},     {-1000, 128, -1747},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundManager::VolumeFor(c.level, static_cast<float>(c.volume) / 255.0f), c.expected)
            << c.level << " at volume " << c.volume;
}

TEST_F(SoundPlay, VolumeAndSwitchWorkFromEachSlotsOwnLevel) {
    StartSound();
    const int slot = SoundManager::PlaySound(kLoopA, 0, -1000, 1, 0, 0);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(SlotVolume(slot), -1000);
    SoundManager::SetVolume(128);
    EXPECT_EQ(SlotVolume(slot), -1747);
    // The level has to be worked out from the slot's own -1000 each time. Scaling the audible
    // -1747 once more would give about -2122.
    SoundManager::SetVolume(128);
    EXPECT_EQ(SlotVolume(slot), -1747) << "setting the same volume again changes nothing";
    SoundManager::SetVolume(255);
    EXPECT_EQ(SlotVolume(slot), -1000);
    // Several rounds, so that even a small change of level at each switch would add up and be
    // seen.
    for (int i = 0; i < 3; ++i) {
        SoundManager::SetEnabled(false);
        SoundManager::SetEnabled(true);
    }
    EXPECT_EQ(SlotVolume(slot), -1000) << "switching sound off and on keeps the level";
    SoundManager::SetVolume(0);
    EXPECT_EQ(SlotVolume(slot), -2500) << "the quietest a sound gets, never silent";
}

TEST_F(SoundPlay, ASampleLongerThanTheRingComesOutOfTheMixUnchanged) {
    StartSound();
    const std::vector<int16_t>& sample = TableSamples(kLong);
    // The sample is longer than two rings, so the halves must be refilled several times while it
    // plays, and a refill that is late or misplaced shows up as a difference.
    ASSERT_GT(sample.size() * 2, size_t{CStreamBuf::kBytes} * 2);
    const int slot = SoundManager::PlaySound(kLong, 0, 0, 0, 0, 0);
    ASSERT_GE(slot, 0);
    // The sample is written ahead of the play position, so its first value comes out this many
    // frames into the mix.
    const uint32_t lead = qxp::SoundWriteLeadFrames();
    // The 512 frames beyond the sample leave room to look at the silence after its end.
    const std::vector<int16_t> mix = Run(static_cast<uint32_t>(sample.size()) + lead + 512, 700);
    size_t differences = 0, firstDifference = 0;
    for (size_t i = 0; i < sample.size(); ++i) {
        // The sample is mono and plays at full level, centred and at the buffer's own rate, so
        // both sides must equal it bit for bit.
        const int16_t left = mix[2 * (lead + i)], right = mix[2 * (lead + i) + 1];
        if (left != sample[i] || right != sample[i]) {
            if (differences++ == 0) firstDifference = i;
        }
    }
    EXPECT_EQ(differences, 0u) << "first at sample " << firstDifference;
    for (uint32_t i = 0; i < lead; ++i) EXPECT_EQ(mix[2 * i], 0) << "the ring's silence before the write cursor";
    EXPECT_EQ(mix[2 * (lead + sample.size())], 0) << "silence after the end";
    // kBytes / 2 is the length of the ring in 16-bit frames, so this pulls two whole rings: enough
    // for both halves to be refilled with silence.
    Run(CStreamBuf::kBytes / 2 * 2, 700);
    EXPECT_TRUE(SoundManager::Slot(slot)->IsFree()) << "both halves silent: the slot is free";
}

TEST_F(SoundPlay, AShortSampleFreesItsSlotAfterTwoFurtherHalfRefills) {
    StartSound();
    const int slot = SoundManager::PlaySound(kShort, 0, 0, 0, 0, 0);
    ASSERT_GE(slot, 0);
    // kHalf counts bytes, so kHalf / 2 is half a ring in frames. Stopping 1024 frames short of it
    // keeps the slot busy: the end of a sample is acted on at the half refills, not at the moment
    // its last value is heard.
    Run(CStreamBuf::kHalf / 2 - 1024, 512);  // still in the first half of the ring
    EXPECT_FALSE(SoundManager::Slot(slot)->IsFree());
    Run(CStreamBuf::kBytes / 2 + 2048, 512);  // a whole ring later
    EXPECT_TRUE(SoundManager::Slot(slot)->IsFree());
    const int looping = SoundManager::PlaySound(kShort, 0, 0, 1, 0, 0);
    Run(CStreamBuf::kBytes, 512);
    EXPECT_FALSE(SoundManager::Slot(looping)->IsFree()) << "a loop never frees its slot by itself";
}

TEST_F(SoundPlay, AmbientLoopFadesInSwapsAndFadesOut) {
    StartSound();
    SoundManager::SetAmbientLoop(kLoopA);
    const int a = SoundManager::CurrentAmbient().slot;
    ASSERT_GE(a, 0);
    EXPECT_EQ(SlotVolume(a), -2500);
    // Each update raises the loop by 20, so 15 of them lead from -2500 to -2200, where the ten
    // further ones must leave it.
    for (int i = 0; i < 15; ++i) SoundManager::Update();
    EXPECT_EQ(SoundManager::CurrentAmbient().level, -2200) << "the ceiling after 15 updates";
    for (int i = 0; i < 10; ++i) SoundManager::Update();
    EXPECT_EQ(SlotVolume(a), -2200) << "never louder";
    SoundManager::SetAmbientLoop(kLoopA);
    EXPECT_EQ(SoundManager::CurrentAmbient().slot, a) << "the same id changes nothing";

    SoundManager::SetAmbientLoop(kLoopB);
    const int b = SoundManager::CurrentAmbient().slot;
    EXPECT_EQ(SoundManager::FadingAmbient().slot, a);
    // Both loops move by 20 per update: five take the old one from -2200 down to -2300 and the new
    // one from -2500 up to -2400.
    for (int i = 0; i < 5; ++i) SoundManager::Update();
    EXPECT_EQ(SoundManager::FadingAmbient().level, -2300);
    EXPECT_EQ(SoundManager::CurrentAmbient().level, -2400);

    // Calling back the loop that fades: it rises from where it was, its sample not restarted.
    const uint32_t readA = SoundManager::Slot(a)->readPosition;
    // The two loops trade places: A becomes the current one again with its level and slot kept,
    // and B becomes the one that fades.
    SoundManager::SetAmbientLoop(kLoopA);
    EXPECT_EQ(SoundManager::CurrentAmbient().slot, a);
    EXPECT_EQ(SoundManager::CurrentAmbient().level, -2300);
    EXPECT_EQ(SoundManager::FadingAmbient().slot, b);
    EXPECT_EQ(SoundManager::Slot(a)->readPosition, readA);

    // A third loop: the one still fading out stops instead of looping on untracked.
    SoundManager::SetAmbientLoop(13);
    for (int i = 0; i < SoundManager::kSlotCount; ++i) EXPECT_NE(SlotId(i), static_cast<uint32_t>(kLoopB)) << i;
    EXPECT_EQ(SoundManager::FadingAmbient().slot, a);
    EXPECT_EQ(SoundManager::CurrentAmbient().id, 13);

    // No loop: the current one fades out to its end and frees its slot.
    SoundManager::SetAmbientLoop(0);
    // The loop that was current, id 13, is now the fading one; A, which was fading until here, has
    // been stopped and its slot freed.
    const int c = SoundManager::FadingAmbient().slot;
    EXPECT_TRUE(SoundManager::Slot(a)->IsFree());
    EXPECT_EQ(SoundManager::CurrentAmbient().slot, -1);
    // More updates than the fade needs; those after its end must leave the emptied record as it
    // is.
    for (int i = 0; i < 200; ++i) SoundManager::Update();
    EXPECT_EQ(SoundManager::FadingAmbient().id, 0);
    EXPECT_EQ(SoundManager::FadingAmbient().slot, -1);
    EXPECT_EQ(SoundManager::FadingAmbient().level, SoundManager::kFadingEnded);
    EXPECT_TRUE(SoundManager::Slot(c)->IsFree());
}

TEST_F(SoundPlay, SoundOffRefusesPlaysAndOnRestartsTheAmbientLoop) {
    StartSound();
    SoundManager::SetEnabled(false);
    EXPECT_EQ(SoundManager::PlaySound(kShort, 0, 0, 0, 0, 0), -1);
    // With sound off the loop is remembered but gets no slot; switching sound on then starts it
    // without a second call.
    SoundManager::SetAmbientLoop(kLoopA);
    EXPECT_EQ(SoundManager::CurrentAmbient().slot, -1);
    EXPECT_FALSE(qxp::SoundOutputPlaying());
    SoundManager::SetEnabled(true);
    EXPECT_GE(SoundManager::CurrentAmbient().slot, 0) << "the loop that had no slot starts";
    EXPECT_TRUE(qxp::SoundOutputPlaying());
}

TEST_F(SoundPlay, ARefusedPanFreesTheSlotInsteadOfPlayingStaleData) {
    StartSound();
    // The pan is refused when a slot has already been chosen, so besides returning -1 the play has
    // to give that slot back. The next play getting slot 0 confirms it.
    EXPECT_EQ(SoundManager::PlaySound(kShort, 20000, 0, 0, 0, 1), -1);
    EXPECT_TRUE(AllFree());
    EXPECT_EQ(SoundManager::PlaySound(kShort, 0, 0, 0, 0, 1), 0) << "the slot is usable again";
}

TEST(SoundNames, RowsFamiliesAndIndex) {
    struct Row {
        int id;
        const char* name;
    } const rows[] = {{0, "aaaenvir_d_frst01"},  {16, "aaaenvir_watr01_l"}, {23, "aaafoley_bird01"},
                      {81, "actions_switch01"},  {85, "actions_turnpage"},  {234, "doors_open01a"},
                      {297, "footstep_feet10a"}, {309, "hits_hit01"},       {562, "weapons_axe01"},
                      {1236, "extras_llama3"}};
    for (const Row& r : rows) EXPECT_STREQ(SoundNameTable::Name(r.id), r.name);
    // Searching backwards from position 0 can only match at the start, so a result of 0 means the
    // name begins with the prefix.
    EXPECT_EQ(std::string(SoundNameTable::Name(400)).rfind("monsters_", 0), 0u);
    EXPECT_EQ(std::string(SoundNameTable::Name(700)).rfind("edition_", 0), 0u);
    EXPECT_EQ(SoundNameTable::Name(1237), nullptr);
    // The list ends with a null entry right after the last name, id 1236, so it can be walked
    // without a count.
    EXPECT_EQ(SoundNameTable::List()[1237], nullptr);
    std::set<std::string> unique;
    // Each id below kSoundIdCount must have a name, since a string cannot be built from null. No
    // name may occur twice, or Find could not lead back to a single id.
    for (int id = 0; id < SoundManager::kSoundIdCount; ++id) unique.insert(SoundNameTable::Name(id));
    EXPECT_EQ(unique.size(), size_t{SoundManager::kSoundIdCount});
    SoundNameTable::BuildIndex();
    EXPECT_EQ(SoundNameTable::Find("actions_turnpage"), 85);
    SoundNameTable::FreeIndex();
    // Find works through the index alone: once that is freed the name is not found, although the
    // table still holds it. BuildIndex therefore has to come before any lookup.
    EXPECT_EQ(SoundNameTable::Find("actions_turnpage"), -1);
}

}  // namespace
}  // namespace qxaudio

/*
 * Builds the audio stack for one test and takes it down again. Raw samples from MakeTable are
 * wrapped as sound records by Records, handed to the sound manager through TableSource, and
 * offered unwrapped to tests by TableSamples for comparison with the mix. SetUp prepares settings,
 * files and the remap table, so it has to come before StartSound or StartMusic; Run and
 * DeliverSongNotices then do the main loop's and the window's share of the work.
 */
#include "audio_rig.h"

#include <cstdlib>
#include <map>

#include "audio/music_manager.h"
#include "audio/sound_manager.h"
#include "core/file_manager.h"
#include "app/main_window.h"
#include "core/option_tables.h"
#include "mkdata/audio_writers.h"
#include "platform/events.h"
#include "platform/settings_store.h"
#include "platform/sound_device.h"
#include "world/art_table.h"

namespace qxaudio {
namespace {

std::map<int, std::vector<int16_t>> MakeTable() {
    std::map<int, std::vector<int16_t>> t;
    auto ramp = [](size_t n, int16_t base) {
        std::vector<int16_t> s(n);
        for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(base + static_cast<int16_t>(i % 2000));
        return s;
    };
    t[kShort] = ramp(2000, 100);
    t[kOther] = ramp(2000, 3000);
    t[kRemapTarget] = ramp(2000, 6000);
    // Distinct values all the way, so a skipped or repeated stretch shows.
    std::vector<int16_t> longOne(3 * 32768);
    // The pattern repeats after 30011 samples, not after a ring of 32768, so the same place in the
    // next ring differs: sample 0 is -15000 and sample 32768 is 4299.
    for (size_t i = 0; i < longOne.size(); ++i) longOne[i] = static_cast<int16_t>((i * 7) % 30011 - 15000);
    t[kLong] = longOne;
    t[kEmpty] = {};
    for (int id : {1, 2, 6, 8, 10, 11, 12, 13}) t[id] = ramp(2000, static_cast<int16_t>(id * 100));
    t[kLoopA] = ramp(4000, 500);
    t[kLoopB] = ramp(4000, 900);
    return t;
}

// Built once and kept until the program ends, because TableSource hands out pointers into these
// bytes.
const std::map<int, std::vector<uint8_t>>& Records() {
    static const std::map<int, std::vector<uint8_t>> records = [] {
        std::map<int, std::vector<uint8_t>> r;
        for (const auto& [id, samples] : MakeTable()) r[id] = mkdata::SoundRecord("test", samples);
        return r;
    }();
    return records;
}

const uint8_t* TableSource(int id, int32_t* length) {
    auto it = Records().find(id);
    if (it == Records().end()) return nullptr;
    *length = static_cast<int32_t>(it->second.size());
    return it->second.data();
}

// Whether the table holds a sample: the remap table takes entries only for ids it lacks.
bool SoundPresent(uint16_t id) { return Records().count(id) != 0; }

}  // namespace

const std::vector<int16_t>& TableSamples(int id) {
    static const std::map<int, std::vector<int16_t>> table = MakeTable();
    static const std::vector<int16_t> none;
    auto it = table.find(id);
    return it == table.end() ? none : it->second;
}

void AudioRig::SetUp() {
    setenv("QX_AUDIO", "manual", 1);
    qxp::SettingsStore::SetFolderOverride(install.str() + "/.cfg");
    ResetOptionValues();
    qxp::ClearMessageQueue();
    ASSERT_TRUE(mkdata::WriteMusic(install.str()));
    FileManager::startup();
    // The probe has to be in place before the Add below, which takes the entry because 1200 is not
    // in the table.
    SetArtTableProbes(&SoundPresent, nullptr);
    LoadArtTablesFrom(install.str() + "/");
    ArtTable::Entry entry;
    entry.alternatives = {static_cast<uint16_t>(kRemapTarget)};
    GetArtTable(ArtTableId::Sound)->Add(static_cast<uint16_t>(kRemapped), entry);
    SoundManager::SetSampleSource(&TableSource);
}

// Runs even when an ASSERT in SetUp failed. Both managers stop before the sample source and the
// tables are taken away.
void AudioRig::TearDown() {
    MusicManager::shutdown();
    SoundManager::shutdown();
    SoundManager::SetSampleSource(nullptr);
    FreeArtTables();
    SetArtTableProbes(nullptr, nullptr);
    FileManager::shutdown();
    ResetOptionValues();
    qxp::ClearMessageQueue();
    qxp::SettingsStore::SetFolderOverride("");
    unsetenv("QX_AUDIO");
}

void AudioRig::StartSound() {
    SoundManager::startup();
    SoundManager::InitDirectSound();
    ASSERT_TRUE(SoundManager::IsDeviceOpen());
}

void AudioRig::StartMusic() { MusicManager::startup(); }

std::vector<int16_t> AudioRig::Run(uint32_t frames, uint32_t chunk) {
    std::vector<int16_t> out(size_t{frames} * 2);
    for (uint32_t done = 0; done < frames;) {
        // The last step is cut to what is left: 2500 frames in chunks of 1024 give 1024, 1024 and
        // 452. The chunk must not be 0, or the loop would not advance.
        const uint32_t n = std::min(chunk, frames - done);
        qxp::StepSoundDevice(out.data() + size_t{done} * 2, n);
        SoundManager::Update();
        done += n;
    }
    return out;
}

int AudioRig::DeliverSongNotices() {
    int n = 0;
    qxp::Message m;
    // Drains the whole queue, so messages of other kinds are dropped here.
    while (qxp::PeekMessage(m)) {
        if (m.message != MM_MCINOTIFY) continue;
        ++n;
        MusicManager::OnSongEnded();
    }
    return n;
}

}  // namespace qxaudio

/*
 * Plays sound effects through eight slots and keeps one looping ambient sound, cross-fading it
 * with the one before. A single state object holds the settings, the slots and the two loop
 * records. startup() comes first, then InitDirectSound() opens the device and creates the slots;
 * until that succeeds plays return -1. PlaySound picks a slot and hands the sample to it, and from
 * then on Update() has to run regularly to refill the slots and step the fades.
 */
#include "audio/sound_manager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "audio/audio_world.h"
#include "core/data_cache.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/random.h"
#include "core/running_managers.h"
#include "platform/message_box.h"
#include "platform/sound_device.h"
#include "platform/sync.h"

namespace {

constexpr int32_t kSoundIndexFile = 7;
constexpr int32_t kSoundDataFile = 8;
constexpr uint32_t kPrimaryRate = 22048;
constexpr int32_t kGenericError = static_cast<int32_t>(0x80004005);

struct SoundState {
    bool started = false;
    bool primary = false;  // the device and its output stage exist
    bool enabled = true;
    int volume = 255;
    std::unique_ptr<CStreamBuf> slots[SoundManager::kSlotCount];
    // A slot of -1 means that no slot carries the loop, but its id may still be set: a loop asked
    // for while sound is off keeps its id here, and SetEnabled(true) starts it.
    SoundManager::LoopState current{0, -1, SoundManager::kQuietest};
    SoundManager::LoopState fading{0, -1, SoundManager::kFadingEnded};
    SoundManager::SampleSource source = nullptr;
};

SoundState g;

// The busy flag is shared with the mouse timer's thread.
qxp::CriticalSection gBusySection;
// The critical section guards the change of this flag, not the work done under it, so TryTakeBusy
// can answer while a fill is running.
std::atomic<bool> gBusy{false};

float Scale() { return static_cast<float>(g.volume) / 255.0f; }

// Null covers an index out of range (including the -1 of a loop without a slot), a slot not
// created yet and one whose buffer the device refused.
CStreamBuf* SlotAt(int i) {
    if (i < 0 || i >= SoundManager::kSlotCount || !g.slots[i] || !g.slots[i]->ok()) return nullptr;
    return g.slots[i].get();
}

// Every slot's volume from its own level at the present scale.
void ApplyVolumeToSlots() {
    const float scale = Scale();
    for (int i = 0; i < SoundManager::kSlotCount; ++i) {
        if (CStreamBuf* s = SlotAt(i)) {
            s->volumeScale = scale;
            s->SetLevel(s->level);
        }
    }
}

// CStreamBuf::Free does not take the busy flag itself, because CStreamBuf::Play calls it with the
// flag already held.
void FreeSlot(int i) {
    if (CStreamBuf* s = SlotAt(i)) {
        LockSoundBusy();
        s->Free();
        UnlockSoundBusy();
    }
}

const uint8_t* CacheSample(int soundId, int32_t* length) {
    int32_t extra = 0;
    *length = 0;
    const uint8_t* p = CDHDCache::GetCacheItem(kSoundIndexFile, kSoundDataFile, soundId, length, &extra);
    return p;
}

// The published names of the sound device's result codes.
struct CodeName {
    int32_t code;
    const char* name;
};
constexpr CodeName kCodeNames[] = {
    {static_cast<int32_t>(0x80004001), "(DSERR_UNSUPPORTED)"},
    {static_cast<int32_t>(0x80004005), "(DSERR_GENERIC)"},
    {static_cast<int32_t>(0x80040110), "(DSERR_NOAGGREGATION)"},
    {static_cast<int32_t>(0x8007000E), "(DSERR_OUTOFMEMORY)"},
    {static_cast<int32_t>(0x80070057), "(DSERR_INVALIDPARAM)"},
    {static_cast<int32_t>(0x8878000A), "(DSERR_ALLOCATED)"},
    {static_cast<int32_t>(0x8878001E), "(DSERR_CONTROLUNAVAIL)"},
    {static_cast<int32_t>(0x88780032), "(DSERR_INVALIDCALL)"},
    {static_cast<int32_t>(0x88780046), "(DSERR_PRIOLEVELNEEDED)"},
    {static_cast<int32_t>(0x88780064), "(DSERR_BADFORMAT)"},
    {static_cast<int32_t>(0x88780078), "(DSERR_NODRIVER)"},
    {static_cast<int32_t>(0x88780082), "(DSERR_ALREADYINITIALIZED)"},
    {static_cast<int32_t>(0x88780096), "(DSERR_BUFFERLOST)"},
    {static_cast<int32_t>(0x887800A0), "(DSERR_OTHERAPPHASPRIO)"},
};

}  // namespace

// ---- busy flag ----------------------------------------------------------------------------

void LockSoundBusy() {
    // Test and set happen inside the section, so two threads cannot both find the flag clear. A
    // thread that locks twice waits forever on itself.
    for (;;) {
        gBusySection.enter();
        if (!gBusy.load()) {
            gBusy = true;
            gBusySection.leave();
            return;
        }
        // The holder needs the section to clear the flag, so it is left before the sleep.
        gBusySection.leave();
        // A spin with a short real sleep: the holder is another thread's short fill.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void UnlockSoundBusy() {
    qxp::CriticalSectionLock lock(gBusySection);
    gBusy = false;
}

// A section occupied by another thread counts as busy too. When exchange returns true the flag was
// already held and nothing has changed, so the caller must not call ReleaseBusy.
bool SoundManager::TryTakeBusy() {
    if (!gBusySection.tryEnter()) return false;
    const bool wasBusy = gBusy.exchange(true);
    gBusySection.leave();
    return !wasBusy;
}

void SoundManager::ReleaseBusy() { UnlockSoundBusy(); }

// ---- start-up and shutdown ----------------------------------------------------------------

void SoundManager::startup() {
    QXReport::print("SoundManager::CSoundManager(): begin.\n");
    if (g.started) return;
    SampleSource source = g.source;
    g = SoundState{};
    g.source = source;
    g.started = true;
    g.enabled = Options().sound != 0;
    g.volume = std::clamp<int>(Options().soundVol, 0, 255);
    SoundNameTable::BuildIndex();
    RunningManagers::Mark("SoundManager");
}

void SoundManager::shutdown() {
    if (!g.started) return;
    // The slots release their buffers in their destructors, so they go before the device is
    // closed.
    for (auto& s : g.slots) s.reset();
    if (g.primary) qxp::CloseSoundDevice();
    SoundNameTable::FreeIndex();
    SampleSource source = g.source;
    g = SoundState{};
    g.source = source;
    RunningManagers::Unmark("SoundManager");
}

bool SoundManager::isStarted() { return g.started; }

void SoundManager::InitDirectSound() {
    if (!g.started || g.primary) return;
    std::string why;
    if (!qxp::OpenSoundDevice(nullptr, kPrimaryRate, &why)) {
        QXReport::message("SoundManager::InitDirectSound: no sound device (%s); sound and music stay silent.\n",
                          why.c_str());
        return;
    }
    g.primary = true;
    for (auto& s : g.slots) s = std::make_unique<CStreamBuf>();
    if (g.enabled) {
        ApplyVolumeToSlots();
        if (!qxp::PlaySoundOutput()) ShowDirectSoundError("Failed to start playing primary buffer", kGenericError, "");
    }
}

bool SoundManager::IsDeviceOpen() { return g.primary; }

// ---- playing --------------------------------------------------------------------------------

int32_t SoundManager::VolumeFor(SoundLevel level, float scale) {
    // -2500 x (1 - (1 + 0.0004 x level) x scale), written as (level + 2500) x scale - 2500 so
    // that a scale of 1 gives the level back exactly instead of one step off by rounding.
    const double v = (static_cast<double>(level) + 2500.0) * static_cast<double>(scale) - 2500.0;
    // Level -1000 at scale 0.5 gives 1500 x 0.5 - 2500 = -1750; at scale 0 each level gives -2500.
    return std::clamp(static_cast<int32_t>(v), qxp::kSoundVolumeMin, 0);
}

int SoundManager::PlaySound(int soundId, int pan, int level, int loop, int jitterPercent, int allowDuplicate) {
    // Remapping comes first, so the range check and the search for a duplicate see the id that
    // will be played.
    if (soundId >= 0 && soundId <= 0xFFFF) soundId = GetAudioWorld().RemapSoundId(static_cast<uint16_t>(soundId));
    if (!g.enabled || soundId < 0 || soundId >= kSoundIdCount || !g.primary) return -1;
    // The slot found goes on as it is: the new pan, level, loop and jitter are not applied to it.
    if (!allowDuplicate) {
        for (int i = 0; i < kSlotCount; ++i)
            if (CStreamBuf* s = SlotAt(i); s && s->soundId == static_cast<uint32_t>(soundId)) return i;
    }
    int chosen = -1;
    for (int i = 0; i < kSlotCount && chosen < 0; ++i)
        if (CStreamBuf* s = SlotAt(i); s && s->IsFree()) chosen = i;
    if (chosen < 0) {
        // The quietest slot other than the ambient loop's; of equals the later one.
        int32_t quietest = 1;
        // The start value 1 lies above full volume, so the first candidate is taken. Volumes are
        // compared after scaling: at effects volume 0 eight usable slots tie, and slot 7 is
        // chosen, or 6 if the ambient loop is in 7. A loop fading out is not spared.
        for (int i = 0; i < kSlotCount; ++i) {
            CStreamBuf* s = SlotAt(i);
            if (!s || i == g.current.slot) continue;
            const int32_t v = s->buffer->GetVolume();
            if (v <= quietest) {
                quietest = v;
                chosen = i;
            }
        }
    }
    if (chosen < 0) return -1;
    int32_t length = 0;
    // Checked before the loop records below give up their slot, so a missing sample leaves them as
    // they were.
    if (!FetchSample(soundId, &length) || length <= CStreamBuf::kHeaderBytes) return -1;

    uint32_t frequency = 0;
    if (jitterPercent > 0) {
        // With r = 10 the shift is 10 x 0.01 x 22048 = 2204.8, cut to 2204; a random bit then
        // picks 24252 or 19844.
        const int r = RandomInt(jitterPercent);
        const int d = static_cast<int>(static_cast<float>(r) * 0.01f * static_cast<float>(kPrimaryRate));
        frequency = (RandomValue() & 1) ? kPrimaryRate + d : kPrimaryRate - d;
    }
    // A loop whose slot is taken lets go of it. Otherwise Update would fade the new sound as if it
    // were the loop.
    if (chosen == g.fading.slot) g.fading.slot = -1;
    if (chosen == g.current.slot) g.current.slot = -1;
    if (!g.slots[chosen]->Play(soundId, pan, level, loop != 0, frequency, Scale())) return -1;
    return chosen;
}

int SoundManager::PlaySoundAt(int soundId, const SoundPosition& position, float levelFactor, int loop,
                              int jitterPercent, int allowDuplicate) {
    AudioWorld& world = GetAudioWorld();
    int32_t px = 0, py = 0;
    if (AudioPlayer player; world.Player(&player)) {
        px = player.x;
        py = player.y;
    }
    // The level drops linearly up to a distance of 18: a distance of 9 with factor 1 gives 0.5 x
    // -2500 = -1250. Without a player, distance counts from (0, 0).
    const int32_t d = world.MapDistance(position.x, position.y, static_cast<int16_t>(px), static_cast<int16_t>(py));
    const float a = std::min(static_cast<float>(d) * (1.0f / 18.0f), 1.0f);
    const int level = static_cast<int>(a * levelFactor * -2500.0f);
    // Equal offsets along x and y cancel out and leave the sound in the middle. Offsets of x +9
    // and y -9 give 18 x 0.5 / 18 = 0.5, a pan of 1250.
    float t = static_cast<float>((position.x - px) - (position.y - py)) * 0.5f * (1.0f / 18.0f);
    t = std::clamp(t, -1.0f, 1.0f);
    int pan = static_cast<int>(t * 2500.0f);
    if (Options().reverseSpeakers) pan = -pan;
    return PlaySound(soundId, pan, level, loop, jitterPercent, allowDuplicate);
}

void SoundManager::PlaySoundIfEnabled(int soundId, int pan, int level) {
    if (g.enabled) PlaySound(soundId, pan, level, 0, 0, 0);
}

void SoundManager::SetAmbientLoop(int soundId) {
    const uint16_t id = static_cast<uint16_t>(soundId);
    if (id == g.current.id) return;
    // Going back to the loop still fading out swaps the records with their levels, so both fades
    // turn round where they stand and neither sample restarts.
    if (id == g.fading.id && id != 0xFFFF && id != 0 && g.fading.slot >= 0) {
        std::swap(g.current, g.fading);
        return;
    }
    // A loop still fading out when a third one starts would otherwise loop on untracked at
    // the level it had reached: it stops here.
    if (g.fading.slot >= 0) FreeSlot(g.fading.slot);
    // The old loop keeps its slot and level while Update takes it down: from -2200 to -2500 takes
    // 300 / 20 = 15 calls.
    g.fading = g.current;
    g.current = LoopState{id, -1, kQuietest};
    if (id == 0 || id == 0xFFFF) return;
    // PlaySound sets g.fading.slot to -1 when it takes that slot, so the index is saved first. If
    // the new loop landed there, the old one is gone and its record is cleared.
    const int fadingSlot = g.fading.slot;
    const int slot = PlaySound(id, 0, kQuietest, 1, 0, 0);
    g.current.slot = slot;
    if (slot >= 0 && slot == fadingSlot) g.fading = LoopState{0, -1, kFadingEnded};
}

// ---- settings --------------------------------------------------------------------------------

void SoundManager::SetEnabled(bool on) {
    g.enabled = on;
    if (on) {
        if (g.primary) {
            ApplyVolumeToSlots();
            if (!qxp::PlaySoundOutput())
                ShowDirectSoundError("Failed to start playing primary buffer", kGenericError, "");
        }
        if (g.current.id != 0 && g.current.id != 0xFFFF && g.current.slot < 0)
            g.current.slot = PlaySound(g.current.id, 0, g.current.level, 1, 0, 0);
        return;
    }
    if (g.fading.slot >= 0) FreeSlot(g.fading.slot);
    g.fading = LoopState{0, -1, kFadingEnded};
    g.current.level = kQuietest;
    if (!g.primary) return;
    // Stopping keeps each slot's sound and read position; once sound is on again, Refill sets the
    // buffers going from Update.
    for (int i = 0; i < kSlotCount; ++i)
        if (CStreamBuf* s = SlotAt(i)) s->buffer->Stop();
    if (!qxp::StopSoundOutput()) ShowDirectSoundError("Failed to stop playing primary buffer", kGenericError, "");
}

bool SoundManager::IsEnabled() { return g.enabled; }

void SoundManager::SetVolume(int volume) {
    g.volume = std::clamp(volume, 0, 255);
    // Each slot's volume comes from its own level, never from the volume it already has
    // (which carries the old scale).
    if (g.primary) ApplyVolumeToSlots();
}

int SoundManager::GetVolume() { return g.volume; }

// ---- update ----------------------------------------------------------------------------------

void SoundManager::Update() {
    if (!g.enabled || !g.primary) return;
    for (int i = 0; i < kSlotCount; ++i)
        if (CStreamBuf* s = SlotAt(i)) s->Refill();
    if (CStreamBuf* s = SlotAt(g.fading.slot)) {
        // The step is per call, so the length of a fade depends on how often Update runs.
        g.fading.level -= kFadeStep;
        if (g.fading.level > kQuietest) {
            s->SetLevel(g.fading.level);
        } else {
            FreeSlot(g.fading.slot);
            g.fading = LoopState{0, -1, kFadingEnded};
        }
    }
    if (CStreamBuf* s = SlotAt(g.current.slot)) {
        g.current.level = std::min(g.current.level + kFadeStep, kAmbientCeiling);
        s->SetLevel(g.current.level);
    }
}

// ---- errors and reads -----------------------------------------------------------------------

void SoundManager::ShowDirectSoundError(const char* text, int32_t code, const char* extra) {
    const char* name = "";
    for (const CodeName& c : kCodeNames)
        if (c.code == code) name = c.name;
    char message[2048];
    std::snprintf(message, sizeof message, "%s %s %s", text ? text : "", name, extra ? extra : "");
    QXReport::message("SoundManager: %s\n", message);
    qxp::ShowMessageBox(message, "DirectSound Error", qxp::MessageBoxIcon::None);
}

const CStreamBuf* SoundManager::Slot(int index) { return SlotAt(index); }
SoundManager::LoopState SoundManager::CurrentAmbient() { return g.current; }
SoundManager::LoopState SoundManager::FadingAmbient() { return g.fading; }

void SoundManager::SetSampleSource(SampleSource source) { g.source = source; }

const uint8_t* SoundManager::FetchSample(int soundId, int32_t* length) {
    // Returns without writing the length, so callers set it to 0 beforehand.
    if (soundId < 0 || soundId >= kSoundIdCount) return nullptr;
    return g.source ? g.source(soundId, length) : CacheSample(soundId, length);
}

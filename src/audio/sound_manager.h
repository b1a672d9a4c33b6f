// SoundManager: the short sound effects of the world and the windows, streamed from the sound
// data file into eight streaming buffers of the sound device that run all the time, plus one
// looping ambient background sound that fades in and out. A module of static functions over
// state kept in one place, started by WinMain like every other manager.
//
// Levels (`SoundLevel`) run from -2500 (quietest) to 0 (full); a slot's buffer volume follows
// from its level and the effects volume (VolumeFor).
#pragma once
#include <cstdint>

#include "audio/stream_buf.h"

using SoundLevel = int32_t;

// A tile position as the positional sounds take it.
struct SoundPosition {
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
};

class SoundManager {
public:
    static constexpr int kSlotCount = 8;
    static constexpr int kSoundIdCount = 1237;  // ids 0..1236
    static constexpr SoundLevel kQuietest = -2500;
    static constexpr SoundLevel kAmbientCeiling = -2200;
    static constexpr int32_t kFadeStep = 20;
    static constexpr SoundLevel kFadingEnded = -10000;

    // The start-up: settings from the options, the ambient state and slots cleared, the name
    // index built. Opens no device.
    static void startup();
    // Releases the slots and the device.
    static void shutdown();
    static bool isStarted();

    // Opens the sound device once the main window exists. Without a device the client runs
    // silent: one diagnostic line, every play returns -1.
    static void InitDirectSound();
    static bool IsDeviceOpen();

    // Plays a sound: the slot 0..7 used, or -1. Pan -2500 (left) .. +2500 (right); loop
    // non-zero repeats it; jitter shifts the frequency by up to that many percent less one;
    // allowDuplicate 0 returns the slot of the same sound still playing instead.
    static int PlaySound(int soundId, int pan, int level, int loop, int jitterPercent, int allowDuplicate);
    // The same with level and pan from the position's distance and direction from the player.
    static int PlaySoundAt(int soundId, const SoundPosition& position, float levelFactor, int loop, int jitterPercent,
                           int allowDuplicate);
    static void PlaySoundIfEnabled(int soundId, int pan, int level);
    // Makes the id the ambient loop (0 or 0xFFFF: none): the old one fades out, the new one in.
    static void SetAmbientLoop(int soundId);

    static void SetEnabled(bool on);
    static bool IsEnabled();
    // The effects volume 0..255.
    static void SetVolume(int volume);
    static int GetVolume();

    // Refills every slot and steps the ambient fades.
    static void Update();

    // The buffer volume (hundredths of a decibel) of a level at a volume scale (effects
    // volume / 255): never quieter than -2500.
    static int32_t VolumeFor(SoundLevel level, float scale);
    // The message box "DirectSound Error" with the text, the code's name and the extra text.
    static void ShowDirectSoundError(const char* text, int32_t code, const char* extra);

    // The mouse timer's try at the busy flag: takes it when it is clear, else returns false
    // at once (it never waits).
    static bool TryTakeBusy();
    static void ReleaseBusy();

    // ---- what the slots and the ambient loop hold (tests, diagnostics) ----
    static const CStreamBuf* Slot(int index);
    struct LoopState {
        uint16_t id = 0;
        int slot = -1;
        SoundLevel level = 0;
    };
    static LoopState CurrentAmbient();
    static LoopState FadingAmbient();

    // Where samples come from: by default the sound data file through the data cache. A test
    // may put another source in (null restores the default).
    using SampleSource = const uint8_t* (*)(int soundId, int32_t* length);
    static void SetSampleSource(SampleSource source);
    static const uint8_t* FetchSample(int soundId, int32_t* length);
};

// The sound busy flag, shared by the buffer fills, the music manager's song changes and the
// 25 ms mouse timer. Lock waits (a 1 ms sleep between tries), so a holder must never block.
void LockSoundBusy();
void UnlockSoundBusy();

// The names of the 1237 sound ids in id order. Sound ids are used directly everywhere; the name
// index is built at start-up all the same.
namespace SoundNameTable {
const char* Name(int soundId);  // null outside 0..1236
// The names as a list ended by a null entry.
const char* const* List();
void BuildIndex();
void FreeIndex();
bool IndexBuilt();
// The id of a name, -1 when unknown (through the index; -1 before it is built).
int Find(const char* name);
}  // namespace SoundNameTable

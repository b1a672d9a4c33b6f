// The sound device: a software mixer that one audio callback pulls, with streaming buffers
// shaped like the ones the sound code expects (a ring of 16-bit samples that plays round and
// round, locked in one or two pieces for writing, with play and write cursors, a status,
// volume in hundredths of a decibel, pan and a playback frequency, resampled to the mix rate).
//
// Backends, chosen by name: "sdl" (an SDL audio device pulls the mix on its own thread),
// "manual" (nothing pulls; a test advances the mix with StepSoundDevice and reads it) and
// "null" (no device: opening fails, the client stays silent). The mixer itself is plain code.
//
// Threads: the buffers are used from the main thread; the mix runs on the audio thread. Every
// operation takes the device lock, and a buffer stays locked for writing from Lock to Unlock,
// so the mix never reads a half-written piece.
#pragma once
#include <cstdint>
#include <string>

namespace qxp {

// Status bits of a streaming buffer.
inline constexpr uint32_t kSoundStatusPlaying = 0x1;
inline constexpr uint32_t kSoundStatusLost = 0x2;
inline constexpr uint32_t kSoundStatusLooping = 0x4;

// Volume: hundredths of a decibel, kSoundVolumeMin (silent) to 0 (full).
inline constexpr int32_t kSoundVolumeMin = -10000;
// Pan: -10000 (left only) .. 0 (both) .. +10000 (right only); the far side is attenuated by
// that many hundredths of a decibel.
inline constexpr int32_t kSoundPanLimit = 10000;
// Playback frequency limits; 0 means the buffer's own rate.
inline constexpr uint32_t kSoundFrequencyMin = 100;
inline constexpr uint32_t kSoundFrequencyMax = 200000;

class SoundBuffer;

// Adds `frames` stereo frames (left, right interleaved, full scale 1.0) into `mix`. Runs on
// the audio thread under the device lock.
using MixSourceFn = void (*)(void* user, float* mix, uint32_t frames);

// Opens the device: "sdl", "manual" or "null"; nullptr or "" takes $QX_AUDIO, and "sdl" when
// that is unset. False (with the reason in `why`) when no device results. Mixes stereo at
// `mixRate` samples per second. Opening again closes the old device first.
bool OpenSoundDevice(const char* backendName = nullptr, uint32_t mixRate = 22048, std::string* why = nullptr);
// Releases every buffer and source and closes the device. Safe when not open.
void CloseSoundDevice();
bool SoundDeviceOpen();
// "sdl", "manual" or "" when closed.
const char* SoundDeviceBackendName();
uint32_t SoundDeviceMixRate();

// The output stage (the primary buffer of the sound code): nothing is heard and nothing
// advances while it is stopped. Stopped when the device opens.
bool PlaySoundOutput();
bool StopSoundOutput();
bool SoundOutputPlaying();

// A streaming buffer of `bytes` bytes (a multiple of the block size) holding 16-bit samples
// of 1 or 2 channels at `rate`. Null when the device is closed or the format is refused. The
// device owns it; ReleaseSoundBuffer frees it (CloseSoundDevice frees the rest).
SoundBuffer* CreateSoundBuffer(int channels, uint32_t rate, uint32_t bytes);
void ReleaseSoundBuffer(SoundBuffer* buffer);

// Music synthesis and other generated sound: a source the mix pulls after the buffers.
// Returns an id (0 when the device is closed).
int AddMixSource(MixSourceFn fn, void* user);
void RemoveMixSource(int id);

// Holds the device lock for a scope (a mix source's owner changes its state under it).
class SoundDeviceLock {
public:
    SoundDeviceLock();
    ~SoundDeviceLock();
    SoundDeviceLock(const SoundDeviceLock&) = delete;
    SoundDeviceLock& operator=(const SoundDeviceLock&) = delete;
};

// How far the write cursor runs ahead of the play cursor, in frames: past what the next pull
// of the mix may take at once (the SDL callback takes a whole period), so a write there is
// never overtaken before it is done.
uint32_t SoundWriteLeadFrames();
inline constexpr uint32_t kManualWriteLeadFrames = 256;

// Manual mode: mixes the next `frames` stereo frames and writes them (left, right) to `out`
// when it is not null. Returns the frames mixed (0 unless the manual backend is open).
uint32_t StepSoundDevice(int16_t* out, uint32_t frames);

// Mixes into `out` whatever backend runs (the SDL callback's body; public for tests).
void MixSoundDevice(int16_t* out, uint32_t frames);

class SoundBuffer {
public:
    // Locks `bytes` bytes from `offset` for writing: the first piece runs to the end of the
    // ring at most, the second (null, 0 when none) from its start. False for an offset or
    // length outside the ring, or a buffer already locked. Holds the device lock until Unlock.
    bool Lock(uint32_t offset, uint32_t bytes, uint8_t** first, uint32_t* firstBytes, uint8_t** second,
              uint32_t* secondBytes);
    void Unlock();
    // The byte offsets the mix reads next (play) and from which it is safe to write (write).
    bool GetCurrentPosition(uint32_t* play, uint32_t* write) const;
    uint32_t GetStatus() const;
    // Starts playing; a looping buffer plays round and round, another stops at its end.
    bool Play(bool looping);
    bool Stop();
    bool SetVolume(int32_t hundredthsDb);
    int32_t GetVolume() const;
    bool SetPan(int32_t pan);
    int32_t GetPan() const;
    // 0: the buffer's own rate; else kSoundFrequencyMin..kSoundFrequencyMax.
    bool SetFrequency(uint32_t hz);
    uint32_t GetFrequency() const;
    // Our buffers are never lost; kept for the callers' recovery path.
    bool Restore();

    uint32_t size() const { return size_; }
    int channels() const { return channels_; }
    uint32_t rate() const { return rate_; }

private:
    friend struct SoundDeviceAccess;
    SoundBuffer(int channels, uint32_t rate, uint32_t bytes);
    // Adds this buffer's next frames to the mix (device lock held).
    void MixInto(float* mix, uint32_t frames, uint32_t mixRate);

    int channels_ = 1;
    uint32_t rate_ = 22048;
    uint32_t size_ = 0;
    uint32_t frameCount_ = 0;
    uint8_t* ring_ = nullptr;
    // Play position in frames, 32.32 fixed point.
    uint64_t position_ = 0;
    bool playing_ = false;
    bool looping_ = false;
    bool locked_ = false;
    int32_t volume_ = 0;
    int32_t pan_ = 0;
    uint32_t frequency_ = 0;
};

}  // namespace qxp

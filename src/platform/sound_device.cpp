/*
 * Mixes ring buffers and generator callbacks into 16-bit stereo, pulled by the SDL callback or
 * stepped by hand. One Device object holds the backend, the buffers, the sources and the output
 * switch, and its recursive mutex also guards the buffers' play state. A caller opens the device,
 * creates buffers or adds sources, fills a ring between Lock and Unlock, then starts both the
 * buffer and the output stage. MixSoundDevice sums into a float scratch area, with MixInto
 * advancing each playing buffer's position, and clamps the sum to samples. Closing frees every
 * buffer, so pointers from an earlier opening must not be used.
 */
#include "platform/sound_device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/debug_output.h"

namespace qxp {

// The SDL backend (sdl/sdl_audio.cpp).
// Opens the SDL device; `periodFrames` is what its callback pulls at once.
bool OpenSdlAudio(uint32_t mixRate, uint32_t* periodFrames, std::string* why);
void CloseSdlAudio();

// The one door to the private parts of SoundBuffer: as its friend, this struct lets the free
// functions construct, mix and free buffers without making those steps public. Callers hold the
// device lock.
struct SoundDeviceAccess {
    static SoundBuffer* Make(int channels, uint32_t rate, uint32_t bytes) {
        return new SoundBuffer(channels, rate, bytes);
    }
    static void Mix(SoundBuffer& b, float* mix, uint32_t frames, uint32_t rate) { b.MixInto(mix, frames, rate); }
    static bool Playing(const SoundBuffer& b) { return b.playing_; }
    // SoundBuffer has no destructor that frees the ring, so the ring must go first, while the
    // pointer to it can still be read.
    static void Free(SoundBuffer* b) {
        delete[] b->ring_;
        delete b;
    }
};

namespace {

enum class Backend { None, Sdl, Manual };

// `user` is handed back to `fn` unchanged and is not owned here; it must stay valid until the
// source is removed or the device closes.
struct Source {
    int id;
    MixSourceFn fn;
    void* user;
};

// All state shared between the main thread and the audio thread. The mutex is recursive because a
// thread that holds it through SoundBuffer::Lock or SoundDeviceLock may still call the other
// functions here, which take it again.
struct Device {
    std::recursive_mutex mutex;
    Backend backend = Backend::None;
    uint32_t mixRate = 22048;
    bool outputPlaying = false;
    std::vector<SoundBuffer*> buffers;
    std::vector<Source> sources;
    // Starts at 1, as 0 is AddMixSource's failure value, and is not reset on closing, so an id
    // kept from an earlier opening does not match a newer source.
    int nextSourceId = 1;
    uint32_t writeLead = kManualWriteLeadFrames;
    // Grows to the largest mix asked for and is then reused, so the audio thread does not allocate
    // for every period.
    std::vector<float> scratch;
};

Device& Dev() {
    static Device d;
    return d;
}

// Hundredths of a decibel as a linear gain; the floor is silence.
float Gain(int32_t hundredthsDb) {
    if (hundredthsDb <= kSoundVolumeMin) return 0.0f;
    if (hundredthsDb >= 0) return 1.0f;
    // Amplitude falls by a factor of ten for every 20 dB, which is 2000 units: -2000 gives 0.1 and
    // -602 gives about 0.5.
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// The caller holds the device lock. The output stage is switched off too, so a newly opened device
// stays silent until PlaySoundOutput.
void ReleaseAll(Device& d) {
    for (SoundBuffer* b : d.buffers) SoundDeviceAccess::Free(b);
    d.buffers.clear();
    d.sources.clear();
    d.outputPlaying = false;
}

}  // namespace

SoundDeviceLock::SoundDeviceLock() { Dev().mutex.lock(); }
SoundDeviceLock::~SoundDeviceLock() { Dev().mutex.unlock(); }

// The old device is closed before the name is looked at, so a failed call, "null" or an unknown
// name also leaves the device closed and the earlier buffers freed.
bool OpenSoundDevice(const char* backendName, uint32_t mixRate, std::string* why) {
    CloseSoundDevice();
    std::string name = backendName ? backendName : "";
    if (name.empty()) {
        const char* env = std::getenv("QX_AUDIO");
        name = env && *env ? env : "sdl";
    }
    // A rate out of range is replaced, not refused. The lower bound also keeps the divisor in
    // MixInto from being zero.
    if (mixRate < 8000 || mixRate > 96000) mixRate = 22048;
    Device& d = Dev();
    {
        std::lock_guard<std::recursive_mutex> lock(d.mutex);
        d.mixRate = mixRate;
    }
    if (name == "null") {
        if (why) *why = "the null audio backend plays nothing";
        return false;
    }
    if (name == "manual") {
        std::lock_guard<std::recursive_mutex> lock(d.mutex);
        d.backend = Backend::Manual;
        return true;
    }
    if (name == "sdl") {
        // The callback may run as soon as the device opens: the backend is set first.
        {
            // The lock is held only for the assignment and not across OpenSdlAudio, since a
            // callback that starts early needs it. Such a callback yields silence, because the
            // output stage is still stopped.
            std::lock_guard<std::recursive_mutex> lock(d.mutex);
            d.backend = Backend::Sdl;
        }
        uint32_t period = 0;
        if (OpenSdlAudio(mixRate, &period, why)) {
            // The lead covers one whole pull plus the manual margin: a period of 2048 frames gives
            // 2304, and the clamp keeps the result between 1280 and 4352.
            std::lock_guard<std::recursive_mutex> lock(d.mutex);
            // Well under half a stream ring, whatever period the driver chose.
            d.writeLead = kManualWriteLeadFrames + std::clamp<uint32_t>(period, 1024, 4096);
            return true;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(d.mutex);
            d.backend = Backend::None;
        }
        // The one line a user without a sound card sees (the sound library's own error
        // printing is silenced); once, however often the device is asked for.
        static bool told = false;
        if (!told) {
            told = true;
            DebugOutput("QX: no audio device found; the game runs without sound.\n");
        }
        return false;
    }
    if (why) *why = "unknown audio backend '" + name.substr(0, 32) + "'";
    return false;
}

// Buffers and sources are freed only after CloseSdlAudio has returned, when the callback can no
// longer reach them. With no device open this just resets the state.
void CloseSoundDevice() {
    Device& d = Dev();
    Backend backend;
    {
        std::lock_guard<std::recursive_mutex> lock(d.mutex);
        backend = d.backend;
    }
    // Closing the SDL device waits for its callback, which takes the device lock.
    if (backend == Backend::Sdl) CloseSdlAudio();
    std::lock_guard<std::recursive_mutex> lock(d.mutex);
    d.backend = Backend::None;
    d.writeLead = kManualWriteLeadFrames;
    ReleaseAll(d);
}

uint32_t SoundWriteLeadFrames() {
    std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
    return Dev().writeLead;
}

bool SoundDeviceOpen() {
    std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
    return Dev().backend != Backend::None;
}

const char* SoundDeviceBackendName() {
    std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
    switch (Dev().backend) {
    case Backend::Sdl: return "sdl";
    case Backend::Manual: return "manual";
    case Backend::None: break;
    }
    return "";
}

uint32_t SoundDeviceMixRate() {
    std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
    return Dev().mixRate;
}

bool PlaySoundOutput() {
    std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
    if (Dev().backend == Backend::None) return false;
    Dev().outputPlaying = true;
    return true;
}

// Freezes the mix without touching the buffers: they keep their positions and still report that
// they are playing, and go on from there after PlaySoundOutput.
bool StopSoundOutput() {
    std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
    if (Dev().backend == Backend::None) return false;
    Dev().outputPlaying = false;
    return true;
}

bool SoundOutputPlaying() {
    std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
    return Dev().outputPlaying;
}

// The ring must hold at least twice the write lead, so that the write cursor stays within half a
// ring of the play cursor. With the manual lead of 256 frames a stereo buffer needs 4 * 2 * 256 =
// 2048 bytes. The size must also be whole frames and at most 16 MiB.
SoundBuffer* CreateSoundBuffer(int channels, uint32_t rate, uint32_t bytes) {
    if (channels != 1 && channels != 2) return nullptr;
    if (rate < kSoundFrequencyMin || rate > kSoundFrequencyMax) return nullptr;
    const uint32_t block = static_cast<uint32_t>(channels) * 2;
    Device& d = Dev();
    std::lock_guard<std::recursive_mutex> lock(d.mutex);
    // A bound on one buffer keeps a bad request from taking all memory.
    if (bytes < block * 2 * d.writeLead || bytes > (16u << 20) || bytes % block) return nullptr;
    if (d.backend == Backend::None) return nullptr;
    SoundBuffer* b = SoundDeviceAccess::Make(channels, rate, bytes);
    d.buffers.push_back(b);
    return b;
}

void ReleaseSoundBuffer(SoundBuffer* buffer) {
    if (!buffer) return;
    Device& d = Dev();
    std::lock_guard<std::recursive_mutex> lock(d.mutex);
    // The pointer is only compared until it is found in the list, so null or a buffer no longer
    // listed is ignored instead of being freed twice.
    auto it = std::find(d.buffers.begin(), d.buffers.end(), buffer);
    if (it == d.buffers.end()) return;
    d.buffers.erase(it);
    SoundDeviceAccess::Free(buffer);
}

int AddMixSource(MixSourceFn fn, void* user) {
    Device& d = Dev();
    std::lock_guard<std::recursive_mutex> lock(d.mutex);
    if (d.backend == Backend::None || !fn) return 0;
    const int id = d.nextSourceId++;
    d.sources.push_back({id, fn, user});
    return id;
}

// Waits for a mix running on another thread, so once this returns the source is not called again
// and its `user` data may go. An unknown id does nothing.
void RemoveMixSource(int id) {
    Device& d = Dev();
    std::lock_guard<std::recursive_mutex> lock(d.mutex);
    std::erase_if(d.sources, [id](const Source& s) { return s.id == id; });
}

// With a null `out` the mix still runs and the positions still advance; only the conversion to
// samples is skipped.
void MixSoundDevice(int16_t* out, uint32_t frames) {
    Device& d = Dev();
    std::lock_guard<std::recursive_mutex> lock(d.mutex);
    // Nothing to mix is the usual state between sounds: the period is silence, made without
    // the float mix and its conversion (the audio thread wakes for every period).
    const bool anything =
        d.outputPlaying &&
        (!d.sources.empty() || std::any_of(d.buffers.begin(), d.buffers.end(),
                                           [](const SoundBuffer* b) { return SoundDeviceAccess::Playing(*b); }));
    if (!anything) {
        if (out) std::memset(out, 0, size_t{frames} * 2 * sizeof(int16_t));
        return;
    }
    if (d.scratch.size() < size_t{frames} * 2) d.scratch.resize(size_t{frames} * 2);
    float* mix = d.scratch.data();
    std::fill(mix, mix + size_t{frames} * 2, 0.0f);
    if (d.outputPlaying) {
        for (SoundBuffer* b : d.buffers) SoundDeviceAccess::Mix(*b, mix, frames, d.mixRate);
        // Sources run with the device lock held and add to what the buffers left in `mix`. A
        // source must not add or remove sources from here, as that would change the vector during
        // the walk.
        for (const Source& s : d.sources) s.fn(s.user, mix, frames);
    }
    if (!out) return;
    for (size_t i = 0; i < size_t{frames} * 2; ++i) {
        // Sums beyond full scale are clipped instead of wrapping round: 1.0 becomes 32767 and -1.0
        // becomes -32768.
        const float v = std::clamp(mix[i] * 32768.0f, -32768.0f, 32767.0f);
        out[i] = static_cast<int16_t>(std::lrint(v));
    }
}

// With another backend, or none, this returns 0 and leaves `out` untouched. In manual mode it
// returns `frames` even when the output stage is stopped and the result is silence.
uint32_t StepSoundDevice(int16_t* out, uint32_t frames) {
    {
        std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
        if (Dev().backend != Backend::Manual) return 0;
    }
    MixSoundDevice(out, frames);
    return frames;
}

// ---- SoundBuffer ----------------------------------------------------------------------

SoundBuffer::SoundBuffer(int channels, uint32_t rate, uint32_t bytes)
    : channels_(channels),
      rate_(rate),
      size_(bytes),
      frameCount_(bytes / (static_cast<uint32_t>(channels) * 2)),
      ring_(new uint8_t[bytes]()) {}

// On success the device mutex stays locked after the return, which holds up the mix, so the caller
// should write quickly and must call Unlock on the same thread.
bool SoundBuffer::Lock(uint32_t offset, uint32_t bytes, uint8_t** first, uint32_t* firstBytes, uint8_t** second,
                       uint32_t* secondBytes) {
    if (!first || !firstBytes) return false;
    if (offset >= size_ || bytes == 0 || bytes > size_) return false;
    Dev().mutex.lock();
    // The recursive mutex lets the same thread in a second time, so this flag is what refuses a
    // nested lock; only the extra level just taken is given back.
    if (locked_) {
        Dev().mutex.unlock();
        return false;
    }
    locked_ = true;
    // The request is split where the ring ends: 200 bytes from offset 900 in a ring of 1024 give a
    // first piece of 124 and a second of 76 at the start.
    const uint32_t toEnd = size_ - offset;
    *first = ring_ + offset;
    *firstBytes = std::min(bytes, toEnd);
    const uint32_t rest = bytes - *firstBytes;
    if (second) *second = rest ? ring_ : nullptr;
    if (secondBytes) *secondBytes = rest;
    return true;
}

// Does nothing unless Lock succeeded, so the mutex is not released without having been taken.
void SoundBuffer::Unlock() {
    if (!locked_) return;
    locked_ = false;
    Dev().mutex.unlock();
}

bool SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
    std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
    const uint32_t block = static_cast<uint32_t>(channels_) * 2;
    const uint32_t frame = static_cast<uint32_t>(position_ >> 32) % frameCount_;
    if (play) *play = frame * block;
    // The lead wraps with the ring: in a stereo ring of 1000 frames with play at frame 900 and a
    // lead of 256, write is frame 156, byte 624. A stopped buffer has no lead, so both cursors
    // agree.
    if (write) *write = ((frame + (playing_ ? Dev().writeLead : 0)) % frameCount_) * block;
    return true;
}

uint32_t SoundBuffer::GetStatus() const {
    std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
    uint32_t s = 0;
    if (playing_) s |= kSoundStatusPlaying;
    if (playing_ && looping_) s |= kSoundStatusLooping;
    return s;
}

// The position is left alone, so a buffer that was stopped resumes where it was; one that ran to
// its end starts from the beginning.
bool SoundBuffer::Play(bool looping) {
    std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
    playing_ = true;
    looping_ = looping;
    return true;
}

bool SoundBuffer::Stop() {
    std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
    playing_ = false;
    return true;
}

bool SoundBuffer::SetVolume(int32_t hundredthsDb) {
    if (hundredthsDb < kSoundVolumeMin || hundredthsDb > 0) return false;
    std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
    volume_ = hundredthsDb;
    return true;
}

int32_t SoundBuffer::GetVolume() const {
    std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
    return volume_;
}

bool SoundBuffer::SetPan(int32_t pan) {
    if (pan < -kSoundPanLimit || pan > kSoundPanLimit) return false;
    std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
    pan_ = pan;
    return true;
}

int32_t SoundBuffer::GetPan() const {
    std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
    return pan_;
}

bool SoundBuffer::SetFrequency(uint32_t hz) {
    if (hz != 0 && (hz < kSoundFrequencyMin || hz > kSoundFrequencyMax)) return false;
    std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
    frequency_ = hz;
    return true;
}

// Gives the rate in effect, so after SetFrequency(0) it returns the buffer's own rate, not 0.
uint32_t SoundBuffer::GetFrequency() const {
    std::lock_guard<std::recursive_mutex> lock(Dev().mutex);
    return frequency_ ? frequency_ : rate_;
}

bool SoundBuffer::Restore() { return true; }

void SoundBuffer::MixInto(float* mix, uint32_t frames, uint32_t mixRate) {
    if (!playing_ || frameCount_ == 0) return;
    const float gain = Gain(volume_);
    // Pan only weakens the far side: +2000 leaves the right at full gain and scales the left by
    // 0.1, and at either limit the far side is silent.
    const float left = gain * (pan_ > 0 ? Gain(-pan_) : 1.0f);
    const float right = gain * (pan_ < 0 ? Gain(pan_) : 1.0f);
    const uint32_t rate = frequency_ ? frequency_ : rate_;
    // Frames of the ring per frame of the mix, 32.32 fixed point: nearest-sample resampling.
    const uint64_t step = (uint64_t{rate} << 32) / mixRate;
    const uint64_t ringLength = uint64_t{frameCount_} << 32;
    const auto* samples = reinterpret_cast<const int16_t*>(ring_);
    constexpr float kScale = 1.0f / 32768.0f;
    for (uint32_t i = 0; i < frames; ++i) {
        const uint32_t frame = static_cast<uint32_t>(position_ >> 32);
        float l, r;
        if (channels_ == 1) {
            int16_t s;
            std::memcpy(&s, samples + frame, sizeof s);
            l = r = s * kScale;
        } else {
            int16_t s[2];
            std::memcpy(s, samples + size_t{frame} * 2, sizeof s);
            l = s[0] * kScale;
            r = s[1] * kScale;
        }
        mix[2 * i] += l * left;
        mix[2 * i + 1] += r * right;
        position_ += step;
        // One subtraction is enough: a step is at most 200000 / 8000 = 25 frames, while
        // CreateSoundBuffer makes rings of 512 frames or more. The fraction is kept, so looping
        // does not drift.
        if (position_ >= ringLength) {
            if (!looping_) {
                position_ = 0;
                playing_ = false;
                return;
            }
            position_ -= ringLength;
        }
    }
}

}  // namespace qxp

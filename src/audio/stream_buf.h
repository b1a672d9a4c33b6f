// CStreamBuf: one sound slot. A streaming buffer of 65536 bytes (mono 16-bit at 22048 Hz)
// that plays round and round; its two halves of 32768 bytes are refilled from the sample in
// turn, the half behind the play cursor each time, and hold silence once the sample ends.
#pragma once
#include <cstdint>

#include "platform/sound_device.h"

class CStreamBuf {
public:
    static constexpr uint32_t kBytes = 65536;
    static constexpr uint32_t kHalf = kBytes / 2;
    static constexpr uint32_t kRate = 22048;
    static constexpr uint32_t kFree = 0xFFFF;
    static constexpr int32_t kHeaderBytes = 40;

    // Creates the buffer, clears it and starts it playing looped; `ok()` is false when the
    // device refused it (the slot is then skipped everywhere).
    CStreamBuf();
    ~CStreamBuf();
    CStreamBuf(const CStreamBuf&) = delete;
    CStreamBuf& operator=(const CStreamBuf&) = delete;

    bool ok() const { return buffer != nullptr; }
    bool IsFree() const { return soundId == kFree; }

    // Starts the sample of `id` in this slot. False (the slot left free, a message box shown
    // for a refused pan, volume or frequency) when it does not start.
    bool Play(int id, int pan, int level, bool looping, uint32_t frequency, float scale);
    // Refills the half the play cursor left, when it is due; frees the slot once both halves
    // hold silence.
    void Refill();
    // Silence in the whole ring and the slot free (the buffer keeps running).
    void Free();
    // Sets the slot's level and its buffer volume from it.
    bool SetLevel(int level);

    qxp::SoundBuffer* buffer = nullptr;
    bool nextHalfIsFirst = true;
    uint32_t readPosition = 0;
    uint32_t dataEnd = 0;
    bool loop = false;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t soundId = kFree;
    bool firstHalfSilent = true;
    bool secondHalfSilent = true;
    float volumeScale = 1.0f;
    // The slot's own level: the volume is worked out from it whenever the scale changes.
    int32_t level = 0;

private:
    // Copies the next `bytes` of the sample (wrapping at the loop end) to `dst`, zeros after
    // the end of a sample that does not loop.
    void Fill(const uint8_t* data, uint8_t* dst, uint32_t bytes);
};

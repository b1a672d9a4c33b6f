/*
 * Streams one sample at a time into a ring that the device plays round and round. Play writes from
 * the write cursor to the end of a half, and each later Refill writes the half the play cursor has
 * left. A half lasts 16384 / 22048, about 0.74 seconds at the normal rate, so Refill has to come
 * more often than that or old data is heard again. Play and Refill take the busy flag themselves,
 * while Free expects its caller to hold it.
 */
#include "audio/stream_buf.h"

#include <algorithm>
#include <cstring>

#include "audio/sound_manager.h"
#include "core/qx_report.h"

namespace {

constexpr int32_t kGenericError = static_cast<int32_t>(0x80004005u);

}  // namespace

CStreamBuf::CStreamBuf() {
    QXReport::print("CStreamBuf::CStreamBuf(): begin.\n");
    buffer = qxp::CreateSoundBuffer(1, kRate, kBytes);
    if (!buffer) {
        SoundManager::ShowDirectSoundError("Failed to create sound buffer", kGenericError, "");
        return;
    }
    uint8_t *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (buffer->Lock(0, kBytes, &p1, &n1, &p2, &n2)) {
        // A lock of the whole ring from offset 0 does not wrap, so the first part covers it.
        std::memset(p1, 0, n1);
        buffer->Unlock();
    }
    buffer->Play(true);
}

CStreamBuf::~CStreamBuf() {
    if (buffer) qxp::ReleaseSoundBuffer(buffer);
    buffer = nullptr;
}

void CStreamBuf::Fill(const uint8_t* data, uint8_t* dst, uint32_t bytes) {
    while (bytes > 0) {
        // With a loop of 1000 bytes and 2500 wanted, this copies 1000, 1000 and 500 and leaves
        // readPosition at 500 for the next call. An empty loop must not get in here: n would stay
        // 0 and the outer loop would never end.
        if (loop && loopEnd > loopStart) {
            if (readPosition >= loopEnd) readPosition = loopStart;
            const uint32_t n = std::min(loopEnd - readPosition, bytes);
            std::memcpy(dst, data + readPosition, n);
            readPosition += n;
            dst += n;
            bytes -= n;
            continue;
        }
        const uint32_t left = readPosition < dataEnd ? dataEnd - readPosition : 0;
        const uint32_t n = std::min(left, bytes);
        if (n) std::memcpy(dst, data + readPosition, n);
        readPosition += n;
        std::memset(dst + n, 0, bytes - n);
        return;
    }
}

bool CStreamBuf::SetLevel(int newLevel) {
    level = newLevel;
    return buffer && buffer->SetVolume(SoundManager::VolumeFor(level, volumeScale));
}

bool CStreamBuf::Play(int id, int pan, int newLevel, bool looping, uint32_t frequency, float scale) {
    // kFree is refused as an id because a slot holding it would read as free.
    if (!buffer || id < 0 || static_cast<uint32_t>(id) == kFree) return false;
    int32_t length = 0;
    const uint8_t* record = SoundManager::FetchSample(id, &length);
    if (!record || length <= kHeaderBytes) return false;
    const uint8_t* data = record + kHeaderBytes;

    LockSoundBusy();
    soundId = static_cast<uint32_t>(id);
    if (buffer->GetStatus() & qxp::kSoundStatusLost) buffer->Restore();
    loopStart = 0;
    // Whole 16-bit samples only: an odd last byte is dropped.
    dataEnd = loopEnd = static_cast<uint32_t>(length - kHeaderBytes) & ~1u;
    loop = looping;
    readPosition = 0;
    volumeScale = scale;
    const char* failure = nullptr;
    if (!buffer->SetPan(pan))
        failure = "DirectSound SetPan failed.";
    else if (!SetLevel(newLevel))
        failure = "DirectSound SetVolume failed.";
    else if (!buffer->SetFrequency(frequency))
        failure = "DirectSound SetFrequency failed.";
    if (failure) {
        // The slot already carries the new sound but no data: it is freed, not left to play
        // whatever the ring held.
        Free();
        // The flag is released before the message box, which waits for the user while other
        // threads may want the flag.
        UnlockSoundBusy();
        SoundManager::ShowDirectSoundError(failure, kGenericError, "");
        return false;
    }

    // Fill from the write cursor to the end of the half ahead of the play cursor. The half the
    // play cursor is in is refilled once it has been played, so the sample runs on without a
    // gap: filling round to the play cursor would be overwritten by that refill.
    uint32_t play = 0, write = 0;
    buffer->GetCurrentPosition(&play, &write);
    const bool inFirstHalf = play < kHalf;
    // With play at 10000 and write at 12000, the end is 65536 and 53536 bytes are filled. With
    // play at 40000 and write at 42000, the end is 32768 past the wrap: 32768 + 65536 - 42000 =
    // 56304 bytes, split into 23536 up to the ring's end and 32768 from its start.
    const uint32_t end = inFirstHalf ? kBytes : kHalf;
    const uint32_t bytes = end > write ? end - write : end + kBytes - write;
    uint8_t *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (buffer->Lock(write % kBytes, bytes, &p1, &n1, &p2, &n2)) {
        Fill(data, p1, n1);
        if (p2) Fill(data, p2, n2);
        buffer->Unlock();
    }
    // The half being played now is the first one Refill has to renew.
    nextHalfIsFirst = inFirstHalf;
    firstHalfSilent = false;
    secondHalfSilent = false;
    if (!(buffer->GetStatus() & qxp::kSoundStatusPlaying)) buffer->Play(true);
    UnlockSoundBusy();
    return true;
}

void CStreamBuf::Refill() {
    if (!buffer || IsFree()) return;
    int32_t length = 0;
    // The cache may have moved the record since the last fill.
    const uint8_t* record = SoundManager::FetchSample(static_cast<int>(soundId), &length);
    if (!record || length <= kHeaderBytes) return;
    const uint8_t* data = record + kHeaderBytes;
    // The record may have changed under the same id: never read past what it holds now.
    const uint32_t available = static_cast<uint32_t>(length - kHeaderBytes) & ~1u;
    dataEnd = std::min(dataEnd, available);
    loopEnd = std::min(loopEnd, available);
    readPosition = std::min(readPosition, dataEnd);

    LockSoundBusy();
    if (!(buffer->GetStatus() & qxp::kSoundStatusPlaying)) buffer->Play(true);
    uint32_t play = 0;
    buffer->GetCurrentPosition(&play, nullptr);
    bool due = false;
    uint32_t offset = 0;
    // A half is due only once the play cursor is in the other one, so calls in between write
    // nothing.
    if (play >= kHalf && nextHalfIsFirst) {
        due = true;
        offset = 0;
    } else if (play < kHalf && !nextHalfIsFirst) {
        due = true;
        offset = kHalf;
    }
    if (due) {
        uint8_t *p1 = nullptr, *p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        if (buffer->Lock(offset, kHalf, &p1, &n1, &p2, &n2)) {
            // A half that takes the sample's tail and then zeros does not count as silent. Two
            // further halves of pure silence are needed before the slot is freed, so the tail is
            // heard to its end.
            bool& silent = nextHalfIsFirst ? firstHalfSilent : secondHalfSilent;
            if (!loop && readPosition >= dataEnd) {
                std::memset(p1, 0, n1);
                silent = true;
            } else {
                Fill(data, p1, n1);
                silent = false;
            }
            buffer->Unlock();
            // The turn passes on only after a successful lock; a failed one is tried again at the
            // next call.
            nextHalfIsFirst = !nextHalfIsFirst;
        }
    }
    if (firstHalfSilent && secondHalfSilent) {
        loop = false;
        soundId = kFree;
        buffer->SetFrequency(0);
    }
    UnlockSoundBusy();
}

void CStreamBuf::Free() {
    // The caller holds the busy flag, so taking it here would wait forever.
    if (!buffer) return;
    uint8_t *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (buffer->Lock(0, kBytes, &p1, &n1, &p2, &n2)) {
        std::memset(p1, 0, n1);
        buffer->Unlock();
    }
    firstHalfSilent = secondHalfSilent = true;
    soundId = kFree;
    loop = false;
    readPosition = dataEnd = loopStart = loopEnd = 0;
    nextHalfIsFirst = true;
    buffer->SetFrequency(0);
}

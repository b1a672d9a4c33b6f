// DigitalMusicPlayer: the music as MP3 files when "MUSIC\DIGITAL\CONFIG.TXT" assigns files to
// song numbers. Each playing file is a DigitalMusicTrack: a decoder over the memory-mapped
// file that feeds a stereo streaming buffer of its own, pumped every 15 ms on the player's
// thread. A new song fades in over two seconds while the one it replaces fades out.
//
// Threads: PlaySong, StopAll, IsPlaying and SetVolume run on the main thread; the pump runs
// on the player's thread. Both sides take the player's critical section around the track
// set, and never the sound busy flag.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/mpeg_audio.h"
#include "platform/mmap.h"

namespace qxp {
class SoundBuffer;
}

// An input the player decodes from.
class DecoderInputStream {
public:
    enum Option { kLoop = 0 };

    virtual ~DecoderInputStream() = default;
    virtual bool Open(const char* path) = 0;
    // Writes up to `count` bytes of 16-bit stereo PCM; the bytes produced, 0 at the end.
    virtual int Read(uint8_t* destination, int count) = 0;
    virtual void Rewind() = 0;

    void SetOption(int option, int value) {
        if (option == kLoop) loop = value != 0;
    }

    int sampleRate = -1;
    bool loop = false;
};

// An MP3 file mapped into memory whole and decoded from its first frame on.
class MappedMp3Stream : public DecoderInputStream {
public:
    MappedMp3Stream() = default;
    ~MappedMp3Stream() override;

    // Maps the file and opens the decoder on the bytes from the first 0xFF on.
    bool Open(const char* path) override;
    // Stereo PCM: a one-channel file's samples go to both channels.
    int Read(uint8_t* destination, int count) override;
    void Rewind() override;

    const MpegAudioDecoder& decoder() const { return decoder_; }
    // Where the first frame begins in the file, and the bytes from there to the end.
    int64_t firstFrameOffset() const { return firstFrame_; }
    int64_t frameBytes() const { return frameBytes_; }

private:
    qxp::MappedFile file_;
    MpegAudioDecoder decoder_;
    int64_t frameBytes_ = 0;
    int64_t firstFrame_ = 0;
    std::vector<uint8_t> mono_;
};

struct DigitalMusicTrack {
    enum State { kSteady = 0, kFadeIn = 1, kFadeOut = 2 };
    static constexpr uint32_t kBufferBytes = 131072;

    std::atomic<int> state{kFadeIn};
    // Where the next decoded bytes go; -1 until the first pump.
    int64_t writePosition = -1;
    qxp::SoundBuffer* buffer = nullptr;
    // When the fade began; unset until the first pump of a fade-in.
    uint32_t fadeStart = 0;
    bool fadeStarted = false;
    std::unique_ptr<DecoderInputStream> stream;
    // The steady volume in hundredths of a decibel.
    std::atomic<int> level{-2500};
    // The volume last given to the buffer.
    int appliedVolume = 0;

    // Splits the entry, opens the file under the music folder and sets the buffer up.
    bool Open(const std::string& entry);
};

class DigitalMusicPlayer {
public:
    // Entries by song number, in file order.
    using SongTable = std::map<int, std::vector<std::string>>;

    // How the tracks are pumped: by the player's own thread, by the caller (tests call Pump),
    // or not at all (as when the thread cannot start; every song then plays as MIDI).
    enum class PumpMode { Thread, Manual, Unavailable };

    // Creates the player on the open sound device, reads the configuration and starts the
    // thread. Nothing when already started.
    static void Start();
    // Quit: stops the thread (joined before anything is freed) and frees every track.
    static void Shutdown();
    static bool IsStarted();
    // Picked before Start (tests); Thread by default.
    static void SetPumpMode(PumpMode mode);

    // Starts a track for the song: true when one started; false when the number has no entry,
    // the entry fails, the server does not allow digital music for it, or nothing would pump.
    static bool PlaySong(int song);
    // Every track fades out; the current one is forgotten.
    static void StopAll();
    // True while a track is not fading out.
    static bool IsPlaying();
    // The player volume 0..255: the level of every track not fading out, and of tracks made
    // later.
    static void SetVolume(int volume);

    // One pass of the thread: pumps every track (tests in manual mode).
    static void Pump();

    // Parses the text of the configuration into `table`, reporting skipped entries.
    static void ParseConfig(const char* text, size_t size, SongTable& table);
    static const SongTable& Songs();

    // What tests read: the number of live tracks and the current track's state, volume and
    // buffer (null without a current track).
    static int TrackCount();
    static const DigitalMusicTrack* CurrentTrack();
};

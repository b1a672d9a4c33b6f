#include "audio/digital_music_player.h"

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "audio/audio_world.h"
#include "core/file_manager.h"
#include "core/qx_report.h"
#include "core/random.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sound_device.h"
#include "platform/sync.h"

namespace {

constexpr const char* kMusicFolder = "MUSIC/DIGITAL/";
constexpr const char* kConfigName = "MUSIC/DIGITAL/CONFIG.TXT";
constexpr uint32_t kPumpMillis = 15;
constexpr uint32_t kFadeHalfMillis = 1000;  // two seconds in half milliseconds
// The server's feature bit that allows digital music for songs other than 0.
constexpr uint32_t kDigitalMusicFeature = 0x8;
constexpr int kBufferRate = 44100;

int LevelFor(int volume) { return (volume * 2500 >> 8) - 2500; }

struct Player {
    bool started = false;
    DigitalMusicPlayer::PumpMode mode = DigitalMusicPlayer::PumpMode::Thread;
    bool pumping = false;  // a thread runs, or the caller pumps
    std::atomic<bool> running{false};
    std::thread thread;
    std::mutex wakeMutex;
    std::condition_variable wake;
    bool trackAdded = false;  // under wakeMutex: wakes a thread that sleeps without tracks
    qxp::CriticalSection section;
    DigitalMusicTrack* current = nullptr;
    std::atomic<int> volume{0};
    std::set<DigitalMusicTrack*> tracks;
    DigitalMusicPlayer::SongTable songs;
    // Decoded bytes on their way into a buffer: decoding runs outside the device lock, so
    // the mix never waits for the decoder.
    std::vector<uint8_t> scratch = std::vector<uint8_t>(DigitalMusicTrack::kBufferBytes);

    // A process that ends without the music manager's shutdown still stops the thread
    // rather than abandoning it running.
    ~Player() {
        {
            std::lock_guard<std::mutex> lock(wakeMutex);
            running = false;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }
};

Player& P() {
    static Player player;
    return player;
}

void FreeTrack(DigitalMusicTrack* t) {
    if (!t) return;
    if (t->buffer) {
        t->buffer->Stop();
        qxp::ReleaseSoundBuffer(t->buffer);
        t->buffer = nullptr;
    }
    t->stream.reset();
    delete t;
}

// Fills `bytes` bytes of the scratch buffer from the stream; false when the file ended (and
// does not loop). `filled` is how much was produced.
bool Decode(DigitalMusicTrack& t, uint8_t* dst, int bytes, int& filled) {
    filled = 0;
    bool rewound = false;
    while (filled < bytes) {
        const int n = t.stream->Read(dst + filled, bytes - filled);
        if (n > 0) {
            filled += n;
            rewound = false;
            continue;
        }
        // A looping file starts over; one that yields nothing even right after a rewind
        // ends, or the pump would spin on it.
        if (!t.stream->loop || rewound) return false;
        t.stream->Rewind();
        rewound = true;
    }
    return true;
}

// Copies `bytes` decoded bytes into the ring at `offset` (wrapping at its end).
void CopyIn(DigitalMusicTrack& t, uint32_t offset, const uint8_t* src, uint32_t bytes) {
    if (bytes == 0) return;
    uint8_t* first = nullptr;
    uint8_t* second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    if (!t.buffer->Lock(offset, bytes, &first, &firstBytes, &second, &secondBytes)) return;
    std::memcpy(first, src, firstBytes);
    if (second && secondBytes) std::memcpy(second, src + firstBytes, secondBytes);
    t.buffer->Unlock();
}

// One pump of a track (under the player's section): false when the track is to be removed.
bool PumpTrack(DigitalMusicTrack& t) {
    Player& p = P();
    uint32_t play = 0, write = 0;
    t.buffer->GetCurrentPosition(&play, &write);
    if (t.writePosition < 0) t.writePosition = write;
    const uint32_t size = DigitalMusicTrack::kBufferBytes;
    auto position = static_cast<uint32_t>(t.writePosition);
    // The ring holds decoded sound up to the play cursor: fill from the write position round
    // to it.
    const uint32_t missing = position == play ? 0 : (play + size - position) % size;
    if (missing > 0) {
        int filled = 0;
        const bool more = Decode(t, p.scratch.data(), static_cast<int>(missing), filled);
        // Whole sample frames only: a short last read leaves the rest of the ring as it was.
        const uint32_t usable = static_cast<uint32_t>(filled) & ~3u;
        CopyIn(t, position, p.scratch.data(), usable);
        if (!more) return false;  // the file ended: whatever was still unplayed goes with it
        t.writePosition = (position + usable) % size;
    }

    const uint32_t now = qxp::TickCount();
    int level = t.level.load();
    switch (t.state.load()) {
    case DigitalMusicTrack::kFadeOut: {
        const uint32_t h = qxp::TickElapsed(now, t.fadeStart) >> 1;
        if (h > kFadeHalfMillis) return false;
        level -= 10 * static_cast<int>(h);
        break;
    }
    case DigitalMusicTrack::kFadeIn: {
        if (!t.fadeStarted) {
            t.fadeStart = now;
            t.fadeStarted = true;
        }
        const uint32_t h = qxp::TickElapsed(now, t.fadeStart) >> 1;
        if (h > kFadeHalfMillis) {
            int expected = DigitalMusicTrack::kFadeIn;
            t.state.compare_exchange_strong(expected, DigitalMusicTrack::kSteady);
        } else {
            level = level - 1000 + static_cast<int>(h);
        }
        break;
    }
    default: break;
    }
    if (level < qxp::kSoundVolumeMin) level = qxp::kSoundVolumeMin;
    t.buffer->SetVolume(level);
    t.appliedVolume = level;
    return true;
}

void PumpAll() {
    Player& p = P();
    qxp::CriticalSectionLock lock(p.section);
    for (auto it = p.tracks.begin(); it != p.tracks.end();) {
        DigitalMusicTrack* t = *it;
        if (PumpTrack(*t)) {
            ++it;
            continue;
        }
        it = p.tracks.erase(it);
        if (p.current == t) p.current = nullptr;
        FreeTrack(t);
    }
}

void ThreadMain() {
    Player& p = P();
    while (p.running.load()) {
        PumpAll();
        bool idle = false;
        {
            qxp::CriticalSectionLock tracks(p.section);
            idle = p.tracks.empty();
        }
        std::unique_lock<std::mutex> lock(p.wakeMutex);
        // With nothing to refill the thread sleeps until a track starts, instead of waking
        // every few milliseconds for nothing.
        if (idle)
            p.wake.wait(lock, [&p] { return !p.running.load() || p.trackAdded; });
        else
            p.wake.wait_for(lock, std::chrono::milliseconds(kPumpMillis), [&p] { return !p.running.load(); });
        p.trackAdded = false;
    }
}

void ReadConfig() {
    Player& p = P();
    const char* hd = FileManager::getHDPath();
    std::string path;
    if (!hd || !qxp::ResolveCaseBlind(qxp::JoinPath(hd, kConfigName), path)) return;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    std::string text;
    char chunk[4096];
    size_t n = 0;
    // A configuration is a few lines; a file past a megabyte is not one.
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() < (1u << 20)) text.append(chunk, n);
    std::fclose(f);
    DigitalMusicPlayer::ParseConfig(text.data(), text.size(), p.songs);
}

// The run time's integer conversion: blanks, a sign, leading digits; 0 without digits.
int ToInt(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    long long v = 0;
    while (*s >= '0' && *s <= '9') {
        v = v * 10 + (*s++ - '0');
        if (v > INT_MAX) v = INT_MAX;  // saturates instead of overflowing
    }
    return static_cast<int>(negative ? -v : v);
}

DigitalMusicTrack* StartTrack(const std::string& entry, bool isSongZero) {
    Player& p = P();
    if (!isSongZero && !GetAudioWorld().HasFeature(kDigitalMusicFeature)) return nullptr;
    auto* t = new DigitalMusicTrack;
    t->buffer = qxp::CreateSoundBuffer(2, kBufferRate, DigitalMusicTrack::kBufferBytes);
    if (!t->buffer) {
        delete t;
        return nullptr;
    }
    uint8_t* first = nullptr;
    uint8_t* second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    if (t->buffer->Lock(0, DigitalMusicTrack::kBufferBytes, &first, &firstBytes, &second, &secondBytes)) {
        std::memset(first, 0, firstBytes);
        if (second) std::memset(second, 0, secondBytes);
        t->buffer->Unlock();
    }
    t->buffer->Play(true);
    t->level = LevelFor(p.volume.load());
    t->state = DigitalMusicTrack::kFadeIn;
    t->fadeStarted = false;
    if (!t->Open(entry)) {
        FreeTrack(t);
        return nullptr;
    }
    qxp::CriticalSectionLock lock(p.section);
    if (p.current) {
        p.current->fadeStart = qxp::TickCount();
        p.current->fadeStarted = true;
        p.current->state = DigitalMusicTrack::kFadeOut;
    }
    p.current = t;
    p.tracks.insert(t);
    {
        std::lock_guard<std::mutex> wakeLock(p.wakeMutex);
        p.trackAdded = true;
    }
    p.wake.notify_all();
    return t;
}

}  // namespace

// ---- MappedMp3Stream ----

MappedMp3Stream::~MappedMp3Stream() {
    decoder_.Close();
    file_.close();
}

bool MappedMp3Stream::Open(const char* path) {
    int error = 0;
    if (!path || !file_.openReadOnly(path, error)) return false;
    const size_t size = file_.size();
    if (size == 0 || size > static_cast<size_t>(INT_MAX)) {
        file_.close();
        return false;
    }
    const uint8_t* data = file_.data();
    size_t first = 0;
    while (first + 1 < size && data[first] != 0xFF) ++first;
    firstFrame_ = static_cast<int64_t>(first);
    frameBytes_ = static_cast<int64_t>(size - first);
    if (decoder_.Open(data + first, static_cast<int>(size - first)) != 0) {
        file_.close();
        return false;
    }
    sampleRate = decoder_.sampleRate();
    return true;
}

int MappedMp3Stream::Read(uint8_t* destination, int count) {
    if (decoder_.channels() != 1) return decoder_.Read(destination, count);
    // One channel: each sample is written to both channels of a stereo frame.
    const int frames = count / 4;
    if (frames <= 0) return 0;
    mono_.resize(static_cast<size_t>(frames) * 2);
    const int got = decoder_.Read(mono_.data(), frames * 2) / 2;
    for (int i = 0; i < got; ++i) {
        const uint8_t lo = mono_[static_cast<size_t>(i) * 2], hi = mono_[static_cast<size_t>(i) * 2 + 1];
        uint8_t* d = destination + static_cast<size_t>(i) * 4;
        d[0] = lo;
        d[1] = hi;
        d[2] = lo;
        d[3] = hi;
    }
    return got * 4;
}

void MappedMp3Stream::Rewind() { decoder_.Rewind(); }

// ---- DigitalMusicTrack ----

bool DigitalMusicTrack::Open(const std::string& entry) {
    const size_t comma = entry.find(',');
    std::string name = entry.substr(0, comma);
    const std::string option = comma == std::string::npos ? std::string() : entry.substr(comma + 1);
    // The extension rule looks at the file name only, so a dot in the install folder's path
    // changes nothing.
    if (name.find('.') == std::string::npos) name += ".mp3";
    const size_t dot = name.rfind('.');
    const std::string ext = name.substr(dot + 1);
    if (ext.size() != 3 || (ext[0] | 0x20) != 'm' || (ext[1] | 0x20) != 'p' || ext[2] != '3') return false;
    const char* hd = FileManager::getHDPath();
    if (!hd) return false;
    std::string path;
    if (!qxp::ResolveCaseBlind(qxp::JoinPath(hd, std::string(kMusicFolder) + name), path)) return false;
    auto input = std::make_unique<MappedMp3Stream>();
    if (!input->Open(path.c_str())) return false;
    buffer->SetFrequency(static_cast<uint32_t>(input->sampleRate));
    buffer->SetVolume(state.load() == kFadeIn ? qxp::kSoundVolumeMin : level.load());
    if (option == "loop" || option == "lop") input->SetOption(DecoderInputStream::kLoop, 1);
    stream = std::move(input);
    return true;
}

// ---- DigitalMusicPlayer ----

void DigitalMusicPlayer::ParseConfig(const char* text, size_t size, SongTable& table) {
    size_t pos = 0;
    char line[512];
    while (pos < size) {
        // A line of at most 511 bytes; a longer one goes on as the next line.
        size_t n = 0;
        while (pos < size && n < sizeof line - 1) {
            const char c = text[pos++];
            line[n++] = c;
            if (c == '\n') break;
        }
        line[n] = '\0';
        // Text stops at a zero byte, as it does for the run time's string functions.
        n = std::strlen(line);
        while (n > 0 && static_cast<signed char>(line[n - 1]) <= 32) line[--n] = '\0';
        if (n == 0 || line[0] == '#') continue;

        std::vector<std::string> tokens;
        size_t i = 0;
        while (i < n) {
            while (i < n && line[i] == ' ') ++i;
            const size_t start = i;
            while (i < n && line[i] != ' ') ++i;
            if (i > start) tokens.emplace_back(line + start, i - start);
        }
        if (tokens.empty()) continue;
        const int song = ToInt(tokens[0].c_str());
        for (size_t k = 1; k < tokens.size(); ++k) {
            const std::string& entry = tokens[k];
            const std::string name = entry.substr(0, entry.find(','));
            // The files live in the music folder itself: a name that reaches elsewhere is not
            // one of them.
            if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
                name.find("..") != std::string::npos || name.find(':') != std::string::npos) {
                QXReport::message(
                    "DigitalMusicPlayer: skipped entry '%s' of song %d: not a file of the music folder.\n",
                    entry.c_str(), song);
                continue;
            }
            table[song].push_back(entry);
        }
    }
}

void DigitalMusicPlayer::SetPumpMode(PumpMode mode) { P().mode = mode; }

void DigitalMusicPlayer::Start() {
    Player& p = P();
    if (p.started) return;
    p.started = true;
    p.running = true;
    p.current = nullptr;
    p.volume = 0;
    p.tracks.clear();
    p.songs.clear();
    ReadConfig();
    p.pumping = false;
    if (p.mode == PumpMode::Manual) {
        p.pumping = true;
    } else if (p.mode == PumpMode::Thread) {
        try {
            p.thread = std::thread(ThreadMain);
            p.pumping = true;
        } catch (const std::system_error&) {
            QXReport::message("DigitalMusicPlayer: the player thread did not start; songs play as MIDI.\n");
        }
    }
}

void DigitalMusicPlayer::Shutdown() {
    Player& p = P();
    if (!p.started) return;
    {
        std::lock_guard<std::mutex> lock(p.wakeMutex);
        p.running = false;
    }
    p.wake.notify_all();
    // The thread is joined before anything it uses is freed.
    if (p.thread.joinable()) p.thread.join();
    {
        qxp::CriticalSectionLock lock(p.section);
        for (DigitalMusicTrack* t : p.tracks) FreeTrack(t);
        p.tracks.clear();
        p.current = nullptr;
        p.songs.clear();
    }
    p.pumping = false;
    p.started = false;
    p.mode = PumpMode::Thread;
}

bool DigitalMusicPlayer::IsStarted() { return P().started; }

bool DigitalMusicPlayer::PlaySong(int song) {
    Player& p = P();
    if (!p.started || !p.pumping) return false;
    const auto it = p.songs.find(song);
    if (it == p.songs.end() || it->second.empty()) return false;
    const std::string entry = it->second[static_cast<size_t>(RandomValue()) % it->second.size()];
    return StartTrack(entry, song == 0) != nullptr;
}

void DigitalMusicPlayer::StopAll() {
    Player& p = P();
    if (!p.started) return;
    qxp::CriticalSectionLock lock(p.section);
    const uint32_t now = qxp::TickCount();
    for (DigitalMusicTrack* t : p.tracks) {
        if (t->state.load() == DigitalMusicTrack::kFadeOut) continue;
        t->fadeStart = now;
        t->fadeStarted = true;
        t->state = DigitalMusicTrack::kFadeOut;
    }
    p.current = nullptr;
}

bool DigitalMusicPlayer::IsPlaying() {
    Player& p = P();
    if (!p.started) return false;
    qxp::CriticalSectionLock lock(p.section);
    for (const DigitalMusicTrack* t : p.tracks)
        if (t->state.load() != DigitalMusicTrack::kFadeOut) return true;
    return false;
}

void DigitalMusicPlayer::SetVolume(int volume) {
    Player& p = P();
    if (volume < 0) volume = 0;
    if (volume > 255) volume = 255;
    p.volume = volume;
    if (!p.started) return;
    qxp::CriticalSectionLock lock(p.section);
    // A track fading in rises to the new level too; one fading out keeps falling from its own.
    for (DigitalMusicTrack* t : p.tracks)
        if (t->state.load() != DigitalMusicTrack::kFadeOut) t->level = LevelFor(volume);
}

void DigitalMusicPlayer::Pump() {
    if (P().started) PumpAll();
}

const DigitalMusicPlayer::SongTable& DigitalMusicPlayer::Songs() { return P().songs; }

int DigitalMusicPlayer::TrackCount() {
    Player& p = P();
    qxp::CriticalSectionLock lock(p.section);
    return static_cast<int>(p.tracks.size());
}

const DigitalMusicTrack* DigitalMusicPlayer::CurrentTrack() {
    Player& p = P();
    qxp::CriticalSectionLock lock(p.section);
    return p.current;
}

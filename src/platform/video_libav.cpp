// The libav backend of the video layer. The file image is read from memory through our own
// I/O callbacks, so no protocol, path or network handler of the library is ever reached; the
// Matroska demuxer is the only one tried and FFV1 the only decoder opened. The sound track is
// 16-bit PCM, whose packets are the samples themselves.
#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libavutil/macros.h>
#include <libavutil/log.h>
#include <libavutil/dict.h>
}

#include "platform/address_checker.h"
#include "platform/clock.h"
#include "platform/library.h"
#include "platform/sound_device.h"
#include "platform/video.h"

namespace qxp {

namespace {

// The library is loaded when the first video opens and unloaded when the last one closes: it
// and what it pulls in hold some twenty megabytes of memory, and the client plays its videos
// only at the start. The functions are looked up by name in the libraries of the version the
// client was built against (the major version names the binary interface).
#define QX_LIBAV_FUNCTIONS(X)                 \
    X(avutil, av_dict_free)                   \
    X(avutil, av_dict_set)                    \
    X(avutil, av_frame_alloc)                 \
    X(avutil, av_frame_free)                  \
    X(avutil, av_frame_unref)                 \
    X(avutil, av_free)                        \
    X(avutil, av_freep)                       \
    X(avutil, av_log_set_level)               \
    X(avutil, av_malloc)                      \
    X(avcodec, av_packet_alloc)               \
    X(avcodec, av_packet_free)                \
    X(avcodec, av_packet_unref)               \
    X(avcodec, avcodec_alloc_context3)        \
    X(avcodec, avcodec_find_decoder)          \
    X(avcodec, avcodec_free_context)          \
    X(avcodec, avcodec_open2)                 \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_receive_frame)         \
    X(avcodec, avcodec_send_packet)           \
    X(avformat, av_find_input_format)         \
    X(avformat, av_read_frame)                \
    X(avformat, avformat_alloc_context)       \
    X(avformat, avformat_close_input)         \
    X(avformat, avformat_open_input)          \
    X(avformat, avio_alloc_context)           \
    X(avformat, avio_context_free)

struct LibavApi {
#define QX_LIBAV_POINTER(library, name) decltype(&::name) name = nullptr;  // NOLINT(bugprone-macro-parentheses)
    QX_LIBAV_FUNCTIONS(QX_LIBAV_POINTER)
#undef QX_LIBAV_POINTER
};

struct LibavLibraries {
    SharedLibrary avutil;
    SharedLibrary avcodec;
    SharedLibrary avformat;
    LibavApi api;
    int users = 0;
};

// Never destroyed: the libraries are not unloaded at exit, after which nothing may use them
// anyway (and the leak checker of a sanitized build still sees what they hold).
LibavLibraries& Libav() {
    static LibavLibraries* libraries = new LibavLibraries;
    return *libraries;
}

const LibavApi& Av() { return Libav().api; }

// Libraries the video library pulls in keep a few blocks from their start-up for as long
// as they are loaded; unloaded, nothing refers to them and the leak checker of a sanitized
// build reports them. Such a build keeps the libraries loaded once loaded.
constexpr bool kKeepLibavLoaded = kAddressChecked;

// Loads the libraries for one more user; false, with the reason in `why`, when they or one
// of the functions are missing (the client then goes on as if the video file were missing).
bool AcquireLibav(std::string* why) {
    LibavLibraries& l = Libav();
    // Libraries kept loaded with no user are taken up again as they are: opening them
    // afresh would first close the handles (unloading them) and then load them again.
    if (l.users > 0 || (kKeepLibavLoaded && l.avformat.isOpen())) {
        ++l.users;
        return true;
    }
    const struct {
        SharedLibrary* library;
        const char* name;
    } files[] = {
        {&l.avutil, "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR)},
        {&l.avcodec, "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)},
        {&l.avformat, "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)},
    };
    bool ok = true;
    for (const auto& f : files) {
        if (!f.library->open(f.name)) {
            if (why) *why = std::string("the video library cannot be loaded: ") + f.library->lastError();
            ok = false;
            break;
        }
    }
#define QX_LIBAV_LOOKUP(library, name)                                             \
    if (ok) {                                                                      \
        l.api.name = reinterpret_cast<decltype(&::name)>(l.library.symbol(#name)); \
        if (l.api.name == nullptr) {                                               \
            if (why) *why = "the video library has no " #name;                     \
            ok = false;                                                            \
        }                                                                          \
    }
    QX_LIBAV_FUNCTIONS(QX_LIBAV_LOOKUP)
#undef QX_LIBAV_LOOKUP
    if (!ok) {
        l.api = LibavApi{};
        l.avformat.close();
        l.avcodec.close();
        l.avutil.close();
        return false;
    }
    l.users = 1;
    return true;
}

void ReleaseLibav() {
    LibavLibraries& l = Libav();
    if (l.users <= 0 || --l.users > 0) return;
    if (kKeepLibavLoaded) return;
    l.api = LibavApi{};
    l.avformat.close();
    l.avcodec.close();
    l.avutil.close();
}

// One user of the libraries for as long as it lives.
class LibavUse {
public:
    LibavUse() = default;
    ~LibavUse() {
        if (held_) ReleaseLibav();
    }
    LibavUse(const LibavUse&) = delete;
    LibavUse& operator=(const LibavUse&) = delete;
    bool Acquire(std::string* why) {
        if (!held_) held_ = AcquireLibav(why);
        return held_;
    }

private:
    bool held_ = false;
};

constexpr int kIoBufferSize = 4096;

void Say(std::string* why, const std::string& text) {
    if (why) *why = text;
}

// A read cursor over the file image for the library's I/O callbacks.
struct MemoryFile {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

int ReadMemory(void* opaque, uint8_t* buffer, int bytes) {
    auto* f = static_cast<MemoryFile*>(opaque);
    if (bytes <= 0) return 0;
    const size_t left = f->size - f->position;
    if (left == 0) return AVERROR_EOF;
    const size_t n = std::min(left, size_t(bytes));
    std::memcpy(buffer, f->data + f->position, n);
    f->position += n;
    return int(n);
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(opaque);
    if (whence & AVSEEK_SIZE) return int64_t(f->size);
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = int64_t(f->position); break;
    case SEEK_END: base = int64_t(f->size); break;
    default: return -1;
    }
    if (offset > int64_t(f->size) || offset < -int64_t(f->size)) return -1;
    const int64_t to = base + offset;
    if (to < 0 || to > int64_t(f->size)) return -1;
    f->position = size_t(to);
    return to;
}

// One demuxer over the file image: the I/O context and the format context, freed together.
class Demuxer {
public:
    ~Demuxer() { Close(); }

    bool Open(const uint8_t* data, size_t size, std::string* why) {
        file_ = MemoryFile{data, size, 0};
        auto* buffer = static_cast<uint8_t*>(Av().av_malloc(kIoBufferSize));
        if (buffer == nullptr) {
            Say(why, "out of memory");
            return false;
        }
        io_ = Av().avio_alloc_context(buffer, kIoBufferSize, 0, &file_, &ReadMemory, nullptr, &SeekMemory);
        if (io_ == nullptr) {
            Av().av_free(buffer);
            Say(why, "out of memory");
            return false;
        }
        format_ = Av().avformat_alloc_context();
        if (format_ == nullptr) {
            Say(why, "out of memory");
            return false;
        }
        format_->pb = io_;
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        AVDictionary* options = nullptr;
        Av().av_dict_set(&options, "format_whitelist", "matroska,webm", 0);
        Av().av_dict_set(&options, "codec_whitelist", "ffv1,pcm_s16le", 0);
        Av().av_dict_set(&options, "protocol_whitelist", "", 0);
        const AVInputFormat* matroska = Av().av_find_input_format("matroska");
        if (matroska == nullptr) {
            Av().av_dict_free(&options);
            Say(why, "the library has no Matroska demuxer");
            return false;
        }
        const int result = Av().avformat_open_input(&format_, nullptr, matroska, &options);
        Av().av_dict_free(&options);
        if (result < 0) {
            format_ = nullptr;  // freed by the failed open
            Say(why, "not a video file of ours");
            return false;
        }
        return true;
    }

    void Close() {
        if (format_ != nullptr) Av().avformat_close_input(&format_);
        format_ = nullptr;
        if (io_ != nullptr) {
            Av().av_freep(&io_->buffer);
            Av().avio_context_free(&io_);
        }
    }

    AVFormatContext* format() const { return format_; }

private:
    MemoryFile file_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

// The sound of the playing video: samples waiting for the mix, pulled on the audio thread
// under the device lock and resampled to the mix rate by holding the nearest sample.
struct SoundQueue {
    std::deque<int16_t> samples;  // interleaved by channel
    int channels = 1;
    uint32_t rate = 22050;
    uint64_t phase = 0;  // 32.32 fixed-point position within the front sample frame

    static void Mix(void* user, float* mix, uint32_t frames) {
        auto* q = static_cast<SoundQueue*>(user);
        const uint32_t mixRate = SoundDeviceMixRate();
        if (mixRate == 0) return;
        const uint64_t step = (uint64_t(q->rate) << 32) / mixRate;
        for (uint32_t i = 0; i < frames; ++i) {
            if (q->samples.size() < size_t(q->channels)) return;
            const float left = q->samples[0] / 32768.0f;
            const float right = q->channels > 1 ? q->samples[1] / 32768.0f : left;
            mix[2 * i] += left;
            mix[2 * i + 1] += right;
            q->phase += step;
            while (q->phase >= (uint64_t(1) << 32) && q->samples.size() >= size_t(q->channels)) {
                q->phase -= uint64_t(1) << 32;
                for (int c = 0; c < q->channels; ++c) q->samples.pop_front();
            }
        }
    }
};

class LibavVideo final : public VideoStream {
public:
    ~LibavVideo() override {
        if (mixSource_ != 0) RemoveMixSource(mixSource_);
        Av().av_frame_free(&frame_);
        Av().av_packet_free(&packet_);
        Av().avcodec_free_context(&decoder_);
    }

    bool Open(const uint8_t* data, size_t size, VideoSound sound, std::string* why) {
        if (!libav_.Acquire(why)) return false;
        // The library's own messages would go to standard error for every bad file.
        Av().av_log_set_level(AV_LOG_QUIET);
        // The file image is kept: the demuxer reads from it while the video plays.
        image_.assign(data, data + size);
        if (!FindStreams(why) || !CountFrames(why)) return false;
        // The counting pass read the whole file; the playing pass starts afresh.
        if (!demuxer_.Open(image_.data(), image_.size(), why)) return false;
        if (!OpenDecoder(why)) return false;
        packet_ = Av().av_packet_alloc();
        frame_ = Av().av_frame_alloc();
        if (packet_ == nullptr || frame_ == nullptr) {
            Say(why, "out of memory");
            return false;
        }
        if (sound == VideoSound::OnSoundDevice && audioStream_ >= 0 && SoundDeviceOpen()) {
            queue_.channels = audioChannels_;
            queue_.rate = audioRate_;
            mixSource_ = AddMixSource(&SoundQueue::Mix, &queue_);
        }
        start_ = TickCount();
        return true;
    }

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    uint32_t FrameCount() const override { return frameCount_; }
    uint32_t FrameNumber() const override { return frameNumber_; }

    bool Wait() override {
        const uint64_t due = uint64_t(frameNumber_ - 1) * 1000u * uint64_t(rateDen_) / uint64_t(rateNum_);
        return uint64_t(TickElapsed(TickCount(), start_)) < due;
    }

    bool DecodeFrame() override {
        for (;;) {
            const int read = Av().av_read_frame(demuxer_.format(), packet_);
            if (read < 0) return Fail("the file ends before its last picture");
            const int index = packet_->stream_index;
            if (index == audioStream_) {
                QueueSound(packet_->data, packet_->size);
                Av().av_packet_unref(packet_);
                continue;
            }
            if (index != videoStream_) {
                Av().av_packet_unref(packet_);
                continue;
            }
            const int sent = Av().avcodec_send_packet(decoder_, packet_);
            Av().av_packet_unref(packet_);
            if (sent < 0) return Fail("a picture does not decode");
            const int received = Av().avcodec_receive_frame(decoder_, frame_);
            if (received < 0) return Fail("a picture does not decode");
            const bool ok = TakeFrame();
            Av().av_frame_unref(frame_);
            return ok;
        }
    }

    void CopyDoubled(uint16_t* destination, int32_t pitchBytes, int32_t height, int32_t x, int32_t y,
                     VideoPixelLayout layout) const override {
        if (!haveFrame_) return;
        CopyFrameDoubled(pixels_.data(), width_, height_, destination, pitchBytes, height, x, y, layout);
    }

    void NextFrame() override {
        if (frameNumber_ < frameCount_) ++frameNumber_;
    }

    const std::string& Error() const override { return error_; }

private:
    bool FindStreams(std::string* why) {
        Demuxer probe;
        if (!probe.Open(image_.data(), image_.size(), why)) return false;
        AVFormatContext* f = probe.format();
        for (unsigned i = 0; i < f->nb_streams; ++i) {
            const AVCodecParameters* p = f->streams[i]->codecpar;
            if (p->codec_type == AVMEDIA_TYPE_VIDEO && videoStream_ < 0) {
                if (p->codec_id != AV_CODEC_ID_FFV1) {
                    Say(why, "its pictures are not of our kind");
                    return false;
                }
                if (p->width <= 0 || p->height <= 0 || p->width > kVideoMaxSide || p->height > kVideoMaxSide) {
                    Say(why, "its picture size is out of range");
                    return false;
                }
                const AVRational rate = f->streams[i]->avg_frame_rate;
                if (rate.num <= 0 || rate.den <= 0 || rate.num > 120 * int64_t(rate.den) || rate.num < rate.den) {
                    Say(why, "its frame rate is out of range");
                    return false;
                }
                videoStream_ = int(i);
                width_ = p->width;
                height_ = p->height;
                rateNum_ = rate.num;
                rateDen_ = rate.den;
            } else if (p->codec_type == AVMEDIA_TYPE_AUDIO && audioStream_ < 0 &&
                       p->codec_id == AV_CODEC_ID_PCM_S16LE && p->ch_layout.nb_channels >= 1 &&
                       p->ch_layout.nb_channels <= 2 && p->sample_rate >= 8000 && p->sample_rate <= 48000) {
                audioStream_ = int(i);
                audioChannels_ = p->ch_layout.nb_channels;
                audioRate_ = uint32_t(p->sample_rate);
            }
        }
        if (videoStream_ < 0) {
            Say(why, "it holds no pictures");
            return false;
        }
        return true;
    }

    bool CountFrames(std::string* why) {
        Demuxer counter;
        if (!counter.Open(image_.data(), image_.size(), why)) return false;
        AVPacket* p = Av().av_packet_alloc();
        if (p == nullptr) {
            Say(why, "out of memory");
            return false;
        }
        uint32_t count = 0;
        uint32_t packets = 0;
        bool tooMany = false;
        while (Av().av_read_frame(counter.format(), p) >= 0) {
            if (p->stream_index == videoStream_ && ++count > kVideoMaxFrames) tooMany = true;
            if (++packets > kVideoMaxPackets) tooMany = true;
            Av().av_packet_unref(p);
            if (tooMany) break;
        }
        Av().av_packet_free(&p);
        if (tooMany) {
            Say(why, "it holds more pictures than a video may");
            return false;
        }
        if (count == 0) {
            Say(why, "it holds no pictures");
            return false;
        }
        frameCount_ = count;
        return true;
    }

    bool OpenDecoder(std::string* why) {
        const AVCodec* codec = Av().avcodec_find_decoder(AV_CODEC_ID_FFV1);
        if (codec == nullptr) {
            Say(why, "the library has no FFV1 decoder");
            return false;
        }
        decoder_ = Av().avcodec_alloc_context3(codec);
        if (decoder_ == nullptr ||
            Av().avcodec_parameters_to_context(decoder_, demuxer_.format()->streams[videoStream_]->codecpar) < 0) {
            Say(why, "the picture decoder cannot be set up");
            return false;
        }
        decoder_->thread_count = 1;
        AVDictionary* options = nullptr;
        Av().av_dict_set(&options, "codec_whitelist", "ffv1", 0);
        const int opened = Av().avcodec_open2(decoder_, codec, &options);
        Av().av_dict_free(&options);
        if (opened < 0) {
            Say(why, "the picture decoder refuses the file");
            return false;
        }
        return true;
    }

    // Keeps the decoded picture as 0x00RRGGBB pixels. Only the packed RGB layouts our files
    // use are taken, at the size the file announced.
    bool TakeFrame() {
        if (frame_->width != width_ || frame_->height != height_) return Fail("a picture has another size");
        if (frame_->format != AV_PIX_FMT_0RGB32 && frame_->format != AV_PIX_FMT_RGB32)
            return Fail("a picture is not in packed RGB");
        if (frame_->data[0] == nullptr || frame_->linesize[0] < width_ * 4) return Fail("a picture is malformed");
        pixels_.resize(size_t(width_) * size_t(height_));
        for (int32_t row = 0; row < height_; ++row) {
            const uint8_t* line = frame_->data[0] + size_t(row) * size_t(frame_->linesize[0]);
            uint32_t* out = pixels_.data() + size_t(row) * size_t(width_);
            for (int32_t column = 0; column < width_; ++column) {
                const uint8_t* px = line + size_t(column) * 4;
                // Both layouts are B, G, R, then the unused or alpha byte in memory.
                out[column] = uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
            }
        }
        haveFrame_ = true;
        return true;
    }

    void QueueSound(const uint8_t* data, int size) {
        if (mixSource_ == 0 || data == nullptr || size <= 0) return;
        const int frameBytes = 2 * audioChannels_;
        const int frames = size / frameBytes;
        SoundDeviceLock lock;
        for (int i = 0; i < frames * audioChannels_; ++i)
            queue_.samples.push_back(int16_t(uint16_t(data[2 * i]) | uint16_t(data[2 * i + 1]) << 8));
        // Nothing may pile up without end when the mix is not pulled: two seconds at most.
        const size_t cap = size_t(audioRate_) * size_t(audioChannels_) * 2;
        while (queue_.samples.size() > cap) queue_.samples.pop_front();
    }

    bool Fail(const char* why) {
        error_ = why;
        return false;
    }

    // Declared first, so the libraries stay loaded until every member holding their objects is gone.
    LibavUse libav_;
    std::vector<uint8_t> image_;
    Demuxer demuxer_;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int videoStream_ = -1;
    int audioStream_ = -1;
    int audioChannels_ = 1;
    uint32_t audioRate_ = 22050;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int rateNum_ = 1;
    int rateDen_ = 1;
    uint32_t frameCount_ = 0;
    uint32_t frameNumber_ = 1;
    uint32_t start_ = 0;
    std::vector<uint32_t> pixels_;
    bool haveFrame_ = false;
    SoundQueue queue_;
    int mixSource_ = 0;
    std::string error_;
};

}  // namespace

std::unique_ptr<VideoStream> OpenLibavVideo(const uint8_t* data, size_t size, VideoSound sound, std::string* why) {
    auto video = std::make_unique<LibavVideo>();
    if (!video->Open(data, size, sound, why)) return nullptr;
    return video;
}

}  // namespace qxp

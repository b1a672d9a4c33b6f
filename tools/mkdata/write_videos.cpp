/*
 * Paints short videos pixel by pixel and encodes them in memory as Matroska files, with FFV1
 * pictures and, if the recipe asks for it, 16-bit mono PCM sound. VideoFileBytes takes a recipe,
 * opens the encoders and feeds them frame by frame; their packets pass through the muxer into a
 * growing byte buffer. A failure at any step yields an empty vector, which WriteVideos reports as
 * an error. The install's three videos are looked up by name and cached for the process, so their
 * bytes are encoded at most once.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include "mkdata/idx_mul_writer.h"
#include "mkdata/video_writers.h"

namespace mkdata {

namespace {

// Also the audio time base, so sound timestamps count samples.
constexpr int kSoundRate = 11025;

// A growing byte image the muxer writes into and seeks within.
struct ByteSink {
    std::vector<uint8_t> bytes;
    // Where the next write lands; after a seek this can be before or past the end of bytes.
    size_t position = 0;
};

// Overwrites in place and grows the image only when the write passes its end: with 100 bytes and
// position 90, writing 20 gives 110. The muxer relies on this when it seeks back to fill in sizes
// it did not know earlier.
int WriteSink(void* opaque, const uint8_t* data, int size) {
    auto* s = static_cast<ByteSink*>(opaque);
    if (size <= 0) return 0;
    if (s->position + size_t(size) > s->bytes.size()) s->bytes.resize(s->position + size_t(size));
    std::memcpy(s->bytes.data() + s->position, data, size_t(size));
    s->position += size_t(size);
    return size;
}

// libavformat before 61 passes a non-const buffer.
int WriteSinkMutable(void* opaque, uint8_t* data, int size) { return WriteSink(opaque, data, size); }

// AVSEEK_SIZE asks for the size and must not move the position. A target past the end is accepted;
// the resize in the next write fills the gap with zeros.
int64_t SeekSink(void* opaque, int64_t offset, int whence) {
    auto* s = static_cast<ByteSink*>(opaque);
    if (whence & AVSEEK_SIZE) return int64_t(s->bytes.size());
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = int64_t(s->position); break;
    case SEEK_END: base = int64_t(s->bytes.size()); break;
    default: return -1;
    }
    if (base + offset < 0) return -1;
    s->position = size_t(base + offset);
    return int64_t(s->position);
}

// Everything the muxing holds, freed together.
struct Muxing {
    // The I/O context holds this member's address, so a Muxing must stay where it is once io
    // exists.
    ByteSink sink;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    // Both streams belong to format and are freed with it, so the destructor leaves them alone.
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    // Shared by pictures and sound, which is why both encode functions unref it before setting it
    // up.
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    // Runs after early failures too, when some members are still null. With custom I/O the format
    // context does not free io, and the buffer is taken from io because libavformat may have
    // replaced the one first handed over.
    ~Muxing() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format != nullptr) avformat_free_context(format);
        if (io != nullptr) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Drains the encoder's packets into the file.
    bool Drain(AVCodecContext* codec, AVStream* stream) {
        for (;;) {
            const int r = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants another frame, EOF that a flush is complete; both are
            // normal ends.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            // Writing the header lets the muxer replace the stream's time base; Matroska uses
            // milliseconds, so frame 3 at 15 frames a second becomes 200.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
    }
};

// Needs m.format, and must run before the header is written, as the header describes these
// streams. Without sound m.audio stays null, which VideoFileBytes tests later. Whatever was
// created before a failure is left to the destructor.
bool OpenEncoders(Muxing& m, const VideoRecipe& recipe) {
    const AVCodec* ffv1 = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    if (ffv1 == nullptr) return false;
    m.videoStream = avformat_new_stream(m.format, nullptr);
    m.video = avcodec_alloc_context3(ffv1);
    if (m.videoStream == nullptr || m.video == nullptr) return false;
    m.video->width = recipe.width;
    m.video->height = recipe.height;
    m.video->pix_fmt = AV_PIX_FMT_0RGB32;
    m.video->time_base = AVRational{1, recipe.framesPerSecond};
    m.video->framerate = AVRational{recipe.framesPerSecond, 1};
    m.video->thread_count = 1;
    m.video->flags |= AV_CODEC_FLAG_BITEXACT;
    // Has to be set before avcodec_open2, which then puts the codec's setup data in the context
    // for the copy into codecpar below.
    if (m.format->oformat->flags & AVFMT_GLOBALHEADER) m.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m.video, ffv1, nullptr) < 0) return false;
    if (avcodec_parameters_from_context(m.videoStream->codecpar, m.video) < 0) return false;
    m.videoStream->time_base = m.video->time_base;
    m.videoStream->avg_frame_rate = m.video->framerate;

    if (!recipe.sound) return true;
    const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (pcm == nullptr) return false;
    m.audioStream = avformat_new_stream(m.format, nullptr);
    m.audio = avcodec_alloc_context3(pcm);
    if (m.audioStream == nullptr || m.audio == nullptr) return false;
    m.audio->sample_fmt = AV_SAMPLE_FMT_S16;
    m.audio->sample_rate = kSoundRate;
    const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (av_channel_layout_copy(&m.audio->ch_layout, &mono) < 0) return false;
    m.audio->time_base = AVRational{1, kSoundRate};
    m.audio->flags |= AV_CODEC_FLAG_BITEXACT;
    if (avcodec_open2(m.audio, pcm, nullptr) < 0) return false;
    if (avcodec_parameters_from_context(m.audioStream->codecpar, m.audio) < 0) return false;
    m.audioStream->time_base = m.audio->time_base;
    return true;
}

bool EncodePicture(Muxing& m, const VideoRecipe& recipe, int32_t index) {
    // The encoder may still hold a reference to the previous buffer, so each picture gets a fresh
    // one. The unref also resets the fields, hence setting them again.
    av_frame_unref(m.frame);
    m.frame->format = AV_PIX_FMT_0RGB32;
    m.frame->width = recipe.width;
    m.frame->height = recipe.height;
    if (av_frame_get_buffer(m.frame, 0) < 0) return false;
    for (int32_t y = 0; y < recipe.height; ++y) {
        // Rows can be padded for alignment, so the step is linesize, not 4 * width.
        uint8_t* line = m.frame->data[0] + size_t(y) * size_t(m.frame->linesize[0]);
        for (int32_t x = 0; x < recipe.width; ++x) {
            const uint32_t rgb = recipe.paint ? recipe.paint(index, x, y) : 0;
            line[4 * x + 0] = uint8_t(rgb);
            line[4 * x + 1] = uint8_t(rgb >> 8);
            line[4 * x + 2] = uint8_t(rgb >> 16);
            line[4 * x + 3] = 0;
        }
    }
    m.frame->pts = index;
    return avcodec_send_frame(m.video, m.frame) >= 0 && m.Drain(m.video, m.videoStream);
}

// A quiet tone that rises with the frames: the sound of one frame's time.
bool EncodeSound(Muxing& m, const VideoRecipe& recipe, int32_t index) {
    // Both ends are computed from the frame number, so rounding never adds up: at 10 frames a
    // second frame 0 gets samples 0 to 1101 and frame 1 gets 1102 to 2204, or 1102 and 1103
    // samples. The 64-bit product avoids overflow.
    const int32_t first = int32_t(int64_t(index) * kSoundRate / recipe.framesPerSecond);
    const int32_t next = int32_t(int64_t(index + 1) * kSoundRate / recipe.framesPerSecond);
    av_frame_unref(m.frame);
    m.frame->format = AV_SAMPLE_FMT_S16;
    m.frame->sample_rate = kSoundRate;
    m.frame->nb_samples = next - first;
    const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (av_channel_layout_copy(&m.frame->ch_layout, &mono) < 0) return false;
    if (av_frame_get_buffer(m.frame, 0) < 0) return false;
    auto* samples = reinterpret_cast<int16_t*>(m.frame->data[0]);
    // Integer arithmetic keeps the samples the same on every machine.
    const int32_t period = 40 - (index % 20);
    for (int32_t i = 0; i < next - first; ++i) {
        // The period falls from 40 samples to 21 over twenty frames, about 276 to 525 Hz, then
        // starts again. Counting from first rather than i sets the wave's phase by absolute sample
        // position.
        const int32_t t = (first + i) % period;
        samples[i] = int16_t(t < period / 2 ? 2000 : -2000);
    }
    m.frame->pts = first;
    return avcodec_send_frame(m.audio, m.frame) >= 0 && m.Drain(m.audio, m.audioStream);
}

uint32_t LogoPixel(uint32_t base, int32_t frame, int32_t x, int32_t y, int32_t width, int32_t height) {
    // A band that sweeps across the picture, over a still mark in the middle.
    const int32_t band = (frame * 7) % width;
    // At width 320 the band starts at 315 in frame 45 and is cut off by the right edge; frame 46
    // puts it back at 2.
    if (x >= band && x < band + 12) return 0x00F0F0F0;
    if (x >= width / 4 && x < width * 3 / 4 && y >= height / 3 && y < height * 2 / 3)
        return ((x / 16 + y / 16) % 2) ? 0x00E0C040 : 0x00403020;
    // The gradient stays below 255 and fills the low byte, which must be zero in base.
    return base | uint32_t((y * 255) / height);
}

}  // namespace

// The order is fixed: streams, header, frames, flush, trailer. Zero frames pass the check, but a
// size or rate of zero does not.
std::vector<uint8_t> VideoFileBytes(const VideoRecipe& recipe) {
    if (recipe.width <= 0 || recipe.height <= 0 || recipe.frames < 0 || recipe.framesPerSecond <= 0) return {};
    // This level is global to the process, not just to this call.
    av_log_set_level(AV_LOG_QUIET);
    Muxing m;
    if (avformat_alloc_output_context2(&m.format, nullptr, "matroska", nullptr) < 0 || m.format == nullptr) return {};
    m.format->flags |= AVFMT_FLAG_BITEXACT;
    // Must come from av_malloc, since libavformat may free or reallocate it. Until
    // avio_alloc_context succeeds nothing else owns it, hence the av_free on failure.
    auto* buffer = static_cast<uint8_t*>(av_malloc(4096));
    if (buffer == nullptr) return {};
    m.io = avio_alloc_context(buffer, 4096, 1, &m.sink, nullptr, &WriteSinkMutable, &SeekSink);
    if (m.io == nullptr) {
        av_free(buffer);
        return {};
    }
    m.format->pb = m.io;
    m.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m.frame = av_frame_alloc();
    m.packet = av_packet_alloc();
    if (m.frame == nullptr || m.packet == nullptr || !OpenEncoders(m, recipe)) return {};
    if (avformat_write_header(m.format, nullptr) < 0) return {};
    for (int32_t i = 0; i < recipe.frames; ++i) {
        if (!EncodePicture(m, recipe, i)) return {};
        if (m.audio != nullptr && !EncodeSound(m, recipe, i)) return {};
    }
    // A null frame makes the encoder give up the packets it still holds, which must reach the
    // muxer before the trailer.
    if (avcodec_send_frame(m.video, nullptr) < 0 || !m.Drain(m.video, m.videoStream)) return {};
    if (m.audio != nullptr && (avcodec_send_frame(m.audio, nullptr) < 0 || !m.Drain(m.audio, m.audioStream))) return {};
    if (av_write_trailer(m.format) < 0) return {};
    // Pushes what is still in the 4096-byte buffer into the sink before its bytes are moved out.
    avio_flush(m.io);
    return std::move(m.sink.bytes);
}

// Any name other than the two logos gets the intro's picture.
uint32_t InstallVideoPixel(const std::string& name, int32_t frame, int32_t x, int32_t y) {
    if (name == kFirstLogoVideo) return LogoPixel(0x00200000, frame, x, y, 320, 240);
    if (name == kSecondLogoVideo) return LogoPixel(0x00002000, frame, x, y, 320, 240);
    // The intro: a slow horizon.
    const int32_t horizon = 60 + (frame % 40);
    return y < horizon ? 0x00102040u + uint32_t(x / 4) : 0x00304010u + uint32_t((frame * 3) & 0x3f);
}

const VideoRecipe& InstallVideoRecipe(const std::string& name) {
    static const std::map<std::string, VideoRecipe> recipes = [] {
        std::map<std::string, VideoRecipe> s;
        for (const char* n : {kFirstLogoVideo, kSecondLogoVideo, kIntroVideo}) {
            VideoRecipe v;
            const std::string key = n;
            // The key is captured by value because the function outlives the loop.
            v.paint = [key](int32_t f, int32_t x, int32_t y) { return InstallVideoPixel(key, f, x, y); };
            if (key == kFirstLogoVideo) {
                v.frames = 30;
                v.framesPerSecond = 10;
            } else if (key == kSecondLogoVideo) {
                v.frames = 150;
                v.framesPerSecond = 15;
            } else {
                v.width = 320;
                v.height = 160;
                v.frames = 200;
                v.framesPerSecond = 15;
            }
            s.emplace(key, v);
        }
        return s;
    }();
    // Returned for unknown names, so the caller always gets a valid reference.
    static const VideoRecipe none;
    const auto it = recipes.find(name);
    return it == recipes.end() ? none : it->second;
}

// The lock is held while encoding, so a second caller waits instead of encoding again. Map entries
// do not move, so the reference stays good after unlocking. An empty result is cached as well, and
// a failed video is not retried.
const std::vector<uint8_t>& InstallVideoBytes(const std::string& name) {
    // Every test install carries the videos; they are encoded once per process.
    static std::mutex lock;
    static std::map<std::string, std::vector<uint8_t>> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.emplace(name, VideoFileBytes(InstallVideoRecipe(name))).first;
    return it->second;
}

// With the variable set to "off" this reports success without even creating the folder.
bool WriteVideos(const std::string& folder) {
    // Encoding the videos takes a second or two; test installs that never play them leave
    // them out.
    if (const char* v = std::getenv("QX_MKDATA_VIDEOS"); v != nullptr && std::strcmp(v, "off") == 0) return true;
    std::error_code ec;
    std::filesystem::create_directories(folder + "/music", ec);
    if (ec) return false;
    for (const char* name : {kFirstLogoVideo, kSecondLogoVideo, kIntroVideo}) {
        const std::vector<uint8_t>& bytes = InstallVideoBytes(name);
        if (bytes.empty()) {
            std::fprintf(stderr, "mkdata: the video '%s' cannot be written\n", name);
            return false;
        }
        if (!WriteFile(folder + "/music/" + name, bytes)) return false;
    }
    return true;
}

}  // namespace mkdata

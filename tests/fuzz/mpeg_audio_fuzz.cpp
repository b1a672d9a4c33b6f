// Arbitrary bytes as an MPEG audio stream and as the digital music configuration. The stream
// is opened, read for a bounded number of frames in reads of changing sizes, rewound and its
// first frame read again; the same bytes are then parsed as CONFIG.TXT.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/digital_music_player.h"
#include "audio/mpeg_audio.h"

namespace {

volatile int g_sink;

void Decode(const uint8_t* data, size_t size) {
    MpegAudioDecoder d;
    if (d.Open(data, static_cast<int>(size)) != 0) return;
    std::vector<uint8_t> out(8192);
    int sum = 0;
    // The read sizes follow the input, so odd splits of frames and samples are tried too.
    int step = size > 0 ? 1 + data[size / 2] * 17 : 1;
    // The first pass reads eight frames of output after the start-up delay (which takes up
    // to three frames of its own): enough for every way a frame's main data can reach back
    // into earlier frames (511 bytes at most) and for the reservoir's 4 KiB ring to wrap
    // (three of the largest frames fill it), while a long run of frames, each decoding
    // through the same code as the first few, no longer costs every input hundreds of frames.
    // After the rewind only the first frame's output is read again: that is where a rewind
    // differs from the first pass (the start-up delay is not dropped again, the filters carry
    // on); the frames after it would decode as they did the first time.
    constexpr int kFramesPerPass = 8;
    const int limits[2] = {kFramesPerPass * d.bytesPerFrame(), d.bytesPerFrame()};
    for (const int limit : limits) {
        for (int total = 0; total < limit;) {
            const int n = d.Read(out.data(), std::min(step, limit - total));
            if (n <= 0) break;
            total += n;
            sum += out[static_cast<size_t>(n - 1)];
            step = 1 + (step * 7 + n) % 8192;
        }
        d.Rewind();
    }
    g_sink = sum + d.sampleRate();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Decode(data, size);
    DigitalMusicPlayer::SongTable table;
    DigitalMusicPlayer::ParseConfig(reinterpret_cast<const char*>(data), size, table);
    g_sink = static_cast<int>(table.size());
    return 0;
}

// Arbitrary bytes as an MPEG audio stream and as the digital music configuration. The stream
// is opened, read to the end in reads of changing sizes, rewound and its first frame read
// again; the same bytes are then parsed as CONFIG.TXT.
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
    // The first pass reads the whole stream (a long run of tiny frames is bounded by the
    // output). After the rewind only the first frame's output is read again: that is where a
    // rewind differs from the first pass (the start-up delay is not dropped again, the
    // filters carry on); the frames after it would decode as they did the first time.
    const int limits[2] = {1 << 21, d.bytesPerFrame()};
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

// Arbitrary bytes as an MPEG audio stream and as the digital music configuration. The stream
// is opened, read to the end in reads of changing sizes, rewound and read again; the same
// bytes are then parsed as CONFIG.TXT.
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
    for (int pass = 0; pass < 2; ++pass) {
        // A bound on the output keeps a long run of tiny frames from taking too long.
        for (int total = 0; total < (1 << 21);) {
            const int n = d.Read(out.data(), step);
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

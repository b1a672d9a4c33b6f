// Decoding the same layer III and layer II files with our decoder and with libmpg123, the
// reference the tests compare against: ours should take no longer than it, far below what
// the music thread's 15 ms pump needs.
#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/mpeg_audio.h"
#include "audio/mpeg_oracle.h"
#include "support/mpeg_files.h"

namespace {

// As in the decoder's tests: half a step of 12-bit audio, as an RMS in 16-bit units.
constexpr double kRmsLimit = 32768.0 / 2048.0 / 3.4641016151377544;

// Ten seconds of stereo music at 44.1 kHz, encoded once per run.
const std::vector<uint8_t>& File(bool layer3) {
    static std::vector<uint8_t> files[2];
    std::vector<uint8_t>& f = files[layer3 ? 1 : 0];
    if (!f.empty()) return f;
    std::string pattern = (std::filesystem::temp_directory_path() / "qxbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return f;
    const std::filesystem::path dir = pattern;
    qxtest::WriteWav(dir / "in.wav", qxtest::MakeMusicPcm(44100, 2, 441000), 44100, 2);
    const std::string out = (dir / "out.mp3").string();
    const bool ok = layer3 ? qxtest::RunTool({"lame", "-t", "-b", "192", "-m", "j", (dir / "in.wav").string(), out})
                           : qxtest::RunTool({"twolame", "-b", "192", (dir / "in.wav").string(), out});
    if (ok) f = qxtest::ReadBytes(out);
    std::filesystem::remove_all(dir);
    return f;
}

void Ours(benchmark::State& state, bool layer3) {
    const std::vector<uint8_t>& file = File(layer3);
    if (file.empty()) {
        state.SkipWithError("no encoder to make the file (scripts/setup installs lame and twolame)");
        return;
    }
    std::vector<uint8_t> out(131072);
    int64_t bytes = 0;
    for (auto _ : state) {
        MpegAudioDecoder d;
        d.Open(file.data(), static_cast<int>(file.size()));
        for (int n; (n = d.Read(out.data(), static_cast<int>(out.size()))) > 0;) bytes += n;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(bytes);

    // What was timed must be a real decode: the whole file, as close to the reference as the
    // tests demand. The checksum shows whether a change left the output exactly as it was.
    MpegAudioDecoder d;
    d.Open(file.data(), static_cast<int>(file.size()));
    std::vector<int16_t> pcm;
    for (int n; (n = d.Read(out.data(), static_cast<int>(out.size()))) > 0;) {
        const size_t at = pcm.size();
        pcm.resize(at + static_cast<size_t>(n) / 2);
        std::memcpy(pcm.data() + at, out.data(), static_cast<size_t>(n) / 2 * 2);
    }
    uint32_t checksum = 2166136261u;
    for (int16_t v : pcm) checksum = (checksum ^ static_cast<uint16_t>(v)) * 16777619u;
    state.counters["checksum"] = checksum;
    const std::vector<int16_t> reference = qxaudio::OracleDecode(file);
    const int delay = layer3 ? 1105 : 481;
    const qxaudio::Comparison cmp = qxaudio::Compare(pcm, reference, d.channels(), 2400);
    const size_t channels = static_cast<size_t>(d.channels());
    bool close = cmp.lag == delay && static_cast<size_t>(cmp.compared + delay) * channels == reference.size();
    for (int ch = 0; ch < d.channels(); ++ch) close = close && cmp.rms[ch] <= kRmsLimit;
    if (!close) state.SkipWithError("our output does not match the reference decoder's");
}

void Reference(benchmark::State& state, bool layer3) {
    const std::vector<uint8_t>& file = File(layer3);
    if (file.empty()) {
        state.SkipWithError("no encoder to make the file (scripts/setup installs lame and twolame)");
        return;
    }
    std::vector<unsigned char> out(131072);
    int64_t bytes = 0;
    for (auto _ : state) {
        mpg123_handle* mh = mpg123_new(nullptr, nullptr);
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        mpg123_open_feed(mh);
        size_t done = 0;
        int rc = mpg123_decode(mh, file.data(), file.size(), out.data(), out.size(), &done);
        while (rc == MPG123_OK || rc == MPG123_NEW_FORMAT) {
            bytes += static_cast<int64_t>(done);
            rc = mpg123_decode(mh, nullptr, 0, out.data(), out.size(), &done);
        }
        bytes += static_cast<int64_t>(done);
        mpg123_delete(mh);
    }
    state.SetBytesProcessed(bytes);
}

}  // namespace

BENCHMARK_CAPTURE(Ours, layer3, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reference, layer3, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, layer2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reference, layer2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

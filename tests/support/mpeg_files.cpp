#include "support/mpeg_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

namespace qxtest {

std::vector<int16_t> MakeMusicPcm(int rate, int channels, int samplesPerChannel) {
    std::vector<int16_t> pcm(static_cast<size_t>(samplesPerChannel) * static_cast<size_t>(channels));
    const double pi = 3.14159265358979323846;
    for (int n = 0; n < samplesPerChannel; ++n) {
        const double t = static_cast<double>(n) / rate;
        for (int ch = 0; ch < channels; ++ch) {
            const double base = ch == 0 ? 220.0 : 330.0;
            // The four amplitudes sum to 0.7 and the envelope peaks at 1, so after the final
            // halving a sample stays below about 11469 and cannot overflow 16 bits.
            double v = 0.35 * std::sin(2 * pi * base * t) + 0.2 * std::sin(2 * pi * base * 2.51 * t + ch) +
                       0.1 * std::sin(2 * pi * (300.0 + 2500.0 * t) * t) + 0.05 * std::sin(2 * pi * 5111.0 * t);
            // A plucked envelope every quarter second gives the encoders transients to switch
            // block types on.
            const double phase = std::fmod(t * 4.0 + 0.25 * ch, 1.0);
            v *= 0.4 + 0.6 * std::exp(-6.0 * phase);
            pcm[static_cast<size_t>(n) * channels + ch] = static_cast<int16_t>(std::lround(v * 0.5 * 32767.0));
        }
    }
    return pcm;
}

void WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& pcm, int rate, int channels) {
    std::ofstream f(path, std::ios::binary);
    // Bytes are written low first by hand, so the file is little-endian whatever the host's order.
    auto u32 = [&f](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&f](uint16_t v) {
        f.put(static_cast<char>(v & 0xFF));
        f.put(static_cast<char>(v >> 8));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk header make 36.
    u32(36 + dataBytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per sample frame: 44100 Hz stereo gives 176400 and 4.
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    f.write("data", 4);
    u32(dataBytes);
    for (int16_t s : pcm) u16(static_cast<uint16_t>(s));
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool ToolAvailable(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string rest = path;
    size_t start = 0;
    // The <= lets an empty last entry be tried as well; an empty entry becomes the bare name,
    // looked up in the current directory.
    while (start <= rest.size()) {
        size_t end = rest.find(':', start);
        if (end == std::string::npos) end = rest.size();
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool RunTool(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which outlive the spawn; the array must end in a
    // null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number directly, and no child needs waiting for in that case.
    if (rc != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // A child ended by a signal counts as a failure, as does a non-zero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

uint32_t MpegHeaderWord(const MpegHeaderFields& h) {
    uint32_t w = 0xFFE00000u;
    const uint32_t versionBits = h.version == 1 ? 3u : h.version == 2 ? 2u : 0u;
    w |= versionBits << 19;
    // Layers are stored reversed: 1 becomes 3, 2 stays 2 and 3 becomes 1. The protection bit below
    // is inverted too, with 0 meaning that a CRC follows. The default fields give 0xFFFF6000.
    w |= static_cast<uint32_t>((4 - h.layer) & 3) << 17;
    w |= (h.crc ? 0u : 1u) << 16;
    w |= static_cast<uint32_t>(h.bitRateIndex & 15) << 12;
    w |= static_cast<uint32_t>(h.rateBits & 3) << 10;
    w |= (h.padding ? 1u : 0u) << 9;
    w |= static_cast<uint32_t>(h.mode & 3) << 6;
    w |= static_cast<uint32_t>(h.modeExtension & 3) << 4;
    return w;
}

void PutHeader(std::vector<uint8_t>& out, const MpegHeaderFields& h) {
    const uint32_t w = MpegHeaderWord(h);
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

namespace {

// Appends bits to the vector, highest first; Put(5, 3) on a fresh writer yields 0xA0. A new byte
// is pushed whenever fill_ is 0, so nothing else may append to the vector while a byte is partly
// filled.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void Put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (fill_ == 0) out_.push_back(0);
            if ((value >> i) & 1) out_.back() |= static_cast<uint8_t>(0x80 >> fill_);
            fill_ = (fill_ + 1) & 7;
        }
    }

private:
    std::vector<uint8_t>& out_;
    int fill_ = 0;
};

// The run-time generator's recurrence, so a seed gives the same frames everywhere.
struct Lcg {
    uint32_t state;
    uint32_t Next(uint32_t bound) {
        state = state * 1103515245u + 12345u;
        // The low 8 bits of the state are dropped before the modulo; the bound must not be 0.
        return ((state >> 8) & 0xFFFFFF) % bound;
    }
};

}  // namespace

std::vector<uint8_t> WriteLayer1Frames(const MpegHeaderFields& base, int frames, uint32_t seed, int padEvery) {
    static const int kRates[2][16] = {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
                                      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}};
    static const int kHz[2][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}};
    std::vector<uint8_t> out;
    Lcg rng{seed};
    const int v = base.version == 1 ? 0 : 1;
    const int nch = base.mode == 3 ? 1 : 2;
    // In joint stereo, subbands from bound upwards share one allocation and one set of samples
    // between the channels: modeExtension 1 gives 8.
    const int bound = base.mode == 1 ? (base.modeExtension + 1) * 4 : 32;
    for (int f = 0; f < frames; ++f) {
        MpegHeaderFields h = base;
        h.padding = padEvery > 0 && (f % padEvery) == padEvery - 1;
        const size_t start = out.size();
        const int bytes = (12000 * kRates[v][h.bitRateIndex] / kHz[v][h.rateBits] + (h.padding ? 1 : 0)) * 4;
        PutHeader(out, h);
        BitWriter w(out);
        // The CRC field holds a random number, not a checksum of the frame.
        if (h.crc) w.Put(rng.Next(65536), 16);
        // Room for the frame: about two bits of sample per subband and channel at the low rates.
        const int budget = (bytes - 4 - (h.crc ? 2 : 0)) * 8;
        int alloc[2][32] = {};
        // The allocation fields are charged up front as if no subband were shared, which can only
        // overestimate the bits used.
        int used = 32 * 4 * nch;
        for (int sb = 0; sb < 32; ++sb) {
            for (int ch = 0; ch < (sb < bound ? nch : 1); ++ch) {
                int a = static_cast<int>(rng.Next(15));
                // A subband costs a 6-bit scale factor plus 12 samples of a + 1 bits: allocation 3
                // costs 54. Drawing from 15 values keeps out the forbidden allocation 15.
                const int perSample = 6 + 12 * (a + 1) * (sb < bound ? 1 : 1);
                const int extraScale = sb < bound ? 0 : 6 * (nch - 1);
                if (a != 0 && used + perSample + extraScale > budget) a = 0;
                if (a != 0) used += perSample + extraScale;
                alloc[ch][sb] = a;
                // Mirrored so that the scale factor loop, which visits both channels, also writes
                // one for the second channel of a shared subband.
                if (sb >= bound) alloc[1][sb] = a;
            }
        }
        for (int sb = 0; sb < 32; ++sb)
            for (int ch = 0; ch < (sb < bound ? nch : 1); ++ch) w.Put(static_cast<uint32_t>(alloc[ch][sb]), 4);
        for (int sb = 0; sb < 32; ++sb)
            for (int ch = 0; ch < nch; ++ch)
                if (alloc[ch][sb]) w.Put(8 + rng.Next(40), 6);
        // The all-ones sample code is not legal, so the bound is one less than the code count:
        // allocation 3 gives 4-bit codes from 0 to 14.
        for (int slot = 0; slot < 12; ++slot)
            for (int sb = 0; sb < 32; ++sb)
                for (int ch = 0; ch < (sb < bound ? nch : 1); ++ch)
                    if (const int a = alloc[ch][sb]) w.Put(rng.Next((1u << (a + 1)) - 1), a + 1);
        // Zeros fill what the budget left over, so the next header starts where a reader expects
        // it.
        out.resize(start + static_cast<size_t>(bytes), 0);
    }
    return out;
}

}  // namespace qxtest

// The digital music of the install: "music/digital/CONFIG.TXT" names one MP3 file for the
// digital song, and that file is written here as layer I frames of our own (no encoder
// needed): a few low subbands carry seeded random codes, so the sound is the same on every
// run and never repeats within the file, which lets a test find where the mix is in it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "mkdata/audio_writers.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata {
namespace {

class Bits {
public:
    explicit Bits(std::vector<uint8_t>& out) : out_(out) {}
    void Put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (fill_ == 0) out_.push_back(0);
            if ((value >> i) & 1) out_.back() |= static_cast<uint8_t>(0x80 >> fill_);
            fill_ = (fill_ + 1) & 7;
        }
    }

private:
    std::vector<uint8_t>& out_;
    int fill_ = 0;
};

}  // namespace

std::vector<uint8_t> DigitalSongFile(int frames, uint32_t seed) {
    // MPEG-2 layer I, 22050 Hz, 128 kbit/s, stereo: 276 bytes and 384 samples a frame.
    constexpr uint32_t kHeader = 0xFFF78000u;
    constexpr int kFrameBytes = 276;
    constexpr int kSubbands = 6;
    constexpr int kAllocation = 3;  // 4-bit samples
    std::vector<uint8_t> out;
    uint32_t state = seed;
    auto next = [&state](uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return ((state >> 8) & 0xFFFFFF) % bound;
    };
    for (int f = 0; f < frames; ++f) {
        const size_t start = out.size();
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(kHeader >> (8 * i)));
        Bits bits(out);
        for (int sb = 0; sb < 32; ++sb)
            for (int ch = 0; ch < 2; ++ch) bits.Put(sb < kSubbands ? kAllocation : 0, 4);
        // The left channel a little louder than the right.
        for (int sb = 0; sb < kSubbands; ++sb)
            for (int ch = 0; ch < 2; ++ch) bits.Put(static_cast<uint32_t>(12 + ch * 3), 6);
        for (int slot = 0; slot < 12; ++slot)
            for (int sb = 0; sb < kSubbands; ++sb) {
                const uint32_t code = next(15);  // 0..14: the all-ones code is not a sample
                for (int ch = 0; ch < 2; ++ch) bits.Put(code, kAllocation + 1);
            }
        out.resize(start + kFrameBytes, 0);
    }
    return out;
}

bool WriteDigitalMusic(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder + "/music/digital", ec);
    if (ec) {
        std::fprintf(stderr, "mkdata: cannot create '%s/music/digital'\n", folder.c_str());
        return false;
    }
    const std::string config = "# Songs played from MP3 files when the shard allows digital music.\r\n" +
                               std::to_string(kDigitalSong) + " " + kDigitalSongFile + ",loop\r\n";
    if (!WriteFile(folder + "/music/digital/CONFIG.TXT", std::vector<uint8_t>(config.begin(), config.end())))
        return false;
    // Three seconds.
    return WriteFile(folder + "/music/digital/" + kDigitalSongFile + ".mp3", DigitalSongFile(172, 31));
}

}  // namespace mkdata

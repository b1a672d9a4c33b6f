// Arbitrary bytes through the codec routines. The first byte picks the routine; the rest is
// its input, and where a routine takes sizes, tables or a frame layout, those come from the
// input too, so hostile arguments are tried as well as hostile data.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "audio/codec_adpcm.h"
#include "audio/codec_backref.h"
#include "audio/codec_bits.h"
#include "audio/codec_coeff.h"
#include "audio/codec_idct.h"
#include "audio/codec_pixels.h"

namespace {

using namespace qxcodec;

// The entry point wraps the bytes after the selector in one Input and hands it to a single driver,
// which takes its parameters off the front and gives what remains to the routine as data. The
// order of those reads is therefore the input format: adding, dropping or moving one changes what
// saved inputs mean. Sizes and counts are mostly drawn independently, so they often disagree with
// the buffers. Results end in g_sink, which is volatile so the compiler cannot discard the work
// behind them.
volatile int64_t g_sink;

// Takes values off the front of the input; zeros once it is used up.
class Input {
public:
    Input(const uint8_t* d, size_t n) : rest_(d, n) {}
    uint8_t Byte() {
        if (rest_.empty()) return 0;
        const uint8_t b = rest_[0];
        rest_ = rest_.subspan(1);
        return b;
    }
    uint32_t U16() { return Byte() | static_cast<uint32_t>(Byte()) << 8; }
    int32_t I32() {
        uint32_t v = U16();
        // U16 returns an unsigned 32-bit value, so a half of 0x8000 or more moves into the sign
        // bit without signed overflow.
        v |= U16() << 16;
        return static_cast<int32_t>(v);
    }
    std::span<const uint8_t> Rest() const { return rest_; }

private:
    std::span<const uint8_t> rest_;
};

void Sink(std::span<const int16_t> s) {
    int64_t sum = 0;
    for (int16_t v : s) sum += v;
    g_sink = sum;
}

AdpcmTables Tables(Input& in) {
    AdpcmTables t;
    const int32_t scale = in.I32();
    for (size_t s = 0; s < t.delta.size(); ++s) {
        for (size_t c = 0; c < 16; ++c) {
            // Multiplying unsigned lets large scales wrap, where a signed product would be
            // undefined: scale 0x10000000 at s = 1, c = 0 gives 0.
            t.delta[s][c] = static_cast<int32_t>(static_cast<uint32_t>(scale) * static_cast<uint32_t>(s * 16 + c));
        }
    }
    for (auto& a : t.stepAdjust) a = static_cast<int8_t>(in.Byte());
    return t;
}

void Adpcm(Input& in, bool stereo) {
    const AdpcmTables t = Tables(in);
    // The first value spans -40000 to 25535, so it can start below the 16-bit range; the second
    // spans -128 to 127.
    AdpcmChannel l{static_cast<int32_t>(in.U16()) - 40000, static_cast<int8_t>(in.Byte())};
    AdpcmChannel r{in.I32(), in.Byte() % 100};
    // Stereo ignores this byte but still consumes it, which keeps one input layout for both modes.
    const size_t start = in.Byte();
    // Up to 65535, while the output holds at most 4095 samples.
    const size_t count = in.U16();
    std::vector<int16_t> out(in.U16() % 4096);
    const auto codes = in.Rest();
    if (stereo) {
        (void)DecodeAdpcmStereo(codes, count, l, r, t, out);  // the samples matter, not the verdict
    } else {
        (void)DecodeAdpcmMono(codes, start, count, l, t, out);
    }
    Sink(out);
}

void Backref(Input& in) {
    const size_t room = in.U16() * 4u;
    const auto src = in.Rest();
    std::vector<uint8_t> out(room);
    const int size = DecompressBackref(src, {}, BackrefMode::kSizeOnly);
    const int n = DecompressBackref(src, out, BackrefMode::kDecode);
    // Reading the last byte reported needs n to be within room; the test on n keeps zero and
    // negative results from indexing.
    g_sink = size + n + (n > 0 ? out[static_cast<size_t>(n) - 1] : 0);
}

void Unpack(Input& in) {
    // The signed cast brings in negative widths: 0xFF becomes -1.
    const int width = static_cast<int8_t>(in.Byte());
    const size_t count = in.U16();
    std::vector<uint32_t> out(in.U16() % 8192);
    UnpackBits(in.Rest(), count, width, out);
    g_sink = out.empty() ? 0 : out.back();
}

DequantTable Dequant(Input& in) {
    DequantTable q;
    // An odd flag byte takes a full 32-bit value, an even one a single byte, mixing extreme
    // entries with small ones.
    for (auto& v : q) v = in.Byte() % 2 ? in.I32() : in.Byte();
    return q;
}

void Coefficients1(Input& in) {
    const DequantTable q = Dequant(in);
    LsbBitReader bits;
    bits.SetInput(in.Rest());
    CoefficientBlock block;
    // Blocks back to back until the bits give out.
    for (int i = 0; i < 64 && DecodeCoefficients1(bits, q, block); ++i) g_sink = block[63];
}

void Coefficients2(Input& in) {
    const DequantTable q = Dequant(in);
    const int indexBits = in.Byte() % 10;
    // The table either has exactly one entry per index or an unrelated size of 0 to 1099, so it
    // can be too short for indexBits.
    std::vector<RunLevelEntry> table(in.Byte() % 2 ? (size_t{1} << indexBits) : in.U16() % 1100);
    for (auto& e : table) {
        // Runs reach 71, past the block's index 63.
        e.run = in.Byte() % 0x48;
        e.level = in.Byte();
        e.codeLength = in.Byte() % 12;
    }
    const auto rest = in.Rest();
    // Only whole words are kept, so 7 bytes give one word; copying also avoids misaligned reads.
    std::vector<uint32_t> words(rest.size() / 4);
    if (!words.empty()) std::memcpy(words.data(), rest.data(), words.size() * 4);
    MsbBitReader bits;
    bits.SetInput(words);
    CoefficientBlock block;
    for (int i = 0; i < 64; ++i) {
        int a = 0, b = 0;
        if (ReadFlagAndPair(bits, a, b) < 0) break;
        if (!DecodeCoefficients2(bits, a * 16 + b, q, RunLevelTable{table, indexBits}, block)) break;
        g_sink = block[0];
    }
}

void Blocks(Input& in) {
    BlockCopy j;
    // The subtraction follows the modulo, so pitch runs from -8 to 291 and a zero input gives -8.
    j.pitch = static_cast<int>(in.U16() % 300) - 8;
    j.blocksPerRow = static_cast<int>(in.Byte() % 70) - 2;
    j.blockRows = static_cast<int>(in.Byte() % 70) - 2;
    j.codebookBase = static_cast<int>(in.Byte()) - 2;
    std::vector<int32_t> offsets(in.Byte());
    // The 16-bit form is sign-extended, so 0xFFF0 becomes -16, a short step backwards.
    for (auto& o : offsets) o = in.Byte() % 2 ? in.I32() : static_cast<int16_t>(in.U16());
    std::vector<uint8_t> previous(in.U16() % 40000);
    for (size_t i = 0; i < previous.size(); ++i) previous[i] = static_cast<uint8_t>(i * 31);
    std::vector<uint8_t> destination(in.U16() % 40000);
    std::vector<uint8_t> codebook(in.U16() % 4096, 0x5A);
    j.offsets = offsets;
    j.previous = previous;
    j.destination = destination;
    j.codebook = codebook;
    j.indices = in.Rest();
    g_sink = CopyBlocks(j);
}

void Pictures(Input& in) {
    // IDCT on the input's values, then the doubler and the colour conversion on its bytes.
    std::array<int32_t, 8> coeffs{};
    for (auto& c : coeffs) c = in.I32();
    std::array<int32_t, 64> ws{};
    IdctColumn(coeffs, ws);
    std::array<int32_t, 8> row{};
    IdctRow(std::span<const int32_t, 8>(ws.data(), 8), row);

    std::array<uint8_t, 16> luma{};
    for (auto& y : luma) y = in.Byte();
    std::array<uint32_t, 8> a{}, b{};
    for (size_t i = 0; i < 8; ++i) {
        a[i] = static_cast<uint32_t>(in.I32());
        b[i] = static_cast<uint32_t>(in.I32());
    }
    std::array<uint32_t, 128> table{};
    // Entry i repeats i in all four bytes, ending at 0x7F7F7F7F.
    for (size_t i = 0; i < 128; ++i) table[i] = static_cast<uint32_t>(i * 0x01010101u);
    std::array<uint32_t, 16> out{};
    ConvertRow(luma, a, b, table, out);

    const size_t count = in.U16();
    std::vector<uint32_t> doubled(in.U16() % 4096);
    DoublePixels(in.Rest(), count, doubled);
    g_sink = row[0] + static_cast<int64_t>(out[15]) + (doubled.empty() ? 0 : doubled[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no selector byte; a one-byte input is accepted and runs its routine on
    // zeros.
    if (size == 0 || size > (1u << 20)) return 0;
    Input in(data + 1, size - 1);
    switch (data[0] % 8) {
    case 0: Adpcm(in, false); break;
    case 1: Adpcm(in, true); break;
    case 2: Backref(in); break;
    case 3: Unpack(in); break;
    case 4: Coefficients1(in); break;
    case 5: Coefficients2(in); break;
    case 6: Blocks(in); break;
    default: Pictures(in); break;
    }
    return 0;
}

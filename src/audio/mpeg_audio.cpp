// MpegAudioDecoder: the stream of frames, the header, the PCM reader, layers I and II.
#include "audio/mpeg_audio.h"

#include <cmath>
#include <cstring>

#include "audio/mpeg_audio_tables.h"

namespace {

// Bytes of output dropped after the first decode, per channel: the synthesis delay.
constexpr int kDelayBytes[4] = {0, MpegAudioDecoder::kLayer1Delay * 2, MpegAudioDecoder::kLayer2Delay * 2,
                                MpegAudioDecoder::kLayer3Delay * 2};

// Layer I and II scale factors: 2^(1 - i/3); index 63 is reserved and scales to nothing.
struct ScaleFactors {
    float v[64];
    ScaleFactors() {
        for (int i = 0; i < 63; ++i) v[i] = static_cast<float>(std::pow(2.0, 1.0 - i / 3.0));
        v[63] = 0.0f;
    }
};
const ScaleFactors gScale;

// Layer II quantization classes: levels, bits of a code word, grouped (three samples in one
// code word).
struct QuantClass {
    int levels;
    int bits;
    bool grouped;
};
constexpr QuantClass kClasses[] = {
    {3, 5, true},      {5, 7, true},      {7, 3, false},      {9, 10, true},      {15, 4, false},     {31, 5, false},
    {63, 6, false},    {127, 7, false},   {255, 8, false},    {511, 9, false},    {1023, 10, false},  {2047, 11, false},
    {4095, 12, false}, {8191, 13, false}, {16383, 14, false}, {32767, 15, false}, {65535, 16, false},
};
// Class numbers of the level counts, by the order of kClasses.
enum : int8_t { L3, L5, L7, L9, L15, L31, L63, L127, L255, L511, L1023, L2047, L4095, L8191, L16383, L32767, L65535 };

// One row of an allocation table: the allocation field's width and the class of each of its
// values (value 0, no samples, has none).
struct AllocRow {
    int bits;
    int8_t classes[15];
};
constexpr AllocRow kRowHigh = {
    4, {L3, L7, L15, L31, L63, L127, L255, L511, L1023, L2047, L4095, L8191, L16383, L32767, L65535}};
constexpr AllocRow kRowMid = {4, {L3, L5, L7, L9, L15, L31, L63, L127, L255, L511, L1023, L2047, L4095, L8191, L65535}};
constexpr AllocRow kRowLow3 = {3, {L3, L5, L7, L9, L15, L31, L65535}};
constexpr AllocRow kRowLow2 = {2, {L3, L5, L65535}};
constexpr AllocRow kRowLowRateHigh = {
    4, {L3, L5, L9, L15, L31, L63, L127, L255, L511, L1023, L2047, L4095, L8191, L16383, L32767}};
constexpr AllocRow kRowLowRateLow = {3, {L3, L5, L9, L15, L31, L63, L127}};
constexpr AllocRow kRowLsfHigh = {
    4, {L3, L5, L7, L9, L15, L31, L63, L127, L255, L511, L1023, L2047, L4095, L8191, L16383}};
constexpr AllocRow kRowLsfMid = {3, {L3, L5, L9, L15, L31, L63, L127}};
constexpr AllocRow kRowLsfLow = {2, {L3, L5, L9}};

struct AllocTable {
    int limit;
    const AllocRow* rows[32];
};

// The high-rate tables (27 and 30 subbands), the low-rate ones (8 and 12) and the one of the
// lower sampling frequencies.
AllocTable MakeHighRate(int limit) {
    AllocTable t{limit, {}};
    for (int sb = 0; sb < limit; ++sb)
        t.rows[sb] = sb < 3 ? &kRowHigh : sb < 11 ? &kRowMid : sb < 23 ? &kRowLow3 : &kRowLow2;
    return t;
}
AllocTable MakeLowRate(int limit) {
    AllocTable t{limit, {}};
    for (int sb = 0; sb < limit; ++sb) t.rows[sb] = sb < 2 ? &kRowLowRateHigh : &kRowLowRateLow;
    return t;
}
AllocTable MakeLsf() {
    AllocTable t{30, {}};
    for (int sb = 0; sb < 30; ++sb) t.rows[sb] = sb < 4 ? &kRowLsfHigh : sb < 11 ? &kRowLsfMid : &kRowLsfLow;
    return t;
}
const AllocTable kTableA = MakeHighRate(27);
const AllocTable kTableB = MakeHighRate(30);
const AllocTable kTableC = MakeLowRate(8);
const AllocTable kTableD = MakeLowRate(12);
const AllocTable kTableLsf = MakeLsf();

const AllocTable& PickLayer2Table(bool mpeg2, int sampleRate, int bitRate, int channels) {
    if (mpeg2) return kTableLsf;
    const int perChannel = bitRate / (channels > 0 ? channels : 1);
    if (perChannel <= 48) return sampleRate == 32000 ? kTableD : kTableC;
    if (perChannel <= 80 || sampleRate == 48000) return kTableA;
    return kTableB;
}

// The requantized value of code `s` of a class with `levels` levels is (2s - (levels - 1)) /
// levels: symmetric around zero, spanning just under -1..1. This is its numerator; a code past
// the class's levels decodes as 0.
inline int Numerator(uint32_t s, int levels) {
    if (s >= static_cast<uint32_t>(levels)) return 0;
    return 2 * static_cast<int>(s) - (levels - 1);
}

// The three numerators of each grouped code word of the classes with 3, 5 and 9 levels (the
// first sample in the lowest digit), split once instead of by division per code.
struct GroupedCodes {
    int8_t l3[27][3];
    int8_t l5[125][3];
    int8_t l9[729][3];
    GroupedCodes() {
        Fill(&l3[0][0], 3);
        Fill(&l5[0][0], 5);
        Fill(&l9[0][0], 9);
    }
    static void Fill(int8_t* t, int levels) {
        for (int code = 0; code < levels * levels * levels; ++code) {
            int c = code;
            for (int k = 0; k < 3; ++k) {
                t[3 * code + k] = static_cast<int8_t>(2 * (c % levels) - (levels - 1));
                c /= levels;
            }
        }
    }
    // The numerators of `code` of class `levels`, or null when the code is past the table.
    const int8_t* Find(int levels, uint32_t code) const {
        switch (levels) {
        case 3: return code < 27 ? l3[code] : nullptr;
        case 5: return code < 125 ? l5[code] : nullptr;
        default: return code < 729 ? l9[code] : nullptr;
        }
    }
};
const GroupedCodes gGrouped;

// A forward reader of the input's bits for the run of one frame's fields, kept apart from
// the decoder so it can live in registers; bits past the end of the input read as zero.
struct InputBits {
    const uint8_t* data;
    uint64_t length;
    uint64_t position;
    // The next `n` (0..24) bits, most significant first.
    uint32_t Read(int n) {
        if (n <= 0) return 0;
        const uint64_t byte = position >> 3;
        uint32_t word = 0;
        if (data && byte + 4 <= length) {
            const uint8_t* p = data + byte;
            word = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                   (static_cast<uint32_t>(p[2]) << 8) | p[3];
        } else {
            for (uint64_t i = 0; i < 4; ++i) {
                word <<= 8;
                if (data && byte + i < length) word |= data[byte + i];
            }
        }
        const int shift = 32 - n - static_cast<int>(position & 7);
        position += static_cast<uint64_t>(n);
        return (word >> shift) & ((1u << n) - 1u);
    }
};

}  // namespace

MpegAudioDecoder::MpegAudioDecoder() = default;

MpegAudioDecoder::~MpegAudioDecoder() {
    if (open_) Close();
}

int MpegAudioDecoder::samplesPerFrame() const {
    if (layer_ == 1) return 384;
    if (layer_ == 3 && mpeg2_) return 576;
    return 1152;
}

bool MpegAudioDecoder::ParseInto(uint32_t h, Header& f) {
    if ((h & 0xFFF00000u) != 0xFFF00000u) return false;
    f.mpeg2 = ((h >> 19) & 1) ? 0 : 1;
    f.layer = 4 - static_cast<int>((h >> 17) & 3);
    f.protection = static_cast<int>((h >> 16) & 1);
    f.bitRateIndex = static_cast<int>((h >> 12) & 15);
    const int rateBits = static_cast<int>((h >> 10) & 3);
    f.padding = static_cast<int>((h >> 9) & 1);
    f.mode = static_cast<int>((h >> 6) & 3);
    f.modeExtension = static_cast<int>((h >> 4) & 3);
    f.copyright = static_cast<int>((h >> 3) & 1);
    f.original = static_cast<int>((h >> 2) & 1);
    // Layer bits 00 and sample-rate bits 11 are reserved; free format (index 0) is not
    // supported and index 15 is forbidden.
    if (f.layer == 4 || rateBits == 3) return false;
    if (f.bitRateIndex == 0 || f.bitRateIndex == 15) return false;
    f.sampleRateIndex = rateBits + (f.mpeg2 ? 3 : 0);
    return true;
}

void MpegAudioDecoder::Apply(const Header& f) {
    header_ = f;
    mpeg2_ = f.mpeg2;
    layer_ = f.layer;
    protection_ = f.protection;
    mode_ = f.mode;
    modeExtension_ = f.modeExtension;
    channels_ = f.mode == 3 ? 1 : 2;
    sampleRate_ = mpeg_tables::kSampleRates[f.sampleRateIndex];
    bitRate_ = mpeg_tables::kBitRates[f.mpeg2][f.layer - 1][f.bitRateIndex];
    if (f.layer == 1) {
        frameLength_ = (12000 * bitRate_ / sampleRate_ + f.padding) * 4 - 4;
    } else {
        int bytes = 144000 * bitRate_ / sampleRate_;
        if (f.layer == 3 && f.mpeg2) bytes >>= 1;
        frameLength_ = bytes + f.padding - 4;
    }
}

int MpegAudioDecoder::ParseHeader(uint32_t h) {
    Header f;
    if (!ParseInto(h, f)) return -1;
    Apply(f);
    return 0;
}

uint32_t MpegAudioDecoder::GetBits(int n) {
    InputBits bits{input_, static_cast<uint64_t>(length_ > 0 ? length_ : 0), current_};
    const uint32_t value = bits.Read(n);
    current_ = bits.position;
    return value;
}

int MpegAudioDecoder::ReadFirstHeader() {
    if (!input_ || length_ < 4) return -1;
    const uint32_t h = (static_cast<uint32_t>(input_[0]) << 24) | (static_cast<uint32_t>(input_[1]) << 16) |
                       (static_cast<uint32_t>(input_[2]) << 8) | input_[3];
    if (ParseHeader(h) != 0) return -1;
    firstMpeg2_ = mpeg2_;
    firstLayer_ = layer_;
    firstRateIndex_ = header_.sampleRateIndex;
    firstChannels_ = channels_;
    return 0;
}

int MpegAudioDecoder::Open(const uint8_t* data, int length) {
    if (open_) Close();
    open_ = true;
    input_ = data;
    length_ = length > 0 ? length : 0;
    current_ = next_ = 0;
    if (ReadFirstHeader() != 0) {
        Close();
        return -1;
    }
    std::memset(ringFloat_, 0, sizeof ringFloat_);
    ringIndex_ = 0;
    primed_ = false;
    SetFrameParameters();
    Rewind();
    return 0;
}

void MpegAudioDecoder::SetFrameParameters() {
    bytesPerFrame_ = channels_ * samplesPerFrame() * 2;
    if (layer_ == 3) {
        l3_.granules = mpeg2_ ? 1 : 2;
        l3_.frameStart = 0;
        l3_.appended = 0;
        l3_.reservoir.Reset();
        std::memset(l3_.overlap, 0, sizeof l3_.overlap);
        l3_.nonZero[0] = l3_.nonZero[1] = 576;
    }
}

void MpegAudioDecoder::Rewind() {
    current_ = next_ = 0;
    readOffset_ = bytesPerFrame_;
}

void MpegAudioDecoder::Close() {
    open_ = false;
    input_ = nullptr;
    length_ = 0;
    current_ = next_ = 0;
    readOffset_ = bytesPerFrame_;
}

int MpegAudioDecoder::NextFrame() {
    if (!open_ || !input_) return -1;
    const uint64_t byte = next_ >> 3;
    if (byte + 4 > static_cast<uint64_t>(length_)) return -1;
    const uint8_t* p = input_ + byte;
    const uint32_t h = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                       (static_cast<uint32_t>(p[2]) << 8) | p[3];
    Header f;
    if (ParseInto(h, f)) {
        if (f.mpeg2 != firstMpeg2_ || f.layer != firstLayer_ || f.sampleRateIndex != firstRateIndex_ ||
            (f.mode == 3 ? 1 : 2) != firstChannels_) {
            // A change of format ends the stream: the output's shape is fixed by the first frame.
            next_ = static_cast<uint64_t>(length_) * 8;
            return -1;
        }
        Apply(f);
    }
    // A refused header leaves the previous frame's fields and length in force.
    current_ = next_ + 32;
    next_ = current_ + static_cast<uint64_t>(frameLength_) * 8;
    return 0;
}

int MpegAudioDecoder::DecodeFrame(int16_t* output) {
    if (NextFrame() != 0) return -1;
    if (protection_ == 0) GetBits(16);
    switch (layer_) {
    case 1: DecodeLayer1(output); break;
    case 2: DecodeLayer2(output); break;
    case 3: DecodeLayer3(output); break;
    default: break;
    }
    return 0;
}

int MpegAudioDecoder::Read(uint8_t* destination, int count) {
    if (!open_ || !destination || count <= 0 || bytesPerFrame_ <= 0) return 0;
    int written = 0;
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(output_);
    while (written < count) {
        if (readOffset_ >= bytesPerFrame_) {
            if (DecodeFrame(output_) != 0) break;
            if (primed_) {
                readOffset_ = 0;
            } else {
                primed_ = true;
                readOffset_ = channels_ * kDelayBytes[layer_];
                bool ended = false;
                while (readOffset_ > bytesPerFrame_) {
                    if (DecodeFrame(output_) != 0) {
                        ended = true;
                        break;
                    }
                    readOffset_ -= bytesPerFrame_;
                }
                if (ended) {
                    readOffset_ = bytesPerFrame_;
                    break;
                }
                continue;
            }
        }
        int n = bytesPerFrame_ - readOffset_;
        if (n > count - written) n = count - written;
        std::memcpy(destination + written, frame + readOffset_, static_cast<size_t>(n));
        written += n;
        readOffset_ += n;
    }
    return written;
}

void MpegAudioDecoder::DecodeLayer1(int16_t* output) {
    const int nch = channels_;
    const int bound = mode_ == 1 ? (modeExtension_ + 1) * 4 : 32;
    int alloc[2][32] = {};
    int scale[2][32] = {};
    for (int sb = 0; sb < 32; ++sb) {
        if (sb < bound) {
            for (int ch = 0; ch < nch; ++ch) alloc[ch][sb] = static_cast<int>(GetBits(4));
        } else {
            alloc[0][sb] = alloc[1][sb] = static_cast<int>(GetBits(4));
        }
    }
    // The allocation 15 is forbidden: such a subband carries nothing.
    for (int ch = 0; ch < 2; ++ch)
        for (int sb = 0; sb < 32; ++sb)
            if (alloc[ch][sb] == 15) alloc[ch][sb] = 0;
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < nch; ++ch)
            if (alloc[ch][sb]) scale[ch][sb] = static_cast<int>(GetBits(6));

    float factor[2][32] = {};
    for (int ch = 0; ch < nch; ++ch)
        for (int sb = 0; sb < 32; ++sb)
            if (const int a = alloc[ch][sb])
                factor[ch][sb] = gScale.v[scale[ch][sb]] * 2.0f / static_cast<float>((1 << (a + 1)) - 1);

    float samples[2][32];
    for (int slot = 0; slot < 12; ++slot) {
        for (int sb = 0; sb < 32; ++sb) {
            if (sb < bound) {
                for (int ch = 0; ch < nch; ++ch) {
                    const int a = alloc[ch][sb];
                    samples[ch][sb] =
                        a ? static_cast<float>(static_cast<int>(GetBits(a + 1)) - (1 << a) + 1) * factor[ch][sb] : 0.0f;
                }
            } else {
                const int a = alloc[0][sb];
                const float s = a ? static_cast<float>(static_cast<int>(GetBits(a + 1)) - (1 << a) + 1) : 0.0f;
                samples[0][sb] = s * factor[0][sb];
                samples[1][sb] = s * factor[1][sb];
            }
        }
        SynthesizeFloat(samples, output + slot * 32 * nch);
    }
}

void MpegAudioDecoder::DecodeLayer2(int16_t* output) {
    const int nch = channels_;
    const AllocTable& table = PickLayer2Table(mpeg2_ != 0, sampleRate_, bitRate_, nch);
    const int limit = table.limit;
    const int bound = mode_ == 1 ? (modeExtension_ + 1) * 4 : limit;
    const int shared = bound < limit ? bound : limit;
    InputBits bits{input_, static_cast<uint64_t>(length_ > 0 ? length_ : 0), current_};

    // Class of each channel and subband, -1 without samples.
    int cls[2][32];
    for (int ch = 0; ch < 2; ++ch)
        for (int sb = 0; sb < 32; ++sb) cls[ch][sb] = -1;
    auto classOf = [](const AllocRow& row, uint32_t a) { return a == 0 ? -1 : static_cast<int>(row.classes[a - 1]); };
    for (int sb = 0; sb < limit; ++sb) {
        const AllocRow& row = *table.rows[sb];
        if (sb < shared) {
            for (int ch = 0; ch < nch; ++ch) cls[ch][sb] = classOf(row, bits.Read(row.bits));
        } else {
            cls[0][sb] = cls[1][sb] = classOf(row, bits.Read(row.bits));
        }
    }
    int scfsi[2][32] = {};
    for (int sb = 0; sb < limit; ++sb)
        for (int ch = 0; ch < nch; ++ch)
            if (cls[ch][sb] >= 0) scfsi[ch][sb] = static_cast<int>(bits.Read(2));
    // The scale factor of each part over the class's level count, so that a sample is its
    // numerator times this.
    float factor[2][32][3];
    for (int sb = 0; sb < limit; ++sb) {
        for (int ch = 0; ch < nch; ++ch) {
            if (cls[ch][sb] < 0) continue;
            int s0 = 0, s1 = 0, s2 = 0;
            switch (scfsi[ch][sb]) {
            case 0:
                s0 = static_cast<int>(bits.Read(6));
                s1 = static_cast<int>(bits.Read(6));
                s2 = static_cast<int>(bits.Read(6));
                break;
            case 1:
                s0 = s1 = static_cast<int>(bits.Read(6));
                s2 = static_cast<int>(bits.Read(6));
                break;
            case 2: s0 = s1 = s2 = static_cast<int>(bits.Read(6)); break;
            default:
                s0 = static_cast<int>(bits.Read(6));
                s1 = s2 = static_cast<int>(bits.Read(6));
                break;
            }
            const float perLevel = 1.0f / static_cast<float>(kClasses[cls[ch][sb]].levels);
            factor[ch][sb][0] = gScale.v[s0] * perLevel;
            factor[ch][sb][1] = gScale.v[s1] * perLevel;
            factor[ch][sb][2] = gScale.v[s2] * perLevel;
        }
    }

    // Reads the three numerators of one code group of class `c`.
    auto readTriple = [&bits](int c, int* v) {
        const QuantClass& q = kClasses[c];
        if (q.grouped) {
            const int8_t* t = gGrouped.Find(q.levels, bits.Read(q.bits));
            for (int k = 0; k < 3; ++k) v[k] = t ? t[k] : 0;
        } else {
            for (int k = 0; k < 3; ++k) v[k] = Numerator(bits.Read(q.bits), q.levels);
        }
    };

    // The subbands without samples stay zero through all the groups.
    float samples[3][2][32] = {};
    int16_t* out = output;
    for (int group = 0; group < 12; ++group) {
        const int part = group >> 2;
        for (int sb = 0; sb < limit; ++sb) {
            int v[3];
            if (sb < shared) {
                for (int ch = 0; ch < nch; ++ch) {
                    if (cls[ch][sb] < 0) continue;
                    readTriple(cls[ch][sb], v);
                    for (int k = 0; k < 3; ++k) samples[k][ch][sb] = static_cast<float>(v[k]) * factor[ch][sb][part];
                }
            } else if (cls[0][sb] >= 0) {
                readTriple(cls[0][sb], v);
                for (int ch = 0; ch < nch; ++ch)
                    for (int k = 0; k < 3; ++k) samples[k][ch][sb] = static_cast<float>(v[k]) * factor[ch][sb][part];
            }
        }
        for (int k = 0; k < 3; ++k) {
            SynthesizeFloat(samples[k], out);
            out += 32 * nch;
        }
    }
    current_ = bits.position;
}

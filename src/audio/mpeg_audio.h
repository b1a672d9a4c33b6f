// MpegAudioDecoder: MPEG-1 and MPEG-2 (lower sampling frequencies) audio, layers I, II and
// III, from frames held in memory to interleaved signed 16-bit PCM.
//
// The caller owns the bytes and keeps them alive while the decoder is open. Frames are taken
// back to back from the first one; nothing resynchronises. Everything read from the input is
// bounds-checked: bits past the end read as zero, so a cut or hostile file decodes to
// something harmless and ends.
#pragma once
#include <cstdint>

#include "audio/mpeg_bit_reservoir.h"

// Whether the hot loops are built in versions the loader picks among for the processor. The
// thread sanitizer instruments the resolvers that pick, and the loader runs them before the
// sanitizer's runtime has started, so its builds keep to the plain versions.
#if defined(__x86_64__) && defined(__linux__) && !defined(__SANITIZE_THREAD__)
#define QX_LOAD_TIME_VERSIONS 1
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#undef QX_LOAD_TIME_VERSIONS
#define QX_LOAD_TIME_VERSIONS 0
#endif
#endif
#else
#define QX_LOAD_TIME_VERSIONS 0
#endif

class MpegAudioDecoder {
public:
    // Samples per channel dropped at the start of a stream: the synthesis delay of each layer.
    static constexpr int kLayer1Delay = 545;
    static constexpr int kLayer2Delay = 481;
    static constexpr int kLayer3Delay = 1105;
    // The largest frame of output: 1152 samples of 2 channels.
    static constexpr int kMaxFrameSamples = 1152 * 2;

    MpegAudioDecoder();
    virtual ~MpegAudioDecoder();
    MpegAudioDecoder(const MpegAudioDecoder&) = delete;
    MpegAudioDecoder& operator=(const MpegAudioDecoder&) = delete;

    // Moves to the next frame and parses its header: 0, or -1 when no whole header is left or
    // the frame's version, layer, sample rate or channel count differs from the first one
    // (the stream ends there; a change would change the output format under the reader).
    virtual int NextFrame();
    // Parses the first four bytes: 0, or -1 when they are no acceptable header.
    virtual int ReadFirstHeader();

    // Starts decoding `length` bytes at `data` (closing an earlier stream): 0 when the first
    // header is accepted, -1 otherwise (the decoder is then closed).
    int Open(const uint8_t* data, int length);
    // Writes up to `count` bytes of PCM; returns the bytes written, fewer once the frames run
    // out, then 0.
    int Read(uint8_t* destination, int count);
    // Back to the first frame; the buffered output counts as empty. The start-up delay is not
    // dropped again, and the filter state carries on, so a loop runs on seamlessly.
    void Rewind();
    void Close();

    // Decodes the next frame into `output` (bytes per frame of output): 0, or -1 when no frame
    // is left.
    [[nodiscard]] int DecodeFrame(int16_t* output);
    // Parses a 32-bit header word: 0 and the fields stored, or -1 and nothing changed.
    int ParseHeader(uint32_t header);
    // The next `n` (0..23) bits of the current frame, most significant first; zero bits past
    // the end of the input.
    uint32_t GetBits(int n);

    bool isOpen() const { return open_; }
    int sampleRate() const { return sampleRate_; }
    int bitRate() const { return bitRate_; }
    int channels() const { return channels_; }
    int layer() const { return layer_; }
    bool isMpeg2() const { return mpeg2_ != 0; }
    int mode() const { return mode_; }
    int modeExtension() const { return modeExtension_; }
    bool hasCrc() const { return protection_ == 0; }
    // Bytes of the current frame after its 4-byte header.
    int frameLength() const { return frameLength_; }
    int bytesPerFrame() const { return bytesPerFrame_; }
    // Samples per channel in one frame.
    int samplesPerFrame() const;

    // Layer III state (mpeg_audio_layer3.cpp).
    struct GranuleChannel {
        int part23Length = 0;
        int bigValues = 0;
        int globalGain = 0;
        int scalefacCompress = 0;
        int windowSwitching = 0;
        int blockType = 0;
        int mixedBlock = 0;
        int tableSelect[3] = {0, 0, 0};
        int subblockGain[3] = {0, 0, 0};
        int region0Count = 0;
        int region1Count = 0;
        int preflag = 0;
        int scalefacScale = 0;
        int count1Table = 0;
    };
    struct Layer3State {
        int mainDataBegin = 0;
        int scfsi[2][4] = {};
        GranuleChannel gr[2][2];
        MpegBitReservoir reservoir;
        // Bytes of main data appended so far, reduced by 4096 as the read position wraps.
        int frameStart = 0;
        // Bytes of main data appended since the stream was opened.
        int64_t appended = 0;
        int granules = 2;
        // Scale factors per channel: 22 long bands, then 13 short bands x 3 windows.
        int scalefacLong[2][23] = {};
        int scalefacShort[2][13][3] = {};
        // MPEG-2 intensity stereo: the position that marks a band of the second channel as
        // not intensity-coded (the largest its field can hold).
        int isIllegalLong[23] = {};
        int isIllegalShort[13] = {};
        int intensityScale = 0;
        int nonZero[2] = {576, 576};
        // The decoded values as sign(v) |v|^(4/3).
        float quantized[2][576] = {};
        float spectrum[2][576] = {};
        // The second half of each subband's last transform, 18 values per subband (4 more
        // at the end, so that the last subband's values load four at a time).
        float overlap[2][576 + 4] = {};
        // The filter bank's output of one granule: 18 time slots of 32 subband samples per
        // channel.
        float subband[18][2][32] = {};
    };

private:
    struct Header {
        int mpeg2 = 0;
        int layer = 0;
        int protection = 1;
        int bitRateIndex = 0;
        int sampleRateIndex = 0;
        int padding = 0;
        int mode = 0;
        int modeExtension = 0;
        int copyright = 0;
        int original = 0;
    };

    static bool ParseInto(uint32_t header, Header& fields);
    void Apply(const Header& fields);
    void SetFrameParameters();
    void DecodeLayer1(int16_t* output);
    void DecodeLayer2(int16_t* output);
    void DecodeLayer3(int16_t* output);
    void ReadSideInfo();
    void ReadScaleFactors(int gr, int ch);
    void ReadScaleFactorsMpeg2(int ch);
    void DecodeSpectrum(int gr, int ch, int64_t part2Start);
    void Requantize(int gr, int ch);
    void Stereo(int gr);
    void HybridFilter(int gr, int ch);
    // One float synthesis call: 32 subband samples of each channel to 32 output samples each,
    // written interleaved at `output`.
    void SynthesizeFloat(const float (*samples)[32], int16_t* output);

    bool open_ = false;
    const uint8_t* input_ = nullptr;
    int length_ = 0;
    uint64_t current_ = 0;
    uint64_t next_ = 0;

    Header header_;
    // The first frame's version, layer, rate and channels; later frames must match them.
    int firstMpeg2_ = 0;
    int firstLayer_ = 0;
    int firstRateIndex_ = 0;
    int firstChannels_ = 0;

    int mpeg2_ = 0;
    int layer_ = 0;
    int protection_ = 1;
    int mode_ = 0;
    int modeExtension_ = 0;
    int channels_ = 0;
    int sampleRate_ = 0;
    int bitRate_ = 0;
    int frameLength_ = 0;
    int bytesPerFrame_ = 0;

    int16_t output_[kMaxFrameSamples] = {};
    int readOffset_ = 0;
    bool primed_ = false;

    // Synthesis history: 16 vectors of the 64 matrixed values per channel.
    alignas(32) float ringFloat_[2][16][64] = {};
    int ringIndex_ = 0;

    Layer3State l3_;
};

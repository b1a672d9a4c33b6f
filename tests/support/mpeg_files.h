// MPEG audio test files: generated PCM, WAV files for the command-line encoders, the encoders
// run without a shell, and a writer of layer I frames of our own (no encoder writes layer I)
// that fills every field from a seeded generator.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qxtest {

// Interleaved 16-bit PCM: a few tones and a slow sweep per channel (different per channel),
// at about a third of full scale.
std::vector<int16_t> MakeMusicPcm(int rate, int channels, int samplesPerChannel);
void WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& pcm, int rate, int channels);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);

// True when the program is on the PATH.
bool ToolAvailable(const std::string& name);
// Runs argv[0] from the PATH with the arguments, its output discarded: true when it exits 0.
bool RunTool(const std::vector<std::string>& argv);

// A 32-bit frame header.
struct MpegHeaderFields {
    int version = 1;  // 1: MPEG-1, 2: MPEG-2, 25: MPEG 2.5
    int layer = 1;
    bool crc = false;
    int bitRateIndex = 6;
    int rateBits = 0;
    bool padding = false;
    int mode = 0;
    int modeExtension = 0;
};
uint32_t MpegHeaderWord(const MpegHeaderFields& h);
void PutHeader(std::vector<uint8_t>& out, const MpegHeaderFields& h);

// Layer I frames with seeded random allocations, scale factors and samples (all legal codes).
// The frame length follows the header; padding is written as `padEvery` > 0 asks (every
// padEvery-th frame padded).
std::vector<uint8_t> WriteLayer1Frames(const MpegHeaderFields& h, int frames, uint32_t seed, int padEvery = 0);

}  // namespace qxtest

// Layer III frames of our own, for what no encoder at hand writes: mixed blocks, intensity
// stereo (MPEG-1 and MPEG-2), scale-factor selection, preflag, subblock gains and every
// Huffman table. Each granule gets seeded random side information and a random spectrum of
// legal values, coded with the code tables; every frame carries its own main data (main
// data begin 0). The sound is noise; what matters is that a reference decoder and ours read
// the same bits the same way.
#pragma once
#include <cstdint>
#include <vector>

#include "support/mpeg_files.h"

namespace qxtest {

struct Layer3Options {
    MpegHeaderFields header;  // layer 3; mode and mode extension choose the stereo coding
    int windowSwitchingPercent = 30;
    bool mixedBlocks = true;
    bool allowScfsi = true;
    // The highest magnitude a spectral value gets (above 15 the tables with extra bits code it).
    int maxMagnitude = 40;
};

std::vector<uint8_t> WriteLayer3Frames(const Layer3Options& options, int frames, uint32_t seed);

}  // namespace qxtest

// The reference decoder for the MPEG audio tests (a test-only library; the client never
// links it), and the comparison of our output with its output.
#pragma once
#include <cstdint>
#include <vector>

namespace qxaudio {

// True when the tests were built with the reference decoder.
bool OracleAvailable();
// Decodes the whole stream with the reference decoder, nothing dropped at the start:
// interleaved 16-bit PCM (empty when it refuses the stream).
std::vector<int16_t> OracleDecode(const std::vector<uint8_t>& bytes, int* channels = nullptr, int* rate = nullptr);

struct Comparison {
    int lag = -1;                // samples per channel the reference runs ahead of ours
    double rms[2] = {1e9, 1e9};  // per channel, in 16-bit units
    int compared = 0;            // samples per channel compared
};
// Finds the lag (0..maxLag) at which `ours` best matches `reference`, and the RMS of the
// difference per channel over the overlap at that lag.
Comparison Compare(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference, int channels, int maxLag);

}  // namespace qxaudio

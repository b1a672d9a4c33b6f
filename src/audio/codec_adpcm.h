// 4-bit ADPCM decoders (mono and stereo) of the codec routines library.
//
// The step tables are the caller's: these routines only walk them. A code moves the predictor
// by the table delta for (step state, code), clamped to the 16-bit range, and moves the step
// state by the adjustment for the code's low three bits, clamped to 0..88.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qxcodec {

inline constexpr int kAdpcmSteps = 89;

struct AdpcmTables {
    // Signed change of the predictor for each step state and 4-bit code.
    std::array<std::array<int32_t, 16>, kAdpcmSteps> delta{};
    // Change of the step state for the low three bits of a code.
    std::array<int32_t, 8> stepAdjust{};
};

// One channel's running state; carried from one call to the next.
struct AdpcmChannel {
    int32_t predictor = 0;
    int32_t step = 0;  // 0..88
};

// Decodes `count` codes starting at nibble `startNibble` of `codes` (the high nibble of a byte
// first) into `out`. False, with nothing written and the state unchanged, when the codes or the
// output are too short or the step state is outside 0..88.
[[nodiscard]] bool DecodeAdpcmMono(std::span<const uint8_t> codes, size_t startNibble, size_t count,
                                   AdpcmChannel& state, const AdpcmTables& tables, std::span<int16_t> out);

// Decodes `count` bytes, each a left code (high nibble) and a right code (low nibble), into
// 2 * count interleaved left/right samples. False, with nothing written and the states
// unchanged, when the input or output is too short or a step state is outside 0..88.
[[nodiscard]] bool DecodeAdpcmStereo(std::span<const uint8_t> codes, size_t count, AdpcmChannel& left,
                                     AdpcmChannel& right, const AdpcmTables& tables, std::span<int16_t> out);

}  // namespace qxcodec

/*
 * Turns packed 4-bit codes into 16-bit samples, for one channel or two interleaved ones. Both
 * decoders check their input before touching anything, then feed the codes in order through one
 * shared step. That step updates the caller's channel state in place, so consecutive calls can
 * continue one stream.
 */
#include "audio/codec_adpcm.h"

#include <algorithm>

namespace qxcodec {
namespace {

bool ValidStep(const AdpcmChannel& c) { return c.step >= 0 && c.step < kAdpcmSteps; }

// One code of one channel: the sample it yields.
int16_t Step(AdpcmChannel& c, unsigned code, const AdpcmTables& t) {
    // 64-bit sum: the caller's delta table may hold any 32-bit value.
    const int64_t p = static_cast<int64_t>(c.predictor) + t.delta[static_cast<size_t>(c.step)][code & 15u];
    c.predictor = static_cast<int32_t>(std::clamp<int64_t>(p, -32768, 32767));
    // The new step first counts for the next code; clamping keeps it a valid row of the delta
    // table, so one ValidStep check per call is enough.
    const int64_t s = static_cast<int64_t>(c.step) + t.stepAdjust[code & 7u];
    c.step = static_cast<int32_t>(std::clamp<int64_t>(s, 0, kAdpcmSteps - 1));
    return static_cast<int16_t>(c.predictor);
}

}  // namespace

bool DecodeAdpcmMono(std::span<const uint8_t> codes, size_t startNibble, size_t count, AdpcmChannel& state,
                     const AdpcmTables& tables, std::span<int16_t> out) {
    if (!ValidStep(state) || out.size() < count) return false;
    const size_t nibbles = codes.size() * 2;
    // Subtracting avoids a sum that could wrap: 3 bytes hold 6 nibbles, so start 5 allows a count
    // of 1.
    if (startNibble > nibbles || count > nibbles - startNibble) return false;
    for (size_t i = 0; i < count; ++i) {
        const size_t n = startNibble + i;
        const uint8_t byte = codes[n / 2];
        const unsigned code = (n % 2 == 0) ? (byte >> 4) : (byte & 15u);
        out[i] = Step(state, code, tables);
    }
    return true;
}

bool DecodeAdpcmStereo(std::span<const uint8_t> codes, size_t count, AdpcmChannel& left, AdpcmChannel& right,
                       const AdpcmTables& tables, std::span<int16_t> out) {
    if (!ValidStep(left) || !ValidStep(right)) return false;
    // Halving the output size avoids overflow in 2 * count.
    if (codes.size() < count || out.size() / 2 < count) return false;
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = Step(left, codes[i] >> 4, tables);
        out[2 * i + 1] = Step(right, codes[i] & 15u, tables);
    }
    return true;
}

}  // namespace qxcodec

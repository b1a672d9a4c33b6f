#pragma once
// The fuzzer's coverage counters: one byte per traced edge of the whole program, which the
// fuzzer clears before an input and reads after it.
#include <cstdint>
#include <span>

namespace qxfuzz {

// Empty when nothing is traced (outside the fuzzing build).
std::span<uint8_t> CoverageCounters();

}  // namespace qxfuzz

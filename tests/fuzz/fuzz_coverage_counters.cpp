#include "fuzz_coverage_counters.h"

// The bounds the linker gives the counters' section. A file the tracing instruments declares
// them under these names for its own registration of the counters, and a second declaration
// there would be renamed apart from the linker's: this file has nothing traced, so it declares
// none, and its one function is kept out of the tracing.
extern "C" {
[[gnu::weak, gnu::visibility("hidden")]] extern uint8_t __start___sancov_cntrs[];
[[gnu::weak, gnu::visibility("hidden")]] extern uint8_t __stop___sancov_cntrs[];
}

// Only clang traces coverage (and knows the attribute).
#if defined(__clang__)
#define QX_NOT_TRACED __attribute__((no_sanitize("coverage")))
#else
#define QX_NOT_TRACED
#endif

namespace qxfuzz {

QX_NOT_TRACED std::span<uint8_t> CoverageCounters() {
    uint8_t* const begin = __start___sancov_cntrs;
    uint8_t* const end = __stop___sancov_cntrs;
    if (begin == nullptr || end == nullptr || end <= begin) return {};
    return {begin, static_cast<size_t>(end - begin)};
}

}  // namespace qxfuzz

/*
 * Writes trace text to standard error, flushed at once; null writes nothing.
 */
#include "platform/debug_output.h"

#include <cstdio>

namespace qxp {

void DebugOutput(const char* text) {
    if (!text) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

}  // namespace qxp

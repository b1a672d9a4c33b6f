// The debugger trace channel: text meant for a developer watching the process.
#pragma once

namespace qxp {

// Writes the text as it is to standard error (the stand-in for a debugger's output window).
void DebugOutput(const char* text);

}  // namespace qxp

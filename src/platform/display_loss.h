// A display that goes away under the program (its server ends) or refuses it at start.
#pragma once

namespace qxp {

// True once the display connection broke. From then on no call reaches the display: the
// window behaves as destroyed, a WM_DESTROY was posted so the program leaves through its own
// quit path, and message boxes go to the standard error stream.
bool DisplayLost();

// The program's exit code after its display was lost.
inline constexpr int kDisplayLostExitCode = 3;

}  // namespace qxp

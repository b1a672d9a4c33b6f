// The install the data maker writes, made once by the build (tests/CMakeLists.txt runs the
// mkdata tool into the build folder) and copied into each test's install folder. Writing it
// takes seconds in the sanitizer build and nearly every suite that runs the program needs
// it; the copy takes milliseconds and holds the same bytes (InstallCopy checks that against
// a fresh write).
#pragma once
#include <string>

namespace qxtest {

// Fills `folder` with the data maker's install, as mkdata::WriteInstall(folder) would for the
// current QX_MKDATA_VIDEOS switch: a copy of the build's install (written without the videos)
// plus the videos unless the switch is off; written afresh when the build wrote none. False
// when that fails.
bool WriteGeneratedInstall(const std::string& folder);

// The build's install folder (without the videos), or "" when the build wrote none.
std::string GeneratedInstallTemplate();

}  // namespace qxtest
